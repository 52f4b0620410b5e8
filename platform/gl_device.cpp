// The graphics device on OpenGL 2.1 (compatibility profile). The game
// draws into one of two 800 x 600 framebuffer objects; Present copies it,
// scaled and letterboxed, to the window and turns to the other, which
// keeps the presented frame for the movie overlay and read-back.
// Fixed-function GL does the lighting and the texture stages, which
// compute what Direct3D 8's fixed function does.
//
// Screen-space triangles drawn one after another with the same states
// and texture are gathered and sent as one draw from a streamed vertex
// buffer when something else comes (a state that changes, another kind
// of draw, a clear, an upload, Present): the order of Direct3D's draws,
// and so every pixel, stays. States reach GL only when they changed.
// Work that cannot change a pixel is left out: blending of full-alpha
// fragments, linear filtering at texel centres, a depth test that cannot
// reject (its writes owed until a draw tests depth), a clear the first
// draw covers, the parts of a run's opaque rectangles that later ones of
// the run cover, and the copy to a window that shows nothing. Small
// pictures drawn texel for pixel also sit in shared sheets, so that runs
// of different pictures still go out as one draw.
//
// A frame is recorded before it is drawn: its states, clears and draws
// with their vertices. One that starts with a whole clear and whose record
// equals the frame before's, with no texture changed, would draw the same
// pixels again, so the last frame is shown once more instead (story and
// menu scenes hold a picture for several frames). Anything else replays
// the record at Present, or at once when a texture changes, a transformed
// or indexed draw comes, or the frame is read back.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gfx_device.h"
#include "platform/window.h"

namespace plat {
namespace {

constexpr int kW = kLogicalWidth;
constexpr int kH = kLogicalHeight;
constexpr uint32_t kMaxLights = 8;
constexpr uint32_t kStages = 2;
// How far a depth may move on its way from a corner to the depth buffer
// (the projection's rounding), well over float rounding near 1.
constexpr float kDepthSlack = 1e-6f;

class GlDevice;

// Sampler state last set on a GL texture object.
struct SamplerCache {
  GLint wrapS = 0, wrapT = 0, magF = 0, minF = 0;
};

// Small pictures are also kept in shared sheets of one format each, so
// that a run of them drawn texel for pixel (each pixel sampling one texel
// centre inside the picture) goes out as one draw with one texture.
constexpr uint32_t kSheetSize = 1024;
constexpr uint32_t kSheetBlock = 128;  // a block holds cells of one size
constexpr uint32_t kSheetClasses = 5;  // cells of 8, 16, 32, 64 and 128 texels
constexpr uint32_t kSheetsPerFormat = 4;
struct SheetCell {
  int sheet = -1;
  uint16_t x = 0, y = 0;
};

struct GlFormat {
  GLint internal;
  GLenum format, type;
};
GlFormat GlFormatOf(TexFormat f) {
  switch (f) {
    case TexFormat::A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case TexFormat::X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case TexFormat::A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case TexFormat::A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case TexFormat::X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case TexFormat::R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
  }
  return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
}

class GlTexture final : public Texture {
public:
  GlTexture(GlDevice* dev, uint32_t w, uint32_t h, TexFormat f)
      : m_dev(dev), m_w(w), m_h(h), m_format(f), m_pixels(size_t(w) * h * BytesPerPixel(f), 0) {}
  ~GlTexture() override;
  uint32_t Width() const override { return m_w; }
  uint32_t Height() const override { return m_h; }
  TexFormat Format() const override { return m_format; }
  HResult Lock(void** bits, uint32_t* pitch) override;
  HResult Unlock() override;
  HResult UnlockRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override;
  bool Upload();
  // Every texel's alpha in the texel rectangle [x0, x1] x [y0, y1] is full
  // (a format without alpha, or one with it all set there): drawn with full
  // vertex alpha it covers what lies behind. Kept by blocks of texels, as
  // pictures sit in the corner of larger power-of-two textures.
  bool OpaqueIn(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    if (!HasAlpha()) return true;
    for (uint32_t by = y0 / kBlock; by <= y1 / kBlock; ++by)
      for (uint32_t bx = x0 / kBlock; bx <= x1 / kBlock; ++bx) {
        if (m_opaqueBlock[size_t(by) * m_blocksX + bx]) continue;
        // A block the rectangle covers only in part is looked at texel by texel.
        const uint32_t bx0 = std::max(x0, bx * kBlock), bx1 = std::min(x1, bx * kBlock + kBlock - 1);
        const uint32_t by0 = std::max(y0, by * kBlock), by1 = std::min(y1, by * kBlock + kBlock - 1);
        const bool whole = bx0 == bx * kBlock && by0 == by * kBlock && bx1 == bx * kBlock + kBlock - 1 &&
                           by1 == by * kBlock + kBlock - 1;
        if (whole || !TexelsOpaque(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1)) return false;
      }
    return true;
  }
  bool HasAlpha() const {
    return m_format == TexFormat::A8R8G8B8 || m_format == TexFormat::A4R4G4B4 || m_format == TexFormat::A1R5G5B5;
  }
  void Orphan() {  // the device went first: the GL name died with its context
    m_dev = nullptr;
    m_name = 0;
  }
  GLuint Name() const { return m_name; }
  bool Locked() const { return m_locked; }
  SamplerCache sampler;
  // Where the picture's copy sits in a sheet (none: sheet < 0).
  SheetCell cell;
  // Writes the texels of the rectangle to the sheet copy.
  void CopyToSheet(GLuint sheetName, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;

private:
  GlDevice* m_dev;
  uint32_t m_w, m_h;
  TexFormat m_format;
  std::vector<uint8_t> m_pixels;
  GLuint m_name = 0;
  bool m_locked = false;
  static constexpr uint32_t kBlock = 16;
  uint32_t m_blocksX = 0;
  std::vector<uint8_t> m_opaqueBlock;
  bool TexelsOpaque(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;
  void UpdateOpacity(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
};

class GlVertexBuffer final : public VertexBuffer {
public:
  explicit GlVertexBuffer(uint32_t bytes) : m_data(bytes, 0) {}
  uint32_t Size() const override { return uint32_t(m_data.size()); }
  HResult Lock(uint32_t offset, uint32_t size, void** data) override {
    if (!data || m_locked) return kFail;
    if (size == 0 && offset == 0) size = Size();
    if (uint64_t(offset) + size > m_data.size()) return kFail;
    *data = m_data.data() + offset;
    m_locked = true;
    return kOk;
  }
  HResult Unlock() override {
    m_locked = false;
    return kOk;
  }
  const uint8_t* Data() const { return m_data.data(); }

private:
  std::vector<uint8_t> m_data;
  bool m_locked = false;
};

void LoadD3DMatrix(const Matrix& m) {
  // A row-vector matrix laid out row by row is, read column-major by GL,
  // its transpose: exactly the column-vector matrix GL wants.
  glLoadMatrixf(&m.m[0][0]);
}

GLenum GlCmp(uint32_t f) { return (f >= kCmpNever && f <= kCmpAlways) ? GLenum(GL_NEVER + (f - 1)) : GL_ALWAYS; }

GLenum GlBlend(uint32_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

void SetColorF(GLenum face, GLenum what, const ColorF& c) {
  GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glMaterialfv(face, what, v);
}
void ArgbToFloat(uint32_t argb, GLfloat out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

class GlDevice final : public Device {
public:
  ~GlDevice() override;
  HResult Init();

  DeviceCaps Caps() const override { return m_caps; }
  bool CanCreateTexture(TexFormat) const override { return true; }
  HResult TestCooperativeLevel() override {
    if (!m_lost) return kOk;
    if (!m_lossReported) {
      m_lossReported = true;
      return kErrDeviceLost;
    }
    return kErrDeviceNotReset;
  }
  HResult Reset() override {
    MakeCurrent();
    StopRecording();
    FlushBatch();
    SettleColour();
    SettleDepth();  // the depth buffer keeps what it held
    m_lost = false;
    m_lossReported = false;
    ResetState();
    return kOk;
  }
  void ForceLoss() override {
    StopRecording();
    FlushBatch();
    SettleColour();
    m_lost = true;
    m_lossReported = false;
  }

  HResult Clear(uint32_t argb, float z, bool target, bool depth) override;
  // As on Direct3D, a lost device accepts a scene and draws nothing;
  // only Present and TestCooperativeLevel report the loss.
  HResult BeginScene() override { return kOk; }
  HResult EndScene() override {
    FlushBatch();
    return kOk;
  }
  HResult Present() override;

  HResult SetRenderState(RS s, uint32_t v) override {
    if (uint32_t(s) >= uint32_t(RS::Count)) return kFail;
    if (m_rs[uint32_t(s)] == v) return kOk;
    if (m_recording) Note(kOpRs, uint32_t(s), v);
    FlushBatch();
    m_rs[uint32_t(s)] = v;
    m_dirty |= kDirtyRs | kDirtyLight | (s == RS::TextureFactor ? uint32_t(kDirtyTss) : 0u);
    return kOk;
  }
  uint32_t GetRenderState(RS s) const override {
    return uint32_t(s) < uint32_t(RS::Count) ? m_rs[uint32_t(s)] : 0;
  }
  HResult SetTextureStageState(uint32_t stage, TSS s, uint32_t v) override {
    if (stage >= kStages || uint32_t(s) >= uint32_t(TSS::Count)) return kFail;
    if (m_tss[stage][uint32_t(s)] == v) return kOk;
    if (m_recording) Note(kOpTss, stage, uint32_t(s), v);
    FlushBatch();
    m_tss[stage][uint32_t(s)] = v;
    m_dirty |= kDirtyTss;
    return kOk;
  }
  uint32_t GetTextureStageState(uint32_t stage, TSS s) const override {
    if (stage >= kStages || uint32_t(s) >= uint32_t(TSS::Count)) return 0;
    return m_tss[stage][uint32_t(s)];
  }
  HResult SetTexture(uint32_t stage, Texture* tex) override {
    if (stage >= kStages) return kFail;
    if (m_tex[stage] == tex) return kOk;
    if (m_recording) Note(kOpTex, stage, uintptr_t(tex));
    // The batch keeps its own textures: pictures of one sheet go on in it.
    m_tex[stage] = static_cast<GlTexture*>(tex);
    m_dirty |= kDirtyTex;
    return kOk;
  }
  HResult SetTransform(Transform w, const Matrix& m) override {
    if (uint32_t(w) > 2) return kFail;
    if (m_recording) Note(kOpXf, uint32_t(w), m);
    m_xf[uint32_t(w)] = m;
    m_dirty |= kDirtyXf;
    return kOk;
  }
  HResult GetTransform(Transform w, Matrix* m) const override {
    if (!m || uint32_t(w) > 2) return kFail;
    *m = m_xf[uint32_t(w)];
    return kOk;
  }
  HResult SetMaterial(const Material& m) override {
    if (m_recording) Note(kOpMaterial, m);
    m_material = m;
    m_dirty |= kDirtyLight;
    return kOk;
  }
  HResult SetLight(uint32_t i, const Light& l) override {
    if (i >= kMaxLights) return kFail;
    if (m_recording) Note(kOpLight, i, l);
    m_lights[i] = l;
    m_dirty |= kDirtyLight;
    return kOk;
  }
  HResult LightEnable(uint32_t i, bool on) override {
    if (i >= kMaxLights) return kFail;
    if (m_recording) Note(kOpLightOn, i, uint32_t(on));
    m_lightOn[i] = on;
    m_dirty |= kDirtyLight;
    return kOk;
  }
  HResult SetViewport(int x, int y, int w, int h, float minZ, float maxZ) override {
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > kW || y + h > kH) return kFail;
    const Viewport vp{x, y, w, h, minZ, maxZ};
    if (std::memcmp(&vp, &m_vp, sizeof vp) == 0) return kOk;
    if (m_recording) Note(kOpViewport, vp);
    FlushBatch();
    m_vp = vp;
    m_dirty |= kDirtyVp;
    return kOk;
  }

  HResult CreateTexture(uint32_t width, uint32_t height, TexFormat format, Texture** out) override;
  HResult CreateVertexBuffer(uint32_t bytes, VertexBuffer** out) override {
    if (!out) return kFail;
    *out = nullptr;
    if (bytes == 0) return kFail;
    *out = new GlVertexBuffer(bytes);
    return kOk;
  }

  HResult SetVertexFormat(uint32_t fvf) override {
    if (m_recording && fvf != m_fvf) Note(kOpFvf, fvf);
    m_fvf = fvf;
    return kOk;
  }
  HResult SetStreamSource(VertexBuffer* vb, uint32_t stride) override {
    GlVertexBuffer* stream = static_cast<GlVertexBuffer*>(vb);
    if (m_recording) Note(kOpStream, uintptr_t(stream), stride);
    m_stream = stream;
    m_streamStride = stride;
    return kOk;
  }
  HResult DrawPrimitive(Prim type, uint32_t start, uint32_t primCount) override {
    if (!m_stream || m_streamStride == 0) return kFail;
    uint32_t n = PrimVertexCount(type, primCount);
    if ((uint64_t(start) + n) * m_streamStride > m_stream->Size()) return kFail;
    return Draw(type, n, m_stream->Data() + uint64_t(start) * m_streamStride, m_streamStride, nullptr, 0);
  }
  HResult DrawPrimitiveUP(Prim type, uint32_t primCount, const void* v, uint32_t stride) override {
    if (!v || stride == 0) return kFail;
    return Draw(type, PrimVertexCount(type, primCount), static_cast<const uint8_t*>(v), stride, nullptr, 0);
  }
  HResult DrawIndexedPrimitiveUP(Prim type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                 const uint16_t* indices, const void* v, uint32_t stride) override {
    if (!v || !indices || stride == 0) return kFail;
    uint32_t n = PrimVertexCount(type, primCount);
    uint64_t end = uint64_t(minIndex) + numVertices;
    for (uint32_t i = 0; i < n; ++i)
      if (indices[i] < minIndex || indices[i] >= end) return kFail;
    return Draw(type, n, static_cast<const uint8_t*>(v), stride, indices, n);
  }

  bool ShowCursor(bool show) override {
    bool was = m_cursorShown;
    m_cursorShown = show;
    MainWindow().ShowSystemCursor(show);
    return was;
  }
  // The device cursor is the desktop pointer, which already stands there:
  // only the game's own requests (NQ_SetMousePos) move it.
  void SetCursorPosition(int, int) override {}

  DeviceStats Stats() const override { return m_stats; }

  bool ReadPixels(std::vector<uint32_t>& argb) override;
  HResult PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                         int dstH) override;

  void MakeCurrent() {
    if (m_ctx && SDL_GL_GetCurrentContext() != m_ctx) SDL_GL_MakeCurrent(m_window, m_ctx);
  }
  void ForgetTexture(GlTexture* t) {
    for (auto& s : m_tex)
      if (s == t) s = nullptr;
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), t), m_textures.end());
    // A record that only set states may name it: it starts again from now.
    if (m_recording) StartRecord();
  }
  // A texture's pixels or name change: what was drawn with it before goes
  // out first, and GL's binding of the units is no longer known.
  void TextureLocking() {
    if (m_recording && m_frameDraws) StopRecording();
  }
  void TextureChanging() {
    ++m_textureChanges;
    if (m_recording && m_frameDraws) StopRecording();
    FlushBatch();
    ForgetBindings();
  }
  void AddTexture(GlTexture* t) { m_textures.push_back(t); }
  // A picture's sheet copy: its GL name, and its cell given back.
  GLuint SheetName(const SheetCell& c) const { return c.sheet >= 0 ? m_sheets[size_t(c.sheet)].name : 0; }
  void ReleaseCell(GlTexture* t);

private:
  struct Viewport {
    int x, y, w, h;
    float minZ, maxZ;
  };
  // What changed since the states last went to GL.
  enum : uint32_t {
    kDirtyRs = 1, kDirtyTss = 2, kDirtyTex = 4, kDirtyVp = 8, kDirtyXf = 16, kDirtyLight = 32, kDirtyFbo = 64,
    kDirtyAll = 127
  };
  void ResetState();
  void ApplyState(bool pretransformed, bool hasDiffuse, bool blendOff, bool nearest, bool depthOff = false,
                  int sheet = -1);
  int SheetFor(const uint8_t* v, uint32_t n, uint32_t stride, bool nearest);
  bool PlaceInSheet(GlTexture* t);
  bool DepthCannotReject(const uint8_t* v, uint32_t n, uint32_t stride) const;
  void NoteDepthWrites(const uint8_t* v, uint32_t n, uint32_t stride, bool screenSpace);
  void OweDepth(const uint8_t* v, uint32_t stride, const uint8_t* order, uint32_t count);
  void SettleDepth();
  void SettleColour();
  bool CoversEveryPixel(const uint8_t* v, uint32_t n, uint32_t stride, bool blendOff, bool depthOff) const;
  void ApplyStage(uint32_t stage, bool enabled, bool nearest, int sheet);
  void ApplyLighting(bool hasDiffuse);
  HResult Draw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride, const uint16_t* idx, uint32_t nIdx);
  bool CoversBehind(const uint8_t* v, uint32_t n, uint32_t stride) const;
  bool SamplesTexelCentres(const uint8_t* v, uint32_t n, uint32_t stride) const;
  void FlushBatch();
  bool RunReplacesInOrder() const;
  void LeaveOutCovered();
  void SetArrays(const uint8_t* base, uint32_t stride);
  void PrepareBack(bool overwritten);
  void ForgetBindings() {
    for (uint32_t s = 0; s < kStages; ++s) {
      m_boundTex[s] = ~0u;
      m_texOn[s] = -1;
    }
    m_dirty |= kDirtyTex;
  }
  void ForgetAll() {
    ForgetBindings();
    for (bool& e : m_envSet) e = false;
    m_dirty = kDirtyAll;
    m_appliedMode = -1;
  }
  void BlitToWindow(GLuint fromFbo);
  bool MakeTarget(GLuint& fbo, GLuint& tex, GLuint* depth);

  // The frame's record: the states as the frame found them, then every
  // state change, clear and draw in order.
  enum : uint8_t { kOpRs, kOpTss, kOpTex, kOpXf, kOpMaterial, kOpLight, kOpLightOn, kOpViewport, kOpFvf, kOpStream,
                   kOpClear, kOpDraw };
  // A few kilobytes a frame in the 2D scenes; a larger frame is drawn.
  static constexpr size_t kMaxRecord = size_t(4) << 20;
  template <class... T>
  void Note(uint8_t op, const T&... args) {
    if (m_record.size() > kMaxRecord) return StopRecording();
    m_record.push_back(op);
    (Put(args), ...);
  }
  template <class T>
  void Put(const T& v) {
    const size_t at = m_record.size();
    m_record.resize(at + sizeof v);
    std::memcpy(&m_record[at], &v, sizeof v);
  }
  void PutStates();
  const uint8_t* TakeStates(const uint8_t* p);
  void StartRecord();
  void StopRecording();
  void Replay();
  bool RecordDraw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride);

  SDL_Window* m_window = nullptr;
  SDL_GLContext m_ctx = nullptr;
  DeviceCaps m_caps;
  GLuint m_fbo = 0, m_colour = 0, m_depth = 0;      // the game's back buffer
  GLuint m_lastFbo = 0, m_lastTex = 0;              // the last presented game frame
  GLuint m_shownFbo = 0, m_shownTex = 0;            // the movie overlay's frame
  GLuint m_movieTex = 0;
  GLuint m_vbo = 0;                                 // the stream the batches go out from
  bool m_presented = false;
  bool m_overlayShown = false;  // the window shows the overlay's frame, not the last one
  // The back buffer is the other target and still has to take the last
  // frame's pixels, which Direct3D's back buffer would keep.
  bool m_backStale = false;
  bool m_lost = false, m_lossReported = false;
  bool m_cursorShown = true;
  bool m_windowShows = true;  // false on a video driver without a display

  bool m_reuse = true;       // frames are recorded and may be shown again
  bool m_recording = false;  // this frame's calls so far are held in m_record
  uint32_t m_frameDraws = 0;       // clears and draws in the record
  bool m_frameWhole = false;       // its first was a clear of the whole target and depth
  uint64_t m_frameTextures = 0;    // m_textureChanges at its first
  uint64_t m_textureChanges = 0;   // texture uploads and deletions so far
  std::vector<uint8_t> m_record;
  // The frame before, when it was recorded whole and began with a whole clear.
  std::vector<uint8_t> m_lastRecord;
  bool m_lastWhole = false;
  uint64_t m_lastTextures = 0;

  uint32_t m_rs[uint32_t(RS::Count)] = {};
  uint32_t m_tss[kStages][uint32_t(TSS::Count)] = {};
  GlTexture* m_tex[kStages] = {};
  Matrix m_xf[3];
  Material m_material;
  Light m_lights[kMaxLights];
  bool m_lightOn[kMaxLights] = {};
  Viewport m_vp{0, 0, kW, kH, 0, 1};
  uint32_t m_fvf = 0;
  GlVertexBuffer* m_stream = nullptr;
  uint32_t m_streamStride = 0;
  std::vector<GlTexture*> m_textures;

  struct Sheet {
    GLuint name = 0;
    TexFormat format = TexFormat::A8R8G8B8;
    uint32_t blocksUsed = 0;
    SamplerCache sampler;
  };
  std::vector<Sheet> m_sheets;
  // Free cells by format and size class.
  std::vector<SheetCell> m_freeCells[6][kSheetClasses];

  // The batch: screen-space triangles of one vertex layout, all drawn with
  // the current states (any change sends it first).
  std::vector<uint8_t> m_batch;
  uint32_t m_batchVertices = 0, m_batchFvf = 0, m_batchStride = 0;
  bool m_batchBlendOff = false, m_batchNearest = false, m_batchDepthOff = false;
  bool m_batchAllQuads = true;  // every six corners are one strip or fan of four
  // Scratch of LeaveOutCovered: the pixels later rectangles cover, and the
  // run rebuilt.
  std::vector<uint64_t> m_covered;
  std::vector<uint8_t> m_trimmed;
  struct Piece {
    int x0, y0, x1, y1;
  };
  std::vector<Piece> m_pieces, m_rowSpans;
  std::vector<int64_t> m_quadPieces;  // first piece, or -1 whole, -2 none
  struct QuadInfo {
    bool rect = false, cuttable = false, inDepth = false, oneTexel = false;
    int facing = 0;
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    float z = 0;
  };
  std::vector<QuadInfo> m_quadInfo;
  GlTexture* m_batchTex[kStages] = {};
  int m_batchSheet = -1;  // stage 0 samples this sheet (its pictures' coordinates moved into it)

  // The depth buffer as Direct3D's would hold it: what GL's holds, then a
  // clear and the depth writes of draws whose test could not reject (sent
  // without the test, so without their writes), owed until a draw that
  // tests depth needs them. m_depthFloor is a bound under every value.
  // A clear of the whole target waits for the first draw, which may cover
  // every pixel with its own colour and make it needless.
  bool m_colourClearOwed = false;
  uint32_t m_colourClearArgb = 0;
  bool m_depthClearOwed = false;
  float m_depthClearValue = 1;
  std::vector<float> m_depthOwed;  // x, y, z of triangle corners
  float m_depthFloor = 0;
  bool m_depthFloorKnown = false;

  // What GL holds now.
  uint32_t m_dirty = kDirtyAll;
  int m_appliedMode = -1;  // 1 screen space, 0 transformed, -1 unknown
  bool m_appliedDiffuse = false, m_appliedBlendOff = false, m_appliedNearest = false, m_appliedDepthOff = false;
  int m_appliedSheet = -1;
  GLuint m_boundTex[kStages] = {~0u, ~0u};
  int m_texOn[kStages] = {-1, -1};
  bool m_envSet[kStages] = {};
  DeviceStats m_stats;
};

GlTexture::~GlTexture() {
  if (m_dev) {
    m_dev->MakeCurrent();
    m_dev->TextureChanging();
    if (m_name) glDeleteTextures(1, &m_name);
    m_dev->ReleaseCell(this);
    m_dev->ForgetTexture(this);
  }
}

void GlTexture::CopyToSheet(GLuint sheetName, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
  const GlFormat f = GlFormatOf(m_format);
  glBindTexture(GL_TEXTURE_2D, sheetName);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m_w));
  glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(cell.x + x), GLint(cell.y + y), GLsizei(w), GLsizei(h), f.format, f.type,
                  m_pixels.data() + (size_t(y) * m_w + x) * BytesPerPixel(m_format));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool GlTexture::TexelsOpaque(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
  const uint32_t bpp = BytesPerPixel(m_format);
  for (uint32_t y = y0; y < y0 + h; ++y) {
    const uint8_t* row = m_pixels.data() + (size_t(y) * m_w + x0) * bpp;
    switch (m_format) {
      case TexFormat::A8R8G8B8:
        for (uint32_t x = 0; x < w; ++x)
          if (row[4 * x + 3] != 0xFF) return false;
        break;
      case TexFormat::A4R4G4B4:
        for (uint32_t x = 0; x < w; ++x)
          if ((row[2 * x + 1] & 0xF0) != 0xF0) return false;
        break;
      case TexFormat::A1R5G5B5:
        for (uint32_t x = 0; x < w; ++x)
          if (!(row[2 * x + 1] & 0x80)) return false;
        break;
      default: return true;  // no alpha: GL reads it as full
    }
  }
  return true;
}

// Brings the blocks that the written rectangle touches up to date.
void GlTexture::UpdateOpacity(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!HasAlpha()) return;
  m_blocksX = (m_w + kBlock - 1) / kBlock;
  const uint32_t blocksY = (m_h + kBlock - 1) / kBlock;
  if (m_opaqueBlock.size() != size_t(m_blocksX) * blocksY) m_opaqueBlock.assign(size_t(m_blocksX) * blocksY, 0);
  for (uint32_t by = y / kBlock; by <= (y + h - 1) / kBlock; ++by)
    for (uint32_t bx = x / kBlock; bx <= (x + w - 1) / kBlock; ++bx) {
      const uint32_t x0 = bx * kBlock, y0 = by * kBlock;
      m_opaqueBlock[size_t(by) * m_blocksX + bx] =
          TexelsOpaque(x0, y0, std::min(kBlock, m_w - x0), std::min(kBlock, m_h - y0)) ? 1 : 0;
    }
}

bool GlTexture::Upload() {
  if (!m_dev) return false;
  m_dev->MakeCurrent();
  m_dev->TextureChanging();
  if (!m_name) glGenTextures(1, &m_name);
  GlFormat f = GlFormatOf(m_format);
  glBindTexture(GL_TEXTURE_2D, m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, f.internal, GLsizei(m_w), GLsizei(m_h), 0, f.format, f.type, m_pixels.data());
  if (cell.sheet >= 0) CopyToSheet(m_dev->SheetName(cell), 0, 0, m_w, m_h);
  glBindTexture(GL_TEXTURE_2D, 0);
  UpdateOpacity(0, 0, m_w, m_h);
  return glGetError() == GL_NO_ERROR;
}

HResult GlTexture::Lock(void** bits, uint32_t* pitch) {
  if (!bits || !pitch || m_locked) return kFail;
  // Held draws decide on blending from these texels: they go out first.
  if (m_dev) m_dev->TextureLocking();
  *bits = m_pixels.data();
  *pitch = m_w * BytesPerPixel(m_format);
  m_locked = true;
  return kOk;
}

HResult GlTexture::Unlock() {
  if (!m_locked) return kFail;
  // Draws held until the upload still see the texture locked: none of them
  // copies the new texels to a sheet before GL has them.
  const bool ok = Upload();
  m_locked = false;
  return ok ? kOk : kFail;
}

HResult GlTexture::UnlockRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!m_locked) return kFail;
  if (!m_dev || !m_name || x >= m_w || y >= m_h || w == 0 || h == 0) return Unlock();
  w = std::min(w, m_w - x);
  h = std::min(h, m_h - y);
  m_dev->MakeCurrent();
  m_dev->TextureChanging();
  m_locked = false;
  GlFormat f = GlFormatOf(m_format);
  const uint32_t bpp = BytesPerPixel(m_format);
  glBindTexture(GL_TEXTURE_2D, m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m_w));
  glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h), f.format, f.type,
                  m_pixels.data() + (size_t(y) * m_w + x) * bpp);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (cell.sheet >= 0) CopyToSheet(m_dev->SheetName(cell), x, y, w, h);
  glBindTexture(GL_TEXTURE_2D, 0);
  UpdateOpacity(x, y, w, h);
  return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

GlDevice::~GlDevice() {
  if (!m_ctx) return;
  MakeCurrent();
  for (GlTexture* t : m_textures) {
    GLuint n = t->Name();
    if (n) glDeleteTextures(1, &n);
    t->Orphan();
  }
  m_textures.clear();
  for (const Sheet& sh : m_sheets) glDeleteTextures(1, &sh.name);
  GLuint fbos[3] = {m_fbo, m_lastFbo, m_shownFbo};
  glDeleteFramebuffers(3, fbos);
  glDeleteBuffers(1, &m_vbo);
  GLuint texs[4] = {m_colour, m_lastTex, m_shownTex, m_movieTex};
  glDeleteTextures(4, texs);
  glDeleteRenderbuffers(1, &m_depth);
  SDL_GL_MakeCurrent(m_window, nullptr);
  SDL_GL_DeleteContext(m_ctx);
}

bool GlDevice::MakeTarget(GLuint& fbo, GLuint& tex, GLuint* depth) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  if (depth) {
    glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kW, kH);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
  }
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return ok;
}

HResult GlDevice::Init() {
  m_window = MainWindow().Sdl();
  if (!m_window) return kFail;
  m_ctx = SDL_GL_CreateContext(m_window);
  if (!m_ctx) return kFail;
  SDL_GL_MakeCurrent(m_window, m_ctx);
  SDL_GL_SetSwapInterval(0);
  const char* driver = SDL_GetCurrentVideoDriver();
  m_windowShows = !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
  if (!MakeTarget(m_fbo, m_colour, &m_depth) || !MakeTarget(m_lastFbo, m_lastTex, nullptr) ||
      !MakeTarget(m_shownFbo, m_shownTex, nullptr))
    return kFail;
  // The two game targets take turns as the back buffer and share one depth buffer.
  glBindFramebuffer(GL_FRAMEBUFFER, m_lastFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return kFail;
  glGenTextures(1, &m_movieTex);
  glGenBuffers(1, &m_vbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  GLint maxTex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  m_caps.maxTextureWidth = m_caps.maxTextureHeight = uint32_t(std::max(maxTex, 0));
  m_caps.srcBlendSrcAlpha = m_caps.destBlendInvSrcAlpha = m_caps.textureAlpha = true;
  m_caps.formatA8R8G8B8 = m_caps.formatA4R4G4B4 = true;
  ResetState();
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m_depthFloor = 1.0f - kDepthSlack;
  m_depthFloorKnown = true;
  const char* reuse = std::getenv("VARROW_FRAME_REUSE");
  m_reuse = !(reuse && std::strcmp(reuse, "0") == 0);
  if (m_reuse) StartRecord();
  return glGetError() == GL_NO_ERROR ? kOk : kFail;
}

// The states a record starts from, in the order TakeStates reads them.
void GlDevice::PutStates() {
  Put(m_rs);
  Put(m_tss);
  for (GlTexture* t : m_tex) Put(uintptr_t(t));
  Put(m_xf);
  Put(m_material);
  Put(m_lights);
  Put(m_lightOn);
  Put(m_vp);
  Put(m_fvf);
  Put(uintptr_t(m_stream));
  Put(m_streamStride);
}

template <class T>
const uint8_t* Take(const uint8_t* p, T& v) {
  std::memcpy(&v, p, sizeof v);
  return p + sizeof v;
}

const uint8_t* GlDevice::TakeStates(const uint8_t* p) {
  p = Take(p, m_rs);
  p = Take(p, m_tss);
  for (GlTexture*& t : m_tex) {
    uintptr_t u;
    p = Take(p, u);
    t = reinterpret_cast<GlTexture*>(u);
  }
  p = Take(p, m_xf);
  p = Take(p, m_material);
  p = Take(p, m_lights);
  p = Take(p, m_lightOn);
  p = Take(p, m_vp);
  p = Take(p, m_fvf);
  uintptr_t u;
  p = Take(p, u);
  m_stream = reinterpret_cast<GlVertexBuffer*>(u);
  p = Take(p, m_streamStride);
  m_dirty = kDirtyAll;
  return p;
}

void GlDevice::StartRecord() {
  m_record.clear();
  PutStates();
  m_recording = true;
  m_frameDraws = 0;
  m_frameWhole = false;
}

// Draws what the record holds and goes on without it until Present.
void GlDevice::StopRecording() {
  if (!m_recording) return;
  Replay();
}

// Screen-space triangles are held with their vertices.
bool GlDevice::RecordDraw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride) {
  const size_t bytes = size_t(n) * stride;
  if (m_record.size() + bytes > kMaxRecord) return false;
  if (m_frameDraws++ == 0) {
    m_frameWhole = false;
    m_frameTextures = m_textureChanges;
  }
  Note(kOpDraw, uint32_t(type), n, stride);
  m_record.insert(m_record.end(), v, v + bytes);
  return true;
}

// Runs the record's calls as they came, from the states it began with;
// they end in the states the device holds now. The frame goes on
// unrecorded.
void GlDevice::Replay() {
  m_recording = false;
  const uint8_t* p = TakeStates(m_record.data());
  const uint8_t* end = m_record.data() + m_record.size();
  while (p < end) {
    const uint8_t op = *p++;
    uint32_t a = 0, b = 0, c = 0;
    switch (op) {
      case kOpRs:
        p = Take(Take(p, a), b);
        SetRenderState(RS(a), b);
        break;
      case kOpTss:
        p = Take(Take(Take(p, a), b), c);
        SetTextureStageState(a, TSS(b), c);
        break;
      case kOpTex: {
        uintptr_t t;
        p = Take(Take(p, a), t);
        SetTexture(a, reinterpret_cast<GlTexture*>(t));
        break;
      }
      case kOpXf: {
        Matrix m;
        p = Take(Take(p, a), m);
        SetTransform(Transform(a), m);
        break;
      }
      case kOpMaterial: {
        Material m;
        p = Take(p, m);
        SetMaterial(m);
        break;
      }
      case kOpLight: {
        Light l;
        p = Take(Take(p, a), l);
        SetLight(a, l);
        break;
      }
      case kOpLightOn:
        p = Take(Take(p, a), b);
        LightEnable(a, b != 0);
        break;
      case kOpViewport: {
        Viewport vp;
        p = Take(p, vp);
        SetViewport(vp.x, vp.y, vp.w, vp.h, vp.minZ, vp.maxZ);
        break;
      }
      case kOpFvf:
        p = Take(p, a);
        SetVertexFormat(a);
        break;
      case kOpStream: {
        // Set as SetStreamSource sets it; the buffer may be gone by now
        // (its draws hold their vertices), so it is not looked at.
        uintptr_t vb;
        p = Take(Take(p, vb), m_streamStride);
        m_stream = reinterpret_cast<GlVertexBuffer*>(vb);
        break;
      }
      case kOpClear: {
        float z;
        uint8_t target, depth;
        p = Take(Take(Take(Take(p, a), z), target), depth);
        Clear(a, z, target != 0, depth != 0);
        break;
      }
      case kOpDraw:
        p = Take(Take(Take(p, a), b), c);
        Draw(Prim(a), b, p, c, nullptr, 0);
        p += size_t(b) * c;
        break;
    }
  }
}

void GlDevice::ResetState() {
  for (uint32_t i = 0; i < uint32_t(RS::Count); ++i) m_rs[i] = DefaultRenderState(RS(i));
  for (uint32_t s = 0; s < kStages; ++s)
    for (uint32_t i = 0; i < uint32_t(TSS::Count); ++i) m_tss[s][i] = DefaultStageState(s, TSS(i));
  for (auto& t : m_tex) t = nullptr;
  for (auto& m : m_xf) m = Matrix::Identity();
  m_material = Material{};
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    m_lights[i] = Light{};
    m_lightOn[i] = false;
  }
  m_vp = {0, 0, kW, kH, 0, 1};
  m_fvf = 0;
  m_stream = nullptr;
  m_streamStride = 0;
  m_batch.clear();
  m_batchVertices = 0;
  ForgetAll();
  // GL state that never changes.
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glFrontFace(GL_CCW);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glDisable(GL_NORMALIZE);
  glDisable(GL_RESCALE_NORMAL);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void GlDevice::ApplyStage(uint32_t stage, bool enabled, bool nearest, int sheet) {
  GlTexture* t = m_tex[stage];
  const bool on = enabled && t && t->Name();
  if (!on && m_texOn[stage] == 0) return;
  glActiveTexture(GL_TEXTURE0 + stage);
  if (!on) {
    glDisable(GL_TEXTURE_2D);
    m_texOn[stage] = 0;
    return;
  }
  const uint32_t* ts = m_tss[stage];
  if (m_texOn[stage] != 1) glEnable(GL_TEXTURE_2D);
  m_texOn[stage] = 1;
  // A picture drawn from its sheet samples the sheet's copy, texel for texel.
  const bool fromSheet = stage == 0 && sheet >= 0;
  const GLuint name = fromSheet ? m_sheets[size_t(sheet)].name : t->Name();
  SamplerCache& smp = fromSheet ? m_sheets[size_t(sheet)].sampler : t->sampler;
  if (m_boundTex[stage] != name) glBindTexture(GL_TEXTURE_2D, m_boundTex[stage] = name);
  auto wrap = [](uint32_t a) -> GLint {
    return a == kAddrClamp ? GL_CLAMP_TO_EDGE : a == kAddrMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  auto filt = [&](uint32_t f) -> GLint { return f == kFilterLinear && !nearest ? GL_LINEAR : GL_NEAREST; };
  GLint ws = wrap(ts[uint32_t(TSS::AddressU)]), wt = wrap(ts[uint32_t(TSS::AddressV)]);
  GLint mag = filt(ts[uint32_t(TSS::MagFilter)]), min = filt(ts[uint32_t(TSS::MinFilter)]);
  if (smp.wrapS != ws) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, smp.wrapS = ws);
  if (smp.wrapT != wt) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, smp.wrapT = wt);
  if (smp.magF != mag) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smp.magF = mag);
  if (smp.minF != min) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smp.minF = min);

  if (m_envSet[stage]) return;
  m_envSet[stage] = true;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  GLfloat tf[4];
  ArgbToFloat(m_rs[uint32_t(RS::TextureFactor)], tf);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, tf);
  auto source = [](uint32_t a) -> GLint {
    switch (a & 0xF) {
      case kTaDiffuse: return GL_PRIMARY_COLOR;
      case kTaTexture: return GL_TEXTURE;
      case kTaTFactor: return GL_CONSTANT;
      default: return GL_PREVIOUS;
    }
  };
  // Argument modifiers: 0x10 complement, 0x20 alpha replicate.
  auto operand = [](uint32_t a, bool alpha) -> GLint {
    bool inv = (a & 0x10) != 0;
    if (alpha || (a & 0x20)) return inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  };
  auto combine = [&](bool alpha, uint32_t op, uint32_t a1, uint32_t a2) {
    GLenum cmb = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    GLenum s0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, s1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
    GLenum o0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, o1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLint mode = GL_MODULATE;
    uint32_t x = a1, y = a2;
    switch (op) {
      case kTopSelectArg1: mode = GL_REPLACE; break;
      case kTopSelectArg2: mode = GL_REPLACE; x = a2; break;
      case kTopAdd: mode = GL_ADD; break;
      case kTopModulate:
      case kTopModulate2x: mode = GL_MODULATE; break;
      default: mode = GL_REPLACE; x = kTaCurrent; break;  // disabled alpha: pass the colour on
    }
    glTexEnvi(GL_TEXTURE_ENV, cmb, mode);
    glTexEnvi(GL_TEXTURE_ENV, s0, source(x));
    glTexEnvi(GL_TEXTURE_ENV, o0, operand(x, alpha));
    glTexEnvi(GL_TEXTURE_ENV, s1, source(y));
    glTexEnvi(GL_TEXTURE_ENV, o1, operand(y, alpha));
    glTexEnvf(GL_TEXTURE_ENV, scale, op == kTopModulate2x ? 2.0f : 1.0f);
  };
  combine(false, ts[uint32_t(TSS::ColorOp)], ts[uint32_t(TSS::ColorArg1)], ts[uint32_t(TSS::ColorArg2)]);
  combine(true, ts[uint32_t(TSS::AlphaOp)], ts[uint32_t(TSS::AlphaArg1)], ts[uint32_t(TSS::AlphaArg2)]);
}

void GlDevice::ApplyLighting(bool hasDiffuse) {
  glEnable(GL_LIGHTING);
  if (m_rs[uint32_t(RS::NormalizeNormals)]) glEnable(GL_NORMALIZE);
  else glDisable(GL_NORMALIZE);
  GLfloat amb[4];
  ArgbToFloat(m_rs[uint32_t(RS::Ambient)], amb);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
  // Lights are given in world space: GL transforms them by the modelview
  // current when they are set, so set them under the view matrix alone.
  glMatrixMode(GL_MODELVIEW);
  LoadD3DMatrix(m_xf[uint32_t(Transform::View)]);
  static const GLfloat zero[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    GLenum li = GL_LIGHT0 + i;
    if (!m_lightOn[i]) {
      glDisable(li);
      continue;
    }
    const Light& l = m_lights[i];
    glEnable(li);
    GLfloat d[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
    GLfloat a[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
    GLfloat s[4] = {l.specular.r, l.specular.g, l.specular.b, l.specular.a};
    glLightfv(li, GL_DIFFUSE, d);
    glLightfv(li, GL_AMBIENT, a);
    glLightfv(li, GL_SPECULAR, m_rs[uint32_t(RS::SpecularEnable)] ? s : zero);
    if (l.type == LightType::Directional) {
      GLfloat p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
      glLightfv(li, GL_POSITION, p);
      glLightf(li, GL_SPOT_CUTOFF, 180.0f);
      glLightf(li, GL_CONSTANT_ATTENUATION, 1);
      glLightf(li, GL_LINEAR_ATTENUATION, 0);
      glLightf(li, GL_QUADRATIC_ATTENUATION, 0);
    } else {
      GLfloat p[4] = {l.position.x, l.position.y, l.position.z, 1};
      glLightfv(li, GL_POSITION, p);
      float a0 = l.attenuation0, a1 = l.attenuation1, a2 = l.attenuation2;
      if (a0 == 0 && a1 == 0 && a2 == 0) a0 = 1;
      glLightf(li, GL_CONSTANT_ATTENUATION, a0);
      glLightf(li, GL_LINEAR_ATTENUATION, a1);
      glLightf(li, GL_QUADRATIC_ATTENUATION, a2);
      if (l.type == LightType::Spot) {
        GLfloat dir[3] = {l.direction.x, l.direction.y, l.direction.z};
        glLightfv(li, GL_SPOT_DIRECTION, dir);
        glLightf(li, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
        glLightf(li, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
      } else {
        glLightf(li, GL_SPOT_CUTOFF, 180.0f);
      }
    }
  }
  // The material: set whole, then let vertex colours stand in for the
  // parts the colour sources name.
  glDisable(GL_COLOR_MATERIAL);
  SetColorF(GL_FRONT_AND_BACK, GL_DIFFUSE, m_material.diffuse);
  SetColorF(GL_FRONT_AND_BACK, GL_AMBIENT, m_material.ambient);
  SetColorF(GL_FRONT_AND_BACK, GL_EMISSION, m_material.emissive);
  if (m_rs[uint32_t(RS::SpecularEnable)]) {
    SetColorF(GL_FRONT_AND_BACK, GL_SPECULAR, m_material.specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m_material.power, 0.0f, 128.0f));
  } else {
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  }
  bool useColour = hasDiffuse && m_rs[uint32_t(RS::ColorVertex)];
  bool diff = useColour && m_rs[uint32_t(RS::DiffuseMaterialSource)] == kMcsColor1;
  bool ambi = useColour && m_rs[uint32_t(RS::AmbientMaterialSource)] == kMcsColor1;
  if (diff || ambi) {
    glColorMaterial(GL_FRONT_AND_BACK, diff && ambi ? GL_AMBIENT_AND_DIFFUSE : diff ? GL_DIFFUSE : GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
  }
}

void GlDevice::ApplyState(bool pretransformed, bool hasDiffuse, bool blendOff, bool nearest, bool depthOff,
                          int sheet) {
  const uint32_t* rs = m_rs;
  const int mode = pretransformed ? 1 : 0;
  const bool modeChanged = mode != m_appliedMode;
  if (m_dirty & kDirtyFbo) glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  if ((m_dirty & kDirtyRs) || blendOff != m_appliedBlendOff || depthOff != m_appliedDepthOff) {
    if (rs[uint32_t(RS::ZEnable)] && !depthOff) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GlCmp(rs[uint32_t(RS::ZFunc)]));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    if (rs[uint32_t(RS::AlphaBlendEnable)] && !blendOff) {
      glEnable(GL_BLEND);
      uint32_t sb = rs[uint32_t(RS::SrcBlend)], db = rs[uint32_t(RS::DestBlend)];
      if (sb == 12) {  // both source alpha
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else if (sb == 13) {  // both inverse source alpha
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
      } else {
        glBlendFunc(GlBlend(sb), GlBlend(db));
      }
    } else {
      glDisable(GL_BLEND);
    }
    if (rs[uint32_t(RS::AlphaTestEnable)]) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GlCmp(rs[uint32_t(RS::AlphaFunc)]), float(rs[uint32_t(RS::AlphaRef)] & 0xFF) / 255.0f);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    switch (rs[uint32_t(RS::CullMode)]) {
      case kCullCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
      case kCullCCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
      default: glDisable(GL_CULL_FACE); break;
    }
    if (rs[uint32_t(RS::DitherEnable)]) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    glShadeModel(rs[uint32_t(RS::ShadeMode)] == kShadeFlat ? GL_FLAT : GL_SMOOTH);
    uint32_t fill = rs[uint32_t(RS::FillMode)];
    glPolygonMode(GL_FRONT_AND_BACK, fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL);
    glDisable(GL_FOG);
  }

  if ((m_dirty & kDirtyVp) || modeChanged) {
    bool full = m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH;
    if (full) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
    }
    if (pretransformed) {
      glViewport(0, 0, kW, kH);
      glDepthRange(0, 1);
    } else {
      glViewport(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
      glDepthRange(m_vp.minZ, m_vp.maxZ);
    }
  }
  if (pretransformed) {
    if (modeChanged) {
      // Screen space: Direct3D's pixel centres sit on integers, GL's on
      // half-integers, hence the half-pixel shift; z maps straight to depth.
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(-0.5, kW - 0.5, kH - 0.5, -0.5, 0.0, -1.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glDisable(GL_LIGHTING);
    }
  } else {
    if (modeChanged || (m_dirty & kDirtyXf)) {
      // Direct3D's clip depth runs 0..w, GL's -w..w: z' = 2z - w.
      Matrix toGl = Matrix::Identity();
      toGl.m[2][2] = 2.0f;
      toGl.m[3][2] = -1.0f;
      glMatrixMode(GL_PROJECTION);
      LoadD3DMatrix(Multiply(m_xf[uint32_t(Transform::Projection)], toGl));
    }
    if (modeChanged || (m_dirty & (kDirtyXf | kDirtyLight)) || hasDiffuse != m_appliedDiffuse) {
      if (rs[uint32_t(RS::Lighting)]) ApplyLighting(hasDiffuse);
      else glDisable(GL_LIGHTING);
      glMatrixMode(GL_MODELVIEW);
      LoadD3DMatrix(Multiply(m_xf[uint32_t(Transform::World)], m_xf[uint32_t(Transform::View)]));
    }
  }
  if ((m_dirty & (kDirtyTex | kDirtyTss)) || nearest != m_appliedNearest || sheet != m_appliedSheet) {
    if (m_dirty & kDirtyTss)
      for (bool& e : m_envSet) e = false;
    bool on = m_tss[0][uint32_t(TSS::ColorOp)] != kTopDisable;
    for (uint32_t s = 0; s < kStages; ++s) {
      on = on && m_tss[s][uint32_t(TSS::ColorOp)] != kTopDisable;
      ApplyStage(s, on, nearest && s == 0, sheet);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  m_dirty = 0;
  m_appliedMode = mode;
  m_appliedDiffuse = hasDiffuse;
  m_appliedBlendOff = blendOff;
  m_appliedNearest = nearest;
  m_appliedDepthOff = depthOff;
  m_appliedSheet = sheet;
}

GLenum GlPrim(Prim p) {
  switch (p) {
    case Prim::PointList: return GL_POINTS;
    case Prim::LineList: return GL_LINES;
    case Prim::LineStrip: return GL_LINE_STRIP;
    case Prim::TriangleList: return GL_TRIANGLES;
    case Prim::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Prim::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Where the texture coordinates of screen-space corners lie: their box,
// and whether the picture sits texel for pixel (every corner's texel
// offset from its pixel the same, with texel centres on pixel centres, so
// each pixel samples one texel centre exactly).
struct TexelPlacement {
  float u0 = 2, v0 = 2, u1 = -1, v1 = -1;
  bool texelForPixel = true;
};
TexelPlacement PlaceTexels(const uint8_t* v, uint32_t n, uint32_t stride, uint32_t uvAt, float w, float h) {
  TexelPlacement p;
  float dx0 = 0, dy0 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    float xy[2], uv[2];
    std::memcpy(xy, v + size_t(i) * stride, sizeof xy);
    std::memcpy(uv, v + size_t(i) * stride + uvAt, sizeof uv);
    p.u0 = std::min(p.u0, uv[0]), p.u1 = std::max(p.u1, uv[0]);
    p.v0 = std::min(p.v0, uv[1]), p.v1 = std::max(p.v1, uv[1]);
    const float dx = uv[0] * w - xy[0], dy = uv[1] * h - xy[1];
    if (i == 0) dx0 = dx, dy0 = dy;
    p.texelForPixel = p.texelForPixel && dx == dx0 && dy == dy0;
  }
  p.texelForPixel = p.texelForPixel && dx0 - std::floor(dx0) == 0.5f && dy0 - std::floor(dy0) == 0.5f;
  return p;
}

uint32_t TexCoordOffset(uint32_t fvf) {
  return ((fvf & kFvfXyzRhw) ? 16 : 12) + ((fvf & kFvfNormal) ? 12 : 0) + ((fvf & 0x020) ? 4 : 0) +
         ((fvf & kFvfDiffuse) ? 4 : 0) + ((fvf & kFvfSpecular) ? 4 : 0);
}

// Whether a screen-space draw with linear filtering on stage 0 samples
// every pixel at a texel centre, inside the texture, so that the
// neighbours' weights are nothing and nearest filtering gives the same
// pixels for less work.
bool GlDevice::SamplesTexelCentres(const uint8_t* v, uint32_t n, uint32_t stride) const {
  const uint32_t* ts = m_tss[0];
  GlTexture* t = m_tex[0];
  if (ts[uint32_t(TSS::ColorOp)] == kTopDisable || !t || !t->Name()) return false;
  if (m_tss[1][uint32_t(TSS::ColorOp)] != kTopDisable) return false;
  if (ts[uint32_t(TSS::MinFilter)] != kFilterLinear && ts[uint32_t(TSS::MagFilter)] != kFilterLinear) return false;
  if (!((m_fvf >> 8) & 0xF)) return false;
  const TexelPlacement p = PlaceTexels(v, n, stride, TexCoordOffset(m_fvf), float(t->Width()), float(t->Height()));
  return p.texelForPixel && p.u0 >= 0 && p.v0 >= 0 && p.u1 <= 1 && p.v1 <= 1;
}

// Whether a screen-space draw with the current states leaves exactly its
// own colour, so that blending (source alpha over the rest) may be left
// out: the fragment's alpha is full because every alpha it is made of is.
bool GlDevice::CoversBehind(const uint8_t* v, uint32_t n, uint32_t stride) const {
  const uint32_t* rs = m_rs;
  if (!rs[uint32_t(RS::AlphaBlendEnable)]) return false;
  const uint32_t sb = rs[uint32_t(RS::SrcBlend)], db = rs[uint32_t(RS::DestBlend)];
  if (!(sb == 12 || (sb == kBlendSrcAlpha && db == kBlendInvSrcAlpha))) return false;
  auto diffuseFull = [&] {
    if (!(m_fvf & kFvfDiffuse)) return true;  // white
    const uint32_t at = ((m_fvf & kFvfXyzRhw) ? 16 : 12) + ((m_fvf & kFvfNormal) ? 12 : 0) + ((m_fvf & 0x020) ? 4 : 0) + 3;
    for (uint32_t i = 0; i < n; ++i)
      if (v[size_t(i) * stride + at] != 0xFF) return false;
    return true;
  };
  const uint32_t* ts = m_tss[0];
  GlTexture* t = m_tex[0];
  const bool textured = ts[uint32_t(TSS::ColorOp)] != kTopDisable && t && t->Name();
  // The texels the draw samples: the box of its coordinates, a texel wider
  // on each side for linear filtering, unless the picture sits texel for
  // pixel (each texel centre on a pixel centre, where the neighbour's
  // weight is nothing); coordinates that wrap count as not known.
  auto texelsFull = [&] {
    if (!t->HasAlpha()) return true;
    if (!((m_fvf >> 8) & 0xF)) return false;
    const float w = float(t->Width()), h = float(t->Height());
    const TexelPlacement p = PlaceTexels(v, n, stride, TexCoordOffset(m_fvf), w, h);
    const float u0 = p.u0, v0 = p.v0, u1 = p.u1, v1 = p.v1;
    if (!(u0 >= 0 && v0 >= 0 && u1 <= 1 && v1 <= 1)) return false;
    const bool texelForPixel = p.texelForPixel;
    const bool linear = ts[uint32_t(TSS::MinFilter)] == kFilterLinear || ts[uint32_t(TSS::MagFilter)] == kFilterLinear;
    uint32_t x0, y0, x1, y1;
    if (!linear || texelForPixel) {
      x0 = uint32_t(u0 * w), y0 = uint32_t(v0 * h);
      x1 = uint32_t(std::ceil(u1 * w)), y1 = uint32_t(std::ceil(v1 * h));
      x1 = x1 > x0 ? x1 - 1 : x0, y1 = y1 > y0 ? y1 - 1 : y0;
    } else {
      auto lo = [](float x) { return x < 1 ? 0u : uint32_t(x - 1); };
      x0 = lo(u0 * w), y0 = lo(v0 * h);
      x1 = uint32_t(u1 * w + 1), y1 = uint32_t(v1 * h + 1);
    }
    x1 = std::min(x1, t->Width() - 1), y1 = std::min(y1, t->Height() - 1);
    return t->OpaqueIn(x0, y0, x1, y1);
  };
  // Stage 1 drawing too would need its own reckoning.
  if (textured && m_tss[1][uint32_t(TSS::ColorOp)] != kTopDisable) return false;
  if (!textured) return diffuseFull();
  auto full = [&](uint32_t arg) -> int {  // 1 full, 0 not, -1 unknown
    if (arg & 0x30) return -1;  // complement or replicate
    switch (arg) {
      case kTaTexture: return texelsFull() ? 1 : 0;
      case kTaDiffuse:
      case kTaCurrent: return diffuseFull() ? 1 : 0;
      case kTaTFactor: return (rs[uint32_t(RS::TextureFactor)] >> 24) == 0xFF ? 1 : 0;
      default: return -1;
    }
  };
  const uint32_t a1 = ts[uint32_t(TSS::AlphaArg1)], a2 = ts[uint32_t(TSS::AlphaArg2)];
  switch (ts[uint32_t(TSS::AlphaOp)]) {
    case kTopSelectArg1: return full(a1) == 1;
    case kTopSelectArg2: return full(a2) == 1;
    case kTopModulate: return full(a1) == 1 && full(a2) == 1;
    case kTopDisable: return diffuseFull();
    default: return false;
  }
}

void GlDevice::SetArrays(const uint8_t* p, uint32_t stride) {
  const uint32_t fvf = m_fvf;
  const bool rhw = (fvf & kFvfXyzRhw) != 0;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, GLsizei(stride), p);
  p += rhw ? 16 : 12;
  if (fvf & kFvfNormal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, GLsizei(stride), p);
    p += 12;
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0, 0, 0);
  }
  if (fvf & 0x020) p += 4;
  if (fvf & kFvfDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), p);
    p += 4;
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  if (fvf & kFvfSpecular) p += 4;
  uint32_t texCount = (fvf >> 8) & 0xF;
  for (uint32_t s = 0; s < kStages; ++s) {
    glClientActiveTexture(GL_TEXTURE0 + s);
    if (texCount > 0) {
      // Each stage reads the set of its index, or the last one there is.
      const uint8_t* tp = p + 8 * std::min(s, texCount - 1);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), tp);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glClientActiveTexture(GL_TEXTURE0);
}

// The back buffer before anything is drawn into it after a Present: it
// takes the presented frame unless it is about to be overwritten whole.
void GlDevice::PrepareBack(bool overwritten) {
  if (!m_backStale) return;
  m_backStale = false;
  if (overwritten) return;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_lastFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
  glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  m_dirty |= kDirtyVp;
}

void GlDevice::FlushBatch() {
  if (m_batchVertices == 0) return;
  MakeCurrent();
  const uint32_t fvf = m_fvf;
  m_fvf = m_batchFvf;  // the layout and textures the batch was gathered with
  GlTexture* const tex[kStages] = {m_tex[0], m_tex[1]};
  for (uint32_t s = 0; s < kStages; ++s) m_tex[s] = m_batchTex[s];
  PrepareBack(false);
  if (!m_batchDepthOff && m_rs[uint32_t(RS::ZEnable)]) SettleDepth();
  ApplyState(true, (m_batchFvf & kFvfDiffuse) != 0, m_batchBlendOff, m_batchNearest, m_batchDepthOff, m_batchSheet);
  for (uint32_t s = 0; s < kStages; ++s) {
    if (tex[s] != m_tex[s]) m_dirty |= kDirtyTex;
    m_tex[s] = tex[s];
  }
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  if (RunReplacesInOrder()) LeaveOutCovered();
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_batch.size()), m_batch.data(), GL_STREAM_DRAW);
  SetArrays(nullptr, m_batchStride);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_batchVertices));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ++m_stats.drawCalls;
  m_fvf = fvf;
  m_batch.clear();
  m_batchVertices = 0;
}

// Whether every rectangle of the run replaces the pixels it covers with
// its own (no blending, or none needed; no alpha test; a depth test, if
// any, that LeaveOutCovered can follow; nothing cut by a viewport), and
// the parts of one rectangle may be drawn as smaller ones with the same
// texels (stage 0 alone, sampled at nearest).
bool GlDevice::RunReplacesInOrder() const {
  const uint32_t* rs = m_rs;
  if (!m_batchAllQuads || m_batchVertices < 12 || !(m_batchFvf & kFvfXyzRhw)) return false;
  if ((rs[uint32_t(RS::AlphaBlendEnable)] && !m_batchBlendOff) || rs[uint32_t(RS::AlphaTestEnable)] ||
      rs[uint32_t(RS::FillMode)] != kFillSolid || !(m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH))
    return false;
  const uint32_t f = rs[uint32_t(RS::ZFunc)];
  if (rs[uint32_t(RS::ZEnable)] && !m_batchDepthOff && f != kCmpAlways && f != kCmpLessEqual && f != kCmpLess)
    return false;
  const uint32_t* ts = m_tss[0];
  if (ts[uint32_t(TSS::ColorOp)] == kTopDisable) return true;
  if (m_tss[1][uint32_t(TSS::ColorOp)] != kTopDisable || ((m_batchFvf >> 8) & 0xF) > 1) return false;
  return m_batchNearest ||
         (ts[uint32_t(TSS::MinFilter)] != kFilterLinear && ts[uint32_t(TSS::MagFilter)] != kFilterLinear);
}

// Draws of the run that a later rectangle of it covers cannot show (it
// replaces them), so only the parts of each rectangle that no later one
// covers are drawn: the same pixels, each written once. A rectangle
// qualifies with its edges on pixel edges, and, to be cut, one colour,
// one depth and texels placed texel for pixel (or one texel). Its depth
// writes were owed from its whole corners already.
void GlDevice::LeaveOutCovered() {
  const uint32_t stride = m_batchStride, quads = m_batchVertices / 6;
  const GlTexture* t = m_batchTex[0];
  const bool textured = m_tss[0][uint32_t(TSS::ColorOp)] != kTopDisable && t && t->Name();
  const float tw = m_batchSheet >= 0 ? float(kSheetSize) : textured ? float(t->Width()) : 1;
  const float th = m_batchSheet >= 0 ? float(kSheetSize) : textured ? float(t->Height()) : 1;
  const uint32_t uvAt = TexCoordOffset(m_batchFvf);
  const uint32_t colourAt =
      (m_batchFvf & kFvfDiffuse) ? 16 + ((m_batchFvf & kFvfNormal) ? 12 : 0) + ((m_batchFvf & 0x020) ? 4 : 0) : 0;
  constexpr uint32_t kWords = (kW + 63) / 64;
  constexpr size_t kMaxPieces = 32;
  m_covered.assign(size_t(kWords) * kH, 0);
  m_pieces.clear();
  m_quadPieces.assign(quads, -1);
  // The first bit at or after x (before end) that is set (want) or clear.
  auto next = [&](const uint64_t* row, int x, int end, bool want) {
    while (x < end) {
      uint64_t w = want ? row[x >> 6] : ~row[x >> 6];
      w &= ~uint64_t(0) << (x & 63);
      if (w) return std::min(end, (x & ~63) + __builtin_ctzll(w));
      x = (x & ~63) + 64;
    }
    return end;
  };
  // Each quad: an upright rectangle on pixel edges whose two triangles
  // meet on a diagonal (so it covers exactly its pixels), its facing, and
  // whether it can be cut.
  m_quadInfo.assign(quads, QuadInfo{});
  const uint32_t* rs = m_rs;
  const bool depthTest = rs[uint32_t(RS::ZEnable)] && !m_batchDepthOff && rs[uint32_t(RS::ZFunc)] != kCmpAlways;
  const bool strict = rs[uint32_t(RS::ZFunc)] == kCmpLess;
  int facing = 0;
  for (uint32_t q = 0; q < quads; ++q) {
    QuadInfo& qi = m_quadInfo[q];
    const uint8_t* base = m_batch.data() + size_t(q) * 6 * stride;
    float p[6][3], uvs[6][2] = {};
    for (int k = 0; k < 6; ++k) {
      std::memcpy(p[k], base + size_t(k) * stride, 12);
      if (textured) std::memcpy(uvs[k], base + size_t(k) * stride + uvAt, 8);
    }
    const float x0 = std::min({p[0][0], p[1][0], p[2][0], p[5][0]}), x1 = std::max({p[0][0], p[1][0], p[2][0], p[5][0]});
    const float y0 = std::min({p[0][1], p[1][1], p[2][1], p[5][1]}), y1 = std::max({p[0][1], p[1][1], p[2][1], p[5][1]});
    auto onEdge = [](float e) { return e + 0.5f == std::floor(e + 0.5f) && std::abs(e) < 1e6f; };
    bool upright = x0 < x1 && y0 < y1 && onEdge(x0) && onEdge(x1) && onEdge(y0) && onEdge(y1);
    int corner[6];  // 0 left top, 1 right top, 2 left bottom, 3 right bottom
    for (int k = 0; k < 6 && upright; ++k) {
      upright = (p[k][0] == x0 || p[k][0] == x1) && (p[k][1] == y0 || p[k][1] == y1);
      corner[k] = (p[k][0] == x1 ? 1 : 0) + (p[k][1] == y1 ? 2 : 0);
    }
    if (!upright) continue;
    auto area = [&](int a, int b, int c) {
      return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[c][0] - p[a][0]) * (p[b][1] - p[a][1]);
    };
    const float a1 = area(0, 1, 2), a2 = area(3, 4, 5);
    int in1 = 0, in2 = 0;
    for (int k = 0; k < 3; ++k) in1 |= 1 << corner[k], in2 |= 1 << corner[k + 3];
    const int shared = in1 & in2;
    // Two triangles of three corners each, sharing the two of a diagonal.
    if ((in1 | in2) != 15 || __builtin_popcount(in1) != 3 || __builtin_popcount(in2) != 3 ||
        !(shared == 0b1001 || shared == 0b0110) || a1 == 0 || (a1 > 0) != (a2 > 0))
      continue;
    qi.rect = true;
    qi.facing = a1 > 0 ? 1 : -1;
    qi.px0 = std::clamp(int(x0 + 0.5f), 0, kW), qi.px1 = std::clamp(int(x1 + 0.5f), 0, kW);
    qi.py0 = std::clamp(int(y0 + 0.5f), 0, kH), qi.py1 = std::clamp(int(y1 + 0.5f), 0, kH);
    bool oneDepth = true, oneColour = true, centres = true, oneTexel = true;
    qi.inDepth = true;
    const float du = uvs[0][0] * tw - p[0][0], dv = uvs[0][1] * th - p[0][1];
    for (int k = 0; k < 6; ++k) {
      qi.inDepth = qi.inDepth && p[k][2] >= 0 && p[k][2] <= 1;
      oneDepth = oneDepth && p[k][2] == p[0][2];
      if (colourAt) oneColour = oneColour && std::memcmp(base + size_t(k) * stride + colourAt, base + colourAt, 4) == 0;
      centres = centres && uvs[k][0] * tw - p[k][0] == du && uvs[k][1] * th - p[k][1] == dv;
      oneTexel = oneTexel && uvs[k][0] == uvs[0][0] && uvs[k][1] == uvs[0][1];
    }
    centres = centres && du - std::floor(du) == 0.5f && dv - std::floor(dv) == 0.5f;
    qi.cuttable = oneDepth && oneColour && (!textured || centres || oneTexel);
    qi.oneTexel = oneTexel;
    qi.z = p[0][2];
    // A depth test: every later rectangle must pass wherever an earlier
    // one did (depth at or before it), and the facing one for all, as
    // culling keeps or drops them by it.
    if (depthTest) {
      if (!oneDepth) return;
      for (uint32_t e = q; e-- > 0;)
        if (m_quadInfo[e].rect) {
          if (strict ? !(qi.z < m_quadInfo[e].z) : !(qi.z <= m_quadInfo[e].z)) return;
          break;
        }
    }
    if (rs[uint32_t(RS::CullMode)] != kCullNone) {
      if (facing && facing != qi.facing) return;
      facing = qi.facing;
    }
  }
  bool cut = false;
  for (uint32_t q = quads; q-- > 0;) {
    const QuadInfo& qi = m_quadInfo[q];
    if (!qi.rect) continue;  // drawn whole, covers nothing known
    const int px0 = qi.px0, px1 = qi.px1, py0 = qi.py0, py1 = qi.py1;
    const bool cuttable = qi.cuttable, inDepth = qi.inDepth;
    if (cuttable && px0 < px1 && py0 < py1) {
      // The uncovered spans of each row; rows with the same spans as the
      // row above lengthen its pieces.
      const size_t first = m_pieces.size();
      size_t open = first;  // the pieces of the row above
      for (int y = py0; y < py1; ++y) {
        const uint64_t* row = &m_covered[size_t(y) * kWords];
        m_rowSpans.clear();
        for (int x = next(row, px0, px1, false); x < px1;) {
          const int e = next(row, x, px1, true);
          m_rowSpans.push_back({x, y, e, y + 1});
          x = next(row, e, px1, false);
        }
        bool same = y > py0 && m_pieces.size() - open == m_rowSpans.size();
        for (size_t i = 0; same && i < m_rowSpans.size(); ++i)
          same = m_pieces[open + i].x0 == m_rowSpans[i].x0 && m_pieces[open + i].x1 == m_rowSpans[i].x1;
        if (same) {
          for (size_t i = open; i < m_pieces.size(); ++i) m_pieces[i].y1 = y + 1;
        } else {
          open = m_pieces.size();
          m_pieces.insert(m_pieces.end(), m_rowSpans.begin(), m_rowSpans.end());
        }
      }
      const size_t count = m_pieces.size() - first;
      const Piece whole{px0, py0, px1, py1};
      if ((count == 1 && std::memcmp(&m_pieces[first], &whole, sizeof whole) == 0) || count > kMaxPieces) {
        m_pieces.resize(first);  // nothing covers it, or too ragged to be worth cutting: drawn as it came
      } else {
        m_quadPieces[q] = count == 0 ? -2 : int64_t(first) | (int64_t(count) << 32);
        cut = true;
      }
    }
    if (inDepth)
      for (int y = py0; y < py1; ++y) {
        uint64_t* row = &m_covered[size_t(y) * kWords];
        for (int x = px0; x < px1;) {
          const int end = std::min(px1, (x & ~63) + 64);
          const uint64_t bits = (end - x == 64 ? ~uint64_t(0) : ((uint64_t(1) << (end - x)) - 1)) << (x & 63);
          row[x >> 6] |= bits;
          x = end;
        }
      }
  }
  if (!cut) return;
  // The run again, each cut rectangle as its pieces, in the run's order.
  m_trimmed.clear();
  uint32_t vertices = 0;
  for (uint32_t q = 0; q < quads; ++q) {
    const uint8_t* base = m_batch.data() + size_t(q) * 6 * stride;
    const int64_t code = m_quadPieces[q];
    if (code == -1) {
      m_trimmed.insert(m_trimmed.end(), base, base + 6 * size_t(stride));
      vertices += 6;
      continue;
    }
    ++m_stats.coveredCuts;
    if (code == -2) continue;
    float xy[2], uv[2] = {0, 0};
    std::memcpy(xy, base, 8);
    if (textured) std::memcpy(uv, base + uvAt, 8);
    const double du = double(uv[0]) * tw - xy[0], dv = double(uv[1]) * th - xy[1];
    const bool oneTexel = m_quadInfo[q].oneTexel;
    // Left top, left bottom, right top twice, left bottom, right bottom; the
    // other way round for the other facing.
    static constexpr int kOrders[2][6][2] = {{{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1}},
                                             {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}};
    const auto& order = kOrders[m_quadInfo[q].facing < 0 ? 0 : 1];
    const size_t first = size_t(code & 0xFFFFFFFF), count = size_t(code >> 32);
    for (size_t i = first; i < first + count; ++i) {
      const Piece& pc = m_pieces[i];
      const float ex[2] = {float(pc.x0) - 0.5f, float(pc.x1) - 0.5f}, ey[2] = {float(pc.y0) - 0.5f, float(pc.y1) - 0.5f};
      for (const auto& o : order) {
        const size_t at = m_trimmed.size();
        m_trimmed.insert(m_trimmed.end(), base, base + stride);
        const float p[2] = {ex[o[0]], ey[o[1]]};
        std::memcpy(&m_trimmed[at], p, 8);
        if (textured && !oneTexel) {
          const float t[2] = {float((p[0] + du) / tw), float((p[1] + dv) / th)};
          std::memcpy(&m_trimmed[at + uvAt], t, 8);
        }
      }
      vertices += 6;
    }
  }
  m_batch.swap(m_trimmed);
  m_batchVertices = vertices;
}

// Whether the depth test of a screen-space draw passes every fragment, so
// that it may be left out: "always", or "less or equal" with one depth on
// every corner that lies at or before everything the depth buffer holds.
// The writes it would make are owed instead (see SettleDepth), which needs
// them to depend on the corners alone.
bool GlDevice::DepthCannotReject(const uint8_t* v, uint32_t n, uint32_t stride) const {
  const uint32_t* rs = m_rs;
  if (!rs[uint32_t(RS::ZEnable)]) return false;
  if (rs[uint32_t(RS::ZWriteEnable)] &&
      (rs[uint32_t(RS::AlphaTestEnable)] || rs[uint32_t(RS::FillMode)] != kFillSolid ||
       rs[uint32_t(RS::CullMode)] != kCullNone || !(m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH)))
    return false;
  float z0;
  std::memcpy(&z0, v + 8, sizeof z0);
  for (uint32_t i = 1; i < n; ++i) {
    float z;
    std::memcpy(&z, v + size_t(i) * stride + 8, sizeof z);
    if (z != z0) return false;
  }
  const uint32_t f = rs[uint32_t(RS::ZFunc)];
  return f == kCmpAlways || (f == kCmpLessEqual && m_depthFloorKnown && z0 <= m_depthFloor);
}

// Keeps the bound under the depth buffer's values through a draw's writes.
void GlDevice::NoteDepthWrites(const uint8_t* v, uint32_t n, uint32_t stride, bool screenSpace) {
  if (!m_rs[uint32_t(RS::ZEnable)] || !m_rs[uint32_t(RS::ZWriteEnable)] || !m_depthFloorKnown) return;
  if (!screenSpace) {
    m_depthFloorKnown = false;
    return;
  }
  float z0 = 0, lo = 0;
  bool flat = true;
  for (uint32_t i = 0; i < n; ++i) {
    float z;
    std::memcpy(&z, v + size_t(i) * stride + 8, sizeof z);
    if (i == 0) z0 = lo = z;
    flat = flat && z == z0;
    lo = std::min(lo, z);
  }
  // Depth interpolated between different corners may round a little below them.
  if (n) m_depthFloor = std::min(m_depthFloor, flat ? lo : lo - kDepthSlack);
}

void GlDevice::OweDepth(const uint8_t* v, uint32_t stride, const uint8_t* order, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    float xyz[3];
    std::memcpy(xyz, v + size_t(order ? order[k] : k) * stride, sizeof xyz);
    m_depthOwed.insert(m_depthOwed.end(), xyz, xyz + 3);
  }
}

void GlDevice::SettleColour() {
  if (!m_colourClearOwed) return;
  m_colourClearOwed = false;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLfloat c[4];
  ArgbToFloat(m_colourClearArgb, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  m_dirty |= kDirtyVp;  // the scissor
}

// Whether a screen-space strip of four replaces every pixel of the target
// with a colour of its own: an upright rectangle over the whole screen at
// a depth inside the clip range, every fragment kept (no alpha test, a
// depth test that cannot reject, nothing culled) and written as it is
// (no blending, or blending that leaves the source).
bool GlDevice::CoversEveryPixel(const uint8_t* v, uint32_t n, uint32_t stride, bool blendOff,
                                bool depthOff) const {
  const uint32_t* rs = m_rs;
  if (n != 4 || (rs[uint32_t(RS::AlphaBlendEnable)] && !blendOff) || rs[uint32_t(RS::AlphaTestEnable)] ||
      (rs[uint32_t(RS::ZEnable)] && !depthOff) || rs[uint32_t(RS::FillMode)] != kFillSolid ||
      rs[uint32_t(RS::CullMode)] != kCullNone || !(m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH))
    return false;
  float c[4][3];
  for (uint32_t i = 0; i < 4; ++i) std::memcpy(c[i], v + size_t(i) * stride, sizeof c[i]);
  for (uint32_t i = 0; i < 4; ++i)
    if (!(c[i][2] >= 0 && c[i][2] <= 1)) return false;
  // A strip's corners 0 and 3 face each other; 1 and 2 are the other two.
  const bool upright = c[0][0] != c[3][0] && c[0][1] != c[3][1] &&
                       ((c[1][0] == c[0][0] && c[1][1] == c[3][1] && c[2][0] == c[3][0] && c[2][1] == c[0][1]) ||
                        (c[1][0] == c[3][0] && c[1][1] == c[0][1] && c[2][0] == c[0][0] && c[2][1] == c[3][1]));
  if (!upright) return false;
  const float x0 = std::min(c[0][0], c[3][0]), x1 = std::max(c[0][0], c[3][0]);
  const float y0 = std::min(c[0][1], c[3][1]), y1 = std::max(c[0][1], c[3][1]);
  return x0 <= -0.5f && y0 <= -0.5f && x1 >= kW - 0.5f && y1 >= kH - 0.5f;
}

// Brings GL's depth buffer to what Direct3D's holds: the owed clear, then
// the owed writes in their order, with the colour left alone. Those draws
// passed everywhere they covered, so "always" writes what they would have.
void GlDevice::SettleDepth() {
  if (!m_depthClearOwed && m_depthOwed.empty()) return;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (m_depthClearOwed) {
    glClearDepth(m_depthClearValue);
    glClear(GL_DEPTH_BUFFER_BIT);
    m_depthClearOwed = false;
  }
  if (!m_depthOwed.empty()) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    for (uint32_t s = 0; s < kStages; ++s) {
      glActiveTexture(GL_TEXTURE0 + s);
      glDisable(GL_TEXTURE_2D);
      glClientActiveTexture(GL_TEXTURE0 + s);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, kW, kH);
    glDepthRange(0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, kW - 0.5, kH - 0.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_depthOwed.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_depthOwed.size() / 3));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_depthOwed.clear();
    ++m_stats.depthSettles;
  }
  ForgetAll();
}

// Whether every pixel samples one point, the same coordinates on every
// corner, point-sampled (not the linear neighbours) from a texel inside
// the picture, with the coordinates' texel offset exact in float both in
// a power-of-two picture and in a sheet cell (so no rounding in either
// can move the sample across a texel edge).
bool OneTexelInside(const TexelPlacement& p, uint32_t w, uint32_t h) {
  if (p.u0 != p.u1 || p.v0 != p.v1) return false;
  auto inside = [](float c, uint32_t size) {
    if ((size & (size - 1)) != 0) return false;
    const double s = double(c) * size, grid = s * (kSheetSize * 8.0);  // a sheet's float grid past its size
    return s >= 0 && s < size && grid == std::floor(grid);
  };
  return inside(p.u0, w) && inside(p.v0, h);
}

// The sheet a screen-space draw may sample instead of its picture: stage 0
// alone textured, with a small picture sampled at nearest texel centres
// (point filtering, or linear where that samples the centres), every
// pixel's texel centre inside the picture, or every pixel at one texel
// of it. The sheet's copy then gives every pixel the texel the picture
// would. -1: the picture itself.
int GlDevice::SheetFor(const uint8_t* v, uint32_t n, uint32_t stride, bool nearest) {
  const uint32_t* ts = m_tss[0];
  GlTexture* t = m_tex[0];
  if (ts[uint32_t(TSS::ColorOp)] == kTopDisable || m_tss[1][uint32_t(TSS::ColorOp)] != kTopDisable) return -1;
  if (!t || !t->Name() || t->Locked() || t->Width() > kSheetBlock || t->Height() > kSheetBlock) return -1;
  if (!((m_fvf >> 8) & 0xF)) return -1;
  if (!nearest && (ts[uint32_t(TSS::MinFilter)] == kFilterLinear || ts[uint32_t(TSS::MagFilter)] == kFilterLinear))
    return -1;
  const TexelPlacement p = PlaceTexels(v, n, stride, TexCoordOffset(m_fvf), float(t->Width()), float(t->Height()));
  const bool centres = p.texelForPixel && p.u0 >= 0 && p.v0 >= 0 && p.u1 <= 1 && p.v1 <= 1;
  if (!centres && !OneTexelInside(p, t->Width(), t->Height())) return -1;
  if (t->cell.sheet < 0 && !PlaceInSheet(t)) return -1;
  return t->cell.sheet;
}

// Gives the picture a cell of its size class in a sheet of its format and
// copies its texels there; false when the sheets are full.
// The cell size class of a picture: cells of 8 << class texels a side.
uint32_t SheetClass(const GlTexture* t) {
  const uint32_t side = std::max(t->Width(), t->Height());
  uint32_t cls = 0;
  while ((8u << cls) < side) ++cls;
  return cls;
}

bool GlDevice::PlaceInSheet(GlTexture* t) {
  const uint32_t cls = SheetClass(t);
  const uint32_t format = uint32_t(t->Format());
  if (format >= 6 || cls >= kSheetClasses) return false;
  std::vector<SheetCell>& free = m_freeCells[format][cls];
  glActiveTexture(GL_TEXTURE0);
  if (free.empty()) {
    int sheet = -1, count = 0;
    for (size_t i = 0; i < m_sheets.size(); ++i)
      if (m_sheets[i].format == t->Format()) {
        ++count;
        if (m_sheets[i].blocksUsed < (kSheetSize / kSheetBlock) * (kSheetSize / kSheetBlock)) sheet = int(i);
      }
    if (sheet < 0) {
      if (count >= int(kSheetsPerFormat)) return false;
      Sheet sh;
      sh.format = t->Format();
      glGenTextures(1, &sh.name);
      const GlFormat f = GlFormatOf(sh.format);
      glBindTexture(GL_TEXTURE_2D, sh.name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, f.internal, kSheetSize, kSheetSize, 0, f.format, f.type, nullptr);
      m_sheets.push_back(sh);
      sheet = int(m_sheets.size() - 1);
    }
    Sheet& sh = m_sheets[size_t(sheet)];
    const uint32_t b = sh.blocksUsed++, bx = (b % (kSheetSize / kSheetBlock)) * kSheetBlock,
                   by = (b / (kSheetSize / kSheetBlock)) * kSheetBlock, cellSide = 8u << cls;
    for (uint32_t y = kSheetBlock; y > 0; y -= cellSide)
      for (uint32_t x = kSheetBlock; x > 0; x -= cellSide)
        free.push_back({sheet, uint16_t(bx + x - cellSide), uint16_t(by + y - cellSide)});
  }
  t->cell = free.back();
  free.pop_back();
  t->CopyToSheet(SheetName(t->cell), 0, 0, t->Width(), t->Height());
  m_boundTex[0] = SheetName(t->cell);
  if (glGetError() == GL_NO_ERROR) return true;
  ReleaseCell(t);
  return false;
}

void GlDevice::ReleaseCell(GlTexture* t) {
  if (t->cell.sheet < 0) return;
  m_freeCells[uint32_t(t->Format())][SheetClass(t)].push_back(t->cell);
  t->cell = SheetCell{};
}

HResult GlDevice::Draw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride, const uint16_t* idx,
                       uint32_t nIdx) {
  if (m_lost) return kOk;  // draws on a lost device vanish, as Direct3D's do
  if (n == 0) return kOk;
  uint32_t fvf = m_fvf;
  if (FvfStride(fvf) > stride || !(fvf & (kFvfXyz | kFvfXyzRhw))) return kFail;
  bool rhw = (fvf & kFvfXyzRhw) != 0;
  bool diffuse = (fvf & kFvfDiffuse) != 0;
  if (m_recording) {
    if (rhw && !idx && RecordDraw(type, n, v, stride)) return kOk;
    StopRecording();
  }

  // Screen-space triangles join the batch as a list, each triangle's
  // corners in the order GL takes them from the strip or fan.
  const bool strip = type == Prim::TriangleStrip && n == 4, fan = type == Prim::TriangleFan && n == 4;
  if (rhw && !idx && (strip || fan || (type == Prim::TriangleList && n % 3 == 0))) {
    const bool blendOff = CoversBehind(v, n, stride), nearest = SamplesTexelCentres(v, n, stride);
    const bool depthOff = DepthCannotReject(v, n, stride);
    const int sheet = SheetFor(v, n, stride, nearest);
    const bool sameTextures = m_batchTex[1] == m_tex[1] && m_batchSheet == sheet &&
                              (sheet >= 0 || m_batchTex[0] == m_tex[0]);
    if (m_colourClearOwed) {
      if (strip && CoversEveryPixel(v, n, stride, blendOff, depthOff)) m_colourClearOwed = false;
      else SettleColour();
    }
    const bool sampledNearest = nearest || sheet >= 0;
    if (m_batchVertices && (!sameTextures || m_batchFvf != fvf || m_batchStride != stride ||
                            m_batchBlendOff != blendOff || m_batchNearest != sampledNearest ||
                            m_batchDepthOff != depthOff))
      FlushBatch();
    m_batchFvf = fvf;
    m_batchStride = stride;
    m_batchBlendOff = blendOff;
    m_batchNearest = sampledNearest;
    m_batchDepthOff = depthOff;
    m_batchTex[0] = m_tex[0];
    m_batchTex[1] = m_tex[1];
    m_batchSheet = sheet;
    const size_t first = m_batch.size();
    static constexpr uint8_t kStrip[6] = {0, 1, 2, 2, 1, 3}, kFan[6] = {0, 1, 2, 0, 2, 3};
    const uint8_t* order = strip ? kStrip : fan ? kFan : nullptr;
    if (depthOff && m_rs[uint32_t(RS::ZWriteEnable)]) OweDepth(v, stride, order, strip || fan ? 6 : n);
    NoteDepthWrites(v, n, stride, true);
    if (strip || fan) {
      const size_t at = m_batch.size();
      m_batch.resize(at + 6 * size_t(stride));
      for (int k = 0; k < 6; ++k) std::memcpy(&m_batch[at + size_t(k) * stride], v + size_t(order[k]) * stride, stride);
      m_batchVertices += 6;
      if (m_batchVertices == 6) m_batchAllQuads = true;
    } else {
      m_batch.insert(m_batch.end(), v, v + size_t(n) * stride);
      m_batchVertices += n;
      m_batchAllQuads = false;
    }
    if (sheet >= 0) {  // stage 0's coordinates into the picture's cell
      const GlTexture* t = m_tex[0];
      const float w = float(t->Width()), h = float(t->Height());
      const float x0 = t->cell.x, y0 = t->cell.y;
      const uint32_t at = TexCoordOffset(fvf);
      for (size_t o = first + at; o < m_batch.size(); o += stride) {
        float uv[2];
        std::memcpy(uv, &m_batch[o], sizeof uv);
        uv[0] = (x0 + uv[0] * w) / float(kSheetSize);
        uv[1] = (y0 + uv[1] * h) / float(kSheetSize);
        std::memcpy(&m_batch[o], uv, sizeof uv);
      }
    }
    return kOk;
  }

  FlushBatch();
  MakeCurrent();
  SettleColour();
  PrepareBack(false);
  if (m_rs[uint32_t(RS::ZEnable)]) SettleDepth();
  NoteDepthWrites(v, n, stride, rhw && !idx);
  ApplyState(rhw, diffuse, false, false);
  SetArrays(v, stride);
  if (idx) glDrawElements(GlPrim(type), GLsizei(nIdx), GL_UNSIGNED_SHORT, idx);
  else glDrawArrays(GlPrim(type), 0, GLsizei(n));
  ++m_stats.drawCalls;
  return kOk;
}

HResult GlDevice::Clear(uint32_t argb, float z, bool target, bool depth) {
  if (m_lost) return kOk;
  bool full = m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH;
  if (m_recording) {
    if (m_frameDraws++ == 0) {
      m_frameWhole = full && target && depth;
      m_frameTextures = m_textureChanges;
    }
    Note(kOpClear, argb, z, uint8_t(target), uint8_t(depth));
    return kOk;
  }
  FlushBatch();
  MakeCurrent();
  PrepareBack(full && target);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  if (full) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
  }
  GLbitfield bits = 0;
  if (target && full) {
    m_colourClearOwed = true;
    m_colourClearArgb = argb;
  } else if (target) {
    SettleColour();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
    GLfloat c[4];
    ArgbToFloat(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    const float value = std::clamp(z, 0.0f, 1.0f);
    if (full) {
      // Cleared whole: what was owed is gone, and the clear itself waits
      // for a draw that tests depth.
      m_depthOwed.clear();
      m_depthClearOwed = true;
      m_depthClearValue = value;
      m_depthFloor = value - kDepthSlack;
      m_depthFloorKnown = true;
    } else {
      SettleDepth();
      glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
      glEnable(GL_SCISSOR_TEST);
      glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
      glDepthMask(GL_TRUE);  // a clear writes depth whatever the write state
      glClearDepth(value);
      bits |= GL_DEPTH_BUFFER_BIT;
      m_depthFloor = std::min(m_depthFloor, value - kDepthSlack);
    }
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (bits) glClear(bits);
  glDepthMask(m_rs[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  m_dirty |= kDirtyVp;  // the scissor
  return kOk;
}

void GlDevice::BlitToWindow(GLuint fromFbo) {
  // A window that shows nothing (a video driver without a display) is
  // left alone: the frame stays in its target for read-back.
  if (!m_windowShows) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    return;
  }
  Window::Viewport vp = MainWindow().DrawableViewport();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_window, &dw, &dh);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int y0 = dh - vp.y - vp.h;
  // Black bars only where the picture leaves some of the window uncovered.
  if (vp.x > 0 || y0 > 0 || vp.x + vp.w < dw || y0 + vp.h < dh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFbo);
  bool exact = vp.w == kW && vp.h == kH;
  glBlitFramebuffer(0, 0, kW, kH, vp.x, y0, vp.x + vp.w, y0 + vp.h, GL_COLOR_BUFFER_BIT,
                    exact ? GL_NEAREST : GL_LINEAR);
  ++m_stats.windowCopies;
  SDL_GL_SwapWindow(m_window);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  m_dirty |= kDirtyVp;  // the scissor
}

HResult GlDevice::Present() {
  if (m_lost) return kErrDeviceLost;
  if (m_recording) {
    // Drawn from the same states with the same calls onto a cleared
    // target, with the textures as they were: the last frame's pixels.
    const bool whole = m_frameDraws > 0 && m_frameWhole;
    if (whole && m_lastWhole && m_presented && m_frameTextures == m_lastTextures && m_record == m_lastRecord) {
      MakeCurrent();
      ++m_stats.reusedFrames;
      m_overlayShown = false;
      BlitToWindow(m_lastFbo);
      StartRecord();
      return kOk;
    }
    Replay();
    std::swap(m_record, m_lastRecord);
    m_lastWhole = whole;
    m_lastTextures = m_frameTextures;
  } else {
    m_lastWhole = false;
  }
  FlushBatch();
  MakeCurrent();
  SettleColour();
  PrepareBack(false);
  // The frame goes to the window straight from the back buffer, which then
  // keeps it as the last frame; the other target becomes the back buffer.
  std::swap(m_fbo, m_lastFbo);
  std::swap(m_colour, m_lastTex);
  m_backStale = true;
  m_presented = true;
  m_overlayShown = false;
  BlitToWindow(m_lastFbo);
  if (m_reuse) StartRecord();
  return kOk;
}

HResult GlDevice::PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                                 int dstH) {
  if (m_lost) return kErrDeviceLost;
  if (!argb || w == 0 || h == 0 || w > 4096 || h > 4096) return kFail;
  if (m_recording && m_frameDraws) StopRecording();
  FlushBatch();
  MakeCurrent();
  SettleColour();
  ForgetAll();
  glDisable(GL_SCISSOR_TEST);
  // The last game frame (or the current back buffer before any Present).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_presented ? m_lastFbo : m_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shownFbo);
  glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (dstW > 0 && dstH > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_shownFbo);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_movieTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(0, 0, kW, kH);
    glDepthRange(0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, kH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1, 1, 1, 1);
    float x0 = float(dstX), y0 = float(dstY), x1 = float(dstX + dstW), y1 = float(dstY + dstH);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0); glVertex2f(x0, y0);
    glTexCoord2f(0, 1); glVertex2f(x0, y1);
    glTexCoord2f(1, 0); glVertex2f(x1, y0);
    glTexCoord2f(1, 1); glVertex2f(x1, y1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  m_presented = true;
  m_overlayShown = true;
  BlitToWindow(m_shownFbo);
  return kOk;
}

bool GlDevice::ReadPixels(std::vector<uint32_t>& argb) {
  if (m_recording && m_frameDraws && !m_presented) StopRecording();  // it reads this frame
  FlushBatch();
  MakeCurrent();
  SettleColour();
  argb.assign(size_t(kW) * kH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, !m_presented ? m_fbo : m_overlayShown ? m_shownFbo : m_lastFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  std::vector<uint32_t> rows(size_t(kW) * kH);
  glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  for (int y = 0; y < kH; ++y)  // GL's rows run bottom up
    std::memcpy(&argb[size_t(y) * kW], &rows[size_t(kH - 1 - y) * kW], kW * 4);
  return glGetError() == GL_NO_ERROR;
}

HResult GlDevice::CreateTexture(uint32_t width, uint32_t height, TexFormat format, Texture** out) {
  if (!out) return kFail;
  *out = nullptr;
  if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight)
    return kFail;
  auto t = std::make_unique<GlTexture>(this, width, height, format);
  AddTexture(t.get());
  if (!t->Upload()) return kErrOutOfVideoMemory;  // the destructor forgets it
  *out = t.release();
  return kOk;
}

}  // namespace

HResult CreateGlDevice(Device** out) {
  if (!out) return kFail;
  *out = nullptr;
  auto dev = std::make_unique<GlDevice>();
  HResult hr = dev->Init();
  if (Failed(hr)) return hr;
  *out = dev.release();
  return kOk;
}

}  // namespace plat

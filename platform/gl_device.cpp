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
// draw covers, and the copy to a window that shows nothing.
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
  // Sampler state last set on the GL object.
  GLint wrapS = 0, wrapT = 0, magF = 0, minF = 0;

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
    FlushBatch();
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
  void ApplyState(bool pretransformed, bool hasDiffuse, bool blendOff, bool nearest, bool depthOff = false);
  bool DepthCannotReject(const uint8_t* v, uint32_t n, uint32_t stride) const;
  void NoteDepthWrites(const uint8_t* v, uint32_t n, uint32_t stride, bool screenSpace);
  void OweDepth(const uint8_t* v, uint32_t stride, const uint8_t* order, uint32_t count);
  void SettleDepth();
  void SettleColour();
  bool CoversEveryPixel(const uint8_t* v, uint32_t n, uint32_t stride, bool blendOff, bool depthOff) const;
  void ApplyStage(uint32_t stage, bool enabled, bool nearest);
  void ApplyLighting(bool hasDiffuse);
  HResult Draw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride, const uint16_t* idx, uint32_t nIdx);
  bool CoversBehind(const uint8_t* v, uint32_t n, uint32_t stride) const;
  bool SamplesTexelCentres(const uint8_t* v, uint32_t n, uint32_t stride) const;
  void FlushBatch();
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

  // The batch: screen-space triangles of one vertex layout, all drawn with
  // the current states (any change sends it first).
  std::vector<uint8_t> m_batch;
  uint32_t m_batchVertices = 0, m_batchFvf = 0, m_batchStride = 0;
  bool m_batchBlendOff = false, m_batchNearest = false, m_batchDepthOff = false;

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
    m_dev->ForgetTexture(this);
  }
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
  m_locked = false;
  return Upload() ? kOk : kFail;
}

HResult GlTexture::UnlockRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!m_locked) return kFail;
  if (!m_dev || !m_name || x >= m_w || y >= m_h || w == 0 || h == 0) return Unlock();
  m_locked = false;
  w = std::min(w, m_w - x);
  h = std::min(h, m_h - y);
  m_dev->MakeCurrent();
  m_dev->TextureChanging();
  GlFormat f = GlFormatOf(m_format);
  const uint32_t bpp = BytesPerPixel(m_format);
  glBindTexture(GL_TEXTURE_2D, m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m_w));
  glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h), f.format, f.type,
                  m_pixels.data() + (size_t(y) * m_w + x) * bpp);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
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
  m_recording = false;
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
// they end in the states the device holds now.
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

void GlDevice::ApplyStage(uint32_t stage, bool enabled, bool nearest) {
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
  if (m_boundTex[stage] != t->Name()) glBindTexture(GL_TEXTURE_2D, m_boundTex[stage] = t->Name());
  auto wrap = [](uint32_t a) -> GLint {
    return a == kAddrClamp ? GL_CLAMP_TO_EDGE : a == kAddrMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  auto filt = [&](uint32_t f) -> GLint { return f == kFilterLinear && !nearest ? GL_LINEAR : GL_NEAREST; };
  GLint ws = wrap(ts[uint32_t(TSS::AddressU)]), wt = wrap(ts[uint32_t(TSS::AddressV)]);
  GLint mag = filt(ts[uint32_t(TSS::MagFilter)]), min = filt(ts[uint32_t(TSS::MinFilter)]);
  if (t->wrapS != ws) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t->wrapS = ws);
  if (t->wrapT != wt) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t->wrapT = wt);
  if (t->magF != mag) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->magF = mag);
  if (t->minF != min) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->minF = min);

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

void GlDevice::ApplyState(bool pretransformed, bool hasDiffuse, bool blendOff, bool nearest, bool depthOff) {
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
  if ((m_dirty & (kDirtyTex | kDirtyTss)) || nearest != m_appliedNearest) {
    if (m_dirty & kDirtyTss)
      for (bool& e : m_envSet) e = false;
    bool on = m_tss[0][uint32_t(TSS::ColorOp)] != kTopDisable;
    for (uint32_t s = 0; s < kStages; ++s) {
      on = on && m_tss[s][uint32_t(TSS::ColorOp)] != kTopDisable;
      ApplyStage(s, on, nearest && s == 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  m_dirty = 0;
  m_appliedMode = mode;
  m_appliedDiffuse = hasDiffuse;
  m_appliedBlendOff = blendOff;
  m_appliedNearest = nearest;
  m_appliedDepthOff = depthOff;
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
  m_fvf = m_batchFvf;  // the layout the batch was gathered in
  PrepareBack(false);
  if (!m_batchDepthOff && m_rs[uint32_t(RS::ZEnable)]) SettleDepth();
  ApplyState(true, (m_batchFvf & kFvfDiffuse) != 0, m_batchBlendOff, m_batchNearest, m_batchDepthOff);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_batch.size()), m_batch.data(), GL_STREAM_DRAW);
  SetArrays(nullptr, m_batchStride);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_batchVertices));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ++m_stats.drawCalls;
  m_fvf = fvf;
  m_batch.clear();
  m_batchVertices = 0;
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
    if (m_colourClearOwed) {
      if (strip && CoversEveryPixel(v, n, stride, blendOff, depthOff)) m_colourClearOwed = false;
      else SettleColour();
    }
    if (m_batchVertices && (m_batchFvf != fvf || m_batchStride != stride || m_batchBlendOff != blendOff ||
                            m_batchNearest != nearest || m_batchDepthOff != depthOff))
      FlushBatch();
    m_batchFvf = fvf;
    m_batchStride = stride;
    m_batchBlendOff = blendOff;
    m_batchNearest = nearest;
    m_batchDepthOff = depthOff;
    static constexpr uint8_t kStrip[6] = {0, 1, 2, 2, 1, 3}, kFan[6] = {0, 1, 2, 0, 2, 3};
    const uint8_t* order = strip ? kStrip : fan ? kFan : nullptr;
    if (depthOff && m_rs[uint32_t(RS::ZWriteEnable)]) OweDepth(v, stride, order, strip || fan ? 6 : n);
    NoteDepthWrites(v, n, stride, true);
    if (strip || fan) {
      const size_t at = m_batch.size();
      m_batch.resize(at + 6 * size_t(stride));
      for (int k = 0; k < 6; ++k) std::memcpy(&m_batch[at + size_t(k) * stride], v + size_t(order[k]) * stride, stride);
      m_batchVertices += 6;
    } else {
      m_batch.insert(m_batch.end(), v, v + size_t(n) * stride);
      m_batchVertices += n;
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
    m_recording = false;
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

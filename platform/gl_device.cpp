// The graphics device on OpenGL 2.1 (compatibility profile). The game
// draws into an 800 x 600 framebuffer object; Present copies it, scaled and
// letterboxed, to the window. Fixed-function GL does the lighting and the
// texture stages, which compute what Direct3D 8's fixed function does.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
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
  HResult Lock(void** bits, uint32_t* pitch) override {
    if (!bits || !pitch || m_locked) return kFail;
    *bits = m_pixels.data();
    *pitch = m_w * BytesPerPixel(m_format);
    m_locked = true;
    return kOk;
  }
  HResult Unlock() override;
  bool Upload();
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
    m_lost = false;
    m_lossReported = false;
    ResetState();
    return kOk;
  }
  void ForceLoss() override {
    m_lost = true;
    m_lossReported = false;
  }

  HResult Clear(uint32_t argb, float z, bool target, bool depth) override;
  // As on Direct3D, a lost device accepts a scene and draws nothing;
  // only Present and TestCooperativeLevel report the loss.
  HResult BeginScene() override { return kOk; }
  HResult EndScene() override { return kOk; }
  HResult Present() override;

  HResult SetRenderState(RS s, uint32_t v) override {
    if (uint32_t(s) >= uint32_t(RS::Count)) return kFail;
    m_rs[uint32_t(s)] = v;
    return kOk;
  }
  uint32_t GetRenderState(RS s) const override {
    return uint32_t(s) < uint32_t(RS::Count) ? m_rs[uint32_t(s)] : 0;
  }
  HResult SetTextureStageState(uint32_t stage, TSS s, uint32_t v) override {
    if (stage >= kStages || uint32_t(s) >= uint32_t(TSS::Count)) return kFail;
    m_tss[stage][uint32_t(s)] = v;
    return kOk;
  }
  uint32_t GetTextureStageState(uint32_t stage, TSS s) const override {
    if (stage >= kStages || uint32_t(s) >= uint32_t(TSS::Count)) return 0;
    return m_tss[stage][uint32_t(s)];
  }
  HResult SetTexture(uint32_t stage, Texture* tex) override {
    if (stage >= kStages) return kFail;
    m_tex[stage] = static_cast<GlTexture*>(tex);
    return kOk;
  }
  HResult SetTransform(Transform w, const Matrix& m) override {
    if (uint32_t(w) > 2) return kFail;
    m_xf[uint32_t(w)] = m;
    return kOk;
  }
  HResult GetTransform(Transform w, Matrix* m) const override {
    if (!m || uint32_t(w) > 2) return kFail;
    *m = m_xf[uint32_t(w)];
    return kOk;
  }
  HResult SetMaterial(const Material& m) override {
    m_material = m;
    return kOk;
  }
  HResult SetLight(uint32_t i, const Light& l) override {
    if (i >= kMaxLights) return kFail;
    m_lights[i] = l;
    return kOk;
  }
  HResult LightEnable(uint32_t i, bool on) override {
    if (i >= kMaxLights) return kFail;
    m_lightOn[i] = on;
    return kOk;
  }
  HResult SetViewport(int x, int y, int w, int h, float minZ, float maxZ) override {
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > kW || y + h > kH) return kFail;
    m_vp = {x, y, w, h, minZ, maxZ};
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
    m_fvf = fvf;
    return kOk;
  }
  HResult SetStreamSource(VertexBuffer* vb, uint32_t stride) override {
    m_stream = static_cast<GlVertexBuffer*>(vb);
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
  }
  void AddTexture(GlTexture* t) { m_textures.push_back(t); }

private:
  struct Viewport {
    int x, y, w, h;
    float minZ, maxZ;
  };
  void ResetState();
  void ApplyState(bool pretransformed, bool hasDiffuse);
  void ApplyStage(uint32_t stage, bool enabled);
  void ApplyLighting(bool hasDiffuse);
  HResult Draw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride, const uint16_t* idx, uint32_t nIdx);
  void BlitToWindow(GLuint fromFbo);
  bool MakeTarget(GLuint& fbo, GLuint& tex, GLuint* depth);

  SDL_Window* m_window = nullptr;
  SDL_GLContext m_ctx = nullptr;
  DeviceCaps m_caps;
  GLuint m_fbo = 0, m_colour = 0, m_depth = 0;      // the game's back buffer
  GLuint m_lastFbo = 0, m_lastTex = 0;              // the last presented game frame
  GLuint m_shownFbo = 0, m_shownTex = 0;            // what the window shows now
  GLuint m_movieTex = 0;
  bool m_presented = false;
  bool m_lost = false, m_lossReported = false;
  bool m_cursorShown = true;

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
};

GlTexture::~GlTexture() {
  if (m_dev) {
    m_dev->MakeCurrent();
    if (m_name) glDeleteTextures(1, &m_name);
    m_dev->ForgetTexture(this);
  }
}

bool GlTexture::Upload() {
  if (!m_dev) return false;
  m_dev->MakeCurrent();
  if (!m_name) glGenTextures(1, &m_name);
  GlFormat f = GlFormatOf(m_format);
  glBindTexture(GL_TEXTURE_2D, m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, f.internal, GLsizei(m_w), GLsizei(m_h), 0, f.format, f.type, m_pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return glGetError() == GL_NO_ERROR;
}

HResult GlTexture::Unlock() {
  if (!m_locked) return kFail;
  m_locked = false;
  return Upload() ? kOk : kFail;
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
  if (!MakeTarget(m_fbo, m_colour, &m_depth) || !MakeTarget(m_lastFbo, m_lastTex, nullptr) ||
      !MakeTarget(m_shownFbo, m_shownTex, nullptr))
    return kFail;
  glGenTextures(1, &m_movieTex);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  GLint maxTex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  m_caps.maxTextureWidth = m_caps.maxTextureHeight = uint32_t(std::max(maxTex, 0));
  m_caps.srcBlendSrcAlpha = m_caps.destBlendInvSrcAlpha = m_caps.textureAlpha = true;
  m_caps.formatA8R8G8B8 = m_caps.formatA4R4G4B4 = true;
  ResetState();
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return glGetError() == GL_NO_ERROR ? kOk : kFail;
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
  // GL state that never changes.
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glFrontFace(GL_CCW);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glDisable(GL_NORMALIZE);
  glDisable(GL_RESCALE_NORMAL);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void GlDevice::ApplyStage(uint32_t stage, bool enabled) {
  glActiveTexture(GL_TEXTURE0 + stage);
  GlTexture* t = m_tex[stage];
  if (!enabled || !t || !t->Name()) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  const uint32_t* ts = m_tss[stage];
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->Name());
  auto wrap = [](uint32_t a) -> GLint {
    return a == kAddrClamp ? GL_CLAMP_TO_EDGE : a == kAddrMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  auto filt = [](uint32_t f) -> GLint { return f == kFilterLinear ? GL_LINEAR : GL_NEAREST; };
  GLint ws = wrap(ts[uint32_t(TSS::AddressU)]), wt = wrap(ts[uint32_t(TSS::AddressV)]);
  GLint mag = filt(ts[uint32_t(TSS::MagFilter)]), min = filt(ts[uint32_t(TSS::MinFilter)]);
  if (t->wrapS != ws) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t->wrapS = ws);
  if (t->wrapT != wt) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t->wrapT = wt);
  if (t->magF != mag) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->magF = mag);
  if (t->minF != min) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->minF = min);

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

void GlDevice::ApplyState(bool pretransformed, bool hasDiffuse) {
  const uint32_t* rs = m_rs;
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  if (rs[uint32_t(RS::ZEnable)]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCmp(rs[uint32_t(RS::ZFunc)]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  if (rs[uint32_t(RS::AlphaBlendEnable)]) {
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

  bool full = m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH;
  if (full) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
  }
  if (pretransformed) {
    // Screen space: Direct3D's pixel centres sit on integers, GL's on
    // half-integers, hence the half-pixel shift; z maps straight to depth.
    glViewport(0, 0, kW, kH);
    glDepthRange(0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, kW - 0.5, kH - 0.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
  } else {
    glViewport(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
    glDepthRange(m_vp.minZ, m_vp.maxZ);
    // Direct3D's clip depth runs 0..w, GL's -w..w: z' = 2z - w.
    Matrix toGl = Matrix::Identity();
    toGl.m[2][2] = 2.0f;
    toGl.m[3][2] = -1.0f;
    glMatrixMode(GL_PROJECTION);
    LoadD3DMatrix(Multiply(m_xf[uint32_t(Transform::Projection)], toGl));
    if (rs[uint32_t(RS::Lighting)]) ApplyLighting(hasDiffuse);
    else glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    LoadD3DMatrix(Multiply(m_xf[uint32_t(Transform::World)], m_xf[uint32_t(Transform::View)]));
  }
  bool on = m_tss[0][uint32_t(TSS::ColorOp)] != kTopDisable;
  for (uint32_t s = 0; s < kStages; ++s) {
    on = on && m_tss[s][uint32_t(TSS::ColorOp)] != kTopDisable;
    ApplyStage(s, on);
  }
  glActiveTexture(GL_TEXTURE0);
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

HResult GlDevice::Draw(Prim type, uint32_t n, const uint8_t* v, uint32_t stride, const uint16_t* idx,
                       uint32_t nIdx) {
  if (m_lost) return kOk;  // draws on a lost device vanish, as Direct3D's do
  if (n == 0) return kOk;
  uint32_t fvf = m_fvf;
  if (FvfStride(fvf) > stride || !(fvf & (kFvfXyz | kFvfXyzRhw))) return kFail;
  MakeCurrent();
  bool rhw = (fvf & kFvfXyzRhw) != 0;
  bool diffuse = (fvf & kFvfDiffuse) != 0;
  ApplyState(rhw, diffuse);

  const uint8_t* p = v;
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
  if (diffuse) {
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
  if (idx) glDrawElements(GlPrim(type), GLsizei(nIdx), GL_UNSIGNED_SHORT, idx);
  else glDrawArrays(GlPrim(type), 0, GLsizei(n));
  return kOk;
}

HResult GlDevice::Clear(uint32_t argb, float z, bool target, bool depth) {
  if (m_lost) return kOk;
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  bool full = m_vp.x == 0 && m_vp.y == 0 && m_vp.w == kW && m_vp.h == kH;
  if (full) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_vp.x, kH - m_vp.y - m_vp.h, m_vp.w, m_vp.h);
  }
  GLbitfield bits = 0;
  if (target) {
    GLfloat c[4];
    ArgbToFloat(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);  // a clear writes depth whatever the write state
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (bits) glClear(bits);
  glDepthMask(m_rs[uint32_t(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  return kOk;
}

void GlDevice::BlitToWindow(GLuint fromFbo) {
  Window::Viewport vp = MainWindow().DrawableViewport();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_window, &dw, &dh);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFbo);
  int y0 = dh - vp.y - vp.h;
  bool exact = vp.w == kW && vp.h == kH;
  glBlitFramebuffer(0, 0, kW, kH, vp.x, y0, vp.x + vp.w, y0 + vp.h, GL_COLOR_BUFFER_BIT,
                    exact ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(m_window);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

HResult GlDevice::Present() {
  if (m_lost) return kErrDeviceLost;
  MakeCurrent();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_lastFbo);
  glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shownFbo);
  glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  m_presented = true;
  BlitToWindow(m_shownFbo);
  return kOk;
}

HResult GlDevice::PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                                 int dstH) {
  if (m_lost) return kErrDeviceLost;
  if (!argb || w == 0 || h == 0 || w > 4096 || h > 4096) return kFail;
  MakeCurrent();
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
  BlitToWindow(m_shownFbo);
  return kOk;
}

bool GlDevice::ReadPixels(std::vector<uint32_t>& argb) {
  MakeCurrent();
  argb.assign(size_t(kW) * kH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_presented ? m_shownFbo : m_fbo);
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

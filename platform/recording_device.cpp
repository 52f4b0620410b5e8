/*
 * Implements a graphics device that renders nothing and keeps a record instead. Calls are passed
 * as lines of text to Log, state setters store their values in shadow members, and the draw calls
 * copy vertices and current state into draws for later inspection. Textures and vertex buffers
 * reach the device through a shared Link, and their destructors report back so that ids, bindings
 * and recorded draws drop the dying pointer. Loss is simulated: ForceLoss starts it,
 * TestCooperativeLevel reports it and Reset ends it.
 */
#include "platform/recording_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plat {

const char* RenderStateName(RS s) {
  // The names must stand in the order of the RS enumerators. The assert below catches a missing or
  // extra entry but not two that are swapped, which would put wrong names in the log.
  static const char* const kNames[] = {
      "ZEnable",         "ZWriteEnable",   "ZFunc",         "AlphaBlendEnable", "SrcBlend",
      "DestBlend",       "AlphaTestEnable", "AlphaRef",     "AlphaFunc",        "CullMode",
      "Lighting",        "Ambient",        "DitherEnable",  "FogEnable",        "ShadeMode",
      "FillMode",        "SpecularEnable", "NormalizeNormals", "ColorVertex",   "DiffuseMaterialSource",
      "AmbientMaterialSource", "TextureFactor"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(RS::Count));
  return uint32_t(s) < uint32_t(RS::Count) ? kNames[uint32_t(s)] : "?";
}

const char* StageStateName(TSS s) {
  static const char* const kNames[] = {"ColorOp",  "ColorArg1", "ColorArg2", "AlphaOp",   "AlphaArg1", "AlphaArg2",
                                       "AddressU", "AddressV",  "MagFilter", "MinFilter", "MipFilter"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(TSS::Count));
  return uint32_t(s) < uint32_t(TSS::Count) ? kNames[uint32_t(s)] : "?";
}

const char* PrimName(Prim p) {
  switch (p) {
    case Prim::PointList: return "PointList";
    case Prim::LineList: return "LineList";
    case Prim::LineStrip: return "LineStrip";
    case Prim::TriangleList: return "TriangleList";
    case Prim::TriangleStrip: return "TriangleStrip";
    case Prim::TriangleFan: return "TriangleFan";
  }
  // Reached for a value outside the enumerators. With no default label in the switch, compilers
  // can warn when a new enumerator has no name here.
  return "?";
}

const char* TexFormatName(TexFormat f) {
  switch (f) {
    case TexFormat::A8R8G8B8: return "A8R8G8B8";
    case TexFormat::X8R8G8B8: return "X8R8G8B8";
    case TexFormat::A4R4G4B4: return "A4R4G4B4";
    case TexFormat::A1R5G5B5: return "A1R5G5B5";
    case TexFormat::X1R5G5B5: return "X1R5G5B5";
    case TexFormat::R5G6B5: return "R5G6B5";
  }
  return "?";
}

namespace {

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
  // Longer text is cut to 255 characters; vsnprintf ends it with a zero either way.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

class RecTexture final : public Texture {
public:
  RecTexture(std::shared_ptr<RecordingDevice::Link> link, uint32_t w, uint32_t h, TexFormat f)
      : m_link(std::move(link)), m_w(w), m_h(h), m_format(f), m_pixels(size_t(w) * h * BytesPerPixel(f), 0) {}
  ~RecTexture() override {
    // The texture may outlive the device. Then either the Link is gone and lock yields null, or
    // its device pointer has been cleared, and nothing is reported.
    if (auto l = m_link.lock(); l && l->device) l->device->TextureGone(this);
  }
  uint32_t Width() const override { return m_w; }
  uint32_t Height() const override { return m_h; }
  TexFormat Format() const override { return m_format; }
  HResult Lock(void** bits, uint32_t* pitch) override {
    RecordingDevice* d = Device();
    if (d) d->Log(Fmt("LockTexture tex#%u", d->TextureId(this)));
    // A second Lock without an Unlock fails, as does one while failTextureLock is set; on failure
    // the caller's bits and pitch stay untouched. Rows are packed without padding, so a texture
    // 256 wide at 2 bytes per pixel gives a pitch of 512.
    if (!bits || !pitch || m_locked || (d && d->failTextureLock)) return kFail;
    *bits = m_pixels.data();
    *pitch = m_w * BytesPerPixel(m_format);
    m_locked = true;
    return kOk;
  }
  HResult Unlock() override {
    RecordingDevice* d = Device();
    if (d) d->Log(Fmt("UnlockTexture tex#%u", d->TextureId(this)));
    if (!m_locked) return kFail;
    m_locked = false;
    return kOk;
  }

private:
  RecordingDevice* Device() const {
    auto l = m_link.lock();
    return l ? l->device : nullptr;
  }
  std::weak_ptr<RecordingDevice::Link> m_link;
  uint32_t m_w, m_h;
  TexFormat m_format;
  std::vector<uint8_t> m_pixels;
  bool m_locked = false;
};

class RecBuffer final : public VertexBuffer {
public:
  RecBuffer(std::shared_ptr<RecordingDevice::Link> link, uint32_t bytes) : m_link(std::move(link)), m_data(bytes, 0) {}
  ~RecBuffer() override {
    if (auto l = m_link.lock(); l && l->device) l->device->BufferGone(this);
  }
  uint32_t Size() const override { return uint32_t(m_data.size()); }
  HResult Lock(uint32_t offset, uint32_t size, void** data) override {
    RecordingDevice* d = Device();
    if (d) d->Log(Fmt("LockVertexBuffer vb#%u %u %u", d->BufferId(this), offset, size));
    if (!data) return kFail;
    *data = nullptr;
    if (m_locked || (d && d->failVertexBufferLock)) return kFail;
    // Offset 0 with size 0 means the whole buffer. Size 0 at another offset stays an empty range.
    if (size == 0 && offset == 0) size = Size();
    // The sum is taken in 64 bits so that a huge offset cannot wrap past the test. In a 100-byte
    // buffer, offset 90 with size 20 gives 110 and fails, leaving the caller's pointer null.
    if (uint64_t(offset) + size > m_data.size()) return kFail;
    *data = m_data.data() + offset;
    m_locked = true;
    return kOk;
  }
  HResult Unlock() override {
    RecordingDevice* d = Device();
    if (d) d->Log(Fmt("UnlockVertexBuffer vb#%u", d->BufferId(this)));
    if (!m_locked) return kFail;
    m_locked = false;
    return kOk;
  }
  const uint8_t* Data() const { return m_data.data(); }

private:
  RecordingDevice* Device() const {
    auto l = m_link.lock();
    return l ? l->device : nullptr;
  }
  std::weak_ptr<RecordingDevice::Link> m_link;
  std::vector<uint8_t> m_data;
  bool m_locked = false;
};

}  // namespace

// Decodes the recorded bytes as TLVertex values. Another vertex format, or a stride too small for
// the struct, gives an empty list. A larger stride is accepted: the step is the stride and the
// extra bytes of each vertex are skipped.
std::vector<TLVertex> RecordingDevice::DrawCall::TL() const {
  std::vector<TLVertex> out;
  if (fvf != (kFvfXyzRhw | kFvfDiffuse | kFvfTex1) || stride < sizeof(TLVertex)) return out;
  for (uint32_t i = 0; i < VertexCount(); ++i) {
    TLVertex v;
    // Copied rather than cast, since the byte array promises no alignment for a TLVertex.
    std::memcpy(&v, vertices.data() + size_t(i) * stride, sizeof v);
    out.push_back(v);
  }
  return out;
}

// The Link carries a raw pointer back to this object, which is why the destructor has to clear it.
// The 2048 limits set here are the ones CreateTexture enforces.
RecordingDevice::RecordingDevice() : m_link(std::make_shared<Link>(Link{this})) {
  caps.maxTextureWidth = caps.maxTextureHeight = 2048;
  caps.srcBlendSrcAlpha = caps.destBlendInvSrcAlpha = caps.textureAlpha = true;
  caps.formatA8R8G8B8 = caps.formatA4R4G4B4 = true;
  ResetState();
}

RecordingDevice::~RecordingDevice() { m_link->device = nullptr; }

// Forgets the recorded events and draws but leaves device state, resource ids and live counts
// alone. The overload with arguments is the drawing operation.
void RecordingDevice::Clear() {
  events.clear();
  draws.clear();
}

size_t RecordingDevice::Count(std::string_view text) const {
  size_t n = 0;
  for (const auto& e : events) n += e == text;
  return n;
}

size_t RecordingDevice::CountPrefix(std::string_view prefix) const {
  size_t n = 0;
  // substr stops at the end of a shorter event, which then compares unequal. An empty prefix
  // matches every event.
  for (const auto& e : events) n += std::string_view(e).substr(0, prefix.size()) == prefix;
  return n;
}

// Ids are found by a linear search on the address. Textures and buffers share m_ids and one
// counter, so a buffer created right after a texture gets the next number. Null or an unknown
// pointer gives 0.
uint32_t RecordingDevice::TextureId(const Texture* t) const {
  if (!t) return 0;
  for (const auto& [p, id] : m_ids)
    if (p == t) return id;
  return 0;
}
uint32_t RecordingDevice::BufferId(const VertexBuffer* vb) const {
  if (!vb) return 0;
  for (const auto& [p, id] : m_ids)
    if (p == vb) return id;
  return 0;
}

void RecordingDevice::TextureGone(Texture* t) {
  // Logged first, while the id can still be looked up; after the erase below it would print as 0.
  Log(Fmt("ReleaseTexture tex#%u", TextureId(t)));
  for (auto& s : m_tex)
    if (s == t) s = nullptr;
  // Recorded draws hold plain texture pointers, so they are nulled too. A draw inspected after its
  // texture was released therefore shows no texture.
  for (auto& d : draws)
    for (auto& s : d.texture)
      if (s == t) s = nullptr;
  std::erase_if(m_ids, [t](const auto& e) { return e.first == t; });
  --m_liveTextures;
}

void RecordingDevice::BufferGone(VertexBuffer* vb) {
  Log(Fmt("ReleaseVertexBuffer vb#%u", BufferId(vb)));
  // Recorded draws need no such cleanup for buffers, because RecordDraw copied the vertex bytes.
  if (m_stream == vb) m_stream = nullptr;
  std::erase_if(m_ids, [vb](const auto& e) { return e.first == vb; });
  --m_liveBuffers;
}

// Shared by the constructor and Reset. It restores bindings, transforms, lights and the other
// pipeline state, while existing resources, their ids, the log, the clear colour and the cursor
// are left as they were.
void RecordingDevice::ResetState() {
  for (uint32_t i = 0; i < uint32_t(RS::Count); ++i) m_rs[i] = DefaultRenderState(RS(i));
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t i = 0; i < uint32_t(TSS::Count); ++i) m_tss[s][i] = DefaultStageState(s, TSS(i));
  m_tex[0] = m_tex[1] = nullptr;
  for (auto& m : m_xf) m = Matrix::Identity();
  m_material = Material{};
  for (int i = 0; i < 8; ++i) {
    m_lights[i] = Light{};
    m_lightOn[i] = false;
  }
  m_fvf = 0;
  m_stream = nullptr;
  m_streamStride = 0;
  m_inScene = false;
  m_viewport = ViewportRect{};
}

bool RecordingDevice::CanCreateTexture(TexFormat f) const {
  return uint32_t(f) < formatSupported.size() && formatSupported[uint32_t(f)];
}

// After a loss the first call returns kErrDeviceLost and later ones kErrDeviceNotReset, until
// Reset clears both flags. This lets a caller's recovery loop see both stages in order.
HResult RecordingDevice::TestCooperativeLevel() {
  if (!m_lost) return kOk;
  if (!m_lossReported) {
    m_lossReported = true;
    return kErrDeviceLost;
  }
  return kErrDeviceNotReset;
}

HResult RecordingDevice::Reset() {
  Log("Reset");
  m_lost = m_lossReported = false;
  ResetState();
  return kOk;
}

void RecordingDevice::ForceLoss() {
  Log("ForceLoss");
  m_lost = true;
  // A new loss starts again from the first stage, even if an earlier one had already been
  // reported.
  m_lossReported = false;
}

HResult RecordingDevice::Clear(uint32_t argb, float z, bool target, bool depth) {
  Log(Fmt("Clear 0x%08X %g%s%s", argb, double(z), target ? " target" : "", depth ? " depth" : ""));
  // The colour is kept because ReadPixels returns it; a depth-only clear leaves it alone.
  if (target) m_clearColour = argb;
  return kOk;
}

HResult RecordingDevice::BeginScene() {
  Log("BeginScene");
  // Scenes do not nest: a second BeginScene before EndScene fails, though the attempt is still
  // logged.
  if (failBeginScene || m_inScene) return kFail;
  m_inScene = true;
  return kOk;
}

HResult RecordingDevice::EndScene() {
  Log("EndScene");
  if (!m_inScene) return kFail;
  m_inScene = false;
  return kOk;
}

HResult RecordingDevice::Present() {
  Log("Present");
  // Does not touch m_lossReported, so a failed Present leaves the first kErrDeviceLost for
  // TestCooperativeLevel to deliver.
  return m_lost ? kErrDeviceLost : kOk;
}

HResult RecordingDevice::SetRenderState(RS s, uint32_t v) {
  // Refused before logging, so an out-of-range state leaves no event. The light and viewport
  // setters below log first and then refuse, so their failed calls do appear.
  if (uint32_t(s) >= uint32_t(RS::Count)) return kFail;
  Log(Fmt("SetRenderState %s %u", RenderStateName(s), v));
  m_rs[uint32_t(s)] = v;
  return kOk;
}

uint32_t RecordingDevice::GetRenderState(RS s) const {
  return uint32_t(s) < uint32_t(RS::Count) ? m_rs[uint32_t(s)] : 0;
}

HResult RecordingDevice::SetTextureStageState(uint32_t stage, TSS s, uint32_t v) {
  if (stage >= 2 || uint32_t(s) >= uint32_t(TSS::Count)) return kFail;
  Log(Fmt("SetTextureStageState %u %s %u", stage, StageStateName(s), v));
  m_tss[stage][uint32_t(s)] = v;
  return kOk;
}

uint32_t RecordingDevice::GetTextureStageState(uint32_t stage, TSS s) const {
  if (stage >= 2 || uint32_t(s) >= uint32_t(TSS::Count)) return 0;
  return m_tss[stage][uint32_t(s)];
}

HResult RecordingDevice::SetTexture(uint32_t stage, Texture* tex) {
  if (stage >= 2) return kFail;
  if (tex) Log(Fmt("SetTexture %u tex#%u", stage, TextureId(tex)));
  else Log(Fmt("SetTexture %u null", stage));
  // The device does not own the texture. TextureGone clears this slot when the texture is
  // destroyed.
  m_tex[stage] = tex;
  return kOk;
}

HResult RecordingDevice::SetTransform(Transform w, const Matrix& m) {
  static const char* const kNames[] = {"World", "View", "Projection"};
  // The same index picks the name and the matrix: 0 is world, 1 view and 2 projection, which
  // RecordDraw relies on.
  if (uint32_t(w) > 2) return kFail;
  Log(Fmt("SetTransform %s", kNames[uint32_t(w)]));
  m_xf[uint32_t(w)] = m;
  return kOk;
}

HResult RecordingDevice::GetTransform(Transform w, Matrix* m) const {
  if (!m || uint32_t(w) > 2) return kFail;
  *m = m_xf[uint32_t(w)];
  return kOk;
}

HResult RecordingDevice::SetMaterial(const Material& m) {
  Log("SetMaterial");
  m_material = m;
  return kOk;
}

HResult RecordingDevice::SetLight(uint32_t i, const Light& l) {
  Log(Fmt("SetLight %u", i));
  if (i >= 8) return kFail;
  m_lights[i] = l;
  return kOk;
}

HResult RecordingDevice::LightEnable(uint32_t i, bool on) {
  Log(Fmt("LightEnable %u %d", i, on ? 1 : 0));
  if (i >= 8) return kFail;
  m_lightOn[i] = on;
  return kOk;
}

HResult RecordingDevice::SetViewport(int x, int y, int w, int h, float minZ, float maxZ) {
  Log(Fmt("SetViewport %d %d %d %d %g %g", x, y, w, h, double(minZ), double(maxZ)));
  // The rectangle must lie inside an 800 by 600 target. x 700 with w 100 ends exactly at 800 and
  // passes, while w 101 is refused and the previous viewport stays.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 800 || y + h > 600) return kFail;
  m_viewport = {x, y, w, h, minZ, maxZ};
  return kOk;
}

HResult RecordingDevice::CreateTexture(uint32_t w, uint32_t h, TexFormat f, Texture** out) {
  Log(Fmt("CreateTexture %ux%u %s", w, h, TexFormatName(f)));
  if (!out) return kFail;
  *out = nullptr;
  // A budget of 0 makes creation fail as if video memory had run out. With a budget of 2, two
  // textures succeed and the third call gets kErrOutOfVideoMemory.
  if (failCreateTexture || createTextureBudget == 0) return kErrOutOfVideoMemory;
  if (w == 0 || h == 0 || w > caps.maxTextureWidth || h > caps.maxTextureHeight || !CanCreateTexture(f))
    return kFail;
  // Counted down after the size and format checks, so a refused request uses none of the budget. A
  // value that is not positive is left unchanged.
  if (createTextureBudget > 0) --createTextureBudget;
  auto* t = new RecTexture(m_link, w, h, f);
  // The new object must be entered here before use, or its Lock and release events would carry id
  // 0. The caller gets the raw pointer; the device keeps just the id entry and the count.
  m_ids.emplace_back(t, m_nextId++);
  ++m_liveTextures;
  *out = t;
  return kOk;
}

HResult RecordingDevice::CreateVertexBuffer(uint32_t bytes, VertexBuffer** out) {
  Log(Fmt("CreateVertexBuffer %u", bytes));
  if (!out) return kFail;
  *out = nullptr;
  if (failCreateVertexBuffer || bytes == 0) return kFail;
  auto* vb = new RecBuffer(m_link, bytes);
  m_ids.emplace_back(vb, m_nextId++);
  ++m_liveBuffers;
  *out = vb;
  return kOk;
}

HResult RecordingDevice::SetVertexFormat(uint32_t fvf) {
  Log(Fmt("SetVertexFormat 0x%X", fvf));
  m_fvf = fvf;
  return kOk;
}

HResult RecordingDevice::SetStreamSource(VertexBuffer* vb, uint32_t stride) {
  if (vb) Log(Fmt("SetStreamSource vb#%u %u", BufferId(vb), stride));
  else Log(Fmt("SetStreamSource null %u", stride));
  m_stream = vb;
  m_streamStride = stride;
  return kOk;
}

// Freezes one draw with the state in force at that moment, so later state changes or reuse of the
// caller's memory do not alter it. Of the stage states only stage 0 is kept, and of the lights
// only light 0. A null idx leaves the index list empty.
void RecordingDevice::RecordDraw(const char* kind, Prim type, uint32_t primCount, const uint8_t* v,
                                 uint32_t nVerts, uint32_t stride, const uint16_t* idx, uint32_t nIdx) {
  DrawCall d;
  d.kind = kind;
  d.type = type;
  d.primCount = primCount;
  d.fvf = m_fvf;
  d.stride = stride;
  if (v) d.vertices.assign(v, v + size_t(nVerts) * stride);
  if (idx) d.indices.assign(idx, idx + nIdx);
  d.texture[0] = m_tex[0];
  d.texture[1] = m_tex[1];
  for (size_t i = 0; i < size_t(RS::Count); ++i) d.renderStates[i] = m_rs[i];
  for (size_t i = 0; i < size_t(TSS::Count); ++i) d.stage0[i] = m_tss[0][i];
  d.world = m_xf[0];
  d.light0 = m_lights[0];
  d.light0On = m_lightOn[0];
  d.material = m_material;
  d.view = m_xf[1];
  d.projection = m_xf[2];
  draws.push_back(std::move(d));
}

HResult RecordingDevice::DrawPrimitive(Prim type, uint32_t start, uint32_t primCount) {
  Log(Fmt("DrawPrimitive %s %u %u", PrimName(type), start, primCount));
  // The cast holds for buffers made by this device's CreateVertexBuffer; another VertexBuffer type
  // must not be bound.
  auto* vb = static_cast<RecBuffer*>(m_stream);
  if (!vb || m_streamStride == 0) return kFail;
  uint32_t n = PrimVertexCount(type, primCount);
  // The range is checked in 64 bits before anything is copied. With a stride of 32 and a 128-byte
  // buffer, one listed triangle from vertex 2 needs (2 + 3) * 32 = 160 bytes and fails.
  if ((uint64_t(start) + n) * m_streamStride > vb->Size()) return kFail;
  RecordDraw("DrawPrimitive", type, primCount, vb->Data() + size_t(start) * m_streamStride, n, m_streamStride,
             nullptr, 0);
  return kOk;
}

HResult RecordingDevice::DrawPrimitiveUP(Prim type, uint32_t primCount, const void* v, uint32_t stride) {
  Log(Fmt("DrawPrimitiveUP %s %u", PrimName(type), primCount));
  if (!v || stride == 0) return kFail;
  RecordDraw("DrawPrimitiveUP", type, primCount, static_cast<const uint8_t*>(v), PrimVertexCount(type, primCount),
             stride, nullptr, 0);
  return kOk;
}

HResult RecordingDevice::DrawIndexedPrimitiveUP(Prim type, uint32_t minIndex, uint32_t numVertices,
                                                uint32_t primCount, const uint16_t* indices, const void* v,
                                                uint32_t stride) {
  Log(Fmt("DrawIndexedPrimitiveUP %s %u %u %u", PrimName(type), minIndex, numVertices, primCount));
  if (!v || !indices || stride == 0) return kFail;
  // Here the count is the number of indices to read, not of distinct vertices.
  uint32_t n = PrimVertexCount(type, primCount);
  for (uint32_t i = 0; i < n; ++i)
    if (indices[i] < minIndex || indices[i] >= uint64_t(minIndex) + numVertices) return kFail;
  // Vertices are copied from the start of the array, not from minIndex, so the stored indices work
  // without rebasing. With minIndex 4 and numVertices 8, indices 4 to 11 are accepted and 12
  // vertices are kept.
  RecordDraw("DrawIndexedPrimitiveUP", type, primCount, static_cast<const uint8_t*>(v), minIndex + numVertices,
             stride, indices, n);
  return kOk;
}

bool RecordingDevice::ShowCursor(bool show) {
  Log(Fmt("ShowCursor %d", show ? 1 : 0));
  // The previous visibility is returned, so a caller can restore it.
  bool was = m_cursorShown;
  m_cursorShown = show;
  return was;
}

void RecordingDevice::SetCursorPosition(int x, int y) {
  Log(Fmt("SetCursorPosition %d %d", x, y));
  m_cursorX = x;
  m_cursorY = y;
}

bool RecordingDevice::ReadPixels(std::vector<uint32_t>& argb) {
  // Draws leave no trace here: the whole 800 by 600 image has the colour of the last Clear that
  // included the target.
  argb.assign(800 * 600, m_clearColour);
  return true;
}

HResult RecordingDevice::PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                                        int dstH) {
  Log(Fmt("PresentOverlay %ux%u %d %d %d %d", w, h, dstX, dstY, dstW, dstH));
  // Loss is tested before the arguments. On either failure the previously stored overlay stays
  // whole.
  if (m_lost) return kErrDeviceLost;
  if (!argb || w == 0 || h == 0 || w > 4096 || h > 4096) return kFail;
  m_overlay.w = w;
  m_overlay.h = h;
  m_overlay.x = dstX;
  m_overlay.y = dstY;
  m_overlay.dw = dstW;
  m_overlay.dh = dstH;
  // The pixels are copied at source size, w * h of them; the destination rectangle is merely noted
  // and no scaling takes place.
  m_overlay.pixels.assign(argb, argb + size_t(w) * h);
  return kOk;
}

}  // namespace plat

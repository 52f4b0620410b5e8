// A device that keeps its states and counts draws, and records nothing:
// the frame benchmarks run on it too, to show the engine's own cost apart
// from what the recording device spends on its log.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx_device.h"

namespace bench {

// Stands in for a graphics device using plain memory: textures and vertex buffers are ordinary
// arrays that can be locked and written, while drawing calls only raise a counter. The device
// creates both kinds of object with new and keeps no list of them, so it never frees them itself.
// Render, stage and transform settings are stored so that they can be read back, but no setting
// affects a draw.
class NullTexture final : public plat::Texture {
public:
  NullTexture(uint32_t w, uint32_t h, plat::TexFormat f) : m_w(w), m_h(h), m_f(f), m_pixels(size_t(w) * h) {}
  uint32_t Width() const override { return m_w; }
  uint32_t Height() const override { return m_h; }
  plat::TexFormat Format() const override { return m_f; }
  // The pitch is four bytes a pixel whatever the format, so a 256-wide texture reports 1024 even
  // for a 16-bit format; callers must step rows by the pitch. Nothing tracks the lock, and
  // repeated locks return the same memory with its contents kept.
  plat::HResult Lock(void** bits, uint32_t* pitch) override {
    if (!bits || !pitch) return plat::kFail;
    *bits = m_pixels.data();
    *pitch = m_w * 4;
    return plat::kOk;
  }
  plat::HResult Unlock() override { return plat::kOk; }

private:
  uint32_t m_w, m_h;
  plat::TexFormat m_f;
  std::vector<uint32_t> m_pixels;  // 4 bytes a pixel covers every format
};

class NullBuffer final : public plat::VertexBuffer {
public:
  explicit NullBuffer(uint32_t bytes) : m_bytes(bytes) {}
  uint32_t Size() const override { return uint32_t(m_bytes.size()); }
  plat::HResult Lock(uint32_t offset, uint32_t size, void** data) override {
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 90 and
    // size 20 fails because only 10 remain. A size of 0 passes and does not mean the whole buffer.
    if (!data || offset > m_bytes.size() || size > m_bytes.size() - offset) return plat::kFail;
    *data = m_bytes.data() + offset;
    return plat::kOk;
  }
  plat::HResult Unlock() override { return plat::kOk; }

private:
  std::vector<uint8_t> m_bytes;
};

class NullDevice final : public plat::Device {
public:
  // Fills in the platform's defaults, so a state read before it is first set gives its default and
  // not zero. Stage defaults are asked for per stage, as they may differ.
  NullDevice() {
    for (uint32_t i = 0; i < uint32_t(plat::RS::Count); ++i) m_rs[i] = plat::DefaultRenderState(plat::RS(i));
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t i = 0; i < uint32_t(plat::TSS::Count); ++i) m_tss[s][i] = plat::DefaultStageState(s, plat::TSS(i));
  }
  // Counts draw calls, not primitives or vertices. Nothing in the class sets it back, not even
  // Reset or Present, so a count for one frame is the difference between two readings.
  uint64_t draws = 0;

  plat::DeviceCaps Caps() const override {
    plat::DeviceCaps c;
    // This limit is only reported; CreateTexture does not check sizes against it.
    c.maxTextureWidth = c.maxTextureHeight = 2048;
    c.srcBlendSrcAlpha = c.destBlendInvSrcAlpha = c.textureAlpha = true;
    c.formatA8R8G8B8 = c.formatA4R4G4B4 = true;
    return c;
  }
  bool CanCreateTexture(plat::TexFormat) const override { return true; }
  // The device always reports itself ready, since ForceLoss does nothing. Reset likewise leaves
  // the stored states, textures and transforms as they were.
  plat::HResult TestCooperativeLevel() override { return plat::kOk; }
  plat::HResult Reset() override { return plat::kOk; }
  void ForceLoss() override {}
  plat::HResult Clear(uint32_t, float, bool, bool) override { return plat::kOk; }
  plat::HResult BeginScene() override { return plat::kOk; }
  plat::HResult EndScene() override { return plat::kOk; }
  plat::HResult Present() override { return plat::kOk; }
  plat::HResult SetRenderState(plat::RS s, uint32_t v) override {
    if (uint32_t(s) >= uint32_t(plat::RS::Count)) return plat::kFail;
    m_rs[uint32_t(s)] = v;
    return plat::kOk;
  }
  uint32_t GetRenderState(plat::RS s) const override {
    // An unknown state reads as 0, which can also be a real value; only the setter tells the two
    // apart, by failing.
    return uint32_t(s) < uint32_t(plat::RS::Count) ? m_rs[uint32_t(s)] : 0;
  }
  plat::HResult SetTextureStageState(uint32_t stage, plat::TSS s, uint32_t v) override {
    if (stage >= 2 || uint32_t(s) >= uint32_t(plat::TSS::Count)) return plat::kFail;
    m_tss[stage][uint32_t(s)] = v;
    return plat::kOk;
  }
  uint32_t GetTextureStageState(uint32_t stage, plat::TSS s) const override {
    return stage < 2 && uint32_t(s) < uint32_t(plat::TSS::Count) ? m_tss[stage][uint32_t(s)] : 0;
  }
  plat::HResult SetTexture(uint32_t stage, plat::Texture* t) override {
    if (stage >= 2) return plat::kFail;
    // Just the pointer is stored, null included. It is not owned and never followed here.
    m_tex[stage] = t;
    return plat::kOk;
  }
  plat::HResult SetTransform(plat::Transform w, const plat::Matrix& m) override {
    // There are three matrix slots, 0 to 2; the unsigned cast also turns a negative value into one
    // that fails.
    if (uint32_t(w) > 2) return plat::kFail;
    m_xf[uint32_t(w)] = m;
    return plat::kOk;
  }
  plat::HResult GetTransform(plat::Transform w, plat::Matrix* m) const override {
    if (!m || uint32_t(w) > 2) return plat::kFail;
    *m = m_xf[uint32_t(w)];
    return plat::kOk;
  }
  plat::HResult SetMaterial(const plat::Material&) override { return plat::kOk; }
  plat::HResult SetLight(uint32_t, const plat::Light&) override { return plat::kOk; }
  plat::HResult LightEnable(uint32_t, bool) override { return plat::kOk; }
  plat::HResult SetViewport(int, int, int, int, float, float) override { return plat::kOk; }
  plat::HResult CreateTexture(uint32_t w, uint32_t h, plat::TexFormat f, plat::Texture** out) override {
    // On failure the output pointer is left untouched. Vertex buffers differ: a size of zero is
    // accepted and gives an empty buffer.
    if (!out || w == 0 || h == 0) return plat::kFail;
    *out = new NullTexture(w, h, f);
    return plat::kOk;
  }
  plat::HResult CreateVertexBuffer(uint32_t bytes, plat::VertexBuffer** out) override {
    if (!out) return plat::kFail;
    *out = new NullBuffer(bytes);
    return plat::kOk;
  }
  plat::HResult SetVertexFormat(uint32_t) override { return plat::kOk; }
  plat::HResult SetStreamSource(plat::VertexBuffer*, uint32_t) override { return plat::kOk; }
  // The comma operator counts the draw, then returns success. The arguments are ignored in all
  // three draw calls, so bad ranges or null vertex data still count.
  plat::HResult DrawPrimitive(plat::Prim, uint32_t, uint32_t) override { return ++draws, plat::kOk; }
  plat::HResult DrawPrimitiveUP(plat::Prim, uint32_t, const void*, uint32_t) override { return ++draws, plat::kOk; }
  plat::HResult DrawIndexedPrimitiveUP(plat::Prim, uint32_t, uint32_t, uint32_t, const uint16_t*, const void*,
                                       uint32_t) override {
    return ++draws, plat::kOk;
  }
  bool ShowCursor(bool) override { return false; }
  void SetCursorPosition(int, int) override {}
  // Returns false and leaves the vector alone, so a check on drawn pixels cannot be made on this
  // device.
  bool ReadPixels(std::vector<uint32_t>&) override { return false; }
  plat::HResult PresentOverlay(const uint32_t*, uint32_t, uint32_t, int, int, int, int) override { return plat::kOk; }

private:
  std::array<uint32_t, size_t(plat::RS::Count)> m_rs{};
  // Two stages, matching the stage < 2 checks in the setters and getters; change them together
  // with the texture slots below.
  std::array<std::array<uint32_t, size_t(plat::TSS::Count)>, 2> m_tss{};
  plat::Texture* m_tex[2] = {};
  plat::Matrix m_xf[3] = {};
};

}  // namespace bench

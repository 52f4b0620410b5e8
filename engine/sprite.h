// One textured, coloured rectangle on the 800 x 600 screen: a quad of the
// sprite system with position and depth, scale and rotation about a centre
// point, one or four colours, texture coordinates, a borrowed texture or
// one it loads itself when shown, and timed fades and hides on the
// millisecond clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/graphics_system.h"

struct Point2 {
  float x = 0, y = 0;
  Point2() = default;
  Point2(float px, float py) : x(px), y(py) {}
};
// (x / width, y / height): a texel position as a texture coordinate.
inline Point2 TexelUV(float x, float y, float width, float height) { return Point2(x / width, y / height); }

// The size of a picture and of its power-of-two texture.
struct PictureSize {
  uint32_t width = 0, height = 0;
  float texWidth = 0, texHeight = 0;
};
static_assert(sizeof(PictureSize) == 16);

// A shared picture (the scene's sprite sheets): its texture and sizes.
using SheetSize = PictureSize;
struct SpriteSheet {
  plat::Texture* pTexture = nullptr;
  SheetSize size;
};

// Transition flags of Show: bit 0 fades, any other bit is a timed hide.
enum : uint32_t { kShowFade = 1, kShowTimed = 2 };

class Sprite {
public:
  Sprite(GraphicsSystem* system, float width, float height, float centreX, float centreY);
  virtual ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  virtual uint32_t InitDeviceObjects();
  virtual uint32_t DeleteDeviceObjects();
  virtual uint32_t RestoreDeviceObjects();
  virtual uint32_t InvalidateDeviceObjects();
  virtual uint32_t FrameMove();
  virtual uint32_t Render();
  virtual uint32_t SetTexture(plat::Texture* texture);
  virtual uint32_t SetTextureVLT(const char* memberName, const char* archivePath, float u0, float v0, float u1,
                                 float v1, float u2, float v2, float u3, float v3, uint32_t format);
  virtual uint32_t SetTextureFile(const char* path, float u0, float v0, float u1, float v1, float u2, float v2,
                                  float u3, float v3, uint32_t format);
  virtual uint32_t SetFileName(const char* path, uint32_t format);
  // The caller keeps the bytes alive while the sprite may load them.
  virtual uint32_t SetTextureMem(const void* data, uint32_t size, uint32_t format);
  virtual uint32_t GetTexture(plat::Texture** texture);
  virtual uint32_t SetUV(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3);
  virtual uint32_t FadeColour(uint32_t argb, uint32_t ms);
  virtual uint32_t SetColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  virtual uint32_t SetColour(uint32_t argb);
  virtual uint32_t GetColours(uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3);
  virtual uint32_t SetPosition(float x, float y, float depth);
  virtual uint32_t GetPosition(float* x, float* y, float* depth);
  virtual uint32_t SetScale(float sx, float sy);
  virtual uint32_t GetScale(float* sx, float* sy);
  // Returns 1 for a timed hide, else 0 or 0x80004005. The last four
  // arguments are not used.
  virtual uint32_t Show(uint32_t show, uint32_t flags, uint32_t ms, uint32_t = 0, uint32_t = 0, uint32_t = 0,
                        uint32_t = 0);
  virtual uint32_t Show(uint32_t show) { return Show(show, 0, 0, 0, 0, 0, 0); }
  virtual uint32_t IsShown() { return m_bShow; }
  virtual uint32_t IsInTransition() { return m_bTransition; }
  virtual uint32_t SetRotation(float angle);
  virtual uint32_t GetRotation(float* angle);
  virtual SpriteQuad* GetQuad() { return m_pQuad; }

  // Plain sprites live in a pool of reused blocks (see block_pool.h);
  // derived ones, of other sizes, come from the heap.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;

  float Width() const { return m_Width; }
  float Height() const { return m_Height; }
  float CentreX() const { return m_CentreX; }
  float CentreY() const { return m_CentreY; }
  const char* FileName() const { return m_FileName; }
  bool HasBorrowedTexture() const { return m_bSharedTexture != 0; }
  // Texture coordinates as set: u0, v0 .. u3, v3.
  const float* UV() const { return m_UV; }

protected:
  uint32_t LoadOwnTexture();
  void ApplyUV();

  GraphicsSystem* m_pSystem = nullptr;
  SpriteQuad* m_pQuad = nullptr;
  uint32_t m_bShow = 0;
  float m_Width = 0, m_Height = 0;
  float m_X = 0, m_Y = 0, m_Depth = 0;
  float m_ScaleX = 1, m_ScaleY = 1;
  float m_CentreX = 0, m_CentreY = 0;
  uint32_t m_Colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  uint32_t m_bCornerColours = 0;
  float m_UV[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  uint32_t m_TexFormat = 0;
  // Zero-terminated; only the first byte is set when the sprite is made.
  char m_FileName[260];
  char m_ArchivePath[260];
  const void* m_pImage = nullptr;
  uint32_t m_ImageSize = 0;
  uint32_t m_bTransition = 0;
  uint32_t m_bTransitionFinished = 0;
  uint32_t m_TransitionFlags = 0;
  uint32_t m_Duration = 1;
  uint32_t m_StartTime = 0;
  uint32_t m_bSharedTexture = 0;
  uint32_t m_FadeStart = 0, m_FadeTarget = 0;
  float m_Rotation = 0;
};

// Sprites of a picture's size. Flags bit 0 puts the centre in the middle.
// With a texture the sprite borrows it; without, it loads the member
// itself when shown. Each returns the sprite hidden, or null.
Sprite* CreateSpriteFromPng(GraphicsSystem* system, plat::Texture* texture, const char* archivePath,
                            const char* memberName, uint32_t flags);
Sprite* CreateSpriteFromRect(GraphicsSystem* system, plat::Texture* texture, const PictureSize* size,
                             uint32_t flags);
Sprite* CreateSpriteFromSize(GraphicsSystem* system, plat::Texture* texture, const char* archivePath,
                             const char* memberName, uint32_t flags);
// Any record with the same four fields (the scene base's sheet sizes).
template <class SizeRecord>
Sprite* CreateSpriteFromRect(GraphicsSystem* system, plat::Texture* texture, const SizeRecord* size,
                             uint32_t flags) {
  if (!size) return nullptr;
  PictureSize p{size->width, size->height, size->texWidth, size->texHeight};
  return CreateSpriteFromRect(system, texture, &p, flags);
}
inline Sprite* CreateSpriteFromPngRect(GraphicsSystem* s, plat::Texture* t, const PictureSize* r, uint32_t f) {
  return CreateSpriteFromRect(s, t, r, f);
}
inline Sprite* CreateSpriteFromPngSize(GraphicsSystem* s, plat::Texture* t, const char* a, const char* m,
                                       uint32_t f) {
  return CreateSpriteFromSize(s, t, a, m, f);
}
uint32_t GetLastPngSize(uint32_t* width, uint32_t* height, float* texWidth, float* texHeight);

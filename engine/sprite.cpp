/*
 * Keeps a rectangle's state in plain members and passes it to a quad of the graphics system, so
 * that RestoreDeviceObjects can apply position, scale, colours and visibility again. Setters that
 * take a picture's name or bytes just record them; Show loads the picture and hiding lets it go.
 * Show and FadeColour start transitions, which a FrameMove per frame carries on and ends. The
 * Create functions share g_lastSize, which must hold the picture's size before
 * CreateSpriteFromSize runs.
 */
#include "engine/sprite.h"

#include <cstring>
#include <new>
#include <optional>

#include "engine/block_pool.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {
constexpr const char* kNoFileName = "No FileName!!";

PictureSize g_lastSize;

// Takes null as an empty name and cuts a longer one to 259 characters. strncpy writes no
// terminator when the source fills its count, so the last byte is set by hand.
void CopyName(char (&dst)[260], const char* src) {
  std::strncpy(dst, src ? src : "", sizeof dst - 1);
  dst[sizeof dst - 1] = 0;
}

using SpritePool = BlockPool<sizeof(Sprite)>;

}  // namespace

// The pool serves one slot size, so a request of another size, as from a larger derived class,
// goes to the heap.
void* Sprite::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == SpritePool::kSlotSize ? SpritePool::Take() : ::operator new(size, std::nothrow);
}
void* Sprite::operator new(size_t size) {
  void* p = operator new(size, std::nothrow);
  if (!p) throw std::bad_alloc();
  return p;
}
// No size arrives here, so the pool is asked whether the block is its own; it must go back to
// where operator new got it.
void Sprite::operator delete(void* p) noexcept {
  if (SpritePool::Owns(p))
    SpritePool::Give(p);
  else
    ::operator delete(p);
}
void Sprite::operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

// Without a system no quad is made, which is why methods such as SetScale test m_pQuad alone
// before they use m_pSystem.
Sprite::Sprite(GraphicsSystem* system, float width, float height, float centreX, float centreY)
    : m_pSystem(system), m_Width(width), m_Height(height), m_CentreX(centreX), m_CentreY(centreY) {
  m_FileName[0] = 0;
  m_ArchivePath[0] = 0;
  if (m_pSystem) {
    // Corners half a pixel out, so that a picture at an integer position
    // covers whole pixels with texel centres on pixel centres.
    float l = -centreX - 0.5f, t = -centreY - 0.5f, r = width - centreX - 0.5f, b = height - centreY - 0.5f;
    // The corners go in as top-left, bottom-left, top-right, bottom-right, the order of m_UV. A 64
    // x 32 picture centred at 0, 0 spans -0.5 to 63.5 across.
    m_pQuad = m_pSystem->CreateQuad(l, t, 0, 1, l, b, 0, 1, r, t, 0, 1, r, b, 0, 1);
  }
  RestoreDeviceObjects();
}

// Virtual calls in a destructor reach Sprite's own versions, so a derived class must free its
// additions in its own destructor.
Sprite::~Sprite() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

uint32_t Sprite::InitDeviceObjects() { return 0; }
uint32_t Sprite::InvalidateDeviceObjects() { return 0; }

uint32_t Sprite::DeleteDeviceObjects() {
  if (!m_pQuad || !m_pSystem) return plat::kFail;
  uint32_t hr = m_pSystem->ReleaseQuad(m_pQuad, m_bSharedTexture ? 0 : 1);
  m_pQuad = nullptr;
  return hr;
}

// Show comes last and, called without a duration, ends a running transition. In the constructor
// m_bShow is still 0, so the new quad starts hidden.
uint32_t Sprite::RestoreDeviceObjects() {
  SetPosition(m_X, m_Y, m_Depth);
  SetScale(m_ScaleX, m_ScaleY);
  if (m_bCornerColours) SetColours(m_Colours[0], m_Colours[1], m_Colours[2], m_Colours[3]);
  else SetColour(m_Colours[0]);
  Show(m_bShow);
  return 0;
}

// A transition ends in two steps: the call that finds the duration exceeded sets
// m_bTransitionFinished, and the next one does any hiding still due and clears both flags.
uint32_t Sprite::FrameMove() {
  if (!m_bTransition) return 0;
  if (m_bTransitionFinished) {
    if (!m_bShow && m_pQuad) {
      if (!m_bSharedTexture) m_pSystem->ReleaseQuadTexture(m_pQuad);
      m_pSystem->SetQuadFlags(m_pQuad, kQuadHidden);
    }
    m_bTransition = 0;
    m_bTransitionFinished = 0;
    return 0;
  }
  uint32_t elapsed = plat::ClockMs() - m_StartTime;  // unsigned: the clock's wrap does no harm
  if (m_TransitionFlags & kShowFade) {
    // The test for 0 keeps the formula below from dividing by zero. Dropping the bit stops the
    // fade from being worked out again.
    if (elapsed > m_Duration || m_Duration == 0) {
      SetColour(m_FadeTarget);
      m_TransitionFlags &= ~uint32_t(kShowFade);
    } else {
      uint32_t c = m_Colours[0];
      for (int shift = 0; shift < 32; shift += 8) {
        // Each byte moves on its own, in 64 bits because elapsed * 255 outgrows 32 bits after some
        // 4.7 hours. The direction picks the formula, as an unsigned t - s could wrap. From
        // 0x00FFFFFF to 0xFFFFFFFF over 500 ms, alpha at 250 ms is 250 * 255 / 500 = 127, giving
        // 0x7FFFFFFF.
        uint64_t s = (m_FadeStart >> shift) & 0xFF, t = (m_FadeTarget >> shift) & 0xFF, v;
        if (s == t) continue;
        if (s > t) v = s - uint64_t(elapsed) * (s - t) / m_Duration;
        else v = s + uint64_t(elapsed) * (t - s) / m_Duration;
        c = (c & ~(0xFFu << shift)) | uint32_t(v & 0xFF) << shift;
      }
      m_Colours[0] = c;
      if (m_pQuad) m_pSystem->SetQuadColour(m_pQuad, c);
    }
  }
  if (elapsed > m_Duration) m_bTransitionFinished = 1;
  return 0;
}

uint32_t Sprite::Render() {
  if (m_pQuad && m_bShow) return m_pSystem->Queue(m_pQuad);
  return 0;
}

uint32_t Sprite::SetTexture(plat::Texture* texture) {
  if (!m_pQuad) return plat::kFail;
  // A texture of its own is let go before a borrowed one takes its place.
  if (!m_bSharedTexture && m_pQuad->pTexture && m_pQuad->pTexture != texture) m_pSystem->ReleaseQuadTexture(m_pQuad);
  m_pQuad->pTexture = texture;
  // Nothing in this class clears the flag again: from here on Show loads no picture and hiding
  // leaves the texture alone.
  m_bSharedTexture = 1;
  return 0;
}

uint32_t Sprite::SetTextureVLT(const char* memberName, const char* archivePath, float u0, float v0, float u1,
                               float v1, float u2, float v2, float u3, float v3, uint32_t format) {
  SetTextureFile(memberName, u0, v0, u1, v1, u2, v2, u3, v3, format);
  // SetTextureFile empties m_ArchivePath, so the archive must be stored after it.
  CopyName(m_ArchivePath, archivePath);
  return 0;
}

uint32_t Sprite::SetTextureFile(const char* path, float u0, float v0, float u1, float v1, float u2, float v2,
                                float u3, float v3, uint32_t format) {
  const float uv[8] = {u0, v0, u1, v1, u2, v2, u3, v3};
  std::memcpy(m_UV, uv, sizeof m_UV);
  m_ArchivePath[0] = 0;
  SetFileName(path, format);
  return 0;
}

uint32_t Sprite::SetFileName(const char* path, uint32_t format) {
  m_TexFormat = format;
  CopyName(m_FileName, path);
  return 0;
}

uint32_t Sprite::SetTextureMem(const void* data, uint32_t size, uint32_t format) {
  m_TexFormat = format;
  m_pImage = data;
  m_ImageSize = size;
  return 0;
}

uint32_t Sprite::GetTexture(plat::Texture** texture) {
  if (!m_pQuad) return plat::kFail;
  if (texture) *texture = m_pQuad->pTexture;
  return 0;
}

void Sprite::ApplyUV() {
  if (m_pQuad)
    m_pSystem->SetQuadUV(m_pQuad, m_UV[0], m_UV[1], m_UV[2], m_UV[3], m_UV[4], m_UV[5], m_UV[6], m_UV[7]);
}

uint32_t Sprite::SetUV(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3) {
  if (!m_pQuad) return plat::kFail;
  const float uv[8] = {u0, v0, u1, v1, u2, v2, u3, v3};
  std::memcpy(m_UV, uv, sizeof m_UV);
  ApplyUV();
  return 0;
}

// Fades from m_Colours[0] even if the corners differ. A time of 0 sets the colour at once and
// starts no transition.
uint32_t Sprite::FadeColour(uint32_t argb, uint32_t ms) {
  if (ms == 0) return SetColour(argb);
  m_bTransition = 1;
  m_bTransitionFinished = 0;
  m_TransitionFlags |= kShowFade;
  m_FadeStart = m_Colours[0];
  m_FadeTarget = argb;
  m_Duration = ms;
  m_StartTime = plat::ClockMs();
  return 0;
}

uint32_t Sprite::SetColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  if (!m_pQuad) return plat::kFail;
  m_pSystem->SetQuadColours(m_pQuad, c0, c1, c2, c3);
  m_Colours[0] = c0;
  m_Colours[1] = c1;
  m_Colours[2] = c2;
  m_Colours[3] = c3;
  m_bCornerColours = 1;
  return 0;
}

uint32_t Sprite::SetColour(uint32_t argb) {
  if (!m_pQuad) return plat::kFail;
  m_pSystem->SetQuadColour(m_pQuad, argb);
  m_Colours[0] = argb;
  m_bCornerColours = 0;
  return 0;
}

uint32_t Sprite::GetColours(uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3) {
  if (c0) *c0 = m_Colours[0];
  if (c1) *c1 = m_Colours[1];
  if (c2) *c2 = m_Colours[2];
  if (c3) *c3 = m_Colours[3];
  return 0;
}

uint32_t Sprite::SetPosition(float x, float y, float depth) {
  if (!m_pQuad) return plat::kFail;
  // The quad gets the depth reversed: 0.25 goes in as 0.75. m_Depth keeps the caller's value, so
  // RestoreDeviceObjects can pass it through here again.
  m_pSystem->SetQuadTranslation(m_pQuad, x, y, 1.0f - depth);
  m_X = x;
  m_Y = y;
  m_Depth = depth;
  return 0;
}

uint32_t Sprite::GetPosition(float* x, float* y, float* depth) {
  if (!x || !y || !depth) return plat::kFail;
  *x = m_X;
  *y = m_Y;
  *depth = m_Depth;
  return 0;
}

uint32_t Sprite::SetScale(float sx, float sy) {
  if (!m_pQuad) return plat::kFail;
  m_pSystem->SetQuadScale(m_pQuad, sx, sy, 1.0f);
  m_ScaleX = sx;
  m_ScaleY = sy;
  return 0;
}

uint32_t Sprite::GetScale(float* sx, float* sy) {
  if (!sx || !sy) return plat::kFail;
  *sx = m_ScaleX;
  *sy = m_ScaleY;
  return 0;
}

uint32_t Sprite::SetRotation(float angle) {
  if (!m_pQuad) return plat::kFail;
  m_pSystem->SetQuadRotation(m_pQuad, angle);
  m_Rotation = angle;
  return 0;
}

uint32_t Sprite::GetRotation(float* angle) {
  if (!angle) return plat::kFail;
  *angle = m_Rotation;
  return 0;
}

// Bytes in memory come first, then the archive member if an archive path is set, else the plain
// file. The caller must have checked m_pQuad.
uint32_t Sprite::LoadOwnTexture() {
  if (m_pImage) return m_pSystem->LoadQuadTextureMem(m_pQuad, m_pImage, m_ImageSize, m_TexFormat);
  if (m_FileName[0] == 0) {
    CopyName(m_FileName, kNoFileName);
    return plat::kFail;
  }
  // A sprite never given a picture tries its stand-in name again; that is
  // no picture the installation lacks.
  std::optional<plat::UnrecordedLookups> quiet;
  if (std::strcmp(m_FileName, kNoFileName) == 0) quiet.emplace();
  if (m_ArchivePath[0] == 0) return m_pSystem->LoadQuadTextureFile(m_pQuad, m_FileName, m_TexFormat);
  return m_pSystem->LoadQuadTextureVLT(m_pQuad, m_FileName, m_ArchivePath, m_TexFormat);
}

// m_bShow changes at once, even for a timed hide that FrameMove still has to finish. A new call
// replaces the flags and duration of a running transition.
uint32_t Sprite::Show(uint32_t show, uint32_t flags, uint32_t ms, uint32_t, uint32_t, uint32_t, uint32_t) {
  if (!m_pQuad) return plat::kFail;
  m_bTransition = 1;
  m_bTransitionFinished = 0;
  m_bShow = show;
  m_TransitionFlags = flags;
  m_Duration = ms;
  if (!show) {
    if (ms > 0 && flags != 0) {
      m_StartTime = plat::ClockMs();
      if (flags & kShowFade) {
        m_FadeStart = m_Colours[0];
        m_FadeTarget = 0x00FFFFFF;
        return 0;
      }
      return 1;
    }
    m_bTransition = 0;
    if (!m_bSharedTexture) m_pSystem->ReleaseQuadTexture(m_pQuad);
    m_pSystem->SetQuadFlags(m_pQuad, kQuadHidden);
    return 0;
  }
  if (ms > 0 && (flags & kShowFade)) {
    m_FadeStart = 0x00FFFFFF;
    // A fade in runs from clear white to opaque white, so it replaces a tint set earlier, corner
    // colours included.
    m_FadeTarget = 0xFFFFFFFF;
    SetColour(0x00FFFFFF);
  } else {
    m_bTransition = 0;
  }
  if (plat::Failed(m_pSystem->SetQuadFlags(m_pQuad, kQuadDrawn))) return plat::kFail;
  uint32_t hr = 0;
  if (!m_bSharedTexture) {
    hr = LoadOwnTexture();
    if (plat::Failed(hr)) return plat::kFail;
  }
  // SetTextureFile and SetTextureVLT only stored their coordinates; here they reach the quad.
  ApplyUV();
  // Only a fade in reads its start (text shows hundreds of sprites a frame).
  if (m_bTransition) m_StartTime = plat::ClockMs();
  return hr;
}

Sprite* CreateSpriteFromSize(GraphicsSystem* system, plat::Texture* texture, const char* archivePath,
                             const char* memberName, uint32_t flags) {
  const PictureSize s = g_lastSize;
  float w = float(s.width), h = float(s.height);
  float cx = 0, cy = 0;
  if (flags & 1) {
    // Integer division keeps the centre on a whole pixel: a width of 65 gives 32, with corners at
    // -32.5 and 32.5.
    cx = float(s.width / 2);
    cy = float(s.height / 2);
  }
  auto* sp = new (std::nothrow) Sprite(system, w, h, cx, cy);
  if (!sp) return nullptr;
  // The picture fills the top-left part of its texture: 100 x 60 in 128 x 64 ends at u 0.78125, v
  // 0.9375.
  Point2 tl = TexelUV(0, 0, s.texWidth, s.texHeight), bl = TexelUV(0, h, s.texWidth, s.texHeight),
         tr = TexelUV(w, 0, s.texWidth, s.texHeight), br = TexelUV(w, h, s.texWidth, s.texHeight);
  if (texture) {
    sp->SetTexture(texture);
    sp->SetUV(tl.x, tl.y, bl.x, bl.y, tr.x, tr.y, br.x, br.y);
  } else {
    sp->SetTextureVLT(memberName, archivePath, tl.x, tl.y, bl.x, bl.y, tr.x, tr.y, br.x, br.y, 0);
  }
  sp->SetScale(1, 1);
  return sp;
}

Sprite* CreateSpriteFromPng(GraphicsSystem* system, plat::Texture* texture, const char* archivePath,
                            const char* memberName, uint32_t flags) {
  PictureSize s;
  // The size is read into a local first, so a failure leaves g_lastSize as it was.
  if (plat::Failed(GetPngSize(archivePath, memberName, &s.width, &s.height, &s.texWidth, &s.texHeight)))
    return nullptr;
  g_lastSize = s;
  return CreateSpriteFromSize(system, texture, archivePath, memberName, flags);
}

Sprite* CreateSpriteFromRect(GraphicsSystem* system, plat::Texture* texture, const PictureSize* size,
                             uint32_t flags) {
  if (!texture || !size) return nullptr;
  g_lastSize = *size;
  return CreateSpriteFromSize(system, texture, nullptr, nullptr, flags);
}

uint32_t GetLastPngSize(uint32_t* width, uint32_t* height, float* texWidth, float* texHeight) {
  if (width) *width = g_lastSize.width;
  if (height) *height = g_lastSize.height;
  if (texWidth) *texWidth = g_lastSize.texWidth;
  if (texHeight) *texHeight = g_lastSize.texHeight;
  return 0;
}

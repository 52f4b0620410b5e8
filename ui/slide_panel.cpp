/*
 * Moves menu headers, mixed groups of sprites and buttons, and plain offsets along straight lines
 * timed by a millisecond clock. A toggle fixes the direction and start time and takes the first
 * step; after that the owner calls the matching step function until it returns 0. Sprites are
 * repositioned on every step, while buttons get one SlideTo with the same start and length and are
 * snapped to their places once the time is over. Setting 0 is read again on each step, so the
 * visible variant can change in mid-slide.
 */
#include "ui/slide_panel.h"

#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kOpaque = 0xFFFFFFFF;

uint32_t StartOrNow(uint32_t start) { return start ? start : plat::ClockMs(); }

// Calls Show only when the visibility really changes, so it can run on each step; a null sprite is
// skipped.
void SetShown(Sprite* s, bool show) {
  if (s && (s->IsShown() != 0) != show) s->Show(show ? 1 : 0);
}

// A null array counts as not busy, which suits a group without buttons; null entries, the menu's
// empty places, are skipped.
bool AnyBusy(Button* const* buttons, uint32_t n) {
  if (!buttons) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (buttons[i] && buttons[i]->m_bBusy) return true;
  return false;
}

// Places run downwards: 0, 1, 2 and 3 give 61.5, 102.5, 143.5 and 184.5.
float MenuButtonY(uint32_t i) { return kSlideMenuButtonY0 + kSlideMenuButtonStep * float(i); }

// Which of the two headers setting 0 asks for; the other is hidden.
void ChooseHeader(const SlideMenuDesc& d) {
  // Without a second header the first one stays visible whatever the setting is.
  bool alt = d.pAltHeader && UiSetting0() == 1;
  SetShown(d.pHeader, !alt);
  SetShown(d.pAltHeader, alt);
}

void ChoosePairs(const SlideGroup& g) {
  bool b = UiSetting0() == 1;
  for (uint32_t i = 0; i < g.pairCount; ++i) {
    SetShown(g.pPairA[i], !b);
    SetShown(g.pPairB[i], b);
  }
}

// A count of 0 succeeds and leaves dst untouched, so an empty part of a group keeps its null
// pointer, which delete[] accepts.
template <class T>
bool CopyArray(T*& dst, const T* src, uint32_t n) {
  if (n == 0) return true;
  dst = new (std::nothrow) T[n];
  if (!dst) return false;
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
  return true;
}

template <class T>
bool HasNull(T* const* a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!a[i]) return true;
  return false;
}

}  // namespace

// ---- Side menu ----

SlideMenu* CreateSlideMenu(const SlideMenuDesc* desc, float depth) {
  if (!desc || AnyBusy(desc->pButtons, kSlideMenuPlaces)) return nullptr;
  auto* m = new (std::nothrow) SlideMenu;
  if (!m) return nullptr;
  m->desc = *desc;
  m->depth = depth;
  // Buttons wait at the out place from the start; the header gets its position from the first
  // AnimateSlideMenu.
  for (uint32_t i = 0; i < kSlideMenuPlaces; ++i)
    if (Button* b = m->desc.pButtons[i]) b->MoveTo(kSlideMenuButtonOutX, MenuButtonY(i), 0);
  return m;
}

SlideMenuDesc SlideMenuOf(Sprite* header, Sprite* altHeader, std::initializer_list<Button*> buttons) {
  SlideMenuDesc d;
  d.pHeader = header;
  d.pAltHeader = altHeader;
  // A null in the list still takes a place and is counted, which leaves a gap at that height.
  for (Button* b : buttons) {
    if (d.count == kSlideMenuPlaces) break;
    d.pButtons[d.count++] = b;
  }
  return d;
}

void DestroySlideMenu(SlideMenu* menu) { delete menu; }

// Flips between in and out. Returns 0 and changes nothing while a slide runs or a button is busy,
// so a caller must look at the result before relying on the new direction.
uint32_t ToggleSlideMenu(SlideMenu* menu, uint32_t start) {
  if (!menu || menu->animating || AnyBusy(menu->desc.pButtons, kSlideMenuPlaces)) return 0;
  menu->animating = 1;
  menu->shown = 1 - (menu->shown ? 1 : 0);
  menu->start = StartOrNow(start);
  SlideMenuDesc& d = menu->desc;
  if (menu->shown) {
    for (Sprite* s : {d.pHeader, d.pAltHeader})
      if (s) s->SetColour(kOpaque);
    ChooseHeader(d);
    // Drawn but inert while they move.
    ShowButtons(d.pButtons, kSlideMenuPlaces, 1);
    DeactivateButtons(d.pButtons, kSlideMenuPlaces, -1);
  }
  const float x = menu->shown ? kSlideMenuButtonInX : kSlideMenuButtonOutX;
  // Header and buttons both travel 127 units (-127 to 0 and -78 to 49) with the same start and
  // length, so they move as one piece.
  for (uint32_t i = 0; i < kSlideMenuPlaces; ++i)
    if (Button* b = d.pButtons[i]) b->SlideTo(x, MenuButtonY(i), menu->start, kSlideMs);
  AnimateSlideMenu(menu, 0);
  return 1;
}

uint32_t AnimateSlideMenu(SlideMenu* menu, uint32_t keepBusy) {
  if (!menu) return 0;
  SlideMenuDesc& d = menu->desc;
  // The subtraction is unsigned: a start later than the clock gives a huge elapsed time and ends
  // the slide on this step.
  uint32_t elapsed = plat::ClockMs() - menu->start;
  if (IsDecisionKey()) elapsed = menu->duration;
  float hx;
  if (elapsed < menu->duration && menu->animating == 1) {
    const float from = menu->shown ? kSlideMenuHeaderOutX : kSlideMenuHeaderInX;
    const float to = menu->shown ? kSlideMenuHeaderInX : kSlideMenuHeaderOutX;
    // Half-way through opening, at 125 of 250 ms, this gives -127 + 127 / 250 * 125 = -63.5.
    hx = from + (to - from) / float(menu->duration) * float(elapsed);
  } else {
    // With keepBusy 1 the menu goes on reporting movement while a button is still busy, even
    // though its own time is over. A menu at rest also comes through here, so stepping it again
    // puts everything back on its resting place.
    menu->animating = (keepBusy == 1 && AnyBusy(d.pButtons, kSlideMenuPlaces)) ? 1 : 0;
    hx = menu->shown ? kSlideMenuHeaderInX : kSlideMenuHeaderOutX;
    const float x = menu->shown ? kSlideMenuButtonInX : kSlideMenuButtonOutX;
    for (uint32_t i = 0; i < kSlideMenuPlaces; ++i)
      if (Button* b = d.pButtons[i]) b->MoveTo(x, MenuButtonY(i), 0);
  }
  // Both variants move together, so a change of setting 0 in mid-slide shows the other header at
  // the same spot.
  for (Sprite* s : {d.pHeader, d.pAltHeader})
    if (s) s->SetPosition(hx, 0, menu->depth);
  ChooseHeader(d);
  // Must follow ChooseHeader, which has just shown one of the two.
  if (!menu->animating && !menu->shown) {
    SetShown(d.pHeader, false);
    SetShown(d.pAltHeader, false);
  }
  return menu->animating;
}

uint32_t ReplaceSlideMenuButtons(SlideMenu* menu, const SlideMenuDesc* desc, uint32_t activate) {
  if (!menu || !desc || menu->animating || AnyBusy(menu->desc.pButtons, kSlideMenuPlaces)) return 0;
  // The old set is hidden before the new one is placed because a button may be in both; in the
  // other order it would end up hidden in an open menu.
  ShowButtons(menu->desc.pButtons, kSlideMenuPlaces, 0);
  DeactivateButtons(menu->desc.pButtons, kSlideMenuPlaces, -1);
  for (uint32_t i = 0; i < kSlideMenuPlaces; ++i) {
    Button* b = desc->pButtons[i];
    menu->desc.pButtons[i] = b;
    if (!b) continue;
    if (menu->shown) {
      b->MoveTo(kSlideMenuButtonInX, MenuButtonY(i), 0);
      b->Show(1);
      b->m_State = activate == 1 ? kButtonReady : kButtonInert;
    } else {
      b->MoveTo(kSlideMenuButtonOutX, MenuButtonY(i), 0);
      b->Show(0);
    }
  }
  menu->desc.count = desc->count;
  return 1;
}

// ---- Group ----

void DestroySlideGroup(SlideGroup* group) {
  // Frees the copied arrays and the group, not the sprites and buttons they point to.
  if (!group) return;
  delete[] group->pSprites;
  delete[] group->pPairA;
  delete[] group->pPairB;
  delete[] group->pButtons;
  delete[] group->pSpritePos;
  delete[] group->pPairPos;
  delete[] group->pButtonPos;
  delete group;
}

SlideGroup* CreateSlideGroup(const SlideGroupDesc* desc) {
  if (!desc) return nullptr;
  const SlideGroupDesc& d = *desc;
  // Every entry must exist: a missing array or a null member would be
  // dereferenced on every step.
  if (d.spriteCount && (!d.pSprites || !d.pSpritePos || HasNull(d.pSprites, d.spriteCount))) return nullptr;
  if (d.pairCount && (!d.pPairA || !d.pPairB || !d.pPairPos || HasNull(d.pPairA, d.pairCount) ||
                      HasNull(d.pPairB, d.pairCount)))
    return nullptr;
  if (d.buttonCount && (!d.pButtons || !d.pButtonPos || HasNull(d.pButtons, d.buttonCount))) return nullptr;
  if (AnyBusy(d.pButtons, d.buttonCount)) return nullptr;

  auto* g = new (std::nothrow) SlideGroup;
  if (!g) return nullptr;
  // The chain stops at the first failed allocation. Arrays not reached are still null, so
  // DestroySlideGroup can free a half-built group.
  bool ok = CopyArray(g->pSprites, const_cast<Sprite**>(d.pSprites), d.spriteCount) &&
            CopyArray(g->pSpritePos, d.pSpritePos, d.spriteCount) &&
            CopyArray(g->pPairA, const_cast<Sprite**>(d.pPairA), d.pairCount) &&
            CopyArray(g->pPairB, const_cast<Sprite**>(d.pPairB), d.pairCount) &&
            CopyArray(g->pPairPos, d.pPairPos, d.pairCount) &&
            CopyArray(g->pButtons, const_cast<Button**>(d.pButtons), d.buttonCount) &&
            CopyArray(g->pButtonPos, d.pButtonPos, d.buttonCount);
  if (!ok) {
    DestroySlideGroup(g);
    return nullptr;
  }
  g->spriteCount = d.spriteCount;
  g->pairCount = d.pairCount;
  g->buttonCount = d.buttonCount;
  for (uint32_t i = 0; i < g->buttonCount; ++i)
    g->pButtons[i]->MoveTo(g->pButtonPos[i].outX, g->pButtonPos[i].outY, 0);
  return g;
}

// Takes the direction from the caller instead of flipping it, so asking for the same side again
// replays the slide. dx and dy are the signed travel from the starting place; to arrive without a
// jump they must equal the distance between the places, such as 120 for outX -100 and inX 20, and
// -120 on the way back.
uint32_t ToggleSlideGroup(SlideGroup* group, uint32_t direction, float dx, float dy, uint32_t start) {
  if (!group || group->animating || AnyBusy(group->pButtons, group->buttonCount)) return 0;
  SlideGroup& g = *group;
  g.animating = 1;
  g.direction = direction ? 1 : 0;
  g.dx = dx;
  g.dy = dy;
  g.start = StartOrNow(start);
  if (g.direction) {
    for (uint32_t i = 0; i < g.spriteCount; ++i) SetShown(g.pSprites[i], true);
    for (uint32_t i = 0; i < g.pairCount; ++i) {
      g.pPairA[i]->SetColour(kOpaque);
      g.pPairB[i]->SetColour(kOpaque);
    }
    ChoosePairs(g);
    ShowButtons(g.pButtons, g.buttonCount, 1);
    DeactivateButtons(g.pButtons, g.buttonCount, -1);
  }
  for (uint32_t i = 0; i < g.buttonCount; ++i) {
    const SlidePos& p = g.pButtonPos[i];
    Button* b = g.pButtons[i];
    if (g.direction) {
      b->MoveTo(p.outX, p.outY, 0);
      b->SlideTo(p.inX, p.inY, g.start, kSlideMs);
    } else {
      b->MoveTo(p.inX, p.inY, 0);
      b->SlideTo(p.outX, p.outY, g.start, kSlideMs);
    }
  }
  AnimateSlideGroup(group);
  return 1;
}

uint32_t AnimateSlideGroup(SlideGroup* group) {
  if (!group) return 0;
  SlideGroup& g = *group;
  uint32_t elapsed = plat::ClockMs() - g.start;
  if (IsDecisionKey()) elapsed = g.duration;
  // While moving, the base is the place being left and the offset is added to it; at the end it is
  // the place arrived at, with no offset, so rounding in the tween leaves no trace.
  auto place = [&](Sprite* s, const SlidePos& p, float ox, float oy, bool end) {
    const bool atIn = end ? g.direction == 1 : g.direction == 0;
    s->SetPosition((atIn ? p.inX : p.outX) + ox, (atIn ? p.inY : p.outY) + oy, p.z);
  };
  if (elapsed < g.duration && g.animating == 1) {
    // With dx 120 and 50 of 250 ms gone, ox is 24.
    const float ox = g.dx / float(g.duration) * float(elapsed), oy = g.dy / float(g.duration) * float(elapsed);
    for (uint32_t i = 0; i < g.spriteCount; ++i) place(g.pSprites[i], g.pSpritePos[i], ox, oy, false);
    for (uint32_t i = 0; i < g.pairCount; ++i) {
      place(g.pPairA[i], g.pPairPos[i], ox, oy, false);
      place(g.pPairB[i], g.pPairPos[i], ox, oy, false);
    }
  } else {
    g.animating = 0;
    for (uint32_t i = 0; i < g.spriteCount; ++i) place(g.pSprites[i], g.pSpritePos[i], 0, 0, true);
    for (uint32_t i = 0; i < g.pairCount; ++i) {
      place(g.pPairA[i], g.pPairPos[i], 0, 0, true);
      place(g.pPairB[i], g.pPairPos[i], 0, 0, true);
    }
    for (uint32_t i = 0; i < g.buttonCount; ++i) {
      const SlidePos& p = g.pButtonPos[i];
      if (g.direction) g.pButtons[i]->MoveTo(p.inX, p.inY, 0);
      else g.pButtons[i]->MoveTo(p.outX, p.outY, 0);
    }
  }
  ChoosePairs(g);
  // Runs after ChoosePairs, which would otherwise show one variant of each pair again. Buttons
  // keep their visibility and stay parked at the out place.
  if (!g.animating && g.direction == 0) {
    for (uint32_t i = 0; i < g.spriteCount; ++i) SetShown(g.pSprites[i], false);
    for (uint32_t i = 0; i < g.pairCount; ++i) {
      SetShown(g.pPairA[i], false);
      SetShown(g.pPairB[i], false);
    }
  }
  return g.animating;
}

// ---- Timer ----

void StartSlideTimer(SlideTimer* timer, float dx, float dy, uint32_t start, uint32_t duration) {
  if (!timer) return;
  *timer = SlideTimer{};
  timer->running = 1;
  timer->start = StartOrNow(start);
  timer->duration = duration;
  timer->dx = dx;
  timer->dy = dy;
  // This first step already obeys the decision key, and a duration of 0 finishes here.
  StepSlideTimer(timer, nullptr, nullptr);
}

// May be called after the end: once running is 0 it keeps giving the full (dx, dy). The strict
// comparison also keeps a zero duration away from the divisions.
uint32_t StepSlideTimer(SlideTimer* timer, float* x, float* y) {
  if (!timer) return 0;
  uint32_t elapsed = plat::ClockMs() - timer->start;
  if (IsDecisionKey()) elapsed = timer->duration;
  float ox, oy;
  if (elapsed < timer->duration && timer->running == 1) {
    ox = timer->dx / float(timer->duration) * float(elapsed);
    oy = timer->dy / float(timer->duration) * float(elapsed);
  } else {
    timer->running = 0;
    ox = timer->dx;
    oy = timer->dy;
  }
  if (x) *x = ox;
  if (y) *y = oy;
  return timer->running;
}

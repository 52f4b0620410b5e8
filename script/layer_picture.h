// The two picture slots shared by the background and character layers: a
// new picture is loaded into the load slot while the front one still shows,
// then the two swap roles. The slot types differ in what the effects keep,
// so the helpers take any slot with pSprite, baseX/Y, x/y and depth.
#pragma once
#include <cstdint>

#include "engine/sprite.h"

// Loads "<folder>\\<name>.png" shown and transparent (colour 0x00FFFFFF);
// null when the name is too long for a member name or the picture cannot
// be read.
Sprite* LoadLayerPicture(GraphicsSystem* system, const char* folder, const char* name);

template <class Slot>
void DestroyLayerSlot(Slot& slot) {
  delete slot.pSprite;
  slot.pSprite = nullptr;
}

// Runs one device phase on each picture; stops at the first failure.
template <class Slot>
uint32_t LayerSlotsPhase(Slot (&slots)[2], uint32_t (Sprite::*phase)()) {
  for (Slot& s : slots)
    if (s.pSprite) {
      uint32_t hr = (s.pSprite->*phase)();
      if (hr) return hr;
    }
  return 0;
}

// Puts each picture at its base plus offset, at its depth, and moves it.
template <class Slot>
void PlaceLayerSlots(Slot (&slots)[2]) {
  for (Slot& s : slots) {
    if (!s.pSprite) continue;
    s.pSprite->SetPosition(s.baseX + s.x, s.baseY + s.y, s.depth);
    s.pSprite->FrameMove();
  }
}

template <class Slot>
void RenderLayerSlots(Slot (&slots)[2]) {
  for (Slot& s : slots)
    if (s.pSprite) s.pSprite->Render();
}

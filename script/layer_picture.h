// The two picture slots shared by the background and character layers: a
// new picture is loaded into the load slot while the front one still shows,
// then the two swap roles. The slot types differ in what the effects keep,
// so the helpers take any slot with pSprite, baseX/Y, x/y and depth.
#pragma once
#include <cstdint>

class GraphicsSystem;
class Sprite;

constexpr uint32_t kLayerMemberSize = 260;

// Loads "<folder>\\<name>.png" shown and transparent (colour 0x00FFFFFF);
// null when the name is too long for a member name or the picture cannot
// be read. `member`, when given, holds kLayerMemberSize bytes and receives
// that member name (cut short when it does not fit), for the failure trace.
Sprite* LoadLayerPicture(GraphicsSystem* system, const char* folder, const char* name, char* member = nullptr);

template <class Slot>
struct LayerSlots {
  Slot slot[2];
  uint32_t load = 0;
  uint32_t front = 0;

  LayerSlots() = default;
  LayerSlots(const LayerSlots&) = delete;
  LayerSlots& operator=(const LayerSlots&) = delete;
  ~LayerSlots() {
    Destroy(0);
    Destroy(1);
  }

  Slot& Front() { return slot[front]; }
  const Slot& Front() const { return slot[front]; }
  Slot& Back() { return slot[front ^ 1]; }

  void Destroy(uint32_t i) {
    delete slot[i].pSprite;
    slot[i].pSprite = nullptr;
  }

  // Puts a loaded picture into the load slot at base (0, 0) and makes it the
  // front; the other slot takes the next picture.
  void TakeLoaded(Sprite* sprite) {
    Slot& s = slot[load];
    s.pSprite = sprite;
    s.baseX = s.baseY = 0;
    front = load;
    load ^= 1;
  }

  // Runs one device phase on each picture; stops at the first failure.
  uint32_t Phase(uint32_t (Sprite::*phase)()) {
    for (Slot& s : slot)
      if (s.pSprite) {
        uint32_t hr = (s.pSprite->*phase)();
        if (hr) return hr;
      }
    return 0;
  }

  // Puts each picture at its base plus offset, at its depth, and moves it.
  void Place() {
    for (Slot& s : slot) {
      if (!s.pSprite) continue;
      s.pSprite->SetPosition(s.baseX + s.x, s.baseY + s.y, s.depth);
      s.pSprite->FrameMove();
    }
  }

  void Render() {
    for (Slot& s : slot)
      if (s.pSprite) s.pSprite->Render();
  }
};

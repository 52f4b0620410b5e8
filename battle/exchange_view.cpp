/*
 * Draws the exchange window and the explosions from the state of the BattleCore, keeping nothing
 * of its own between frames. RenderExchangeView first turns the engagement step and frame into a
 * window scale: while the window opens or closes only its picture is drawn, and in step 2 the
 * formations, missiles, stance buttons, damage numbers, hold sign and status panel are queued as
 * well. RenderSide places one side's ships. The small free functions hold the arithmetic for
 * places, hops, cells and ratios. RenderExplosions stands apart and does not look at the phase.
 */
#include "battle/exchange_view.h"

#include <cmath>

#include "engine/sprite.h"
#include "panels/ship_status_panel.h"

namespace battle {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr float kBase[2] = {550, 250};
constexpr float kDir[2] = {1, -1};
constexpr uint32_t kFirstFrame[2] = {73, 85};
constexpr uint32_t kFirstIcon[2] = {91, 103};
constexpr uint32_t kFirstBar[2] = {109, 133};
constexpr uint32_t kFrameLook[2] = {112, 114};
constexpr uint32_t kFirstClassIcon = 116;
constexpr uint32_t kClassIcons = 21;
constexpr float kBarOffset[4][3] = {{-42, 17, -0.001f}, {-42, 22, -0.001f}, {-42, 17, -0.002f}, {-42, 22, -0.002f}};
// One row per frame of age, with columns for ones, tens and hundreds. Each digit peaks at 9 two
// frames after the one to its right: at ages 2, 4 and 6.
constexpr uint8_t kHop[15][3] = {
    {5, 0, 0}, {8, 0, 0}, {9, 5, 0}, {8, 8, 0}, {5, 9, 5}, {0, 8, 8}, {3, 5, 9}, {5, 0, 8},
    {3, 3, 5}, {0, 5, 0}, {1, 3, 3}, {0, 0, 5}, {0, 1, 3}, {0, 0, 0}, {0, 0, 1},
};

void Place(Sprite* s, float x, float y, float z) {
  if (!s) return;
  s->SetPosition(x, y, z);
  s->Show(1);
  s->Render();
}

}  // namespace

// Step 1 opens over frames 0 to 20 and step 3 plays the same curve backwards. At frame 10 the
// angle is 45 degrees, so the width is 0.71 but the height only 0.29 cubed, about 0.025: the
// window spreads before it rises. Step 2 is full size; any other step returns false with sx and sy
// untouched.
bool ExchangeWindowScale(int32_t step, int32_t frame, float* sx, float* sy) {
  double a;
  if (step == 1) a = frame * 4.5 * kDeg;
  else if (step == 3) a = (20 - frame) * 4.5 * kDeg;
  else if (step == 2) {
    *sx = *sy = 1;
    return true;
  } else {
    return false;
  }
  const double c = std::cos(a + 180 * kDeg) + 1;
  *sx = float(std::sin(a));
  *sy = float(c * c * c);
  return true;
}

// The side mirrors l.x but not the slant. With l.x 40 and slant 5, side A gives 550 + 40 + 5 = 595
// and side B 250 - 40 + 5 = 215. The remainders keep out-of-range layouts and slots inside the
// table.
Vec3 ExchangeSlotPlace(uint32_t side, uint32_t layout, uint32_t slot) {
  const SlotPlace& l = ExchangeSlotLayout[layout % 4][slot % 6];
  side = side ? 1 : 0;
  return Vec3{kDir[side] * l.x + kBase[side] + l.slant, l.y + 275, l.depth};
}

int32_t DamageHop(uint32_t age, uint32_t digit) { return age < 15 && digit < 3 ? kHop[age][digit] : 0; }

uint32_t ExplosionCell(uint32_t age) { return age < 30 ? age * 16 / 30 : 15; }

uint32_t ClassIconFrame(uint32_t classIndex) { return classIndex < kClassIcons ? kFirstClassIcon + classIndex : 0; }

float BarRatio(uint32_t current, uint32_t maximum) { return maximum ? float(current) / float(maximum) : 0.0f; }

void ExchangeView::RenderSide(BattleCore& core, const BattlePieces& p, uint32_t side, UnitWork* u) {
  const uint32_t layout = core.LayoutOf(u);
  const bool facility = u->m_nKind == kKindFacility;
  for (uint32_t s = 0; s < 6; ++s) {
    if (facility && s != 1) continue;
    const Vec3 at = ExchangeSlotPlace(side, layout, s);
    const int32_t slot = int32_t(side * 6 + s);
    const bool lit = slot == core.m_nAttackerSlot || slot == core.m_nTargetSlot || slot == core.m_nCoverSlot;
    Sprite* frame = p.SpriteAt(kFirstFrame[side] + s);
    ShowFrame(p, frame, kFrameLook[side] + (lit ? 1 : 0));
    // Placed before the ship is checked, so a sunk ship keeps its empty frame and loses only the
    // icon and bars.
    Place(frame, at.x, at.y, at.z + 0.251f);

    const ClassStats* stats = nullptr;
    if (facility) stats = u->m_pFacility ? &u->m_pFacility->stats : nullptr;
    else if (BattleCore::IsShipAlive(u->m_pShip[s])) stats = &u->m_pShip[s]->stats;
    if (!stats) continue;
    Vec3 d;
    // Later tests win: a target's offset replaces the attacker's, and a hit side's slide replaces
    // both. m_nHitSide counts from 1, so 0 matches neither side.
    if (slot == core.m_nAttackerSlot) d = core.m_vShootIcon;
    if (slot == core.m_nTargetSlot || slot == core.m_nCoverSlot) d = core.m_vTargetIcon;
    if (core.m_nHitSide == int8_t(side + 1)) d = core.m_vSlide;
    const float x = at.x + d.x, y = at.y - 20 + d.y, z = at.z + 0.255f + d.z;
    // A class index past the pictures comes from damaged data: no icon.
    if (const uint32_t look = ClassIconFrame(stats->classIndex)) {
      Sprite* icon = p.SpriteAt(kFirstIcon[side] + s);
      ShowFrame(p, icon, look);
      Place(icon, x, y, z);
    }
    const float ratio[2] = {BarRatio(stats->strength.cur, stats->strength.max),
                            BarRatio(stats->attackMaterial.cur, stats->attackMaterial.max)};
    for (uint32_t b = 0; b < 4; ++b) {
      Sprite* bar = p.SpriteAt(kFirstBar[side] + 4 * s + b);
      if (!bar) continue;
      // Only bars 0 and 1 are scaled, by strength and attack material; bars 2 and 3 keep their own
      // scale.
      if (b < 2) bar->SetScale(ratio[b], 1);
      Place(bar, x + kBarOffset[b][0], y + kBarOffset[b][1], z + 0.01f + kBarOffset[b][2]);
    }
  }
}

uint32_t ExchangeView::RenderExchangeView(BattleCore& core, const BattlePieces& p, ShipStatusPanel* statusPanel) {
  if (core.m_nPhase != kPhaseEngage) return 0;
  float sx = 0, sy = 0;
  if (!ExchangeWindowScale(core.m_nEngageStep, core.m_nPhaseFrame, &sx, &sy)) return 0;
  if (core.m_nEngageStep == 2) {
    UnitWork* units[2] = {core.m_pEngageA, core.m_pEngageB};
    for (uint32_t side = 0; side < 2; ++side)
      if (units[side] && units[side]->m_nKind != kKindArms) RenderSide(core, p, side, units[side]);

    for (UnitWork* u : units) {
      if (!u || u->m_nKind != kKindArms) continue;
      const int32_t n = core.m_nMissiles < int32_t(kMaxMissiles) ? core.m_nMissiles : int32_t(kMaxMissiles);
      for (int32_t i = 0; i < n; ++i)
        if (core.m_Missiles[i].active) Place(p.MissileAt(uint32_t(i)), core.m_Missiles[i].x, core.m_Missiles[i].y, 0.6f);
    }

    const int8_t type = core.m_nEngageType;
    if ((type == kEngageFleets || type == kEngageFacility) && core.IsFleet(core.m_pEngageA)) {
      for (uint32_t j = 0; j < 5; ++j) {
        Sprite* button = p.SpriteAt(kSpriteStanceButtons + j);
        if (!button) continue;
        const bool lit = j == core.m_nStanceChoice || j == core.m_nStanceHover;
        ShowFrame(p, button, (lit ? 149 : 143) + j);
        button->Show(1);
        button->Render();
      }
      if (core.m_nStanceChoice < 5)
        if (Sprite* cursor = p.SpriteAt(kSpriteStanceCursor)) {
          // The cursor borrows x and y from the chosen button; a choice of 5 or more matches no
          // button and queues no cursor.
          const HudSpriteLayout& l = GetHudSpriteLayout(kSpriteStanceButtons + core.m_nStanceChoice);
          ShowFrame(p, cursor, 148);
          Place(cursor, l.x, l.y, GetHudSpriteLayout(kSpriteStanceCursor).z + 0.2f);
        }
    }

    for (uint32_t i = 0; i < kDamageNumberSlots; ++i) {
      const DamageNumberSlot& n = core.m_DamageNumbers[i];
      if (!n.active) continue;
      const uint32_t value = n.value < 999 ? n.value : 999;
      const uint32_t digits[3] = {value % 10, value / 10 % 10, value / 100 % 10};
      const float dx[3] = {18, 9, 0};
      for (uint32_t k = 0; k < 3; ++k) {
        Sprite* s = p.SpriteAt(kSpriteDamageDigits + 3 * i + k);
        if (!s) continue;
        ShowFrame(p, s, kFrameSmallDigits + digits[k]);
        s->SetPosition(n.x + dx[k], n.y - float(DamageHop(n.age, k)), n.z);
        // Tested on the value, not the digit, so 105 keeps its middle zero, 75 hides the hundreds
        // and 0 still shows one digit.
        s->Show(k == 0 || (k == 1 && value >= 10) || (k == 2 && value >= 100) ? 1 : 0);
        s->Render();
      }
    }

    if (Sprite* hold = p.SpriteAt(kSpriteHoldSign)) hold->Render();
    if (statusPanel) statusPanel->Render();
  }
  if (Sprite* window = p.SpriteAt(kSpriteExchangeWindow)) {
    window->SetScale(sx, sy);
    window->Show(1);
    window->Render();
  }
  return 0;
}

uint32_t ExchangeView::RenderExplosions(BattleCore& core, const BattlePieces& p) {
  for (uint32_t i = 0; i < kExplosionSlots; ++i) {
    Sprite* s = p.ExplosionAt(i);
    if (!s) continue;
    const ExplosionSlot& e = core.m_Explosions[i];
    if (!e.active) {
      s->Show(0);
      continue;
    }
    const uint32_t n = ExplosionCell(e.age);
    // The sheet is 4 by 4 cells: cell 6 lies in column 2 of row 1, which gives u = 0.5 and v =
    // 0.25.
    const float u = float(n % 4) / 4, v = float(n / 4) / 4;
    s->SetTexture(p.TextureAt(GetBattleFrame(e.variant ? 139 : 138).texture));
    s->SetUV(u, v, u, v + 0.25f, u + 0.25f, v, u + 0.25f, v + 0.25f);
    s->SetPosition(e.x, e.y, e.z);
    s->Show(1);
    s->Render();
  }
  return 0;
}

}  // namespace battle

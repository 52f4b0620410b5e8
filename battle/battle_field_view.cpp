/*
 * Draws the battle field from the core's current state: the steps read units, command and camera
 * from BattleCore, write position, scale and colour into the pieces that BattlePieces lends them,
 * and render straight away. One ship model and one salvo model are reused for many objects, so
 * their settings hold just until the next draw. Field coordinates are flat, with a unit's m_fY
 * used as the world's z. The spin angles and the tile pulse move on with the calls, so running a
 * step twice in a frame doubles its animation speed.
 */
#include "battle/battle_field_view.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/model.h"
#include "engine/model_math.h"
#include "engine/model_system.h"
#include "engine/sprite.h"

namespace battle {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kSelectedBadge = 2.91f;
constexpr float kColours[3][3] = {{0.3f, 0.3f, 0.9f}, {0.9f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}};
// The second table is the first with z negated. Slots 0 to 2 stand in one row at x 0.16 and slots
// 3 to 5 in another at -0.16, with 0.32 between neighbours.
constexpr float kFormation[2][6][3] = {
    {{0.16f, 0, 0.32f}, {0.16f, 0, 0}, {0.16f, 0, -0.32f}, {-0.16f, 0, 0.32f}, {-0.16f, 0, 0}, {-0.16f, 0, -0.32f}},
    {{0.16f, 0, -0.32f}, {0.16f, 0, 0}, {0.16f, 0, 0.32f}, {-0.16f, 0, -0.32f}, {-0.16f, 0, 0}, {-0.16f, 0, 0.32f}},
};
// Facility stalk colours (top, top, bottom, bottom) by side.
constexpr uint32_t kFacilityStalk[3][4] = {
    {0xFFA0A0FF, 0xFFA0A0FF, 0xFF2020C4, 0xFF2020C4},
    {0xFFFFA0A0, 0xFFFFA0A0, 0xFFC42020, 0xFFC42020},
    {0xFF808080, 0xFF808080, 0xFF202020, 0xFF202020},
};

// A side outside 0 to 2 falls to row 2, so -1 draws in grey and cannot index before the tables.
uint32_t SideIndex(int32_t side) { return side >= 0 && side <= 2 ? uint32_t(side) : 2u; }

void Hide(Billboard* b) {
  if (b) b->SetVisible(0);
}

// The stalk's upper corners (2 and 3) rise to the badge; the lower stay on the floor.
void RaiseStalk(Billboard* b, float height) {
  float v[4][3];
  // SetCorners replaces all four corners, so they are read back first and only the height of 2 and
  // 3 is changed.
  b->GetCorners(v[0], v[1], v[2], v[3]);
  b->SetCorners(v[0][0], v[0][1], v[0][2], v[1][0], v[1][1], v[1][2], v[2][0], height, v[2][2], v[3][0], height,
                v[3][2]);
}

void AllFourColours(Model* m, float r, float g, float b, float a) {
  m->SetLightDiffuse(r, g, b, a);
  m->SetLightAmbient(r, g, b, a);
  m->SetMaterialDiffuse(r, g, b, a);
  m->SetMaterialAmbient(r, g, b, a);
}

}  // namespace

Vec3 FormationOffset(int32_t side, uint32_t slot) {
  const float* o = kFormation[side == kSideOwn ? 0 : 1][slot % 6];
  return Vec3{o[0], o[1], o[2]};
}

Vec3 TurnOffset(const Vec3& v, float heading) {
  // With heading pi/2 the offset (0.16, 0, 0.32) becomes (-0.32, 0, 0.16).
  const float c = std::cos(heading), s = std::sin(heading);
  return Vec3{v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

const float* SideColour(int32_t side) { return kColours[SideIndex(side)]; }

float RingScale(int32_t t, float full) { return t <= 10 ? float(t) / 10.0f * full : full; }

float TilePulse(uint32_t counter, uint32_t part) {
  // The integer division moves the angle by one degree per four counts, and 30 degrees between
  // parts keeps them out of step. Counter 120 with part 1 gives 60 degrees and a level of 0.5;
  // fabs folds the cosine into 0 to 1, so the pulse repeats after 180 degrees, or 720 counts.
  const uint32_t degrees = (counter / 4 + 30 * part) % 360;
  return std::fabs(std::cos(float(degrees) * kPi / 180.0f));
}

float ShipScale(float size) { return 4.0f * float(CubeRoot(size)); }

void FieldView::Render(BattleCore& core, const BattlePieces& p, uint32_t menuOpen) {
  RenderExitMarkers(core, p);
  RenderUnits(core, p, menuOpen);
  RenderArmsSalvos(core, p, menuOpen);
  RenderFacility(core, p);
  RenderMapTiles(p);
  RenderSelectionRings(core, p);
}

void FieldView::RenderExitMarkers(BattleCore& core, const BattlePieces& p) {
  if (core.m_nCommand != 2) return;
  const GameData& data = core.Data();
  for (uint32_t k = 1; k <= 6; ++k) {
    Model* m = p.ModelAt(10 + k);
    if (!m) continue;
    if (data.battle.linkExists[k] == 1) AllFourColours(m, 0.1f, 0.3f, 0.1f, 0.5f);
    else AllFourColours(m, 0.3f, 0.3f, 0.3f, 0.5f);
  }
  // The camera is stored in ten-thousandths of a field unit, so 25000 means 2.5. The marker of the
  // sector under it is recoloured after the loop above, which would otherwise paint over the
  // highlight; a result outside 1 to 6 highlights none.
  const int8_t s = core.GetHexSector(float(core.m_nCameraX) / 10000.0f, float(core.m_nCameraZ) / 10000.0f, 1);
  if (s > 0 && s <= 6)
    if (Model* m = p.ModelAt(10 + uint32_t(s))) AllFourColours(m, 0.3f, 0.6f, 0.3f, 0.5f);
  for (uint32_t k = 11; k <= 16; ++k)
    if (Model* m = p.ModelAt(k)) m->Render();
}

// Billboards are numbered by slot: 2 + slot is the movement line, 14 + slot the stalk and 27 +
// slot the badge, with 26 and 39 for the facility's stalk and badge. Badges are drawn as soon as
// they are placed; lines and stalks are only set up first and then drawn together by the last
// loop.
void FieldView::RenderUnits(BattleCore& core, const BattlePieces& p, uint32_t menuOpen) {
  if (!menuOpen) m_fUnitSpin += 0.02f;
  Model* ship = p.ModelAt(8);
  for (int32_t slot = 0; slot < 12; ++slot) {
    UnitWork& u = slot < 6 ? core.m_OwnUnits[slot] : core.m_EnemyUnits[slot - 6];
    const int32_t side = slot < 6 ? kSideOwn : kSideEnemy;
    Billboard* line = p.BillboardAt(2 + uint32_t(slot));
    Billboard* stalk = p.BillboardAt(14 + uint32_t(slot));
    m_fBadgeHeight[slot] = 0;
    // The last loop renders the lines and stalks of inactive units too, so they must be hidden
    // here; the badge is simply not drawn.
    if (!u.m_bActive) {
      Hide(line);
      Hide(stalk);
      continue;
    }
    const bool moving = u.m_nMoveMode != 0;
    const float t = moving ? kPi / 2 : 0.0f;
    const float w = moving ? -u.m_fHeading - kPi / 2 : 0.0f;
    // The spin comes first, about the ship's own upright axis. A moving ship is then tipped by 90
    // degrees, which turns the spin into a roll, and turned by its heading; for a resting ship
    // both later rotations are by zero.
    const plat::Matrix r = mm::Mul(mm::Mul(mm::RotationY(m_fUnitSpin), mm::RotationZ(t)), mm::RotationY(w));
    const float* c = SideColour(side);
    float marker = 0;
    auto draw = [&](float x, float z, float s) {
      if (!ship) return;
      const float pos[3] = {x, 0, z};
      ship->SetRotationMatrix(&r);
      ship->SetPosition(pos);
      ship->SetScale(s, s, s);
      // The normals grow with the scale and are not renormalised, so the
      // light is scaled to match.
      ship->SetLightDiffuse(c[0] * s, c[1] * s, c[2] * s, 1.0f);
      ship->Render();
    };
    // A close fleet is drawn as one ship scaled by the fleet's total size. A spread one draws each
    // living ship at its turned formation place, and the badge height follows the largest of them.
    if (u.m_bClose) {
      // A fleet that lost every ship has nothing left to show.
      if (u.m_pUnit && core.CountLivingShips(&u) > 0) {
        const float s = ShipScale(u.m_pUnit->sizeTotal);
        draw(u.m_fX, u.m_fY, s);
        marker = s / 100.0f;
      }
    } else {
      for (uint32_t k = 0; k < 6; ++k) {
        const ShipData* sd = u.m_pShip[k];
        if (!BattleCore::IsShipAlive(sd)) continue;
        const Vec3 o = TurnOffset(FormationOffset(side, k), u.m_fHeading);
        const float s = ShipScale(sd->stats.size);
        draw(u.m_fX + o.x, u.m_fY + o.z, s);
        if (s / 100.0f > marker) marker = s / 100.0f;
      }
    }
    const float badge = slot == core.m_nSelected ? kSelectedBadge : marker;
    m_fBadgeHeight[slot] = badge;
    if (Billboard* b = p.BillboardAt(27 + uint32_t(slot))) {
      b->SetPosition(u.m_fX, badge, u.m_fY);
      b->Render();
    }
    if (line) {
      if (moving) {
        float dx = u.m_fDestX, dy = u.m_fDestY;
        // Mode 1 ends the line at the stored destination; other moves end it at the followed unit,
        // or at the unit itself when there is none, which leaves a line of no length.
        if (u.m_nMoveMode != 1) {
          dx = u.m_pFollow ? u.m_pFollow->m_fX : u.m_fX;
          dy = u.m_pFollow ? u.m_pFollow->m_fY : u.m_fY;
        }
        line->SetCorners(u.m_fX, 0.03f, u.m_fY, u.m_fX, -0.03f, u.m_fY, dx, 0.01f, dy, dx, -0.01f, dy);
        line->SetVisible(1);
      } else {
        line->SetVisible(0);
      }
    }
    if (stalk) {
      stalk->SetPosition(u.m_fX, 0, u.m_fY);
      RaiseStalk(stalk, badge);
      stalk->SetVisible(1);
    }
  }

  UnitWork& f = core.m_FacilityUnit;
  Billboard* fstalk = p.BillboardAt(26);
  m_fBadgeHeight[12] = 0;
  if (f.m_bActive) {
    const float badge = core.m_nSelected == 12 ? kSelectedBadge : 1.0f;
    m_fBadgeHeight[12] = badge;
    if (fstalk) {
      const uint32_t* c = kFacilityStalk[SideIndex(f.m_nSide)];
      fstalk->SetVertexColours(c[0], c[1], c[2], c[3]);
      RaiseStalk(fstalk, badge);
      fstalk->SetVisible(1);
    }
    if (Billboard* b = p.BillboardAt(39)) {
      ShowFrame(p, b, f.m_pFacility && f.m_pFacility->owner ? 45 : 46);
      b->SetPosition(f.m_fX, badge, f.m_fY);
      b->SetVisible(1);
      b->Render();
    }
  } else {
    Hide(fstalk);
  }
  for (uint32_t n = 2; n <= 26; ++n)
    if (Billboard* b = p.BillboardAt(n)) b->Render();
}

void FieldView::RenderArmsSalvos(BattleCore& core, const BattlePieces& p, uint32_t menuOpen) {
  if (!menuOpen) m_fSalvoSpin += 0.04f;
  Model* m = p.ModelAt(10);
  if (!m) return;
  const float rot[3] = {0, m_fSalvoSpin, 0};
  for (const ArmsWork& a : core.m_ArmsWorks) {
    if (!a.m_bActive) continue;
    const float pos[3] = {a.m_fX, 0.1f, a.m_fY};
    m->SetPosition(pos);
    m->SetRotation(rot);
    m->Render();
  }
}

void FieldView::RenderFacility(BattleCore& core, const BattlePieces& p) {
  const UnitWork& f = core.m_FacilityUnit;
  Model* m = p.ModelAt(9);
  if (!f.m_bActive || !m) return;
  const float pos[3] = {f.m_fX, 0.1f, f.m_fY};
  const float* c = SideColour(f.m_nSide);
  m->SetPosition(pos);
  m->SetLightDiffuse(c[0], c[1], c[2], 1.0f);
  m->Render();
}

void FieldView::RenderMapTiles(const BattlePieces& p) {
  // The pulse takes no menuOpen and so keeps running while an open menu freezes the spins.
  ++m_nTilePulse;
  for (uint32_t k = 7; k >= 1; --k) {
    Model* m = p.ModelAt(k);
    if (!m) continue;
    const float v = TilePulse(m_nTilePulse, k);
    m->SetLightAmbient(v, v, v, v);
    m->Render();
  }
}

void FieldView::RenderSelectionRings(BattleCore& core, const BattlePieces& p) {
  Billboard* small = p.BillboardAt(0);
  Billboard* large = p.BillboardAt(1);
  // A null unit counts as not following, so both rings are hidden.
  const UnitWork* u = core.m_bFollow ? core.GetSelectUnitWorkAddress(core.m_nSelected) : nullptr;
  if (u) {
    const float k = RingScale(core.m_nFollowFrames, 0.5f), k2 = RingScale(core.m_nFollowFrames, 4.0f);
    if (small) {
      small->SetScale(k, 1, k);
      small->SetPosition(u->m_fX, 0.002f, u->m_fY);
      small->SetVisible(1);
    }
    if (large) {
      large->SetPosition(u->m_fX, 0, u->m_fY);
      large->SetScale(k2, 1, k2);
      large->SetVisible(1);
    }
  } else {
    Hide(small);
    Hide(large);
  }
  if (small) small->Render();
  if (large) large->Render();
}

void ShowFrame(const BattlePieces& p, Sprite* sprite, uint32_t frame) {
  if (!sprite) return;
  const BattleFrame& f = GetBattleFrame(frame);
  sprite->SetTexture(p.TextureAt(f.texture));
  sprite->SetUV(f.left, f.top, f.left, f.bottom, f.right, f.top, f.right, f.bottom);
}

void ShowFrame(const BattlePieces& p, Billboard* billboard, uint32_t frame) {
  if (!billboard) return;
  const BattleFrame& f = GetBattleFrame(frame);
  billboard->SetTexture(p.TextureAt(f.texture));
  billboard->SetUV(f.left, f.top, f.left, f.bottom, f.right, f.top, f.right, f.bottom);
}

}  // namespace battle

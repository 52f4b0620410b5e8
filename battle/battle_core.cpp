/*
 * Runs a battle from loading to the return to another scene. FrameMove steps the phase through
 * StepPhase, then moves the camera. In the running phase units and salvos move, give their launch
 * orders and are tested for contact; a contact holds the field while ResolveEngagement plays a
 * ship exchange, an arms strike or a join. The methods share the unit works: slots 0 to 5 are own
 * fleets, 6 to 11 enemy fleets, 12 the facility and 13 the picked salvo. SetupUnitWorks must fill
 * them before any other phase reads them. Losses go straight into the ship and facility records,
 * and AdjustCharactersAfterBattle settles the captains once at the end.
 */
#include "battle/battle_core.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/battle_catalogue.h"
#include "gamedata/game_data_access.h"

namespace battle {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDeg = kPi / 180.0f;
constexpr uint8_t kKeySpace = 0x39, kKeyLeftCtrl = 0x1D, kKeyRightCtrl = 0x9D;
constexpr uint8_t kKeyEnter = 0x1C, kKeyPadEnter = 0x9C;
constexpr uint8_t kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
// The opening tour of the camera: facility, enemy fleets, then own fleets backwards, so it ends on
// the player's lowest active slot.
constexpr int32_t kDeployOrder[13] = {12, 6, 7, 8, 9, 10, 11, 5, 4, 3, 2, 1, 0};
constexpr int32_t kBattleTracks[3] = {1, 2, 5};
// Sides of the exchange view: frames and explosions, damage numbers, direction.
constexpr float kViewBase[2] = {550, 250};
constexpr float kNumberBase[2] = {580, 280};
constexpr float kViewDir[2] = {1, -1};
constexpr float kFacilitySize = 700.0f;

// A float turned into an integer the way a cast would, without the
// undefined cases (NaN, out of range) that bad data could make.
int32_t TruncI(double v) {
  // NaN is the one value unequal to itself; it becomes 0.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

// A captain record that stands in for a missing one: every value 0.
const CharaWork kNoCaptain = {};

// The stored name may fill its field without a terminator, so the copy is one byte longer and ends
// itself.
void CopyName(char (&out)[kNameSize + 1], const char* field) {
  std::memcpy(out, field, kNameSize);
  out[kNameSize] = 0;
}

// The exchange window's layout for a unit: the arms view sets fleets
// close or apart, the ship view follows the stance.
uint32_t SlotLayout(const UnitWork* unit, bool armsView) {
  // A missing unit gets row 0. In the arms view close formation uses row 3 and open formation row
  // 0; in the ship view stances 0 to 3 name the row directly.
  if (!unit) return 0;
  if (armsView) return unit->m_bClose ? 3 : 0;
  return unit->m_nStance < 4 ? unit->m_nStance : 0;
}

}  // namespace

// One row per layout, one column per ship slot. Slots 0 to 2 are the front rank and 3 to 5 stand
// behind them in the same order, which is why slot % 3 finds the ship in front.
const SlotPlace ExchangeSlotLayout[4][6] = {
    {{0, 64, 0.002f, 30}, {0, 0, 0.001f, 0}, {0, -64, 0, -30},
     {128, 64, 0.002f, 30}, {128, 0, 0.001f, 0}, {128, -64, 0, -30}},
    {{0, 48, 0.002f, 24}, {0, 0, 0.001f, 0}, {0, -48, 0, -24},
     {128, 64, 0.002f, 30}, {128, 0, 0.001f, 0}, {128, -64, 0, -30}},
    {{0, 48, 0.002f, 24}, {0, 0, 0.001f, 0}, {0, -48, 0, -24},
     {128, 48, 0.002f, 24}, {128, 0, 0.001f, 0}, {128, -48, 0, -24}},
    {{0, 48, 0.002f, 24}, {0, 0, 0.001f, 0}, {0, -48, 0, -24},
     {84, 48, 0.002f, 24}, {84, 0, 0.001f, 0}, {84, -48, 0, -24}},
};

// Where an exchange slot (0..5 on side A, 6..11 on side B) of `unit`
// stands in the window.
static const SlotPlace& ExchangePlace(const UnitWork* unit, int32_t slot, bool armsView) {
  return ExchangeSlotLayout[SlotLayout(unit, armsView)][(slot < 0 ? 0 : slot) % 6];
}

BattleCore::BattleCore(GameData& data, const UnitTablesBlock* tables, BattleHost& host)
    : m_Data(data), m_pTables(tables), m_Host(host) {
  // -1 marks a ship that takes no part. SetupUnitWorks writes the real strengths, and the awards
  // at the end skip what is still -1.
  for (int32_t& s : m_nShipStartStrength) s = -1;
  m_vShootIcon.z = 0.01f;
  m_vTargetIcon.z = 0.01f;
  m_FacilityUnit.m_nIndex = 12;
  m_FacilityUnit.m_nKind = kKindFacility;
  for (int i = 0; i < 6; ++i) {
    m_OwnUnits[i].m_nIndex = i;
    m_EnemyUnits[i].m_nIndex = 6 + i;
    m_EnemyUnits[i].m_nSide = kSideEnemy;
  }
  for (ArmsWork& a : m_ArmsWorks) a.m_nKind = kKindArms;
}

// ============================================================ field and units

int8_t BattleCore::GetHexSector(float x, float y, uint32_t checkLink) const {
  // Written as a negated test so that NaN coordinates also count as off the field.
  if (!(x >= -8 && x <= 8 && y >= -8 && y <= 8)) return -1;
  int8_t sector = 0;
  // Above and below the hex the sector follows from x alone: above it, x = -5 gives 2, x = 0 gives
  // 1 and x = 5 gives 6.
  if (y > kHexHalfHeight) {
    sector = x < -4 ? 2 : x <= 4 ? 1 : 6;
  } else if (y < -kHexHalfHeight) {
    sector = x < -4 ? 3 : x <= 4 ? 4 : 5;
  } else {
    // Level with the hex, only the four corners cut off by its slanted sides belong to neighbours;
    // whatever lies in none of these triangles stays sector 0.
    static const float kCorner[4][3][2] = {
        {{-8, kHexHalfHeight}, {-8, 0}, {-4, kHexHalfHeight}},
        {{-8, -kHexHalfHeight}, {-8, 0}, {-4, -kHexHalfHeight}},
        {{8, -kHexHalfHeight}, {8, 0}, {4, -kHexHalfHeight}},
        {{8, kHexHalfHeight}, {8, 0}, {4, kHexHalfHeight}},
    };
    static const int8_t kCornerSector[4] = {2, 3, 5, 6};
    const float p[2] = {x, y};
    for (int i = 0; i < 4; ++i)
      if (IsPointInTriangle(p, kCorner[i][0], kCorner[i][1], kCorner[i][2])) {
        sector = kCornerSector[i];
        break;
      }
  }
  // With checkLink a sector without a link counts as off the field, so units and salvos cannot use
  // it.
  if (checkLink && m_Data.battle.linkExists[sector] == 0) return -1;
  return sector;
}

// Takes the cross product for each side, seen from the point. Equal signs put the point inside,
// whichever way round the corners are listed. A zero goes with the positive side, so a point on an
// edge is inside only if no product is negative.
uint32_t BattleCore::IsPointInTriangle(const float p[2], const float a[2], const float b[2], const float c[2]) {
  auto cross = [&](const float u[2], const float v[2]) {
    float ux = u[0] - p[0], uy = u[1] - p[1], vx = v[0] - p[0], vy = v[1] - p[1];
    return ux * vy - uy * vx;
  };
  float c1 = cross(a, b), c2 = cross(b, c), c3 = cross(c, a);
  if (c1 < 0 && c2 < 0 && c3 < 0) return 1;
  if (c1 >= 0 && c2 >= 0 && c3 >= 0) return 1;
  return 0;
}

// Strength is not looked at. A ship shot down to 0 still counts as alive until `lost` is set, and
// the exchange uses that gap for the speech and the explosions.
uint32_t BattleCore::IsShipAlive(const ShipData* ship) { return ship && ship->absent == 0 && ship->lost == 0 ? 1 : 0; }

// Selectors: 0 strength, 1 attack material, 2 arms, 3 firepower, 4 anti-arms fire, 5 to 7 the
// maxima of the first three, 8 material per ship. For a fleet 3, 4 and 8 are averages over the
// living ships and the others are sums: materials of 4, 2 and 0 give 6 for selector 1 and 2 for
// selector 8. A salvo gives 0.
float BattleCore::GetUnitValue(const UnitWork* unit, uint32_t selector) const {
  if (!unit) return 0;
  if (unit->m_nKind == kKindFacility) {
    if (!unit->m_pFacility) return 0;
    const ClassStats& s = unit->m_pFacility->stats;
    switch (selector) {
      case 1: return s.attackMaterial.cur;
      case 2: return s.arms.cur;
      case 3: return s.firepower;
      case 4: return s.antiArmsFire;
      case 5: return s.strength.max;
      case 6: return s.attackMaterial.max;
      case 7: return s.arms.max;
      case 8: return s.attackMaterial.cur;
      // For a facility any other selector, 0 included, gives the current strength.
      default: return s.strength.cur;
    }
  }
  if (unit->m_nKind != kKindFleet || selector > 8) return 0;
  float sum = 0;
  uint32_t living = 0;
  for (const ShipData* ship : unit->m_pShip) {
    if (!IsShipAlive(ship)) continue;
    const ClassStats& s = ship->stats;
    ++living;
    switch (selector) {
      case 0: sum += s.strength.cur; break;
      case 1: case 8: sum += s.attackMaterial.cur; break;
      case 2: sum += s.arms.cur; break;
      case 3: sum += s.firepower; break;
      case 4: sum += s.antiArmsFire; break;
      case 5: sum += s.strength.max; break;
      case 6: sum += s.attackMaterial.max; break;
      case 7: sum += s.arms.max; break;
    }
  }
  // Returns before the averages below would divide by zero.
  if (living == 0) return 0;
  if (selector == 3 || selector == 4 || selector == 8) return sum / float(living);
  return sum;
}

// Counts a ship only if the unit record still lists the slot and the work's ship there is alive.
// Anything but a fleet counts 0.
uint32_t BattleCore::CountLivingShips(const UnitWork* unit) const {
  if (!IsFleet(unit)) return 0;
  uint32_t n = 0;
  for (int k = 0; k < 6; ++k)
    if (unit->m_pUnit && unit->m_pUnit->ships[k] != kNone && IsShipAlive(unit->m_pShip[k])) ++n;
  return n;
}

// More than a question: a fleet with no living ship has its record marked absent here. A facility
// answers 1 even when destroyed, since its loss is shown by its side instead, and a salvo answers
// 0.
uint32_t BattleCore::HasLivingShips(UnitWork* unit) {
  if (!unit) return 0;
  if (unit->m_nKind == kKindFacility) return 1;
  if (unit->m_nKind == kKindFleet)
    for (ShipData* ship : unit->m_pShip)
      if (IsShipAlive(ship)) return 1;
  if (unit->m_pUnit) unit->m_pUnit->absent = 1;
  return 0;
}

// One living ship with attack material left is enough. A facility also has to be present and not
// lost.
uint32_t BattleCore::CanFire(const UnitWork* unit) const {
  if (!unit) return 0;
  if (unit->m_nKind == kKindFacility) {
    const FacilityRecord* f = unit->m_pFacility;
    return f && f->absent == 0 && f->lost == 0 && f->stats.attackMaterial.cur != 0 ? 1 : 0;
  }
  if (unit->m_nKind != kKindFleet) return 0;
  for (const ShipData* ship : unit->m_pShip)
    if (IsShipAlive(ship) && ship->stats.attackMaterial.cur != 0) return 1;
  return 0;
}

uint32_t BattleCore::GetBestCharaOfUnit(const UnitWork* unit) const {
  if (!IsFleet(unit)) return kNone;
  const CharaWork* best = nullptr;
  int64_t bestScore = 0;
  for (const ShipData* ship : unit->m_pShip) {
    if (!IsShipAlive(ship)) continue;
    const CharaWork* c = GetCaptainOfShip(ship, 1);
    if (!c) continue;
    // Affection weighs most, then morale, then strength: affection 2, morale 50 and strength 300
    // score 250300 and beat affection 1, morale 99 and strength 900 with 199900. On equal scores
    // the earlier slot stays.
    int64_t score = int64_t(ship->stats.strength.cur) + 1000 * int64_t(c->morale) + 100000 * int64_t(c->affection);
    if (!best || score > bestScore) {
      best = c;
      bestScore = score;
    }
  }
  return best ? CharaWorkToIndex(best, 1) : kNone;
}

// Without trueDistance the result is squared, which saves the root. Limits in the callers are
// squared to match: 0.25 means half a unit, 16 means four.
float BattleCore::GetDistance(float dx, float dy, uint32_t trueDistance) {
  float d2 = dx * dx + dy * dy;
  return trueDistance ? std::sqrt(d2) : d2;
}
float BattleCore::GetUnitDistance(const UnitWork* a, const UnitWork* b, uint32_t trueDistance) {
  return GetDistance(b->m_fX - a->m_fX, b->m_fY - a->m_fY, trueDistance);
}
float BattleCore::GetPointDistance(float x1, float y1, float x2, float y2, uint32_t trueDistance) {
  return GetDistance(x2 - x1, y2 - y1, trueDistance);
}
// The heading is an angle in radians from the unit towards the point.
void BattleCore::SetUnitHeading(UnitWork* unit, float x, float y) {
  unit->m_fHeading = std::atan2(y - unit->m_fY, x - unit->m_fX);
}

UnitWork* BattleCore::GetSelectUnitWorkAddress(int32_t slot) {
  if (slot >= 0 && slot < 6) return &m_OwnUnits[slot];
  if (slot >= 6 && slot < 12) return &m_EnemyUnits[slot % 6];
  if (slot == 12) return &m_FacilityUnit;
  // Slot 13 needs a valid m_nSelectedArms. A bad slot is traced and answered with own unit 0, so
  // callers get no null but must check the slot themselves if it matters.
  if (slot == 13 && m_nSelectedArms >= 0 && m_nSelectedArms < 12) return &m_ArmsWorks[m_nSelectedArms];
  m_Host.Trace("GetSelectUnitWorkAddress Error!!");
  return &m_OwnUnits[0];
}

// Finds the slot by address. Whatever lies in neither fleet array nor is the facility gives 13,
// salvos and null included, so callers test for less than 6 before indexing per-fleet tables.
uint32_t BattleCore::SlotOf(const UnitWork* unit) const {
  if (unit >= m_OwnUnits && unit < m_OwnUnits + 6) return uint32_t(unit - m_OwnUnits);
  if (unit >= m_EnemyUnits && unit < m_EnemyUnits + 6) return 6 + uint32_t(unit - m_EnemyUnits);
  if (unit == &m_FacilityUnit) return 12;
  return 13;
}

// Refreshes the two sizes that set a fleet's speed. It has to run after ships are lost or move
// between units, or StepOf works with the old fleet.
uint32_t BattleCore::RecomputeUnitSizes() {
  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t campaign = side == 0 ? 1 : 0;
    const uint32_t count = side == 0 ? kOwnUnitCount : kEnemyUnitCount;
    UnitRecord* units = side == 0 ? m_Data.ownUnits : m_Data.enemyUnits;
    for (uint32_t u = 0; u < count; ++u) {
      if (units[u].absent) continue;
      float sum = 0;
      for (uint8_t index : units[u].ships) {
        if (index == kNone) continue;
        // The second argument picks the side's tables here: 1 for own, 0 for enemy.
        const ShipData* ship = GetShipData(index, campaign);
        if (ship && ship->lost == 0) sum += ship->stats.size;
      }
      units[u].sizeTotal = sum;
    }
    UnitWork* works = side == 0 ? m_OwnUnits : m_EnemyUnits;
    for (int s = 0; s < 6; ++s) {
      UnitWork& w = works[s];
      if (!w.m_bActive) continue;
      float size = 0;
      // The largest living ship's size, cut to a whole number: 10.9 counts as 10.
      for (const ShipData* ship : w.m_pShip)
        if (IsShipAlive(ship) && ship->stats.size > size) size = std::trunc(ship->stats.size);
      w.m_fSize = size;
    }
  }
  return 0;
}

// Builds the works from the battle request. It starts from empty records, because StepPhase may
// call it on several frames while the host is still getting ready.
uint32_t BattleCore::SetupUnitWorks() {
  m_nCandidates = 0;
  uint8_t ownPresent[6] = {};
  uint32_t enemyIndex[6];
  for (uint32_t i = 0; i < 6; ++i) {
    // An entry naming no record of its side is skipped.
    uint32_t own = UnitRecordToIndex(GetBattleRequestUnit(i, 1), 1);
    // An own fleet takes the slot of its record number, whatever its place in the request; an
    // enemy fleet takes the slot of its place in the request.
    if (own < 6) ownPresent[own] = 1;
    enemyIndex[i] = UnitRecordToIndex(GetBattleRequestUnit(i, 0), 0);
  }
  bool ownAlive = false;
  for (int32_t side = 0; side < 2; ++side) {
    const uint32_t campaign = side == 0 ? 1 : 0;
    for (int32_t s = 0; s < 6; ++s) {
      UnitWork& u = *GetSelectUnitWorkAddress(side * 6 + s);
      u = UnitWork{};
      u.m_nIndex = side * 6 + s;
      u.m_nKind = kKindFleet;
      u.m_nSide = side;
      u.m_fSize = 1.0f;
      // Every target may be fired at in the beginning.
      for (int32_t& m : u.m_bMayLaunch) m = 1;
      u.m_bClose = 1;
      if (side == 0) {
        if (ownPresent[s]) {
          u.m_bActive = 1;
          u.m_pUnit = GetUnitRecord(uint32_t(s), 1);
        } else {
          m_Host.UnitPanelSetSlotState(uint32_t(s), 2);
        }
      } else if (enemyIndex[s] != kNone) {
        u.m_bActive = 1;
        u.m_pUnit = GetUnitRecord(enemyIndex[s], 0);
      }
      if (!u.m_bActive) continue;
      if (!u.m_pUnit) {
        m_Host.Error("UnitWork Address NULL");
        u.m_bActive = 0;
        continue;
      }
      for (int k = 0; k < 6; ++k) {
        uint8_t index = u.m_pUnit->ships[k];
        if (index == kNone) continue;
        ShipData* ship = GetShipData(index, campaign);  // null for an index beyond the table
        u.m_pShip[k] = ship;
        // A dead ship keeps its slot in the work but adds nothing to the starting totals.
        if (!IsShipAlive(ship)) continue;
        if (side == 0) {
          ownAlive = true;
          // Stored by ship number, not by slot, so it still fits after ships change fleets.
          m_nShipStartStrength[index] = ship->stats.strength.cur;
          const CharaWork* captain = GetCaptainOfShip(ship, 1);
          // Up to eight captains with a current partner are noted; one of them may speak at the
          // opening.
          if (captain && captain->currentPartner && m_nCandidates < 8)
            m_Candidates[m_nCandidates++] = uint8_t(CharaWorkToIndex(captain, 1));
        }
        // The starting totals are the measure for later decisions, such as the half-strength event
        // and the enemy's retreat.
        u.m_nStartStrength += ship->stats.strength.cur;
        u.m_nStartArms += ship->stats.arms.cur;
        u.m_nStartShips += 1;
      }
      // Placement by the link the unit came through (0 stayed in the hex).
      static const int32_t kEdgeTurn[7] = {0, 3, 4, 5, 0, 1, 2};
      // A link beyond 6 counts as 0, a unit that stayed: it is placed at random within 1.5 of the
      // centre.
      uint8_t e = u.m_pUnit->lastLink > 6 ? 0 : u.m_pUnit->lastLink;
      if (e == 0) {
        u.m_fX = float(Rand() % 300) / 100.0f - 1.5f;
        u.m_fY = float(Rand() % 300) / 100.0f - 1.5f;
      } else {
        // l runs along an edge and r lies up to 2 inside it; the turn carries the pair round to
        // the right edge. The unit appears opposite the link it came through: link 4 is the lower
        // side, its turn is 0, so the unit stands at y = r, near the upper side.
        float l = float(Rand() % 800) / 100.0f - 4.0f;
        float r = kHexHalfHeight - float(Rand() % 200) / 100.0f;
        float a = float(kEdgeTurn[e]) * 60.0f * kDeg;
        u.m_fX = l * std::cos(a) - r * std::sin(a);
        u.m_fY = l * std::sin(a) + r * std::cos(a);
      }
      // A fleet that arrives short of material has the warning marked as given, so its first fight
      // does not raise it.
      if (side == 0 && GetUnitValue(&u, 8) < 2.0f) m_bEventDone[s][kEventMaterialLow] = 1;
    }
  }
  // Salvos are reset field by field. Their size of 27 has the cube root 3, which gives StepOf a
  // step of about 0.031 per frame.
  for (ArmsWork& a : m_ArmsWorks) {
    a.m_nKind = kKindArms;
    a.m_nSide = kSideNeutral;
    a.m_bActive = 0;
    a.m_fSize = 27.0f;
    a.m_nLife = -1;
    a.m_nArms = 0;
    a.m_nLaunchCount = -1;
    a.m_nLaunchDelay = 60;
    a.m_bMarked = 0;
    a.m_pArmsTarget = nullptr;
    a.m_pFollow = nullptr;
    a.m_nMoveMode = 0;
    a.m_bClose = 0;
    a.m_nStance = 0;
    a.m_bAutoIntercept = 0;
  }
  UnitWork& f = m_FacilityUnit;
  f = UnitWork{};
  f.m_nIndex = 12;
  f.m_nKind = kKindFacility;
  f.m_fSize = 99999.0f;
  for (int32_t& m : f.m_bMayLaunch) m = 1;
  f.m_nStance = 3;
  f.m_bAutoIntercept = 1;
  if (FacilityRecord* rec = GetBattleRequestFacility()) {
    f.m_bActive = 1;
    f.m_pFacility = rec;
    // A lost facility is neutral; otherwise its owner decides the side.
    f.m_nSide = rec->lost ? kSideNeutral : rec->owner ? kSideOwn : kSideEnemy;
    f.m_nStartStrength = rec->stats.strength.cur;
    f.m_nStartArms = rec->stats.arms.cur;
  }
  RecomputeUnitSizes();
  m_nEventKind = kEventNone;
  if (ownAlive) {
    // With no candidate character 1 speaks. With no living own ship there is no opening event at
    // all.
    m_nEventChara = m_nCandidates ? m_Candidates[uint32_t(Rand()) % m_nCandidates] : 1;
    m_nEventKind = kEventOpening;
  }
  m_Host.UpdateRadar();
  return 0;
}

// ============================================================ scene

void BattleCore::FocusCameraOnUnit(int32_t slot) {
  // The cast turns negative slots into huge ones, so one test refuses them and the salvo slot 13.
  // A unit that is already selected needs no flight.
  if (uint32_t(slot) >= 13 || slot == m_nSelected) return;
  m_nFlyTarget = slot;
  // The selection is dropped for the flight; UpdateCameraFlight selects the unit on arrival.
  m_nSelected = -1;
  m_bMouseLock = 0;
  m_bFollow = 0;
}

void BattleCore::SetBattleCursor(uint32_t flag) {
  m_Host.SetCursorControls(flag);
  // The host hears about the system cursor only when the state changes.
  if (int32_t(flag) != m_bCursorShown) m_Host.ShowSystemCursor(flag);
  m_bCursorShown = int32_t(flag);
}

// Puts the command back to idle and hides its buttons. m_nSelected is not touched; keepSelection
// decides only whether the camera goes on following it.
void BattleCore::ResetBattleCommand(uint32_t keepSelection) {
  m_nCommand = 0;
  m_nCommandStep = 0;
  m_nNameSlide = -1;
  m_bMouseLock = 0;
  if (!keepSelection) m_bFollow = 0;
  m_bKeysEnabled = 1;
  ShowCommandMenu(0);
  ShowArmsCountButtons(0);
}

// Switches the phase at once, but the frame that raised the event runs to its end. If two events
// come in one frame the later one replaces the earlier, and a battle that ends in the same frame
// replaces both.
void BattleCore::RaiseEvent(uint8_t kind, const UnitWork* unit) {
  m_nEventChara = uint8_t(GetBestCharaOfUnit(unit));
  m_nEventKind = kind;
  m_nPhase = kPhaseEvent;
  m_nPhaseFrame = 0;
}

// Asked once per running frame. The loss of character 0 ends the battle and the game.
uint32_t BattleCore::IsBattleOver() {
  if (m_Data.chara[0].lost) {
    m_bGameOver = 1;
    return 1;
  }
  for (int32_t side = 0; side < 2; ++side) {
    const UnitWork* works = side == 0 ? m_OwnUnits : m_EnemyUnits;
    bool any = false;
    for (int s = 0; s < 6; ++s) any = any || works[s].m_bActive;
    if (any) continue;
    // A side without fleets stays in the battle while it holds the facility.
    const bool facilityHolds = m_FacilityUnit.m_bActive && m_FacilityUnit.m_nSide == side;
    if (facilityHolds) continue;
    // The own side's end is immediate. Without an enemy the battle goes on until more than 300
    // frames have passed, not counting held or paused ones.
    if (side == 0) return 1;
    if (!m_bPaused && !m_bHold) {
      m_nNoEnemyFrames += 1;
      if (m_nNoEnemyFrames > 300) return 1;
    }
  }
  // The clock's limit ends the battle whatever stands on the field.
  return m_nClockUnits >= 30 ? 1 : 0;
}

void BattleCore::UpdateCameraFlight() {
  if (m_nFlyTarget == -1 || m_nFlyTarget == 13) return;
  m_nFollowFrames = 0;
  UnitWork* u = GetSelectUnitWorkAddress(m_nFlyTarget);
  // If the unit goes during the flight, the camera stops where it is with nothing selected.
  if (!u->m_bActive) {
    m_nFlyTarget = -1;
    return;
  }
  float cx = float(m_nCameraX) / 10000.0f, cz = float(m_nCameraZ) / 10000.0f;
  float d2 = GetPointDistance(u->m_fX, u->m_fY, cx, cz, 0);
  // Within 0.01 of the unit (0.0001 squared) the camera snaps onto it and follows. Approaching by
  // quarters alone would not quite arrive.
  if (d2 < 0.0001f) {
    m_nCameraX = TruncI(u->m_fX * 10000.0f);
    m_nCameraZ = TruncI(u->m_fY * 10000.0f);
    m_nSelected = m_nFlyTarget;
    m_nFlyTarget = -1;
    m_bFollow = 1;
    return;
  }
  // A quarter of the remaining way per frame: from 4 units off the distance becomes 3, then 2.25,
  // and the landing limit is passed after about 21 frames.
  cx += (u->m_fX - cx) / 4.0f;
  cz += (u->m_fY - cz) / 4.0f;
  m_nCameraX = TruncI(cx * 10000.0f);
  m_nCameraZ = TruncI(cz * 10000.0f);
}

void BattleCore::UpdateBattleClock() {
  if (m_Host.KeyPressed(kKeySpace) && !m_bHold) {
    m_bPaused = !m_bPaused;
    m_nPauseBlink = 0;
  }
  if (!m_bPaused && !m_bHold) {
    // Each frame adds a sixtieth, so sixty frames make one clock unit. The whole part moves into
    // m_nClockUnits and the rest stays, so no time is lost: 0.995 becomes about 1.012, one more
    // unit and 1 hundredth.
    m_fClockAccumulator += 1.0 / 60.0;
    int32_t n = int32_t(m_fClockAccumulator);
    if (n != 0) m_nClockUnits = uint8_t(m_nClockUnits + 1);
    m_nClockHundredths = uint8_t(TruncI(m_fClockAccumulator * 100.0 - n * 100.0));
    m_fClockAccumulator -= n;
  }
  // Held at 30 so that the display stops at the limit IsBattleOver tests.
  if (m_nClockUnits >= 30) {
    m_nClockUnits = 30;
    m_nClockHundredths = 0;
  }
}

void BattleCore::QueueUnitNames() {
  if (!m_bFollow) return;
  // A slide that has started at 0 runs to 10 and stays there; -1 leaves it off.
  if (m_nNameSlide >= 0 && m_nNameSlide < 10) m_nNameSlide = int8_t(m_nNameSlide + 1);
  auto nameOf = [&](const UnitWork* u, char (&out)[kNameSize + 1]) {
    out[0] = 0;
    if (!u) return false;
    if (u->m_nKind == kKindFleet && u->m_pUnit) CopyName(out, u->m_pUnit->name);
    else if (u->m_nKind == kKindFacility && u->m_pFacility) CopyName(out, u->m_pFacility->battleName);
    else return false;
    return true;
  };
  char name[kNameSize + 1];
  // In these two steps the exchange or the organize view covers the field, so the names of both
  // parties are shown instead of the selected unit's.
  const bool exchangeShown = m_nPhase == kPhaseEngage && (m_nEngageStep == 2 || m_nEngageStep == 5);
  if (m_nPhase == kPhaseDeploy || m_nPhase == kPhaseRun || m_nPhase == kPhaseEvent ||
      (m_nPhase == kPhaseEngage && !exchangeShown)) {
    if (m_nSelected == 13 || m_nSelected == -1) return;
    UnitWork* u = GetSelectUnitWorkAddress(m_nSelected);
    // A selection does not outlive its unit. BattleCommandInput closes an open menu when it finds
    // the selection gone.
    if (!u->m_bActive) {
      m_nSelected = -1;
      m_bFollow = 0;
      return;
    }
    if (nameOf(u, name)) m_Host.QueueUnitName(name, 468, 52);
  } else if (exchangeShown) {
    if (nameOf(m_pEngageA, name)) m_Host.QueueUnitName(name, 468, 52);
    if (nameOf(m_pEngageB, name)) m_Host.QueueUnitName(name, 111, 52);
  }
}

// The phase step comes first, so the camera below sees this frame's unit positions. An open system
// menu stops everything.
void BattleCore::FrameMove() {
  if (m_Host.IsMenuOpen()) return;
  if (m_nPhase != kPhaseLoad) m_Host.RefreshPictureSet();
  StepPhase();
  m_Host.UpdateCommandButtons();
  AgeExplosions();
  UpdateCameraFlight();
  m_Host.UpdateHud();
  QueueUnitNames();
  // While a unit is followed its position replaces whatever the camera had before.
  if (m_bFollow && m_nSelected >= 0 && m_nSelected <= 13) {
    const UnitWork* u = GetSelectUnitWorkAddress(m_nSelected);
    m_nCameraX = TruncI(u->m_fX * 10000.0f);
    m_nCameraZ = TruncI(u->m_fY * 10000.0f);
    m_nFollowFrames += 1;
  }
  // The view looks down at 60 degrees: the eye stands 9 above the point looked at and 9 * cos /
  // sin, about 5.2, behind it.
  const double a = 60.0 * 3.14159265358979323846 / 180.0;
  double s = std::sin(a);
  if (s == 0) s = 0.01;
  const float at[3] = {float(m_nCameraX) / 10000.0f, float(m_nCameraY) / 10000.0f, float(m_nCameraZ) / 10000.0f};
  const float eye[3] = {at[0], at[1] + 9.0f, float(at[2] - 9.0 * std::cos(a) / s)};
  m_Host.SetCamera(eye, at);
}

void BattleCore::StepPhase() {
  switch (m_nPhase) {
    case kPhaseLoad:
      // Asked again on each frame until the host answers 0.
      if (m_Host.LoadBattleResources() == 0) {
        m_Host.PlayBGM(uint32_t(kBattleTracks[uint32_t(Rand()) % 3]), 1);
        m_nPhase = kPhaseBuild;
      }
      break;
    case kPhaseBuild:
      // Until the host's two builds succeed and the music has started, this whole step repeats,
      // unit setup included.
      if (m_Host.BuildBeforeUnits() != 0) break;
      SetupUnitWorks();
      if (m_Host.BuildAfterUnits() != 0) break;
      if (m_Host.IsBGMStarted()) {
        m_nPhase = kPhaseFadeIn;
        m_nPhaseFrame = 0;
        m_Host.StartColourFade(0, 0, 0, 0, 1000, 0.99f);
      }
      break;
    case kPhaseFadeIn:
      if (!m_Host.IsColourFading()) {
        m_nPhase = kPhaseDeploy;
        m_nPhaseFrame = 0;
      }
      break;
    case kPhaseDeploy:
      StepDeployment();
      break;
    case kPhaseRun:
      // The field waits while a clip is playing.
      if (m_Host.PollMovie()) break;
      // Contacts are looked for before anything moves, so they come from the last frame's
      // positions. An answer of 0 means a pair was found, and the frame ends here with the field
      // held.
      if (FindEngagement() == 0) {
        m_vShootIcon = Vec3{0, 0, 0.01f};
        m_vTargetIcon = Vec3{0, 0, 0.01f};
        m_vSlide = Vec3{};
        m_nPhase = kPhaseEngage;
        m_nEngageStep = 0;
        m_nExchangeStage = 0;
        m_bHold = 1;
        break;
      }
      // The order counts: units move and launch before salvos fly, and commands act on the new
      // positions. The clock and the test for the end come after all of it.
      HandleUnitKeys();
      MoveBattleUnits();
      MoveArms();
      BattleCommandInput();
      ScrollBattleView();
      m_Host.UpdateUnitPanel();
      UpdateBattleClock();
      m_Host.UpdateRadar();
      if (IsBattleOver()) {
        m_nPhase = kPhaseEnd;
        m_nPhaseFrame = 0;
      }
      break;
    case kPhaseEngage:
      ResolveEngagement();
      break;
    case kPhaseEnd:
      StepEnd();
      break;
    case kPhaseEvent:
      StepEvent();
      break;
    default:
      break;
  }
}

void BattleCore::WalkTour() {
  // Stops at the next active unit that is not neutral. When skipping it runs through the whole
  // list, and each call replaces the flight target, so the camera flies straight to the last stop.
  while (m_nTourPos < 13) {
    const int32_t slot = kDeployOrder[m_nTourPos];
    const UnitWork* u = GetSelectUnitWorkAddress(slot);
    if (u->m_bActive == 1 && u->m_nSide != kSideNeutral) {
      FocusCameraOnUnit(slot);
      if (!m_bTourSkip) return;
    }
    ++m_nTourPos;
  }
}

void BattleCore::StepDeployment() {
  if (m_nPhaseFrame == 0) {
    m_bTourSkip = m_Host.IsDecisionKey() ? 1 : 0;
    m_nTourPos = 0;
    WalkTour();
    m_nPhaseFrame = 1;
    m_nTourRest = 0;
  } else {
    if (m_Host.IsDecisionKey()) m_bTourSkip = 1;
    // The rest is counted only after the camera has landed. After more than 60 frames, or at once
    // when skipping, the tour moves on.
    if (m_nFlyTarget == -1) {
      m_nTourRest = int8_t(m_nTourRest + 1);
      if ((m_nTourRest > 60 || m_bTourSkip) && m_nTourPos < 13) {
        m_nTourRest = 0;
        ++m_nTourPos;
        WalkTour();
      }
    }
    // Skipping reaches the end of the list at once, but the last flight must land before the
    // battle starts.
    if (m_nTourPos >= 13 && m_nFlyTarget == -1) {
      m_bHold = 0;
      // SetupUnitWorks may have left an opening event to play first.
      m_nPhase = m_nEventKind != kEventNone ? kPhaseEvent : kPhaseRun;
      m_nPhaseFrame = 0;
    }
  }
  m_Host.UpdateUnitPanel();
}

// Three stages counted by m_nPhaseFrame: fly to the speaker, start the script, wait for it to end.
// The field is held throughout.
void BattleCore::StepEvent() {
  switch (m_nPhaseFrame) {
    case 0:
      m_bHold = 1;
      m_nFlyTarget = -1;
      ResetBattleCommand(1);
      // A unit index of 13 or more, or a unit already selected, starts no flight, and the script
      // then begins on the next frame.
      if (m_Host.GetSetting(3)) FocusCameraOnUnit(int32_t(GetUnitIndexOfChara(m_nEventChara, 1)));
      m_nPhaseFrame = 1;
      break;
    case 1:
      if (m_nFlyTarget == -1) {
        RunBattleScript(m_nEventKind, m_nEventChara);
        m_nPhaseFrame = 2;
      }
      break;
    default:
      if (!m_Host.IsScriptRunning()) {
        m_Host.SetAutoAdvance(0);
        m_nPhase = kPhaseRun;
        m_nPhaseFrame = 0;
        m_bHold = 0;
      }
      break;
  }
}

void BattleCore::StepEnd() {
  if (m_nPhaseFrame == 0) {
    m_Host.StartColourFade(0, 0, 0, 1, 1000, 0.99f);
    m_nPhaseFrame = 1;
    return;
  }
  if (m_Host.IsColourFading()) return;
  // The step repeats until the scene switches; the changes land once.
  if (!m_bAdjusted) {
    AdjustCharactersAfterBattle();
    m_bAdjusted = 1;
  }
  // By the scene table 10 is the game-over scene and 8 the strategy scene.
  m_Host.RequestScene(m_bGameOver ? 10 : 8);
}

// ============================================================ contact

void BattleCore::FocusOnContact(int32_t slot) {
  // If the unit is already selected this call changes nothing, so the reset below must keep the
  // camera following it.
  FocusCameraOnUnit(slot);
  ResetBattleCommand(1);
}

// Answers 0 when a pair has to be played out, with the pair and its type stored. The own party is
// stored as A whichever way they met; the exchange relies on that for slots, captains and tally.
// The groups are tested in a fixed order, fleets first, and only the first contact is taken.
uint32_t BattleCore::FindEngagement() {
  if (m_bPaused || m_bHold) return kFail;
  // Half a unit, compared squared.
  auto touch = [](const UnitWork& a, const UnitWork& b) { return GetUnitDistance(&a, &b, 0) < 0.25f; };
  auto contact = [&](UnitWork* a, UnitWork* b, int32_t focus, int8_t type) {
    m_pEngageA = a;
    m_pEngageB = b;
    FocusOnContact(focus);
    m_nEngageType = type;
    return 0u;
  };
  for (int s = 0; s < 6; ++s) {
    UnitWork& own = m_OwnUnits[s];
    if (!own.m_bActive || own.m_bWithdrawing) continue;
    for (UnitWork& enemy : m_EnemyUnits)
      if (enemy.m_bActive && touch(own, enemy)) return contact(&own, &enemy, s, kEngageFleets);
  }
  UnitWork& fac = m_FacilityUnit;
  if (fac.m_bActive && fac.m_nSide != kSideNeutral) {
    // The facility fights the fleets of the other side only.
    UnitWork* fleets = fac.m_nSide == kSideOwn ? m_EnemyUnits : m_OwnUnits;
    for (int s = 0; s < 6; ++s) {
      UnitWork& f = fleets[s];
      if (!f.m_bActive || !touch(fac, f)) continue;
      if (fac.m_nSide == kSideOwn) return contact(&fac, &f, 12, kEngageFacility);
      return contact(&f, &fac, int32_t(SlotOf(&f)), kEngageFacility);
    }
  }
  for (ArmsWork& salvo : m_ArmsWorks) {
    if (!salvo.m_bActive) continue;
    UnitWork* fleets = salvo.m_nSide == kSideEnemy ? m_OwnUnits : m_EnemyUnits;
    for (int s = 0; s < 6; ++s) {
      UnitWork& f = fleets[s];
      if (!f.m_bActive || !touch(salvo, f)) continue;
      if (salvo.m_nSide == kSideOwn) return contact(&salvo, &f, int32_t(SlotOf(&f)), kEngageArms);
      return contact(&f, &salvo, int32_t(SlotOf(&f)), kEngageArms);
    }
  }
  if (fac.m_bActive && fac.m_nSide != kSideNeutral) {
    for (ArmsWork& salvo : m_ArmsWorks) {
      if (!salvo.m_bActive || salvo.m_nSide == fac.m_nSide || !touch(fac, salvo)) continue;
      if (fac.m_nSide == kSideOwn) return contact(&fac, &salvo, 12, kEngageFacilityArms);
      return contact(&salvo, &fac, 12, kEngageFacilityArms);
    }
  }
  // Salvos meeting salvos are settled here without an exchange.
  for (ArmsWork& a : m_ArmsWorks) {
    for (ArmsWork& b : m_ArmsWorks) {
      // Tested inside the loop, because a can be used up by the b before.
      if (!a.m_bActive) break;
      if (!b.m_bActive || b.m_nSide == a.m_nSide || a.m_pFollow != &b || !touch(a, b)) continue;
      a.m_bActive = 0;
      // The interceptor is spent and takes half its number with it, rounded down: 5 missiles
      // against 7 leave 5, a single one takes none.
      b.m_nArms -= a.m_nArms / 2;
      if (b.m_nArms < 1) b.m_bActive = 0;
    }
  }
  // An own fleet that reaches the own fleet it follows opens the organize view for both. The lower
  // slot becomes A.
  for (int s = 0; s < 6; ++s) {
    UnitWork& u = m_OwnUnits[s];
    UnitWork* f = u.m_pFollow;
    if (!u.m_bActive || u.m_bWithdrawing || u.m_nMoveMode != 2 || !f || f == &u) continue;
    if (SlotOf(f) >= 6 || !f->m_bActive || f->m_bWithdrawing || !touch(u, *f)) continue;
    UnitWork* lo = SlotOf(&u) < SlotOf(f) ? &u : f;
    UnitWork* hi = lo == &u ? f : &u;
    return contact(lo, hi, int32_t(SlotOf(lo)), kEngageJoin);
  }
  for (UnitWork& u : m_EnemyUnits) {
    UnitWork* f = u.m_pFollow;
    if (!u.m_bActive || u.m_bWithdrawing || u.m_nMoveMode != 2 || !f || f == &u) continue;
    uint32_t slot = SlotOf(f);
    if (slot < 6 || slot > 11 || !f->m_bActive || f->m_bWithdrawing || !touch(u, *f)) continue;
    // Enemy fleets merge on the spot, and the search goes on without an engagement.
    MergeEnemyUnits(&u, f);
  }
  return kFail;
}

// Goes back to the running phase, or to the end if the game was lost in the fight. A surviving own
// fleet may first get an event.
void BattleCore::EndEngagement() {
  m_nPhase = kPhaseRun;
  m_nPhaseFrame = 0;
  m_bHold = 0;
  if (m_bGameOver) {
    m_nPhase = kPhaseEnd;
    return;
  }
  UnitWork* a = m_pEngageA;
  if (!IsFleet(a) || !a->m_bActive || a->m_nSide != kSideOwn) return;
  const uint32_t slot = SlotOf(a);
  if (slot >= 6) return;
  uint8_t kind = kEventNone;
  // At most one event follows a fight, and half strength comes before low material. A start of 301
  // halves to 150, so the event needs 149 or less.
  if (TruncI(GetUnitValue(a, 0)) < a->m_nStartStrength / 2 && !m_bEventDone[slot][kEventHalfStrength])
    kind = kEventHalfStrength;
  else if (GetUnitValue(a, 8) < 2.0f && !m_bEventDone[slot][kEventMaterialLow])
    kind = kEventMaterialLow;
  if (kind == kEventNone) return;
  m_bEventDone[slot][kind] = 1;
  m_nEventKind = kind;
  m_nPhase = kPhaseEvent;
  m_nPhaseFrame = 0;
  m_bHold = 1;
  m_nEventChara = uint8_t(GetBestCharaOfUnit(a));
}

// Steps: 0 waits for the camera, 1 opens the view, 2 plays the fight, 3 closes the view and 4
// returns to the field. A join goes from 0 to 5 and then on to 3. The result is kFail throughout;
// progress is in m_nEngageStep.
uint32_t BattleCore::ResolveEngagement() {
  switch (m_nEngageStep) {
    case 0:
      if (m_nFlyTarget != -1) break;
      if (m_nEngageType == kEngageJoin) {
        m_Host.OrganizeShowTwoUnits(m_pEngageA->m_pUnit, m_pEngageB->m_pUnit);
        m_Host.OrganizeSetActive(1);
        SetBattleCursor(1);
        m_nEngageStep = 5;
      } else {
        m_nEngageStep = 1;
      }
      m_nPhaseFrame = 0;
      break;
    case 1:
      if (m_nPhaseFrame == 0) m_Host.PlaySE(3, 0);
      // Twenty-one frames for the view to open; step 3 closes it in the same time.
      if (++m_nPhaseFrame >= 21) {
        m_nEngageStep = 2;
        m_nPhaseFrame = 0;
        SetBattleCursor(1);
        m_Host.StatusPanelShow(0);
        m_nStanceChoice = m_pEngageA->m_nStance;
        m_nStanceHover = 0xFF;
        m_nAttackerSlot = m_nTargetSlot = m_nCoverSlot = -1;
      }
      break;
    case 2: {
      const bool arms = m_nEngageType == kEngageArms || m_nEngageType == kEngageFacilityArms;
      // Either kind of battle runs one step per call and answers 0 when it is over.
      if ((arms ? RunArmsBattle() : RunShipBattle()) == 0) {
        m_nEngageStep = 3;
        m_nPhaseFrame = 0;
      }
      break;
    }
    case 3:
      if (m_nPhaseFrame == 0) {
        m_Host.PlaySE(4, 0);
        SetBattleCursor(0);
        // The fight may have removed the selected unit.
        if (m_nSelected >= 0 && m_nSelected <= 13 && !GetSelectUnitWorkAddress(m_nSelected)->m_bActive) {
          m_nSelected = -1;
          m_bFollow = 0;
        }
      }
      if (++m_nPhaseFrame >= 21) m_nEngageStep = 4;
      break;
    case 4:
      EndEngagement();
      break;
    case 5: {
      m_Host.OrganizeFrameMove();
      if (m_Host.OrganizeIsRunning()) break;
      UnitWork* units[2] = {m_pEngageA, m_pEngageB};
      // Ships may have changed places between the two fleets, so everything derived from the ship
      // lists is built again.
      if (m_Host.OrganizeChanged()) {
        for (UnitWork* u : units) {
          int32_t strength = 0, living = 0;
          for (int k = 0; k < 6; ++k) {
            uint8_t index = u->m_pUnit ? u->m_pUnit->ships[k] : kNone;
            // The ships may have moved between the two: the works follow.
            u->m_pShip[k] = index == kNone ? nullptr : GetShipData(index, 1);
            if (!IsShipAlive(u->m_pShip[k])) continue;
            // Sums the strengths the ships had at the start of the battle, not today's, so the
            // half-strength event still measures the whole battle's losses. -1 marks a ship
            // without such a value.
            if (m_nShipStartStrength[index] > 0) strength += m_nShipStartStrength[index];
            living += 1;
          }
          u->m_nStartStrength = strength;
          u->m_nStartArms = 0;
          u->m_nStartShips = living;
          const uint32_t slot = SlotOf(u);
          // A fleet that gave all its ships away leaves the field.
          if (living == 0) {
            u->m_bActive = 0;
            if (u->m_pUnit) u->m_pUnit->absent = 1;
          } else if (slot < 6) {
            m_bEventDone[slot][kEventMaterialLow] = GetUnitValue(u, 8) < 2.0f ? 1 : 0;
          }
          // Kills and a pending launch belonged to the old make-up of the fleet.
          if (slot < 6) m_nKills[slot] = 0;
          u->m_nLaunchCount = -1;
        }
      }
      for (UnitWork* u : units) {
        // Pushes the fleets about 1.5 units each so that they do not meet again at once.
        // ForceUnitMove reads the move mode to choose its direction, so the mode is cleared after
        // it.
        ForceUnitMove(u, 150);
        u->m_nMoveMode = 0;
      }
      RecomputeUnitSizes();
      m_nEngageStep = 3;
      m_nPhaseFrame = 0;
      break;
    }
    default:
      break;
  }
  return kFail;
}

void BattleCore::MergeEnemyUnits(UnitWork* a, UnitWork* b) {
  auto enemyFleet = [&](UnitWork* u) { return IsFleet(u) && u->m_bActive && u->m_nSide == kSideEnemy && u->m_pUnit; };
  if (a == b || !enemyFleet(a) || !enemyFleet(b)) return;
  const uint32_t la = CountLivingShips(a), lb = CountLivingShips(b);
  // Two fleets whose living ships don't fit into six slots stay apart: 4 and 2 merge, 4 and 3
  // don't.
  if (la + lb > 6) return;
  // The fleet with more living ships stays; on a tie the lower slot does.
  UnitWork* keeper = la > lb ? a : lb > la ? b : (SlotOf(a) < SlotOf(b) ? a : b);
  UnitWork* giver = keeper == a ? b : a;
  auto living = [](uint8_t index) { return index != kNone && IsShipAlive(GetShipData(index, 0)); };
  for (int k = 0; k < 6; ++k) {
    uint8_t moving = giver->m_pUnit->ships[k];
    // Each living ship trades places with an empty or dead entry of the keeper. Being a swap, it
    // leaves no index in both lists and loses none.
    if (!living(moving)) continue;
    for (int j = 0; j < 6; ++j) {
      uint8_t old = keeper->m_pUnit->ships[j];
      if (living(old)) continue;
      keeper->m_pUnit->ships[j] = moving;
      giver->m_pUnit->ships[k] = old;
      break;
    }
  }
  giver->m_bActive = 0;
  giver->m_pUnit->absent = 1;
  // The totals start again from the merged fleet as it stands now, so its later retreat is judged
  // by this strength.
  keeper->m_nStartStrength = keeper->m_nStartArms = keeper->m_nStartShips = 0;
  for (int k = 0; k < 6; ++k) {
    uint8_t index = keeper->m_pUnit->ships[k];
    keeper->m_pShip[k] = index == kNone ? nullptr : GetShipData(index, 0);
    if (!IsShipAlive(keeper->m_pShip[k])) continue;
    keeper->m_nStartStrength += keeper->m_pShip[k]->stats.strength.cur;
    keeper->m_nStartArms += keeper->m_pShip[k]->stats.arms.cur;
    keeper->m_nStartShips += 1;
  }
  RecomputeUnitSizes();
  // Own launches under way against either fleet now aim at the one that remains.
  for (UnitWork& own : m_OwnUnits)
    if (own.m_bActive && (own.m_pArmsTarget == a || own.m_pArmsTarget == b)) own.m_pArmsTarget = keeper;
  a->m_nLaunchCount = -1;
  b->m_nLaunchCount = -1;
}

// Moves a unit by distance hundredths, 150 being 1.5 units. The first try goes straight back from
// its heading and is left out for a standing unit; the second goes towards the centre. If neither
// place is open the unit stays put. A facility does not move.
void BattleCore::ForceUnitMove(UnitWork* unit, int32_t distance) {
  if (!unit || unit->m_nKind == kKindFacility) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 0 && unit->m_nMoveMode == 0) continue;
    float ax, ay;
    if (attempt == 0) {
      ax = unit->m_fX + std::cos(unit->m_fHeading + kPi);
      ay = unit->m_fY + std::sin(unit->m_fHeading + kPi);
    } else {
      ax = -unit->m_fX;
      ay = -unit->m_fY;
      // A unit exactly at the centre has no way towards it, so a random direction is drawn.
      if (ax == 0 && ay == 0) {
        do {
          ax = float(Rand() % 300) / 100.0f - 1.5f;
          ay = float(Rand() % 300) / 100.0f - 1.5f;
        } while (ax == 0 && ay == 0);
      }
    }
    float dx = ax - unit->m_fX, dy = ay - unit->m_fY;
    float len = std::sqrt(dx * dx + dy * dy);
    // Also refuses a length that is not a number or is infinite, before dividing by it.
    if (!(len > 0) || !std::isfinite(len)) continue;
    float cx = unit->m_fX + dx / len * float(distance) / 100.0f;
    float cy = unit->m_fY + dy / len * float(distance) / 100.0f;
    // Up to 1 unit of scatter, added only below 7, so it cannot by itself push a coordinate past
    // the field's limit of 8.
    if (std::fabs(cx) < 7.0f) cx += float(Rand() % 200) / 100.0f - 1.0f;
    if (std::fabs(cy) < 7.0f) cy += float(Rand() % 200) / 100.0f - 1.0f;
    if (GetHexSector(cx, cy, 1) != -1) {
      unit->m_fX = cx;
      unit->m_fY = cy;
      return;
    }
  }
  m_Host.Trace("Force Unit Move Error!!");
}

// ============================================================ exchange

float BattleCore::GetStanceFactor(const UnitWork* unit, uint32_t aim) {
  // The factor scales a ship's cube-root size in the contests, where a small aim value hits best.
  // Stance 0 has 0.3 as shooter and 0.7 as target: it hits well and is easily hit. Stance 3 is the
  // reverse.
  static const float kAim[4] = {0.3f, 0.4f, 0.6f, 0.7f};
  uint32_t stance = unit && unit->m_nStance < 4 ? unit->m_nStance : 0;
  return aim ? kAim[stance] : kAim[3 - stance];
}

// x wins with a chance of about x / (x + y): for 30 against 10 the draw falls from 0 to below 40
// and wins under 30, three times in four. If both are 0 the remainder is not a number and the
// answer is 0.
uint32_t BattleCore::WinsContest(float x, float y) {
  double ax = std::fabs(double(x)), ay = std::fabs(double(y));
  double r = std::fmod(double(Rand()), ax + ay);
  return std::fabs(r) < ax ? 1 : 0;
}

void BattleCore::ChooseEnemyStance() {
  UnitWork* b = m_pEngageB;
  if (!b) return;
  if (b->m_nKind == kKindFacility) {
    b->m_nStance = 3;
    return;
  }
  if (b->m_nKind != kKindFleet) return;
  const float cur = GetUnitValue(b, 0), max = GetUnitValue(b, 5);
  // Below 41 percent of full strength the fleet turns to stance 3, the hardest to hit: 400 of 1000
  // is 40 percent and counts.
  if (max <= 0 || TruncI(cur * 100.0f) / TruncI(max) < 41) {
    b->m_nStance = 3;
    return;
  }
  const int32_t lb = int32_t(CountLivingShips(b));
  const int32_t la = m_pEngageA->m_nKind == kKindFacility ? 1 : int32_t(CountLivingShips(m_pEngageA));
  // The enemy's share of all living ships, with a facility counting as one ship. Three against two
  // is 60 percent and gives stance 0; an even fight gives 1; below 40 gives 2.
  const int32_t share = la + lb ? lb * 100 / (la + lb) : 0;
  b->m_nStance = share >= 60 ? 0 : share >= 40 ? 1 : 2;
}

float BattleCore::EvasionDraws(const CharaWork* captain, const char* zeroText) {
  // Three draws favour middle results: space 500 gives v = 50 and a sum from 0 to 147. Space under
  // 10 gives v = 0, which is traced, since a remainder by zero is not allowed.
  const uint32_t v = captain->space / 10;
  if (v == 0) {
    m_Host.Trace(zeroText);
    return 0;
  }
  float r = float(uint32_t(Rand()) % v + uint32_t(Rand()) % v + uint32_t(Rand()) % v);
  // With the bonus the sum can pass 300, so callers that divide by 300 must expect more than a
  // full evasion.
  if (captain->currentPartner) r = r * 1.3f;
  return r;
}

// The smaller the result, the better the aim, because the target's value is set against it in the
// contest. The captain's operation lowers it: 300 gives three draws below 30, at most 87, which
// takes off up to 29 percent.
float BattleCore::AimOf(const ClassStats* shooter, const CharaWork* captain, const UnitWork* unit) {
  float s = std::cbrt(shooter->size) * GetStanceFactor(unit, 1);
  const uint32_t o = captain->operation / 10;
  uint32_t r = 0;
  if (o == 0) m_Host.Trace("Error!! Operation is Zero");
  else r = uint32_t(Rand()) % o + uint32_t(Rand()) % o + uint32_t(Rand()) % o;
  return s - s * float(r) / 300.0f;
}

// Morale from 70 up adds 30 percent, below 40 it takes off 20: firepower 55 becomes 71 or 44, and
// stays 55 in between.
int32_t BattleCore::MoraleBase(int32_t firepower, const CharaWork* captain) const {
  if (captain->morale >= 70) return TruncI(float(firepower) * 1.3f);
  if (captain->morale < 40) return TruncI(float(firepower) * 0.8f);
  return firepower;
}

// Attackers 0 to 5 belong to A, the own party, and 6 to 11 to B. The answer is 1 when the target
// was sunk. Its `lost` flag is not set here; ExchangeSinking does that after the explosions.
uint32_t BattleCore::FireShipShot(int32_t attacker, int32_t target, uint32_t cover) {
  const uint32_t own = attacker <= 5 ? 1 : 0;
  UnitWork* shooter = own ? m_pEngageA : m_pEngageB;
  UnitWork* victim = own ? m_pEngageB : m_pEngageA;
  ShipData* p = shooter->m_pShip[attacker % 6];
  ShipData* q = victim->m_pShip[target % 6];
  if (!p || !q) return 0;
  const CharaWork* c = GetCaptainOfShip(p, own);
  const CharaWork* e = GetCaptainOfShip(q, 1 - own);
  // A ship without a captain fights with all values 0: no evasion, no aiming bonus and the
  // low-morale firepower.
  if (!c) c = &kNoCaptain;
  if (!e) e = &kNoCaptain;
  const float aim = AimOf(&p->stats, c, shooter);
  bool sunk = false;
  const int32_t damage = ShootShip(victim, q, e, target, cover, aim, MoraleBase(p->stats.firepower, c), &sunk);
  const bool ownHit = victim->m_nSide == kSideOwn;
  // The slot is the own ship's in either case, the target when an own ship was hit and otherwise
  // the shooter.
  TallyHit(ownHit, damage, sunk, ownHit ? target % 6 : attacker % 6);
  SpendShotMaterial(p, own);
  return sunk ? 1 : 0;
}

// A shot of `aim` and `base` damage at ship q in slot `target` of
// `victim` (shielded by the front ship when `cover`), captained by e: the
// contests, the evasion, the damage shown and the strength lost. The
// damage done; `sunk` when the ship went down.
int32_t BattleCore::ShootShip(UnitWork* victim, ShipData* q, const CharaWork* e, int32_t target, uint32_t cover,
                              float aim, int32_t base, bool* sunk) {
  if (cover) {
    const ShipData* front = victim->m_pShip[(target % 6) % 3];
    float cv = std::cbrt(front ? front->stats.size : 0.0f) * GetStanceFactor(victim, 0);
    if (victim->m_nStance == 3 || !WinsContest(aim, cv)) aim = aim * 0.6f;
  }
  // The larger the target and the looser its stance, the likelier it is to win this contest, and
  // winning it means being hit in full.
  const float qv = std::cbrt(q->stats.size) * GetStanceFactor(victim, 0);
  // A shot that fails the contest still scratches for 1.
  int32_t damage = 1;
  if (WinsContest(qv, aim)) {
    const float r2 = EvasionDraws(e, "Error!! Space is Zero");
    // A base of 65 with an evasion sum of 75 loses a quarter and does 48.
    damage = TruncI(float(base) - float(base) * r2 / 300.0f);
    if (damage < 0) damage = 0;  // a deep evasion never heals the target
  }
  // Limited to what is left, so the number shown and the tally are the strength really lost.
  if (damage > q->stats.strength.cur) damage = q->stats.strength.cur;
  SpawnShipDamageNumber(target, damage, 0);
  const int32_t left = int32_t(q->stats.strength.cur) - damage;
  *sunk = left <= 0;
  q->stats.strength.cur = uint16_t(*sunk ? 0 : left);
  return damage;
}

// One hit in the exchange's tally: the struck side's damage and losses,
// and the damage an own ship took (own side struck) or dealt (enemy side
// struck) by its slot; ownSlot < 0 where that party is not an own ship.
void BattleCore::TallyHit(bool ownHit, int32_t damage, bool lost, int32_t ownSlot) {
  const uint32_t side = ownHit ? 0 : 1;
  m_Tally.damageTaken[side] += damage;
  if (ownSlot >= 0) (ownHit ? m_Tally.damageTakenBySlot : m_Tally.damageDealtBySlot)[ownSlot] += damage;
  // The percentage of ships lost by side 1 later decides whether the enemy breaks off.
  if (lost) m_Tally.shipsLost[side]++;
}

// A shot spends one unit of the firing ship's attack material; an own ship
// that runs out names its captain for the event that tells it.
void BattleCore::SpendShotMaterial(ShipData* ship, uint32_t own) {
  // Cleared per shot, so the flag tells about the latest shot only. The exchange reads it once the
  // shooter is back in its place.
  m_bAttackMaterialOut = 0;
  if (ship->stats.attackMaterial.cur == 0) {
    m_Host.Trace("Error!! AttackMaterial is Zero");
  } else if (--ship->stats.attackMaterial.cur == 0 && own) {
    m_bAttackMaterialOut = 1;
    m_nEventChara = uint8_t(GetCaptainIndexOfShip(ship, 1));
  }
}

// A shot between a fleet and the facility, in either direction. Answers 0 for nothing special, 1
// when the facility gives up and 2 when the target is destroyed.
uint32_t BattleCore::FireSpecialUnitShot(int32_t attacker, int32_t target, uint32_t cover) {
  const uint32_t own = attacker <= 5 ? 1 : 0;
  UnitWork* shooter = own ? m_pEngageA : m_pEngageB;
  UnitWork* victim = own ? m_pEngageB : m_pEngageA;
  UnitWork* facUnit = m_pEngageA->m_nKind == kKindFacility ? m_pEngageA : m_pEngageB;
  FacilityRecord* f = facUnit->m_pFacility;
  if (!f) return 0;
  // Surrender limit, moved by the fleets on the field.
  int32_t p = f->surrenderPercent;
  // 0 and 100 are fixed. Otherwise each living ship of the owner moves the limit 2 points in the
  // owner's favour, within 10 to 90: an enemy facility at 40 with six ships in support drops to
  // 28, and with a maximum strength of 1000 its limit is 280.
  if (p != 0 && p != 100) {
    const UnitWork* fleets = f->owner == 0 ? m_EnemyUnits : m_OwnUnits;
    int32_t living = 0;
    for (int i = 0; i < 6; ++i)
      if (fleets[i].m_bActive) living += int32_t(CountLivingShips(&fleets[i]));
    p += f->owner == 0 ? -2 * living : 2 * living;
    p = p < 10 ? 10 : p > 90 ? 90 : p;
  }
  const int32_t limit = int32_t(f->stats.strength.max) * p / 100;
  uint32_t result = 0;
  if (shooter->m_nKind == kKindFleet) {
    ShipData* ship = shooter->m_pShip[attacker % 6];
    if (!ship) return 0;
    const CharaWork* c = GetCaptainOfShip(ship, own);
    if (!c) c = &kNoCaptain;
    const float s = AimOf(&ship->stats, c, shooter);
    const float q = std::cbrt(kFacilitySize) * GetStanceFactor(facUnit, 0);
    // The facility has no captain to evade, so a hit does the full base damage.
    int32_t damage = WinsContest(q, s) ? MoraleBase(ship->stats.firepower, c) : 1;
    if (damage > f->stats.strength.cur) damage = f->stats.strength.cur;
    SpawnShipDamageNumber(target, damage, 0);
    const int32_t left = int32_t(f->stats.strength.cur) - damage;
    const bool destroyed = left <= 0;
    f->stats.strength.cur = uint16_t(destroyed ? 0 : left);
    if (destroyed) {
      result = 2;
    } else {
      // The garrison value moves by the damage done, down for an enemy facility and up for an own
      // one, and the facility gives up when it crosses the limit. It stays between 0 and the
      // maximum strength.
      const int32_t g = f->garrison;
      int32_t g2;
      if (facUnit->m_nSide == kSideEnemy) {
        g2 = g - damage < 0 ? 0 : g - damage;
        if (g2 < limit) result = 1;
      } else {
        g2 = g + damage > int32_t(f->stats.strength.max) ? int32_t(f->stats.strength.max) : g + damage;
        if (g2 > limit) result = 1;
      }
      f->garrison = uint16_t(g2);
    }
    const bool ownHit = facUnit->m_nSide == kSideOwn;
    // -1 when the own facility was struck, since no own ship is the victim then.
    TallyHit(ownHit, damage, destroyed, ownHit ? -1 : attacker % 6);
    SpendShotMaterial(ship, own);
    return result;
  }
  ShipData* q = victim->m_pShip[target % 6];
  if (!q) return 0;
  const CharaWork* e = GetCaptainOfShip(q, 1 - own);
  if (!e) e = &kNoCaptain;
  // The facility aims with a fixed size of 700, whose cube root is about 8.9, and fires its plain
  // firepower without a morale bonus.
  const float aim = std::cbrt(kFacilitySize) * GetStanceFactor(facUnit, 1);
  bool sunk = false;
  const int32_t damage = ShootShip(victim, q, e, target, cover, aim, f->stats.firepower, &sunk);
  if (sunk) result = 2;
  const bool ownHit = victim->m_nSide == kSideOwn;
  TallyHit(ownHit, damage, sunk, ownHit ? target % 6 : -1);
  if (f->stats.attackMaterial.cur == 0) m_Host.Trace("Error!! AttackMaterial is Zero");
  else f->stats.attackMaterial.cur--;
  return result;
}

// Only the own fleet learns, and only captains whose ship is still alive. Damage taken raises
// space and damage dealt raises operation, both up to 999.
void BattleCore::GainBattleExperience() {
  UnitWork* a = m_pEngageA;
  if (!IsFleet(a) || !HasLivingShips(a)) return;
  for (int k = 0; k < 6; ++k) {
    ShipData* ship = a->m_pShip[k];
    if (!IsShipAlive(ship)) continue;
    CharaWork* c = GetCaptainOfShip(ship, 1);
    if (!c) {
      m_Host.Trace("Get Chara Work Error!!");
      continue;
    }
    auto add999 = [](uint16_t& v, int32_t d) { v = uint16_t(int32_t(v) + d > 999 ? 999 : int32_t(v) + d); };
    // A win counts the damage in full and adds 5 morale; anything else, a draw included, counts a
    // fifth and takes 3. Taking 120 damage gives 120 or 24 space.
    if (m_nWinner == 0) {
      add999(c->space, m_Tally.damageTakenBySlot[k]);
      add999(c->operation, m_Tally.damageDealtBySlot[k]);
      c->morale = uint8_t(c->morale + 5 > 99 ? 99 : c->morale + 5);
    } else {
      add999(c->space, m_Tally.damageTakenBySlot[k] / 5);
      add999(c->operation, m_Tally.damageDealtBySlot[k] / 5);
      c->morale = uint8_t(c->morale < 3 ? 0 : c->morale - 3);
    }
  }
}

// Losses may have removed the ship with the largest allotment, which sets the countdown at 60
// frames per missile. The count already run is kept; if no living ship has an allotment the launch
// is dropped.
void BattleCore::RefreshLaunchDelays() {
  for (UnitWork* u : {m_pEngageA, m_pEngageB}) {
    if (!IsFleet(u) || !u->m_bActive || u->m_nLaunchCount < 0) continue;
    int32_t largest = 0;
    for (int k = 0; k < 6; ++k)
      if (IsShipAlive(u->m_pShip[k]) && u->m_nAllot[k] > largest) largest = u->m_nAllot[k];
    if (largest) u->m_nLaunchDelay = 60 * largest;
    else u->m_nLaunchCount = -1;
  }
}

uint32_t BattleCore::LayoutOf(const UnitWork* unit) const { return SlotLayout(unit, m_nEngageType == kEngageArms); }

void BattleCore::ExchangeTurnStart() {
  // The token says which side fires in this turn, and the ship is drawn only now, so a sunk ship
  // cannot hold a turn.
  const uint32_t side = m_Tokens[m_nTurn] ? 1 : 0;
  UnitWork* shooter = side ? m_pEngageB : m_pEngageA;
  m_vShootIcon = Vec3{0, 0, m_vShootIcon.z};
  m_vTargetIcon = Vec3{0, 0, m_vTargetIcon.z};
  if (!CanFire(shooter)) {
    // A side with nothing to fire passes: step 12 goes straight on to the next turn.
    m_nShotStep = 12;
    return;
  }
  if (shooter->m_nKind == kKindFacility) {
    if (m_bSurrendered) {
      m_nShotStep = 12;
      return;
    }
    // A facility uses slot 1 of its side, the middle of the front rank: 1 or 7.
    m_nAttackerSlot = int8_t(1 + 6 * side);
    m_nShotStep = 1;
    return;
  }
  int32_t k;
  // Of nine draws 0 to 2 each come up twice and 3 to 5 once, so front ships fire twice as often.
  // CanFire has shown that a fitting ship exists, so the loop ends.
  do k = (Rand() % 9) % 6;
  while (!IsShipAlive(shooter->m_pShip[k]) || shooter->m_pShip[k]->stats.attackMaterial.cur == 0);
  m_nAttackerSlot = int8_t(k + 6 * int32_t(side));
  m_nShotStep = 1;
  if (m_pEngageA->m_nKind == kKindFleet && side == 0) {
    m_Host.StatusPanelLoadFace(ShipDataToIndex(shooter->m_pShip[k], 1), 0);
    m_Host.StatusPanelShow(1);
  }
}

void BattleCore::ExchangeAim() {
  const uint32_t side = m_nAttackerSlot >= 6 ? 1 : 0;
  UnitWork* shooter = side ? m_pEngageB : m_pEngageA;
  UnitWork* target = side ? m_pEngageA : m_pEngageB;
  const int32_t tside = side ? 0 : 6;
  m_vShootIcon.y = -20;
  // Slot 1 stands for a facility as target.
  int32_t k = 1;
  if (target->m_nKind == kKindFleet) {
    auto alive = [&](int32_t i) { return IsShipAlive(target->m_pShip[i]); };
    // The shooter's stance picks the victim: 0 the weakest ship, 2 the largest, 3 the front rank
    // while it lasts, and otherwise any living ship. The loops draw until one fits, so equals have
    // equal chances; they need at least one living ship in the target fleet.
    switch (shooter->m_nStance) {
      case 0: {
        uint32_t lowest = 65535;  // above any strength, so some ship always matches
        for (int i = 0; i < 6; ++i)
          if (alive(i) && target->m_pShip[i]->stats.strength.cur < lowest) lowest = target->m_pShip[i]->stats.strength.cur;
        do k = Rand() % 6;
        while (!alive(k) || target->m_pShip[k]->stats.strength.cur != lowest);
        break;
      }
      case 2: {
        int32_t best = -1;
        for (int i = 0; i < 6; ++i)
          if (alive(i) && (best < 0 || target->m_pShip[i]->stats.size > target->m_pShip[best]->stats.size)) best = i;
        const float largest = target->m_pShip[best]->stats.size;
        // Equal to the largest, also for a size that compares with nothing.
        do k = Rand() % 6;
        while (!alive(k) || target->m_pShip[k]->stats.size < largest || target->m_pShip[k]->stats.size > largest);
        break;
      }
      case 3: {
        if (alive(0) || alive(1) || alive(2)) {
          do k = Rand() % 3;
          while (!alive(k));
        } else {
          do k = Rand() % 6;
          while (!alive(k));
        }
        break;
      }
      default:
        do k = Rand() % 6;
        while (!alive(k));
        break;
    }
  }
  m_nTargetSlot = int8_t(k + tside);
  m_bCover = 0;
  m_nCoverSlot = -1;
  // A rear ship is covered while the ship in front of it lives: slot 4 is covered by slot 1.
  if (target->m_nKind == kKindFleet && k > 2 && IsShipAlive(target->m_pShip[k % 3])) {
    m_nCoverSlot = int8_t(k % 3 + tside);
    m_bCover = 1;
  }
  const float sgn = side == 0 ? -1.0f : 1.0f;
  // The attacker's picture flies to the covering ship if there is one, though the shot stays aimed
  // at the ship behind it.
  const int32_t aimed = (m_bCover ? m_nCoverSlot : m_nTargetSlot) % 6;
  const SlotPlace& ls = ExchangeSlotLayout[LayoutOf(shooter)][m_nAttackerSlot % 6];
  const SlotPlace& lt = ExchangeSlotLayout[LayoutOf(target)][aimed];
  // The way from the shooter's place to the target's. Between two middle front ships all offsets
  // are 0 and the way is 200; for the own side, which stands on the right, it is negated.
  float dx = 200 + ls.x - sgn * ls.slant + lt.x + sgn * lt.slant;
  if (side == 0) dx = -dx;
  m_vLunge = Vec3{dx, lt.y - ls.y, 0};
  // The panel shows an own ship in both cases: the shooter on the own side's turn and the victim
  // on the enemy's.
  if (side == 1 && m_pEngageA->m_nKind == kKindFleet)
    m_Host.StatusPanelLoadFace(ShipDataToIndex(target->m_pShip[k], 1), 0);
  m_Host.StatusPanelShow(1);
}

// Nine frames each start an explosion, then the step waits for them to burn out before it books
// the loss.
void BattleCore::ExchangeSinking() {
  if (m_nShotFrame < 9) {
    SpawnShipExplosion(m_nTargetSlot, 0, 0);
    ++m_nShotFrame;
    return;
  }
  if (IsExplosionActive()) return;
  m_Host.PlaySE(10, 3);
  const bool firstShot = m_nAttackerSlot < 6;
  UnitWork* victim = firstShot ? m_pEngageB : m_pEngageA;
  ShipData* ship = victim->m_nKind == kKindFleet ? victim->m_pShip[m_nTargetSlot % 6] : nullptr;
  if (firstShot) {
    if (m_pEngageA->m_nKind == kKindFleet) {
      const uint32_t slot = SlotOf(m_pEngageA);
      if (slot < 6) m_nKills[slot] += 1;
      m_Host.OnEnemyShipSunk();
    }
  } else if (ship) {
    CharaWork* captain = GetCaptainOfShip(ship, 1);
    if (captain) m_Host.OnOwnShipSunk(captain);
    else m_Host.Trace("Ship Destroy:Get Chara Work Error");
    // Read after the host has been told of the loss, so a loss of character 0 entered there ends
    // the game.
    if (m_Data.chara[0].lost) m_bGameOver = 1;
  }
  // A destroyed facility becomes neutral and ends the exchange at once. One with a key mark ends
  // the game as well.
  if (victim->m_nKind == kKindFacility) {
    FacilityRecord* f = victim->m_pFacility;
    f->lost = 1;
    victim->m_nSide = kSideNeutral;
    victim->m_nLaunchCount = -1;
    const uint8_t row = f->stats.classIndex;
    if (firstShot && row >= 14 && row <= 16) m_Host.RaiseEpithetEvent(6);
    if (f->keyMark) m_bGameOver = 1;
    m_nExchangeStage = 2;
    return;
  }
  // From here on the ship no longer counts as alive, so the test below sees the fleet without it.
  if (ship) ship->lost = 1;
  if (!m_bGameOver && HasLivingShips(victim)) {
    // With ships left on that side the attacker returns to its place and the turns go on.
    m_nShotStep = 9;
    m_nShotFrame = 0;
  } else {
    m_nExchangeStage = 2;
  }
}

void BattleCore::ExchangeBetweenTurns(bool hurry) {
  // Hurrying adds 60 frames, enough to pass the wait of 30 even from the opening value of -30.
  if (!m_bExchangeHeld && m_nShotFrame < 60 && hurry) m_nShotFrame += 60;
  m_nShotFrame += 1;
  m_Host.StatusPanelShow(0);
  // The hold sign pulses: the sine advances 4 degrees a frame, so its absolute value repeats every
  // 45 frames.
  const uint32_t alpha = uint32_t(std::abs(TruncI(std::sin(4.0 * m_nShotFrame * 3.14159265358979323846 / 180.0) * 255)));
  m_Host.SetHoldSign(0, alpha);
  // Stance 4 withdraws: the win goes to the enemy and the own side slides out of view.
  if (m_nStanceChoice == 4) {
    m_nWinner = 6;
    m_nHitSide = 1;
    m_nShotStep = 13;
    m_nShotFrame = 0;
    return;
  }
  const int32_t lostPct = m_Tally.shipsAtStart[1] ? m_Tally.shipsLost[1] * 100 / m_Tally.shipsAtStart[1] : 0;
  const int32_t damagePct = m_Tally.strengthAtStart[1] ? m_Tally.damageTaken[1] * 100 / m_Tally.strengthAtStart[1] : 0;
  // An enemy fleet breaks off once more than 30 percent of its ships or 50 percent of its strength
  // is gone: two ships of six are 33 percent. A facility stays to the end.
  if (m_pEngageB->m_nKind == kKindFacility || (lostPct <= 30 && damagePct <= 50 && !m_bSurrendered)) {
    // A stance chosen during the shot takes effect here, between turns, so a shot is worked out
    // with one stance.
    if (m_nStanceChoice < 4) m_pEngageA->m_nStance = m_nStanceChoice;
    if (!m_bExchangeHeld && m_nShotFrame >= 30) {
      m_nTurn = int8_t(m_nTurn + 1);
      if (m_nTurn < m_nTokens) {
        m_nShotStep = 0;
        m_nShotFrame = 0;
        // The enemy judges its strength again for each turn.
        ChooseEnemyStance();
      } else {
        m_nExchangeStage = 2;
      }
    }
    if (m_bExchangeHeld) m_Host.SetHoldSign(1, alpha);
    return;
  }
  m_nWinner = 0;
  m_nHitSide = 2;
  m_nShotStep = 13;
  m_nShotFrame = 0;
}

void BattleCore::StanceInput() {
  uint32_t h = m_nStanceHover;
  bool used = true;
  // Up and down go round the four stances, 0 up to 3, and have no effect on the withdraw button 4.
  // Right goes to 4 and left comes back to 0. With nothing lit, up starts at 0 and down at 1.
  if (m_Host.KeyPressed(kKeyUp)) h = h == 0xFF ? 0 : h == 4 ? 4 : (h + 3) % 4;
  else if (m_Host.KeyPressed(kKeyDown)) h = h == 0xFF ? 1 : h == 4 ? 4 : (h + 1) % 4;
  else if (m_Host.KeyPressed(kKeyRight)) h = 4;
  else if (m_Host.KeyPressed(kKeyLeft)) h = h == 4 ? 0 : h;
  else used = false;
  if (!m_Host.IsScriptRunning()) {
    if (used && h <= 4) {
      int32_t rect[4];
      GetStanceRect(h, rect);
      // The keys move the mouse onto the button, and the hit test below then lights it, so
      // keyboard and mouse share one hover state.
      m_Host.SetMousePos(rect[0], rect[1]);
      m_Host.PlaySE(0, 0);
    }
    uint8_t hover = 0xFF;
    for (uint8_t j = 0; j < 5; ++j) {
      int32_t rect[4];
      GetStanceRect(j, rect);
      // HitTestRect answers 0 for a hit.
      if (HitTestRect(rect, nullptr) == 0) {
        hover = j;
        break;
      }
    }
    if (hover != m_nStanceHover) m_Host.PlaySE(0, 0);
    m_nStanceHover = hover;
  }
  if ((used || m_nStanceHover != 0xFF) && m_nStanceHover <= 4 &&
      (m_Host.MouseButtonPressed(0) || m_Host.KeyPressed(kKeyEnter) || m_Host.KeyPressed(kKeyPadEnter))) {
    m_nStanceChoice = m_nStanceHover;
    m_Host.PlaySE(1, 0);
  }
}

// Called on each frame of stage 2 until the damage numbers have faded, and settles the exchange on
// the last of these calls. Winner 0 is the own side, 6 the enemy and 12 undecided.
uint32_t BattleCore::ExchangeClose() {
  UnitWork* a = m_pEngageA;
  UnitWork* b = m_pEngageB;
  const bool facility = a->m_nKind == kKindFacility || b->m_nKind == kKindFacility;
  if (m_nWinner == 12 && !facility) {
    // Undecided fights go to the side with fewer ships lost, then to the one with less damage; if
    // both are equal it stays a draw.
    if (m_Tally.shipsLost[0] != m_Tally.shipsLost[1]) m_nWinner = m_Tally.shipsLost[0] < m_Tally.shipsLost[1] ? 0 : 6;
    else if (m_Tally.damageTaken[0] != m_Tally.damageTaken[1]) m_nWinner = m_Tally.damageTaken[0] < m_Tally.damageTaken[1] ? 0 : 6;
  }
  if (IsDamageNumberActive()) {
    // Numbers age only in the turns; a hurried last turn leaves one behind.
    AgeDamageNumbers();
    return kFail;
  }
  // The parties must be parted or they would touch again at once: a fleet is pushed 3 units from a
  // facility, both sides 1.5 after a draw, and the loser alone 3 otherwise.
  if (facility) ForceUnitMove(a->m_nKind == kKindFacility ? b : a, 300);
  else if (m_nWinner == 12) {
    ForceUnitMove(a, 150);
    ForceUnitMove(b, 150);
  } else {
    ForceUnitMove(m_nWinner == 0 ? b : a, 300);
  }
  if (m_bSurrendered) {
    UnitWork* f = a->m_nKind == kKindFacility ? a : b;
    // A facility that gave up changes hands now, before it picks targets below, so it already
    // thinks for its new side.
    if (f->m_nSide == kSideOwn) {
      f->m_nSide = kSideEnemy;
      f->m_pFacility->owner = 0;
    } else if (f->m_nSide == kSideEnemy) {
      f->m_nSide = kSideOwn;
      f->m_pFacility->owner = 1;
    }
  }
  // The call also marks the record of an emptied fleet as absent.
  if (!HasLivingShips(a)) a->m_bActive = 0;
  if (!HasLivingShips(b)) b->m_bActive = 0;
  GainBattleExperience();
  // New orders after the push. An own fleet is passed over inside.
  ThinkEnemyUnit(a);
  ThinkEnemyUnit(b);
  RecomputeUnitSizes();
  RefreshLaunchDelays();
  m_bHold = 0;
  return 0;
}

// One frame of a ship exchange. Stage 0 sets it up, stage 1 runs the steps of the shots and stage
// 2 closes it; 0 comes back only from the closing call.
uint32_t BattleCore::RunShipBattle() {
  m_bHold = 1;
  UnitWork* a = m_pEngageA;
  UnitWork* b = m_pEngageB;
  if (m_nExchangeStage == 0) {
    m_nCameraX = TruncI(a->m_fX * 10000.0f);
    m_nCameraZ = TruncI(a->m_fY * 10000.0f);
    m_nStanceChoice = a->m_nStance;
    m_nStanceHover = 0xFF;
    m_nExchangeStage = 1;
    // Starts in the pause between turns with turn -1, so the first turn begins by the same path as
    // the others. Counting from -30 doubles the first pause to 60 frames.
    m_nShotStep = 12;
    m_nTurn = -1;
    m_nShotFrame = -30;
    m_bExchangeHeld = 0;
    m_Tally = ExchangeTally{};
    m_nHitSide = 0;
    m_bSurrendered = m_bSurrenderShown = m_bAttackMaterialOut = 0;
    m_nWinner = 12;
    m_vSlide = Vec3{};
    m_nTokens = 0;
    for (uint32_t t = 0; t < 2; ++t) {
      UnitWork* u = t ? b : a;
      if (u->m_nKind == kKindFacility) {
        // A facility gets a single turn, and none without firepower. A fleet gets one per living
        // ship, so four ships against three make seven turns.
        if (u->m_pFacility && u->m_pFacility->stats.firepower != 0) m_Tokens[m_nTokens++] = uint8_t(t);
      } else if (u->m_nKind == kKindFleet) {
        for (const ShipData* ship : u->m_pShip) {
          if (!IsShipAlive(ship)) continue;
          m_Tokens[m_nTokens++] = uint8_t(t);
          m_Tally.shipsAtStart[t]++;
          m_Tally.strengthAtStart[t] += ship->stats.strength.cur;
        }
      }
    }
    // Fifty random swaps mix the order of the sides. The count must be above 0 because it divides
    // the draws.
    if (m_nTokens > 0)
      for (int i = 0; i < 50; ++i) {
        int32_t x = Rand() % m_nTokens;
        int32_t y = Rand() % m_nTokens;
        uint8_t tmp = m_Tokens[x];
        m_Tokens[x] = m_Tokens[y];
        m_Tokens[y] = tmp;
      }
    ChooseEnemyStance();
    if (a->m_nKind == kKindFacility) {
      m_Host.StatusPanelSetup(2, int32_t(a->m_pFacility ? a->m_pFacility->owner : 0), 0, 20.0f, 445.0f, 0.25f, 1, 0);
      m_Host.StatusPanelLoadFace(FacilityRecordToIndex(a->m_pFacility), 0);
    } else {
      m_Host.StatusPanelSetup(1, 1, 0, 20.0f, 445.0f, 0.25f, 1, 0);
    }
    m_Host.StatusPanelShow(0);
    m_Host.SetHoldSign(0, 0);
    // A fleet with no living ship has nothing to shoot with or at.
    if ((IsFleet(a) && !CountLivingShips(a)) || (IsFleet(b) && !CountLivingShips(b))) m_nExchangeStage = 2;
    return kFail;
  }
  if (m_nExchangeStage == 2) return ExchangeClose();

  // Space stops the exchange between turns; a shot in progress runs to its end.
  if (m_Host.KeyPressed(kKeySpace)) m_bExchangeHeld = !m_bExchangeHeld;
  const bool hurry = m_Host.KeyDown(kKeyLeftCtrl) || m_Host.KeyDown(kKeyRightCtrl);
  const uint8_t stepBefore = m_nShotStep;
  auto next = [&](uint8_t step) {
    m_nShotStep = step;
    m_nShotFrame = 0;
  };
  // Steps of a shot: 0 choose the shooter, 1 step forward, 2 fly to the target, 3 and 4 clip, 5
  // the hit, 6 last words, 7 sinking, 8 surrender, 9 and 10 way back, 11 out of material, 12 pause
  // between turns, 13 a side slides away.
  switch (m_nShotStep) {
    case 0:
      ExchangeTurnStart();
      m_nShotFrame = 0;
      break;
    case 1:
      m_vShootIcon.y -= 1;
      if (++m_nShotFrame >= 21 || hurry) {
        ExchangeAim();
        next(2);
      }
      break;
    case 2:
      if (m_nShotFrame == 0) m_Host.PlaySE(7, 0);
      m_vTargetIcon.y -= 1;
      m_vShootIcon.x += m_vLunge.x / 20;
      m_vShootIcon.y += m_vLunge.y / 20;
      if (++m_nShotFrame >= 21 || hurry) {
        // Twenty-one steps of a twentieth overshoot, and hurrying stops short, so the end position
        // is set outright.
        m_vTargetIcon.y = -20;
        m_vShootIcon.x = m_vLunge.x;
        m_vShootIcon.y = -20 + m_vLunge.y;
        next(3);
      }
      break;
    case 3:
      if (m_Host.GetSetting(2) && a->m_nKind == kKindFleet) {
        char name[16];
        const bool firstShot = m_nAttackerSlot < 6;
        const ShipData* ship = firstShot ? a->m_pShip[m_nAttackerSlot % 6] : a->m_pShip[m_nTargetSlot % 6];
        const uint32_t row = ship ? ship->stats.classIndex : 0;
        // Clips are named by the own ship's class row, from 100 when it fires and from 200 when it
        // is hit: row 5 gives mv105 or mv205.
        std::snprintf(name, sizeof(name), "mv%u", (firstShot ? 100u : 200u) + row);
        m_Host.PlayClip(name, 248, 200);
        next(4);
      } else {
        next(5);
      }
      break;
    case 4:
      if (!m_Host.PollMovie()) next(5);
      break;
    case 5:
      if (++m_nShotFrame >= 11 || hurry) {
        SpawnShipExplosion(m_nTargetSlot, 1, 0);
        m_Host.PlaySE(8, 1);
        // Cleared here too, because a facility's shot does not go through SpendShotMaterial and
        // would leave an old flag standing.
        m_bAttackMaterialOut = 0;
        bool sunk = false, surrenderNow = false;
        if (m_nEngageType == kEngageFacility) {
          uint32_t r = FireSpecialUnitShot(m_nAttackerSlot, m_nTargetSlot, uint32_t(m_bCover));
          if (r == 1) {
            m_bSurrendered = 1;
            // Later hits may report the surrender again; the script for it runs once.
            if (!m_bSurrenderShown) {
              m_bSurrenderShown = 1;
              surrenderNow = true;
            }
          }
          sunk = r == 2;
        } else {
          sunk = FireShipShot(m_nAttackerSlot, m_nTargetSlot, uint32_t(m_bCover)) != 0;
        }
        // An own ship's captain speaks before the ship goes down; other targets go straight to
        // sinking.
        if (sunk) next(m_nAttackerSlot >= 6 && a->m_nKind == kKindFleet ? 6 : 7);
        else next(surrenderNow ? 8 : 9);
      }
      break;
    case 6:
      if (m_nShotFrame == 0) {
        RunBattleScript(kEventShipSunk, GetCaptainIndexOfShip(a->m_pShip[m_nTargetSlot % 6], 1));
        m_nShotFrame = 1;
      } else if (!m_Host.IsScriptRunning()) {
        m_Host.SetAutoAdvance(0);
        next(7);
      }
      break;
    case 7:
      ExchangeSinking();
      break;
    case 8:
      if (m_nShotFrame == 0) {
        // The variant of the text follows the facility's class row and side. The side changes only
        // in ExchangeClose, so here it is still that of the old owner.
        UnitWork* f = a->m_nKind == kKindFacility ? a : b;
        const uint8_t row = f->m_pFacility ? f->m_pFacility->stats.classIndex : 0;
        uint32_t v = 1;
        if (row >= 17 && row <= 19) v = f->m_nSide == kSideOwn ? 2 : 3;
        else if (row == 20) v = 4;
        m_Host.SetScriptVar(19, v);
        m_Host.SetAutoAdvance(1);
        m_Host.RequestScript("STsurr.bin");
        m_nShotFrame = 1;
      } else if (!m_Host.IsScriptRunning()) {
        m_Host.SetAutoAdvance(0);
        next(9);
      }
      break;
    case 9:
      if (m_nShotFrame == 0) {
        m_Host.PlaySE(7, 0);
        m_Host.StatusPanelShow(0);
      }
      m_vTargetIcon.y += 1;
      m_vShootIcon.x -= m_vLunge.x / 20;
      m_vShootIcon.y -= m_vLunge.y / 20;
      if (++m_nShotFrame >= 21 || hurry) {
        m_vTargetIcon.y = 0;
        m_vShootIcon.x = 0;
        m_vShootIcon.y = -20;
        // With the target cleared the shot is over. The attacker's slot stays until it has stepped
        // back.
        m_nTargetSlot = m_nCoverSlot = -1;
        next(10);
      }
      break;
    case 10:
      m_vShootIcon.y += 1;
      if (++m_nShotFrame >= 21 || hurry) {
        m_vShootIcon.y = 0;
        m_nAttackerSlot = -1;
        // The captain's report about the last material waits until the ship is back in place.
        next(m_bAttackMaterialOut ? 11 : 12);
      }
      break;
    case 11:
      if (m_nShotFrame == 0) {
        RunBattleScript(kEventMaterialOut, m_nEventChara);
        m_nShotFrame = 1;
      } else if (!m_Host.IsScriptRunning()) {
        m_Host.SetAutoAdvance(0);
        next(12);
      }
      break;
    case 12:
      ExchangeBetweenTurns(hurry);
      break;
    case 13:
      // One side slides 40 pixels a frame for 31 frames, 1240 in all.
      m_vSlide.x += m_nHitSide == 1 ? 40.0f : -40.0f;
      if (++m_nShotFrame >= 31) m_nExchangeStage = 2;
      break;
    default:
      m_nExchangeStage = 2;
      break;
  }
  (void)stepBefore;
  // Stances can be chosen during any step, but only when an own fleet fights.
  if (a->m_nKind == kKindFleet) StanceInput();
  const uint32_t hr = m_Host.StatusPanelFrameMove();
  AgeDamageNumbers();
  (void)hr;
  return kFail;
}

// ============================================================ arms strike

void BattleCore::StrikeDefence(UnitWork* salvo, UnitWork* target) {
  // Decides the fate of each missile before it is shown: which are shot down and which ship each
  // of the others is aimed at. The number is held to what the array takes.
  int32_t n = salvo->m_nArms < 0 ? 0 : salvo->m_nArms > int32_t(kMaxMissiles) ? int32_t(kMaxMissiles) : salvo->m_nArms;
  m_nMissiles = n;
  for (int32_t i = 0; i < n; ++i) {
    m_Missiles[i] = MissileWork{};
    m_Missiles[i].active = 1;
    m_Missiles[i].notShotDown = 1;
  }
  auto drawShots = [&](int32_t pool, int32_t cap) {
    if (pool <= 0) return 0;
    // The mean of three draws below the pool, so results gather in the middle: a pool of 30 gives
    // 0 to 29, mostly around 14. It cannot exceed the missiles there are.
    int32_t s = (Rand() % pool + Rand() % pool + Rand() % pool) / 3;
    return s > cap ? cap : s;
  };
  int8_t list[12];
  int32_t len = 0;
  auto shuffle = [&]() {
    if (len == 0) return;
    for (int i = 0; i < 50; ++i) {
      int32_t x = Rand() % len;
      int32_t y = Rand() % len;
      int8_t t = list[x];
      list[x] = list[y];
      list[y] = t;
    }
  };
  const bool facility = target->m_nKind == kKindFacility;
  // In close formation all ships defend together with their summed anti-arms fire. In open
  // formation, further down, each ship shoots only at the missiles aimed at itself.
  if (target->m_bClose || facility) {
    int32_t pool = 0;
    if (facility) pool = target->m_pFacility ? target->m_pFacility->stats.antiArmsFire : 0;
    else
      for (const ShipData* ship : target->m_pShip)
        if (IsShipAlive(ship)) pool += ship->stats.antiArmsFire;
    const int32_t shot = drawShots(pool, n);
    for (int32_t i = 0; i < shot; ++i) m_Missiles[i].notShotDown = 0;
    if (facility) {
      // The facility is target 1, the slot it uses in the exchange.
      list[len++] = 1;
    } else {
      for (int8_t k = 0; k < 6; ++k) {
        if (!IsShipAlive(target->m_pShip[k])) continue;
        // Front ships are entered twice and so draw twice the missiles: six living ships make nine
        // entries, two for each front ship.
        list[len++] = k;
        if (k < 3) list[len++] = k;
      }
    }
    shuffle();
    // A fleet with no living ship leaves every missile without a target.
    for (int32_t i = shot, j = 0; i < n; ++i, ++j) m_Missiles[i].target = len ? list[j % len] : -1;
    return;
  }
  for (int8_t k = 0; k < 6; ++k)
    if (IsShipAlive(target->m_pShip[k])) list[len++] = k;
  shuffle();
  int32_t aimed[6] = {};
  // Missiles are dealt round the shuffled list, so ships get equal numbers to within one.
  for (int32_t i = 0; i < n; ++i) {
    m_Missiles[i].target = len ? list[i % len] : -1;
    if (m_Missiles[i].target >= 0) aimed[m_Missiles[i].target]++;
  }
  for (int k = 0; k < 6; ++k) {
    if (aimed[k] == 0) continue;
    // A ship is reached here only if a missile was aimed at it, which means it was alive and
    // present.
    int32_t shot = drawShots(target->m_pShip[k]->stats.antiArmsFire, aimed[k]);
    for (int32_t i = 0; i < n && shot > 0; ++i)
      if (m_Missiles[i].target == k && m_Missiles[i].notShotDown) {
        m_Missiles[i].notShotDown = 0;
        --shot;
      }
  }
}

// The flights only show what StrikeDefence has decided. The salvo comes in from its own side of
// the screen: from the right when it is A, from the left when it is B.
void BattleCore::SetupMissileFlights() {
  const bool salvoFirst = m_pEngageA && m_pEngageA->m_nKind == kKindArms;
  const UnitWork* target = salvoFirst ? m_pEngageB : m_pEngageA;
  const float x0 = salvoFirst ? 330.0f : 530.0f;
  const int32_t dir = salvoFirst ? -1 : 1;
  // A close fleet takes less room, so its missiles end in a smaller area.
  const bool close = target && target->m_bClose;
  const int32_t wx = close ? 200 : 250, wy = close ? 124 : 180;
  for (int32_t i = 0; i < m_nMissiles; ++i) {
    MissileWork& m = m_Missiles[i];
    if (!m.active) continue;
    const float sx = 400.0f + float(Rand() % 200 + 400) * float(-dir);
    const float sy = float(Rand() % 200 + 200);
    const float ey = float(276 + Rand() % wy - wy / 2);
    int32_t frames = Rand() % 20 + 60;
    float ex;
    // A missile that was shot down ends in the middle, between x 350 and 449, and 20 frames
    // sooner.
    if (!m.notShotDown) {
      ex = float(Rand() % 100) + 350.0f;
      frames -= 20;
    } else {
      ex = float((Rand() % wx) * dir) + x0;
    }
    m.x = sx;
    m.y = sy;
    // The step is the way divided by the frames, so the missile stands on its end point when
    // framesLeft reaches 0.
    m.dx = (ex - sx) / float(frames);
    m.dy = (ey - sy) / float(frames);
    m.framesLeft = frames;
  }
}

void BattleCore::StrikeDamage(UnitWork* target, bool targetFirst) {
  // -1 marks a slot that no missile has hit, which later shows no number. It is also where the sum
  // begins, so the first hit does one less: with a fire of 50 and an evasion of 0.2 it gives 39,
  // the second 79.
  int32_t d[6] = {-1, -1, -1, -1, -1, -1};
  const bool facility = target->m_nKind == kKindFacility;
  const ClassStats* arms = m_pTables ? &m_pTables->classes.rows[kArmsClassRow].stats : nullptr;
  const float armsSize = arms ? arms->size : 0.0f;
  const float fire = arms ? float(arms->firepower) : 0.0f;
  for (int32_t i = 0; i < m_nMissiles; ++i) {
    const MissileWork& m = m_Missiles[i];
    if (!m.notShotDown) continue;
    const int32_t k = m.target;
    if (k < 0 || k > 5 || (!facility && !target->m_pShip[k])) {
      char text[32];
      std::snprintf(text, sizeof(text), "ShipData Null (%d)", int(k));
      m_Host.Trace(text);
      continue;
    }
    const float v = facility ? std::cbrt(kFacilitySize) : std::cbrt(target->m_pShip[k]->stats.size);
    // A large target is hit more often: the cube roots of both sizes are set against each other.
    if (!WinsContest(v, std::cbrt(armsSize))) continue;
    float r = 0;
    const CharaWork* e = facility ? nullptr : GetCaptainOfShip(target->m_pShip[k], targetFirst ? 1 : 0);
    if (!e) m_Host.Trace("Chara Address Null");
    else r = EvasionDraws(e, "Error!! Space is Zero") / 300.0f;
    // An evasion above 1 would give back strength, so the sum is held at 0.
    int32_t sum = TruncI(float(d[k]) + fire - fire * r);
    d[k] = sum < 0 ? 0 : sum;
  }
  // Stands for nobody to speak; the loop below replaces it when an own ship is destroyed.
  m_nEventChara = kEventNone;
  const int32_t offset = targetFirst ? 0 : 6;
  if (facility) {
    FacilityRecord* f = target->m_pFacility;
    if (!f) return;
    // The facility's hits are gathered under slot 1. A value of -1 means it was not hit and
    // nothing is booked.
    int32_t damage = d[1] < f->stats.strength.cur ? d[1] : f->stats.strength.cur;
    if (damage >= 0) {
      f->stats.strength.cur = uint16_t(f->stats.strength.cur - damage);
      SpawnShipDamageNumber(1 + offset, damage, 1);
    }
    return;
  }
  int32_t best = -1;
  for (int k = 0; k < 6; ++k) {
    ShipData* ship = target->m_pShip[k];
    if (!IsShipAlive(ship)) continue;
    int32_t damage = d[k] < ship->stats.strength.cur ? d[k] : ship->stats.strength.cur;
    if (damage < 0) continue;
    ship->stats.strength.cur = uint16_t(ship->stats.strength.cur - damage);
    SpawnShipDamageNumber(k + offset, damage, 1);
    // Of the own ships brought to 0 the captain with the best 100 * affection + morale will speak.
    // The ship itself is not marked lost yet; StrikeSinking does that after the explosions.
    if (targetFirst && ship->stats.strength.cur == 0) {
      const CharaWork* c = GetCaptainOfShip(ship, 1);
      if (!c) continue;
      const int32_t score = c->morale + 100 * c->affection;
      if (score > best) {
        m_nEventChara = uint8_t(CharaWorkToIndex(c, 1));
        best = score;
      }
    }
  }
}

void BattleCore::StrikeSinking(UnitWork* target, bool targetFirst) {
  if (target->m_nKind == kKindFacility) {
    FacilityRecord* f = target->m_pFacility;
    // Acts only on a facility worn down to 0. It turns neutral and its pending launch is dropped.
    if (!f || f->stats.strength.cur != 0 || !target->m_bActive) return;
    const uint8_t row = f->stats.classIndex;
    if (target->m_nSide == kSideEnemy && row >= 14 && row <= 16) m_Host.RaiseEpithetEvent(6);
    f->lost = 1;
    target->m_nSide = kSideNeutral;
    target->m_nLaunchCount = -1;
    return;
  }
  (void)targetFirst;
  for (ShipData* ship : target->m_pShip) {
    // Picks the ships that still count as alive but have no strength left, so a ship is booked as
    // lost only once.
    if (!IsShipAlive(ship) || ship->stats.strength.cur != 0) continue;
    ship->lost = 1;
    if (target->m_nSide == kSideEnemy) {
      m_Host.OnEnemyShipSunk();
    } else {
      CharaWork* captain = GetCaptainOfShip(ship, 1);
      if (captain) m_Host.OnOwnShipSunk(captain);
      else m_Host.Trace("Ship Destroy:Get Chara Work Error");
      if (m_Data.chara[0].lost) m_bGameOver = 1;
    }
  }
}

// One frame of an arms strike, answering 0 when it is over. Steps: 0 decides hits, 1 flies the
// missiles, 2 books the damage, 3 is the speech, 4 the explosions and sinking, 5 the rest before
// the field returns.
uint32_t BattleCore::RunArmsBattle() {
  UnitWork* salvo = m_pEngageA->m_nKind == kKindArms ? m_pEngageA : m_pEngageB;
  UnitWork* target = salvo == m_pEngageA ? m_pEngageB : m_pEngageA;
  const bool targetFirst = target == m_pEngageA;
  m_Host.StatusPanelShow(0);
  if (m_nExchangeStage == 0) {
    m_nExchangeStage = 1;
    m_nShotStep = 0;
    m_nShotFrame = 0;
    m_bExchangeHeld = 0;
    for (MissileWork& m : m_Missiles) m = MissileWork{};
    return kFail;
  }
  switch (m_nShotStep) {
    case 0:
      StrikeDefence(salvo, target);
      SetupMissileFlights();
      m_nShotStep = 1;
      break;
    case 1: {
      bool any = false;
      for (int32_t i = 0; i < m_nMissiles; ++i) {
        MissileWork& m = m_Missiles[i];
        if (!m.active) continue;
        m.x += m.dx;
        m.y += m.dy;
        // An explosion marks the end of each flight, shot down or not.
        if (--m.framesLeft <= 0) {
          SpawnExplosion(m.x, m.y, 0.3f, 0);
          m.active = 0;
        } else {
          any = true;
        }
      }
      if (!any) {
        m_nShotStep = 2;
        m_nShotFrame = 0;
      }
      break;
    }
    case 2:
      if (m_nShotFrame == 0) {
        StrikeDamage(target, targetFirst);
        m_nShotFrame = 1;
      } else if (!IsDamageNumberActive()) {
        // Waits for the numbers to fade. The speech step is entered only if StrikeDamage named a
        // captain.
        m_nShotStep = m_nEventChara != kEventNone ? 3 : 4;
        m_nShotFrame = 0;
      }
      break;
    case 3:
      if (m_nShotFrame == 0) {
        RunBattleScript(kEventShipSunk, m_nEventChara);
        m_nShotFrame = 1;
      } else if (!m_Host.IsScriptRunning()) {
        m_Host.SetAutoAdvance(0);
        m_nShotStep = 4;
        m_nShotFrame = 0;
      }
      break;
    case 4: {
      m_nShotFrame += 1;
      // Nine frames of explosions for whatever stands at strength 0, then the losses are booked
      // once they have burnt out.
      if (m_nShotFrame <= 9) {
        const int32_t offset = targetFirst ? 0 : 6;
        if (target->m_nKind == kKindFleet) {
          for (int k = 0; k < 6; ++k)
            if (IsShipAlive(target->m_pShip[k]) && target->m_pShip[k]->stats.strength.cur == 0)
              SpawnShipExplosion(k + offset, 0, 1);
        } else if (target->m_bActive && target->m_pFacility && target->m_pFacility->stats.strength.cur == 0) {
          SpawnShipExplosion(1 + offset, 0, 0);
        }
      } else if (!IsExplosionActive()) {
        StrikeSinking(target, targetFirst);
        m_nShotStep = 5;
        m_nShotFrame = 0;
      }
      break;
    }
    default:
      m_nShotFrame += 1;
      // Ctrl ends the closing rest of 60 frames.
      if (m_Host.KeyDown(kKeyLeftCtrl) || m_Host.KeyDown(kKeyRightCtrl)) m_nShotFrame = 60;
      if (m_nShotFrame >= 60) {
        // The salvo is used up whatever it hit.
        salvo->m_bActive = 0;
        if (!HasLivingShips(target)) target->m_bActive = 0;
        for (MissileWork& m : m_Missiles) m.active = m.notShotDown = 0;
        RecomputeUnitSizes();
        m_bHold = 0;
        return 0;
      }
      break;
  }
  AgeDamageNumbers();
  return kFail;
}

// ============================================================ movement and AI

float BattleCore::StepOf(const UnitWork* unit) const {
  // A close fleet is slowed by its total size, an open one only by its largest ship, so open
  // formation is faster.
  const float size = unit->m_bClose ? (unit->m_pUnit ? unit->m_pUnit->sizeTotal : 0.0f) : unit->m_fSize;
  const float c = std::cbrt(size);
  if (c == 0) return 0;
  // Speed falls with the cube root of size: a salvo of 27 moves about 0.031 per frame and a close
  // fleet of total size 1000 about 0.0093.
  const float step = 0.7f * (800.0f / c) / 6000.0f;
  // Sizes come from saved data: a speed that is no number stands still.
  return std::isfinite(step) && step > 0 ? step : 0.0f;
}

// Also drops a planned retreat, since a unit that follows is not heading for a way out.
void BattleCore::Follow(UnitWork* unit, UnitWork* target) {
  unit->m_pFollow = target;
  unit->m_nMoveMode = 2;
  unit->m_nRetreatSector = 0;
}

void BattleCore::RearmIfFar(UnitWork* unit, UnitWork* target, float d2) {
  // After a launch the enemy may not fire at the same target again until the two have been more
  // than 4 units apart. Entries 0 to 5 stand for fleets and 6 for the facility.
  if (d2 <= 16.0f) return;
  if (target->m_nKind == kKindFacility) unit->m_bMayLaunch[6] = 1;
  else if (target->m_nKind == kKindFleet) unit->m_bMayLaunch[target->m_nIndex % 6] = 1;
}

// Takes a fleet off the battlefield through a sector. Its record remembers the sector as the link
// it came by, which places it in its next battle.
void BattleCore::LeaveField(UnitWork* unit, int8_t sector) {
  const uint32_t slot = SlotOf(unit);
  unit->m_bActive = 0;
  unit->m_bWithdrawing = 1;
  if (m_bFollow && m_nSelected == int32_t(slot)) m_bFollow = 0;
  if (unit->m_pUnit) {
    unit->m_pUnit->withdrew = 1;
    unit->m_pUnit->lastLink = uint8_t(sector);
  }
  if (unit->m_nSide == kSideOwn) {
    // The own captains lose 5 morale. For an enemy the number of fleets gone to that sector goes
    // up instead, which closes the sector for others at 6.
    AdjustCaptainsMorale(unit, -5);
    m_Host.UnitPanelSetSlotState(slot, 2);
  } else {
    uint8_t& n = m_Data.battle.enemyTargets[sector];
    if (n < 255) ++n;
  }
}

void BattleCore::MoveBattleUnits() {
  if (m_bPaused || m_bHold) return;
  // The attackers per own fleet are counted afresh each frame as the enemy fleets choose their
  // targets in turn.
  for (uint8_t& n : m_nAttackers) n = 0;
  for (uint32_t slot = 0; slot < 12; ++slot) {
    UnitWork* u = GetSelectUnitWorkAddress(int32_t(slot));
    if (!u->m_bActive) continue;
    const bool own = slot < 6;
    // A target that has gone leaves its follower standing until it gets a new order.
    if (u->m_nMoveMode == 2 && (!u->m_pFollow || !u->m_pFollow->m_bActive)) u->m_nMoveMode = 0;
    if (u->m_nMoveMode != 0) {
      const float tx = u->m_nMoveMode == 1 ? u->m_fDestX : u->m_pFollow->m_fX;
      const float ty = u->m_nMoveMode == 1 ? u->m_fDestY : u->m_pFollow->m_fY;
      const float dx = tx - u->m_fX, dy = ty - u->m_fY;
      const float len = std::sqrt(dx * dx + dy * dy);
      const float step = StepOf(u);
      // The whole step is taken only while it does not pass the target; otherwise the unit is set
      // onto it.
      if (len > 0 && step <= len) {
        u->m_fX += dx / len * step;
        u->m_fY += dy / len * step;
      } else {
        // Also a move of no length arrives, instead of dividing by it.
        u->m_fX = tx;
        u->m_fY = ty;
        u->m_nMoveMode = 0;
        // An own fleet reports its arrival once in the battle.
        if (own && !m_bEventDone[slot][kEventArrival]) {
          RaiseEvent(kEventArrival, u);
          m_bEventDone[slot][kEventArrival] = 1;
        }
      }
      int8_t s = u->m_nRetreatSector;
      bool left = false;
      if (s > 0 && s <= 6) {
        // An enemy gives up a sector that six fleets have already taken and chooses another when
        // it next thinks.
        if (!own && m_Data.battle.enemyTargets[s] >= 6) {
          u->m_nRetreatSector = 0;
        } else if (GetHexSector(u->m_fX, u->m_fY, 1) == s) {
          // An own fleet leaves in two stages: the first frame in the sector raises the event, and
          // the next one after it takes the fleet away.
          if (own && !u->m_bWithdrawing) {
            RaiseEvent(kEventWithdraw, u);
            m_bEventDone[slot][kEventWithdraw] = 1;
            m_bEventDone[slot][kEventArrival] = 1;
            // The move may have ended on this very frame. The mode is set again so that this block
            // is entered once more and the fleet really leaves; the arrival was marked above so
            // that it is not announced on the way out.
            u->m_nMoveMode = 1;
            u->m_bWithdrawing = 1;
          } else {
            LeaveField(u, s);
            left = true;
          }
        }
      }
      if (left) continue;
      u->m_fHeading = std::atan2(dy, dx);
    }
    // Orders come before LaunchArms, so an order given here counts its first frame at once.
    if (own && u->m_bAutoIntercept) InterceptArms(u);
    if (!own) ThinkEnemyUnit(u);
    // LaunchArms answers 0 only when a salvo went off, so the report comes with the launch that
    // used the last arms.
    if (LaunchArms(u) == 0 && own && GetUnitValue(u, 2) == 0.0f && !m_bEventDone[slot][kEventArmsOut]) {
      RaiseEvent(kEventArmsOut, u);
      m_bEventDone[slot][kEventArmsOut] = 1;
    }
  }
  if (m_FacilityUnit.m_bActive && m_FacilityUnit.m_nSide != kSideNeutral) {
    ThinkEnemyUnit(&m_FacilityUnit);
    LaunchArms(&m_FacilityUnit);
  }
}

void BattleCore::ThinkEnemyUnit(UnitWork* unit) {
  // Serves enemy fleets and a facility of either side. Own fleets are the player's, and salvos and
  // neutral facilities have no orders.
  if (!unit || !unit->m_bActive || unit->m_nKind == kKindArms || unit->m_nSide == kSideNeutral) return;
  if (unit->m_nKind == kKindFleet && unit->m_nSide != kSideEnemy) return;
  UnitWork* target = nullptr;
  uint32_t rule = 0;
  if (unit->m_nKind == kKindFleet) {
    uint8_t mode = unit->m_pUnit ? unit->m_pUnit->aiMode : 0;
    bool retreat = mode == 4 || mode == 5;
    // Modes 2 and 3 hunt fleets while fit, 4 and 5 retreat, and the others go for the own side's
    // facility first.
    if (mode == 2 || mode == 3) {
      const uint32_t living = CountLivingShips(unit);
      // With less than 2 attack material per ship the fleet turns to mode 4 for good, since the
      // record keeps it.
      if (GetUnitValue(unit, 8) < 2.0f) {
        mode = 4;
        if (unit->m_pUnit) unit->m_pUnit->aiMode = 4;
        retreat = true;
      } else if (3 * int32_t(living) > 2 * unit->m_nStartShips) {
        ChooseAttackTarget(unit);
        // One or two ships left look for the nearest enemy fleet with at most four, so that both
        // fit into six slots when they meet. This replaces the attack order just given.
        if (living < 3) {
          UnitWork* join = nullptr;
          float best = 99999.0f;
          for (UnitWork& other : m_EnemyUnits) {
            if (&other == unit || !other.m_bActive || CountLivingShips(&other) > 4) continue;
            float d2 = GetUnitDistance(unit, &other, 0);
            if (d2 < best) {
              best = d2;
              join = &other;
            }
          }
          if (join) Follow(unit, join);
        }
      } else {
        retreat = true;
      }
    }
    if (retreat) {
      // A sector is chosen once and kept, so the fleet does not change its way on each frame.
      if (unit->m_nRetreatSector == 0) ChooseRetreatPoint(unit);
    } else if (!(mode == 2 || mode == 3)) {
      unit->m_bClose = 1;
      if (m_FacilityUnit.m_bActive && m_FacilityUnit.m_nSide == kSideOwn) Follow(unit, &m_FacilityUnit);
      else ChooseAttackTarget(unit);
      unit->m_nRetreatSector = 0;
    }
    // Weak anti-arms fire, below 7 per ship, calls for close formation, where the ships defend
    // together.
    if (mode != 1) unit->m_bClose = GetUnitValue(unit, 4) < 7.0f ? 1 : 0;
    // A fleet that follows nobody has nothing to launch at.
    if (unit->m_nMoveMode != 2 || !unit->m_pFollow) return;
    target = unit->m_pFollow;
    rule = mode;
  } else {
    UnitWork* fleets = unit->m_nSide == kSideOwn ? m_EnemyUnits : m_OwnUnits;
    float best = 99999.0f;
    for (int s = 0; s < 6; ++s) {
      UnitWork& f = fleets[s];
      if (!f.m_bActive) continue;
      const float d2 = GetUnitDistance(unit, &f, 0);
      // Checked for every fleet, not just the nearest, so permissions come back as soon as a fleet
      // is far enough away.
      RearmIfFar(unit, &f, d2);
      if (d2 < best) {
        best = d2;
        target = &f;
      }
    }
    if (!target) return;
    rule = 0;
  }
  const float d2 = GetUnitDistance(unit, target, 0);
  auto permission = [&]() {
    if (target->m_nKind == kKindFacility) return unit->m_bMayLaunch[6];
    if (target->m_nKind == kKindFleet) return unit->m_bMayLaunch[target->m_nIndex % 6];
    return 0;
  };
  auto tryLaunch = [&](int32_t a, int32_t limit) {
    // Offers at most what exceeds half the starting arms: with 40 at the start and 36 left, 16.
    // Fewer are tried until the countdown fits the limit, and an order that is too slow is
    // cancelled with -1.
    for (int32_t n = FastestCount(unit, a - unit->m_nStartArms / 2, a, limit); n >= 1; --n) {
      if (n > 1 && FirstAllotment(unit, n, a) * 60 > limit) continue;  // too slow, whatever follows
      DistributeArms(unit, n, a);
      if (unit->m_nLaunchDelay <= limit) {
        unit->m_pArmsTarget = target;
        return;
      }
      unit->m_nLaunchCount = -1;
    }
  };
  switch (rule) {
    case 2:
    case 3:
      // Mode 2 does not fire at a facility; mode 3 does.
      if (rule == 2 && target->m_nKind == kKindFacility) return;
      if (unit->m_nMoveMode == 2 && unit->m_nLaunchCount < 0 && target->m_nSide == kSideOwn) {
        const int32_t a = TruncI(GetUnitValue(unit, 2));
        // Needs more than three tenths of the starting arms, a target within 4 units and
        // permission. A limit of 600 frames allows ten missiles from one ship.
        if (a > 3 * unit->m_nStartArms / 10 && d2 < 16.0f && permission()) tryLaunch(a, 600);
      }
      return;
    case 4:
    case 5:
      InterceptArms(unit);
      return;
    default:
      if (target->m_nKind == kKindFleet && target->m_nSide != unit->m_nSide && unit->m_nLaunchCount < 0) {
        const int32_t a = TruncI(GetUnitValue(unit, 2));
        // The default rule is stricter, with more than half the arms left and a countdown of at
        // most 300 frames, five missiles from one ship.
        if (a > unit->m_nStartArms / 2 && d2 < 16.0f && permission()) tryLaunch(a, 300);
      }
      InterceptArms(unit);
      return;
  }
}

void BattleCore::ChooseAttackTarget(UnitWork* unit) {
  UnitWork* nearest = nullptr;
  UnitWork* second = nullptr;
  // Keeps the two nearest own fleets, so there is a second choice when the first is crowded.
  float dn = 99999.0f, ds = 99999.0f;
  if (!unit->m_bWithdrawing) {
    for (UnitWork& own : m_OwnUnits) {
      if (!own.m_bActive) continue;
      const float d2 = GetUnitDistance(unit, &own, 0);
      if (d2 < dn) {
        second = nearest;
        ds = dn;
        nearest = &own;
        dn = d2;
      } else if (d2 < ds || d2 == dn) {
        second = &own;
        ds = d2;
      }
      RearmIfFar(unit, &own, d2);
    }
  }
  unit->m_pFollow = nullptr;
  const bool ownFacility = m_FacilityUnit.m_bActive && m_FacilityUnit.m_nSide == kSideOwn;
  UnitWork* chosen = second;
  // The nearest is taken while fewer than four fleets are after it, or when there is nothing else
  // to go for.
  if (nearest && (m_nAttackers[nearest->m_nIndex % 6] < 4 || (!second && !ownFacility))) chosen = nearest;
  if (chosen) {
    uint8_t& n = m_nAttackers[chosen->m_nIndex % 6];
    if (n < 255) ++n;
    Follow(unit, chosen);
    return;
  }
  // Reached with no fleet to attack, or with the only one crowded while the own side's facility
  // stands.
  if (ownFacility) {
    Follow(unit, &m_FacilityUnit);
    RearmIfFar(unit, &m_FacilityUnit, GetUnitDistance(unit, &m_FacilityUnit, 0));
  } else {
    unit->m_nMoveMode = 0;
  }
}

void BattleCore::ChooseRetreatPoint(UnitWork* unit) {
  int32_t s = unit->m_pUnit ? unit->m_pUnit->retreatLink : 0;
  if (s > 6) s = 0;  // a stored link beyond the six counts as none
  if (s == 0) {
    const uint8_t mode = unit->m_pUnit ? unit->m_pUnit->aiMode : 0;
    // Mode 5 goes for the own side's facility instead of a way out.
    if (mode == 5 && m_FacilityUnit.m_bActive && m_FacilityUnit.m_nSide == kSideOwn) {
      Follow(unit, &m_FacilityUnit);
      return;
    }
    float best = 99999.0f;
    for (int k = 0; k < 6; ++k) {
      const float a = float(60 * k) * kDeg;
      // Compares the middles of the six sides, 7 units from the centre: k = 0 is (0, 7), sector 1,
      // and k = 1 about (-6.1, 3.5), sector 2.
      const float d2 = GetPointDistance(unit->m_fX, unit->m_fY, -7.0f * std::sin(a), 7.0f * std::cos(a), 0);
      if (d2 < best) {
        best = d2;
        s = k + 1;
      }
    }
    if (s == 0) s = 1;
  }
  const BattleRequest& req = m_Data.battle;
  // A sector is open with a link and fewer than six enemy fleets gone there; 0 is the hex itself
  // and does not count.
  auto open = [&](int32_t t) { return t != 0 && req.enemyTargets[t] <= 5 && req.linkExists[t] != 0; };
  if (req.enemyTargets[s] > 5 || req.linkExists[s] == 0) {
    // The search starts with the sector before the wanted one and goes upwards from there.
    int32_t t = s - 1;
    bool found = false;
    for (int tries = 0; tries < 6; ++tries) {
      t = ((t % 7) + 7) % 7;
      if (open(t)) {
        found = true;
        break;
      }
      t += 1;
    }
    if (!found) {
      // Every way out is closed: stand, and look again on a later frame.
      unit->m_nMoveMode = 0;
      unit->m_nRetreatSector = 0;
      return;
    }
    s = t;
  }
  const float a = float(s - 1) * 60.0f * kDeg;
  for (int tries = 0; tries < 1000; ++tries) {
    const float l = float(Rand() % 800) / 100.0f - 4.0f;
    // Draws a point up to 1 unit beyond the hex's side and turns it to the chosen sector, again
    // and again until it really lies there. The limit of 1000 keeps a failed search from hanging
    // the frame.
    const float r = float(Rand() % 100) / 100.0f + kHexHalfHeight;
    const float x = l * std::cos(a) - r * std::sin(a);
    const float y = r * std::cos(a) + l * std::sin(a);
    if (GetHexSector(x, y, 1) == s) {
      unit->m_fDestX = x;
      unit->m_fDestY = y;
      unit->m_nMoveMode = 1;
      unit->m_nRetreatSector = int8_t(s);
      return;
    }
  }
  // With sector 0 the fleet is asked to choose again when it next thinks.
  unit->m_nMoveMode = 0;
  unit->m_nRetreatSector = 0;
}

void BattleCore::InterceptArms(UnitWork* unit) {
  // A unit already aiming at a salvo is left alone.
  if (unit->m_pArmsTarget && unit->m_pArmsTarget->m_nKind == kKindArms) return;
  for (ArmsWork& salvo : m_ArmsWorks) {
    // A marked salvo already has a launch against it.
    if (!salvo.m_bActive || salvo.m_bMarked || salvo.m_nSide == unit->m_nSide) continue;
    // Salvos within 3 units are answered.
    if (GetUnitDistance(unit, &salvo, 0) >= 9.0f) continue;
    const int32_t a = TruncI(GetUnitValue(unit, 2));
    const int32_t before = unit->m_nLaunchCount;
    // The missiles must be ready within a minute mark of 60 frames: at once means 60, and a count
    // of 130 already run allows up to 180.
    const int32_t window = before < 0 ? 60 : (before / 60 + 1) * 60;
    for (int32_t n = FastestCount(unit, a, a, window); n >= 1; --n) {
      if (n > 1 && FirstAllotment(unit, n, a) * 60 > window) continue;
      DistributeArms(unit, n, a);
      if (unit->m_nLaunchDelay <= window) {
        unit->m_pArmsTarget = &salvo;
        salvo.m_bMarked = 1;
        // DistributeArms starts the count at 0, so the frames already waited are put back.
        if (before >= 0) unit->m_nLaunchCount = before;
        break;
      }
      unit->m_nLaunchCount = -1;
    }
  }
}

int32_t BattleCore::FirstAllotment(const UnitWork* unit, int32_t count, int32_t total) const {
  // A facility launches its missiles as one lot, so the lot is the allotment.
  if (unit->m_nKind != kKindFleet) return count;
  int32_t best = -1;
  float bestShare = 0;
  for (int k = 0; k < 6; ++k) {
    if (!IsShipAlive(unit->m_pShip[k])) continue;
    const float share = total != 0 ? float(unit->m_pShip[k]->stats.arms.cur) / float(total) : 0.0f;
    if (best < 0 || share > bestShare) {
      best = k;
      bestShare = share;
    }
  }
  if (best < 0 || !(bestShare > 0.0f)) return 0;
  // The share of the count, rounded up. Taking off a tiny amount first keeps exact results: 30
  // arms of 60 and a count of 10 give 4 + 1 = 5, not 6.
  int32_t give = TruncI((bestShare - 0.000001f) * float(count)) + 1;
  if (give > unit->m_pShip[best]->stats.arms.cur) give = unit->m_pShip[best]->stats.arms.cur;
  return give > count ? count : give;
}

int32_t BattleCore::FastestCount(const UnitWork* unit, int32_t from, int32_t total, int32_t limit) const {
  // The first allotment grows with the count: every count above the one
  // found here would be tried and cancelled.
  if (from <= 1 || FirstAllotment(unit, from, total) * 60 <= limit) return from;
  int32_t lo = 1, hi = from - 1;
  while (lo < hi) {
    // Halves the range with the middle rounded up, so that two neighbours still make progress.
    // With half the arms on one ship, a limit of 300 and 16 wanted, it tries 8, 12, 10, 11 and
    // settles on 10. The answer may be 1 even if that is too slow, so callers check the delay
    // themselves.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (FirstAllotment(unit, mid, total) * 60 <= limit) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Splits count among the living ships by their share of the arms and starts the countdown. With
// arms of 30, 20 and 10 and a count of 10 the ships give 5, 4 and 1, and the delay is 5 * 60 = 300
// frames.
void BattleCore::DistributeArms(UnitWork* unit, int32_t count, int32_t total) {
  int32_t largest = count;
  if (unit->m_nKind == kKindFleet) {
    largest = 0;
    float share[6] = {};
    for (int k = 0; k < 6; ++k) {
      unit->m_nAllot[k] = 0;
      if (IsShipAlive(unit->m_pShip[k]) && total != 0) share[k] = float(unit->m_pShip[k]->stats.arms.cur) / float(total);
    }
    int32_t left = count;
    for (int pass = 0; pass < 6 && left > 0; ++pass) {
      int32_t best = -1;
      // Largest share first; an allotment of 0 marks a ship that has not had its turn.
      for (int k = 0; k < 6; ++k)
        if (IsShipAlive(unit->m_pShip[k]) && unit->m_nAllot[k] == 0 && (best < 0 || share[k] > share[best])) best = k;
      if (best < 0 || !(share[best] > 0.0f)) {
        m_Host.Trace("Arms Distribution Error");
        break;
      }
      int32_t give = TruncI((share[best] - 0.000001f) * float(count)) + 1;
      if (give > unit->m_pShip[best]->stats.arms.cur) give = unit->m_pShip[best]->stats.arms.cur;
      // Rounding up hands out a little too much, so the last ship gets what is left.
      if (give > left) give = left;
      unit->m_nAllot[best] = uint16_t(give);
      left -= give;
      if (give > largest) largest = give;
    }
  }
  unit->m_nLaunchCount = 0;
  unit->m_nLaunchDelay = largest * 60;
  unit->m_nArms = count;
}

// Advances the countdown by a frame and fires at its end. Answers 0 only when missiles really
// left.
uint32_t BattleCore::LaunchArms(UnitWork* unit) {
  if (unit->m_nLaunchCount < 0) return kFail;
  UnitWork* t = unit->m_pArmsTarget;
  // The order lapses when the target is gone, withdrawing, neutral or on the unit's own side, as a
  // facility may become.
  if (!t || !t->m_bActive || t->m_bWithdrawing || t->m_nSide == unit->m_nSide || t->m_nSide == kSideNeutral) {
    unit->m_nLaunchCount = -1;
    return kFail;
  }
  unit->m_nLaunchCount += 1;
  if (unit->m_nLaunchCount < unit->m_nLaunchDelay) return kFail;
  ArmsWork* salvo = nullptr;
  for (ArmsWork& a : m_ArmsWorks)
    if (!a.m_bActive) {
      salvo = &a;
      break;
    }
  // With all twelve salvos in flight the order stands and is tried again on the next frame.
  if (!salvo) {
    m_Host.Trace("Quorvel Error!! : Arms Work FULL");
    return kFail;
  }
  int32_t missiles = 0;
  if (unit->m_nKind == kKindFleet) {
    for (int k = 0; k < 6; ++k) {
      ShipData* ship = unit->m_pShip[k];
      if (!IsShipAlive(ship)) continue;
      // A ship gives no more than it still has, whatever was allotted to it earlier.
      const int32_t give = unit->m_nAllot[k] < ship->stats.arms.cur ? unit->m_nAllot[k] : ship->stats.arms.cur;
      ship->stats.arms.cur = uint16_t(ship->stats.arms.cur - give);
      missiles += give;
    }
  } else if (unit->m_pFacility) {
    U16Pair& arms = unit->m_pFacility->stats.arms;
    const int32_t want = unit->m_nArms < 0 ? 0 : unit->m_nArms;
    const int32_t give = want < arms.cur ? want : arms.cur;
    arms.cur = uint16_t(arms.cur - give);
    missiles = give;
  }
  uint32_t hr = kFail;
  // If nothing could be given there is no salvo, but the order is still used up below.
  if (missiles != 0) {
    salvo->m_bActive = 1;
    salvo->m_nSide = unit->m_nSide;
    salvo->m_fX = unit->m_fX;
    salvo->m_fY = unit->m_fY;
    salvo->m_nMoveMode = 2;
    salvo->m_pFollow = t;
    salvo->m_nLife = 180;
    // A salvo sent against another is marked from the start, so no unit answers it with missiles
    // of its own.
    salvo->m_bMarked = t->m_nKind == kKindArms ? 1 : 0;
    salvo->m_nArms = missiles;
    m_Host.PlaySE(11, 0);
    // A salvo target has no permission slot.
    if (unit->m_nSide == kSideEnemy) {
      // Only the enemy has to earn the next launch at the same target; RearmIfFar gives the
      // permission back.
      if (t->m_nKind == kKindFacility) unit->m_bMayLaunch[6] = 0;
      else if (t->m_nKind == kKindFleet) unit->m_bMayLaunch[t->m_nIndex % 6] = 0;
    }
    hr = 0;
  }
  unit->m_nLaunchCount = -1;
  unit->m_pArmsTarget = nullptr;
  return hr;
}

void BattleCore::MoveArms() {
  if (m_bPaused || m_bHold) return;
  for (int32_t i = 0; i < 12; ++i) {
    ArmsWork& a = m_ArmsWorks[i];
    if (!a.m_bActive) continue;
    // A salvo lives 180 frames at most.
    if (--a.m_nLife < 1) {
      a.m_bActive = 0;
      continue;
    }
    // When the target has gone the salvo turns to the nearest fleet of the other side. A facility
    // is not considered.
    if (a.m_nMoveMode == 2 && (!a.m_pFollow || !a.m_pFollow->m_bActive)) {
      UnitWork* fleets = a.m_nSide == kSideEnemy ? m_OwnUnits : m_EnemyUnits;
      UnitWork* nearest = nullptr;
      float best = 0;
      for (int s = 0; s < 6; ++s) {
        if (!fleets[s].m_bActive) continue;
        float d2 = GetUnitDistance(&a, &fleets[s], 0);
        if (!nearest || d2 < best) {
          nearest = &fleets[s];
          best = d2;
        }
      }
      if (nearest) {
        a.m_pFollow = nearest;
      } else if (a.m_pFollow) {
        // No target left: fly on the way it was going.
        a.m_fDestX = a.m_pFollow->m_fX - a.m_fX;
        a.m_fDestY = a.m_pFollow->m_fY - a.m_fY;
        a.m_nMoveMode = 1;
      }
    }
    float dx, dy;
    if (a.m_nMoveMode == 1) {
      dx = a.m_fDestX;
      dy = a.m_fDestY;
    } else if (a.m_pFollow) {
      dx = a.m_pFollow->m_fX - a.m_fX;
      dy = a.m_pFollow->m_fY - a.m_fY;
    } else {
      a.m_bActive = 0;
      continue;
    }
    const float len = std::sqrt(dx * dx + dy * dy);
    const float step = StepOf(&a);
    if (len > 0 && step <= len) {
      a.m_fX += dx / len * step;
      a.m_fY += dy / len * step;
      a.m_fHeading = std::atan2(dy, dx);
    } else {
      a.m_bActive = 0;
    }
    // Also ends a salvo that flies into a sector without a link, and releases the camera if it was
    // following this one.
    if (GetHexSector(a.m_fX, a.m_fY, 1) == -1) {
      a.m_bActive = 0;
      if (m_nSelected == 13 && m_nSelectedArms == i) {
        m_nSelected = -1;
        m_bFollow = 0;
      }
    }
  }
}

// ============================================================ results and scripts

uint32_t BattleCore::RunBattleScript(uint32_t kind, uint32_t chara) {
  char name[16];
  // The low three bits pick both the script and the variable that names the speaker: kind 3 runs
  // Battle03.bin and sets variable 23.
  std::snprintf(name, sizeof(name), "Battle%02u.bin", kind & 7);
  m_Host.SetScriptVar(20 + (kind & 7), chara);
  SetCurrentChara(chara);
  // Switched on for battle scripts; the step that waits for the script switches it off again.
  m_Host.SetAutoAdvance(1);
  m_Host.RequestScript(name);
  return 0;
}

// Applies to each ship still in the work, dead ones included, if it has a captain.
void BattleCore::AdjustCaptainsMorale(const UnitWork* unit, int32_t delta) {
  for (const ShipData* ship : unit->m_pShip) {
    if (!ship) continue;
    uint32_t c = GetCaptainIndexOfShip(ship, 1);
    if (c != kNone) AdjustCharaStats(c, 0, 0, delta, 0);
  }
}

void BattleCore::AdjustCaptainsAffection(const UnitWork* unit, int32_t delta) {
  for (const ShipData* ship : unit->m_pShip) {
    if (!ship) continue;
    uint32_t c = GetCaptainIndexOfShip(ship, 1);
    // Character 0 is the player, so a ship of that captain counts for character 1 instead. Only
    // characters below 10 have affection to change.
    if (c == 0) c = 1;
    if (c < 10) AdjustCharaStats(c, 0, 0, 0, delta);
  }
}

uint32_t BattleCore::PickCaptainByDamage(int32_t value, uint32_t* chara, uint32_t* ship) {
  uint8_t charas[kOwnShipCount], ships[kOwnShipCount];
  uint32_t n = 0;
  for (uint32_t s = 0; s < kOwnShipCount; ++s) {
    // By now the table holds damage taken instead of starting strength. Several ships may share
    // the value, and one is drawn from them.
    if (m_nShipStartStrength[s] != value) continue;
    const CharaWork* c = GetCaptainOfShipIndex(s, 1);
    if (!c) continue;
    uint32_t index = CharaWorkToIndex(c, 1);
    if (index == 0) index = 1;
    if (index >= 10) continue;
    charas[n] = uint8_t(index);
    ships[n++] = uint8_t(s);
  }
  if (n == 0) return 0;
  const uint32_t pick = uint32_t(Rand()) % n;
  *chara = charas[pick];
  *ship = ships[pick];
  return 1;
}

void BattleCore::AdjustCharactersAfterBattle() {
  // If the player's own fleet stayed to the end, the captains of all fleets still on the field
  // gain 1.
  const uint32_t playerUnit = GetUnitIndexOfChara(0, 1);
  if (playerUnit < 6 && m_OwnUnits[playerUnit].m_bActive)
    for (const UnitWork& u : m_OwnUnits)
      if (u.m_bActive) AdjustCaptainsAffection(&u, 1);
  // Rewrites the starting strengths into damage taken, in the same table: a start of 300 with 220
  // left becomes 80, and -1 takes a ship out. That destroys the old values, so the method may run
  // only once per battle.
  int32_t* table = m_nShipStartStrength;
  for (int s = 0; s < 6; ++s) {
    const UnitWork& u = m_OwnUnits[s];
    if (!u.m_bActive) {
      for (uint8_t index : m_Data.ownUnits[s].ships)
        if (index < kOwnShipCount) table[index] = -1;  // 255 is an empty slot, not a ship
      continue;
    }
    for (int k = 0; k < 6; ++k) {
      const uint8_t index = u.m_pUnit ? u.m_pUnit->ships[k] : kNone;
      if (index >= kOwnShipCount || !u.m_pShip[k]) continue;
      if (!IsShipAlive(u.m_pShip[k])) table[index] = -1;
      else if (table[index] != -1) table[index] -= u.m_pShip[k]->stats.strength.cur;
    }
  }
  auto eligible = [&](uint32_t s) { return table[s] != -1 && GetCaptainIndex(s, 1) < 10; };
  auto award = [&](int32_t value, int32_t delta) {
    uint32_t chara = 0, ship = 0;
    if (PickCaptainByDamage(value, &chara, &ship)) {
      AdjustCharaStats(chara, 0, 0, 0, delta);
      // A ship that had an award is taken out, so it cannot win a second one.
      table[ship] = -1;
    }
  };
  // The two least damaged ships' captains gain 5 and 2. The search for the most damaged runs after
  // that on the ships left: with damages 0, 40, 90 and 200, the 200 loses 3 and the 90 loses 2.
  int32_t least = 99999, second = 99999;
  for (uint32_t s = 0; s < kOwnShipCount; ++s) {
    if (!eligible(s)) continue;
    if (table[s] < least) {
      second = least;
      least = table[s];
    } else if (table[s] < second) {
      second = table[s];
    }
  }
  if (least != 99999) award(least, 5);
  if (second != 99999) award(second, 2);
  int32_t most = -1, secondMost = -1;
  for (uint32_t s = 0; s < kOwnShipCount; ++s) {
    if (!eligible(s)) continue;
    if (table[s] > most) {
      secondMost = most;
      most = table[s];
    } else if (table[s] > secondMost) {
      secondMost = table[s];
    }
  }
  if (most != -1) award(most, -3);
  if (secondMost != -1) award(secondMost, -2);
  int32_t kills = 0;
  // The best score in kills gives 5 morale, to every fleet that reached it.
  for (int32_t k : m_nKills) kills = k > kills ? k : kills;
  if (kills > 0)
    for (int s = 0; s < 6; ++s)
      if (m_nKills[s] == kills) AdjustCaptainsMorale(&m_OwnUnits[s], 5);
}

// ============================================================ effect pools

uint32_t BattleCore::SpawnExplosion(float x, float y, float depth, uint32_t variant) {
  // Takes the first free slot. With the pool full nothing appears and no sound is played.
  for (ExplosionSlot& e : m_Explosions) {
    if (e.active) continue;
    e = ExplosionSlot{1, 0, x, y, depth, variant ? 1u : 0u};
    m_Host.PlaySE(9, 2);
    return 0;
  }
  return kFail;
}

void BattleCore::SpawnShipExplosion(int32_t slot, uint32_t variant, uint32_t armsView) {
  const uint32_t side = slot >= 6 ? 1 : 0;
  const SlotPlace& l = ExchangePlace(side ? m_pEngageB : m_pEngageA, slot, armsView != 0);
  // Scatters the explosion by up to 45 pixels sideways and 60 upwards round the ship's place; side
  // B is mirrored.
  const float x = float(Rand() % 90 - 45) + kViewDir[side] * l.x + kViewBase[side] + l.slant;
  const float y = float(Rand() % 60 - 60) + l.y + 275.0f;
  SpawnExplosion(x, y, l.depth + 0.3f, variant);
}

uint32_t BattleCore::IsExplosionActive() const {
  for (const ExplosionSlot& e : m_Explosions)
    if (e.active) return 1;
  return 0;
}

uint32_t BattleCore::SpawnDamageNumber(float x, float y, float depth, int32_t value) {
  // A negative value means there was no hit to show.
  if (value < 0) return kFail;
  for (DamageNumberSlot& d : m_DamageNumbers) {
    if (d.active) continue;
    // The display takes three digits, so larger values show as 999.
    d = DamageNumberSlot{1, 0, uint32_t(value > 999 ? 999 : value), x, y, depth};
    return 0;
  }
  return kFail;
}

void BattleCore::SpawnShipDamageNumber(int32_t slot, int32_t value, uint32_t armsView) {
  const uint32_t side = slot >= 6 ? 1 : 0;
  const SlotPlace& l = ExchangePlace(side ? m_pEngageB : m_pEngageA, slot, armsView != 0);
  SpawnDamageNumber(kViewDir[side] * l.x + kNumberBase[side] + l.slant, l.y + 287.0f, l.depth + 0.3f, value);
}

uint32_t BattleCore::IsDamageNumberActive() const {
  for (const DamageNumberSlot& d : m_DamageNumbers)
    if (d.active) return 1;
  return 0;
}

// Runs on each frame of the battle; an explosion lasts 30 frames.
uint32_t BattleCore::AgeExplosions() {
  for (ExplosionSlot& e : m_Explosions)
    if (e.active && ++e.age >= 30) e.active = 0;
  return 0;
}

// Called only by the exchange and the strike, so numbers stand still outside them. Each lasts 20
// calls.
void BattleCore::AgeDamageNumbers() {
  for (DamageNumberSlot& d : m_DamageNumbers)
    if (d.active && ++d.age >= 20) d.active = 0;
}

// Answers 0 for a hit and kFail for a miss. The rectangle's edges belong to it, and with a mask
// the pixel's bit has to be set as well.
uint32_t BattleCore::HitTestRect(const int32_t rect[4], const HitMask* mask) {
  int32_t mx = 0, my = 0;
  m_Host.GetMousePos(&mx, &my);
  if (mx < rect[0] || mx > rect[2] || my < rect[1] || my > rect[3]) return kFail;
  if (!mask) return 0;
  if (!mask->bits) return kFail;
  const uint32_t dx = uint32_t(mx - rect[0]), dy = uint32_t(my - rect[1]);
  // The rectangle may be larger than the mask: outside it nothing is hit.
  if (dx >= mask->width || dy >= mask->height) return kFail;
  // One bit per pixel, the leftmost in the top bit: at dx = 10 it is bit 0x20 of the row's second
  // byte.
  const uint64_t at = uint64_t(mask->width / 8) * dy + dx / 8;
  if (at >= mask->size) return kFail;
  return mask->bits[at] & (0x80u >> (dx % 8)) ? 0 : kFail;
}

}  // namespace battle

// The battle field in 3D: exit markers during a move order, the fleets as
// ship models with badges, stalks and movement lines, the arms salvos, the
// facility, the hex's scenery and the rings under the followed unit.
// Models and billboards draw at once, so the steps run in a fixed order.
#pragma once
#include <cstdint>

#include "battle/battle_core.h"
#include "battle/battle_pieces.h"

namespace battle {

// Where ship slot k of a spread fleet stands before the heading turns it.
Vec3 FormationOffset(int32_t side, uint32_t slot);
// The offset turned by -heading about the vertical axis (row vectors).
Vec3 TurnOffset(const Vec3& v, float heading);
// Red, green, blue of a battle side (0 own, 1 enemy, 2 lost facility).
const float* SideColour(int32_t side);
// Ring scale after t followed frames: full size from frame 10 on.
float RingScale(int32_t t, float full);
// The ambient level of scenery part k at pulse counter `counter`.
float TilePulse(uint32_t counter, uint32_t part);
// The scale of a ship model: 4 x the cube root of the size.
float ShipScale(float size);

class FieldView {
public:
  // Steps 8-13 in their order; menuOpen freezes the spins.
  void Render(BattleCore& core, const BattlePieces& p, uint32_t menuOpen);
  void RenderExitMarkers(BattleCore& core, const BattlePieces& p);
  void RenderUnits(BattleCore& core, const BattlePieces& p, uint32_t menuOpen);
  void RenderArmsSalvos(BattleCore& core, const BattlePieces& p, uint32_t menuOpen);
  void RenderFacility(BattleCore& core, const BattlePieces& p);
  void RenderMapTiles(const BattlePieces& p);
  void RenderSelectionRings(BattleCore& core, const BattlePieces& p);

  float m_fUnitSpin = 0;
  float m_fSalvoSpin = 0;
  uint32_t m_nTilePulse = 0;
  // Badge height the last RenderUnits gave each unit slot (0-11, 12 the facility).
  float m_fBadgeHeight[13] = {};
};

}  // namespace battle

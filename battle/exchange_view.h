// The exchange window over the field while two units meet: the formations
// as ship frames with class icons and bars, the salvo's missiles, the
// stance buttons, the hopping damage numbers and the hold sign; and the
// explosions drawn at the end of every battle frame. Sprites only queue;
// the final draw sorts them by depth.
#pragma once
#include <cstdint>

#include "battle/battle_core.h"
#include "battle/battle_pieces.h"

class ShipStatusPanel;

namespace battle {

// The window's scale in an engagement step and frame; false when the
// window is not drawn in that step.
bool ExchangeWindowScale(int32_t step, int32_t frame, float* sx, float* sy);
// Where ship slot s (0-5) of side 0 (A, right) or 1 (B, left) stands in a layout.
Vec3 ExchangeSlotPlace(uint32_t side, uint32_t layout, uint32_t slot);
// Pixels digit 0 (ones), 1 (tens) or 2 (hundreds) stands above its place at an age.
int32_t DamageHop(uint32_t age, uint32_t digit);
// The flip-book cell (0-15) of an explosion at an age (below 30).
uint32_t ExplosionCell(uint32_t age);
// The icon frame of a class index; 0 for an index past the class pictures.
uint32_t ClassIconFrame(uint32_t classIndex);
// current / maximum, 0 when the maximum is 0.
float BarRatio(uint32_t current, uint32_t maximum);

class ExchangeView {
public:
  uint32_t RenderExchangeView(BattleCore& core, const BattlePieces& p, ShipStatusPanel* statusPanel);
  uint32_t RenderExplosions(BattleCore& core, const BattlePieces& p);

private:
  void RenderSide(BattleCore& core, const BattlePieces& p, uint32_t side, UnitWork* u);
};

}  // namespace battle

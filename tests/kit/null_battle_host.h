// A BattleHost that does nothing: no scripts run, fades end at once, no
// input, and draws from the C runtime's sequence from `state`. Fuzz
// targets and benchmarks override what they need.
#pragma once
#include <cstdint>

#include "battle/battle_host.h"

namespace kit {

// Answers the battle's questions at once with fixed values, so a battle can be stepped without
// graphics, sound or a player. Requests are dropped, and the matching queries report nothing in
// progress, so a wait for a script or a fade ends at its first check. The one thing that changes
// between calls is the public `state`, which Rand advances; setting it beforehand makes a run's
// draws repeatable. A derived class replaces single answers and inherits the rest.
class NullBattleHost : public BattleHost {
public:
  uint32_t state = 1;
  int32_t Rand() override {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the new
    // state is 2745024, and its bits 16 to 30 give 41; results lie in 0..32767.
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 0x7FFF);
  }
  uint32_t RequestScript(const char*) override { return 1; }
  uint32_t IsScriptRunning() override { return 0; }
  void SetScriptVar(uint32_t, uint32_t) override {}
  void SetAutoAdvance(uint32_t) override {}
  void PlaySE(uint32_t, uint32_t) override {}
  void PlayBGM(uint32_t, uint32_t) override {}
  // Reports music as started although PlayBGM does nothing, so a wait for it to begin can end.
  uint32_t IsBGMStarted() override { return 1; }
  void StartColourFade(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float) override {}
  uint32_t IsColourFading() override { return 0; }
  void PlayClip(const char*, int32_t, int32_t) override {}
  uint32_t PollMovie() override { return 0; }
  uint32_t IsMenuOpen() override { return 0; }
  uint32_t GetSetting(uint32_t) override { return 0; }
  void SetCursorControls(uint32_t) override {}
  void ShowSystemCursor(uint32_t) override {}
  uint32_t LoadBattleResources() override { return 0; }
  uint32_t BuildBeforeUnits() override { return 0; }
  uint32_t BuildAfterUnits() override { return 0; }
  void UpdateRadar() override {}
  void UpdateUnitPanel() override {}
  void SetCamera(const float*, const float*) override {}
  void QueueUnitName(const char*, float, float) override {}
  void SetHoldSign(uint32_t, uint32_t) override {}
  void StatusPanelSetup(uint32_t, int32_t, uint32_t, float, float, float, uint32_t, uint32_t) override {}
  void StatusPanelLoadFace(uint32_t, uint32_t) override {}
  void StatusPanelShow(uint32_t) override {}
  uint32_t StatusPanelFrameMove() override { return 0; }
  void UnitPanelSetSlotState(uint32_t, uint32_t) override {}
  void OrganizeShowTwoUnits(UnitRecord*, UnitRecord*) override {}
  void OrganizeSetActive(uint32_t) override {}
  void OrganizeFrameMove() override {}
  uint32_t OrganizeIsRunning() override { return 0; }
  uint32_t OrganizeChanged() override { return 0; }
  void RaiseEpithetEvent(uint32_t) override {}
  void OnOwnShipSunk(CharaWork*) override {}
  void OnEnemyShipSunk() override {}
  void RequestScene(uint32_t) override {}
  uint32_t KeyPressed(uint8_t) override { return 0; }
  uint32_t KeyDown(uint8_t) override { return 0; }
  uint32_t MouseButtonPressed(uint32_t) override { return 0; }
  uint32_t IsDecisionKey() override { return 0; }
  // Writes through both pointers unchecked, so neither may be null; the cursor stays at (0, 0)
  // whatever SetMousePos was given.
  void GetMousePos(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetMousePos(int32_t, int32_t) override {}
  void Trace(const char*) override {}
  void Error(const char*) override {}
};

}  // namespace kit

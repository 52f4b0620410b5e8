// The weekly turn on the map fixture: scenes destroyed and made anew
// around GameData at chosen phases and sub-steps, as after a battle or a
// load.
#include <gtest/gtest.h>

#include <cstdio>

#include "campaign/strategy_scene.h"
#include "campaign/turn_rules.h"
#include "scene/confirm_dialog.h"
#include "tests/kit/map_scene_fixture.h"
#include "ui/button.h"

namespace {

constexpr uint8_t kMovement = uint8_t(MapPhase::kMovement);

class FixedRandom : public TurnRandom {
public:
  void Reseed() override {}
  uint32_t Next() override { return 0; }
};

class WeeklyTurnTest : public kit::MapSceneFixture {
protected:
  // A scene made on the records at (phase, subStep), stepped until the
  // map start has handed over.
  void MakeScene(uint8_t phase, uint8_t subStep, uint32_t frames = 400) {
    StopScene();
    game.Phase(phase, subStep);
    StartScene(frames);
    scene->SetTurnRandom(&random);
  }
  // Frames until pred holds (at most n); true when it did.
  template <class P>
  bool RunUntil(P pred, uint32_t n = 600) {
    for (uint32_t i = 0; i < n; ++i) {
      if (pred()) return true;
      Frame();
    }
    return pred();
  }
  void Tap(uint8_t dik) {
    Key(dik, true);
    Frame();
    Key(dik, false);
    Frame();
  }
  // Answers an open dialog: 0 yes (or the single button), 1 no.
  bool Answer(int32_t button) {
    if (!RunUntil([&] { return scene->m_pConfirm && scene->m_pConfirm->State() == kDialogInput; })) return false;
    Button* b = scene->m_pConfirm->DialogButton(uint32_t(button));
    if (!b) return false;
    float x, y, z;
    b->GetPosition(&x, &y, &z);
    Mouse(int32_t(x) + 4, int32_t(y) + 4);
    Frame();
    MouseButton(true);
    Frame();
    MouseButton(false);
    return RunUntil([&] { return !scene->m_pConfirm->IsOpen(); });
  }
  uint8_t Phase() const { return game.data.mapState.phase; }
  uint8_t Sub() const { return game.data.mapState.subStep; }
  FixedRandom random;
};

TEST_F(WeeklyTurnTest, Trace) {
  game.OwnUnit(0, 3, 3);
  table.PlayerStart("D03");
  game.Phase(0, 0);
  WriteInstallation();
  scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
  scene->SetGameData(&game.data);
  scene->SetClassTable(&tables);
  ASSERT_EQ(services.StartScene(*scene), 0u);
  SetUiScene(scene);
  for (int i = 0; i < 400; ++i) {
    if (i % 10 == 0) std::printf("%d: phase %d sub %d sec %d\n", i, Phase(), Sub(), scene->m_SecondaryStep);
    Frame();
  }
}

}  // namespace

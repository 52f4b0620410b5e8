// A battle with its HUD on the recording device: a fixture installation
// whose battle archive holds every picture and mesh the HUD loads, the
// engine services, the core on a fake host that hands the asset, radar and
// command-menu calls to a real BattleHud, and, when asked, the real input
// system for keys, buttons and mouse movement.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "battle/battle_core.h"
#include "battle/battle_hud.h"
#include "engine/input.h"
#include "gamedata/game_data_access.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "tests/battle/fake_battle_host.h"
#include "tests/kit/battle_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/xfile_writer.h"

// Runs a battle together with its real HUD. HudHost turns the core's calls for loading, building,
// radar, hold sign and command buttons into calls on a BattleHud, and can take presses and mouse
// movement from the real input system. HudRig owns all the parts and connects them in Start, where
// the host's hud pointer must be set before the first frame, because the forwarding methods use it
// unchecked. BattleArchive makes the placeholder files that the load phase reads, and Frames
// drives input, core and end of frame in that order.
class HudHost : public FakeBattleHost {
public:
  using FakeBattleHost::FakeBattleHost;
  // Borrowed from HudRig. It cannot be a constructor argument, because the HUD needs the core and
  // the core needs this host.
  battle::BattleHud* hud = nullptr;
  // Switches KeyPressed, MouseButtonPressed, SetMousePos and GetMouseMove. KeyDown, IsDecisionKey
  // and GetMousePos still answer from the fake's own fields.
  bool realInput = false;

  uint32_t LoadBattleResources() override { return hud->LoadBattleResources(GetSetting(0)); }
  uint32_t BuildBeforeUnits() override {
    // The radar sprites come first; if they fail, the remaining build is not tried and the core
    // gets kFail.
    if (plat::Failed(hud->BuildRadarSprites())) return plat::kFail;
    return hud->BuildBeforeUnits();
  }
  uint32_t BuildAfterUnits() override { return hud->BuildAfterUnits(nullptr); }
  void UpdateRadar() override { hud->UpdateRadar(); }
  void SetHoldSign(uint32_t shown, uint32_t alpha) override {
    // The fake records the sign as well, so a test can check m_HoldSign without looking into the
    // HUD.
    FakeBattleHost::SetHoldSign(shown, alpha);
    hud->SetHoldSign(shown, alpha);
  }
  void RefreshPictureSet() override {
    // Setting 0 is reduced to 0 or 1 before the comparison, so a change from 1 to 2 does not load
    // the pictures again.
    if ((GetSetting(0) ? 1u : 0u) != hud->LoadedSetting0()) (void)hud->LoadBattleResources(GetSetting(0));
  }
  void UpdateCommandButtons() override { hud->Menu().FrameMove(); }
  void UpdateHud() override {
    (void)hud->UpdateRulers();
    // Runs even when UpdateRulers reports a failure, as that result is dropped.
    hud->UpdateCursorMode();
  }
  void ShowCommandButtons(uint32_t first, uint32_t count, uint32_t flag) override {
    hud->Menu().ShowButtons(first, count, flag);
  }
  void ShowCommandCheckBoxes(uint32_t flag, uint32_t a, uint32_t b) override { hud->Menu().ShowCheckBoxes(flag, a, b); }
  int32_t ClickedCommandButton() override { return hud->Menu().ClickedButton(); }
  int32_t HoverCommandCheckBoxes() override { return hud->Menu().HoverAndClickCheckBoxes(); }
  void DeactivateCommandButtons(int32_t except) override { hud->Menu().DeactivateButtons(except); }
  void ActivateCommandButtons() override { hud->Menu().ActivateButtons(); }
  uint32_t CommandButtonHoldCount(uint32_t b) override { return hud->Menu().HoldCount(b); }
  void LightCommandCheckBox(uint32_t box) override { hud->Menu().LightCheckBox(box); }
  void HideCommandLine() override { hud->HideCommandLine(); }
  void OrganizeShowUnit(UnitRecord* unit, uint32_t own) override {
    // Units and facilities share this counter; m_ShownUnit and m_ShownFacility tell which kind was
    // shown, each keeping its latest record.
    ++m_OrganizeShown;
    m_ShownUnit = unit;
    m_ShownOwn = own;
  }
  void OrganizeShowFacility(FacilityRecord* f) override {
    ++m_OrganizeShown;
    m_ShownFacility = f;
  }

  // Real input: what the input system read this frame.
  uint32_t KeyPressed(uint8_t key) override {
    return realInput ? (NQ_GetKey(key, kInputPressed) ? 1 : 0) : FakeBattleHost::KeyPressed(key);
  }
  uint32_t MouseButtonPressed(uint32_t button) override {
    if (!realInput) return FakeBattleHost::MouseButtonPressed(button);
    return NQ_GetMouseButton(uint8_t(button), kInputPressed) ? 1 : 0;
  }
  void SetMousePos(int32_t x, int32_t y) override {
    // The fake's position is kept in step with real input too, because GetMousePos still reads it.
    FakeBattleHost::SetMousePos(x, y);
    if (realInput) NQ_SetMousePos(x, y, 1);
  }
  void GetMouseMove(int32_t* dx, int32_t* dy) override {
    // Without real input the movement comes from m_MoveX and m_MoveY. EndFrame does not clear
    // them, so the same movement repeats each frame until the test resets it.
    if (realInput) {
      NQ_GetMouseMove(dx, dy);
      return;
    }
    *dx = m_MoveX;
    *dy = m_MoveY;
  }

  int32_t m_MoveX = 0, m_MoveY = 0;
  UnitRecord* m_ShownUnit = nullptr;
  FacilityRecord* m_ShownFacility = nullptr;
  // Starts at a value other than 0 or 1, so a flag that was never passed can be told from one that
  // was.
  uint32_t m_ShownOwn = 9;
};

// Every picture and mesh of the battle archive, as small placeholders.
inline kit::VltWriter BattleArchive(const std::set<std::string>& leaveOut = {}) {
  kit::VltWriter vlt;
  // Names in leaveOut are skipped without a report, which gives a test an archive that lacks
  // chosen members.
  auto add = [&](const std::string& name, std::vector<uint8_t> bytes) {
    if (!leaveOut.count(name)) vlt.Add(name, std::move(bytes));
  };
  kit::XFrame f;
  f.meshes.push_back(kit::XBox(0.5f, 0.5f, 0.5f));
  const std::vector<uint8_t> mesh = kit::XTextBytes({f});
  // All 10 * 7 = 70 tile names get the same small box mesh.
  for (uint32_t t = 0; t < 10; ++t)
    for (uint32_t k = 0; k < 7; ++k) {
      char name[16];
      battle::TileMember(t, k, name);
      add(name, mesh);
    }
  for (const char* m : {"obj00_tb.x", "obj01.x", "obj02.x", "esc01.x", "esc02.x", "esc03.x", "esc04.x", "esc05.x",
                        "esc06.x"})
    add(m, mesh);
  uint32_t colour = 0xFF102030;
  // Slots without a picture for an alternative return null and are passed over. The colour steps
  // up before add looks at leaveOut, so leaving out one picture does not shift the colours of the
  // others; the first is 0xFF112131.
  for (uint32_t slot = 0; slot < battle::kHudTextureCount; ++slot)
    for (uint32_t alt = 0; alt < 2; ++alt)
      if (const char* m = battle::HudTextureMember(slot, alt)) add(m, kit::SolidPng(16, 16, colour += 0x10101));
  // The number goes into the lowest colour byte: ee05.png is filled with 0xFF800005, so a picture
  // can be known by its blue value.
  for (uint32_t e = 0; e < 24; ++e) {
    char name[16];
    std::snprintf(name, sizeof name, "ee%02u.png", e);
    add(name, kit::SolidPng(16, 16, 0xFF800000 + e));
  }
  return vlt;
}

struct HudRig {
  std::unique_ptr<kit::TempDir> tmp;
  kit::SceneServices services;
  kit::BattleFixture fx;
  UnitTablesBlock tables{};
  std::unique_ptr<HudHost> host;
  std::unique_ptr<battle::BattleCore> core;
  std::unique_ptr<battle::BattleHud> hud;

  HudRig() {
    tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "battlehud");
    plat::MakeDirectory("data");
    // Everything but the one size below stays zero, including the firepower that BattleRig sets
    // for the same row.
    std::memset(&tables, 0, sizeof(tables));
    tables.classes.rows[battle::kArmsClassRow].stats.size = 27.0f;
  }
  ~HudRig() {
    // Taken down against the order of Start: the HUD refers to the core and to the graphics and
    // model systems, and the core refers to the host, so each goes before what it uses. The data
    // is unbound before fx, which holds it, is destroyed.
    hud.reset();
    core.reset();
    host.reset();
    BindGameData(nullptr);
    services.Stop();
    tmp.reset();
  }
  bool WriteArchive(const std::set<std::string>& leaveOut = {}) {
    return BattleArchive(leaveOut).WriteTo(plat::HostPath(battle::kBattleArchive));
  }
  // The services, the core and its HUD; with build, the load and build
  // phases have run (the unit works set up).
  battle::BattleCore& Start(bool build = true) {
    kit::SceneServices::Options o;
    o.textures = 512;
    o.quads = 1200;
    o.models = 64;
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void. Start therefore goes on after a failure here.
    EXPECT_TRUE(services.Start(o));
    // The host, the core and the access functions all share this one GameData, so units are to be
    // added to fx before Start.
    GameData& d = fx.Finish();
    BindGameData(&d);
    host = std::make_unique<HudHost>(d);
    host->Seed(1);
    core = std::make_unique<battle::BattleCore>(d, &tables, *host);
    hud = std::make_unique<battle::BattleHud>(*core, services.graph, services.models);
    host->hud = hud.get();
    // With build off neither the archive is written nor a frame run, so a test can write an
    // archive with members left out and step through the loading itself.
    if (build) {
      EXPECT_TRUE(WriteArchive());
      // Two frames carry the core through loading and building to the fade-in, which the next line
      // confirms.
      Frames(2);
      EXPECT_EQ(core->m_nPhase, battle::kPhaseFadeIn);
    }
    return *core;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Devices are read before the core moves, so a press is seen in the same frame. EndFrame
      // then drops the fake's presses, so they last for one FrameMove.
      if (host->realInput) NQ_UpdateInput(kInputUpdateDevices);
      core->FrameMove();
      host->EndFrame();
    }
  }
  // Straight to the run phase with the world running.
  void Run() {
    // Sets the phase directly and clears the frame count, the hold and the event kind, so nothing
    // left from the build or fade-in carries over into the run.
    core->m_nPhase = battle::kPhaseRun;
    core->m_nPhaseFrame = 0;
    core->m_bHold = 0;
    core->m_nEventKind = battle::kEventNone;
  }
};

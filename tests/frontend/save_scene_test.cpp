// Scene 6 on the manual clock and the recording device: the picture fades
// in and out whatever keys are pressed, the panel saves with the
// operation-ended mark, and the map state is cleared only after the panel
// has closed.
#include "frontend/save_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "gamedata/game_data_access.h"
#include "panels/save_load_panel.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "platform/sjis.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/saveload_members.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"

namespace {

// Offset of the map state record within a save file, used to compare the stored copy with the live
// one.
constexpr size_t kMapAt = 1480 + 344820;

// Builds what scene 6 needs by hand: archive, bound game data, manual clock, texture table, input
// and graphics system, and then the scene itself. Time moves only when Frame advances the clock,
// so fades can be measured by counting frames.
class SaveSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    vlt.Add("bg\\bg000.png", kit::SolidPng(16, 16, 0xFF808080));
    kit::AddSaveLoadMembers(vlt);
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));
    std::memset(game.get(), 0, sizeof(GameData));
    std::strcpy(game->chara[0].name, plat::SJ("艦長"));
    std::strcpy(game->mapState.stageTitle, plat::SJ("第一作戦"));
    // Values other than zero, so that the clearing at the end of the scene can be seen.
    game->mapState.week = 6;
    game->mapState.phase = 5;
    BindGameData(game.get());
    // In place before the graphics system and the scene are made, so that they read no real time.
    plat::SetClockSource(&clock);
    clock.ms = 10000;
    ASSERT_TRUE(NQ_CreateTextureTable(128));
    NQ_SetTextureDevice(&dev);
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    graph = NQ_CreateGraphicsSystem(966);
    ASSERT_NE(graph, nullptr);
    // The graphics system gets its device objects before the scene does, and TearDown takes the
    // scene down first, since the scene is given a pointer to it.
    graph->InitDeviceObjects(&dev);
    graph->RestoreDeviceObjects();
    scene = static_cast<SaveScene*>(CreateSaveScene(6));
    ASSERT_NE(scene, nullptr);
    scene->SetGraphicsSystem(graph);
    scene->SetGameData(game.get());
    SetUiScene(scene);
    scene->InitDeviceObjects(&dev);
    scene->RestoreDeviceObjects();
  }
  void TearDown() override {
    // Null when an ASSERT in SetUp failed early; TearDown still runs then.
    if (scene) {
      scene->InvalidateDeviceObjects();
      scene->DeleteDeviceObjects();
      scene->FinalCleanup();
      DestroySaveScene(scene);
    }
    SetUiScene(nullptr);
    if (graph) NQ_DestroyGraphicsSystem(graph);
    NQ_DestroyInput();
    NQ_SetTextureDevice(nullptr);
    // Keys and buttons are global state, and one left down would carry over into the next test.
    plat::ReleaseAllInput();
    BindGameData(nullptr);
    plat::SetClockSource(nullptr);
  }
  // Enter held down in every frame (pressed anew each one) when key is set.
  void Frame(uint32_t ms = 16, bool key = false) {
    if (key) {
      // The key is released and read once before it goes down again; otherwise the second frame
      // would see a held key and not a new press.
      plat::Input().keys[0x1C] = 0;
      NQ_UpdateInput(kInputUpdateDevices);
    }
    plat::Input().keys[0x1C] = key ? 0x80 : 0;
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(scene->FrameMove(), 0u);
    clock.ms += ms;
  }
  // The cursor gets a frame of its own to hover before the button goes down, and press and release
  // are seen in separate frames.
  void Click(int x, int y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
    Frame();
    plat::Input().buttons[0] = 0x80;
    Frame();
    plat::Input().buttons[0] = 0;
    Frame();
  }
  uint32_t Colour() {
    uint32_t c[4] = {};
    scene->m_pPicture->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0];
  }
  // Frames (with Enter pressed in each) until the state is reached; their count.
  int KeyedFramesTo(uint32_t state) {
    int n = 0;
    // Stops at 500 frames, so a state that is not reached ends in a failed check instead of a
    // hang.
    for (; n < 500 && scene->m_State != state; ++n) Frame(16, true);
    return n;
  }
  uint32_t Requested() {
    uint32_t req = 0, id = 0;
    scene->GetRequest(&req);
    scene->GetRequestedScene(&id);
    // All bits set stands for no request, so that it cannot be mistaken for scene 0.
    return req ? id : 0xFFFFFFFF;
  }
  SaveLoadPanel* WaitForList() {
    for (int i = 0; i < 200; ++i) {
      SaveLoadPanel* p = scene->m_pPanel;
      // The panel's own state is not enough: its list has to take input too, or a click on a row
      // would be lost. Gives null after 200 frames.
      if (p && p->m_State == 7 && p->List()->m_State == kListInput) return p;
      Frame();
    }
    return nullptr;
  }

  kit::TempDir dir{kit::TempDir::AsBase, "save-scene"};
  std::unique_ptr<GameData> game = std::make_unique<GameData>();
  plat::ManualClock clock;
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  SaveScene* scene = nullptr;
};

TEST_F(SaveSceneTest, ASaveBetweenOperationsKeepsTheMapStateAndShowsTheEndedMark) {
  // A decision key in every frame does not shorten the fade in.
  Frame();
  ASSERT_EQ(scene->m_State, 1u);
  const int in = KeyedFramesTo(5);
  // A frame is 16 ms, so at least 63 of them must pass (62 * 16 = 992), although Enter was pressed
  // anew in each.
  EXPECT_GE(in * 16, 1000) << in << " frames";
  EXPECT_EQ(Colour(), 0xFFFFFFFFu);

  SaveLoadPanel* panel = WaitForList();
  ASSERT_NE(panel, nullptr);
  // Picking a row leads the panel to state 11, where its action buttons are up; one more frame is
  // run before Save is clicked.
  Click(526, int(panel->List()->m_Y));  // the top row
  for (int i = 0; i < 100 && panel->m_State != 11; ++i) Frame();
  Frame();
  Button* save = panel->PanelButton(kSlotSave);
  Click(int(save->m_X), int(save->m_Y));
  for (int i = 0; i < 100 && panel->m_State != 7; ++i) Frame();
  // Back in state 7 the save has finished, so the row and the file can be read.
  ASSERT_EQ(panel->m_State, 7u);

  // The row is read from the list that is still open, so the panel has to refresh it after saving.
  const SlotInfo* row = panel->List()->SaveRecord(0);
  EXPECT_STREQ(row->operation, plat::SJ("第一作戦"));
  EXPECT_STREQ(row->progress, plat::SJ("作戦終了"));
  std::vector<uint8_t> b;
  ASSERT_TRUE(plat::ReadFileBytes("save\\user00", b));
  ASSERT_EQ(b.size(), kSaveRecordSize);
  EXPECT_EQ(b[7], 6) << "the week byte is the ended mark";
  // The saved copy must match the live map state in full, apart from the mark, which is stored
  // elsewhere in the file.
  EXPECT_EQ(0, std::memcmp(&b[kMapAt], &game->mapState, sizeof(MapStateRecord)));
  EXPECT_EQ(game->mapState.phase, 5u) << "the live map state stays while the panel is up";

  // Esc closes the panel; the fade out is not cut short either.
  plat::Input().keys[0x01] = 0x80;
  Frame();
  plat::Input().keys[0x01] = 0;
  for (int i = 0; i < 200 && scene->m_State != 7; ++i) Frame();
  ASSERT_EQ(scene->m_State, 7u);
  EXPECT_EQ(scene->m_pPanel, nullptr);
  // Checked with the panel gone and the fade out still to come: the clearing belongs to a later
  // step.
  EXPECT_EQ(game->mapState.phase, 5u);
  const int out = KeyedFramesTo(9);
  EXPECT_GE(out * 16, 1000);
  EXPECT_EQ(scene->m_pPicture->IsShown(), 0u);
  // The request may come some frames after the picture is hidden, hence the short wait.
  for (int i = 0; i < 10 && Requested() != 8; ++i) Frame();
  EXPECT_EQ(Requested(), 8u);
  const MapStateRecord zero{};
  // Compares the whole record with a zeroed one, so a single field left over would fail.
  EXPECT_EQ(0, std::memcmp(&game->mapState, &zero, sizeof zero));
  // The mark went with the panel: a later save is a plain one.
  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(1, -1, 0, 0, *game), 0u);
  // A new SaveSlotFiles writes to another slot, which shows that the mark does not live on in
  // shared state.
  EXPECT_EQ(files.Record().endedMark, kNoEndedMark);
}

}  // namespace

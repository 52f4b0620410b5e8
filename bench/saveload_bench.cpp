// The save/load panel: an opening over 64 full slot files (set-up, the
// slide-in and the fan-out until the list takes input, on a clock that
// jumps so the animations end at once), and one frame of the glyph scroll
// after a load (26 lines queued on the scene, drawn through its text
// renderer and the sprite system) on a device that records nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/frame_fixture.h"

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data.h"
#include "panels/save_load_panel.h"
#include "panels/save_slot.h"
#include "platform/clock.h"
#include "scene/scene_base.h"
#include "tests/kit/qvf_writer.h"
#include "tests/kit/saveload_members.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"

namespace {

// An installation with the panel's members and 64 used slots.
struct Installation {
  kit::TempDir dir{kit::TempDir::AsBase, "saveload-bench"};
  Installation() {
    std::filesystem::create_directories(dir / "data");
    kit::VltWriter vlt;
    kit::AddSaveLoadMembers(vlt);
    vlt.WriteTo(dir / "data/data.vlt");
    auto game = std::make_unique<GameData>();
    std::memset(game.get(), 0, sizeof(GameData));
    SaveSlotFiles files(false);
    for (uint32_t s = 0; s < kSaveSlotCount; ++s) files.WriteSaveSlot(s, -1, 0, 0, *game);
  }
};

}  // namespace

static void BM_SaveLoadPanelOpenOver64FullSlots(benchmark::State& state) {
  Installation inst;
  plat::ManualClock clock;
  clock.ms = 1000;
  plat::SetClockSource(&clock);
  {  // the engine ends before the clock source goes
    bench::EngineRig engine(true);
    if (!engine.ok) state.SkipWithError("no engine services");
    GraphicsSystem* g = engine.g;
    for (auto _ : state) {
      SaveLoadPanel* p = CreateSaveLoadPanel(g, kPanelSave);
      p->Open();
      int frames = 0;
      while (!(p->m_State == 7 && p->List() && p->List()->m_State == kListInput) && frames < 100) {
        p->FrameMove();
        clock.ms += 500;
        ++frames;
      }
      if (frames >= 100) state.SkipWithError("the list did not open");
      if (p->Files().Info(63).used != 1) state.SkipWithError("the slots were not read");
      DestroySaveLoadPanel(p);
    }
  }
  plat::SetClockSource(nullptr);
}
BENCHMARK(BM_SaveLoadPanelOpenOver64FullSlots)->Unit(benchmark::kMillisecond);

static void BM_GlyphScrollFrame26Lines(benchmark::State& state) {
  plat::ManualClock clock;
  clock.ms = 1000;
  plat::SetClockSource(&clock);
  bench::NullDevice dev;
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  std::vector<uint8_t> font = kit::MakeIpaQvf(16);
  FontBlock fonts[3];
  for (FontBlock& f : fonts) f = FontBlock{font.data(), uint32_t(font.size())};
  SceneBase scene(6);
  scene.SetGraphicsSystem(g);
  scene.SetFontBlocks(fonts);
  scene.OneTimeSceneInit();
  scene.InitDeviceObjects(&dev);
  scene.RestoreDeviceObjects();
  SetUiScene(&scene);
  std::vector<uint8_t> source = kit::GlyphSourceText();
  GlyphScroll scroll;
  StartGlyphScroll(scroll, source.data(), uint32_t(source.size()), 0, 0);
  // One second in: the first line at the top, 26 lines on the screen.
  auto draw = [](void*, const char* text, float y) {
    UiQueueText(2, SaveLoadPanel::kScrollColour, text, 100, y, 0.9f);
  };
  auto frame = [&] {
    StepGlyphScroll(scroll, 1000, draw, nullptr);
    uint32_t queued = scene.QueuedTextCount();
    scene.DrawTextQueue();
    scene.Text(2)->FrameMove();
    scene.Text(2)->Render();
    g->Render();
    return queued;
  };
  frame();  // fills the glyph cache
  for (auto _ : state) {
    if (frame() != 26) state.SkipWithError("not 26 lines");
  }
  SetUiScene(nullptr);
  scene.InvalidateDeviceObjects();
  scene.DeleteDeviceObjects();
  scene.FinalCleanup();
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
  plat::SetClockSource(nullptr);
}
BENCHMARK(BM_GlyphScrollFrame26Lines)->Unit(benchmark::kMicrosecond);

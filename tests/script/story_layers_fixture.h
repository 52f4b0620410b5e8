// The screen layers against the recording device: an installation folder
// with a picture archive, the sprite system, a manual clock, input for the
// decision key, and a scene made as the factory makes it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "gamedata/game_settings.h"
#include "scene/scene_base.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace story_test {

// One quad as drawn this frame.
struct DrawnQuad {
  float x, y;          // top-left corner, pixels
  float w, h;          // size, pixels
  float depth;         // sprite depth 0..1 (z = 1 - depth)
  uint32_t colour;     // of the top-left corner
  uint32_t texture;    // the device's texture id, 0 for none
};

class LayerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    clock.ms = 10000;
    plat::SetClockSource(&clock);
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    graph = NQ_CreateGraphicsSystem(966);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->InitDeviceObjects(&dev), 0u);
    ASSERT_EQ(graph->RestoreDeviceObjects(), 0u);
    plat::ReleaseAllInput();
    NQ_DestroyInput();
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    NoKey();
  }
  void TearDown() override {
    if (scene) {
      scene->FinalCleanup();
      scene.reset();
      SetUiScene(nullptr);
    }
    plat::ReleaseAllInput();
    NoKey();
    NQ_DestroyInput();
    NQ_DestroyGraphicsSystem(graph);
    NQ_ReleaseAllTextures();
    plat::SetClockSource(nullptr);
  }

  // Members of "data\\data.vlt"; WriteArchive makes the file.
  void AddPicture(const std::string& member, uint32_t w, uint32_t h, uint32_t argb) {
    archive.Add(member, kit::SolidPng(w, h, argb));
  }
  void WriteArchive() {
    std::filesystem::create_directories(dir / "data");
    ASSERT_TRUE(archive.WriteTo(dir / "data/data.vlt")) << dir.Path();
  }

  // A scene with the layers, made as the factory makes it.
  void MakeScene() {
    scene = std::make_unique<SceneBase>(7);
    scene->SetGraphicsSystem(graph);
    scene->SetFontBlocks(fonts);
    ASSERT_EQ(scene->OneTimeSceneInit(), 0u);
    SetUiScene(scene.get());
  }

  // Input readings: a decision key pressed this frame, or none.
  void NoKey() {
    plat::ReleaseAllInput();
    NQ_UpdateInput(10);
    NQ_UpdateInput(10);
  }
  void PressEnter() {
    plat::ReleaseAllInput();
    NQ_UpdateInput(10);
    plat::Input().keys[0x1C] = 0x80;
    NQ_UpdateInput(10);
  }
  void ReleaseKeys() { NoKey(); }

  // Renders what the objects queued and returns the quads drawn, back to front.
  template <class... Layers>
  std::vector<DrawnQuad> Draw(Layers*... layers) {
    dev.Clear();
    (layers->Render(), ...);
    graph->Render();
    return Drawn();
  }
  std::vector<DrawnQuad> Drawn() const {
    std::vector<DrawnQuad> out;
    for (const auto& d : dev.draws) {
      auto v = d.TL();
      if (v.size() < 4) continue;
      out.push_back({v[0].x, v[0].y, v[3].x - v[0].x, v[3].y - v[0].y, 1.0f - v[0].z, v[0].colour,
                     dev.TextureId(d.texture[0])});
    }
    return out;
  }
  static uint32_t Alpha(uint32_t argb) { return argb >> 24; }

  kit::TempDir dir{kit::TempDir::AsBase, "story-layers"};
  plat::ManualClock clock;
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  kit::VltWriter archive;
  FontBlock fonts[3];
  std::unique_ptr<SceneBase> scene;
};

// A layer fixture whose scene runs as a story scene does: fresh game data
// bound and the default settings given to the system menu.
class StorySceneFixture : public LayerFixture {
protected:
  void TearDown() override {
    BindGameData(nullptr);
    LayerFixture::TearDown();
  }
  // Binds the data, makes the scene and starts it on the device; call
  // through ASSERT_NO_FATAL_FAILURE.
  void StartScene() {
    data = std::make_unique<GameData>();
    BindGameData(data.get());
    SetDefaultSettings(settings);
    MakeScene();
    scene->GetSystemMenu()->SetSettings(&settings);
    ASSERT_EQ(scene->InitDeviceObjects(&dev), 0u);
  }

  std::unique_ptr<GameData> data;
  GameSettings settings{};
};

}  // namespace story_test

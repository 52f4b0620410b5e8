// The campaign panels on the manual clock: the widgets' fixture (scripted
// input, the sound log, the system menu) over a temporary installation
// whose "data\\data.vlt" and "data\\quorvel.vlt" hold the pictures the
// panels load, a recording device behind the texture table, a scene with
// text renderers (for the text queue), and a zeroed GameData bound as the
// current campaign.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "tests/ui/ui_fixture.h"

namespace paneltest {

using uitest::Sounds;

// The device comes in a base of its own so that it outlives the graphics
// system, which lets its device objects go when it ends.
struct RecordingDeviceBase {
  plat::RecordingDevice dev;
};

class PanelFixture : protected RecordingDeviceBase, public uitest::UiFixture {
protected:
  PanelFixture() : UiFixture(966, 8) {}

  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "panel-test");
    dir = m_tmp->Path();
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/data' '" + dir + "/save'").c_str()), 0);
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    NQ_SetTextureDevice(&dev);
    UiFixture::SetUp();
    if (HasFatalFailure()) return;
    for (uint32_t f = 0; f < 3; ++f) scene.m_pText[f] = NQ_CreateTextTexture(&graph, &font, 64, 16);
    std::memset(data.get(), 0, sizeof *data);
    scene.m_pGameData = data.get();
    BindGameData(data.get());
  }
  void TearDown() override {
    BindGameData(nullptr);
    for (TextTexture*& t : scene.m_pText) {
      NQ_DestroyTextTexture(t);
      t = nullptr;
    }
    UiFixture::TearDown();
    NQ_ReleaseAllTextures();
    NQ_SetTextureDevice(nullptr);
    m_tmp.reset();
  }

  // Writes both archives with the members added so far.
  void WriteArchives() {
    ASSERT_TRUE(dataVlt.WriteTo(dir + "/data/data.vlt"));
    ASSERT_TRUE(quorvelVlt.WriteTo(dir + "/data/quorvel.vlt"));
  }
  static std::vector<uint8_t> Png(uint32_t w, uint32_t h) { return kit::SolidPng(w, h, 0xFF336699u); }

  // The queued texts of this frame at (x, y), and a fresh queue.
  std::string TextAt(float x, float y) const {
    for (uint32_t i = 0; i < scene.QueuedTextCount(); ++i) {
      const TextQueueEntry& e = scene.QueuedText(i);
      if (e.x == x && e.y == y) return e.text;
    }
    return "<none>";
  }
  uint32_t ColourAt(float x, float y) const {
    for (uint32_t i = 0; i < scene.QueuedTextCount(); ++i) {
      const TextQueueEntry& e = scene.QueuedText(i);
      if (e.x == x && e.y == y) return e.colour;
    }
    return 0;
  }
  void ClearTexts() { scene.m_QueuedTexts = 0; }
  // One frame of a panel: the input read, a fresh text queue, its step and
  // its drawing.
  template <class Panel>
  void PanelFrame(Panel* p) {
    Read();
    ClearTexts();
    p->FrameMove();
    p->Render();
  }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  kit::VltWriter dataVlt, quorvelVlt;
  FontBlock font{};
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
};

}  // namespace paneltest

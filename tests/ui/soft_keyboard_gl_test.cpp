// The soft keyboard drawn by a scene on the real OpenGL device, from its
// two pictures in the archive: the frame read back shows the frame, the
// tabs, the highlight, the keys in their looks and the caret where the
// keyboard puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/font_block.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/input_state.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "tests/kit/gl_scene_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/soft_keyboard.h"
#include "ui/ui_context.h"

namespace {

// Each sheet part gets its own colour, so a pixel read back tells which part was drawn there.
// kTabLit and kCaret are both white; the caret check stays clear because its pixel lies far from
// the tabs.
constexpr uint32_t kNormal = 0xFF0000FF, kPressed = 0xFF00FF00, kLit = 0xFFFF0000;
constexpr uint32_t kFrame = 0xFF00FFFF, kTab = 0xFFFFFF00, kTabLit = 0xFFFFFFFF, kHighlight = 0xFFFF00FF,
                   kCaret = 0xFFFFFFFF;

// key.png: each band in one colour.
std::vector<uint8_t> KeyPicture() {
  std::vector<uint32_t> px(1008 * 972);
  // The three looks are equal bands of 324 rows: 0 to 323 normal, 324 to 647 pressed, 648 to 971
  // lit.
  for (uint32_t y = 0; y < 972; ++y)
    for (uint32_t x = 0; x < 1008; ++x) px[y * 1008 + x] = y < 324 ? kNormal : y < 648 ? kPressed : kLit;
  return kit::WritePng(1008, 972, px);
}

// softkey.png: frame, tabs, highlight and caret cells in their colours.
std::vector<uint8_t> FramePicture() {
  // Pixels start fully transparent, so only the cells filled below can leave colour on the screen.
  std::vector<uint32_t> px(800 * 435, 0);
  auto fill = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t c) {
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x) px[y * 800 + x] = c;
  };
  // The frame cell is 361 rows high. With its top at y 232 on the screen its last row is 592,
  // which is why the checks below find it at 592 and black at 594.
  fill(0, 0, 800, 361, kFrame);
  fill(0, 361, 392, 37, kTab);
  fill(0, 398, 392, 37, kTabLit);
  fill(392, 361, 98, 37, kHighlight);
  fill(490, 361, 24, 24, kCaret);
  return kit::WritePng(800, 435, px);
}

class KeyboardScene : public SceneBase {
public:
  KeyboardScene() : SceneBase(13) {}
  // The pointer is null until the keyboard exists and again once it is destroyed, so the scene can
  // be drawn without one.
  uint32_t Render() override {
    if (m_pKeyboard) m_pKeyboard->Render();
    return SceneBase::Render();
  }
  SoftKeyboard* m_pKeyboard = nullptr;
};

TEST(SoftKeyboardGl, SceneDrawsTheOpenKeyboardFromItsPictures) {
  kit::TempDir dir(kit::TempDir::AsBase, "softkey-gl");
  std::filesystem::create_directories(dir / "data");
  kit::VltWriter archive;
  archive.Add("softkey\\key.png", KeyPicture());
  archive.Add("softkey\\softkey.png", FramePicture());
  ASSERT_TRUE(archive.WriteTo(dir / "data/data.vlt"));

  kit::GlSceneFixture gl(1000);
  if (!gl.OpenDevice("soft keyboard test")) GTEST_SKIP() << "no OpenGL context";
  plat::VirtualClock& clock = gl.Clock();
  plat::Device* dev = gl.Device();
  // The input state is shared by the whole process, so it is reset before the input system starts.
  plat::Input() = plat::InputState{};
  ASSERT_TRUE(NQ_CreateInput(nullptr));
  ASSERT_NO_FATAL_FAILURE(gl.CreateGraphics());
  {
    // This block ends the scene's life before the graphics and input are released below.
    KeyboardScene scene;
    ASSERT_NO_FATAL_FAILURE(gl.StartScene(scene, true));

    SoftKeyboard* kb = CreateSoftKeyboard(gl.Graph(), nullptr);  // loads its own pictures
    ASSERT_NE(kb, nullptr);
    ASSERT_NE(kb->m_KeySheet.pTexture, nullptr);
    ASSERT_NE(kb->m_FrameSheet.pTexture, nullptr);
    scene.m_pKeyboard = kb;
    ASSERT_EQ(kb->InitDeviceObjects(dev), 0u);
    ASSERT_EQ(kb->RestoreDeviceObjects(), 0u);
    SetSoftKeyboardText(plat::SJ("あい"), &kb->m_Text);
    kb->SetCaret(100, 300, 0.9f, 1);
    kb->m_bActive = 1;
    plat::Input().cursorX = 141;  // on key 1
    plat::Input().cursorY = 380;

    std::vector<uint32_t> frame;
    // Thirty frames of 16 ms outlast the opening slide of 250 ms, so the keyboard rests in its
    // input state by the last one.
    for (int f = 0; f < 30; ++f) {
      // The last frame falls where the caret is solid (clock mod 500 > 250).
      if (f == 29) clock.SetMs((clock.Ms() / 500 + 1) * 500 + 300);
      NQ_UpdateInput(kInputUpdateDevices);
      ASSERT_EQ(scene.FrameMove(), 0u);
      ASSERT_EQ(kb->FrameMove(), 0u);
      ASSERT_NO_FATAL_FAILURE(gl.RenderFrame(scene));
      clock.AdvanceMs(16);
    }
    ASSERT_EQ(kb->m_State, kSoftKeyInput);
    ASSERT_NO_FATAL_FAILURE(gl.ReadFrame(frame));
    // The alpha byte is forced to opaque because the colours compared with it are opaque and the
    // frame's own alpha is of no interest.
    auto at = [&](int x, int y) { return frame[size_t(y) * 800 + size_t(x)] | 0xFF000000u; };
    EXPECT_EQ(at(400, 200), 0xFF000000u) << "above the keyboard";
    EXPECT_EQ(at(2, 233), kFrame);
    EXPECT_EQ(at(797, 592), kFrame);
    EXPECT_EQ(at(400, 594), 0xFF000000u) << "below the frame";
    // The highlight is drawn above tab 0, so its colour must hide the lit tab beneath it.
    EXPECT_EQ(at(100, 260), kHighlight) << "over tab 0";
    EXPECT_EQ(at(300, 260), kTab) << "tab 1";
    EXPECT_EQ(at(104, 380), kNormal) << "key 0";
    EXPECT_EQ(at(87, 363), kNormal);
    // Keys stand 37 pixels apart: key 0 is centred on x 104, key 1 on 141.
    EXPECT_EQ(at(141, 380), kLit) << "key 1 under the cursor";
    EXPECT_EQ(at(659, 380), kFrame) << "key 53 never shows";
    EXPECT_EQ(at(680, 528), kNormal) << "delete key";
    // Row y 343 is used by page 2 but not by page 0, so a key showing here would belong to a
    // hidden page.
    EXPECT_EQ(at(178, 343), kFrame) << "no key of page 2";
    // Caret after two characters (4 bytes): centre (100 + 48 + 3, 303).
    EXPECT_EQ(at(151, 303), kCaret);

    SetUiScene(nullptr);
    // Device objects are invalidated, then deleted, before the keyboard goes; the scene's pointer
    // is cleared before the scene stops.
    kb->InvalidateDeviceObjects();
    kb->DeleteDeviceObjects();
    DestroySoftKeyboard(kb);
    scene.m_pKeyboard = nullptr;
    kit::GlSceneFixture::StopScene(scene);
  }
  gl.ReleaseGraphics();
  NQ_DestroyInput();
}

}  // namespace

// The title and its training menu on the manual clock and the recording
// device, in a fixture installation shaped like the sample's: the title
// and training pictures, the menu background, music 3 and 10 on the
// offline mixer, a movie player whose movies end when the test says, the
// lesson script, and scripted keys and mouse.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/movie.h"
#include "engine/sound_system.h"
#include "frontend/scene_creators.h"
#include "frontend/title_scene.h"
#include "frontend/training_panel.h"
#include "platform/audio_mixer.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "script/script_vm.h"
#include "tests/kit/script_asm.h"
#include "tests/kit/wav_writer.h"
#include "tests/script/story_layers_fixture.h"
#include "ui/button.h"

namespace title_test {

// The movies loaded, and whether the one playing has come to its end.
struct MovieLog {
  std::vector<std::string> loads;
  bool ended = false;
  bool failLoad = false;
};
inline MovieLog& Movies() {
  static MovieLog log;
  return log;
}

class EndingGraph final : public MovieGraph {
public:
  int32_t VideoWidth() const override { return 320; }
  int32_t VideoHeight() const override { return 240; }
  void Run() override {}
  void Pause() override {}
  void Stop() override {}
  void Rewind() override {}
  bool IsSettled() override { return true; }
  bool GetEvent(int32_t* code) override {
    if (!Movies().ended) return false;
    Movies().ended = false;
    *code = kEventComplete;
    return true;
  }
  void Tick() override {}
  const uint32_t* LockPicture(uint32_t* serial) override {
    *serial = 0;
    return nullptr;
  }
  void UnlockPicture() override {}
};

inline std::unique_ptr<MovieGraph> EndingFactory(const char* path, const MovieGraphParams&) {
  Movies().loads.push_back(path);
  if (Movies().failLoad) return nullptr;
  return std::make_unique<EndingGraph>();
}

inline std::vector<uint32_t>& Effects() {
  static std::vector<uint32_t> log;
  return log;
}

constexpr const char* kLessonScenario = R"(
        OP 71 "clip01"
        OP 81 "clip02"
        OP 9 1
        PAGESETUP 3 20 1
        MESSAGE "訓練課程一。"
        MESSAGE ""
        MESSAGE "二行目。"
        MESSAGE ""
        MESSAGE ""
        MESSAGE ""
        OP 29 4294967295
        ENDSCN
)";

class TitleFixture : public story_test::StorySceneFixture {
protected:
  void SetUp() override {
    StorySceneFixture::SetUp();
    ASSERT_TRUE(plat::MainAudio().OpenOffline());
    ASSERT_NE(NQ_CreateSoundSystem(nullptr, "D:\\"), nullptr);
    WriteFile("bgm/03.wav", kit::Pcm16Wav(1, 22050, std::vector<int16_t>(22050 * 4, 3000)));
    WriteFile("bgm/10.wav", kit::Pcm16Wav(1, 22050, std::vector<int16_t>(22050 * 4, 3000)));
    AddPicture("sys\\title.png", 1024, 512, 0xFF406080);
    AddPicture("bg\\sys002.png", 800, 600, 0xFF102040);
    AddPicture("bg\\bg000.png", 640, 480, 0xFF182018);  // told apart from sys002 by its size
    AddPicture("bg\\bg005.png", 800, 600, 0xFF203020);
    AddPicture("training\\training.png", 1024, 512, 0xFF605030);
    AddPicture("clip\\clip01.png", 240, 160, 0xFF306080);
    AddPicture("clip\\clip02.png", 320, 200, 0xFF806030);
    Movies() = MovieLog{};
    saved = NQ_GetMovie();
    NQ_SetMovie(&player);
    NQ_InitMovie(nullptr, kMovieNotifyMsg);
    NQ_SetMovieGraphFactory(&EndingFactory);
    SetTitleSkipOpening(0);
    SetNewGameFromCompleted(0);
    Effects().clear();
    SetUiSoundListener([](uint32_t e) { Effects().push_back(e); });
  }
  void TearDown() override {
    SetUiSoundListener(nullptr);
    if (title) {
      title->InvalidateDeviceObjects();
      title->DeleteDeviceObjects();
    }
    NQ_ReleaseMovie();
    NQ_SetMovie(saved);
    NQ_SetMovieGraphFactory(nullptr);
    SetTitleSkipOpening(0);
    SetNewGameFromCompleted(0);
    StorySceneFixture::TearDown();  // the scene's FinalCleanup
    title = nullptr;
    NQ_DestroySoundSystem();
    plat::MainAudio().Close();
  }

  void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir / rel).parent_path());
    ASSERT_TRUE(plat::WriteFileAtomic(rel, bytes.data(), bytes.size())) << rel;
  }
  // "Tovari.bin" running the lesson scenario; with scenario empty no
  // lesson script exists.
  void WriteLessons(const std::string& scenario = kLessonScenario) {
    kit::VltWriter scripts;
    if (!scenario.empty()) {
      scripts.Add("Tovari.bin", kit::AssembleOrDie("BLOCK\nSCENARIO \"lesson\"\nEND\n", kit::ScriptKind::Program));
      scripts.Add("lesson.scn", kit::AssembleOrDie(scenario, kit::ScriptKind::Scenario));
    } else {
      scripts.Add("other.bin", kit::AssembleOrDie("BLOCK\nEND\n", kit::ScriptKind::Program));
    }
    std::filesystem::create_directories(dir / "data");
    ASSERT_TRUE(scripts.WriteTo(dir / "data/script.vlt"));
  }

  // The title made as the factory makes it, on the device.
  void StartTitle() {
    ASSERT_NO_FATAL_FAILURE(WriteArchive());
    data = std::make_unique<GameData>();
    BindGameData(data.get());
    SetDefaultSettings(settings);
    title = static_cast<TitleScene*>(CreateTitleScene(kSceneTitle));
    ASSERT_NE(title, nullptr);
    scene.reset(title);
    title->SetGraphicsSystem(graph);
    title->SetFontBlocks(fonts);
    title->SetGameData(data.get());
    ASSERT_EQ(title->OneTimeSceneInit(), 0u);
    SetUiScene(title);
    title->GetSystemMenu()->SetSettings(&settings);
    ASSERT_EQ(title->InitDeviceObjects(&dev), 0u);
    ASSERT_EQ(title->RestoreDeviceObjects(), 0u);
  }
  // A new title in place of the old one, as a scene switch makes it.
  void RestartTitle() {
    title->InvalidateDeviceObjects();
    title->DeleteDeviceObjects();
    title->FinalCleanup();
    scene.reset();
    title = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartTitle());
  }

  // One application frame: input, the scene, the movie player's update
  // (its state changes acknowledged), sound; then the clock moves on.
  void Frame(uint32_t ms = 16) {
    NQ_UpdateInput(kInputUpdateDevices);
    lastResult = title->FrameMove();
    if (NQ_IsMovieStateChanged()) NQ_AckMovieState();
    NQ_UpdateMovie();
    NQ_UpdateSound();
    clock.ms += ms;
  }
  bool RunTo(uint32_t state, int limit = 400, uint32_t ms = 16) {
    for (int i = 0; i < limit && title->m_State != state; ++i) Frame(ms);
    return title->m_State == state;
  }
  void EndMovie() {
    Movies().ended = true;
    NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0);
  }
  void Key(uint8_t key, bool down) { plat::Input().keys[key] = down ? 0x80 : 0; }
  void Tap(uint8_t key) {
    Key(key, true);
    Frame();
    Key(key, false);
    Frame();
  }
  void Cursor(int x, int y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void ClickAt(int x, int y) {
    Cursor(x, y);
    Frame();
    plat::Input().buttons[0] = 0x80;
    Frame();
    plat::Input().buttons[0] = 0;
    Frame();
  }
  uint32_t Requested() {
    uint32_t req = 0, id = 0;
    title->GetRequest(&req);
    title->GetRequestedScene(&id);
    return req == 1 ? id : 0xFFFFFFFF;
  }
  bool MusicPlaying(uint32_t track) {
    char want[32];
    std::snprintf(want, sizeof want, "bgm\\%02u.wav", track);
    return std::string(scene->Sound().m_szBgmPath) == want && NQ_IsSoundPlaying(SceneSound::kBgmChannel);
  }
  // From a fresh title to its main menu waiting for a choice.
  void ToMenu() {
    SetTitleSkipOpening(1);
    ASSERT_NO_FATAL_FAILURE(StartTitle());
    ASSERT_TRUE(RunTo(17));
    Frame();  // the buttons become ready
    ASSERT_EQ(title->m_MenuState, 1u);
  }
  void ChooseMenu(uint32_t button) {
    Button* b = title->m_pButton[button];
    ASSERT_NE(b, nullptr);
    ClickAt(int(b->m_X), int(b->m_Y));
  }

  NQ_CDShow player;
  NQ_CDShow* saved = nullptr;
  TitleScene* title = nullptr;
  uint32_t lastResult = 0;
};

}  // namespace title_test

// The scene base's own services on the virtual clock: waits, the
// decision key, epithet events, the text queue, the script driver and the
// scene request against the system menu.
#include "scene/scene_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/font_block.h"
#include "gamedata/game_data.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "platform/sjis.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/system_menu.h"

namespace {

// Puts the time-dependent tests below on a clock that moves only when a test advances it. UseClock
// makes the virtual clock the source behind the scene's waits, and TearDown removes that source
// before the clock member is destroyed. DecisionKey and MadeScene build on this class: their SetUp
// calls UseClock first, and their TearDown calls this one last, so their own cleanup still runs on
// the virtual clock.
class ClockFixture : public ::testing::Test {
protected:
  void TearDown() override { plat::SetClockSource(nullptr); }
  // May be called more than once in a test, as the wait test does for each start time. Each call
  // replaces the clock, so a wait begun under the former one has no meaning afterwards.
  void UseClock(uint32_t startMs) {
    clock = std::make_unique<plat::VirtualClock>(startMs);
    plat::SetClockSource(clock.get());
  }
  std::unique_ptr<plat::VirtualClock> clock;
};

// ---- Wait ----

using SceneWait = ClockFixture;

// A wait ends when the elapsed time is greater than the duration, not equal to it. Elapsed time
// has to be an unsigned 32-bit difference: from 0xFFFFFF00, 300 ms later the clock reads 44, and
// 44 - 0xFFFFFF00 is still 300. Comparing against a precomputed end time would fail for the late
// starts.
TEST_F(SceneWait, EndsOnlyAfterItsDurationAcrossTheClockWrap) {
  for (uint32_t start : {1000u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(start);
    UseClock(start);
    SceneBase scene(7);
    EXPECT_EQ(scene.StartWait(500), 1u);
    EXPECT_EQ(scene.WaitOrKey(), 0u);  // the same millisecond
    clock->AdvanceMs(300);             // the clock wraps for the late starts
    EXPECT_EQ(scene.WaitOrKey(), 0u);
    clock->AdvanceMs(200);  // exactly the duration: not yet
    EXPECT_EQ(scene.WaitOrKey(), 0u);
    clock->AdvanceMs(1);
    EXPECT_EQ(scene.WaitOrKey(), 1u);
  }
}

// The same strict comparison makes a wait of 0 last until the clock has moved by at least 1 ms.
TEST_F(SceneWait, ZeroAndEndlessWaits) {
  UseClock(0xFFFFFFF0u);
  SceneBase scene(7);
  scene.StartWait(0);
  EXPECT_EQ(scene.WaitOrKey(), 0u);
  clock->AdvanceMs(1);
  EXPECT_EQ(scene.WaitOrKey(), 1u);
  scene.StartWait(SceneBase::kWaitForKey);
  // About 27.8 hours, far beyond an ordinary wait, and past the clock wrap as well.
  clock->AdvanceMs(100000000);
  EXPECT_EQ(scene.WaitOrKey(), 0u);  // only a key ends it
}

// ---- Decision key ----

class DecisionKey : public ClockFixture {
protected:
  // Input state is global, so what an earlier test left behind is released and the input system is
  // created anew. The two readings with nothing pressed keep an old press from showing up as a new
  // one in the first test step.
  void SetUp() override {
    UseClock(0);
    plat::ReleaseAllInput();
    NQ_DestroyInput();
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    NQ_UpdateInput(10);
    NQ_UpdateInput(10);
  }
  // Keys are released and read twice while the input system still exists, so that no held key
  // reaches the next test.
  void TearDown() override {
    plat::ReleaseAllInput();
    NQ_UpdateInput(10);
    NQ_UpdateInput(10);
    NQ_DestroyInput();
    ClockFixture::TearDown();
  }
  // The input state after one more reading.
  void Read() { NQ_UpdateInput(10); }
};

// Separates keys that count on the reading where they go down from Ctrl, which counts on every
// reading while held. Enter gives 1 and then 0 over two readings, left Ctrl gives 1 and 1, and
// Escape gives 0 and 0.
TEST_F(DecisionKey, EachKeyCountsOnceAndCtrlWhileHeld) {
  struct Case {
    const char* name;
    int key;     // DirectInput code, or -1
    int button;  // mouse button, or -1
    bool pressed, held;  // decision on the frame of the press, on the next frame while held
  };
  const Case cases[] = {
      {"Enter", 0x1C, -1, true, false},     {"keypad Enter", 0x9C, -1, true, false},
      {"Space", 0x39, -1, true, false},     {"left Ctrl", 0x1D, -1, true, true},
      {"right Ctrl", 0x9D, -1, true, true}, {"Escape", 0x01, -1, false, false},
      {"A", 0x1E, -1, false, false},        {"mouse 0", -1, 0, true, false},
      {"mouse 1", -1, 1, true, false},      {"mouse 2", -1, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ReleaseAllInput();
    Read();
    Read();
    EXPECT_EQ(IsDecisionKey(), 0u);
    // Written straight into the platform state, so the key stays down over both following readings
    // until ReleaseAllInput at the start of the next case. 0x80 is the bit DirectInput sets for a
    // pressed key.
    if (c.key >= 0) plat::Input().keys[c.key] = 0x80;
    if (c.button >= 0) plat::Input().buttons[c.button] = 0x80;
    Read();
    EXPECT_EQ(IsDecisionKey(), c.pressed ? 1u : 0u);
    Read();
    EXPECT_EQ(IsDecisionKey(), c.held ? 1u : 0u);
  }
}

// A click or key tap whose press and release both came before one frame's
// reading is one decision, and only one.
TEST_F(DecisionKey, AShortClickOrTapIsOneDecision) {
  // Both events arrive before the first Read, so a reading that looked only at the current level
  // would see nothing. Adding up four frames catches a lost press (0) as well as one that is
  // counted again (2 or more).
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "click" : "tap");
    plat::ReleaseAllInput();
    Read();
    if (kind == 0) {
      plat::SetButtonDown(0, true);
      plat::SetButtonDown(0, false);
    } else {
      plat::SetKeyDown(0x1C, true);
      plat::SetKeyDown(0x1C, false);
    }
    int decisions = 0;
    for (int frame = 0; frame < 4; ++frame) {
      Read();
      decisions += int(IsDecisionKey());
    }
    EXPECT_EQ(decisions, 1);
  }
}

TEST_F(DecisionKey, EndsTheEndlessWaitAndCtrlEndsEveryWait) {
  SceneBase scene(7);
  scene.StartWait(SceneBase::kWaitForKey);
  EXPECT_EQ(scene.WaitOrKey(), 0u);
  plat::Input().keys[0x1D] = 0x80;
  Read();
  EXPECT_EQ(scene.WaitOrKey(), 1u);
  // Ctrl is still down on this second reading, so the press itself is over. The clock has not
  // moved either, so the 60000 ms wait can end only because Ctrl counts while held.
  Read();
  scene.StartWait(60000);
  EXPECT_EQ(scene.WaitOrKey(), 1u);
}

// ---- Epithet ----

struct CampaignData {
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
  // The tests reach fields by byte offset through this view, so a change to the layout of GameData
  // must be carried over to the offsets used here.
  uint8_t* b() { return reinterpret_cast<uint8_t*>(data.get()); }
  uint8_t& Epithet() { return b()[0]; }
  void Put32(size_t at, uint32_t v) { std::memcpy(b() + at, &v, 4); }
  void Put16(size_t at, uint16_t v) { std::memcpy(b() + at, &v, 2); }
  // Character records are 56 bytes apart from offset 972; character 2 starts at 972 + 112 = 1084.
  // Within a record, byte 38 is morale and byte 39 is affection.
  uint8_t* Chara(int i) { return b() + 972 + size_t(i) * 56; }
  // Starts from epithet 9, the highest the tests use, so that each lower event can take effect. A
  // nonzero first word marks a character as not joined; after the memset alone, all 62 would count
  // as present.
  CampaignData() {
    std::memset(b(), 0, sizeof(GameData));
    Epithet() = 9;
    for (int i = 0; i < 62; ++i) Put32(972 + size_t(i) * 56, 1);  // nobody joined
  }
  // Clears the not-joined word and sets the word after it for a lost character. Only a character
  // with both words zero is present and changed by events.
  void Join(int i, uint8_t morale, uint8_t affection, bool lost = false) {
    Put32(972 + size_t(i) * 56, 0);
    Put32(972 + size_t(i) * 56 + 4, lost ? 1 : 0);
    Chara(i)[38] = morale;
    Chara(i)[39] = affection;
  }
};

// The event number is itself the new epithet, and it applies only when lower than the current one.
// With epithet 9, event 5 gives epithet 5; with epithet 3, event 6 changes neither the epithet nor
// any character, yet still returns 0. Event 10 is out of range and gives the failure code.
TEST(SceneEpithet, EventsLowerTheEpithetAndChangePresentCharacters) {
  struct Case {
    uint8_t before;
    uint32_t event;
    uint32_t result;
    uint8_t after;
    uint8_t morale[3], affection[3];  // characters 0 (present), 1 (not joined), 2 (lost)
  };
  const Case cases[] = {
      {9, 0, 0, 0, {50, 50, 50}, {5, 50, 50}},     // affection - 10, not below 0
      {9, 5, 0, 5, {70, 50, 50}, {15, 50, 50}},    // morale + 20
      {9, 6, 0, 6, {40, 50, 50}, {15, 50, 50}},    // morale - 10
      {9, 4, 0, 4, {50, 50, 50}, {15, 50, 50}},    // no character change
      {4, 4, 0, 4, {50, 50, 50}, {15, 50, 50}},    // already there: nothing
      {3, 6, 0, 3, {50, 50, 50}, {15, 50, 50}},    // already better: nothing
      {9, 10, 0x80004005, 9, {50, 50, 50}, {15, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " event " << c.event);
    CampaignData d;
    d.Epithet() = c.before;
    d.Join(0, 50, 15);
    // Character 1 never joins but gets values other than zero, so a change wrongly applied to it
    // would show.
    d.Chara(1)[38] = 50;
    d.Chara(1)[39] = 50;
    d.Join(2, 50, 50, true);
    SceneBase scene(8);
    scene.SetGameData(d.data.get());
    EXPECT_EQ(scene.RaiseEpithetEvent(c.event), c.result);
    EXPECT_EQ(d.Epithet(), c.after);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d.Chara(i)[38], c.morale[i]) << i;
      EXPECT_EQ(d.Chara(i)[39], c.affection[i]) << i;
    }
  }
  // Morale stays within 0..99.
  CampaignData d;
  // Event 6 takes 10 from both: character 1 goes from 5 to 0 instead of wrapping below zero, and
  // character 0 goes from 90 to 80. Event 5 then adds 20 to character 0, and the resulting 100 is
  // held at 99.
  d.Join(0, 90, 0);
  d.Join(1, 5, 0);
  SceneBase scene(8);
  scene.SetGameData(d.data.get());
  scene.RaiseEpithetEvent(6);
  EXPECT_EQ(d.Chara(1)[38], 0);
  d.Epithet() = 9;
  scene.RaiseEpithetEvent(5);
  EXPECT_EQ(d.Chara(0)[38], 99);
}

// Each case sets one counter at or just below its threshold and leaves the others at zero. An
// expected epithet of 9 means that no event was raised; otherwise it is the number of the event
// belonging to that counter.
TEST(SceneEpithet, CountersRaiseTheirEventsOncePerFrame) {
  struct Case {
    const char* name;
    size_t at;
    int width;
    uint32_t value;
    uint8_t epithet;
  };
  const Case cases[] = {
      {"ships sunk 99", 8, 2, 99, 9},   {"ships sunk 100", 8, 2, 100, 5}, {"partners 3", 969, 1, 3, 2},
      {"partners 2", 969, 1, 2, 9},     {"lost 10", 10, 1, 10, 7},        {"trades 10", 12, 4, 10, 8},
      {"trades 9", 12, 4, 9, 9},        {"funds 1000", 4, 4, 1000, 4},    {"funds 999", 4, 4, 999, 9},
      {"funds negative", 4, 4, 0xFFFFFFFFu, 4},  // compared unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CampaignData d;
    // The counters differ in size, and writing more than the field's own width would spill into
    // its neighbours and might raise another event.
    if (c.width == 1) d.b()[c.at] = uint8_t(c.value);
    if (c.width == 2) d.Put16(c.at, uint16_t(c.value));
    if (c.width == 4) d.Put32(c.at, c.value);
    SceneBase scene(8);
    scene.SetGameData(d.data.get());
    scene.RaiseEpithetEvents();
    EXPECT_EQ(d.Epithet(), c.epithet);
  }
  // All at once: the lowest wins (partners, event 2).
  CampaignData d;
  d.Put16(8, 100);
  d.b()[969] = 3;
  // The three counters call for events 5, 2 and 4. Because an event can only lower the epithet,
  // the result is 2 in whatever order they are raised.
  d.Put32(4, 5000);
  SceneBase scene(8);
  scene.SetGameData(d.data.get());
  scene.RaiseEpithetEvents();
  EXPECT_EQ(d.Epithet(), 2);
}

// ---- A scene made as the factory makes it (no device) ----

class MadeScene : public ClockFixture {
protected:
  // The font blocks are set before OneTimeSceneInit, which also creates the system menu that
  // several tests open and close by hand.
  void SetUp() override {
    UseClock(5000);
    scene = std::make_unique<SceneBase>(8);
    scene->SetFontBlocks(fonts);
    ASSERT_EQ(scene->OneTimeSceneInit(), 0u);
    ASSERT_NE(scene->GetSystemMenu(), nullptr);
  }
  // FinalCleanup comes before the scene is destroyed, and the clock source is removed only after
  // both.
  void TearDown() override {
    scene->FinalCleanup();
    scene.reset();
    ClockFixture::TearDown();
  }
  // The scene is given this array without a count; the valid font indices are 0 to 2. It is
  // declared before the scene and so outlives it.
  FontBlock fonts[3];
  std::unique_ptr<SceneBase> scene;
};

// The limit holds for all fonts together: the 256 texts are spread as 86, 85 and 85 over the three
// fonts. FrameMove uses up the queue, so a text that should stay on screen has to be queued again
// each frame.
TEST_F(MadeScene, QueueCapsAt256AndEmptiesAfterTheFrame) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(scene->QueueText(i % 3, "A", 0, 0, 0.5f), 0u) << i;
  EXPECT_EQ(scene->QueueText(0, "A", 0, 0, 0.5f), 0x80004005u);
  EXPECT_EQ(scene->QueueText(3, "A", 0, 0, 0.5f), 0x80004005u);
  EXPECT_EQ(scene->QueuedTextCount(), 256u);
  ASSERT_EQ(scene->FrameMove(), 0u);
  EXPECT_EQ(scene->QueuedTextCount(), 0u);
}

// With the menu open the frame neither uses nor drops the queue; the second frame shows that this
// lasts. The first frame after closing empties it as usual.
TEST_F(MadeScene, QueueKeepsItsTextsWhileTheMenuIsOpen) {
  scene->QueueText(1, "ABC", 10, 20, 0.9f);
  scene->GetSystemMenu()->m_bOpen = 1;
  scene->FrameMove();
  scene->FrameMove();
  EXPECT_EQ(scene->QueuedTextCount(), 1u);
  scene->GetSystemMenu()->m_bOpen = 0;
  scene->FrameMove();
  EXPECT_EQ(scene->QueuedTextCount(), 0u);
}

// A colour is kept per font and used up by one text. Queueing "a" with font 0 leaves the red set
// for font 1 untouched, "b" takes it, and "c" is white again.
TEST_F(MadeScene, SetTextColourAppliesToTheNextTextOfThatFontOnly) {
  EXPECT_EQ(scene->SetTextColour(1, 0xFFFF0000u), 0u);
  scene->QueueText(0, "a", 0, 0, 0);
  scene->QueueText(1, "b", 0, 0, 0);
  scene->QueueText(1, "c", 0, 0, 0);
  EXPECT_EQ(scene->QueuedText(0).colour, 0xFFFFFFFFu);
  EXPECT_EQ(scene->QueuedText(1).colour, 0xFFFF0000u);
  EXPECT_EQ(scene->QueuedText(2).colour, 0xFFFFFFFFu);
  EXPECT_EQ(scene->SetTextColour(3, 0xFF00FF00u), 0x80004005u);
}

TEST_F(MadeScene, LongTextsAreCutOnACharacterBoundary) {
  std::string text = "A";
  // Each kana takes two bytes in CP932, which makes 301 bytes with the leading "A".
  for (int i = 0; i < 150; ++i) text += plat::SJ("あ");
  ASSERT_EQ(scene->QueueText(0, text.c_str(), 0, 0, 0), 0u);
  // 255 bytes would split a character: 1 + 2 x 127 bytes are kept.
  EXPECT_EQ(std::strlen(scene->QueuedText(0).text), 255u);
  std::string odd;
  for (int i = 0; i < 150; ++i) odd += plat::SJ("あ");
  // Without the "A" the pairs start at even offsets, so byte 255 would be the first half of a
  // character. The cut falls back to 127 x 2 = 254 bytes, and cutting the stored text again
  // changes nothing.
  ASSERT_EQ(scene->QueueText(0, odd.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(std::strlen(scene->QueuedText(1).text), 254u);
  EXPECT_EQ(plat::SjisCutLength(scene->QueuedText(1).text, 255), 254u);
}

TEST_F(MadeScene, MenuChoiceOverridesTheSceneSwitchInTheSameFrame) {
  struct Case {
    int32_t result;
    uint32_t request;
  };
  // Result 0 turns the request into 3 and result 1 into 4. With -1 no choice was made, so the 1
  // from RequestScene remains. The requested scene id is kept in all three cases.
  for (Case c : {Case{0, 3}, Case{1, 4}, Case{-1, 1}}) {
    SCOPED_TRACE(c.result);
    SceneBase s(8);
    // Each case needs a scene of its own, because a request once made is not cleared by later
    // frames.
    s.SetFontBlocks(fonts);
    ASSERT_EQ(s.OneTimeSceneInit(), 0u);
    // The menu is closing: still open, its choice made.
    s.GetSystemMenu()->m_bOpen = 1;
    s.GetSystemMenu()->m_Result = c.result;
    s.RequestScene(1);
    EXPECT_EQ(s.FrameMove(), 0u);
    uint32_t request = 0, id = 0;
    s.GetRequest(&request);
    s.GetRequestedScene(&id);
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(id, 1u);
    // The request stays, also after the menu has closed.
    s.GetSystemMenu()->m_bOpen = 0;
    s.FrameMove();
    s.GetRequest(&request);
    EXPECT_EQ(request, c.request);
    s.FinalCleanup();
  }
}

// RequestScript returns 1 when it takes the name and 0 while another request is pending, in which
// case the first name stays in place.
TEST_F(MadeScene, ScriptDriverRunsOneProgramAtATime) {
  EXPECT_EQ(scene->IsScriptRequested(), 0u);
  EXPECT_EQ(scene->RequestScript("missing.bin"), 1u);
  EXPECT_EQ(scene->RequestScript("other.bin"), 0u);
  EXPECT_STREQ(scene->m_szScript, "missing.bin");
  // Reset, load, then steps until the interpreter reports the end or an
  // error; the driver is idle again after at most a few frames.
  int frames = 0;
  // The limit of 10 frames makes a driver that never becomes idle fail the test instead of hanging
  // it.
  while (scene->IsScriptRequested() && frames < 10) {
    scene->FrameMove();
    ++frames;
  }
  EXPECT_EQ(scene->IsScriptRequested(), 0u);
  EXPECT_GE(frames, 4);
  // Accepted because the driver is idle again; a null name selects start.bin.
  EXPECT_EQ(scene->RequestScript(nullptr), 1u);
  EXPECT_STREQ(scene->m_szScript, "start.bin");
  // Nothing runs while the system menu is open.
  scene->GetSystemMenu()->m_bOpen = 1;
  scene->FrameMove();
  // The request is pending, but the driver has not left its first state.
  EXPECT_EQ(scene->m_DriverState, 0u);
}

TEST_F(MadeScene, ScriptNamesAreCutOnACharacterBoundary) {
  std::string name = "A";
  for (int i = 0; i < 200; ++i) name += plat::SJ("章");
  ASSERT_EQ(scene->RequestScript(name.c_str()), 1u);
  EXPECT_EQ(std::strlen(scene->m_szScript), 259u);  // 1 + 2 x 129
  SceneBase s(8);
  // Skipping the "A" moves the pairs to even offsets, so the cut gives 129 x 2 = 258 bytes. A
  // second scene is used because the first still has its request pending.
  ASSERT_EQ(s.RequestScript(name.c_str() + 1), 1u);
  EXPECT_EQ(std::strlen(s.m_szScript), 258u);
}

TEST(SceneSheets, IndicesAndNullsAreRefused) {
  SceneBase scene(8);
  // A pointer that is not null and is never followed, so that the null written for the bad index 9
  // can be seen. For a valid but empty slot, the caller instead gets a real size record filled
  // with zeros.
  const SheetSize* size = reinterpret_cast<const SheetSize*>(1);
  EXPECT_EQ(scene.GetSpriteSheet(9, &size), nullptr);
  EXPECT_EQ(size, nullptr);
  EXPECT_EQ(scene.GetSpriteSheet(0, &size), nullptr);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->width, 0u);
  SheetSize s{64, 64, 64, 64};
  EXPECT_EQ(scene.SetSpriteSheet(9, reinterpret_cast<plat::Texture*>(&s), &s), 0x80004005u);
  EXPECT_EQ(scene.SetSpriteSheet(0, nullptr, &s), 0x80004005u);
  EXPECT_EQ(scene.SetSpriteSheet(0, reinterpret_cast<plat::Texture*>(&s), nullptr), 0x80004005u);
}

// ---- Sprite sheets from the archive and an imported badge ----

TEST(SceneSheets, LoadFromTheArchiveAndTheImportedBadge) {
  kit::TempDir dir(kit::TempDir::AsBase, "scene-sheets");
  ASSERT_FALSE(dir.Path().empty());
  kit::VltWriter vlt;
  vlt.Add("sys\\msg.png", kit::SolidPng(300, 200, 0xFF808080u));
  vlt.Add("sys\\sst&stg.png", kit::SolidPng(16, 16, 0xFF808080u));
  for (const char* fe : {"sys\\fe01.png", "sys\\fe02.png", "sys\\fe04.png", "sys\\fe05.png"})
    vlt.Add(fe, kit::SolidPng(40, 40, 0xFF808080u));  // fe06 is missing
  vlt.Add("sys\\cnfdlg.png", kit::SolidPng(1000, 400, 0xFF808080u));
  std::vector<uint8_t> archive = vlt.Build();
  ASSERT_TRUE(plat::MakeDirectory("data"));
  ASSERT_TRUE(plat::MakeDirectory("save"));
  ASSERT_TRUE(plat::MakeDirectory("save\\badge"));
  ASSERT_TRUE(plat::WriteFileAtomic("data\\data.vlt", archive.data(), archive.size()));
  std::vector<uint8_t> badge = kit::SolidPng(64, 64, 0xFFFF0000u);
  ASSERT_TRUE(plat::WriteFileAtomic("save\\badge\\unit3.png", badge.data(), badge.size()));

  // Sheets 2 to 7 are the badges of units 0 to 5. Unit records are 316 bytes apart from offset
  // 23364, with the badge number at byte 49 and the path of an own badge at byte 50. Unit 2
  // therefore fills sheet 4 from the 64 x 64 file, and unit 5 asks for the missing fe06, which
  // leaves sheet 7 empty.
  CampaignData d;
  for (int u = 0; u < 6; ++u) d.b()[23364 + u * 316 + 49] = uint8_t(u + 1);
  d.b()[23364 + 2 * 316 + 49] = 255;  // unit 2 shows the player's own badge
  std::strcpy(reinterpret_cast<char*>(d.b() + 23364 + 2 * 316 + 50), "save\\badge\\unit3.png");

  plat::RecordingDevice dev;
  ASSERT_TRUE(NQ_CreateTextureTable(512));
  GraphicsSystem* graph = NQ_CreateGraphicsSystem(966);
  ASSERT_EQ(graph->InitDeviceObjects(&dev), 0u);
  {
    FontBlock fonts[3];
    // The scene and its fonts live in an inner block so that both are gone before the graphics
    // system and the textures are released.
    SceneBase scene(8);
    scene.SetGraphicsSystem(graph);
    scene.SetFontBlocks(fonts);
    scene.SetGameData(d.data.get());
    ASSERT_EQ(scene.OneTimeSceneInit(), 0u);
    ASSERT_EQ(scene.InitDeviceObjects(&dev), 0u);
    uint32_t pages = 0;
    // Text pages are textures too, so they are counted apart to tell how many the sheets add.
    for (uint32_t i = 0; i < 3; ++i) pages += scene.Text(i)->PageCount();
    const uint32_t before = pages;
    struct Want {
      uint32_t sheet;
      bool loaded;
      uint32_t w, h;
      float tw, th;
    };
    // Width and height are those of the picture, while the texture sides are rounded up to a power
    // of two: 300 x 200 needs 512 x 256, and 16 or 64 stay as they are.
    const Want wants[] = {
        {0, true, 300, 200, 512, 256}, {1, true, 16, 16, 16, 16}, {2, true, 40, 40, 64, 64},
        {3, true, 40, 40, 64, 64},     {4, true, 64, 64, 64, 64}, {5, true, 40, 40, 64, 64},
        {6, true, 40, 40, 64, 64},     {7, false, 0, 0, 0, 0},    {8, true, 1000, 400, 1024, 512},
    };
    for (const Want& w : wants) {
      SCOPED_TRACE(w.sheet);
      const SheetSize* size = nullptr;
      plat::Texture* t = scene.GetSpriteSheet(w.sheet, &size);
      EXPECT_EQ(t != nullptr, w.loaded);
      ASSERT_NE(size, nullptr);
      if (!w.loaded) continue;
      EXPECT_EQ(size->width, w.w);
      EXPECT_EQ(size->height, w.h);
      EXPECT_EQ(size->texWidth, w.tw);
      EXPECT_EQ(size->texHeight, w.th);
    }
    // Eight of the nine sheets load; the missing one takes no texture.
    EXPECT_EQ(NQ_GetTextureCount(), before + 8);
    // Replacing a sheet gives the old texture back.
    SheetSize s{8, 8, 8, 8};
    // The new texture adds one to the count, and the count returns to its former value only if
    // SetSpriteSheet releases the one it replaces.
    plat::Texture* t = CreateTexture(8, 8, plat::TexFormat::A8R8G8B8);
    ASSERT_EQ(scene.SetSpriteSheet(0, t, &s), 0u);
    EXPECT_EQ(NQ_GetTextureCount(), before + 8);
    // The sheets stay through the device phases and go with FinalCleanup.
    scene.InvalidateDeviceObjects();
    scene.DeleteDeviceObjects();
    EXPECT_NE(scene.GetSpriteSheet(0, nullptr), nullptr);
    scene.FinalCleanup();
    EXPECT_EQ(scene.GetSpriteSheet(0, nullptr), nullptr);
    // By now the text pages are gone as well as the sheets, so the count is 0 and not the earlier
    // page count.
    EXPECT_EQ(NQ_GetTextureCount(), 0u);
  }
  NQ_DestroyGraphicsSystem(graph);
  NQ_ReleaseAllTextures();
}

}  // namespace

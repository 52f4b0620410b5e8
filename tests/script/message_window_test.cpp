// The message window on the manual clock with scripted input: the fade of
// a page and its advance, the next-page cursor, forcing and the skip-read
// rule with the read history, auto-advance, the lines' placement and
// colours in the scene's text queue, the frame animation and the face it
// brings along in the scene's frame, choices, the status panel and the
// funds roll, and the scene base's messages with placeholders.
#include "script/message_window.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/game_settings.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "script/face_window.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "tests/script/story_layers_fixture.h"
#include "ui/button.h"
#include "platform/result.h"

namespace {

using plat::kFail;
// Drives the message window frame by frame on a manual clock and reads back what it computes:
// glyph alphas, sprite positions and scales, and the entries it puts into the scene's text queue.
// Input is scripted as key and button states, and sounds arrive through a listener that records
// them. Most tests move the window alone, but those about the face and placeholders go through the
// scene that owns it. Since animations depend on elapsed milliseconds, the clock must be advanced
// before each frame for anything to move.
constexpr float kSin2 = 0.0348995f;

// Pairs of effect and channel in the order they were requested, so a test can check that nothing
// else sounded. It is global because the listener is a plain function.
std::vector<std::pair<uint32_t, uint32_t>> g_sounds;
void Listen(uint32_t effect, uint32_t channel) { g_sounds.push_back({effect, channel}); }

class MessageTest : public story_test::StorySceneFixture {
protected:
  // The pictures must be in the archive before it is written, and the archive must exist before
  // the scene starts and loads from it. Sounds are cleared after the start, so a test sees only
  // its own.
  void SetUp() override {
    StorySceneFixture::SetUp();
    AddPicture("sys\\msg.png", 1024, 512, 0xFFFFFFFF);
    AddPicture("sys\\dts.png", 385, 378, 0xFF808080);
    AddPicture("face\\chf001_00.png", 90, 110, 0xFFFFE0C0);
    WriteArchive();
    ASSERT_NO_FATAL_FAILURE(StartScene());
    win = scene->m_pMessage;
    ASSERT_NE(win, nullptr);
    win->SetDefaultMessageLayout();
    g_sounds.clear();
    MessageWindowSoundListener(Listen);
    ResetScriptVM();
  }
  // The listener goes first, so nothing is recorded while the scene is taken down.
  void TearDown() override {
    MessageWindowSoundListener(nullptr);
    StorySceneFixture::TearDown();
  }
  // One frame of the window alone; the texts it queued stay in the scene's queue.
  void Frame(uint32_t ms = 16) {
    clock.ms += ms;
    // Only the window is moved, so the queue is emptied by hand. Otherwise the texts of earlier
    // frames would pile up in it.
    scene->m_QueuedTexts = 0;
    ASSERT_EQ(win->FrameMove(), 0u);
  }
  // Returns copies, so the result stays valid after the next frame empties the queue.
  std::vector<TextQueueEntry> Queued() const {
    std::vector<TextQueueEntry> out;
    for (uint32_t i = 0; i < scene->QueuedTextCount(); ++i) out.push_back(scene->QueuedText(i));
    return out;
  }
  // Frames until every pair is revealed; returns how many were needed.
  int RevealPage(int limit = 200) {
    // The six lines form three pairs, each a main line with its annotation. The page is complete
    // when all three have been counted, and -1 reports that the limit ran out first.
    for (int f = 1; f <= limit; ++f) {
      Frame();
      if (win->RevealedPairs() == 3) return f;
    }
    return -1;
  }
  // A press is a change from up to down between two input updates, so all input is released and
  // updated before the key goes down. Without that, a key still held from before would not count.
  void PressKey(uint8_t key) {
    plat::ReleaseAllInput();
    NQ_UpdateInput(10);
    plat::Input().keys[key] = 0x80;
    NQ_UpdateInput(10);
  }
  // Nothing is released here, so repeated calls keep Ctrl down instead of pressing it anew.
  void HoldCtrl() {
    plat::Input().keys[0x1D] = 0x80;
    NQ_UpdateInput(10);
  }

  MessageWindow* win = nullptr;
};

const char* Twelve() { return plat::SJ("あいうえおかきくけこさし"); }

// ---- Page fade and advance ----

TEST_F(MessageTest, TwelveGlyphsAtSpeedTwoRevealAfterFortyNineStepsThenWaitForTheKey) {
  win->OpenWindow(0);
  win->ClearText();
  ASSERT_EQ(win->SetText(Twelve(), 0), 0u);
  const auto& line = win->GetLine(0);
  ASSERT_EQ(line.glyphCount, 12u);
  EXPECT_FLOAT_EQ(line.glyphs[0].alpha, 0);
  // Each glyph starts 85 below the one before it, so the twelfth begins at -85 * 11 = -935 and
  // stays invisible until it has climbed past 0.
  EXPECT_FLOAT_EQ(line.glyphs[11].alpha, -935);

  // Speed 2 adds 255 / (5 * 2) = 25 per step, so after 47 steps the last glyph stands at 1175 -
  // 935 = 240. The next step would give 265 and is held at 255.
  for (int step = 1; step <= 47; ++step) Frame();
  EXPECT_FLOAT_EQ(line.glyphs[11].alpha, 240);
  Frame();  // 48th step
  EXPECT_FLOAT_EQ(line.glyphs[11].alpha, 255);
  EXPECT_EQ(win->RevealedPairs(), 0u);
  // The pair is counted one step after its last glyph becomes opaque, which makes the 49th step.
  Frame();
  EXPECT_EQ(win->RevealedPairs(), 1u);
  Frame();
  Frame();  // the empty pairs count one step each
  EXPECT_EQ(win->RevealedPairs(), 3u);

  // Steps come no closer than 6 ms: two frames in the same millisecond step once.
  win->ClearText();
  win->SetText(Twelve(), 0);
  // One step is taken for the 6 ms and none for the frame at the same time. Another 5 ms are still
  // too few, so the alpha stays at 25.
  Frame(6);
  Frame(0);
  EXPECT_FLOAT_EQ(line.glyphs[0].alpha, 25);
  Frame(5);
  EXPECT_FLOAT_EQ(line.glyphs[0].alpha, 25);
  ASSERT_GT(RevealPage(), 0);

  // The page waits; the cursor rises and falls while it does.
  std::vector<int32_t> frames;
  for (int i = 0; i < 12; ++i) {
    // 60 ms is just enough to move the cursor on by one picture in each round. It runs up to 5 and
    // back without repeating either end.
    clock.ms += 60;
    EXPECT_EQ(win->WaitAdvance(0), 0u);
    frames.push_back(win->CursorFrame());
    for (uint32_t k = 0; k < 6; ++k)
      EXPECT_EQ(win->CursorSprite(k)->IsShown(), uint32_t(int32_t(k) == frames.back()));
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1}));
  clock.ms += 10;  // not yet 60 ms later: the cursor stays
  win->WaitAdvance(0);
  EXPECT_EQ(win->CursorFrame(), 1);

  // 0x1C is the Enter key. It ends the finished page, takes the cursor away and makes the only
  // sound of this test.
  PressKey(0x1C);
  EXPECT_EQ(win->WaitAdvance(0), 1u);
  EXPECT_EQ(win->CursorFrame(), -1);
  EXPECT_EQ(g_sounds, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
}

// A page still fading needs two advances: the first makes all of it opaque and returns 0, the
// second ends it and returns 1. This holds for a key, for held Ctrl and for the force flag.
TEST_F(MessageTest, FirstAdvanceCompletesThePageAndTheNextEndsIt) {
  struct Case {
    const char* how;
    int input;  // 0 Enter each time, 1 Ctrl held, 2 force flag
  };
  for (const Case& c : {Case{"Enter", 0}, Case{"Ctrl held", 1}, Case{"force", 2}}) {
    SCOPED_TRACE(c.how);
    NoKey();
    win->ClearText();
    win->SetText(Twelve(), 0);
    // A second text in another pair checks that the first advance completes the whole page, not
    // just the pair that is fading.
    win->SetText(Twelve(), 2);
    Frame();
    if (c.input == 0) PressKey(0x1C);
    if (c.input == 1) HoldCtrl();
    EXPECT_EQ(win->WaitAdvance(c.input == 2), 0u);
    EXPECT_EQ(win->RevealedPairs(), 3u);
    EXPECT_FLOAT_EQ(win->GetLine(2).glyphs[11].alpha, 255);
    if (c.input == 0) {
      NoKey();  // a key still down is no new press
      clock.ms += 16;
      EXPECT_EQ(win->WaitAdvance(0), 0u);
      // Any decision key will do, so the second press uses Space.
      PressKey(0x39);
    } else if (c.input == 1) {
      // Unlike Enter, Ctrl needs no release in between: being held is enough to advance again.
      HoldCtrl();
    }
    clock.ms += 16;
    EXPECT_EQ(win->WaitAdvance(c.input == 2), 1u);
  }
}

// With speed 0 there is no fade to compute, and dividing by 5 * 0 has to be avoided. The page
// still needs three frames, as each pair is counted in its own step.
TEST_F(MessageTest, SpeedZeroLinesAreOpaqueAtOnce) {
  win->SetLine(0, 2, 100, 100, 0);
  win->SetText(Twelve(), 0);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(win->GetLine(0).glyphs[i].alpha, 255);
  EXPECT_EQ(RevealPage(), 3);
}

TEST_F(MessageTest, ASlowLineStillRevealsItself) {
  // 255 / (5 * 100) has no whole part: each step still adds 1.
  win->SetLine(0, 2, 100, 100, 100);
  win->SetText(plat::SJ("あ"), 0);
  // The limit is raised because 255 + 3 frames is more than the default of 200.
  EXPECT_EQ(RevealPage(400), 258);  // 255 steps, then one per pair
}

TEST_F(MessageTest, SkipReadRuleForcesPagesReadBeforeWhenTheSettingIsOn) {
  LoadScriptLogs();
  SelectReadHistorySlot("s01.scn");
  SystemMenu* menu = scene->GetSystemMenu();
  struct Case {
    uint32_t setting1;
    uint32_t shownBefore;
    uint32_t forced;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  uint32_t page = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting1 << " read " << c.shownBefore);
    // A new page number for each row, as a page recorded by an earlier row would count as read.
    ++page;
    settings.setting[1] = c.setting1;
    // RecordMessageRead reports whether the page was already recorded, so recording it once
    // beforehand makes the next call return 1.
    if (c.shownBefore) RecordMessageRead(page);
    GetScriptState().pageReadBefore = uint8_t(RecordMessageRead(page));
    EXPECT_EQ(SkipReadForce(menu), c.forced);
    NoKey();
    win->ClearText();
    win->SetText(Twelve(), 0);
    Frame();
    // A forced page completes in its first frame and ends in the next one.
    EXPECT_EQ(win->WaitAdvance(SkipReadForce(menu)), 0u);
    Frame();
    EXPECT_EQ(win->WaitAdvance(SkipReadForce(menu)), c.forced);
  }
  // Without a menu there is no setting to consult, so nothing is forced.
  EXPECT_EQ(SkipReadForce(nullptr), 0u);
}

TEST_F(MessageTest, AutoAdvanceEndsThePage3000MsAfterItWasRevealed) {
  win->SetAutoAdvance(1);
  win->SetText(Twelve(), 0);
  ASSERT_GT(RevealPage(), 0);
  // The waiting time counts from the frame that completed the page, not from when the text was
  // set.
  const uint32_t revealed = clock.ms;
  for (;;) {
    clock.ms += 100;
    scene->m_QueuedTexts = 0;
    win->FrameMove();
    // In steps of 100 ms the check at exactly 3000 must still fail, which leaves 3100 as the first
    // time that passes.
    if (win->WaitAdvance(0)) break;
    ASSERT_LT(clock.ms - revealed, 4000u);
  }
  EXPECT_EQ(clock.ms - revealed, 3100u);  // more than 3000 ms
  win->SetAutoAdvance(0);
  win->ClearText();
  // The same page with auto-advance off must not end by itself, however long it waits.
  win->SetText(Twelve(), 0);
  RevealPage();
  clock.ms += 5000;
  EXPECT_EQ(win->WaitAdvance(0), 0u);
}

// ---- Placement ----

TEST_F(MessageTest, GlyphsAndLinesArePlacedByTheFontsAdvanceAndTheFrameType) {
  // Without a font file each renderer keeps 16-pixel cells: 16 full width, 8 half.
  struct Case {
    const char* what;
    uint32_t frameType;
    uint32_t line;
    std::string text;
    std::vector<float> xs;
    float y;
    uint32_t font;
  };
  // Half and full width alternate, so the advances are 8, 16, 8 and 16: from 208 this gives 216,
  // 232, 240 and 256. Frame type 1 starts at 162 instead. Main lines are 36 apart, so the third
  // lies at 476 + 72 = 548, and an annotation sits 12 above its main line.
  const std::string mixed = std::string("A") + plat::SJ("あ") + " " + plat::SJ("ソ") + "B";
  const Case cases[] = {
      {"main line", 0, 0, mixed, {208, 216, 232, 240, 256}, 476, 2},
      {"annotation line", 0, 1, mixed, {208, 216, 232, 240, 256}, 464, 0},
      {"third main line", 0, 4, mixed, {208, 216, 232, 240, 256}, 548, 2},
      {"frame type 1", 1, 2, mixed, {162, 170, 186, 194, 210}, 512, 2},
      {"lead byte at the end", 0, 0, plat::SJ("あ") + std::string("\x82"), {208, 224}, 476, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win->SetFrameType(c.frameType);
    win->ClearText();
    ASSERT_EQ(win->SetText(c.text.c_str(), c.line), 0u);
    const auto& l = win->GetLine(c.line);
    ASSERT_EQ(l.glyphCount, c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_FLOAT_EQ(l.glyphs[i].x, c.xs[i]) << i;
    // Glyphs keep whole characters, the 0x5C trail byte of ソ too.
    if (c.xs.size() == 5) {
      EXPECT_STREQ(l.glyphs[3].text, plat::SJ("ソ"));
    }
    // A fully opaque line is queued as one text instead of glyph by glyph, which is why a single
    // entry is expected.
    win->ShowAllText();
    Frame();
    auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(std::string(q[0].text), c.text);
    EXPECT_FLOAT_EQ(q[0].x, c.xs[0]);
    EXPECT_FLOAT_EQ(q[0].y, c.y);
    EXPECT_FLOAT_EQ(q[0].z, 0.9f);
    EXPECT_EQ(q[0].font, c.font);
  }
}

TEST_F(MessageTest, FadingGlyphsAreQueuedAloneWithTheirAlphaInTheFramesColour) {
  struct Case {
    uint32_t frameType;
    uint32_t backlog;
    uint32_t rgb;
  };
  // The colour follows the frame type, but backlog mode overrides it: type 0 is black normally and
  // grey in the backlog.
  for (const Case& c : {Case{0, 0, 0x000000}, Case{2, 0, 0xFFFFFF}, Case{0, 1, 0x808080}}) {
    SCOPED_TRACE(c.frameType * 10 + c.backlog);
    win->SetFrameType(c.frameType);
    win->SetBacklogMode(c.backlog);
    win->ClearText();
    win->SetText(Twelve(), 0);
    for (int i = 0; i < 4; ++i) Frame();
    // 100, 15 and below: glyph 0 at 100, glyph 1 at 15, glyph 2 at -70.
    auto q = Queued();
    // Glyphs at or below 0 are not queued, so only two of the twelve appear.
    ASSERT_EQ(q.size(), 2u);
    const float x0 = c.frameType == 1 ? 162 : 208;
    EXPECT_FLOAT_EQ(q[0].x, x0);
    EXPECT_FLOAT_EQ(q[1].x, x0 + 16);
    // The alpha goes into the top byte of the colour, above the frame's own RGB.
    EXPECT_EQ(q[0].colour, (100u << 24) | c.rgb);
    EXPECT_EQ(q[1].colour, (15u << 24) | c.rgb);
    EXPECT_STREQ(q[1].text, plat::SJ("い"));
    win->ShowAllText();
    Frame();
    q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour, 0xFF000000u | c.rgb);
  }
}

TEST_F(MessageTest, RefusedLinesAndTextsChangeNothing) {
  // The longest text accepted is 255 bytes. One more is refused whole, not cut, and the line keeps
  // what it had.
  std::string long256(256, 'a'), long255(255, 'a');
  win->SetText("keep", 0);
  EXPECT_EQ(win->SetText(long256.c_str(), 0), kFail);
  EXPECT_EQ(win->SetText("x", 6), kFail);
  EXPECT_EQ(win->SetText(nullptr, 0), kFail);
  EXPECT_EQ(win->SetLine(6, 0, 0, 0, 1), kFail);
  EXPECT_EQ(win->SetLine(0, 3, 0, 0, 1), kFail);
  EXPECT_STREQ(win->GetLine(0).text, "keep");
  EXPECT_EQ(win->GetLine(0).font, 2u);
  EXPECT_EQ(win->SetText(long255.c_str(), 0), 0u);
  EXPECT_EQ(win->GetLine(0).glyphCount, 255u);
}

TEST_F(MessageTest, SpeakerNameAndLinesShareDepthAndColourAboveTheFrame) {
  FaceWindow* face = scene->m_pFace;
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  for (uint32_t type : {0u, 2u}) {
    SCOPED_TRACE(type);
    // Closing first makes the second type start from a hidden window, so its opening animation
    // really runs.
    win->CloseWindow();
    Frame();
    win->OpenWindow(type);
    win->ClearText();
    win->SetShowAllNext(1);
    scene->ShowMessage(Twelve(), 0);
    // The scene's order: the window, then the face it brought along.
    for (int i = 0; i < 40 && win->IsAnimating(); ++i) {
      clock.ms += 16;
      scene->m_QueuedTexts = 0;
      win->FrameMove();
      face->SetFrameType(win->GetFrameType());
      // The face waits until the window has stopped moving, otherwise the name would appear before
      // the frame is in place.
      if (!win->IsAnimating()) face->ShowFace(1);
      face->FrameMove();
    }
    clock.ms += 16;
    scene->m_QueuedTexts = 0;
    win->FrameMove();
    face->FrameMove();
    auto q = Queued();
    // One entry is the line and the other the speaker's name, which the face window queues after
    // the message window. Both must have been given the same frame type to share a colour.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_STREQ(q[0].text, Twelve());
    EXPECT_STREQ(q[1].text, plat::SJ("リィナ"));
    EXPECT_EQ(q[1].font, 2u);
    for (const auto& e : q) {
      EXPECT_FLOAT_EQ(e.z, 0.9f);
      EXPECT_EQ(e.colour, type == 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    float x = 0, y = 0, z = 0;
    win->FrameSprite(type)->GetPosition(&x, &y, &z);
    // Greater depth lies in front here, so the frame has to stay below the text's 0.9.
    EXPECT_LT(z, q[1].z);
  }
}

// ---- Frames ----

TEST_F(MessageTest, FrameTypeTwoFlipsOpenAndShut) {
  Sprite* f = win->FrameSprite(2);
  ASSERT_NE(f, nullptr);
  float x = 0, y = 0, z = 0;
  f->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 400);
  EXPECT_FLOAT_EQ(y, 506);
  EXPECT_FLOAT_EQ(z, 0.49f);
  win->OpenWindow(2);
  EXPECT_EQ(win->GetFrameType(), 2u);
  EXPECT_EQ(win->IsAnimating(), 1u);
  EXPECT_EQ(win->IsClosing(), 0u);
  struct Step {
    uint32_t ms;
    float sx, sy;
  };
  // Times are counted from the moment of the call, so each list describes one animation from its
  // start.
  auto check = [&](std::initializer_list<Step> steps) {
    uint32_t start = clock.ms;
    for (const Step& s : steps) {
      clock.ms = start + s.ms;
      scene->m_QueuedTexts = 0;
      win->FrameMove();
      float sx = 0, sy = 0;
      f->GetScale(&sx, &sy);
      EXPECT_NEAR(sx, s.sx, 1e-4) << s.ms;
      EXPECT_NEAR(sy, s.sy, 1e-4) << s.ms;
    }
  };
  // The frame opens in two halves of 250 ms. First the width follows the sine from 0 to 90 degrees
  // at a height of sin 2 degrees, then the height goes from 2 to 90 degrees. At 375 ms it is
  // halfway, at 2 + 44 = 46 degrees.
  check({{125, std::sin(45 * M_PI / 180), kSin2},
         {250, 1, kSin2},
         {375, 1, float(std::sin(46 * M_PI / 180))},
         {500, 1, 1}});
  EXPECT_EQ(win->IsAnimating(), 0u);
  EXPECT_EQ(f->IsShown(), 1u);

  win->CloseWindow();
  EXPECT_EQ(win->IsClosing(), 1u);
  // Closing runs the other way round, height first and then width, by the cosine: 44 of 88 degrees
  // at 125 ms and 45 of 90 at 375 ms. At the end the scale returns to 1 and the frame is hidden
  // instead, so the next opening starts from a normal sprite.
  check({{125, 1, float(std::cos(44 * M_PI / 180))}, {375, float(std::cos(45 * M_PI / 180)), kSin2}, {500, 1, 1}});
  EXPECT_EQ(f->IsShown(), 0u);
  EXPECT_EQ(win->IsAnimating(), 0u);

  // A decision key brings the frame to full size at once.
  win->OpenWindow(2);
  PressKey(0x1C);
  Frame();
  float sx = 0, sy = 0;
  f->GetScale(&sx, &sy);
  EXPECT_FLOAT_EQ(sx, 1);
  EXPECT_FLOAT_EQ(sy, 1);
  EXPECT_EQ(win->IsAnimating(), 0u);
}

TEST_F(MessageTest, OtherFramesSwitchAtOnce) {
  EXPECT_EQ(win->OpenWindow(0), 0u);
  EXPECT_EQ(win->FrameSprite(0)->IsShown(), 1u);
  EXPECT_EQ(win->IsAnimating(), 1u);  // ends on the next step
  Frame();
  EXPECT_EQ(win->IsAnimating(), 0u);
  // The result tells what happened: 1 for a switch on screen, 2 for a type only stored because the
  // window is hidden, and 0 when the type is unchanged or invalid.
  EXPECT_EQ(win->SetFrameType(1), 1u);  // switched while shown
  EXPECT_EQ(win->FrameSprite(0)->IsShown(), 0u);
  EXPECT_EQ(win->FrameSprite(1)->IsShown(), 1u);
  EXPECT_EQ(win->SetFrameType(1), 0u);
  EXPECT_EQ(win->SetFrameType(3), 0u);
  EXPECT_EQ(win->OpenWindow(3), kFail);
  win->CloseWindow();
  // Closing takes effect in the next step, even for a frame that has no animation.
  Frame();
  EXPECT_EQ(win->FrameSprite(1)->IsShown(), 0u);
  EXPECT_EQ(win->SetFrameType(0), 2u);  // stored while hidden
  EXPECT_EQ(win->FrameSprite(0)->IsShown(), 0u);
}

TEST_F(MessageTest, TheScenesFrameShowsTheFaceAfterAnOpenAndHidesItAfterAClose) {
  FaceWindow* face = scene->m_pFace;
  ASSERT_NE(face, nullptr);
  struct Case {
    uint32_t type;
    uint32_t faceShown;
  };
  for (const Case& c : {Case{0, 1}, Case{2, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.type);
    // The face is hidden before the opening and shown before the closing, so each check proves a
    // change made by the scene. Type 1 never shows the face on opening but must still hide it on
    // closing.
    face->ShowFace(0);
    win->OpenWindow(c.type);
    for (int i = 0; i < 40 && win->IsAnimating(); ++i) {
      clock.ms += 16;
      scene->FrameMove();
    }
    EXPECT_EQ(face->IsShown(), c.faceShown);
    face->ShowFace(1);
    win->CloseWindow();
    for (int i = 0; i < 40 && win->IsAnimating(); ++i) {
      clock.ms += 16;
      scene->FrameMove();
    }
    EXPECT_EQ(face->IsShown(), 0u);
  }
}

// ---- Choices ----

TEST_F(MessageTest, AChoiceCostsItsPointsAndOneTooDearCannotBeTaken) {
  // With 5 points the costs 0 and 3 can be paid and 9 cannot, so only the third button is
  // disabled.
  SetScriptVar(10, 5);
  const uint32_t costs[3] = {0, 3, 9};
  ASSERT_EQ(win->ShowChoices(plat::SJ("はい"), plat::SJ("いいえ"), plat::SJ("たぶん"), costs, 3), 0u);
  EXPECT_EQ(win->IsChoiceActive(), 1u);
  uint32_t index = 0;
  // GetChoice fails while the choice is still open, so a caller can ask each frame without taking
  // index 0 for an answer.
  EXPECT_EQ(win->GetChoice(&index), kFail);
  EXPECT_EQ(win->IsStatusPanelOpen(), 1u);
  EXPECT_EQ(win->ChoiceButton(2)->m_bEnabled, 0u);
  EXPECT_EQ(win->ChoiceButton(1)->m_bEnabled, 1u);
  for (int i = 0; i < 30; ++i) Frame();  // moved out and ready
  EXPECT_FLOAT_EQ(win->ChoiceButton(1)->m_X, 400);
  EXPECT_FLOAT_EQ(win->ChoiceButton(1)->m_Y, 160);
  // Right stands for choice 2, which is too dear: the cursor stays.
  plat::Input().cursorX = 10;
  plat::Input().cursorY = 10;
  PressKey(dik::kRight);
  Frame();
  EXPECT_EQ(plat::Input().cursorX, 10);
  // Up moves the cursor onto choice 1; a click takes it.
  PressKey(dik::kUp);
  Frame();
  EXPECT_EQ(plat::Input().cursorX, 400);
  EXPECT_EQ(plat::Input().cursorY, 160);
  NoKey();
  Frame();
  // A click needs a release and a new press, so both are repeated, a few times at most, until the
  // window accepts one.
  for (int i = 0; i < 3 && win->m_ChoiceStep < 2; ++i) {
    plat::ReleaseAllInput();
    NQ_UpdateInput(10);
    plat::Input().buttons[0] = 0x80;
    NQ_UpdateInput(10);
    Frame();
  }
  NoKey();
  // The cost is taken when the choice is made, 5 - 3 = 2, before the buttons have finished moving.
  EXPECT_EQ(GetScriptVar(10), 2u);
  for (int i = 0; i < 120 && win->IsChoiceActive(); ++i) Frame();
  EXPECT_EQ(win->IsChoiceActive(), 0u);
  EXPECT_EQ(win->GetChoice(&index), 0u);
  // The index counts from 1, so button 1 is reported as 2, while 0 is never a choice.
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(win->ChoiceButton(0), nullptr);
  for (int i = 0; i < 30; ++i) Frame();  // the panel's slide outlasts the buttons'
  EXPECT_EQ(win->IsStatusPanelOpen(), 0u);
  EXPECT_EQ(win->ShowChoices(nullptr, nullptr, nullptr, costs, 0), kFail);
}

// ---- Status panel ----

TEST_F(MessageTest, StatusPanelSlidesInWithPipsEpithetAndFunds) {
  data->funds = 1234;
  data->epithet = 9;
  SetScriptVar(10, 37);
  win->OpenStatusPanel(0.491f);
  float x = 0, y = 0;
  win->PanelPosition(&x, &y);
  EXPECT_FLOAT_EQ(x, 930);
  // The panel slides from 930 to 430 in 500 ms, which is 1 pixel per ms, so 250 ms bring it to
  // 680.
  Frame(250);
  win->PanelPosition(&x, &y);
  EXPECT_FLOAT_EQ(x, 680);
  Frame(250);
  win->PanelPosition(&x, &y);
  EXPECT_FLOAT_EQ(x, 430);
  EXPECT_FLOAT_EQ(y, 5);
  uint32_t big = 0, small = 0;
  // Sprites 2 to 11 are the tens and 12 to 21 the units of the points, so 37 shows three of the
  // first and seven of the second.
  for (uint32_t i = 2; i < 12; ++i) big += win->PanelSprite(i)->IsShown();
  for (uint32_t i = 12; i < 22; ++i) small += win->PanelSprite(i)->IsShown();
  EXPECT_EQ(big, 3u);
  EXPECT_EQ(small, 7u);
  EXPECT_EQ(win->PanelSprite(0)->IsShown(), 1u);
  EXPECT_EQ(win->PanelSprite(1)->IsShown(), 0u);
  float px = 0, py = 0, pz = 0;
  win->PanelSprite(3)->GetPosition(&px, &py, &pz);
  // Sprites and texts are placed relative to the panel, so these positions hold only once it has
  // arrived at 430.
  EXPECT_FLOAT_EQ(px, 430 + 54);
  EXPECT_FLOAT_EQ(py, 26);
  auto q = Queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_STREQ(q[0].text, GetEpithetText());
  EXPECT_FLOAT_EQ(q[0].x, 456);
  EXPECT_EQ(q[0].font, 1u);
  // Funds are shown in five places with a leading zero, as full-width digits of two bytes each.
  EXPECT_STREQ(q[1].text, plat::SJ("０１２３４"));
  EXPECT_FLOAT_EQ(q[1].x, 682);
  EXPECT_FLOAT_EQ(q[1].y, 10);
  EXPECT_NEAR(q[1].z, 0.4911f, 1e-6);

  settings.setting[0] = 1;  // alternate display: the invented digits
  Frame();
  EXPECT_EQ(std::string(win->ShownFunds()), "\xF0\x5C\xF0\x5D\xF0\x5E\xF0\x5F\xF0\x60");
  EXPECT_EQ(win->PanelSprite(1)->IsShown(), 1u);
  settings.setting[0] = 0;

  // Past five places the display stops at 99999.
  data->funds = 123456;
  Frame();
  EXPECT_STREQ(win->ShownFunds(), plat::SJ("９９９９９"));

  // A second open while closing does nothing; the close ends the panel.
  win->CloseStatusPanel();
  Frame(100);
  win->OpenStatusPanel(0.491f);
  win->CloseStatusPanel();
  win->PanelPosition(&x, &y);
  EXPECT_FLOAT_EQ(x, 530);
  // 100 ms are already spent, so 400 more complete the 500 ms slide, after which the panel
  // releases its sprites.
  Frame(400);
  EXPECT_EQ(win->IsStatusPanelOpen(), 0u);
  EXPECT_EQ(win->PanelSprite(0), nullptr);
}

TEST_F(MessageTest, FundsRollSettlesFromTheUnitsUpOnePlaceEvery200Ms) {
  data->funds = 20468;
  win->OpenStatusPanel(0.491f);
  // The panel finishes its slide first, so the roll starts from digits that are already standing.
  Frame(500);
  win->StartFundsRoll();
  EXPECT_EQ(g_sounds, (std::vector<std::pair<uint32_t, uint32_t>>{{6, 3}}));
  const std::string real = plat::SJ("２０４６８");
  std::string prev = win->ShownFunds();
  for (uint32_t k = 1; k <= 20; ++k) {
    SCOPED_TRACE(k);
    Frame(50);
    const uint32_t rolling = win->m_Panel.bRolling ? win->m_Panel.rollDigits : 0;
    // One place settles every fourth frame of 50 ms: at frame 4 four places still roll, at frame
    // 19 one, and at frame 20 none.
    EXPECT_EQ(rolling, k < 20 ? 5 - k / 4 : 0);
    const std::string shown = win->ShownFunds();
    for (uint32_t place = 0; place < 5; ++place) {
      // Place 0 is the leftmost digit, so the places below the rolling count have not settled yet.
      // They must change in each frame, while the others already show the real digit. Each digit
      // is two bytes, hence the offsets of 2 * place.
      if (place < rolling) {
        EXPECT_NE(shown.substr(2 * place, 2), prev.substr(2 * place, 2)) << place;
      } else {
        EXPECT_EQ(shown.substr(2 * place, 2), real.substr(2 * place, 2)) << place;
      }
    }
    prev = shown;
  }
  EXPECT_EQ(std::string(win->ShownFunds()), real);
  EXPECT_EQ(win->m_Panel.bRolling, 0u);
}

// ---- Messages of the scene with placeholders ----

TEST_F(MessageTest, ShowMessageReplacesTheKeyAndBlanksTheAnnotationAbove) {
  std::memset(data->ownShips, 0, sizeof data->ownShips);
  // After the clearing each ship would have character 0 as its captain, so kNone is set by hand.
  for (auto& s : data->ownShips) s.captain = kNone;
  std::strcpy(data->chara[0].name, plat::SJ("アルド"));
  // The key of 14 bytes at byte 4 becomes a name of 6 bytes.
  const std::string main = plat::SJ("あい“プレイヤー”です");
  ASSERT_EQ(scene->ShowMessage(main.c_str(), 0), 0u);
  EXPECT_STREQ(win->GetLine(0).text, plat::SJ("あいアルドです"));
  EXPECT_EQ(scene->m_bPlaceholder, 1u);
  EXPECT_EQ(scene->m_PlaceholderPos, 4u);
  EXPECT_EQ(scene->m_PlaceholderKeyLen, 14u);
  EXPECT_EQ(scene->m_PlaceholderNameLen, 6u);
  // The annotation keeps 8 bytes, then 6 full-width spaces, then its bytes from 36 on.
  std::string note = plat::SJ("ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔ");
  // Annotation bytes are half as wide, so the offsets of the main line count double: 2 * 4 = 8
  // bytes are kept, 2 * 6 = 12 bytes become spaces for the name, and the text goes on at 2 * (4 +
  // 14) = 36.
  ASSERT_EQ(scene->ShowMessage(note.c_str(), 1), 0u);
  EXPECT_EQ(std::string(win->GetLine(1).text), plat::SJ("ａｂｃｄ　　　　　　ｓｔ"));
  EXPECT_EQ(scene->m_bPlaceholder, 0u);
  // A main line after a main line is not masked, and the flag is cleared.
  scene->ShowMessage(main.c_str(), 0);
  scene->ShowMessage(note.c_str(), 2);
  EXPECT_EQ(std::string(win->GetLine(2).text), note);
  EXPECT_EQ(scene->m_bPlaceholder, 0u);
  // A text the window refuses is refused as it is.
  std::string huge(300, 'a');
  EXPECT_EQ(scene->ShowMessage(huge.c_str(), 0), kFail);
}

// The placeholder of a main line blanks the annotation that follows it. If a refused text in
// between left the flag set, the next annotation would be masked by a substitution that no longer
// belongs to it.
TEST_F(MessageTest, ARefusedTextEndsTheSubstitutionBeforeTheNextAnnotation) {
  std::memset(data->ownShips, 0, sizeof data->ownShips);
  for (auto& s : data->ownShips) s.captain = kNone;
  std::strcpy(data->chara[0].name, plat::SJ("アルド"));
  const std::string main = plat::SJ("あい“プレイヤー”です");
  const std::string note = plat::SJ("ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔ");
  const std::string huge(300, 'a');
  struct Case {
    const char* name;
    const char* refused;  // an even line the window refuses
  } cases[] = {{"300-byte line", huge.c_str()}, {"null text", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(scene->ShowMessage(main.c_str(), 0), 0u);
    // The flag must be set at this point, or the check after the refusal would prove nothing.
    ASSERT_EQ(scene->m_bPlaceholder, 1u);
    EXPECT_EQ(scene->ShowMessage(c.refused, 2), kFail);
    EXPECT_EQ(scene->m_bPlaceholder, 0u);
    ASSERT_EQ(scene->ShowMessage(note.c_str(), 3), 0u);
    EXPECT_EQ(std::string(win->GetLine(3).text), note);  // masked against nothing
  }
}

}  // namespace

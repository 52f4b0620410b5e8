/*
 * Drives list windows frame by frame and checks their fields, sprites and sounds. Time comes from
 * a manual clock, input from a shared state that the tests write to, and drawing goes to a
 * recording device, so a run depends on neither a real screen nor real time. A test makes a list
 * through the fixture, opens it, places the cursor or presses keys, then steps it and reads the
 * result. A step moves the clock, reads the input and only then moves the list. Settings, scene,
 * sounds and game data are bound globally, so they are set up before a list is made and unbound
 * after the lists are gone.
 */
#include "ui/list_window.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "gamedata/game_data_access.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "platform/sjis.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "tests/ui/ui_fixture.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace {

using uitest::Sounds;

// An installation with the list pictures, the sprite system on the
// recording device, a scene for the sheets, settings and sounds, and a
// campaign record of our own.
class ListTest : public ::testing::Test {
protected:
  // Input and clock are replaced before the systems that read them are created. The archive is
  // written here too, because the lists made later take their pictures from it. The device is used
  // by both the graphics system and the texture table.
  void SetUp() override {
    plat::Input() = plat::InputState{};
    plat::SetClockSource(&clock);
    clock.ms = 5000;
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    graph = NQ_CreateGraphicsSystem(16384);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->InitDeviceObjects(&dev), 0u);
    ASSERT_EQ(graph->RestoreDeviceObjects(), 0u);
    NQ_SetTextureDevice(&dev);
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    NQ_UpdateInput(kInputUpdateAll);

    kit::VltWriter vlt;
    vlt.Add("item\\ist00.png", kit::SolidPng(300, 64, 0xFF203040));
    vlt.Add("sys\\sst60.png", kit::SolidPng(300, 64, 0xFF8080FF));
    vlt.Add("sys\\sst01.png", kit::SolidPng(300, 64, 0x80000000));
    vlt.Add("sys\\svlist.png", kit::SolidPng(560, 252, 0xFF303030));
    vlt.Add("item\\item.png", kit::SolidPng(512, 256, 0xFF405060));
    vlt.Add("sys\\emblem.png", kit::SolidPng(448, 64, 0xFF604030));
    vlt.Add("face\\plf28s.png", kit::SolidPng(64, 64, 0xFF305060));
    vlt.Add("face\\plf03s.png", kit::SolidPng(64, 64, 0xFF305060));
    // Only some faces are in the archive: the row tests rely on a character whose picture cannot
    // be found.
    vlt.Add("sface\\chi100.png", kit::SolidPng(64, 64, 0xFF503060));
    std::filesystem::create_directories(dir / "data");
    ASSERT_TRUE(vlt.WriteTo(dir / "data/data.vlt"));

    for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene.m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
    scene.m_pSystemMenu = CreateSystemMenu(graph);
    settings = GameSettings{{0, 0, 1, 1}, -1};
    scene.m_pSystemMenu->SetSettings(&settings);
    SetUiScene(&scene);
    Sounds().clear();
    SetUiSoundListener([](uint32_t e) { Sounds().push_back(e); });
    data = std::make_unique<GameData>();
    // Zeroed records are the common starting point, so a test sets just the fields it is about.
    // The fixture keeps ownership, and the game only gets the address.
    std::memset(data.get(), 0, sizeof(GameData));
    BindGameData(data.get());
  }
  void TearDown() override {
    // The lists go first, while the graphics system, scene and game data they were built on still
    // exist. Left to the member's own destructor, they would be destroyed after all of those had
    // been torn down.
    lists.clear();
    BindGameData(nullptr);
    SetUiSoundListener(nullptr);
    SetUiScene(nullptr);
    DestroySystemMenu(scene.m_pSystemMenu);
    scene.m_pSystemMenu = nullptr;
    NQ_DestroyInput();
    NQ_DestroyGraphicsSystem(graph);
    NQ_ReleaseAllTextures();
    NQ_SetTextureDevice(nullptr);
    plat::SetClockSource(nullptr);
    plat::Input() = plat::InputState{};
  }

  // Lists come from a create function and must go back through its counterpart, so the smart
  // pointer calls that instead of delete.
  struct Deleter {
    void operator()(ListWindow* l) const { DestroyListWindow(l); }
  };
  // The fixture owns the list, so tests hold a plain pointer and never destroy it themselves. An
  // extra destroy would free it a second time in TearDown.
  ListWindow* Make(uint32_t kind, std::vector<uint32_t> ids) {
    ListWindow* l = CreateListWindow(graph, kind, ids.data(), uint32_t(ids.size()));
    lists.emplace_back(l);
    return l;
  }
  // Consecutive ids: Ids(3) gives 0, 1, 2, so that a row's id equals its index.
  static std::vector<uint32_t> Ids(uint32_t n, uint32_t first = 0) {
    std::vector<uint32_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
  }
  // One frame: the input is read, then the list steps.
  void Step(ListWindow* l, uint32_t ms = 16) {
    // The clock moves before the list does, so the list sees the whole of ms as elapsed in this
    // very frame. The animation tests depend on that when they jump 200 ms at a time.
    clock.ms += ms;
    NQ_UpdateInput(kInputUpdateDevices);
    l->FrameMove();
  }
  // The condition is tested before a step, so nothing moves if it already holds, and once more
  // after the last one. At 16 ms a frame the limit is 3200 ms, which keeps a list that never
  // arrives from hanging the test.
  bool RunUntil(ListWindow* l, const std::function<bool()>& done, int maxFrames = 200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step(l);
    }
    return done();
  }
  // Opened and in input.
  void Open(ListWindow* l, float x, float y, int32_t start = 0) {
    // OpenAt works out the opening row's offset and the top of the list. The start row and the
    // active flag are set after it, and the next step begins the fan-out from them. A failed
    // assertion below leaves only this helper, not the calling test.
    l->OpenAt(x, y, 0.6f);
    l->m_StartRow = start;
    l->m_bActive = 1;
    ASSERT_TRUE(RunUntil(l, [&] { return l->m_State == kListInput; }));
    Step(l);
  }
  void Cursor(int32_t x, int32_t y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  // The high bit marks a key as held, as in a DirectInput key array. The list notices nothing
  // until the next Step reads the input.
  void Key(uint8_t k, bool down) { plat::Input().keys[k] = down ? 0x80 : 0; }
  // Two frames, down and up. Without the released frame a second Tap would look like the same key
  // still held and not like a new press.
  void Tap(ListWindow* l, uint8_t k) {
    Key(k, true);
    Step(l);
    Key(k, false);
    Step(l);
  }
  // Unlike Tap, the release is set but not stepped, so the caller can look at the list exactly as
  // the frame of the press left it.
  void Click(ListWindow* l) {
    plat::Input().buttons[0] = 0x80;
    Step(l);
    plat::Input().buttons[0] = 0;
  }
  static size_t CountSound(uint32_t e) {
    size_t n = 0;
    for (uint32_t s : Sounds()) n += s == e;
    return n;
  }
  // A null sprite gives -1, which no gauge check expects, so an absent gauge cannot pass for an
  // empty one with scale 0.
  static float ScaleX(Sprite* s) {
    float sx = -1, sy = -1;
    if (s) s->GetScale(&sx, &sy);
    return sx;
  }

  // The tests name files relative to the installation, such as data\data.vlt, and write them below
  // this directory.
  kit::TempDir dir{kit::TempDir::AsBase, "list-window"};
  plat::ManualClock clock;
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  SceneBase scene{1};
  GameSettings settings{};
  std::unique_ptr<GameData> data;
  std::vector<std::unique_ptr<ListWindow, Deleter>> lists;
};

TEST_F(ListTest, EachKindTakesItsPlaceRowsAndPitch) {
  struct Case {
    uint32_t kind;
    float x, y, pitch;
    int32_t visible;
    uint32_t rowW, rowH;
  };
  // Twenty rows are more than the largest visible count, 7, so the expected counts are those of
  // the kind and are not cut down by a short list. The save background is 560 by 252, but a row's
  // picture is one strip of it, 84 high.
  const Case cases[] = {
      {kListItems, 400, 126, 65, 5, 300, 64}, {kListSaves, 526, 83, 84, 6, 560, 84},
      {kListClans, 400.5f, 106, 65, 7, 465, 64},
      {kListCharas, 400, 126, 65, 7, 300, 64}, {kListShips, 400, 126, 65, 7, 300, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ListWindow* l = Make(c.kind, Ids(20));
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->m_X, c.x);
    EXPECT_FLOAT_EQ(l->m_Y, c.y);
    EXPECT_FLOAT_EQ(l->m_RowPitch, c.pitch);
    EXPECT_EQ(l->m_Visible, c.visible);
    EXPECT_EQ(l->m_Picture[0].size.width, c.rowW);
    EXPECT_EQ(l->m_Picture[0].size.height, c.rowH);
    EXPECT_FLOAT_EQ(l->m_Z, c.kind == kListSaves ? 0.46f : 0.6f);
  }
  // An unknown kind gives null, not a list with default values.
  EXPECT_EQ(CreateListWindow(graph, 5, Ids(3).data(), 3), nullptr);
}

TEST_F(ListTest, CountsAreCappedAndFewRowsMakeASmallListWithoutArrows) {
  // 300 ids are asked for and the rest beyond 255 are dropped without an error.
  EXPECT_EQ(Make(kListItems, Ids(300, 0))->Count(), 255u);
  // No ids, no rows: the list still opens, scrolls and picks nothing.
  ListWindow* empty = CreateListWindow(graph, kListItems, nullptr, 10);
  lists.emplace_back(empty);
  EXPECT_EQ(empty->Count(), 0u);
  Open(empty, 400, 126);
  // The cursor stands where the first row would be, so the key and the click would find a row if
  // there were one.
  Cursor(400, 126);
  Tap(empty, dik::kDown);
  Click(empty);
  Step(empty);
  EXPECT_EQ(empty->m_Pick, -1);
  EXPECT_EQ(empty->m_State, kListInput);
  ListWindow* l = Make(kListCharas, Ids(3));
  EXPECT_EQ(l->m_Visible, 3);
  const int32_t* a = l->ListArea();
  // The area is centred on the first row: 400 less half the width of 300 is 250, and 126 less half
  // the height of 64 is 94. It ends three pitches lower, at 289.
  EXPECT_EQ(a[0], 250);
  EXPECT_EQ(a[1], 94);
  EXPECT_EQ(a[2], 550);
  EXPECT_EQ(a[3], 94 + 65 * 3);
  Open(l, 400, 126);
  // With all three rows visible there is nothing to scroll to, so the arrow sprites stay hidden.
  for (uint32_t i = 1; i <= 6; ++i) EXPECT_FALSE(l->FrameSprite(i)->IsShown()) << i;

  // Five visible rows over three: first visible stays 0, Down stops at the last row.
  l->SetVisibleRows(5);
  EXPECT_EQ(l->ListArea()[3], 94 + 65 * 5);
  Cursor(400, 126);
  Step(l);
  // Five presses are more than the two moves from row 0 to row 2 need. The surplus must neither
  // move the highlight onto the empty places nor scroll.
  for (int i = 0; i < 5; ++i) Tap(l, dik::kDown);
  Step(l);
  EXPECT_EQ(l->m_FirstVisible, 0);
  EXPECT_EQ(l->m_Highlighted, 2);
  EXPECT_FALSE(l->FrameSprite(4)->IsShown());
}

TEST_F(ListTest, OpenAtPutsTheOpeningRowAtThePointAndKeepsItInsideTheWindow) {
  struct Case {
    const char* what;
    uint32_t kind, rows, mode;
    float y;
    uint32_t offset;
    float top;
  };
  // The top is the point less offset times pitch: 251 - 2 * 84 = 83 for saves and 268 - 2 * 65 =
  // 138 for items. A short list lowers the offset, so three rows give 1 and a top of 203. At 590
  // the offset stops at 4, the last of five visible rows.
  const Case cases[] = {
      {"save list at 251: four rows fit", kListSaves, 64, 0, 251, 2, 83},
      {"items at 268, mode 2", kListItems, 10, 2, 268, 2, 138},
      {"items at 268, mode 2, three rows", kListItems, 3, 2, 268, 1, 203},
      {"items at 160, mode 1", kListItems, 10, 1, 160, 1, 95},
      {"low on the screen with a mode: bounded to the window", kListItems, 10, 2, 590, 4, 590 - 4 * 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWindow* l = Make(c.kind, std::vector<uint32_t>(c.rows, c.kind == kListSaves ? 0xFFFFFFFF : 0));
    // The mode has to be in place before OpenAt, which derives the offset and the top from it.
    l->m_OffsetMode = c.mode;
    l->OpenAt(c.kind == kListSaves ? 526 : 400, c.y, 0.6f);
    EXPECT_EQ(l->OpenOffset(), c.offset);
    EXPECT_FLOAT_EQ(l->m_Y, c.top);
  }
}

TEST_F(ListTest, TheFanOutStartsFromTheRightRow) {
  struct Case {
    int32_t start;
    uint32_t offset, rows;
    int32_t first;
  };
  // The first visible row is the start row less the offset, held between 0 and 5, the last
  // position that fills five places out of ten rows. A start row smaller than the offset is not
  // reduced: start 1 with offset 2 gives 1. Start 2 gives 0, and 9 and 40 both end at 5.
  const Case cases[] = {{1, 2, 10, 1}, {0, 2, 10, 0}, {2, 2, 10, 0}, {9, 0, 10, 5}, {40, 0, 10, 5}, {-3, 0, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ListWindow* l = Make(kListItems, Ids(c.rows));
    // The offset is written directly and OpenAt is left out, so that each case tests the choice of
    // the first row alone.
    l->m_OpenOffset = c.offset;
    l->m_StartRow = c.start;
    l->m_bActive = 1;
    Step(l);
    EXPECT_EQ(l->m_FirstVisible, c.first);
    EXPECT_EQ(l->m_State, kListOpening);
  }
}

TEST_F(ListTest, RowsSpreadFromTheOpeningRowOnASineAndTheStartRowLiesOnTop) {
  ListWindow* l = Make(kListItems, Ids(10));
  l->m_OffsetMode = 2;
  l->OpenAt(400, 268, 0.6f);  // offset 2, top row at 138
  l->m_StartRow = 4;
  l->m_bActive = 1;
  Step(l);  // begins: first visible 2
  ASSERT_EQ(l->m_FirstVisible, 2);
  EXPECT_EQ(CountSound(3), 1u);
  // The fan-out takes 400 ms. At 200 ms the sine is 0.7071, so row 2, on its way from 268 to 138,
  // has covered 91.9 of 130 and stands near 176.1. Row 4 has the opening point as its target and
  // does not move.
  Step(l, 200);  // half the time: sin 45 degrees
  const float p = 268, s = std::sin(3.14159265f / 4);
  for (int32_t r = 2; r < 7; ++r) {
    SCOPED_TRACE(r);
    float target = 138 + float(r - 2) * 65;
    EXPECT_NEAR(l->Cell(r).y, p + (target - p) * s, 0.01);
    EXPECT_TRUE(l->Cell(r).shown);
  }
  EXPECT_FALSE(l->Cell(1).shown);
  EXPECT_FALSE(l->Cell(7).shown);
  // While the rows overlap, depth falls by 0.0001 for each row away from the start row, which
  // gives 0.0002 between rows 4 and 2. Once they are spread out, all return to the same depth.
  EXPECT_GT(l->Cell(4).z, l->Cell(3).z);
  EXPECT_GT(l->Cell(3).z, l->Cell(2).z);
  EXPECT_NEAR(l->Cell(4).z - l->Cell(2).z, 0.0002, 1e-6);
  Step(l, 200);  // the end
  EXPECT_EQ(l->m_State, kListInput);
  EXPECT_EQ(l->m_bAnimating, 0u);
  for (int32_t r = 2; r < 7; ++r) {
    EXPECT_FLOAT_EQ(l->Cell(r).y, 138 + float(r - 2) * 65);
    EXPECT_FLOAT_EQ(l->Cell(r).z, 0.6f);
  }
}

TEST_F(ListTest, ADecisionKeyEndsTheFanOutAndEscDuringItDoesNothing) {
  ListWindow* l = Make(kListItems, Ids(10));
  l->OpenAt(400, 126, 0.6f);
  l->m_bActive = 1;
  Step(l);
  Key(dik::kEscape, true);
  Step(l);
  EXPECT_EQ(l->m_bCancel, 0u);
  Key(dik::kEscape, false);
  // Only 32 ms have passed since the list was made active, far from the 400 ms of the fan-out, so
  // it is the key and not the clock that ends it.
  Key(dik::kSpace, true);
  Step(l);
  EXPECT_EQ(l->m_State, kListInput);
  Key(dik::kSpace, false);
}

TEST_F(ListTest, TheWheelScrollsOneRowPerFrameAndIsSilentAtTheEnds) {
  ListWindow* l = Make(kListItems, Ids(8));  // 5 visible: first visible 0 to 3
  Open(l, 400, 126);
  // Hovering a row plays sound 0 just as scrolling does. With the cursor away from the list, the
  // counts below are scrolls alone.
  Cursor(10, 10);
  Sounds().clear();
  // A wheel notch is 120, so this is three notches in one frame. They count as a single step, and
  // at the top end as none.
  plat::Input().accWheel = 3 * 120;  // up at the top
  Step(l);
  EXPECT_EQ(l->m_FirstVisible, 0);
  EXPECT_TRUE(Sounds().empty());
  plat::Input().accWheel = -3 * 120;
  Step(l);
  EXPECT_EQ(l->m_FirstVisible, 1);
  EXPECT_EQ(CountSound(0), 1u);
  // Five more notches, but only two rows are left to scroll, from 1 to 3. With the earlier scroll
  // that makes three sounds.
  for (int i = 0; i < 5; ++i) {
    plat::Input().accWheel = -120;
    Step(l);
  }
  EXPECT_EQ(l->m_FirstVisible, 3);
  EXPECT_EQ(CountSound(0), 3u);
  EXPECT_TRUE(l->FrameSprite(1)->IsShown());   // up arrow
  EXPECT_FALSE(l->FrameSprite(4)->IsShown());  // no down arrow at the bottom
}

TEST_F(ListTest, UpAndDownOnTheEdgeRowsScrollAndKeepTheCursorThere) {
  ListWindow* l = Make(kListItems, Ids(8));
  Open(l, 400, 126);
  // Row 4 lies four pitches below the first, at 386. Down has no visible row to move to, so the
  // list scrolls under a resting cursor, which then points at row 1 + 4 = 5.
  Cursor(400, 126 + 4 * 65);  // the bottom visible row
  Step(l);
  ASSERT_EQ(l->m_Highlighted, 4);
  Tap(l, dik::kDown);
  EXPECT_EQ(l->m_FirstVisible, 1);
  EXPECT_EQ(plat::Input().cursorY, 126 + 4 * 65);
  Step(l);
  EXPECT_EQ(l->m_Highlighted, 5);
  Cursor(400, 126);
  Step(l);
  ASSERT_EQ(l->m_Highlighted, 1);
  Tap(l, dik::kUp);
  EXPECT_EQ(l->m_FirstVisible, 0);
  EXPECT_EQ(plat::Input().cursorY, 126);
  Tap(l, dik::kUp);  // at the top end: only the cursor
  EXPECT_EQ(l->m_FirstVisible, 0);
  // Down from a middle row moves the cursor one row.
  Tap(l, dik::kDown);
  EXPECT_EQ(plat::Input().cursorY, 126 + 65);
}

TEST_F(ListTest, AKeyOutsideTheListBringsTheCursorBackOntoTheRowItLeft) {
  ListWindow* l = Make(kListItems, Ids(8));
  Open(l, 400, 126);
  Cursor(400, 126 + 2 * 65);
  // The list has to see the cursor on the row before it leaves, since the row last pointed at is
  // where a key later brings it back.
  Step(l);
  Step(l);
  ASSERT_EQ(l->m_Highlighted, 2);
  Cursor(10, 10);
  Step(l);
  Tap(l, dik::kLeft);
  EXPECT_EQ(plat::Input().cursorX, 400);
  EXPECT_EQ(plat::Input().cursorY, 126 + 2 * 65);
  // With Left off it stays away.
  l->m_bLeftEnabled = 0;
  Cursor(10, 10);
  Step(l);
  Tap(l, dik::kLeft);
  EXPECT_EQ(plat::Input().cursorX, 10);
}

TEST_F(ListTest, AClickIsReportedOnceAndFoldsTheListOntoThePickedRow) {
  ListWindow* l = Make(kListItems, Ids(8));
  Open(l, 400, 126);
  Sounds().clear();
  Cursor(400, 126 + 65);
  Step(l);
  EXPECT_EQ(CountSound(0), 1u);  // hover
  Click(l);
  EXPECT_EQ(l->m_State, kListCloseStart);
  // An owner that polls the pick must therefore wait for the fold. Reading it at the click would
  // find -1, the value for no pick.
  EXPECT_EQ(l->m_Pick, -1);  // not before the fold has ended
  ASSERT_TRUE(RunUntil(l, [&] { return l->m_State == kListClosed; }));
  EXPECT_EQ(CountSound(4), 1u);
  // The pick is read one frame after the list has closed.
  Step(l);
  EXPECT_EQ(l->m_Pick, 1);
  // The fold stacked every row on the opening point with the picked row on top.
  for (int32_t r = 0; r < 5; ++r) EXPECT_FLOAT_EQ(l->Cell(r).y, 126);
  EXPECT_GT(l->Cell(1).z, l->Cell(0).z);
  EXPECT_GT(l->Cell(1).z, l->Cell(2).z);
}

TEST_F(ListTest, KeepOpenLeavesOnePickInTheFieldWhileTheButtonIsHeld) {
  ListWindow* l = Make(kListSaves, std::vector<uint32_t>(64, 0xFFFFFFFF));
  l->m_bKeepOpen = 1;
  Open(l, 526, 251);
  // The second visible row, measured from the actual top, because OpenAt has moved the list: 251
  // gives a top of 83, so the cursor goes to 167.
  Cursor(526, int32_t(l->m_Y) + 84);
  Step(l);
  plat::Input().buttons[0] = 0x80;
  Step(l);
  EXPECT_EQ(l->m_Pick, l->m_FirstVisible + 1);
  EXPECT_EQ(l->m_State, kListInput);
  l->m_Pick = -1;  // the owner takes it
  // The button is still down in these frames. A pick needs a fresh press, otherwise the owner
  // would get the same row again right after taking it.
  for (int i = 0; i < 5; ++i) Step(l);
  EXPECT_EQ(l->m_Pick, -1);
  plat::Input().buttons[0] = 0;
}

TEST_F(ListTest, DisabledRowsHighlightButCannotBePicked) {
  ListWindow* l = Make(kListItems, Ids(8));
  // Zero means success and 0x80004005 is E_FAIL. Row 8 is the first index past eight rows. A row
  // that does not exist also counts as disabled, so callers need no range check of their own.
  ASSERT_EQ(l->EnableRow(2, 0), 0u);
  EXPECT_EQ(l->EnableRow(8, 0), 0x80004005u);
  EXPECT_EQ(l->IsRowEnabled(2), 0u);
  EXPECT_EQ(l->IsRowEnabled(99), 0u);
  Open(l, 400, 126);
  Cursor(400, 126 + 2 * 65);
  Step(l);
  Tap(l, dik::kReturn);
  EXPECT_EQ(l->m_Highlighted, 2);
  EXPECT_EQ(l->m_State, kListInput);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(l->GetCursorPosition(&x, &y, &z), 0u);
  EXPECT_FLOAT_EQ(y, 126 + 2 * 65);
  // All three outputs are required, and a null one makes the call fail.
  EXPECT_EQ(l->GetCursorPosition(&x, nullptr, &z), 0x80004005u);
  EXPECT_TRUE(l->Cell(2).sprite[2]->IsShown());  // the overlay
}

TEST_F(ListTest, EscOrTheRightButtonSetsTheCancelFlagOnly) {
  ListWindow* l = Make(kListItems, Ids(8));
  Open(l, 400, 126);
  // The list raises the flag and goes on taking input. Closing it is up to the owner.
  plat::Input().buttons[1] = 0x80;
  Step(l);
  plat::Input().buttons[1] = 0;
  EXPECT_EQ(l->m_bCancel, 1u);
  EXPECT_EQ(l->m_State, kListInput);
}

TEST_F(ListTest, GetNumberFoldsOntoTheCentreOrTheWantedRow) {
  struct Case {
    uint32_t visible;
    int32_t wanted, chosen, centre;
  };
  // The centre is the first visible row plus (visible - 1) / 2, rounded down: 10 + 3 = 13 for
  // seven rows and 10 + 2 = 12 for six. A wanted row is used only if it is visible, so 11 is taken
  // and 20, beyond 16, falls back to the centre.
  const Case cases[] = {{7, -1, 13, 13}, {6, -1, 12, 12}, {7, 11, 11, 13}, {7, 20, 13, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    ListWindow* l = Make(kListItems, Ids(30));
    l->SetVisibleRows(c.visible);
    l->m_FirstVisible = 10;
    // No case expects -5, so an output left unwritten shows up.
    int32_t centre = -5;
    EXPECT_EQ(l->GETNUMBER(&centre, c.wanted), 0u);
    EXPECT_EQ(l->m_ChosenRow, c.chosen);
    EXPECT_EQ(centre, c.centre);
    EXPECT_EQ(l->m_State, kListCloseStart);
  }
  // A centre beyond the rows is reported but the fold names a real row.
  ListWindow* l = Make(kListItems, Ids(2));
  l->SetVisibleRows(7);
  int32_t centre = 0;
  l->GETNUMBER(&centre, -1);
  EXPECT_EQ(centre, 3);
  EXPECT_EQ(l->m_ChosenRow, 1);
}

TEST_F(ListTest, SaveRowsTakeTheirRecordsAndEmblems) {
  ListWindow* l = Make(kListSaves, std::vector<uint32_t>(64, 0xFFFFFFFF));
  EXPECT_EQ(l->Cell(0).sprite[1], nullptr);
  EXPECT_EQ(l->SaveRecord(0)->resultIndex, -1);
  SlotInfo info{};
  info.used = 1;
  info.resultIndex = 3;
  std::string name;
  for (int i = 0; i < 13; ++i) name += plat::SJ("名");  // 26 bytes: one too many for the field
  // This fills the field to its last byte without a terminator. The list must therefore end the
  // name itself, and may not split a two-byte character in doing so.
  std::memcpy(info.name, name.data(), sizeof info.name);
  ASSERT_EQ(l->UpdateSaveRow(info, 5), 0u);
  EXPECT_NE(l->Cell(5).sprite[1], nullptr);
  EXPECT_EQ(int32_t(l->Cell(5).id), 3);
  EXPECT_EQ(std::strlen(l->SaveRecord(5)->name), 24u);  // twelve whole characters
  info.resultIndex = -1;
  ASSERT_EQ(l->UpdateSaveRow(info, 5), 0u);
  EXPECT_EQ(l->Cell(5).sprite[1], nullptr);
  info.resultIndex = 9;  // no such emblem cell
  ASSERT_EQ(l->UpdateSaveRow(info, 5), 0u);
  EXPECT_EQ(l->Cell(5).sprite[1], nullptr);
  EXPECT_EQ(l->UpdateSaveRow(info, 64), 0x80004005u);
  EXPECT_EQ(l->SetSaveRowRecord(info, 64), 0x80004005u);
  // 65 real records, so the refusal below comes from the count and not from a short array.
  std::vector<SlotInfo> all(65, SlotInfo{});
  EXPECT_EQ(l->UpdateSaveRows(all.data(), 65), 0x80004005u);
  EXPECT_EQ(l->UpdateSaveRows(all.data(), 64), 0u);
  EXPECT_EQ(l->RewriteSaveRows(65), 0x80004005u);
}

TEST_F(ListTest, InLoadModeAnUnusedSlotIsGreyedAndInSaveModeItIsNot) {
  for (uint32_t load : {1u, 0u}) {
    SCOPED_TRACE(load);
    ListWindow* l = Make(kListSaves, std::vector<uint32_t>(64, 0xFFFFFFFF));
    // The first two values are the load flag and the used flag. Slot 1 is marked used afterwards,
    // so each pass holds one row of either sort, and both are among the rows visible after
    // opening.
    std::vector<SlotInfo> all(64, SlotInfo{load, 0, -1, {}, {}, {}, {}});
    all[1].used = 1;
    l->UpdateSaveRows(all.data(), 64);
    Open(l, 526, 251);
    EXPECT_EQ(l->Cell(0).sprite[2]->IsShown() != 0, load == 1);
    EXPECT_FALSE(l->Cell(1).sprite[2]->IsShown());
  }
}

TEST_F(ListTest, ClanRowsNeedThePlayerPictureAndTakeTheirValues) {
  SpriteSheet strips{nullptr, {465, 192, 512.0f, 256.0f}}, pictures{nullptr, {512, 256, 512.0f, 256.0f}};
  strips.pTexture = EntryTexture("sys\\svlist.png", "data\\data.vlt");
  pictures.pTexture = EntryTexture("item\\item.png", "data\\data.vlt");
  // The list code is given the addresses of two locals. They are taken back at the end of the
  // test, before the textures are released and the locals go out of scope.
  SetClanListSheets(&strips, &pictures);
  ListWindow* l = Make(kListClans, Ids(29));
  EXPECT_NE(l->FrameSprite(0), nullptr);
  EXPECT_EQ(l->m_Picture[0].size.width, 465u);
  for (uint32_t r = 0; r < 29; ++r) EXPECT_NE(l->Cell(r).sprite[1], nullptr) << r;
  EXPECT_EQ(l->SetClanRow(ClanListRow{500, 999, 12345}, 3), 0u);
  EXPECT_EQ(l->SetClanRow(ClanListRow{1, 2, 3}, 29), 0x80004005u);
  Open(l, 400.5f, 106, 3);
  // Gauges are scaled against 999: 500 gives about 0.5005 and 999 the full width.
  EXPECT_NEAR(ScaleX(l->Cell(3).sprite[62]), 500.0f / 999, 1e-6);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(3).sprite[63]), 1);
  // The alternate strip under setting 0.
  EXPECT_TRUE(l->Cell(3).sprite[0]->IsShown());
  // The list reads the bound settings as it steps, so a change shows in the next frame without
  // remaking the list.
  settings.setting[0] = 1;
  Step(l);
  EXPECT_FALSE(l->Cell(3).sprite[0]->IsShown());
  EXPECT_TRUE(l->Cell(3).sprite[50]->IsShown());
  SetClanListSheets(nullptr, nullptr);
  NQ_ReleaseTexture(strips.pTexture);
  NQ_ReleaseTexture(pictures.pTexture);
}

TEST_F(ListTest, CharacterRowsComeFromTheCampaignRecords) {
  data->clan = 3;
  CharaWork& player = data->chara[0];
  player.space = 999;
  player.operation = 0;
  player.morale = 70;
  CharaWork& second = data->chara[2];
  second.space = 333;
  // The player's own partner field stays 0 and gives no partner sprite.
  second.currentPartner = 1;
  ListWindow* l = Make(kListCharas, {0, 2, 45});
  // The player's face is the clan's small picture; character 2 (code 101) has none here.
  EXPECT_NE(l->m_Face[0].pTexture, nullptr);
  EXPECT_NE(l->Cell(0).sprite[1], nullptr);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[5]), 1);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[6]), 0);
  EXPECT_NEAR(ScaleX(l->Cell(1).sprite[5]), 333.0f / 999, 1e-6);
  EXPECT_EQ(l->Cell(0).sprite[8], nullptr);  // no partner
  EXPECT_NE(l->Cell(1).sprite[8], nullptr);
  // A character beyond the own ones has no record, no face and no gauges.
  EXPECT_EQ(l->Cell(2).sprite[1], nullptr);
  EXPECT_EQ(l->Cell(2).sprite[5], nullptr);
  Open(l, 400, 126);
  EXPECT_TRUE(l->Cell(2).shown);
}

TEST_F(ListTest, UnitMarksGreyTheRowAndUnknownMarksAreNone) {
  ListWindow* l = Make(kListCharas, {0, 1, 2});
  // A mark of 2 is kept, while 9 and 200 lie outside the known ones and are both stored as 255,
  // which stands for none.
  const uint8_t marks[3] = {2, 9, 200};
  ASSERT_EQ(l->SetRowEmblems(marks), 0u);
  EXPECT_EQ(l->UnitMark(0), 2u);
  EXPECT_EQ(l->UnitMark(1), 255u);
  EXPECT_EQ(l->UnitMark(2), 255u);
  Open(l, 400, 126);
  EXPECT_TRUE(l->Cell(0).sprite[3]->IsShown());
  EXPECT_FALSE(l->Cell(0).sprite[4]->IsShown());
  EXPECT_TRUE(l->Cell(0).sprite[2]->IsShown());  // greyed though enabled
  EXPECT_FALSE(l->Cell(1).sprite[2]->IsShown());
  EXPECT_EQ(Make(kListItems, Ids(3))->SetRowEmblems(marks), 0x80004005u);
}

TEST_F(ListTest, ShipGaugesAndDigitsFollowTheShipRecord) {
  ShipData& ship = data->ownShips[4];
  ship.stats.strength = {0, 100};
  ship.stats.attackMaterial = {50, 50};
  ship.stats.arms = {10, 0};  // no maximum: an empty gauge
  ship.stats.cargo[0] = {25, 100};
  // A value far beyond what an int or a row of digits can hold. Making the row must still work.
  ship.stats.size = 1.0e30f;
  ListWindow* l = Make(kListShips, {4, 70});
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[15]), 0);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[16]), 1);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[17]), 0);
  EXPECT_FLOAT_EQ(ScaleX(l->Cell(0).sprite[18]), 0.25f);
  EXPECT_EQ(l->Cell(1).sprite[15], nullptr);  // ship 70 is no own ship
  Open(l, 400, 126);
  EXPECT_TRUE(l->Cell(0).sprite[21]->IsShown());
  // The number 5 is neither a row nor a ship of this list, and the call still reports success.
  EXPECT_EQ(l->ReloadShipPortrait(5), 0u);
  // A ship list stays on the screen when deactivated; other kinds hide.
  l->SetActive(0);
  EXPECT_TRUE(l->Cell(0).shown);
  EXPECT_FALSE(l->FrameSprite(7)->IsShown());
  ListWindow* items = Make(kListItems, Ids(3));
  Open(items, 400, 126);
  items->SetActive(0);
  EXPECT_FALSE(items->Cell(0).shown);
}

TEST_F(ListTest, ItemTextsAndIconsCoverThirtyTwoItems) {
  ASSERT_NE(GetItemText(31), nullptr);
  EXPECT_GT(std::strlen(GetItemText(31)), 0u);
  EXPECT_EQ(GetItemText(32), nullptr);
  // 9 is outside the expected cells, so a 0 read back must have been written by the call.
  uint32_t c = 9, r = 9;
  ASSERT_TRUE(GetItemIconCell(10, &c, &r));
  // The cell does not follow from the number by division: in rows of eight, item 10 would be in
  // column 2 of row 1.
  EXPECT_EQ(c, 6u);
  EXPECT_EQ(r, 0u);
  ASSERT_TRUE(GetItemIconCell(31, &c, &r));
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(r, 3u);
  EXPECT_FALSE(GetItemIconCell(32, &c, &r));
  ListWindow* l = Make(kListItems, {0, 40});
  EXPECT_NE(l->Cell(0).sprite[1], nullptr);
  EXPECT_EQ(l->Cell(1).sprite[1], nullptr);  // no icon for an item beyond the table
  EXPECT_EQ(l->PlaceRow(2, 1, 1), 0x80004005u);
}

}  // namespace

namespace {

TEST_F(ListTest, AClanListWhosePlayerPictureCannotBeLoadedHasNoRowSprites) {
  data->smallPictureImported = 1;
  std::strcpy(data->smallPicturePath, "..\\outside.png");  // refused: not under the save folder
  ListWindow* l = Make(kListClans, Ids(29));
  // The clan rows depend on the player's picture as a whole. If it fails to load, no row gets its
  // sprites, yet opening and input must run over the null entries.
  EXPECT_EQ(l->FrameSprite(0), nullptr);
  for (uint32_t r = 0; r < 29; ++r) EXPECT_EQ(l->Cell(r).sprite[0], nullptr) << r;
  Open(l, 400.5f, 106);  // still runs
  EXPECT_EQ(l->m_State, kListInput);
}

}  // namespace

namespace {

TEST_F(ListTest, WhileAPickedSaveRowWaitsTheOtherRowsAndTheArrowsAreGrey) {
  ListWindow* l = Make(kListSaves, std::vector<uint32_t>(64, 0xFFFFFFFF));
  // Save mode with all slots used, so no row is grey on its own account and any overlay seen below
  // comes from the waiting pick.
  std::vector<SlotInfo> all(64, SlotInfo{0, 1, -1, {}, {}, {}, {}});
  l->UpdateSaveRows(all.data(), 64);
  l->m_bKeepOpen = 1;
  Open(l, 526, 251);
  const int32_t first = l->m_FirstVisible;
  Cursor(526, int32_t(l->m_Y) + 84);
  Step(l);
  Click(l);
  ASSERT_EQ(l->m_Pick, first + 1);
  l->m_bActive = 0;  // the owner asks for a confirmation
  Step(l);
  uint32_t c0 = 0, c1, c2, c3;
  l->FrameSprite(1)->GetColours(&c0, &c1, &c2, &c3);
  EXPECT_EQ(c0, 0xFF808080u);
  EXPECT_TRUE(l->Cell(first).sprite[2]->IsShown());
  EXPECT_FALSE(l->Cell(first + 1).sprite[2]->IsShown());
  l->m_Pick = -1;
  l->m_bActive = 1;
  Step(l);
  EXPECT_FALSE(l->Cell(first).sprite[2]->IsShown());
  l->FrameSprite(1)->GetColours(&c0, &c1, &c2, &c3);
  EXPECT_EQ(c0, 0xFFFFFFFFu);
}

TEST_F(ListTest, ChangingSetting0RemakesTheCharacterBackgroundsAtTheNextFrame) {
  ListWindow* l = Make(kListCharas, {0, 1});
  Open(l, 400, 126);
  Sprite* before = l->Cell(0).sprite[0];
  Step(l);
  EXPECT_EQ(l->Cell(0).sprite[0], before);  // nothing remade while the setting stays
  settings.setting[0] = 1;
  Step(l);
  // The new pointer is not compared with the old one, because a new sprite may be given the
  // address just freed.
  EXPECT_NE(l->Cell(0).sprite[0], nullptr);
  EXPECT_TRUE(l->Cell(0).sprite[0]->IsShown());
  EXPECT_EQ(l->m_RememberedSetting, 1u);
}

}  // namespace

namespace {

TEST_F(ListTest, ClanRow28ShowsThePlayersImportedPicture) {
  std::filesystem::create_directories(dir / "save/face");
  const std::vector<uint8_t> png = kit::SolidPng(64, 64, 0xFF00FF00);
  FILE* f = std::fopen((dir / "save/face/mine.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  data->smallPictureImported = 1;
  // The record names the file with backslashes relative to the installation, below the save
  // folder, where a path is accepted.
  std::strcpy(data->smallPicturePath, "save\\face\\mine.png");
  SpriteSheet strips{EntryTexture("sys\\svlist.png", "data\\data.vlt"), {465, 192, 512.0f, 256.0f}};
  SetClanListSheets(&strips, nullptr);
  ListWindow* l = Make(kListClans, Ids(29));
  ASSERT_NE(l->m_PlayerClan.pTexture, nullptr);
  plat::Texture* shown = nullptr;
  ASSERT_NE(l->Cell(28).sprite[1], nullptr);
  l->Cell(28).sprite[1]->GetTexture(&shown);
  EXPECT_EQ(shown, l->m_PlayerClan.pTexture);
  EXPECT_EQ(l->Cell(3).sprite[1], nullptr);  // no picture sheet handed in
  SetClanListSheets(nullptr, nullptr);
  NQ_ReleaseTexture(strips.pTexture);
}

}  // namespace

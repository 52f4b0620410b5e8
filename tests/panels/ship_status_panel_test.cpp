// The ship status panel: which boxes a kind builds, the grey and
// visibility rules of Show on each side and record, its pictures and
// fallbacks, and its gauges and numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "panels/panel_gauge.h"
#include "panels/ship_status_panel.h"
#include "tests/panels/campaign_panel_fixture.h"

namespace {

using paneltest::PanelFixture;

// Held as std::string so that the choice between an expected name and the dashes gives one string
// type, compared by content rather than by pointer.
const std::string kDashes = kStatusDashes;

// SetUp fills archives and records, and a test then picks a record with Setup and reads back
// sprites, texts and numbers. Most checks on changing values follow a FrameMove, because a Setup
// alone is not what they measure.
class ShipStatusPanelTest : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // Member names match the records below: plf03s is the face for clan 3 and chi105 the one for
    // code 105. ge00 and ge01 are the pictures shown in place of a face. Nothing is added for code
    // 106, which PicturesAndFallbacks needs.
    for (const char* m : {"face\\plf03s.png", "sface\\chi105.png", "sys\\ge00.png", "sys\\ge01.png", "sys\\fs001.png"})
      dataVlt.Add(m, Png(64, 64));
    // The only class picture in the archives. It is the one class index 8 loads, so the ships
    // below must keep that index.
    quorvelVlt.Add("sig100.png", Png(256, 128));
    // Must follow the Add calls: the panel can load only members that were added before the
    // archives were written.
    WriteArchives();
    GameData& d = *data;
    d.clan = 3;
    std::strcpy(d.chara[0].name, "Own");
    std::strcpy(d.chara[7].name, "Captain");  // code 105
    d.chara[7].space = 500;
    d.chara[7].operation = 250;
    d.chara[7].morale = 80;
    // Three ships with the same values, so that the lines after the loop alone make the
    // difference: 3 is lost and 4 is led by character 0, who has the clan face.
    for (uint32_t s : {2u, 3u, 4u}) {
      ShipData& ship = d.ownShips[s];
      std::snprintf(ship.name, kNameSize, "Ship%u", s);
      ship.captain = 7;
      ship.portrait = 1;
      ship.stats.classIndex = 8;
      // Current value first, then the maximum: 30 of 60 fills half the gauge.
      ship.stats.strength = {30, 60};
      ship.stats.attackMaterial = {7, 7};
      ship.stats.size = 12.5f;
      ship.stats.firepower = 45;
    }
    d.ownShips[3].lost = 1;
    d.ownShips[4].captain = 0;
    d.ownShips[5].captain = 255;  // a ship without captain
    std::strcpy(d.ownShips[5].name, "Bare");
    // The enemy ship has a real name and strength, so the dashes and blanks expected for it prove
    // that the panel withholds them, not that the record is empty.
    d.enemyShips[10].stats.strength = {5, 10};
    std::strcpy(d.enemyShips[10].name, "Foe");
    FacilityRecord& f = d.facilities[0];
    f.owner = 1;
    std::strcpy(f.mapName, "Port");
    f.stats.strength = {100, 200};
    f.stats.size = 3;
    // Facility 1 belongs to the other side. Its name must not appear when kind 3 shows it.
    d.facilities[1].owner = 0;
    std::strcpy(d.facilities[1].mapName, "Fort");
  }
  void TearDown() override {
    // The panel was built on the fixture's graph, so it goes before the base class tears down.
    DestroyShipStatusPanel(panel);
    PanelFixture::TearDown();
  }
  // A null sprite counts as hidden, so a box that was never built and a sprite that is switched
  // off both give false.
  bool Shown(Sprite* s) { return s && s->IsShown(); }
  // Reads the first of the four colours only. A missing sprite gives 0, which can't pass for
  // white.
  uint32_t Colour(Sprite* s) {
    uint32_t c = 0;
    if (s) s->GetColours(&c, nullptr, nullptr, nullptr);
    return c;
  }
  // A missing sprite gives -1, which no fill between 0 and 1 can match.
  float ScaleX(Sprite* s) {
    float x = -1, y = -1;
    if (s) s->GetScale(&x, &y);
    return x;
  }
  // This initializer runs while the fixture is constructed, after the base class but before SetUp,
  // so the panel is older than the records and archives it later shows.
  ShipStatusPanel* panel = CreateShipStatusPanel(&graph);
};

// One panel goes through all the rows in turn, so a row also checks that nothing of the row before
// it stays behind.
TEST_F(ShipStatusPanelTest, ShowRulesByKindSideGreyModeAndRecord) {
  struct Case {
    const char* what;
    uint8_t kind;
    int32_t side;
    uint8_t grey;
    uint8_t index;
    // The box flags say which sprites must exist at all; the grey flags are read only for a box
    // that does.
    bool captainBox, shipBox;
    bool captainGrey, shipGrey;
    const char* face;  // null: hidden
    bool portrait, shipGauges, captainGauges, partner;
    const char* captainName;  // null: no captain box
    const char* shipName;     // null: no ship box
    uint16_t firstNumber;     // strength, or the captain's Space for kind 5
  };
  // Row "player ship" goes from ship 2 to captain 7, hence chi105, and to strength 30. A lost ship
  // greys both boxes, a lost captain only his own. Grey mode 1 also empties the panel, while mode
  // 2 keeps the contents and only greys them.
  const Case cases[] = {
      {"player ship", 1, 1, 0, 2, true, true, false, false, "sface\\chi105.png", true, true, true, false, "Captain",
       "Ship2", 30},
      {"no record", 1, 1, 0, 255, true, true, true, true, nullptr, false, false, false, false, "", "", kBlankNumber},
      {"lost ship", 1, 1, 0, 3, true, true, true, true, "sface\\chi105.png", true, true, true, false, "Captain",
       "Ship3", 30},
      {"own ship", 1, 1, 0, 4, true, true, false, false, "face\\plf03s.png", true, true, true, false, "Own", "Ship4",
       30},
      {"no captain", 1, 1, 0, 5, true, true, true, false, nullptr, true, true, false, false, "", "Bare", 0},
      {"partner", 1, 1, 0, 2, true, true, false, false, "sface\\chi105.png", true, true, true, true, "Captain",
       "Ship2", 30},
      {"lost captain", 1, 1, 0, 2, true, true, true, false, "sface\\chi105.png", true, true, true, false, "Captain",
       "Ship2", 30},
      {"grey mode 1", 1, 1, 1, 2, true, true, true, true, nullptr, false, false, false, false, "", "", kBlankNumber},
      {"grey mode 2", 1, 1, 2, 2, true, true, true, true, "sface\\chi105.png", true, true, true, false, "Captain",
       "Ship2", 30},
      {"enemy ship", 1, 0, 0, 10, true, true, false, false, "sys\\ge01.png", true, false, false, false, "", "",
       kBlankNumber},
      {"player facility", 2, 1, 0, 0, true, true, false, false, "sys\\ge00.png", true, true, false, false, "", "Port",
       100},
      {"enemy facility", 3, 1, 0, 1, false, true, false, false, nullptr, true, false, false, false, nullptr, "",
       kBlankNumber},
      {"ship alone", 4, 1, 0, 2, false, true, false, false, nullptr, true, true, false, false, nullptr, "Ship2", 30},
      {"character", 5, 1, 0, 7, true, false, false, false, "sface\\chi105.png", false, false, true, false, "Captain",
       nullptr, 500},
      {"enemy character", 5, 0, 0, 7, true, false, false, false, "sys\\ge01.png", false, false, false, false, "",
       nullptr, kBlankNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's label switches these two flags, so renaming "partner" or "lost captain" breaks its
    // case. Both are written for each row, which clears what the row before had set.
    data->chara[7].currentPartner = std::strcmp(c.what, "partner") == 0;
    data->chara[7].lost = std::strcmp(c.what, "lost captain") == 0;
    // Without this, TextAt could find a name drawn for an earlier row.
    ClearTexts();
    ASSERT_EQ(panel->Setup(c.kind, c.side, c.index, 100, 200, 0.5f, 1, c.grey), 0u);
    ASSERT_EQ(panel->FrameMove(), 0u);
    EXPECT_EQ(panel->CaptainSprite(0) != nullptr, c.captainBox);
    EXPECT_EQ(panel->ShipSprite(0) != nullptr, c.shipBox);
    if (c.captainBox) {
      EXPECT_EQ(Colour(panel->CaptainSprite(0)), c.captainGrey ? kStatusGreyColour : 0xFFFFFFFFu);
      EXPECT_EQ(Shown(panel->CaptainSprite(5)), c.face != nullptr);
      if (c.face) {
        EXPECT_STREQ(panel->FaceName(), c.face);
      }
      EXPECT_EQ(Shown(panel->CaptainSprite(1)), c.captainGauges);
      EXPECT_EQ(Shown(panel->CaptainSprite(3)), c.captainGauges);
      EXPECT_EQ(Shown(panel->CaptainSprite(4)), c.partner);
      // An empty expected name stands for dashes on screen. Null is used only in rows without a
      // captain box, so it is never dereferenced here.
      const std::string name = *c.captainName ? c.captainName : kDashes;
      EXPECT_EQ(TextAt(174, 201), name);
      EXPECT_EQ(ColourAt(174, 201), c.captainGrey ? kStatusGreyColour : 0xFFFFFFFFu);
      // Kind 5 has no ship box, so only there does firstNumber belong to the captain.
      if (c.kind == 5) {
        EXPECT_EQ(panel->CaptainNumber(0), c.firstNumber);
      }
    }
    if (c.shipBox) {
      // The captain box takes 66 units: under it the ship box starts at 200 + 66 = 266, and alone
      // it starts at 200.
      const float shipY = c.captainBox ? 266 : 200;
      EXPECT_EQ(Colour(panel->ShipSprite(0)), c.shipGrey ? kStatusGreyColour : 0xFFFFFFFFu);
      EXPECT_EQ(Shown(panel->ShipSprite(7)), c.portrait);
      for (uint32_t g = 1; g <= 6; ++g) EXPECT_EQ(Shown(panel->ShipSprite(g)), c.shipGauges) << g;
      EXPECT_TRUE(Shown(panel->ShipSprite(8))) << "digits are always shown";
      const std::string name = *c.shipName ? c.shipName : kDashes;
      EXPECT_EQ(TextAt(174, shipY + 1), name);
      EXPECT_EQ(panel->ShipNumber(0), c.firstNumber);
      float x = 0, y = 0, z = 0;
      panel->ShipSprite(0)->GetPosition(&x, &y, &z);
      EXPECT_EQ(y, shipY);
    }
  }
}

// The gauge is limited to its range but the number is not: 90 of 60 fills the gauge to 1 and still
// reads 90. A maximum of 0 gives an empty gauge instead of a division by zero.
TEST_F(ShipStatusPanelTest, GaugesAndNumbers) {
  struct Case {
    uint16_t cur, max;
    float fill;
  };
  // Saved values can pass their maximum or have none.
  const Case ship[] = {{30, 60, 0.5f}, {60, 60, 1}, {0, 60, 0}, {5, 0, 0}, {90, 60, 1}, {0, 0, 0}};
  for (const Case& c : ship) {
    SCOPED_TRACE(testing::Message() << c.cur << "/" << c.max);
    data->ownShips[2].stats.strength = {c.cur, c.max};
    ASSERT_EQ(panel->Setup(1, 1, 2, 0, 0, 0.5f, 1, 0), 0u);
    panel->FrameMove();
    EXPECT_FLOAT_EQ(ScaleX(panel->ShipSprite(1)), c.fill);
    EXPECT_EQ(panel->ShipNumber(0), c.cur);
  }
  const Case captain[] = {{999, 999, 1}, {998, 999, 998.0f / 999.0f}, {0, 999, 0}, {1500, 999, 1}};
  // Only cur is written to the record; max just documents the 999 that the expected fills are
  // based on.
  for (const Case& c : captain) {
    SCOPED_TRACE(c.cur);
    data->chara[7].space = c.cur;
    // No new Setup is needed: FrameMove reads the record again, here character 7 as the captain of
    // ship 2.
    panel->FrameMove();
    EXPECT_FLOAT_EQ(ScaleX(panel->CaptainSprite(1)), c.fill);
    EXPECT_EQ(panel->CaptainNumber(0), c.cur);
  }
  // NaN fails ordinary comparisons, so a plain range check could let it through to the sprite's
  // scale.
  EXPECT_FLOAT_EQ(GaugeFill(std::nan(""), 10), 0);
  EXPECT_FLOAT_EQ(GaugeFill(-3, 10), 0);

  // Sizes: 7 shows 0 0 7; 1000.5, negatives and NaN show blanks.
  struct SizeCase {
    float size;
    uint16_t shown;
  };
  // Fractions are cut off, not rounded: 12.9 reads 12 and 999.9 reads 999. From 1000.5 up three
  // digits no longer suffice.
  const SizeCase sizes[] = {{7, 7}, {12.9f, 12}, {999.9f, 999}, {1000.5f, kBlankNumber}, {-1, kBlankNumber},
                            {std::nanf(""), kBlankNumber}, {1e9f, kBlankNumber}};
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.size);
    data->ownShips[2].stats.size = c.size;
    panel->FrameMove();
    EXPECT_EQ(panel->ShipNumber(3), c.shown);
  }
  // The digit glyphs of 7: 0, 0, 7; of a blank: three blank glyphs.
  Sprite* d[3] = {new Sprite(&graph, 9, 12, 0, 0), new Sprite(&graph, 9, 12, 0, 0), new Sprite(&graph, 9, 12, 0, 0)};
  // Gives the left texture edge of a glyph, which is compared with the first vertex of a digit
  // sprite to tell which glyph it shows.
  auto uvOf = [&](uint32_t digit) {
    Point2 c[4];
    GetDigitUV(0, digit, &c[0], &c[1], &c[2], &c[3]);
    return c[0].x;
  };
  auto uvShown = [&](Sprite* s) { return s->GetQuad()->vertices[0].u; };
  SetStatusDigits(d, 7, 0);
  EXPECT_FLOAT_EQ(uvShown(d[0]), uvOf(0));
  EXPECT_FLOAT_EQ(uvShown(d[1]), uvOf(0));
  EXPECT_FLOAT_EQ(uvShown(d[2]), uvOf(7));
  SetStatusDigits(d, SizeNumber(1000.5f), 0);
  for (Sprite* s : d) EXPECT_FLOAT_EQ(uvShown(s), uvOf(kDigitBlank));
  // The test made these three sprites itself, so no panel frees them.
  for (Sprite* s : d) delete s;
}

TEST_F(ShipStatusPanelTest, PicturesAndFallbacks) {
  // Clan 3 and code 105 come from their archive members.
  ASSERT_EQ(panel->Setup(1, 1, 4, 0, 0, 0.5f, 1, 0), 0u);
  EXPECT_STREQ(panel->FaceName(), "face\\plf03s.png");
  EXPECT_NE(panel->FaceTexture(), nullptr);
  // The sprite's quad points at the texture the panel holds, not at a second one.
  EXPECT_EQ(panel->CaptainSprite(5)->GetQuad()->pTexture, panel->FaceTexture());
  // The first argument is a ship index. Going from ship 4 to ship 2 replaces the clan face with
  // that of captain 7.
  EXPECT_EQ(panel->LoadCaptainFace(2, 0), 0u);
  EXPECT_STREQ(panel->FaceName(), "sface\\chi105.png");
  EXPECT_NE(panel->PortraitTexture(), nullptr);

  // A missing face: E_FAIL, the fallback shown.
  data->ownShips[2].captain = 8;  // code 106, not in the archive
  // The failure code reports the missing face only; the panel still has a picture to show.
  EXPECT_EQ(panel->LoadCaptainFace(2, 0), plat::kFail);
  EXPECT_STREQ(panel->FaceName(), "sys\\ge00.png");
  EXPECT_NE(panel->FaceTexture(), nullptr);

  // The class picture is loaded only when switched on; row 21 has none.
  EXPECT_EQ(panel->ClassTexture(), nullptr);
  // The switch has no effect by itself. The next LoadCaptainFace acts on it.
  panel->m_bClassPicture = 1;
  panel->LoadCaptainFace(2, 0);
  EXPECT_NE(panel->ClassTexture(), nullptr);
  EXPECT_TRUE(panel->ClassSprite()->IsShown());
  data->ownShips[2].stats.classIndex = 21;
  // The picture of class 8 was loaded before, so the null below shows that an old picture is
  // dropped when the new class has none.
  panel->LoadCaptainFace(2, 0);
  EXPECT_EQ(panel->ClassTexture(), nullptr);
  data->ownShips[2].stats.classIndex = 200;  // from a save
  panel->LoadCaptainFace(2, 0);
  EXPECT_EQ(panel->ClassTexture(), nullptr);
  char name[32];
  // Names exist for indices 0 to 20; from 21 on the result is null and not an empty name.
  EXPECT_STREQ(ClassPictureName(0, name, sizeof name), "sig000.png");
  EXPECT_STREQ(ClassPictureName(13, name, sizeof name), "sig105.png");
  EXPECT_STREQ(ClassPictureName(20, name, sizeof name), "sig206.png");
  EXPECT_EQ(ClassPictureName(21, name, sizeof name), nullptr);
}

TEST_F(ShipStatusPanelTest, FallbackThatFailsTooLeavesTheFaceBareAfterOneTry) {
  // A fresh writer drops the members added in SetUp, and the archives must be written again for
  // that to count.
  dataVlt = kit::VltWriter{};
  WriteArchives();  // no pictures at all
  EXPECT_EQ(panel->Setup(1, 0, 10, 0, 0, 0.5f, 1, 0), 0u) << "Setup itself succeeds";
  EXPECT_EQ(panel->FaceTexture(), nullptr);
  EXPECT_EQ(panel->LoadCaptainFace(10, 0), plat::kFail);
  EXPECT_EQ(panel->FaceTexture(), nullptr);
  // The quad must not keep a pointer to a texture that is gone.
  EXPECT_EQ(panel->CaptainSprite(5)->GetQuad()->pTexture, nullptr);
}

TEST_F(ShipStatusPanelTest, KindChangesAndRefusedIndices) {
  ASSERT_EQ(panel->Setup(1, 1, 2, 10, 20, 0.5f, 1, 0), 0u);
  float x, y, z;
  panel->ShipSprite(0)->GetPosition(&x, &y, &z);
  // 20 + 66 = 86, below the captain box.
  EXPECT_EQ(y, 86);
  ASSERT_EQ(panel->Setup(3, 1, 0, 10, 20, 0.5f, 1, 0), 0u);
  EXPECT_EQ(panel->CaptainSprite(0), nullptr) << "kind 3 drops the captain box";
  panel->ShipSprite(0)->GetPosition(&x, &y, &z);
  EXPECT_EQ(y, 20) << "and the ship box moves up";
  ASSERT_EQ(panel->Setup(5, 1, 7, 10, 20, 0.5f, 1, 0), 0u);
  EXPECT_EQ(panel->ShipSprite(0), nullptr);

  // Setup with shown 0 leaves a visible panel visible until Show (0).
  ASSERT_EQ(panel->Setup(5, 1, 7, 10, 20, 0.5f, 0, 0), 0u);
  EXPECT_TRUE(panel->CaptainSprite(0)->IsShown());
  panel->Show(0);
  EXPECT_FALSE(panel->CaptainSprite(0)->IsShown());

  // An unknown kind fails and leaves no boxes, although the Setup before it had built one.
  EXPECT_EQ(panel->Setup(6, 1, 0, 0, 0, 0, 1, 0), plat::kFail);
  EXPECT_EQ(panel->CaptainSprite(0), nullptr);
  EXPECT_EQ(panel->ClassSprite(), nullptr);

  // Indices from a save that no record answers to count as none.
  data->ownShips[2].captain = 45;
  ASSERT_EQ(panel->Setup(1, 1, 2, 0, 0, 0.5f, 1, 0), 0u);
  panel->FrameMove();
  EXPECT_FALSE(panel->CaptainSprite(5)->IsShown());
  EXPECT_EQ(panel->CaptainNumber(0), kBlankNumber);
  ASSERT_EQ(panel->Setup(1, 1, 200, 0, 0, 0.5f, 1, 0), 0u);
  panel->FrameMove();
  EXPECT_EQ(panel->ShipNumber(0), kBlankNumber);
  EXPECT_EQ(panel->Setup(3, 1, 77, 0, 0, 0.5f, 1, 0), 0u);
  panel->FrameMove();
  EXPECT_EQ(panel->ShipNumber(0), kBlankNumber);
  // The panel is of kind 3 here and has no captain box, yet both setters accept an index out of
  // range and the next frame still succeeds.
  EXPECT_EQ(panel->SetShipIndex(60), 0u);
  EXPECT_EQ(panel->SetCaptainIndex(50), 0u);
  EXPECT_EQ(panel->FrameMove(), 0u);
}

}  // namespace

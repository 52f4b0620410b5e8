/*
 * Checks how rectangles on the UI sheets become texture coordinates, sprites and rows of digits,
 * and how settings are read. The fixture gives the sheets their sizes without loading pictures,
 * because coordinates are pixels divided by the texture size. Setting 0 in the shared record
 * chooses between an entry and its alternate, so tests write it before asking. Sprites come from
 * the creators hidden and belong to the test, which deletes them.
 */
#include "ui/ui_atlas.h"

#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiFixture;

class AtlasTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The last two numbers are the texture size, which is the divisor; the picture itself may be
    // smaller.
    scene.m_Sheet[kAtlasSheet].size = {410, 500, 512.0f, 512.0f};
    scene.m_Sheet[kMsgSheet].size = {964, 484, 1024.0f, 512.0f};
  }
  // Corners as {u0 v0 u1 v1 u2 v2 u3 v3} in sheet pixels (times 512).
  std::vector<float> AtlasPixels(uint32_t entry) {
    // Corner order is top left, bottom left, top right, bottom right. Scaling by 512, a power of
    // two, loses no precision, so the results can be compared exactly.
    Point2 c[4];
    EXPECT_EQ(GetAtlasUV(entry, &c[0], &c[1], &c[2], &c[3]), 0u);
    std::vector<float> out;
    for (const Point2& p : c) {
      out.push_back(p.x * 512);
      out.push_back(p.y * 512);
    }
    return out;
  }
  // Works backwards from a sprite's first vertex to the digit of the given set that has the same
  // corner. The float comparison is exact, and 99 means that no digit matched.
  uint32_t DigitOf(Sprite* s, uint32_t set) {
    float uv[8];
    plat::Texture* t;
    s->GetTexture(&t);
    (void)uv;
    // Find the digit by matching the sprite's corner against the rows.
    for (uint32_t d = 0; d <= kDigitBlank; ++d) {
      Point2 c[4];
      GetDigitUV(set, d, &c[0], &c[1], &c[2], &c[3]);
      if (c[0].x == s->GetQuad()->vertices[0].u && c[0].y == s->GetQuad()->vertices[0].v) return d;
    }
    return 99;
  }
};

TEST_F(AtlasTest, EntriesAndTheirAlternates) {
  using V = std::vector<float>;
  struct Case {
    // A digit's entry is its set's first entry plus the digit: set 0 starts at 10, so digit 3 is
    // 13; set 1 starts at 21, so its blank, 10, is 31.
    uint32_t entry, setting0;
    V pixels;
  } cases[] = {
      {4, 0, V{0, 0, 0, 64, 300, 0, 300, 64}},
      {4, 1, V{0, 64, 0, 128, 300, 64, 300, 128}},
      {62, 1, V{300, 264, 300, 283, 410, 264, 410, 283}},  // no alternate
      {0, 1, V{300, 200, 300, 208, 340, 200, 340, 208}},
      {13, 0, V{327, 216, 327, 228, 336, 216, 336, 228}},  // digit 3 of set 0
      {13, 1, V{327, 228, 327, 240, 336, 228, 336, 240}},
      {31, 1, V{390, 252, 390, 264, 399, 252, 399, 264}},  // blank of set 1, alternate 61
      {9, 1, V{300, 175, 300, 200, 410, 175, 410, 200}},
  };
  for (const Case& c : cases) {
    settings.setting[0] = c.setting0;
    EXPECT_EQ(AtlasPixels(c.entry), c.pixels) << c.entry << " / " << c.setting0;
  }
  Point2 p;
  // Entry 73 is the last one, so 74 is the first index to be refused.
  EXPECT_NE(GetAtlasUV(74, &p, nullptr, nullptr, nullptr), 0u);
  uint32_t w = 0, h = 0;
  EXPECT_EQ(GetAtlasSize(73, &w, &h), 0u);
  EXPECT_EQ(w, 110u);
  EXPECT_EQ(h, 19u);
  EXPECT_NE(GetAtlasSize(74, &w, &h), 0u);
}

TEST_F(AtlasTest, MessageIconsAndTheirCreators) {
  struct Case {
    Sprite* sprite;
    // The centre is in whole pixels: 543 wide gives 271, not 271.5. Pips and the panel keep theirs
    // at the top left corner.
    float w, h, cx, cy;
  } cases[] = {
      {CreatePipSprite(&graph, 1), 64, 64, 0, 0},
      {CreatePipSprite(&graph, 0), 32, 32, 0, 0},
      {CreateMsgFrameSprite(&graph, 1), 543, 132, 271, 66},
      {CreatePageCursorSprite(&graph, 5), 48, 32, 24, 16},
      {CreateScrollArrowSprite(&graph, 2, 0), 40, 20, 20, 10},
      {CreateMsgPanelSprite(&graph, 1), 360, 86, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.sprite, nullptr);
    EXPECT_FLOAT_EQ(c.sprite->Width(), c.w);
    EXPECT_FLOAT_EQ(c.sprite->Height(), c.h);
    EXPECT_FLOAT_EQ(c.sprite->CentreX(), c.cx);
    EXPECT_FLOAT_EQ(c.sprite->CentreY(), c.cy);
    EXPECT_FALSE(c.sprite->IsShown());
    delete c.sprite;
  }
  // The down arrow, pressed: (780, 192) on a 1024 x 512 texture.
  Sprite* arrow = CreateScrollArrowSprite(&graph, 2, 0);
  // Vertex 0 is the top left and vertex 3 the bottom right: 780 + 40 = 820 and 192 + 20 = 212.
  // Each axis has its own divisor.
  EXPECT_FLOAT_EQ(arrow->GetQuad()->vertices[0].u, 780.0f / 1024);
  EXPECT_FLOAT_EQ(arrow->GetQuad()->vertices[0].v, 192.0f / 512);
  EXPECT_FLOAT_EQ(arrow->GetQuad()->vertices[3].u, 820.0f / 1024);
  EXPECT_FLOAT_EQ(arrow->GetQuad()->vertices[3].v, 212.0f / 512);
  delete arrow;
  // Out of range draws nothing.
  EXPECT_EQ(CreateMsgIconSprite(&graph, 19, 0), nullptr);
  EXPECT_EQ(CreateAtlasSprite(&graph, 74, 0), nullptr);
  EXPECT_EQ(CreateMsgFrameSprite(&graph, 3), nullptr);
  EXPECT_EQ(CreatePageCursorSprite(&graph, 6), nullptr);
  EXPECT_EQ(CreateScrollArrowSprite(&graph, 3, 1), nullptr);
}

TEST_F(AtlasTest, RectUVOfACallersTable) {
  // A row holds width, height, left and top. Row 1 spans 64 to 100.5 across and 128 to 164 down;
  // the coordinates keep the half pixel, while the returned width is cut to 36.
  const UiRect table[2] = {{10, 20, 0, 0}, {36.5f, 36, 64, 128}};
  SpriteSheet sheet;
  sheet.size = {200, 200, 256.0f, 256.0f};
  float uv[8];
  uint32_t w = 0, h = 0;
  SpriteFrame f;
  ASSERT_EQ(GetRectUV(sheet, table, 2, 1, uv, &w, &h, &f), 0u);
  const float want[8] = {0.25f, 0.5f, 0.25f, 164.0f / 256, 100.5f / 256, 0.5f, 100.5f / 256, 164.0f / 256};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(uv[i], want[i]) << i;
  EXPECT_EQ(w, 36u);
  EXPECT_EQ(h, 36u);
  EXPECT_FLOAT_EQ(f.uv[3].x, want[6]);
  // Index 2 equals the row count and is refused. The table and the coordinate array are required;
  // sizes and frame may be null.
  EXPECT_NE(GetRectUV(sheet, table, 2, 2, uv, nullptr, nullptr, nullptr), 0u);
  EXPECT_NE(GetRectUV(sheet, nullptr, 2, 0, uv, nullptr, nullptr, nullptr), 0u);
  EXPECT_NE(GetRectUV(sheet, table, 2, 0, nullptr, nullptr, nullptr, nullptr), 0u);
  // A sheet that failed to load has no size: zeros, not a division by zero.
  ASSERT_EQ(GetRectUV(SpriteSheet{}, table, 2, 1, uv, nullptr, nullptr, nullptr), 0u);
  for (float v : uv) EXPECT_EQ(v, 0.0f);
}

TEST_F(AtlasTest, DigitRows) {
  Sprite* s[7];
  for (Sprite*& p : s) p = CreateAtlasSprite(&graph, 10, 0);
  struct Case {
    uint32_t value, n;
    // Values are padded with zeros, and one that does not fit blanks the row: 1000 in three digits
    // gives 10, 10, 10. Seven digits are also too many, and only the first five sprites are
    // compared there.
    std::vector<uint32_t> digits;
  } cases[] = {
      {999, 3, {9, 9, 9}}, {1000, 3, {10, 10, 10}}, {42, 5, {0, 0, 0, 4, 2}},
      {5, 7, {10, 10, 10, 10, 10}}, {99999, 5, {9, 9, 9, 9, 9}}, {0, 1, {0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetNumberDigits(s, c.value, c.n, 1), 0u);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.digits.size(); ++i) got.push_back(DigitOf(s[i], 1));
    EXPECT_EQ(got, c.digits) << c.value << " in " << c.n;
  }
  ASSERT_EQ(SetDigits3(s, 0, 7), 0u);
  EXPECT_EQ(DigitOf(s[0], 0), 0u);
  EXPECT_EQ(DigitOf(s[1], 0), 0u);
  EXPECT_EQ(DigitOf(s[2], 0), 7u);
  EXPECT_NE(SetDigits3(s, 2, 7), 0u);
  EXPECT_NE(SetNumberDigits(nullptr, 1, 1, 0), 0u);
  // A null sprite inside the row is refused, just like a null row.
  Sprite* gap[2] = {s[0], nullptr};
  EXPECT_NE(SetNumberDigits(gap, 12, 2, 0), 0u);
  Point2 a, b;
  // A digit above the blank is drawn as the blank.
  GetDigitUV(0, 12, &a, nullptr, nullptr, nullptr);
  GetDigitUV(0, kDigitBlank, &b, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.x, b.x);
  ASSERT_EQ(PlaceDigits(s, 100, 50, 0.5f, 5), 0u);
  float x, y, z;
  s[4]->GetPosition(&x, &y, &z);
  // Digits stand 9 pixels apart, so the fifth is at 100 + 4 * 9 = 136.
  EXPECT_FLOAT_EQ(x, 136);
  EXPECT_NE(PlaceDigits(s, 0, 0, 0, 6), 0u);
  for (Sprite* p : s) delete p;
}

TEST_F(AtlasTest, SettingsReadSafelyWithoutARecord) {
  SystemMenu* fresh = CreateSystemMenu(&graph);
  const uint32_t defaults[4] = {0, 0, 1, 1};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(fresh->GetSetting(i), defaults[i]);
  EXPECT_EQ(fresh->GetSetting(4), 0u);
  EXPECT_EQ(fresh->GetSetting(0xFFFFFFFF), 0u);
  EXPECT_NE(fresh->SetSetting(1, 1), 0u);
  EXPECT_NE(fresh->SetSettings(nullptr), 0u);
  // The default here is 1, so reading 0 proves that the value comes from the record.
  settings.setting[3] = 0;
  EXPECT_EQ(menu().GetSetting3(), 0u);
  EXPECT_NE(menu().SetSetting(4, 1), 0u);
  // A refused write must leave the record's slot untouched.
  EXPECT_EQ(settings.lastSlot, -1);
  DestroySystemMenu(fresh);
}

}  // namespace

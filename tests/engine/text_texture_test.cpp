// The text renderer against the recording device: where glyphs land, the
// glyph cache and its replacement, the draw queue's cap, colours, pages.
#include "engine/text_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/recording_device.h"
#include "platform/sjis.h"
#include "tests/kit/qvf_writer.h"

namespace {

kit::QvfGlyph Solid(uint32_t w, uint32_t h, uint8_t v) { return {w, h, std::vector<uint8_t>(size_t(w) * h, v)}; }

// A 12 x 12 font with 6-pixel single-byte glyphs. Each glyph is one solid
// level, so a cell shows which glyph it holds.
struct TestFont {
  std::vector<uint8_t> bytes;
  FontBlock block;
  explicit TestFont(uint8_t full = 12, uint8_t half = 6) {
    kit::QvfWriter w(full, full, half, full, true, false);
    uint8_t level = 1;
    for (char c : std::string("ABDEFGHIJ")) w.SetSingle(uint8_t(c), Solid(half, full, level++));
    w.SetSingle(0xB1, Solid(half, full, 14));  // half-width katakana
    w.SetDouble(0x8260, Solid(full, full, 15));  // full-width A
    bytes = w.Build();
    block.pData = bytes.data();
    block.size = uint32_t(bytes.size());
  }
};

class TextRenderer : public ::testing::Test {
protected:
  void SetUp() override {
    plat::SetClockSource(&clock);
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    graph = NQ_CreateGraphicsSystem(966);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->InitDeviceObjects(&dev), 0u);
    ASSERT_EQ(graph->RestoreDeviceObjects(), 0u);
  }
  void TearDown() override {
    text.reset();
    NQ_DestroyGraphicsSystem(graph);
    NQ_ReleaseAllTextures();
    plat::SetClockSource(nullptr);
  }
  TextTexture* Make(FontBlock* font, uint32_t capacity = 256, uint32_t bpp = 16) {
    text.reset(NQ_CreateTextTexture(graph, font, capacity, bpp));
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(text->InitDeviceObjects(), 0u);
    EXPECT_EQ(text->RestoreDeviceObjects(), 0u);
    return text.get();
  }
  // Positions of the shown glyph sprites, in sprite order.
  std::vector<float> ShownX() {
    std::vector<float> xs;
    for (uint32_t i = 0; i < text->SlotCount(); ++i) {
      Sprite* s = text->SpriteAt(i);
      if (!s || !s->IsShown()) continue;
      float x, y, z;
      s->GetPosition(&x, &y, &z);
      xs.push_back(x);
    }
    return xs;
  }
  uint32_t Shown() { return uint32_t(ShownX().size()); }

  plat::VirtualClock clock;
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  struct Deleter {
    void operator()(TextTexture* t) const { NQ_DestroyTextTexture(t); }
  };
  std::unique_ptr<TextTexture, Deleter> text;
};

TEST_F(TextRenderer, PlacesCharactersByTheirWidths) {
  TestFont font;
  struct Case {
    std::string text;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {"AB", {10, 16}},
      {" A", {16}},                                     // a space advances by the half width
      {std::string(plat::SJ("　")) + "B", {22}},        // a full-width space by the full width
      {std::string("A") + plat::SJ("Ａ") + "B", {10, 16, 28}},
      {"\xB1" "A", {10, 16}},                          // half-width katakana from the single-byte table
      {"A\x01" "B", {10, 22}},                         // no glyph: nothing drawn, still advances
      {"CA", {16}},
      {"A\x82", {10}},                                 // a lead byte without its trail ends the text
      {"A\nB", {10, 22}},                              // no line breaks
  };
  Make(&font.block);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(text->DrawText(c.text.c_str(), 10, 20, 0.5f), 0u);
    ASSERT_EQ(text->FrameMove(), 0u);
    EXPECT_EQ(ShownX(), c.xs);
  }
  // y and depth come through as given; Render queues one quad a glyph.
  text->DrawText("AB", 10, 20, 0.5f);
  text->FrameMove();
  float x, y, z;
  text->SpriteAt(1)->GetPosition(&x, &y, &z);
  EXPECT_EQ(y, 20.0f);
  EXPECT_EQ(z, 0.5f);
  text->Render();
  EXPECT_EQ(graph->QueuedCount(), 2u);
  dev.Clear();
  graph->Render();
  EXPECT_EQ(dev.draws.size(), 2u);
}

TEST_F(TextRenderer, TextNotDrawnAgainDisappears) {
  TestFont font;
  Make(&font.block);
  text->DrawText("ABD", 0, 0, 0.5f);
  text->FrameMove();
  EXPECT_EQ(Shown(), 3u);
  text->FrameMove();
  EXPECT_EQ(Shown(), 0u);
}

TEST_F(TextRenderer, QueueHoldsCapacityPlusOneGlyphsAFrame) {
  TestFont font;
  Make(&font.block, 256);
  ASSERT_EQ(text->SlotCount(), 257u);
  std::string many(300, 'A');
  EXPECT_EQ(text->DrawText(many.c_str(), 0, 0, 0.5f), 0u);
  EXPECT_EQ(text->DrawCount(), 257u);
  EXPECT_EQ(text->DrawText("B", 0, 0, 0.5f), 0x80004005u);
  EXPECT_EQ(text->DrawText("", 0, 0, 0.5f), 0x80004005u);
  text->FrameMove();
  EXPECT_EQ(Shown(), 257u);
  EXPECT_EQ(text->DrawText("B", 0, 0, 0.5f), 0u);
}

TEST_F(TextRenderer, CacheHitsDoNoBlitAndMissesTakeTheOldestCell) {
  TestFont font;
  Make(&font.block, 2);  // three cells
  dev.Clear();
  text->DrawText("AB", 0, 0, 0.5f);
  text->FrameMove();
  // Fresh cells count as the oldest: the first misses take cells 0 and 1,
  // not all the same cell.
  EXPECT_EQ(text->Cell(0).code, 'A');
  EXPECT_EQ(text->Cell(1).code, 'B');
  EXPECT_EQ(dev.CountPrefix("LockTexture"), 2u);

  dev.Clear();
  for (int frame = 0; frame < 3; ++frame) {
    text->DrawText("BA", 0, 0, 0.5f);
    text->FrameMove();
  }
  EXPECT_EQ(dev.CountPrefix("LockTexture"), 0u);
  EXPECT_EQ(Shown(), 2u);

  // D goes to the fresh cell 2; then E to the least recently used: A,
  // which was not drawn in the last frame (B was).
  text->DrawText("D", 0, 0, 0.5f);
  text->FrameMove();
  text->DrawText("B", 0, 0, 0.5f);
  text->FrameMove();
  text->DrawText("E", 0, 0, 0.5f);
  text->FrameMove();
  EXPECT_EQ(text->Cell(0).code, 'E');
  EXPECT_EQ(text->Cell(1).code, 'B');
  EXPECT_EQ(text->Cell(2).code, 'D');
  EXPECT_EQ(dev.CountPrefix("LockTexture"), 2u);
}

TEST_F(TextRenderer, CellsHoldTheirGlyphsAndSpritesAddressThem) {
  TestFont font;
  Make(&font.block, 4, 32);
  text->DrawText("ABD", 0, 0, 0.5f);
  text->FrameMove();
  plat::Texture* page = text->Page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Format(), plat::TexFormat::A8R8G8B8);
  void* bits;
  uint32_t pitch;
  ASSERT_EQ(page->Lock(&bits, &pitch), plat::kOk);
  auto px = [&](uint32_t x, uint32_t y) { return static_cast<uint32_t*>(bits)[y * (pitch / 4) + x]; };
  // Cell k lies at column k: its left half is the glyph's level, the
  // padding to the full width is transparent white.
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t level = k + 1;  // A 1, B 2, D 3
    EXPECT_EQ(px(12 * k + 2, 5), (level * 0x11u) << 24 | 0x00FFFFFFu) << k;
    EXPECT_EQ(px(12 * k + 8, 5), 0x00FFFFFFu) << k;
  }
  page->Unlock();
  const GlyphCell& c = text->Cell(1);
  EXPECT_FLOAT_EQ(c.uv[0], 12.0f / 256);
  EXPECT_FLOAT_EQ(c.uv[1], 0.0f);
  EXPECT_FLOAT_EQ(c.uv[3], 12.0f / 256);
  EXPECT_FLOAT_EQ(c.uv[6], 24.0f / 256);
}

TEST_F(TextRenderer, NextColourAppliesToOneTextOnly) {
  TestFont font;
  Make(&font.block);
  EXPECT_EQ(text->SetNextColour(0xFFFF0000u), 0u);
  text->DrawText("A", 0, 0, 0.5f);
  text->DrawText("B", 20, 0, 0.5f);
  text->FrameMove();
  uint32_t c0, c1;
  text->SpriteAt(0)->GetColours(&c0, nullptr, nullptr, nullptr);
  text->SpriteAt(1)->GetColours(&c1, nullptr, nullptr, nullptr);
  EXPECT_EQ(c0, 0xFFFF0000u);
  EXPECT_EQ(c1, 0xFFFFFFFFu);
  // The renderer's own colour, split into bytes.
  text->SetColour(0x80102030u);
  uint8_t a, r, g, b;
  text->GetColour(&a, &r, &g, &b);
  EXPECT_EQ(a, 0x80);
  EXPECT_EQ(r, 0x10);
  EXPECT_EQ(g, 0x20);
  EXPECT_EQ(b, 0x30);
}

TEST_F(TextRenderer, PagesFollowTheCellGrid) {
  struct Case {
    uint8_t size;
    uint32_t capacity, bpp;
    uint32_t pages;
    const char* format;
  };
  const Case cases[] = {
      {24, 650, 16, 7, "A4R4G4B4"},  // 10 x 10 cells a page
      {12, 256, 16, 1, "A4R4G4B4"},  // 21 x 21
      {18, 256, 32, 2, "A8R8G8B8"},  // 14 x 14
      {24, 5000, 16, 15, "A4R4G4B4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    TestFont font(c.size, uint8_t(c.size / 2));
    dev.Clear();
    Make(&font.block, c.capacity, c.bpp);
    EXPECT_EQ(text->PageCount(), c.pages);
    EXPECT_EQ(dev.Count(std::string("CreateTexture 256x256 ") + c.format), c.pages);
    text.reset();
  }
}

TEST_F(TextRenderer, CellsWithoutAPageArePassedOver) {
  TestFont font(128, 64);  // 2 x 2 cells a page
  // More cells than 15 pages hold; and only the first page is made.
  dev.createTextureBudget = 1;
  Make(&font.block, 100);
  EXPECT_EQ(text->PageCount(), 15u);
  ASSERT_NE(text->Page(0), nullptr);
  EXPECT_EQ(text->Page(1), nullptr);
  // Four glyphs fit; the fifth finds no free cell this frame and is not
  // drawn over one that is in use.
  text->DrawText("ABDEF", 0, 0, 0.5f);
  text->FrameMove();
  EXPECT_EQ(Shown(), 4u);
  EXPECT_EQ(text->Cell(0).code, 'A');
  // Next frame the oldest cell with a page takes it, not a cell that can
  // never hold a glyph.
  text->DrawText("F", 0, 0, 0.5f);
  text->FrameMove();
  EXPECT_EQ(Shown(), 1u);
  EXPECT_EQ(text->Cell(0).code, 'F');
}

TEST_F(TextRenderer, FailedLocksAndUnreadableFontsDrawNothing) {
  TestFont font;
  Make(&font.block);
  dev.failTextureLock = true;
  text->DrawText("AB", 0, 0, 0.5f);
  text->FrameMove();
  EXPECT_EQ(Shown(), 0u);
  EXPECT_EQ(text->Cell(0).code, 0);
  dev.failTextureLock = false;

  std::vector<uint8_t> junk = {'Q', 'V', 'F', ' ', 3, 1, 0, 0};
  FontBlock bad{junk.data(), uint32_t(junk.size())};
  for (FontBlock* f : {&bad, static_cast<FontBlock*>(nullptr)}) {
    Make(f);
    EXPECT_EQ(text->DrawText("AB", 0, 0, 0.5f), 0u);
    EXPECT_EQ(text->FrameMove(), 0u);
    EXPECT_EQ(Shown(), 0u);
  }
}

TEST(NumberToFullWidth, WritesFullWidthDigitsWhenTheyFit) {
  struct Case {
    uint32_t number, size;
    int32_t result;
    const char* utf8;
  };
  const Case cases[] = {
      {1024, 8, -1, nullptr}, {1024, 9, 4, "１０２４"}, {0, 3, 1, "０"},
      {0, 2, -1, nullptr},    {4294967295u, 21, 10, "４２９４９６７２９５"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(NumberToFullWidth(c.number, buf, c.size), c.result) << c.number;
    if (c.utf8) {
      EXPECT_STREQ(buf, plat::SJ(c.utf8));
    } else {
      EXPECT_EQ(buf[0], 'x');
    }
  }
}

}  // namespace

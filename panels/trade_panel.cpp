/*
 * Runs a trade with one merchant as a state machine: a mode picks the stage (entering, menu,
 * selling, buying, finished) and a step counts through it, advanced by FrameMove once a frame. The
 * constructor loads the two sheets first, since buttons and sprites are cut from them. Selling and
 * buying share one path: a list row is picked, then each haggle moves along the item's price
 * ladder until the deal is struck or broken off. The card, the rolling digits and the blinking
 * lamp are updated after the step, so they show its result in the same frame. Outcomes go straight
 * into the campaign's game data, and the message window's page advance paces the talk.
 */
#include "panels/trade_panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "script/background_layer.h"
#include "script/campaign_glue.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "scene/story_target.h"
#include "ui/button.h"
#include "ui/list_rows.h"
#include "ui/list_window.h"
#include "ui/slide_panel.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

// One thing the merchant says: the face to load with it and three lines, which ShowMerchantMessage
// puts on message rows 0, 2 and 4.
struct MerchantMessage {
  const char* face;
  const char* lines[3];
};

// Indexed by message code, so the order is fixed by the callers. Codes 0 to 3 answer a haggle with
// the ladder's reaction value, 4 closes a deal, 5 breaks it off, 6 greets and 7 takes leave. Codes
// 8 to 13 say why no trade is possible; 10 and 12 are each followed by the next code as a second
// page.
const MerchantMessage kMerchantMessages[kMerchantMessageCount] = {
    {"chf600_00", {"\x82\xb1\x82\xcc\x82\xa8\x92\x6c\x92\x69\x82\xc5\x82\xa2\x82\xa9\x82\xaa\x82\xc5\x82\xb5\x82\xe5\x82\xa4\x82\xa9\x81\x48", "", ""}},
    {"chf600_01", {"\x82\xed\x82\xa9\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81\x42", "\x95\xd7\x8b\xad\x82\xb3\x82\xb9\x82\xc4\x92\xb8\x82\xab\x82\xdc\x82\xb7\x81\x42", ""}},
    {"chf600_02", {"\x82\xa4\x82\xde\x81\x45\x81\x45\x81\x45", "\x82\xb1\x82\xea\x82\xc5\x8a\xa8\x95\xd9\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x49", ""}},
    {"chf600_03", {"\x82\xa9\x82\x9f\x82\xc1", "\x8f\xa4\x94\x84\x8f\xe3\x8e\xe8\x82\xc5\x82\xb7\x82\xcb\x81\x49", "\x82\xed\x82\xa9\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81\x41\x8e\x84\x82\xcc\x95\x89\x82\xaf\x82\xc5\x82\xb7\x81\x49"}},
    {"chf600_00", {"\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4\x82\xb2\x82\xb4\x82\xa2\x82\xdc\x82\xb7\x81\x42", "\x97\xc7\x82\xa2\x8e\xe6\x88\xf8\x82\xaa\x82\xc5\x82\xab\x82\xdc\x82\xb5\x82\xbd\x82\xe6\x81\x42", ""}},
    {"chf600_04", {"\x8e\x63\x94\x4f\x82\xc5\x82\xb7\x82\xaa\x81\x41\x8e\xe6\x88\xf8\x82\xcd\x92\x86\x8e\x7e\x82\xc5\x82\xb7\x82\xc8\x81\x42", "\x82\xb1\x82\xc1\x82\xbf\x82\xe0\x8f\xa4\x94\x84\x82\xc5\x82\xb7\x82\xf1\x82\xc5\x81\x42", ""}},
    {"chf600_00", {"\x96\x88\x93\x78\x82\xcc\x82\xb2\x82\xd0\x82\xa2\x82\xab\x81\x41\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4\x82\xb2\x82\xb4\x82\xa2\x82\xdc\x82\xb7\x81\x42", "\x8e\xe6\x88\xf8\x82\xcc\x93\xe0\x97\x65\x82\xc6\x95\xa8\x8c\x8f\x82\xf0\x82\xa8\x91\x49\x82\xd1\x89\xba\x82\xb3\x82\xa2\x81\x42", ""}},
    {"chf600_00", {"\x82\xc5\x82\xcd\x81\x41\x82\xdc\x82\xbd\x82\xcc\x82\xb2\x97\x98\x97\x70\x82\xf0", "\x82\xa8\x91\xd2\x82\xbf\x82\xb5\x82\xc4\x82\xa8\x82\xe8\x82\xdc\x82\xb7\x81\x42", ""}},
    {"chf600_00", {"\x8e\x63\x94\x4f\x82\xc5\x82\xb7\x82\xaa\x81\x41\x82\xa8\x8e\xe6\x88\xf8\x82\xab\x8f\x6f\x97\x88\x82\xe9\x95\x69\x82\xf0", "\x82\xa8\x8e\x9d\x82\xbf\x82\xc5\x82\xc8\x82\xa2\x82\xe6\x82\xa4\x82\xc5\x81\x42", "\x8e\x9f\x82\xcc\x8b\x40\x89\xef\x82\xf0\x82\xa8\x91\xd2\x82\xbf\x82\xb5\x82\xc4\x82\xa8\x82\xe8\x82\xdc\x82\xb7\x81\x42"}},
    {"chf600_00", {"\x8e\x63\x94\x4f\x82\xc5\x82\xb7\x82\xaa\x81\x41\x95\x69\x90\xd8\x82\xea\x92\x86\x82\xc5\x82\xb2\x82\xb4\x82\xa2\x82\xdc\x82\xb7\x81\x42", "\x82\xb1\x82\xb1\x82\xc5\x82\xcd\x94\x83\x82\xa2\x8e\xe6\x82\xe8\x82\xcc\x82\xdd\x82\xc6\x82\xb3\x82\xb9\x82\xc4", "\x82\xa2\x82\xbd\x82\xbe\x82\xab\x82\xdc\x82\xb7\x82\xcc\x82\xc5\x81\x41\x82\xa0\x82\xb5\x82\xa9\x82\xe7\x82\xb8\x81\x42"}},
    {"chf600_00", {"\x82\xa8\x82\xc1\x82\xc6\x81\x41\x8e\x78\x95\xa5\x82\xa2\x82\xaa\x8f\x6f\x97\x88\x82\xc8\x82\xa2\x82\xcc\x82\xc5\x82\xcd\x81\x41", "\x82\xa8\x98\x62\x82\xc9\x82\xc8\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc8\x81\x42", ""}},
    {"chf600_00", {"\x82\xb1\x82\xcc\x8e\xe6\x88\xf8\x82\xcd\x96\xb3\x82\xa9\x82\xc1\x82\xbd\x82\xb1\x82\xc6\x82\xc9", "\x82\xb3\x82\xb9\x82\xc4\x92\xb8\x82\xab\x82\xdc\x82\xb7\x82\xe6\x81\x42", ""}},
    {"chf600_00", {"\x82\xa8\x82\xe2\x81\x41\x82\xb7\x82\xc5\x82\xc9\x82\xa8\x8e\xe8\x8e\x9d\x82\xbf\x82\xcc\x95\x69\x95\xa8\x82\xaa", "\x88\xea\x94\x74\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x81\x42", ""}},
    {"chf600_00", {"\x8e\x67\x82\xa4\x82\xa9\x81\x41\x94\x84\x82\xe9\x82\xa9\x82\xb5\x82\xc4", "\x95\x69\x95\xa8\x82\xf0\x90\xae\x97\x9d\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x82\xe7\x81\x41", "\x82\xdc\x82\xbd\x82\xa8\x90\xba\x82\xf0\x82\xa9\x82\xaf\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42"}},
};
const char* const kAskLine0 = "\x82\xa8\x8e\xe6\x88\xf8\x82\xb5\x82\xbd\x82\xa2\x95\xa8\x8c\x8f\x82\xcd";
// Used as a snprintf format with the item's name as its single argument, so it must keep exactly
// one string conversion.
const char* const kAskLine2 = "\x25\x73\x82\xc5\x82\xb7\x82\xcb\x81\x42";
const char* const kAskLine4 = "\x82\xb1\x82\xa2\x82\xc2\x82\xcc\x91\x8a\x8f\xea\x82\xcd\x81\x41\x82\xb1\x82\xa4\x82\xc8\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
const char* const kNoPricesTrace = "\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x89\xbf\x8a\x69\x83\x66\x81\x5b\x83\x5e\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x8c\xf0\x88\xd5\x82\xaa\x8c\xc4\x82\xd1\x8f\x6f\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x20\x49\x44\x3d\x25\x64\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23\x23";

constexpr const char* kArchive = "data\\data.vlt";
constexpr const char* kSheetMembers[2] = {"shop\\shop.png", "shop\\shop2.png"};
constexpr uint8_t kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr float kDeg = 3.14159265f / 180.0f;
// Length of the board's opening and of its closing. The animation steps split it at a literal 250,
// so a change here needs those changed too.
constexpr uint32_t kBoardMs = 500;

// The goods list's entries and the board animation's start, one for the program.
uint32_t g_Goods[kTradeGoodsCapacity];
uint32_t g_BoardStart = 0;

struct FrameRect {
  float w, h, x, y;
};

// Gives a frame's size and top-left texel. Frames of one look sit in columns, so the row comes
// from the frame's offset in its group: on sheet 0, frame 20 is the third of the group starting at
// 18, at y = 236 + 41 * 2 = 318. Numbers past the last group fall into the final return, so
// GetTradeFrame checks the range first.
FrameRect FrameOf(uint32_t sheet, uint32_t n) {
  if (sheet == 0) {
    if (n <= 12) return {98, 37, 646, 37.0f * float(n)};
    if (n <= 17) return {98, 37, 744, 37.0f * float(n - 13)};
    if (n <= 23) return {323, 41, 0, 236 + 41.0f * float(n - 18)};
    if (n <= 31) return {98, 37, 744, 185 + 37.0f * float(n - 24)};
    if (n <= 35) return {98, 37, 842, 37.0f * float(n - 32)};
    if (n <= 41) return {323, 41, 323, 236 + 41.0f * float(n - 36)};
    if (n == 42) return {33, 13, 940, 0};
    if (n == 43) return {590, 236, 0, 0};
    if (n == 44) return {127, 172, 842, 148};
    return {127, 172, 842, 320};
  }
  if (n <= 4) return {98, 37, 98.0f * float(n), 49};
  if (n == 5) return {98, 37, 0, 86};
  if (n == 6) return {247, 49, 0, 0};
  return {247, 49, 247, 0};
}

// A button's sheet, its creation frame, its five looks and its place. The creation frame also sets
// the button's size; the looks are handed over in the order that kLookGroup and kLookIndex
// describe.
struct ButtonSpec {
  uint32_t sheet, first, looks[5];
  float x, y;
};
constexpr ButtonSpec kMenuSpecs[3] = {{0, 2, {0, 4, 3, 1, 5}, 400, 155},
                                      {0, 8, {6, 10, 9, 7, 11}, 400, 255},
                                      {0, 14, {12, 16, 15, 13, 17}, 400, 355}};
constexpr ButtonSpec kHaggleSpecs[4] = {{0, 20, {18, 22, 21, 19, 23}, 404.5f, 232.5f},
                                        {0, 38, {36, 40, 39, 37, 41}, 404.5f, 357.5f},
                                        {0, 26, {24, 28, 27, 25, 29}, 617, 310.5f},
                                        {0, 32, {30, 34, 33, 31, 35}, 186, 310.5f}};
constexpr ButtonSpec kBackSpec = {1, 2, {0, 4, 3, 1, 5}, 48, 102};
// Read in parallel with ButtonSpec::looks: look 0 goes to group 0 index 0, look 1 to group 0 index
// 2, and looks 2, 3 and 4 to group 1 at indexes 1, 0 and 2.
constexpr uint32_t kLookGroup[5] = {0, 0, 1, 1, 1}, kLookIndex[5] = {0, 2, 1, 0, 2};

struct SpriteSpec {
  uint32_t sheet, frame;
  float x, y, z;
  bool centred;
};
// The positions in this table are used as fixed indexes: 0 is the haggling board, 1 and 2 the
// slide menu's headers, 3 to 6 the lamps for the haggles left, 7 and 8 the two price card
// backgrounds. Headers and cards come in pairs, chosen by UiSetting0.
constexpr SpriteSpec kSpriteSpecs[kTradeSprites] = {
    {0, 43, 400, 310, 0.6f, true},      {0, 44, 400, 255, 0.6f, false},     {0, 45, 400, 255, 0.6f, false},
    {0, 42, 293.5f, 306.5f, 0.601f, true}, {0, 42, 364.5f, 306.5f, 0.601f, true}, {0, 42, 436.5f, 306.5f, 0.601f, true},
    {0, 42, 505.5f, 306.5f, 0.601f, true}, {1, 6, 400, 130, 0.6f, true},     {1, 7, 400, 130, 0.6f, true},
};

// Results follow the HRESULT convention, where the top bit marks a failure.
bool Failed(uint32_t hr) { return (hr & 0x80000000u) != 0; }

void ShowSprite(Sprite* s, uint32_t flag) {
  if (s && s->IsShown() != flag) s->Show(flag);
}

bool KeyPressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

// Keyboard control works by moving the mouse pointer onto a button, so hovering and clicking have
// one path for both devices. A missing button leaves the pointer where it is.
void PointerToButton(const Button* b) {
  float x = 0, y = 0, z = 0;
  if (b && b->GetPosition(&x, &y, &z)) NQ_SetMousePos(int32_t(x), int32_t(y), 1);
}

// A missing button counts as idle, so a step waiting for a button's animation moves on instead of
// hanging.
bool ButtonBusy(const Button* b) { return b && b->m_bBusy; }

// Unsigned subtraction keeps the span right when the millisecond clock wraps: from 0xFFFFFFF0 to
// 0x10 gives 0x20.
uint32_t Elapsed(uint32_t since) { return plat::ClockMs() - since; }

SceneBase* Scene() { return GlueScene(); }

// Adds in 64 bits so that large stored counts cannot wrap round to a small total and slip under
// the caller's limit.
uint64_t SumCounts(const uint32_t counts[kItemKinds]) {
  uint64_t n = 0;
  for (uint32_t k = 0; k < kItemKinds; ++k) n += counts[k];
  return n;
}

}  // namespace

// Fills whichever outputs are not null; a bad sheet or frame number fails and leaves them
// untouched. Sizes come from the fixed layout, so they are valid even when the sheet has no
// texture. The corners run top left, bottom left, top right, bottom right.
uint32_t GetTradeFrame(const SpriteSheet* sheets, uint32_t sheet, uint32_t frame, float* width, float* height,
                       Point2 uv[4], SpriteFrame* out) {
  if (sheet > 1 || frame >= (sheet == 0 ? 46u : 8u)) return plat::kFail;
  const FrameRect r = FrameOf(sheet, frame);
  if (width) *width = r.w;
  if (height) *height = r.h;
  const SpriteSheet* s = sheets ? &sheets[sheet] : nullptr;
  // A sheet without a known size is divided by 1 instead of 0; the coordinates are then
  // meaningless but finite.
  const float tw = s && s->size.texWidth > 0 ? s->size.texWidth : 1, th = s && s->size.texHeight > 0 ? s->size.texHeight : 1;
  const Point2 c[4] = {TexelUV(r.x, r.y, tw, th), TexelUV(r.x, r.y + r.h, tw, th), TexelUV(r.x + r.w, r.y, tw, th),
                       TexelUV(r.x + r.w, r.y + r.h, tw, th)};
  if (uv)
    for (int i = 0; i < 4; ++i) uv[i] = c[i];
  if (out) {
    out->pTexture = s ? s->pTexture : nullptr;
    for (int i = 0; i < 4; ++i) out->uv[i] = c[i];
  }
  return 0;
}

// The price the player pays for a stored ladder price; selling prices do not pass through here.
// Without a campaign the factor is 1. Epithet 8 takes a fifth off and the fraction is dropped:
// with factor 1, 999 becomes 799.2 and then 799.
uint32_t GetBuyPrice(uint32_t price) {
  GameData* d = CampaignData();
  const float factor = d ? d->buyPriceFactor : 1.0f;
  // A stored factor can be anything: the product is kept to what a price can be.
  float q = float(price) * factor;
  // Written as a negated comparison so that NaN lands here as well as negative products. Together
  // with the cap below it keeps the conversion to an integer in range, which would otherwise be
  // undefined.
  if (!(q > 0)) q = 0;
  if (q > float(kTradePriceCap)) q = float(kTradePriceCap);
  uint32_t p = uint32_t(q);
  if (d && d->epithet == 8) p = uint32_t(float(p) * 0.8f);
  return p;
}

// Records the counts that HaggleSetUp later compares with the current ones. A kind whose count has
// moved since this copy is closed for trading, so taking a new copy is what opens it again.
void SnapshotTradeState() {
  GameData* d = CampaignData();
  if (!d) return;
  std::memcpy(d->merchantsWeekStart, d->merchants, sizeof d->merchants);
  std::memcpy(d->itemsWeekStart, d->items, sizeof d->items);
}

// Writes five two-byte digits with leading zeros and a terminator, hence the 11 bytes: 345 gives
// 00345. The setting picks the lead byte and the trail byte of zero, to which the digit is added;
// a 7 ends in 0x56 or in 0x63.
void TradePanel::FormatCardNumber(uint32_t value, uint32_t setting0, char out[11]) {
  if (value > kTradePriceCap) value = kTradePriceCap;
  uint32_t place = 10000;
  for (int i = 0; i < 5; ++i, place /= 10) {
    const uint32_t digit = value / place % 10;
    out[2 * i] = char(setting0 ? 0xF0 : 0x82);
    out[2 * i + 1] = char((setting0 ? 0x5C : 0x4F) + digit);
  }
  out[10] = 0;
}

// Returns null when memory runs out, so the caller has to check the result.
TradePanel* CreateTradePanel(GraphicsSystem* graph, uint32_t tradeId) {
  return new (std::nothrow) TradePanel(graph, tradeId);
}

void DestroyTradePanel(TradePanel* panel) { delete panel; }

TradePanel::TradePanel(GraphicsSystem* graph, uint32_t tradeId) : m_pGraphics(graph), m_nTradeId(tradeId) {
  // The sheets must be ready before the two build calls below, which copy the texture pointers and
  // turn texel positions into coordinates using these sizes.
  for (uint32_t i = 0; i < 2; ++i) {
    m_TradeSheets[i].pTexture = EntryTexture(kSheetMembers[i], kArchive);
    // A sheet that cannot be read has neither texture nor size.
    if (GetPngSize(kArchive, kSheetMembers[i], &m_TradeSheets[i].size.width, &m_TradeSheets[i].size.height,
                   &m_TradeSheets[i].size.texWidth, &m_TradeSheets[i].size.texHeight) != 0)
      m_TradeSheets[i].size = SheetSize{};
  }
  BuildButtons();
  BuildSprites();
  const TradeRecord* m = Merchant();
  // A merchant flagged as having no prices is reported in the trace, with the trade id, but the
  // panel is still built and runs.
  if (m && m->noPrices == 1) NQ_Trace(kNoPricesTrace, int(tradeId));
}

TradePanel::~TradePanel() { Release(); }

// Makes the three menu buttons, the four haggle buttons and the back button. Their array positions
// become the choice numbers that RunMenu and the haggle steps switch on.
void TradePanel::BuildButtons() {
  auto make = [this](const ButtonSpec& spec) -> Button* {
    SpriteFrame first;
    float w = 0, h = 0;
    GetTradeFrame(m_TradeSheets, spec.sheet, spec.first, &w, &h, nullptr, &first);
    Button* b = CreateButton(m_pGraphics, &first, spec.x, spec.y, 0.65f, w, h);
    if (!b) return nullptr;
    for (uint32_t i = 0; i < 5; ++i) {
      SpriteFrame f;
      GetTradeFrame(m_TradeSheets, spec.sheet, spec.looks[i], &w, &h, nullptr, &f);
      b->SetLook(kLookGroup[i], kLookIndex[i], &f, w, h);
    }
    return b;
  };
  // Building stops at the first failure, so a non-null last button proves that the whole group
  // exists. That is why the steps test only index 2 here, or index 3 for the haggle buttons,
  // before handing the array to a group call.
  for (uint32_t i = 0; i < 3; ++i)
    if (!(m_pMenuButtons[i] = make(kMenuSpecs[i]))) break;
  for (uint32_t i = 0; i < 4; ++i)
    if (!(m_pHaggleButtons[i] = make(kHaggleSpecs[i]))) break;
  // The pips show what a haggle costs: 3 points for the first button and 1 for the second,
  // matching HaggleAfterAnswer and EnableHaggleButtons.
  if (m_pHaggleButtons[0]) m_pHaggleButtons[0]->SetPips(3, 8.5f, 8.5f);
  if (m_pHaggleButtons[1]) m_pHaggleButtons[1]->SetPips(1, 8.5f, 8.5f);
  m_pBackButton = make(kBackSpec);
}

void TradePanel::BuildSprites() {
  for (uint32_t i = 0; i < kTradeSprites; ++i) {
    const SpriteSpec& s = kSpriteSpecs[i];
    float w = 0, h = 0;
    Point2 c[4];
    GetTradeFrame(m_TradeSheets, s.sheet, s.frame, &w, &h, c, nullptr);
    // Centred sprites get half their size as the origin, so the table's position is their middle
    // and the board scales about its centre.
    Sprite* sp = new (std::nothrow) Sprite(m_pGraphics, w, h, s.centred ? w / 2 : 0, s.centred ? h / 2 : 0);
    // A sprite that cannot be allocated leaves its slot null, and the code using these slots
    // checks for that.
    if (!sp) continue;
    sp->SetTexture(m_TradeSheets[s.sheet].pTexture);
    sp->SetUV(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
    sp->SetPosition(s.x, s.y, s.z);
    m_pTradeSprites[i] = sp;
  }
}

// Frees the parts the panel owns and clears each pointer, so nothing stale stays behind. Textures
// go after the buttons and sprites that were built with them. The background layer belongs to the
// scene and is just told to fade out.
void TradePanel::Release() {
  for (Button*& b : m_pMenuButtons) {
    DestroyButton(b);
    b = nullptr;
  }
  for (Button*& b : m_pHaggleButtons) {
    DestroyButton(b);
    b = nullptr;
  }
  DestroyButton(m_pBackButton);
  m_pBackButton = nullptr;
  DestroyListWindow(m_pGoodsList);
  m_pGoodsList = nullptr;
  for (Sprite*& s : m_pTradeSprites) {
    delete s;
    s = nullptr;
  }
  for (SpriteSheet& s : m_TradeSheets) {
    NQ_ReleaseTexture(s.pTexture);
    s = SpriteSheet{};
  }
  DestroySlideMenu(m_pSlideMenu);
  m_pSlideMenu = nullptr;
  if (SceneBase* scene = Scene())
    if (scene->m_pBG) scene->m_pBG->FadeOut(0, 0);
}

// The live record in the campaign data, not a copy, so stock changes show at once. Null without a
// campaign or for an id outside the merchant table; callers treat that as having no goods and no
// prices.
TradeRecord* TradePanel::Merchant() const {
  GameData* d = CampaignData();
  return d && m_nTradeId < kMerchantCount ? &d->merchants[m_nTradeId] : nullptr;
}

// The price on one rung of an item's ladder, with the campaign factor and discount applied when
// buying. Anything out of range gives 0.
uint32_t TradePanel::RungPrice(bool buying, uint32_t item, uint32_t row, uint32_t column) const {
  const TradeRecord* m = Merchant();
  if (!m || item >= kItemKinds || row >= kLadderSize || column >= kLadderSize) return 0;
  return buying ? GetBuyPrice(m->buy[item][row][column].price) : m->sell[item][row][column].price;
}

// The merchant's mood on a rung. Values below 4 double as message codes; 4 and above mean he
// breaks off, so stepping past the ladder's edge ends the haggle just as a refusing rung does.
uint8_t TradePanel::RungReaction(bool buying, uint32_t item, uint32_t row, uint32_t column) const {
  const TradeRecord* m = Merchant();
  if (!m || item >= kItemKinds || row >= kLadderSize || column >= kLadderSize) return 4;  // off the ladder
  return buying ? m->buy[item][row][column].reaction : m->sell[item][row][column].reaction;
}

// The price where the haggle stands now. It depends on the mode, item, row and column together, so
// it holds its meaning only during a selling or buying round.
uint32_t TradePanel::CurrentPrice() const {
  return RungPrice(m_nTradeMode == kTradeBuying, m_nTradeItem, m_nRungRow, m_nRungColumn);
}

void TradePanel::ShowMerchantMessage(uint32_t code) {
  if (code >= kMerchantMessageCount) return;
  // The log keeps the first codes and stops when it is full; the message itself is still shown.
  if (m_MessageCount < kTradeMessageLog) m_MessageLog[m_MessageCount++] = code;
  SceneBase* scene = Scene();
  if (!scene) return;
  const MerchantMessage& m = kMerchantMessages[code];
  if (scene->m_pMessage) {
    scene->m_pMessage->ClearText();
    for (uint32_t i = 0; i < 3; ++i) scene->ShowMessage(m.lines[i], 2 * i);
  }
  if (scene->m_pFace) scene->m_pFace->LoadFace(m.face, -1);
}

// A scene without a message window has no page to wait for.
bool TradePanel::PageAdvanced() {
  SceneBase* scene = Scene();
  return !scene || !scene->m_pMessage || scene->m_pMessage->WaitAdvance(0) == 1;
}

void TradePanel::ClearText() {
  SceneBase* scene = Scene();
  if (scene && scene->m_pMessage) scene->m_pMessage->ClearText();
}

bool TradePanel::WindowMoving() const {
  SceneBase* scene = Scene();
  return scene && scene->m_pMessage && scene->m_pMessage->IsAnimating();
}

// Puts the three menu buttons or the lone back button on the slide menu. The first call creates
// the menu and later ones swap its buttons, so its slide state carries on between menu and list.
void TradePanel::SetTradeSlideMenu(uint32_t which) {
  SlideMenuDesc desc;
  desc.pHeader = m_pTradeSprites[1];
  desc.pAltHeader = m_pTradeSprites[2];
  if (which == 0) {
    for (uint32_t i = 0; i < 3; ++i) desc.pButtons[i] = m_pMenuButtons[i];
    desc.count = 3;
  } else {
    desc.pButtons[0] = m_pBackButton;
    desc.count = 1;
  }
  if (!m_pSlideMenu) m_pSlideMenu = CreateSlideMenu(&desc, 0.6f);
  else ReplaceSlideMenuButtons(m_pSlideMenu, &desc, 1);
}

// Opens the scene around the trade: step 0 starts the window, background and menu moving, step 1
// waits for them and greets, and the last step waits for the page before handing over to the menu.
uint32_t TradePanel::Enter() {
  SceneBase* scene = Scene();
  switch (m_nTradeStep) {
    case 0:
      if (scene && scene->m_pMessage) {
        scene->m_pMessage->OpenStatusPanel(0.491f);
        scene->m_pMessage->SetFrameType(2);
        scene->m_pMessage->OpenWindow(2);
        scene->m_pMessage->SetDefaultMessageLayout();
      }
      if (scene && scene->m_pBG) {
        scene->m_pBG->LoadBG("bg102");
        scene->m_pBG->FadeIn(1, 250);
      }
      SetTradeSlideMenu(0);
      if (m_pSlideMenu) ToggleSlideMenu(m_pSlideMenu, 0);
      m_nTradeStep = 1;
      break;
    case 1: {
      // Both are evaluated before the test. Joined in one condition, the window's movement would
      // short-circuit the call that advances the slide menu, and the two would run one after the
      // other.
      const bool moving = WindowMoving();
      const bool sliding = m_pSlideMenu && AnimateSlideMenu(m_pSlideMenu, 0);
      if (moving || sliding) break;
      if (scene && scene->m_pFace) {
        scene->m_pFace->SetFaceNoise(0);
        scene->m_pFace->ShowFace(1);
      }
      ShowMerchantMessage(6);
      m_nTradeStep = 2;
      break;
    }
    default:
      if (PageAdvanced()) {
        ClearText();
        m_nTradeMode = kTradeMenu;
        m_nTradeStep = 0;
      }
      break;
  }
  return 0;
}

uint32_t TradePanel::RunMenu() {
  SceneBase* scene = Scene();
  switch (m_nTradeStep) {
    case 0:
      // A haggling round leaves the back button on the slide menu, so the three choices are put
      // back on each return here.
      SetTradeSlideMenu(0);
      m_nTradeStep = 1;
      [[fallthrough]];
    case 1:
      m_nTradeStep = 2;  // one frame's pause
      break;
    case 2:
      if (m_pMenuButtons[2]) ActivateButtons(m_pMenuButtons, 3);
      m_nTradeStep = 3;
      [[fallthrough]];
    case 3: {
      if (!m_pMenuButtons[2]) break;
      int32_t choice = FindHoveredButton(m_pMenuButtons, 3);
      // The arrow keys only move the pointer and stop at the ends: up from 0 stays at 0 and down
      // from 2 stays at 2. The choice itself is read afresh from the clicked button below.
      if (KeyPressed(kKeyUp)) {
        choice = choice - 1 < 0 ? 0 : choice - 1;
        PointerToButton(m_pMenuButtons[choice]);
      } else if (KeyPressed(kKeyDown)) {
        choice = choice + 1 > 2 ? 2 : choice + 1;
        PointerToButton(m_pMenuButtons[choice]);
      }
      choice = FindClickedButton(m_pMenuButtons, 3);
      if (choice >= 0) {
        m_nTradeChoice = choice;
        DeactivateButtons(m_pMenuButtons, 3, choice);
        m_nTradeStep = 4;
      }
      break;
    }
    case 4:
      // Lets the clicked button finish its animation before the choice takes effect.
      if (m_nTradeChoice < 0 || !ButtonBusy(m_pMenuButtons[m_nTradeChoice])) m_nTradeStep = 5;
      break;
    case 5:
      m_nTradeStep = 6;
      [[fallthrough]];
    case 6:
      // Choice 0 sells, 1 buys, and the remaining button says goodbye and leaves.
      if (m_nTradeChoice == 0 || m_nTradeChoice == 1) {
        m_nTradeMode = m_nTradeChoice == 0 ? kTradeSelling : kTradeBuying;
        m_nTradeStep = 0;
      } else {
        ShowMerchantMessage(7);
        m_nTradeStep = 7;
      }
      break;
    case 7:
      if (PageAdvanced()) {
        ClearText();
        m_nTradeStep = 8;
      }
      break;
    case 8:
      if (scene && scene->m_pBG) scene->m_pBG->FadeOut(1, 250);
      if (m_pSlideMenu) ToggleSlideMenu(m_pSlideMenu, 0);
      if (scene && scene->m_pFace) scene->m_pFace->ShowFace(0);
      if (scene && scene->m_pMessage) {
        scene->m_pMessage->CloseStatusPanel();
        scene->m_pMessage->CloseWindow();
      }
      m_nTradeStep = 9;
      break;
    default: {
      // The menu is advanced first, whatever the window is doing. Once both rest, the finished
      // mode makes the next FrameMove clear the open flag, which is how the owner can tell that
      // the trade is over.
      const bool sliding = m_pSlideMenu && AnimateSlideMenu(m_pSlideMenu, 0);
      if (!WindowMoving() && !sliding) {
        m_nTradeMode = kTradeFinished;
        m_nTradeStep = 0;
      }
      break;
    }
  }
  return 0;
}

// Resets the haggle, lists the goods and returns the next step: 1 to pick from the list, or 13
// when a message explains why no trade is possible. In that case neither the list nor the back
// button is set up.
uint32_t TradePanel::HaggleSetUp(bool buying) {
  GameData* d = CampaignData();
  TradeRecord* m = Merchant();
  m_nMerchantMessage = 0;
  m_bRolling = 0;
  // One haggle for each of the four lamps, sprites 3 to 6.
  m_nHagglesLeft = 4;
  m_nRungRow = m_nRungColumn = 0;
  const uint32_t* counts = nullptr;
  const uint32_t* weekStart = nullptr;
  // The lists are those of whoever gives the goods: the merchant's stock when buying, the player's
  // items when selling, each with its own snapshot.
  if (d && m) {
    counts = buying ? m->stock : d->items;
    weekStart = buying ? d->merchantsWeekStart[m_nTradeId].stock : d->itemsWeekStart;
  }
  const uint32_t n = counts ? ExpandItemCounts(counts, g_Goods, kTradeGoodsCapacity) : 0;
  m_GoodsCount = n;
  // The checks go from the plainest obstacle on: nothing to trade, no money, then no room, with
  // 256 items held as the limit. Passing the first one also proves that the game data and merchant
  // exist, which the later tests rely on.
  if (n == 0) {
    m_nMerchantMessage = buying ? 9 : 8;
  } else if (buying && d->funds == 0) {
    m_nMerchantMessage = 10;
  } else if (buying && SumCounts(d->items) >= 256) {
    m_nMerchantMessage = 12;
  }
  if (m_nMerchantMessage) return 13;
  // The list takes at most 255 rows, the kinds in order.
  const uint32_t rows = n < kTradeListRows ? n : kTradeListRows;
  m_pGoodsList = CreateListWindow(m_pGraphics, kListItems, g_Goods, rows);
  if (m_pGoodsList) {
    m_pGoodsList->m_OffsetMode = 1;
    m_pGoodsList->OpenAt(400, 160, 0.6f);
    m_pGoodsList->m_bLeftEnabled = 0;
    m_pGoodsList->m_bDimmer = 0;
    for (uint32_t row = 0; row < rows; ++row) {
      const uint32_t kind = g_Goods[row];
      // A kind the player holds 255 of cannot be bought: the count would stay while the price is paid.
      const bool full = buying && d->items[kind] >= 255;
      // A kind whose count differs from the snapshot is shut: with 3 at the snapshot and 2 now,
      // its remaining rows are shown but cannot be picked. This limits each kind to one dealing
      // until the next snapshot.
      if (counts[kind] != weekStart[kind] || full) m_pGoodsList->EnableRow(row, 0);
    }
    m_pGoodsList->m_bActive = 1;
  }
  SetTradeSlideMenu(1);
  if (m_pBackButton) m_pBackButton->m_bEnabled = 1;
  return 1;
}

// Waits for a row or the back button, with a picked row taking precedence. Right moves the pointer
// to the list and left to the back button. Until then, the price card follows the highlighted row.
void TradePanel::HagglePicking(bool) {
  if (KeyPressed(kKeyRight)) NQ_SetMousePos(400, 126 + 65, 1);
  if (KeyPressed(kKeyLeft)) PointerToButton(m_pBackButton);
  ListWindow* list = m_pGoodsList;
  // From here the item is fixed: the list stops reacting, the back button is disabled, and the way
  // out is through the haggle buttons.
  if (list && list->m_Pick >= 0 && uint32_t(list->m_Pick) < m_GoodsCount) {
    list->SetActive(0);
    list->m_bActive = 0;
    m_nListRow = uint32_t(list->m_Pick);
    m_nTradeItem = g_Goods[m_nListRow];
    list->PlaceRow(m_nListRow, 400, 160);
    if (m_pBackButton) m_pBackButton->m_bEnabled = 0;
    m_bCardShown = 0;
    m_nTradeStep = 2;
    return;
  }
  if (m_pBackButton && FindClickedButton(&m_pBackButton, 1) == 0) {
    if (list) list->m_bActive = 0;
    m_nTradeStep = 16;
    return;
  }
  float x = 0, y = 0, z = 0;
  // Disabled rows show no price. The cursor query reports success with 0, unlike the button
  // position call in PointerToButton.
  if (list && list->m_Highlighted >= 0 && uint32_t(list->m_Highlighted) < m_GoodsCount &&
      list->IsRowEnabled(uint32_t(list->m_Highlighted)) && list->GetCursorPosition(&x, &y, &z) == 0) {
    m_nTradeItem = g_Goods[list->m_Highlighted];
    // The card sits 276 to the right of the row. Once the row is placed at 400, this gives the 676
    // that the board step uses, so the card keeps its distance.
    m_fCardX = x + 276;
    m_fCardY = y;
    m_bCardShown = 1;
  } else {
    m_bCardShown = 0;
  }
}

// A haggle needs both a try and the points for it: with 2 points left, the 3-point button is off
// and the 1-point one is on. Accepting and breaking off are not limited here.
void TradePanel::EnableHaggleButtons() {
  const uint32_t points = GetVar10();
  if (m_pHaggleButtons[0]) m_pHaggleButtons[0]->m_bEnabled = m_nHagglesLeft > 0 && points >= 3;
  if (m_pHaggleButtons[1]) m_pHaggleButtons[1]->m_bEnabled = m_nHagglesLeft > 0 && points >= 1;
  if (m_pHaggleButtons[3]) ShowButtons(m_pHaggleButtons, 4, 1);
}

// Works out the merchant's reply to the clicked button. It may rewrite the choice to 3, and
// HaggleAfterAnswer acts on that rewritten choice once the page is advanced.
void TradePanel::HaggleAnswer(bool buying) {
  SceneBase* scene = Scene();
  ClearText();
  const uint32_t p = CurrentPrice();
  m_nMerchantMessage = 0;
  // A haggle starts the rolling price and the blinking lamp before the outcome is known, so a
  // refused one begins with the same show as a successful one.
  if (m_nTradeChoice == 0 || m_nTradeChoice == 1) {
    m_bRolling = 1;
    m_nRollDigits = 5;
    m_nRollTime = plat::ClockMs();
    m_nRollShown = 0;
    if (scene) scene->Sound().PlaySEEx(3, 6, 0, 1);
    m_bBlinking = 1;
    m_nBlinkPhases = 5;
    m_nBlinkTime = plat::ClockMs();
    // The lamp about to go out: with 4 tries left it is lamp 3, sprite 6. HaggleAfterAnswer hides
    // the same sprite after counting down to 3.
    m_nBlinkLamp = m_nHagglesLeft > 0 ? m_nHagglesLeft - 1 : 0;
  }
  uint32_t answer = 5;
  switch (m_nTradeChoice) {
    case 0:
    case 1:
      // The 3-point haggle moves along the columns and the 1-point one along the rows, so the
      // price depends on how many of each were made: two of the first and one of the second stand
      // at row 1, column 2.
      if (m_nTradeChoice == 0) ++m_nRungColumn;
      else ++m_nRungRow;
      answer = RungReaction(buying, m_nTradeItem, m_nRungRow, m_nRungColumn);
      // A refusal turns the choice into breaking off. The points and the try are taken in the
      // haggle branch of HaggleAfterAnswer, so they are spent only when the haggle succeeds.
      if (answer >= 4) {
        answer = 5;
        m_nTradeChoice = 3;
      }
      break;
    case 2: {
      GameData* d = CampaignData();
      // An agreed price above the player's funds also ends as a break-off. The kept message code
      // 10 makes HaggleAfterAnswer add a second page; funds equal to the price are enough.
      if (buying && d && uint32_t(d->funds) < p) {
        answer = 10;
        m_nMerchantMessage = 10;
        m_nTradeChoice = 3;
      } else {
        answer = 4;
      }
      break;
    }
    default: answer = 5; break;
  }
  ShowMerchantMessage(answer);
}

// Clears away the round from any stage. The closing animation is needed only if the board came up;
// a round refused at set-up or left from the list goes straight to step 12.
void TradePanel::CloseHaggle() {
  m_bCardShown = 0;
  if (m_pHaggleButtons[3]) ShowButtons(m_pHaggleButtons, 4, 0);
  for (uint32_t i = 3; i <= 6; ++i) ShowSprite(m_pTradeSprites[i], 0);
  DestroyListWindow(m_pGoodsList);
  m_pGoodsList = nullptr;
  if (m_pTradeSprites[0] && m_pTradeSprites[0]->IsShown()) {
    g_BoardStart = plat::ClockMs();
    if (SceneBase* scene = Scene()) scene->Sound().PlaySE(4, 0);
    m_nTradeStep = 11;
  } else {
    m_nTradeStep = 12;
  }
}

// Carries out the choice settled by HaggleAnswer: 0 and 1 pay for the haggle and return to the
// buttons, 2 moves the goods and the money, and anything else shuts the item and ends the round.
void TradePanel::HaggleAfterAnswer(bool buying) {
  SceneBase* scene = Scene();
  GameData* d = CampaignData();
  ClearText();
  switch (m_nTradeChoice) {
    case 0:
    case 1: {
      const uint32_t cost = m_nTradeChoice == 0 ? 3 : 1;
      const uint32_t points = GetVar10();
      // Held at 0, since the unsigned subtraction would wrap to a huge number of points.
      SetVar10(points > cost ? points - cost : 0);
      if (m_nHagglesLeft > 0) --m_nHagglesLeft;
      m_bBlinking = 0;
      if (m_nHagglesLeft < 4) ShowSprite(m_pTradeSprites[3 + m_nHagglesLeft], 0);
      // The group is activated first and the limits are applied afterwards, so the tries and
      // points have the last word on the two haggle buttons.
      if (m_pHaggleButtons[3]) ActivateButtons(m_pHaggleButtons, 4);
      EnableHaggleButtons();
      m_nTradeStep = 7;
      break;
    }
    case 2: {
      const uint32_t price = CurrentPrice();
      // A sold item leaves the player and is not added to the merchant's stock here, while a
      // bought one moves from the merchant to the player. The price is the rung reached, the same
      // one the card shows.
      if (!buying) {
        RemoveItem(m_nTradeItem, kPlayerTrade, 0);
        AddMoney(price);
      } else {
        RemoveItem(m_nTradeItem, int32_t(m_nTradeId), 0);
        AddItem(m_nTradeItem, kPlayerTrade);
        SubMoney(price);
      }
      if (d) ++d->trades;
      if (!buying && m_nTradeItem == 19 && scene) scene->RaiseEpithetEvent(0);
      m_nTradeStep = 10;
      break;
    }
    default:
      if (scene) scene->Sound().StopSE(3, 0);
      // Closed for the week: the week-start count no longer matches.
      RemoveItem(m_nTradeItem, buying ? int32_t(m_nTradeId) : kPlayerTrade, 1);
      // Lack of money gets its second page, and step 15 waits for it before closing. Other
      // break-offs close at once.
      if (m_nMerchantMessage == 10) {
        ShowMerchantMessage(11);
        m_nTradeStep = 15;
      } else {
        m_nTradeStep = 10;
      }
      break;
  }
}

// One round of selling or buying. Steps 0 and 1 set up and pick, 2 and 3 ask for a price, 4 and 5
// open the board, and 6 to 9 loop through the haggling. Steps 10 to 12 close up, 13 to 15 explain
// a refusal, and 16 comes back from the list. The card is updated at the end, whatever the step.
uint32_t TradePanel::Haggle(uint32_t buyingFlag) {
  const bool buying = buyingFlag != 0;
  SceneBase* scene = Scene();
  Sprite* board = m_pTradeSprites[0];
  switch (m_nTradeStep) {
    case 0:
      m_nTradeStep = HaggleSetUp(buying);
      break;
    case 1:
      HagglePicking(buying);
      break;
    case 2: {
      ClearText();
      const char* name = GetItemText(m_nTradeItem);
      char line[MessageWindow::kLineBytes];
      std::snprintf(line, sizeof line, kAskLine2, name ? name : "");
      if (scene) {
        scene->ShowMessage(kAskLine0, 0);
        scene->ShowMessage(line, 2);
        scene->ShowMessage(kAskLine4, 4);
      }
      m_nTradeStep = 3;
      break;
    }
    case 3:
      if (PageAdvanced()) {
        ClearText();
        m_nTradeStep = 4;
      }
      break;
    case 4:
      if (board) {
        // The board starts with no width and the height of sin 1 degree, about 0.017, so it first
        // grows as a thin line.
        board->SetScale(0, std::sin(1 * kDeg));
        ShowSprite(board, 1);
      }
      g_BoardStart = plat::ClockMs();
      if (scene) scene->Sound().PlaySE(3, 0);
      m_nTradeStep = 5;
      [[fallthrough]];
    case 5: {
      // The decision key skips the animation by pretending that the full time has passed; the
      // final branch then sets everything up as usual.
      const uint32_t t = IsDecisionKey() ? kBoardMs : Elapsed(g_BoardStart);
      // Width first, then height. At 250 ms the angle is 0.36 * 250 = 90 degrees, full width; the
      // height then runs from 1 degree at 250 ms to 90 at 500, so it starts from the thin line
      // without a jump.
      if (t <= 250) {
        if (board) board->SetScale(std::sin(0.36f * float(t) * kDeg), std::sin(1 * kDeg));
      } else if (t < kBoardMs) {
        if (board) board->SetScale(1, std::sin((float(t - 250) * 89 / 250 + 1) * kDeg));
      } else {
        if (board) board->SetScale(1, 1);
        if (m_pGoodsList) m_pGoodsList->PlaceRow(m_nListRow, 400, 160);
        m_fCardX = 676;
        m_fCardY = 160;
        m_bCardShown = 1;
        for (uint32_t i = 3; i <= 6; ++i)
          if (m_pTradeSprites[i]) {
            // An earlier round's blinking leaves a lamp's alpha at 0, so the colour is restored
            // before the lamps are shown again.
            m_pTradeSprites[i]->SetColour(0xFFFFFFFF);
            ShowSprite(m_pTradeSprites[i], 1);
          }
        m_nTradeStep = 6;
      }
      break;
    }
    case 6:
      EnableHaggleButtons();
      m_nTradeStep = 7;
      break;
    case 7: {
      if (!m_pHaggleButtons[3]) break;
      int32_t choice = FindHoveredButton(m_pHaggleButtons, 4);
      int32_t keyed = -1;
      // With no tries left, up and down do nothing. When several keys are pressed in one frame the
      // last test wins, so left beats right, and right beats up and down.
      if (m_nHagglesLeft > 0 && KeyPressed(kKeyUp)) keyed = 0;
      if (m_nHagglesLeft > 0 && KeyPressed(kKeyDown)) keyed = 1;
      if (KeyPressed(kKeyRight)) keyed = 2;
      if (KeyPressed(kKeyLeft)) keyed = 3;
      if (keyed >= 0) {
        choice = keyed;
        PointerToButton(m_pHaggleButtons[choice]);
      }
      choice = FindClickedButton(m_pHaggleButtons, 4);
      if (choice >= 0) {
        m_nTradeChoice = choice;
        DeactivateButtons(m_pHaggleButtons, 4, choice);
        m_nTradeStep = 8;
      }
      break;
    }
    case 8:
      if (m_nTradeChoice >= 0 && m_nTradeChoice < 4 && ButtonBusy(m_pHaggleButtons[m_nTradeChoice])) break;
      HaggleAnswer(buying);
      m_nTradeStep = 9;
      break;
    case 9:
      if (PageAdvanced()) HaggleAfterAnswer(buying);
      break;
    case 10:
      CloseHaggle();
      break;
    case 11: {
      // The opening in reverse: the height shrinks to cos 89 degrees at 250 ms, which equals the
      // sin 1 degree held while the width then shrinks to nothing.
      const uint32_t t = IsDecisionKey() ? kBoardMs : Elapsed(g_BoardStart);
      if (t <= 250) {
        if (board) board->SetScale(1, std::cos(0.356f * float(t) * kDeg));
      } else if (t < kBoardMs) {
        if (board) board->SetScale(std::cos(float(t - 250) * 90 / 250 * kDeg), std::sin(1 * kDeg));
      } else {
        ShowSprite(board, 0);
        m_nTradeStep = 12;
      }
      break;
    }
    case 12:
      // The replies changed the merchant's face, so the plain one is put back before the menu.
      if (scene && scene->m_pFace) scene->m_pFace->LoadFace("chf600_00", -1);
      m_nTradeMode = kTradeMenu;
      m_nTradeStep = 0;
      break;
    case 13:
      ShowMerchantMessage(m_nMerchantMessage);
      m_nTradeStep = 14;
      break;
    case 14:
      if (PageAdvanced()) {
        // Codes 10 and 12 have a second page directly after them in the message table; 8 and 9 do
        // not and close at once.
        if (m_nMerchantMessage == 10 || m_nMerchantMessage == 12) {
          ShowMerchantMessage(m_nMerchantMessage + 1);
          m_nTradeStep = 15;
        } else {
          ClearText();
          m_nTradeStep = 10;
        }
      }
      break;
    case 15:
      if (PageAdvanced()) {
        ClearText();
        m_nTradeStep = 10;
      }
      break;
    default:  // 16: back from the list
      if (ButtonBusy(m_pBackButton)) break;
      if (m_pGoodsList) {
        m_pGoodsList->SetActive(0);
        m_pGoodsList->m_bActive = 0;
      }
      m_nTradeStep = 10;
      break;
  }
  StepCard(buying);
  return 0;
}

// Draws the price card and runs the two timed effects. Both keep their own clocks, so they carry
// on while the steps wait for a page.
void TradePanel::StepCard(bool buying) {
  const uint32_t setting0 = UiSetting0();
  Sprite* used = m_pTradeSprites[setting0 ? 8 : 7];
  Sprite* other = m_pTradeSprites[setting0 ? 7 : 8];
  ShowSprite(other, 0);
  ShowSprite(used, m_bCardShown);
  if (m_bCardShown) {
    // While the list is open the card shows the opening price of the highlighted item, rung 0, 0.
    // Afterwards it shows the rung the haggle has reached.
    uint32_t v = m_nTradeStep == 1 ? RungPrice(buying, m_nTradeItem, 0, 0) : CurrentPrice();
    if (v > kTradePriceCap) v = kTradePriceCap;
    uint32_t shown = v;
    if (m_bRolling) {
      // One digit settles every 200 ms or so, starting from the lowest place, so a roll of five
      // digits takes about a second.
      if (Elapsed(m_nRollTime) >= 200) {
        if (--m_nRollDigits == 0) {
          m_bRolling = 0;
          if (SceneBase* scene = Scene()) scene->Sound().StopSE(3, 0);
        } else {
          m_nRollTime = plat::ClockMs();
        }
      }
      if (m_bRolling) {
        // The top digits roll; the lower places already show the price.
        uint32_t place = 10000, rolled = 0, lowest = 10000;
        // With v = 12345 and three digits rolling, the loop fills the places 10000, 1000 and 100
        // and ends with lowest = 100; the card then shows those random digits followed by 45.
        for (uint32_t d = 0; d < m_nRollDigits; ++d, place /= 10) {
          const uint32_t before = m_nRollShown / place % 10;
          uint32_t digit;
          // Draws again until the digit differs from the one shown last, so every rolling place
          // visibly changes on each frame.
          do digit = uint32_t(std::rand()) % 10;
          while (digit == before);
          rolled += digit * place;
          lowest = place;
        }
        shown = rolled + v % lowest;
        m_nRollShown = shown;
      }
    }
    char text[11];
    FormatCardNumber(shown, setting0, text);
    if (used) used->SetPosition(m_fCardX, m_fCardY, 0.6f);
    UiQueueText(2, 0xFFFFFFFF, text, m_fCardX - 90, m_fCardY - 14, 0.6001f);
  }
  if (m_bBlinking) {
    Sprite* lamp = m_nBlinkLamp < 4 ? m_pTradeSprites[3 + m_nBlinkLamp] : nullptr;
    // Five phases of 200 ms, counted down from 5. Odd phases fade out and even ones fade in, so
    // the lamp starts from full, ends on a fade-out and is left transparent.
    uint32_t elapsed = Elapsed(m_nBlinkTime);
    if (elapsed >= 200) {
      if (--m_nBlinkPhases == 0) {
        m_bBlinking = 0;
        if (lamp) lamp->SetColour(0x00FFFFFF);
      } else {
        m_nBlinkTime = plat::ClockMs();
        // The new phase begins at 0, so its alpha continues from where the previous fade ended.
        elapsed = 0;
      }
    }
    if (m_bBlinking && lamp) {
      // The factor 1.275 maps 200 ms to 255, so at 100 ms the alpha is 127, or 128 in a fading-out
      // phase. It goes into the top byte above white.
      uint32_t a = uint8_t(uint32_t(float(elapsed) * 1.275f));
      if (m_nBlinkPhases & 1) a = 255 - a;
      lamp->SetColour(a * 0x1000000u + 0xFFFFFF);
    }
  }
}

// Runs the current mode before the parts, so sprites and buttons take up this frame's changes at
// once. The first part that fails ends the frame with an error. Any mode outside the four running
// ones marks the trade as closed.
uint32_t TradePanel::FrameMove() {
  switch (m_nTradeMode) {
    case kTradeEntering: Enter(); break;
    case kTradeMenu: RunMenu(); break;
    case kTradeSelling: Haggle(0); break;
    case kTradeBuying: Haggle(1); break;
    default: m_bTradeOpen = 0; break;
  }
  const uint32_t setting0 = UiSetting0();
  // The header is chosen anew each frame, so a change of the setting shows at once; a value other
  // than 0 or 1 hides both.
  ShowSprite(m_pTradeSprites[1], setting0 == 0);
  ShowSprite(m_pTradeSprites[2], setting0 == 1);
  for (Button* b : m_pMenuButtons)
    if (b && Failed(b->FrameMove())) return plat::kFail;
  for (Button* b : m_pHaggleButtons)
    if (b && Failed(b->FrameMove())) return plat::kFail;
  if (m_pBackButton && Failed(m_pBackButton->FrameMove())) return plat::kFail;
  if (m_pGoodsList) {
    const uint32_t hr = m_pGoodsList->FrameMove();
    if (Failed(hr)) return hr;
  }
  for (Sprite* s : m_pTradeSprites)
    if (s) {
      const uint32_t hr = s->FrameMove();
      if (Failed(hr)) return hr;
    }
  return 0;
}

uint32_t TradePanel::Render() {
  for (Button* b : m_pMenuButtons)
    if (b) b->Render();
  for (Button* b : m_pHaggleButtons)
    if (b) b->Render();
  if (m_pBackButton) m_pBackButton->Render();
  if (m_pGoodsList) m_pGoodsList->Render();
  for (Sprite* s : m_pTradeSprites)
    if (s) s->Render();
  return 0;
}

// Passes one device phase to the buttons, the list if there is one, and the sprites, stopping at
// the first failure. The phase also indexes the sprite table, so it must be 0 to 3.
uint32_t TradePanel::ForEachPart(uint32_t phase, plat::Device* device) {
  auto run = [phase, device](auto* part) -> uint32_t {
    switch (phase) {
      case 0: return part->InitDeviceObjects(device);
      case 1: return part->RestoreDeviceObjects();
      case 2: return part->DeleteDeviceObjects();
      default: return part->InvalidateDeviceObjects();
    }
  };
  // Sprites need their own table because their InitDeviceObjects takes no device, so the generic
  // call used for buttons and the list does not fit them.
  static constexpr uint32_t (Sprite::*kSpritePhase[4])() = {&Sprite::InitDeviceObjects, &Sprite::RestoreDeviceObjects,
                                                          &Sprite::DeleteDeviceObjects,
                                                          &Sprite::InvalidateDeviceObjects};
  Button* buttons[8] = {m_pMenuButtons[0],   m_pMenuButtons[1],   m_pMenuButtons[2],   m_pHaggleButtons[0],
                        m_pHaggleButtons[1], m_pHaggleButtons[2], m_pHaggleButtons[3], m_pBackButton};
  for (Button* b : buttons)
    if (b) {
      const uint32_t hr = run(b);
      if (Failed(hr)) return hr;
    }
  if (m_pGoodsList) {
    const uint32_t hr = run(m_pGoodsList);
    if (Failed(hr)) return hr;
  }
  for (Sprite* s : m_pTradeSprites)
    if (s) {
      const uint32_t hr = (s->*kSpritePhase[phase])();
      if (Failed(hr)) return hr;
    }
  return 0;
}

// Only this phase uses the device; the other three pass null, which the phase switch does not
// read.
uint32_t TradePanel::InitDeviceObjects(plat::Device* device) { return ForEachPart(0, device); }
uint32_t TradePanel::RestoreDeviceObjects() { return ForEachPart(1, nullptr); }
uint32_t TradePanel::DeleteDeviceObjects() { return ForEachPart(2, nullptr); }
uint32_t TradePanel::InvalidateDeviceObjects() { return ForEachPart(3, nullptr); }

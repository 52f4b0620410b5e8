// The merchant's trade panel of a port call: a slide-in menu (sell, buy,
// leave), the goods list, and the haggle over one item on the price
// ladder with the card, the board and four lamps; moves cost points, the
// merchant answers every rung. SnapshotTradeState makes the week-start
// copy on which the weekly closing of items rests.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"
#include "scene/scene_base.h"

class Button;
class ListWindow;
class Sprite;
struct SlideMenu;
struct SpriteFrame;
namespace plat { class Device; }

constexpr uint32_t kTradeSprites = 9;
constexpr uint32_t kTradeGoodsCapacity = 256;
constexpr uint32_t kTradeListRows = 255;
constexpr uint32_t kTradePriceCap = 99999;
constexpr uint32_t kMerchantMessageCount = 14;
constexpr uint32_t kTradeMessageLog = 16;

enum : uint32_t { kTradeEntering = 0, kTradeMenu = 1, kTradeSelling = 2, kTradeBuying = 3, kTradeFinished = 4 };

class TradePanel {
public:
  TradePanel(GraphicsSystem* graph, uint32_t tradeId);
  ~TradePanel();
  TradePanel(const TradePanel&) = delete;
  TradePanel& operator=(const TradePanel&) = delete;

  void Release();
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // The five characters of a card price (capped at 99999), with its
  // terminator: full-width digits, or the invented script's under setting 0.
  static void FormatCardNumber(uint32_t value, uint32_t setting0, char out[11]);

  // For owners and tests: the merchant messages shown, oldest first.
  uint32_t MessageCount() const { return m_MessageCount; }
  uint32_t Message(uint32_t i) const { return i < kTradeMessageLog ? m_MessageLog[i] : 0; }
  uint32_t GoodsCount() const { return m_GoodsCount; }
  uint32_t CurrentPrice() const;

  GraphicsSystem* m_pGraphics = nullptr;
  Button* m_pMenuButtons[3] = {};
  Button* m_pHaggleButtons[4] = {};
  Button* m_pBackButton = nullptr;
  ListWindow* m_pGoodsList = nullptr;
  Sprite* m_pTradeSprites[kTradeSprites] = {};
  SpriteSheet m_TradeSheets[2] = {};
  SlideMenu* m_pSlideMenu = nullptr;
  uint32_t m_bTradeOpen = 1;
  uint32_t m_nTradeMode = kTradeEntering;
  int32_t m_nTradeChoice = -1;
  uint32_t m_nTradeStep = 0;
  uint32_t m_nHagglesLeft = 4;
  uint32_t m_nRungRow = 0, m_nRungColumn = 0;
  uint32_t m_nTradeItem = 0;
  uint32_t m_nListRow = 0;
  uint32_t m_nTradeId = 0;
  uint32_t m_nMerchantMessage = 0;
  uint32_t m_bCardShown = 0;
  float m_fCardX = 676, m_fCardY = 160;
  uint32_t m_bRolling = 0;
  uint32_t m_nRollDigits = 5;
  uint32_t m_nRollTime = 0;
  uint32_t m_nRollShown = 0;
  uint32_t m_bBlinking = 0;
  uint32_t m_nBlinkPhases = 5;
  uint32_t m_nBlinkTime = 0;
  uint32_t m_nBlinkLamp = 0;

private:
  uint32_t Enter();
  uint32_t RunMenu();
  uint32_t Haggle(uint32_t buying);
  uint32_t HaggleSetUp(bool buying);
  void HagglePicking(bool buying);
  void HaggleAnswer(bool buying);
  void HaggleAfterAnswer(bool buying);
  void EnableHaggleButtons();
  void CloseHaggle();
  void StepCard(bool buying);
  void ShowMerchantMessage(uint32_t code);
  bool PageAdvanced();
  void ClearText();
  bool WindowMoving() const;
  void SetTradeSlideMenu(uint32_t which);
  TradeRecord* Merchant() const;
  uint32_t RungPrice(bool buying, uint32_t item, uint32_t row, uint32_t column) const;
  uint8_t RungReaction(bool buying, uint32_t item, uint32_t row, uint32_t column) const;
  void BuildButtons();
  void BuildSprites();
  uint32_t ForEachPart(uint32_t phase, plat::Device* device);

  uint32_t m_GoodsCount = 0;
  uint32_t m_MessageLog[kTradeMessageLog] = {};
  uint32_t m_MessageCount = 0;
};

TradePanel* CreateTradePanel(GraphicsSystem* graph, uint32_t tradeId);
void DestroyTradePanel(TradePanel* panel);

// The price the player pays for a buy-ladder price: times the campaign's
// buy-price factor (kept to 0..99999), times 0.8 under epithet 8.
uint32_t GetBuyPrice(uint32_t price);
// The ten merchants and the player's item counts into their week-start copies.
void SnapshotTradeState();
// Size and corners of a frame of the two sheets; every output may be null.
uint32_t GetTradeFrame(const SpriteSheet* sheets, uint32_t sheet, uint32_t frame, float* width, float* height,
                       Point2 uv[4], SpriteFrame* out);

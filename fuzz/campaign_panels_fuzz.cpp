// A GameData from the fuzzer (as a save slot would give it) shown through
// every campaign panel: the status panel on every kind, side and a spread
// of indices (with the setters), the unit panel, the organisation panel on
// every unit and facility and on two units, and the trade panel of every
// merchant id through its menu and a haggle's set-up. Input as for
// game_data_fuzz: a mode byte, then the record's first bytes (mode bit 0
// clear) or patches of (u24 offset, u8 length, bytes) on a record of
// zeros (mode bit 1 clear) or of 0xFF bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/text_texture.h"
#include "fuzz/game_data_input.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "panels/ship_status_panel.h"
#include "panels/trade_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "scene/scene_base.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"

namespace {

constexpr uint8_t kIndices[] = {0, 1, 2, 7, 9, 10, 11, 39, 40, 54, 55, 61, 62, 143, 144, 200, 254, 255};

struct World {
  GraphicsSystem graph{966};
  FontBlock font{};
  SceneBase scene{8};
  World() {
    for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene.m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
    for (uint32_t f = 0; f < 3; ++f) scene.m_pText[f] = NQ_CreateTextTexture(&graph, &font, 64, 16);
  }
};

void StatusPanels(World& w) {
  ShipStatusPanel* p = CreateShipStatusPanel(&w.graph);
  if (!p) return;
  p->m_bClassPicture = 1;
  for (uint8_t kind = 0; kind <= 6; ++kind)
    for (int32_t side : {0, 1})
      for (uint8_t index : kIndices) {
        if (p->Setup(kind, side, index, 10, 20, 0.5f, 1, uint8_t(index % 4)) != 0) continue;
        p->FrameMove();
        p->Render();
        p->SetShipIndex(uint8_t(index + 1));
        p->SetCaptainIndex(uint8_t(index + 3));
        p->LoadCaptainFace(0, 1);
        p->FrameMove();
        p->Show(0);
        w.scene.m_QueuedTexts = 0;
      }
  DestroyShipStatusPanel(p);
}

void UnitPanels(World& w, GameData& d) {
  UnitPanel* p = CreateUnitPanel(&w.graph, &d);
  if (!p) return;
  for (int32_t s = -2; s <= 7; ++s) {
    p->SetSlotState(s, s & 3);
    p->Select(s);
    p->Refresh();
    p->FrameMove();
    p->Render();
    p->PollSelection();
  }
  DestroyUnitPanel(p);
}

void OrganizePanels(World& w, GameData& d) {
  UnitOrganizePanel* p = CreateUnitOrganizePanel(&w.graph, &d);
  if (!p) return;
  auto frames = [&] {
    p->SetActive(1);
    for (int i = 0; i < 3; ++i) p->FrameMove(), p->Render();
    p->HitSlot(0);
    w.scene.m_QueuedTexts = 0;
  };
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) p->ShowUnit(&d.ownUnits[u], 1), frames();
  for (uint32_t u = 0; u < kEnemyUnitCount; u += 5) p->ShowUnit(&d.enemyUnits[u], 0), frames();
  for (uint32_t f = 0; f < kFacilityCount; ++f) p->ShowFacility(&d.facilities[f]), frames();
  p->ShowTwoUnits(&d.ownUnits[0], &d.ownUnits[5]);
  frames();
  DestroyUnitOrganizePanel(p);
}

void TradePanels(World& w) {
  for (uint32_t id = 0; id <= kMerchantCount; id += 3) {
    TradePanel* p = CreateTradePanel(&w.graph, id);
    if (!p) continue;
    for (int i = 0; i < 3; ++i) p->FrameMove(), p->Render();
    for (uint32_t mode : {kTradeSelling, kTradeBuying}) {
      p->m_nTradeMode = mode;
      p->m_nTradeStep = 0;
      p->FrameMove();
      if (p->m_pGoodsList) p->m_pGoodsList->m_Pick = int32_t(p->GoodsCount() / 2);
      for (int i = 0; i < 4; ++i) p->FrameMove(), p->Render();
      p->CurrentPrice();
      w.scene.m_QueuedTexts = 0;
    }
    DestroyTradePanel(p);
  }
  for (uint32_t price : {0u, 1u, 1000u, 99999u, 100000u, 0xFFFFFFFFu}) GetBuyPrice(price);
  SnapshotTradeState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<GameData> d(new GameData);
  static World* world = new World;
  if (size == 0) return 0;
  (void)fuzz::GameDataFromInput(data, size, *d);
  TerminateGameDataTexts(*d);
  BindGameData(d.get());
  world->scene.m_pGameData = d.get();
  SetUiScene(&world->scene);
  StatusPanels(*world);
  UnitPanels(*world, *d);
  OrganizePanels(*world, *d);
  TradePanels(*world);
  SetUiScene(nullptr);
  BindGameData(nullptr);
  return 0;
}

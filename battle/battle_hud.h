// The battle's pictures and its head-up display: the HUD textures and the
// field's models from the battle archive, the numbered HUD sprites, field
// billboards, missile and explosion sprites and the command menu, their
// build steps, the per-frame updates (radar, rulers, centre cursor) and the
// 2D render steps. It reads the battle core and never steers it.
#pragma once
#include <cstdint>

#include "battle/battle_catalogue.h"
#include "battle/battle_command_menu.h"
#include "battle/battle_core.h"
#include "battle/battle_pieces.h"

class Billboard;
class GraphicsSystem;
class Model;
class ModelSystem;
class Sprite;
namespace plat { class Device; class Texture; }

namespace battle {

constexpr const char* kBattleArchive = "data\\quorvel.vlt";
constexpr uint32_t kHudMissileSprites = 256;
constexpr uint32_t kHudExplosionSprites = 64;

// The member a HUD texture slot loads (the alternate with setting 0 on),
// and whether the slot has an alternate. Slots 8-13 (emblems) are named by
// the request and give null here.
const char* HudTextureMember(uint32_t slot, uint32_t alternate);
// How many scenery parts a tile type has, and the member of part k.
uint32_t TilePartCount(uint32_t tileType);
void TileMember(uint32_t tileType, uint32_t part, char (&out)[16]);

class BattleHud {
public:
  BattleHud(BattleCore& core, GraphicsSystem* graphics, ModelSystem* models);
  ~BattleHud();
  BattleHud(const BattleHud&) = delete;
  BattleHud& operator=(const BattleHud&) = delete;

  // ---- Load phase ----
  // Everything on the first call; later, only the pictures with an
  // alternate, repointing the HUD sprites and the buttons. 0 or a failure.
  uint32_t LoadBattleResources(uint32_t setting0);
  uint32_t LoadedSetting0() const { return m_nLoadedSetting0; }
  uint32_t ApplyCommandButtonLooks();

  // ---- Build steps (each skips what exists; 0 or a failure) ----
  uint32_t BuildBeforeUnits();  // after the radar and the panels: centre cursor to exit-marker lights
  uint32_t BuildAfterUnits(plat::Texture* const* ownBadges);  // billboards, exchange, explosions
  uint32_t BuildRadarSprites();
  uint32_t BuildCentreCursor();
  uint32_t BuildRulerSprites();
  uint32_t BuildClockSprites();
  uint32_t BuildInfoPanelSprites();
  uint32_t BuildCommandMenu();
  uint32_t SetupMapTileLights();
  uint32_t SetupExitMarkerLights();
  uint32_t BuildFieldBillboards(plat::Texture* const* ownBadges);
  uint32_t BuildExchangeSprites();
  uint32_t BuildExplosionPools();

  uint32_t CreateHudSprite(uint32_t sprite, uint32_t frame);
  uint32_t CreateBattleFrameSprite(Sprite** slot, uint32_t frame);
  Sprite* NewFrameSprite(float width, float height, float centreX, float centreY, uint32_t frame, uint32_t shown);
  uint32_t ApplyFrameToSprite(Sprite* sprite, uint32_t frame);
  uint32_t ApplyFrameToBillboard(Billboard* billboard, uint32_t frame);

  // ---- Per-frame updates ----
  uint32_t UpdateRadar();
  uint32_t UpdateCursorMode();
  uint32_t UpdateRulers();
  uint32_t UpdateRulerLabels(float h, float v);
  void SetHoldSign(uint32_t shown, uint32_t alpha);
  void HideCommandLine();

  // ---- Render steps 1-7 (sprites queue themselves) ----
  uint32_t Render();
  uint32_t RenderRadar();
  uint32_t RenderPanels();
  uint32_t RenderCentreCursor();
  uint32_t RenderRulers();
  uint32_t RenderClock();
  uint32_t RenderUnitInfo();
  uint32_t SetInfoGauge(uint32_t gauge, float value, float maximum);
  uint32_t RenderCommandOverlay();

  // ---- Device phases of everything made here ----
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();

  CommandMenu& Menu() { return m_Menu; }
  Sprite* GetSprite(uint32_t n) const { return n < kHudSpriteCount ? m_pSprites[n] : nullptr; }
  Billboard* GetBillboard(uint32_t n) const { return n < kBillboardCount ? m_pBillboards[n] : nullptr; }
  Model* GetModel(uint32_t n) const { return n < kModelCount ? m_pModels[n] : nullptr; }
  plat::Texture* GetTexture(uint32_t slot) const { return slot < kHudTextureCount ? m_pTextures[slot] : nullptr; }
  Sprite* GetMissileSprite(uint32_t n) const { return n < kHudMissileSprites ? m_pMissiles[n] : nullptr; }
  Sprite* GetExplosionSprite(uint32_t n) const { return n < kHudExplosionSprites ? m_pExplosions[n] : nullptr; }
  // Everything the field and exchange views draw.
  BattlePieces Pieces() const {
    return BattlePieces{m_pModels, m_pBillboards, m_pSprites, m_pMissiles, m_pExplosions, m_pTextures};
  }
  uint32_t CursorMode() const { return m_nCursorMode; }
  int32_t CursorCounter() const { return m_nCursorCounter; }

private:
  void Queue(uint32_t first, uint32_t last);
  void ShowSprite(uint32_t n, uint32_t flag);
  void SetFrame(uint32_t n, uint32_t frame) { ApplyFrameToSprite(GetSprite(n), frame); }
  void ShowNumber(uint32_t first, int32_t value);
  void CommandLine();

  BattleCore& m_Core;
  GraphicsSystem* m_pGraphics;
  ModelSystem* m_pModelSystem;
  plat::Texture* m_pTextures[kHudTextureCount] = {};
  uint32_t m_nLoadedSetting0 = 0;
  Model* m_pModels[kModelCount] = {};
  Sprite* m_pSprites[kHudSpriteCount] = {};
  Sprite* m_pExplosions[kHudExplosionSprites] = {};
  Sprite* m_pMissiles[kHudMissileSprites] = {};
  Billboard* m_pBillboards[kBillboardCount] = {};
  CommandMenu m_Menu;
  uint32_t m_nCursorMode = 2;
  int32_t m_nCursorCounter = 20;
};

}  // namespace battle

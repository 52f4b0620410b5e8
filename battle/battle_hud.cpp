/*
 * Owns the battle's models, textures, sprites and billboards, and draws its 2D panels.
 * LoadBattleResources has to run first, since the build steps take textures and models from its
 * arrays; BuildBeforeUnits and BuildAfterUnits then create the pieces. During play the Update
 * methods place sprites from the core's state, and the Render methods choose frames and draw.
 * Sprites are addressed by number, so the layout table, the frame numbers and the ranges given to
 * Queue must agree. Creating a piece skips a slot that is already filled, so a repeated step keeps
 * what exists.
 */
#include "battle/battle_hud.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/billboard.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"

namespace battle {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kTileV = 13.0f / 16.0f;

struct TextureMember {
  const char* member;
  const char* alternate;
};
// Null members mark slots 8 to 13, which LoadBattleResources fills with a picture per requested
// unit; a null alternate means one picture serves both settings.
constexpr TextureMember kTextureMembers[kHudTextureCount] = {
    {"osp999.png", "osp999av.png"}, {"tcm999.png", nullptr},   {"ssb999.png", nullptr},
    {"bcm999.png", "bcm999av.png"}, {"obj10.png", nullptr},    {"obj20.png", nullptr},
    {"scl100_.png", nullptr},       {"scl000_.png", nullptr},  {nullptr, nullptr},
    {nullptr, nullptr},             {nullptr, nullptr},        {nullptr, nullptr},
    {nullptr, nullptr},             {nullptr, nullptr},        {"ge00.png", nullptr},
    {"ge01.png", nullptr},          {"tmp400.png", "tmp400av.png"}, {"sys001.png", nullptr},
    {"effect01.png", nullptr},      {"effect02.png", nullptr},
};
// Entry i goes into model slot 8 + i. The field view takes 8 for ships, 9 for the facility, 10 for
// salvos and 11 to 16 for the exit markers, so the order is fixed.
constexpr const char* kObjectMembers[9] = {"obj00_tb.x", "obj01.x", "obj02.x", "esc01.x", "esc02.x",
                                           "esc03.x",    "esc04.x", "esc05.x", "esc06.x"};

int32_t Trunc(float v) {
  // Converting a NaN or a value beyond int32_t is undefined in C++, so those give 0; v == v fails
  // just for NaN.
  if (!(v == v) || v >= 2147483647.0f || v <= -2147483648.0f) return 0;
  return int32_t(v);
}

}  // namespace

const char* HudTextureMember(uint32_t slot, uint32_t alternate) {
  if (slot >= kHudTextureCount) return nullptr;
  const TextureMember& m = kTextureMembers[slot];
  return alternate && m.alternate ? m.alternate : m.member;
}

uint32_t TilePartCount(uint32_t tileType) {
  if (tileType == 0) return 2;
  if (tileType >= 7 && tileType <= 9) return 6;
  return 7;
}

void TileMember(uint32_t tileType, uint32_t part, char (&out)[16]) {
  // The remainders keep both numbers to two digits, so the name always needs 11 bytes with its
  // terminator: type 3, part 5 gives map03_05.x.
  std::snprintf(out, sizeof out, "map%02u_%02u.x", tileType % 100, part % 100);
}

BattleHud::BattleHud(BattleCore& core, GraphicsSystem* graphics, ModelSystem* models)
    : m_Core(core), m_pGraphics(graphics), m_pModelSystem(models), m_Menu(graphics) {}

BattleHud::~BattleHud() {
  for (plat::Texture*& t : m_pTextures) {
    if (t) NQ_ReleaseTexture(t);
    t = nullptr;
  }
  for (Model*& m : m_pModels) {
    if (m) NQ_ModelDelete(m);
    m = nullptr;
  }
  for (Sprite*& s : m_pSprites) delete s, s = nullptr;
  for (Sprite*& s : m_pExplosions) delete s, s = nullptr;
  for (Sprite*& s : m_pMissiles) delete s, s = nullptr;
  for (Billboard*& b : m_pBillboards) delete b, b = nullptr;
}

// ---- Load phase ----

uint32_t BattleHud::LoadBattleResources(uint32_t setting0) {
  // The first call fills empty slots. A later one keeps the models and reloads just those textures
  // that have an alternate, without comparing setting0 with the one loaded before.
  const GameData& data = m_Core.Data();
  const uint32_t tileType = data.battle.tileType;
  const float base[3] = {0, -4, 0};
  auto load = [&](uint32_t slot, const char* member) -> uint32_t {
    if (m_pModels[slot]) return 0;
    Model* m = NQ_ModelCreate();
    if (!m) return plat::kFail;
    // A mesh that cannot be read leaves the model empty.
    (void)m->LoadMeshVLT(member, kBattleArchive);
    m->SetPosition(base);
    m->SetVisible(1);
    m->SetLightDiffuse(1, 1, 1, 1);
    m->EnableLight(1);
    m_pModels[slot] = m;
    return 0;
  };
  for (uint32_t part = 0; part < TilePartCount(tileType); ++part) {
    char member[16];
    TileMember(tileType, part, member);
    if (plat::Failed(load(1 + part, member))) return plat::kFail;
  }
  for (uint32_t slot = 8; slot <= 16; ++slot)
    if (plat::Failed(load(slot, kObjectMembers[slot - 8]))) return plat::kFail;
  // RenderUnits turns the ships with a rotation matrix, not with angles, so this model has to be
  // told to use it.
  m_pModels[8]->m_bUseRotMatrix = 1;

  for (uint32_t i = 0; i < 6; ++i) {
    if (m_pTextures[8 + i]) continue;
    const uint32_t index = UnitRecordToIndex(GetBattleRequestUnit(i, 0), 0);
    char member[16];
    // An index of 100 or more would need a third digit and falls back to picture 00; index 7 gives
    // ee07.png.
    std::snprintf(member, sizeof member, "ee%02u.png", index < 100 ? index : 0);
    m_pTextures[8 + i] = EntryTexture(member, kBattleArchive);
    if (!m_pTextures[8 + i]) return plat::kFail;
  }
  const uint32_t s = setting0 ? 1 : 0;
  for (uint32_t slot = 0; slot < kHudTextureCount; ++slot) {
    if (slot >= 8 && slot <= 13) continue;
    const char* member = HudTextureMember(slot, s);
    if (!m_pTextures[slot]) {
      m_pTextures[slot] = EntryTexture(member, kBattleArchive);
      if (!m_pTextures[slot]) return plat::kFail;
      continue;
    }
    if (!kTextureMembers[slot].alternate) continue;
    // The new picture is loaded before the old one is released, so a failed load leaves the old
    // one in place. Sprites hold their own texture pointer, so those that showed the old picture
    // are switched over below.
    plat::Texture* fresh = EntryTexture(member, kBattleArchive);
    if (!fresh) return plat::kFail;
    plat::Texture* old = m_pTextures[slot];
    NQ_ReleaseTexture(old);
    m_pTextures[slot] = fresh;
    for (Sprite* sprite : m_pSprites) {
      plat::Texture* t = nullptr;
      if (sprite && sprite->GetTexture(&t) == 0 && t == old) sprite->SetTexture(fresh);
    }
  }
  // The buttons take their looks from m_pTextures, so this follows the swap. The setting is
  // recorded last, once the textures have loaded.
  ApplyCommandButtonLooks();
  m_nLoadedSetting0 = s;
  return 0;
}

uint32_t BattleHud::ApplyCommandButtonLooks() { return m_Menu.ApplyLooks(m_pTextures); }

// ---- Creation and framing ----

uint32_t BattleHud::ApplyFrameToSprite(Sprite* sprite, uint32_t frame) {
  if (!sprite) return 0;
  const BattleFrame& f = GetBattleFrame(frame);
  sprite->SetTexture(m_pTextures[f.texture]);
  sprite->SetUV(f.left, f.top, f.left, f.bottom, f.right, f.top, f.right, f.bottom);
  return 0;
}

uint32_t BattleHud::ApplyFrameToBillboard(Billboard* billboard, uint32_t frame) {
  if (!billboard) return 0;
  const BattleFrame& f = GetBattleFrame(frame);
  billboard->SetTexture(m_pTextures[f.texture]);
  billboard->SetUV(f.left, f.top, f.left, f.bottom, f.right, f.top, f.right, f.bottom);
  return 0;
}

uint32_t BattleHud::CreateHudSprite(uint32_t n, uint32_t frame) {
  if (n >= kHudSpriteCount) return plat::kFail;
  if (m_pSprites[n]) return 0;
  const HudSpriteLayout& l = GetHudSpriteLayout(n);
  Sprite* s = NewFrameSprite(l.width, l.height, l.centreX, l.centreY, frame, 1);
  if (!s) return plat::kFail;
  // UpdateRadar and the rulers add the same 0.2 when they move a sprite; a different offset would
  // change its depth.
  s->SetPosition(l.x, l.y, l.z + 0.2f);
  m_pSprites[n] = s;
  return 0;
}

// A white sprite showing a battle frame; null when it cannot be made.
Sprite* BattleHud::NewFrameSprite(float width, float height, float centreX, float centreY, uint32_t frame,
                                  uint32_t shown) {
  Sprite* s = new (std::nothrow) Sprite(m_pGraphics, width, height, centreX, centreY);
  if (!s) return nullptr;
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  ApplyFrameToSprite(s, frame);
  s->SetColour(kWhite);
  s->Show(shown);
  return s;
}

uint32_t BattleHud::CreateBattleFrameSprite(Sprite** slot, uint32_t frame) {
  if (*slot) return 0;
  const BattleFrame& f = GetBattleFrame(frame);
  Sprite* s = NewFrameSprite(f.width, f.height, f.width / 2, f.height / 2, frame, 1);
  if (!s) return plat::kFail;
  *slot = s;
  return 0;
}

// ---- Build steps ----

uint32_t BattleHud::BuildBeforeUnits() {
  uint32_t (BattleHud::*const steps[])() = {
      &BattleHud::BuildCentreCursor,  &BattleHud::BuildRulerSprites,
      &BattleHud::BuildClockSprites,    &BattleHud::BuildInfoPanelSprites, &BattleHud::BuildCommandMenu,
      &BattleHud::SetupMapTileLights,   &BattleHud::SetupExitMarkerLights,
  };
  for (auto step : steps)
    if (plat::Failed((this->*step)())) return plat::kFail;
  return 0;
}

// ownBadges holds six textures, one per own unit, for billboards 27 to 32; with null they are
// built without a texture.
uint32_t BattleHud::BuildAfterUnits(plat::Texture* const* ownBadges) {
  if (plat::Failed(BuildFieldBillboards(ownBadges))) return plat::kFail;
  if (plat::Failed(BuildExchangeSprites())) return plat::kFail;
  return BuildExplosionPools();
}

uint32_t BattleHud::BuildRadarSprites() {
  if (plat::Failed(CreateHudSprite(kSpriteRadar, 23))) return plat::kFail;
  if (plat::Failed(CreateHudSprite(kSpriteFacilityMark, 22))) return plat::kFail;
  for (uint32_t n = kSpriteOwnBlips; n < kSpriteOwnBlips + 12; ++n)
    if (plat::Failed(CreateHudSprite(n, 21))) return plat::kFail;
  // NewFrameSprite makes sprites white, so the blips are tinted afterwards; the loop above has
  // made sure that none is null.
  for (uint32_t n = kSpriteOwnBlips; n < kSpriteOwnBlips + 12; ++n)
    m_pSprites[n]->SetColour(GetHudSpriteLayout(n).colour);
  return 0;
}

uint32_t BattleHud::BuildCentreCursor() { return CreateHudSprite(kSpriteCursor, 2); }

uint32_t BattleHud::BuildRulerSprites() {
  const uint32_t first[4][2] = {{3, 7}, {4, 8}, {5, 9}, {6, 10}};
  for (const auto& p : first)
    if (plat::Failed(CreateHudSprite(p[0], p[1]))) return plat::kFail;
  // Two rulers with three labels of three digits each need these 18 sprites. They start on the
  // frame of digit 0, and UpdateRulerLabels leaves the third digit of a label on it.
  for (uint32_t n = 7; n <= 24; ++n)
    if (plat::Failed(CreateHudSprite(n, kFrameSmallDigits))) return plat::kFail;
  return 0;
}

uint32_t BattleHud::BuildClockSprites() {
  const uint32_t first[5][2] = {{39, 24}, {40, 26}, {41, 27}, {42, 28}, {43, 28}};
  for (const auto& p : first)
    if (plat::Failed(CreateHudSprite(p[0], p[1]))) return plat::kFail;
  for (uint32_t n = 44; n <= 48; ++n)
    if (plat::Failed(CreateHudSprite(n, 30))) return plat::kFail;
  return 0;
}

uint32_t BattleHud::BuildInfoPanelSprites() {
  for (uint32_t n = 49; n <= 54; ++n)
    if (plat::Failed(CreateHudSprite(n, n - 2))) return plat::kFail;
  // SetInfoGauge finds a gauge's picture as its number minus 2, so this pairing must stay the same
  // there.
  for (uint32_t n = 55; n <= 58; ++n)
    if (plat::Failed(CreateHudSprite(n, n - 2))) return plat::kFail;
  return 0;
}

uint32_t BattleHud::BuildCommandMenu() {
  const uint32_t first[4][2] = {{61, 68}, {62, 69}, {63, 70}, {59, 66}};
  for (const auto& p : first)
    if (plat::Failed(CreateHudSprite(p[0], p[1]))) return plat::kFail;
  for (uint32_t n = 64; n <= 71; ++n)
    if (plat::Failed(CreateHudSprite(n, kFrameLargeDigits))) return plat::kFail;
  if (plat::Failed(CreateHudSprite(60, 67))) return plat::kFail;
  return m_Menu.Build(m_pTextures);
}

uint32_t BattleHud::SetupMapTileLights() {
  // The tiles start black, and the field view sets their ambient light at each draw. Slots stay
  // empty when the tile type has fewer than seven parts.
  for (uint32_t slot = 1; slot <= 7; ++slot) {
    Model* m = m_pModels[slot];
    if (!m) continue;
    m->SetLightDiffuse(0, 0, 0, 0);
    m->SetLightAmbient(0, 0, 0, 0);
    m->EnableLight(1);
  }
  return 0;
}

uint32_t BattleHud::SetupExitMarkerLights() {
  for (uint32_t slot = 11; slot <= 16; ++slot) {
    Model* m = m_pModels[slot];
    if (!m) continue;
    m->SetLightDiffuse(0.3f, 0.3f, 0.3f, 0.5f);
    m->SetLightAmbient(0.3f, 0.3f, 0.3f, 0.5f);
    m->EnableLight(1);
    m->SetMaterialDiffuse(0.3f, 0.3f, 0.3f, 0.5f);
    m->SetMaterialAmbient(0.3f, 0.3f, 0.3f, 0.5f);
    m->EnableMaterial(1);
  }
  return 0;
}

// The numbers are fixed, as the field view addresses the billboards by them: 0 and 1 are the
// rings, 2 to 13 the movement lines, 14 to 26 the stalks, 27 to 39 the badges and 40 the command
// line. Among lines, stalks and badges the own six come before the enemy's six, with the
// facility's piece last where it has one.
uint32_t BattleHud::BuildFieldBillboards(plat::Texture* const* ownBadges) {
  for (uint32_t n = 0; n < kBillboardCount; ++n) {
    if (m_pBillboards[n]) continue;
    Billboard* b = new (std::nothrow) Billboard(m_pModelSystem);
    if (!b) return plat::kFail;
    if (!b->GetQuad()) {
      delete b;
      return plat::kFail;
    }
    m_pBillboards[n] = b;
    b->SetVertexColour(kWhite);
    if (n <= 1) {
      ApplyFrameToBillboard(b, n);
      b->SetFacing(kFacingNone);
      b->SetPosition(0, 0.02f, 0);
      b->SetVisible(0);
    } else if (n <= 13 || n == 40) {
      b->SetCorners(0, 0.01f, 0, 0, -0.01f, 0, 0, 0.005f, 0, 0, -0.005f, 0);
      if (n <= 7) b->SetVertexColours(0xFFA0A0FF, 0xFFA0A0FF, 0xFF2020C4, 0xFF2020C4);
      else if (n <= 13) b->SetVertexColours(0xFFFFA0A0, 0xFFFFA0A0, 0xFFC42020, 0xFFC42020);
      else b->SetVertexColours(0xFFFFFFA0, 0xFFFFFFA0, 0xFFC4C420, 0xFFC4C420);
      b->SetTexture(nullptr);
      b->SetFacing(kFacingNone);
      b->SetVisible(n == 40 ? 0 : 1);
    } else if (n <= 26) {
      // Corners 2 and 3 are the upper ones, which RaiseStalk lifts to the badge; the lower ones
      // stay at -4.
      b->SetCorners(-0.005f, -4, 0, 0.005f, -4, 0, -0.005f, 3, 0, 0.005f, 3, 0);
      b->SetVertexColour(n <= 19 ? 0xFFA0A0FF : 0xFFFFA0A0);
      b->SetTexture(nullptr);
      b->SetFacing(kFacingYaw);
      b->SetPosition(0, 0, 0);
      b->SetVisible(0);
    } else {
      // A badge is 0.48 square with its foot at height 0, so its position is the point where the
      // stalk ends.
      b->SetCorners(-0.24f, 0.48f, -0.005f, -0.24f, 0, -0.005f, 0.24f, 0.48f, -0.005f, 0.24f, 0, -0.005f);
      if (n <= 32) b->SetTexture(ownBadges ? ownBadges[n - 27] : nullptr);
      else ApplyFrameToBillboard(b, kFrameEmblems + (n - 33));
      b->SetUV(0.01f, 0.01f, 0.01f, 0.99f, 0.99f, 0.01f, 0.99f, 0.99f);
      b->SetFacing(kFacingFull);
      b->SetPosition(0, 1, 0);
      b->SetVisible(1);
    }
  }
  return 0;
}

uint32_t BattleHud::BuildExchangeSprites() {
  if (plat::Failed(CreateHudSprite(kSpriteExchangeWindow, 111))) return plat::kFail;
  for (uint32_t n = 73; n <= 90; ++n)
    if (plat::Failed(CreateHudSprite(n, 112))) return plat::kFail;
  for (uint32_t n = 91; n <= 108; ++n)
    if (plat::Failed(CreateHudSprite(n, 116))) return plat::kFail;
  for (uint32_t g = 0; g < 12; ++g) {
    // Each group takes four numbers in a row: group 0 has 109 to 112 and group 11 has 153 to 156,
    // just before the next range at 157.
    const uint32_t n = 109 + 4 * g;
    if (plat::Failed(CreateHudSprite(n, 140)) || plat::Failed(CreateHudSprite(n + 1, 141)) ||
        plat::Failed(CreateHudSprite(n + 2, 142)) || plat::Failed(CreateHudSprite(n + 3, 142)))
      return plat::kFail;
  }
  for (Sprite*& m : m_pMissiles)
    if (plat::Failed(CreateBattleFrameSprite(&m, 137))) return plat::kFail;
  for (uint32_t n = 157; n <= 162; ++n)
    if (plat::Failed(CreateHudSprite(n, n - 14))) return plat::kFail;
  for (uint32_t n = 163; n <= 180; ++n)
    if (plat::Failed(CreateHudSprite(n, kFrameSmallDigits))) return plat::kFail;
  if (plat::Failed(CreateHudSprite(kSpriteHoldSign, 154))) return plat::kFail;
  m_pSprites[kSpriteHoldSign]->Show(0);
  return 0;
}

uint32_t BattleHud::BuildExplosionPools() {
  for (Sprite*& e : m_pExplosions) {
    if (e) continue;
    Sprite* s = NewFrameSprite(32, 32, 16, 16, 138, 0);
    if (!s) return plat::kFail;
    e = s;
  }
  return 0;
}

// ---- Updates ----

uint32_t BattleHud::UpdateRadar() {
  for (uint32_t slot = 0; slot < 12; ++slot) {
    Sprite* blip = m_pSprites[kSpriteOwnBlips + slot];
    if (!blip) continue;
    const UnitWork* u = m_Core.GetSelectUnitWorkAddress(int32_t(slot));
    if (u->m_bActive != 1) {
      blip->Show(0);
      continue;
    }
    // 120 pixels stand for 16 field units, or 7.5 per unit, and y is subtracted because it grows
    // downwards on the screen: a unit at (8, 4) lands on (144, 500).
    blip->SetPosition(84.0f + u->m_fX * 120.0f / 16.0f, 530.0f - u->m_fY * 120.0f / 16.0f,
                      GetHudSpriteLayout(kSpriteOwnBlips + slot).z + 0.2f);
    blip->Show(1);
  }
  ShowSprite(kSpriteFacilityMark, m_Core.m_FacilityUnit.m_bActive ? 1 : 0);
  return 0;
}

uint32_t BattleHud::UpdateCursorMode() {
  uint32_t wanted;
  if (m_Core.m_nCommand == 2) wanted = 4;
  else if (m_Core.m_nCommand == 5) wanted = m_Core.m_bFollow ? 6 : 5;
  else wanted = m_Core.m_bFollow ? 3 : 2;
  // A change of mode restarts the counter once the last change has finished at 20. Up to count 9
  // the old frame shrinks, at 10 the new one takes over at scale 0, and by 20 it has grown back,
  // as RenderCentreCursor draws it. If the wanted mode changes again before 10, the newest is
  // taken up at 10; between 10 and 19 it shows at once, without a new start.
  if (m_nCursorMode != wanted && m_nCursorCounter == 20) m_nCursorCounter = 0;
  if (m_nCursorCounter < 20) ++m_nCursorCounter;
  if (m_nCursorCounter > 9) m_nCursorMode = wanted;
  return 0;
}

uint32_t BattleHud::UpdateRulers() {
  if (m_Core.m_nPhase < kPhaseFadeIn) return plat::kFail;
  // Camera values from -80000 to 80000 become 0 to 32 ruler steps; v is turned over because z
  // grows up the screen. Camera x 25000 gives h 21, and the same z gives v 11.
  const float h = (2.0f * float(m_Core.m_nCameraX) + 160000.0f) / 10000.0f;
  const float v = 32.0f - (2.0f * float(m_Core.m_nCameraZ) + 160000.0f) / 10000.0f;
  if (Sprite* s = m_pSprites[kSpriteRulerH]) {
    const float z = GetHudSpriteLayout(kSpriteRulerH).z + 0.2f;
    // Below 3 the ruler starts at its zero mark, left of the middle by h tiles of 32 pixels: h 1
    // puts it at x 370 with a length of four tiles.
    if (h < 3) {
      s->SetPosition(400 - 32 * h + 2, 400, z);
      s->SetScale(h + 3, 1);
      s->SetUV(0, 0, 0, kTileV, h + 3, 0, h + 3, kTileV);
    } else if (h <= 29) {
      // The ruler is six tiles long here, and as the picture repeats, the fraction of h is enough
      // to scroll it: 21.5 starts at 0.5.
      const float f = h - std::trunc(h);
      s->SetPosition(400 - 96 + 2, 400, z);
      s->SetScale(6, 1);
      s->SetUV(f, 0, f, kTileV, f + 6, 0, f + 6, kTileV);
    } else {
      s->SetPosition(400 - 96 + 2, 400, z);
      // Near the end the ruler is cut on the right: h 31 leaves 4.1 tiles, with u from 2 to 6.1.
      // The scale and the UV span must stay equal, or the marks would stretch.
      s->SetScale((32 - h) + 3 + 0.1f, 1);
      s->SetUV(h - 29, 0, h - 29, kTileV, 6.1f, 0, 6.1f, kTileV);
    }
  }
  if (Sprite* s = m_pSprites[kSpriteRulerV]) {
    const float z = GetHudSpriteLayout(kSpriteRulerV).z + 0.2f;
    if (v < 3) {
      s->SetPosition(285, 300 - 32 * v + 2, z);
      s->SetScale(1, v + 3);
      s->SetUV(0, 0, 0, v + 3, kTileV, 0, kTileV, v + 3);
    } else if (v <= 29) {
      const float f = v - std::trunc(v);
      s->SetPosition(285, 300 - 96 + 2, z);
      s->SetScale(1, 6);
      s->SetUV(0, f, 0, f + 6, kTileV, f, kTileV, f + 6);
    } else {
      s->SetPosition(285, 206, z);
      s->SetScale(1, (32 - v) + 3 + 0.1f);
      s->SetUV(0, v - 29, 0, 6.1f, kTileV, v - 29, kTileV, 6.1f);
    }
  }
  return UpdateRulerLabels(h, v);
}

uint32_t BattleHud::UpdateRulerLabels(float h, float v) {
  for (uint32_t axis = 0; axis < 2; ++axis) {
    const float p = (axis == 0 ? h : v) / 2.0f;
    // A label stands at every second ruler step, 64 pixels apart, and f is the distance to the
    // nearest one. With h 20, p is 10, f is 0 and the labels stand for 9, 10 and 11; with h 21, f
    // is -0.5, which moves them 32 pixels on and makes them 10, 11 and 12.
    const float n = std::trunc(p + 0.5f);
    const float f = p - n;
    const uint32_t first = axis == 0 ? kSpriteRulerLabelsH : kSpriteRulerLabelsV;
    const HudSpriteLayout& l = GetHudSpriteLayout(first);
    float at = (axis == 0 ? l.x : l.y) - 64.0f * f;
    for (uint32_t j = 0; j < 3; ++j, at += 64.0f) {
      const float w = float(j) + p - 0.5f;
      const uint32_t d = first + 3 * j;
      // Written as !(w >= 0), the test hides a NaN as well as a label before 0; values past 16 lie
      // beyond the ruler's end.
      const bool hidden = !(w >= 0) || std::trunc(w) > 16;
      for (uint32_t k = 0; k < 3; ++k) {
        Sprite* s = m_pSprites[d + k];
        if (!s) continue;
        if (hidden) {
          s->Show(0);
          continue;
        }
        if (axis == 0) s->SetPosition(at + 8.0f * float(k), 415, l.z + 0.2f);
        else s->SetPosition(260.0f + 8.0f * float(k), at, l.z + 0.2f);
        s->Show(1);
      }
      if (hidden) continue;
      const int32_t value = Trunc(w);
      // Tens and units are set here, and the third digit keeps the 0 it was built with, so value 7
      // reads 070.
      SetFrame(d, kFrameSmallDigits + uint32_t(value / 10 % 10));
      SetFrame(d + 1, kFrameSmallDigits + uint32_t(value % 10));
    }
  }
  return 0;
}

void BattleHud::SetHoldSign(uint32_t shown, uint32_t alpha) {
  Sprite* s = m_pSprites[kSpriteHoldSign];
  if (!s) return;
  s->SetColour((alpha & 0xFF) << 24 | 0xFFFFFF);
  s->Show(shown ? 1 : 0);
}

void BattleHud::HideCommandLine() {
  if (m_pBillboards[40]) m_pBillboards[40]->SetVisible(0);
}

// ---- Render steps ----

void BattleHud::Queue(uint32_t first, uint32_t last) {
  for (uint32_t n = first; n <= last && n < kHudSpriteCount; ++n)
    if (m_pSprites[n]) m_pSprites[n]->Render();
}

void BattleHud::ShowSprite(uint32_t n, uint32_t flag) {
  if (Sprite* s = GetSprite(n)) s->Show(flag);
}

uint32_t BattleHud::Render() {
  RenderRadar();
  RenderPanels();
  RenderCentreCursor();
  RenderRulers();
  RenderClock();
  RenderUnitInfo();
  RenderCommandOverlay();
  return 0;
}

uint32_t BattleHud::RenderRadar() {
  Queue(kSpriteRadar, kSpriteRadar);
  Queue(kSpriteFacilityMark, kSpriteFacilityMark);
  Queue(kSpriteOwnBlips, kSpriteOwnBlips + 11);
  return 0;
}

// The unit panel and the organisation panel draw themselves in the scene.
uint32_t BattleHud::RenderPanels() { return 0; }

uint32_t BattleHud::RenderCentreCursor() {
  Sprite* s = m_pSprites[kSpriteCursor];
  if (!s) return 0;
  const int32_t c = m_nCursorCounter;
  const float scale = c < 10 ? float(10 - c) / 10.0f : c < 20 ? float(c - 10) * 0.1f : 1.0f;
  s->SetScale(scale, scale);
  ApplyFrameToSprite(s, m_nCursorMode);
  s->Render();
  return 0;
}

uint32_t BattleHud::RenderRulers() {
  Queue(3, 24);
  return 0;
}

uint32_t BattleHud::RenderClock() {
  const int32_t units = m_Core.m_nClockUnits, hundredths = m_Core.m_nClockHundredths;
  float total = 0, tens = 0;
  // The clock runs to 30 units of 100 hundredths, and both bars show what is left. At 12 units and
  // 50 hundredths the total is 1750/3000, about 0.58, and the current ten units 750/1000, so 0.75;
  // from 30 on both are empty.
  if (units < 30) {
    total = float(3000 - (units * 100 + hundredths)) / 3000.0f;
    tens = float(1000 - ((units % 10) * 100 + hundredths)) / 1000.0f;
  }
  if (Sprite* s = m_pSprites[kSpriteClockTotal]) s->SetScale(total, 1);
  if (Sprite* s = m_pSprites[kSpriteClockTens]) s->SetScale(tens, 1);
  SetFrame(kSpriteClockLabel, m_Core.m_bPaused ? 25 : 24);
  Queue(39, 43);
  const uint32_t digits[5] = {uint32_t(units / 100 % 10), uint32_t(units / 10 % 10), uint32_t(units % 10),
                              uint32_t(hundredths / 10 % 10), uint32_t(hundredths % 10)};
  for (uint32_t k = 0; k < 5; ++k) SetFrame(kSpriteClockDigits + k, kFrameLargeDigits + digits[k]);
  if (m_Core.m_bPaused) {
    // While paused the digits are hidden for 14 calls and then drawn for 17. The count of 31
    // resets the counter but still draws.
    const uint32_t blink = ++m_Core.m_nPauseBlink;
    if (blink > 30) m_Core.m_nPauseBlink = 0;
    if (blink < 15) return 0;
  }
  Queue(44, 48);
  return 0;
}

uint32_t BattleHud::SetInfoGauge(uint32_t gauge, float value, float maximum) {
  if (gauge < 55 || gauge > 58) return plat::kFail;
  Sprite* s = m_pSprites[gauge];
  if (!s) return 0;
  const float r = maximum == 0 ? 0.0f : value / maximum;
  const BattleFrame& f = GetBattleFrame(gauge - 2);
  s->SetTexture(m_pTextures[f.texture]);
  s->SetScale(1, r);
  float top, bottom;
  // The picture is cropped by the same ratio as the scale, so it is not squeezed. Gauges 55 and 57
  // keep the bottom edge, 56 and 58 the top: a frame from 0.2 to 0.6 at half shows 0.4 to 0.6 in
  // the first case and 0.2 to 0.4 in the other.
  if (gauge == 55 || gauge == 57) {
    bottom = f.bottom;
    top = bottom + (f.top - bottom) * r;
  } else {
    top = f.top;
    bottom = top + (f.bottom - top) * r;
  }
  s->SetUV(f.left, top, f.left, bottom, f.right, top, f.right, bottom);
  return 0;
}

uint32_t BattleHud::RenderUnitInfo() {
  BattleCore& c = m_Core;
  if (!c.m_bFollow || c.m_nSelected < 0 || c.m_nSelected > 12) return 0;
  const UnitWork* u = c.GetSelectUnitWorkAddress(c.m_nSelected);
  // Hiding lasts from frame to frame, so the whole panel is shown first and the branches below
  // hide what does not apply.
  for (uint32_t n = 49; n <= 58; ++n) ShowSprite(n, 1);
  auto material = [&](const UnitWork* w) { return c.GetUnitValue(w, 8) >= 2.0f ? 50u : 62u; };
  auto formation = [&](const UnitWork* w) { return w->m_bClose ? 61u : 49u; };
  const bool exchange = c.m_nPhase == kPhaseEngage && (c.m_nEngageStep == 2 || c.m_nEngageStep == 5);
  if (exchange) {
    SetFrame(49, c.m_nEngageType == kEngageJoin ? 59 : 60);
    SetFrame(50, 48);
    // The first unit on the right, the second on the left.
    const struct { const UnitWork* w; uint32_t panel, formationLabel, materialLabel, upper, lower; } sides[2] = {
        {c.m_pEngageA, 50, 51, 52, 57, 58}, {c.m_pEngageB, 49, 53, 54, 55, 56}};
    for (const auto& s : sides) {
      if (!s.w) continue;
      if (s.w->m_nKind == kKindArms) {
        for (uint32_t n : {s.panel, s.upper, s.lower, s.formationLabel, s.materialLabel}) ShowSprite(n, 0);
        continue;
      }
      if (s.w->m_nKind == kKindFacility) ShowSprite(s.formationLabel, 0);
      else SetFrame(s.formationLabel, formation(s.w));
      SetFrame(s.materialLabel, material(s.w));
      SetInfoGauge(s.upper, c.GetUnitValue(s.w, 0), c.GetUnitValue(s.w, 5));
      SetInfoGauge(s.lower, c.GetUnitValue(s.w, 1), c.GetUnitValue(s.w, 6));
    }
  } else {
    // A neutral facility with an owner gets the own labels, yet gauges 55 and 56 further down ask
    // for kSideOwn itself and stay hidden for it.
    const bool ownLooking =
        u->m_nSide == kSideOwn || (u->m_nSide == kSideNeutral && u->m_pFacility && u->m_pFacility->owner);
    if (ownLooking) {
      if (c.GetUnitValue(u, 2) == 0) ShowSprite(53, 0);
      else SetFrame(53, u->m_bAutoIntercept ? 63 : 51);
      SetFrame(54, u->m_nLaunchCount >= 0 ? 65 : 64);
      SetFrame(49, 47);
      SetFrame(50, 48);
    } else {
      ShowSprite(53, 0);
      ShowSprite(54, 0);
      SetFrame(49, 57);
      SetFrame(50, 58);
    }
    if (u->m_nKind == kKindFacility) ShowSprite(51, 0);
    else SetFrame(51, formation(u));
    SetFrame(52, material(u));
    if (u->m_nSide == kSideOwn) {
      SetInfoGauge(55, c.GetUnitValue(u, 2), c.GetUnitValue(u, 7));
      // With delay 20 and count 5 the gauge stands at 15/20. A negative count means no launch is
      // running, and the maximum of 0 then empties the gauge, since SetInfoGauge takes that as a
      // ratio of 0.
      if (u->m_nLaunchCount >= 0)
        SetInfoGauge(56, float(u->m_nLaunchDelay - u->m_nLaunchCount), float(u->m_nLaunchDelay));
      else
        SetInfoGauge(56, 0, 0);
    } else {
      ShowSprite(55, 0);
      ShowSprite(56, 0);
    }
    SetInfoGauge(57, c.GetUnitValue(u, 0), c.GetUnitValue(u, 5));
    SetInfoGauge(58, c.GetUnitValue(u, 1), c.GetUnitValue(u, 6));
  }
  Queue(49, 58);
  return 0;
}

void BattleHud::ShowNumber(uint32_t first, int32_t value) {
  if (value < 0) value = 0;
  // The lowest digit goes into the first sprite, so 1234 puts 4 in first and 1 in first + 3.
  // Smaller numbers keep leading zeros, larger ones lose their upper digits, and a negative one
  // shows as 0.
  for (uint32_t k = 0; k < 4; ++k, value /= 10) {
    SetFrame(first + k, kFrameLargeDigits + uint32_t(value % 10));
    ShowSprite(first + k, 1);
  }
}

void BattleHud::CommandLine() {
  Billboard* b = m_pBillboards[40];
  if (!b) return;
  const UnitWork* u = m_Core.GetSelectUnitWorkAddress(m_Core.m_nCommandSlot);
  const float cx = float(m_Core.m_nCameraX) / 10000.0f, cz = float(m_Core.m_nCameraZ) / 10000.0f;
  b->SetCorners(u->m_fX, 0.03f, u->m_fY, u->m_fX, -0.03f, u->m_fY, cx, 0.01f, cz, cx, -0.01f, cz);
  b->SetVisible(1);
  b->Render();
}

uint32_t BattleHud::RenderCommandOverlay() {
  // The overlay starts with everything hidden, so a command that has ended leaves none of these
  // sprites on screen; Queue at the end passes over the whole range.
  for (uint32_t n = 59; n <= 71; ++n) ShowSprite(n, 0);
  const int32_t cmd = m_Core.m_nCommand;
  auto slide = [&](uint32_t frame) {
    Sprite* s = m_pSprites[kSpriteSlideLabel];
    if (!s) return;
    // The label slides in from the left: m_nNameSlide 0 puts it at -100 and 10 puts it at 0.
    s->SetPosition(0.0f - (100.0f - 10.0f * float(m_Core.m_nNameSlide)), 33, 0.25f);
    ApplyFrameToSprite(s, frame);
    s->Show(1);
  };
  if (cmd == 1 || cmd == 3 || cmd == 4) {
    if (m_Core.m_bCommandOwn) {
      ShowSprite(59, 1);
      ShowSprite(60, 1);
    }
    ShowSprite(61, 1);
  } else if (cmd == 2) {
    CommandLine();
    slide(70);
  } else if (cmd == 5) {
    if (m_Core.m_nCommandStep == 0) {
      CommandLine();
    } else if (m_Core.m_nCommandStep == 2) {
      ShowNumber(kSpriteArmsCount, m_Core.m_nArmsCount);
      ShowNumber(kSpriteArmsAvailable, m_Core.m_nArmsAvailable);
      ShowSprite(kSpriteArmsWindow, 1);
    }
    slide(71);
  }
  Queue(59, 71);
  m_Menu.Render();
  return 0;
}

// ---- Device phases ----

uint32_t BattleHud::InitDeviceObjects(plat::Device* device) {
  for (Sprite* s : m_pSprites)
    if (s && plat::Failed(s->InitDeviceObjects())) return plat::kFail;
  for (Billboard* b : m_pBillboards)
    if (b && plat::Failed(b->InitDeviceObjects())) return plat::kFail;
  for (Sprite* s : m_pExplosions)
    if (s && plat::Failed(s->InitDeviceObjects())) return plat::kFail;
  for (Sprite* s : m_pMissiles)
    if (s && plat::Failed(s->InitDeviceObjects())) return plat::kFail;
  return m_Menu.InitDeviceObjects(device);
}

// Each name becomes a method that calls the method of the same name on the existing sprites,
// billboards, explosions and missiles, and then on the menu. The first failure stops it, so later
// pieces have then not been visited. Models and textures take no part.
#define HUD_PHASE(name)                                                      \
  uint32_t BattleHud::name() {                                               \
    for (Sprite* s : m_pSprites)                                             \
      if (s && plat::Failed(s->name())) return plat::kFail;                  \
    for (Billboard* b : m_pBillboards)                                       \
      if (b && plat::Failed(b->name())) return plat::kFail;                  \
    for (Sprite* s : m_pExplosions)                                          \
      if (s && plat::Failed(s->name())) return plat::kFail;                  \
    for (Sprite* s : m_pMissiles)                                            \
      if (s && plat::Failed(s->name())) return plat::kFail;                  \
    return m_Menu.name();                                                    \
  }
HUD_PHASE(RestoreDeviceObjects)
HUD_PHASE(InvalidateDeviceObjects)
HUD_PHASE(DeleteDeviceObjects)
#undef HUD_PHASE

}  // namespace battle

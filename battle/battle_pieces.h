// The drawn pieces of the battle as the 3D view and the exchange view use
// them: the HUD's models, billboards, sprites, missile and explosion pools
// and its textures, by number. The HUD owns them; the views only place,
// light and queue them.
#pragma once
#include <cstdint>

#include "battle/battle_catalogue.h"
#include "battle/battle_core.h"

class Billboard;
class Model;
class Sprite;
namespace plat { class Texture; }

namespace battle {

struct BattlePieces {
  Model* const* models = nullptr;            // kModelCount
  Billboard* const* billboards = nullptr;    // kBillboardCount
  Sprite* const* sprites = nullptr;          // kHudSpriteCount
  Sprite* const* missiles = nullptr;         // kMaxMissiles
  Sprite* const* explosions = nullptr;       // kExplosionSlots
  plat::Texture* const* textures = nullptr;  // kHudTextureCount

  Model* ModelAt(uint32_t n) const { return models && n < kModelCount ? models[n] : nullptr; }
  Billboard* BillboardAt(uint32_t n) const { return billboards && n < kBillboardCount ? billboards[n] : nullptr; }
  Sprite* SpriteAt(uint32_t n) const { return sprites && n < kHudSpriteCount ? sprites[n] : nullptr; }
  Sprite* MissileAt(uint32_t n) const { return missiles && n < kMaxMissiles ? missiles[n] : nullptr; }
  Sprite* ExplosionAt(uint32_t n) const { return explosions && n < kExplosionSlots ? explosions[n] : nullptr; }
  plat::Texture* TextureAt(uint32_t n) const { return textures && n < kHudTextureCount ? textures[n] : nullptr; }
};

// A frame's picture on a sprite or billboard (nothing for null).
void ShowFrame(const BattlePieces& p, Sprite* sprite, uint32_t frame);
void ShowFrame(const BattlePieces& p, Billboard* billboard, uint32_t frame);

}  // namespace battle

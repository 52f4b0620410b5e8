// The picture sprite of a story layer: made from a member of the picture
// archive and shown at once, which loads its texture.
#pragma once
#include <cstdint>

#include "engine/sprite.h"

// Null when the member is missing or is no PNG, and also when only its
// header reads (a cut or damaged picture), so that a broken picture never
// shows as a blank quad.
inline Sprite* LoadShownSprite(GraphicsSystem* system, const char* member, uint32_t flags) {
  Sprite* sprite = CreateSpriteFromPng(system, nullptr, "data\\data.vlt", member, flags);
  if (!sprite) return nullptr;
  sprite->Show(1);
  plat::Texture* texture = nullptr;
  sprite->GetTexture(&texture);
  if (!texture) {
    delete sprite;
    return nullptr;
  }
  return sprite;
}

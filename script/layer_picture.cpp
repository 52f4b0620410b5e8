/*
 * Turns a folder and a picture name into an archive member name and loads it as a sprite whose
 * alpha is zero, so nothing appears until a caller raises the colour's alpha.
 */
#include "script/layer_picture.h"

#include <cstdio>

#include "engine/sprite.h"
#include "script/layer_sprite.h"

namespace {
constexpr uint32_t kClear = 0x00FFFFFF;
}  // namespace

Sprite* LoadLayerPicture(GraphicsSystem* system, const char* folder, const char* name, char* memberOut) {
  char own[kLayerMemberSize];
  char* member = memberOut ? memberOut : own;
  // A name too long for the member buffer names no picture.
  int n = std::snprintf(member, kLayerMemberSize, "%s\\%s.png", folder, name);
  if (n <= 0 || size_t(n) >= kLayerMemberSize) return nullptr;
  Sprite* sprite = LoadShownSprite(system, member, 0);
  if (sprite) sprite->SetColour(kClear);
  return sprite;
}

/*
 * Guards the texture table against null: a null path, member, archive or texture is never passed
 * on to it.
 */
#include "engine/model_textures.h"

#include "engine/texture_table.h"

plat::Texture* LoadModelTexture(const char* gamePath) { return gamePath ? EntryTexture(gamePath) : nullptr; }

plat::Texture* LoadModelTextureVLT(const char* member, const char* archive) {
  return (member && archive) ? EntryTexture(member, archive) : nullptr;
}

void ReleaseModelTexture(plat::Texture* texture) {
  if (texture) NQ_ReleaseTexture(texture);
}

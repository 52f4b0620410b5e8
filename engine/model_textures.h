// Textures named inside meshes, loaded from loose files of the
// installation through the texture table.
#pragma once
#include "platform/gfx_device.h"

// A texture from a picture file (game path), or null.
plat::Texture* LoadModelTexture(const char* gamePath);
void ReleaseModelTexture(plat::Texture* texture);
// A texture from a picture member of a VLT archive, or null.
plat::Texture* LoadModelTextureVLT(const char* member, const char* archive);

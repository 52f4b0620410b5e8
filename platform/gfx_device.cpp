/*
 * Stateless arithmetic and tables for the Direct3D 8 conventions, callable in any order. The GL
 * device fills its state arrays from the two default tables at Init and Reset, sizes texel storage
 * and checks vertex strides with the size functions, and turns primitive counts into vertex counts
 * before it draws.
 */
#include "platform/gfx_device.h"

namespace plat {

uint32_t BytesPerPixel(TexFormat f) {
  switch (f) {
    case TexFormat::A8R8G8B8:
    case TexFormat::X8R8G8B8: return 4;
    default: return 2;
  }
}

// Must add up the same fields as TexCoordOffset and SetArrays in gl_device.cpp. Screen-space
// position, diffuse and one texcoord set give 16 + 4 + 8 = 28 bytes.
uint32_t FvfStride(uint32_t fvf) {
  uint32_t n = 0;
  if (fvf & kFvfXyzRhw) n += 16;
  else if (fvf & kFvfXyz) n += 12;
  if (fvf & kFvfNormal) n += 12;
  if (fvf & 0x020) n += 4;  // point size
  if (fvf & kFvfDiffuse) n += 4;
  if (fvf & kFvfSpecular) n += 4;
  // Bits 8 to 11 hold the number of texcoord sets, each two floats.
  n += ((fvf >> 8) & 0xF) * 8;
  return n;
}

Matrix Matrix::Identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// The product is built in a local, so the result may be assigned over a or b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

uint32_t DefaultRenderState(RS state) {
  switch (state) {
    case RS::ZEnable: return 1;
    case RS::ZWriteEnable: return 1;
    case RS::ZFunc: return kCmpLessEqual;
    case RS::AlphaBlendEnable: return 0;
    case RS::SrcBlend: return kBlendOne;
    case RS::DestBlend: return kBlendZero;
    case RS::AlphaTestEnable: return 0;
    case RS::AlphaRef: return 0;
    case RS::AlphaFunc: return kCmpAlways;
    case RS::CullMode: return kCullCCW;
    case RS::Lighting: return 1;
    case RS::Ambient: return 0;
    case RS::DitherEnable: return 0;
    case RS::FogEnable: return 0;
    case RS::ShadeMode: return kShadeGouraud;
    case RS::FillMode: return kFillSolid;
    case RS::SpecularEnable: return 0;
    case RS::NormalizeNormals: return 0;
    case RS::ColorVertex: return 1;
    case RS::DiffuseMaterialSource: return kMcsColor1;
    case RS::AmbientMaterialSource: return kMcsMaterial;
    case RS::TextureFactor: return 0xFFFFFFFFu;
    default: return 0;
  }
}

uint32_t DefaultStageState(uint32_t stage, TSS state) {
  switch (state) {
    // Stage 1 starts disabled, so only stage 0 textures until the game enables it.
    case TSS::ColorOp: return stage == 0 ? kTopModulate : kTopDisable;
    case TSS::ColorArg1: return kTaTexture;
    case TSS::ColorArg2: return kTaCurrent;
    case TSS::AlphaOp: return stage == 0 ? kTopSelectArg1 : kTopDisable;
    case TSS::AlphaArg1: return kTaTexture;
    case TSS::AlphaArg2: return kTaCurrent;
    case TSS::AddressU:
    case TSS::AddressV: return kAddrWrap;
    case TSS::MagFilter:
    case TSS::MinFilter: return kFilterPoint;
    case TSS::MipFilter: return kFilterNone;
    default: return 0;
  }
}

uint32_t PrimVertexCount(Prim type, uint32_t n) {
  switch (type) {
    case Prim::PointList: return n;
    case Prim::LineList: return n * 2;
    // Without the zero check, no primitives would still claim one vertex here and two below.
    case Prim::LineStrip: return n ? n + 1 : 0;
    case Prim::TriangleList: return n * 3;
    case Prim::TriangleStrip:
    case Prim::TriangleFan: return n ? n + 2 : 0;
  }
  // Reached only by a value outside the enum; Draw takes 0 vertices as nothing to do.
  return 0;
}

}  // namespace plat

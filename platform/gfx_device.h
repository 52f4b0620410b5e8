// The graphics device: the subset of a Direct3D 8 device the game draws
// with. Conventions are Direct3D's: ARGB u32 colours, row-vector matrices
// in a left-handed world, clip depth 0..1, pixel centres on integers.
// GlDevice draws it with OpenGL 2.1; RecordingDevice records it for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/result.h"

namespace plat {

constexpr HResult kErrDeviceLost = 0x88760868;
constexpr HResult kErrDeviceNotReset = 0x88760869;
constexpr HResult kErrOutOfVideoMemory = 0x8876017C;

enum class TexFormat : uint32_t { A8R8G8B8, X8R8G8B8, A4R4G4B4, A1R5G5B5, X1R5G5B5, R5G6B5 };
uint32_t BytesPerPixel(TexFormat f);

// Render states, with Direct3D 8's values where they take an enum.
enum class RS : uint32_t {
  ZEnable, ZWriteEnable, ZFunc, AlphaBlendEnable, SrcBlend, DestBlend, AlphaTestEnable, AlphaRef,
  AlphaFunc, CullMode, Lighting, Ambient, DitherEnable, FogEnable, ShadeMode, FillMode,
  SpecularEnable, NormalizeNormals, ColorVertex, DiffuseMaterialSource, AmbientMaterialSource,
  TextureFactor, Count
};
enum : uint32_t { kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendInvSrcColor = 4, kBlendSrcAlpha = 5,
                  kBlendInvSrcAlpha = 6, kBlendDestAlpha = 7, kBlendInvDestAlpha = 8, kBlendDestColor = 9,
                  kBlendInvDestColor = 10 };
enum : uint32_t { kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5,
                  kCmpNotEqual = 6, kCmpGreaterEqual = 7, kCmpAlways = 8 };
enum : uint32_t { kCullNone = 1, kCullCW = 2, kCullCCW = 3 };
enum : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1 };

// Texture stage states (stage 0 and 1 are used).
enum class TSS : uint32_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, AddressU, AddressV,
                            MagFilter, MinFilter, MipFilter, Count };
enum : uint32_t { kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4, kTopModulate2x = 5,
                  kTopAdd = 7 };
enum : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3 };
enum : uint32_t { kAddrWrap = 1, kAddrMirror = 2, kAddrClamp = 3 };
enum : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };

// Vertex layouts, as flags in Direct3D's flexible-vertex-format order:
// position (xyz, or xyz + rhw for screen space), normal, diffuse, texcoords.
enum : uint32_t { kFvfXyz = 0x002, kFvfXyzRhw = 0x004, kFvfNormal = 0x010, kFvfDiffuse = 0x040,
                  kFvfSpecular = 0x080, kFvfTex1 = 0x100 };
uint32_t FvfStride(uint32_t fvf);

enum class Prim : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5,
                             TriangleFan = 6 };
enum class Transform : uint32_t { World, View, Projection };

struct Matrix {
  float m[4][4];  // m[row][col]; vectors are rows: v' = v * M
  static Matrix Identity();
};
struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Material {
  ColorF diffuse, ambient, specular, emissive;
  float power = 0;
};
enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };
struct Light {
  LightType type = LightType::Directional;
  ColorF diffuse, specular, ambient;
  Vec3 position, direction;
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

// What a device has sent to the graphics library so far.
struct DeviceStats {
  uint64_t drawCalls = 0;     // the game's draws (a run of batched draws is one)
  uint64_t windowCopies = 0;  // frames copied to a window that shows them
  // Draws whose depth test could not reject went without it; their depth
  // writes, when a later draw tests depth, go out as one draw of their own.
  uint64_t depthSettles = 0;
  // Rectangles of a run drawn only where later ones of the run leave them
  // showing (or not at all).
  uint64_t coveredCuts = 0;
  // Frames whose every call equalled the frame before and were shown again
  // without being drawn.
  uint64_t reusedFrames = 0;
};

struct DeviceCaps {
  uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  bool srcBlendSrcAlpha = false, destBlendInvSrcAlpha = false, textureAlpha = false;
  bool formatA8R8G8B8 = false, formatA4R4G4B4 = false;
};

// A texture with its pixels kept on the CPU side as well, so that a lock
// reads what was written; Unlock uploads.
class Texture {
public:
  virtual ~Texture() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  virtual TexFormat Format() const = 0;
  // bits and pitch (bytes per row) of level 0.
  virtual HResult Lock(void** bits, uint32_t* pitch) = 0;
  virtual HResult Unlock() = 0;
  // Unlock when only the rectangle (x, y, w, h) was written: the upload
  // may be limited to it.
  virtual HResult UnlockRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    (void)x, (void)y, (void)w, (void)h;
    return Unlock();
  }
};

class VertexBuffer {
public:
  virtual ~VertexBuffer() = default;
  virtual uint32_t Size() const = 0;
  virtual HResult Lock(uint32_t offset, uint32_t size, void** data) = 0;
  virtual HResult Unlock() = 0;
};

class Device {
public:
  virtual ~Device() = default;

  virtual DeviceCaps Caps() const = 0;
  virtual bool CanCreateTexture(TexFormat f) const = 0;

  // Loss: Ok, or kErrDeviceLost / kErrDeviceNotReset. Reset re-makes the
  // device's own state; textures and buffers the game made survive (the
  // game still releases and re-makes what it made in Restore).
  virtual HResult TestCooperativeLevel() = 0;
  virtual HResult Reset() = 0;
  // Tests: the next TestCooperativeLevel reports a lost device, and the
  // one after it "not reset" until Reset runs.
  virtual void ForceLoss() = 0;

  virtual HResult Clear(uint32_t argb, float z, bool target, bool depth) = 0;
  virtual HResult BeginScene() = 0;
  virtual HResult EndScene() = 0;
  virtual HResult Present() = 0;

  virtual HResult SetRenderState(RS state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RS state) const = 0;
  virtual HResult SetTextureStageState(uint32_t stage, TSS state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(uint32_t stage, TSS state) const = 0;
  virtual HResult SetTexture(uint32_t stage, Texture* tex) = 0;
  virtual HResult SetTransform(Transform which, const Matrix& m) = 0;
  virtual HResult GetTransform(Transform which, Matrix* m) const = 0;
  virtual HResult SetMaterial(const Material& m) = 0;
  virtual HResult SetLight(uint32_t index, const Light& l) = 0;
  virtual HResult LightEnable(uint32_t index, bool on) = 0;
  // The viewport; default 0, 0, 800, 600, depth 0..1.
  virtual HResult SetViewport(int x, int y, int w, int h, float minZ, float maxZ) = 0;

  virtual HResult CreateTexture(uint32_t width, uint32_t height, TexFormat format, Texture** out) = 0;
  virtual HResult CreateVertexBuffer(uint32_t bytes, VertexBuffer** out) = 0;

  virtual HResult SetVertexFormat(uint32_t fvf) = 0;
  virtual HResult SetStreamSource(VertexBuffer* vb, uint32_t stride) = 0;
  virtual HResult DrawPrimitive(Prim type, uint32_t startVertex, uint32_t primCount) = 0;
  virtual HResult DrawPrimitiveUP(Prim type, uint32_t primCount, const void* vertices, uint32_t stride) = 0;
  virtual HResult DrawIndexedPrimitiveUP(Prim type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                         const uint16_t* indices, const void* vertices, uint32_t stride) = 0;

  // The device cursor: shown or hidden over the game; returns the previous state.
  virtual bool ShowCursor(bool show) = 0;
  virtual void SetCursorPosition(int x, int y) = 0;

  // The last presented 800 x 600 frame (or the back buffer before any
  // Present), as ARGB, top row first.
  virtual bool ReadPixels(std::vector<uint32_t>& argb) = 0;

  // Counters of the calls that reached the graphics library (tests and
  // benchmarks; a device that sends nothing counts nothing).
  virtual DeviceStats Stats() const { return {}; }

  // The movie player's picture while the game's Render/Present are held:
  // shows the last presented frame with the w x h ARGB image (top row
  // first) scaled into the rectangle (800 x 600 coordinates) and presents.
  // The game's back buffer is left as it was.
  virtual HResult PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                                 int dstH) = 0;
};

// Direct3D 8's initial value of a render state or a texture stage state.
uint32_t DefaultRenderState(RS state);
uint32_t DefaultStageState(uint32_t stage, TSS state);
// Vertices that primCount primitives of the type take.
uint32_t PrimVertexCount(Prim type, uint32_t primCount);
// Row-vector product a x b (Direct3D's order: a is applied first).
Matrix Multiply(const Matrix& a, const Matrix& b);

// Makes the OpenGL device on the main window (which must exist).
HResult CreateGlDevice(Device** out);

}  // namespace plat

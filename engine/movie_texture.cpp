/*
 * Plays one movie at a time into a texture and draws it as a screen-space sprite.
 * SetMovieTextureDevice must supply the device and handle first; StartMovieTexture then opens the
 * graph, makes the texture and sets the movie running. Each UpdateMovieTexture ticks the graph,
 * copies a new picture if there is one, draws, and releases the movie when it completes. All of
 * this works on the single g_state, whose record GetMovieTextureRecord exposes.
 */
#include "engine/movie_texture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/movie_graph.h"
#include "platform/gfx_device.h"
#include "platform/message_box.h"

namespace {

using plat::kFail;
constexpr uint32_t kTypeNotAccepted = 0x8004022A;

struct MovieTextureState {
  MovieTextureRecord rec;
  std::atomic<uint8_t> flags{0};  // the record's flags; changed bit by bit
  std::unique_ptr<MovieGraph> graph;
  plat::TexFormat format = plat::TexFormat::A8R8G8B8;
  int32_t videoW = 0, videoH = 0;
  uint32_t texW = 0, texH = 0;
  // Serial of the picture now in the texture; 0 means none has been copied yet.
  uint32_t copiedSerial = 0;
};

// Never destroyed: a movie still running at exit must not outlive the
// sound it writes to in the static destructors.
MovieTextureState& g_state = *new MovieTextureState;

void Report(const char* format, uint32_t code) {
  char text[160];
  std::snprintf(text, sizeof text, format, code);
  plat::ShowMessageBox(plat::kGameTitle, text, plat::BoxIcon::Error);
}

// Gives the smallest power of two that holds v, but at least 2: 640 gives 1024, 512 stays 512. The
// bound at 0x80000000 keeps the shift from overflowing to 0 and looping for ever.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 2;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

void SetFlag(uint8_t bit, bool on) {
  if (on)
    g_state.flags.fetch_or(bit);
  else
    g_state.flags.fetch_and(uint8_t(~bit));
  // Keeps the plain copy in the record in step with the atomic flags.
  g_state.rec.flags = g_state.flags.load();
}

// Makes the texture for the movie's format: A8R8G8B8, else A1R5G5B5.
uint32_t MakeTexture(plat::Device* device) {
  MovieTextureState& s = g_state;
  s.texW = NextPow2(uint32_t(s.videoW));
  s.texH = NextPow2(uint32_t(s.videoH));
  plat::Texture* tex = nullptr;
  uint32_t hr = device->CreateTexture(s.texW, s.texH, plat::TexFormat::A8R8G8B8, &tex);
  if (plat::Failed(hr) && device->CanCreateTexture(plat::TexFormat::A1R5G5B5))
    hr = device->CreateTexture(s.texW, s.texH, plat::TexFormat::A1R5G5B5, &tex);
  if (plat::Failed(hr) || !tex) {
    Report("Could not create the movie texture!  hr=0x%x", hr);
    // A success code without a texture becomes kFail, because StartMovieTexture takes 0 as
    // success.
    return plat::Failed(hr) ? hr : kFail;
  }
  s.format = tex->Format();
  if (s.format != plat::TexFormat::A8R8G8B8 && s.format != plat::TexFormat::A1R5G5B5) {
    Report("Texture is format we can't handle! Format = 0x%x", uint32_t(s.format));
    delete tex;
    return kTypeNotAccepted;
  }
  // From here the record holds the texture, and ReleaseMovieTexture deletes it.
  s.rec.texture = tex;
  return 0;
}

// Copies the newest picture into the texture, upright, once per picture.
void CopyPicture() {
  MovieTextureState& s = g_state;
  if (!s.graph || !s.rec.texture || (s.flags.load() & kMovieTexFrameReady)) return;
  uint32_t serial = 0;
  const uint32_t* px = s.graph->LockPicture(&serial);
  if (px && serial != 0 && serial != s.copiedSerial) {
    SetFlag(kMovieTexCopying, true);
    void* bits = nullptr;
    uint32_t pitch = 0;
    if (!plat::Failed(s.rec.texture->Lock(&bits, &pitch)) && bits) {
      for (int32_t y = 0; y < s.videoH; ++y) {
        const uint32_t* src = px + size_t(y) * s.videoW;
        uint8_t* row = static_cast<uint8_t*>(bits) + size_t(y) * pitch;
        if (s.format == plat::TexFormat::A8R8G8B8) {
          uint32_t* dst = reinterpret_cast<uint32_t*>(row);
          // Alpha is forced to opaque, because DrawSprite blends by source alpha.
          for (int32_t x = 0; x < s.videoW; ++x) dst[x] = src[x] | 0xFF000000u;
        } else {
          uint16_t* dst = reinterpret_cast<uint16_t*>(row);
          for (int32_t x = 0; x < s.videoW; ++x) {
            uint32_t c = src[x];
            // Keeps the top five bits of each colour and sets the alpha bit: 0x00FF8040 gives 31,
            // 16 and 8, packed as 0xFE08.
            dst[x] = uint16_t(0x8000 | (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) | ((c >> 3) & 0x1F));
          }
        }
      }
      s.rec.texture->Unlock();
      // Recorded only after a successful copy, so a failed lock is tried again at the next frame.
      s.copiedSerial = serial;
      SetFlag(kMovieTexFrameReady, true);
    }
    SetFlag(kMovieTexCopying, false);
  }
  s.graph->UnlockPicture();
}

// Draws the texture unscaled at the position in white, as a sprite does,
// and puts back the states it changed.
void DrawSprite(plat::Device* d) {
  MovieTextureState& s = g_state;
  const float w = float(s.videoW), h = float(s.videoH);
  // The picture fills only part of the power-of-two texture: 640 x 480 in 1024 x 512 gives u =
  // 0.625 and v = 0.9375.
  const float u = w / float(s.texW), v = h / float(s.texH);
  // The field order must match the vertex format set below: position with rhw, diffuse colour, one
  // texture coordinate pair.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  } quad[4] = {
      {s.rec.x, s.rec.y, 0, 1, 0xFFFFFFFFu, 0, 0},
      {s.rec.x + w, s.rec.y, 0, 1, 0xFFFFFFFFu, u, 0},
      {s.rec.x, s.rec.y + h, 0, 1, 0xFFFFFFFFu, 0, v},
      {s.rec.x + w, s.rec.y + h, 0, 1, 0xFFFFFFFFu, u, v},
  };
  struct Saved {
    plat::RS rs;
    uint32_t value;
  } saved[] = {{plat::RS::AlphaBlendEnable, 1},   {plat::RS::SrcBlend, plat::kBlendSrcAlpha},
               {plat::RS::DestBlend, plat::kBlendInvSrcAlpha}, {plat::RS::ZEnable, 0},
               {plat::RS::CullMode, plat::kCullNone}, {plat::RS::Lighting, 0}};
  uint32_t old[6];
  for (int i = 0; i < 6; ++i) {
    old[i] = d->GetRenderState(saved[i].rs);
    d->SetRenderState(saved[i].rs, saved[i].value);
  }
  uint32_t oldColorOp = d->GetTextureStageState(0, plat::TSS::ColorOp);
  d->SetTextureStageState(0, plat::TSS::ColorOp, plat::kTopModulate);
  d->SetTexture(0, s.rec.texture);
  d->SetVertexFormat(plat::kFvfXyzRhw | plat::kFvfDiffuse | plat::kFvfTex1);
  d->DrawPrimitiveUP(plat::Prim::TriangleStrip, 2, quad, sizeof(Vertex));
  // Unbinds the texture, which ReleaseMovieTexture may delete right after this draw.
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, plat::TSS::ColorOp, oldColorOp);
  for (int i = 0; i < 6; ++i) d->SetRenderState(saved[i].rs, old[i]);
}

void DrawMovieTexture() {
  MovieTextureState& s = g_state;
  if (!s.rec.handle || !s.rec.device || !s.graph) return;
  s.graph->Tick();
  CopyPicture();
  // Without a new picture the last one is drawn again; before the first copy nothing is drawn.
  if (s.copiedSerial != 0) DrawSprite(s.rec.device);
  SetFlag(kMovieTexFrameReady, false);
  int32_t code = 0;
  // Comes last, since the release destroys the graph and the texture used above.
  if (s.graph->GetEvent(&code) && code == MovieGraph::kEventComplete) ReleaseMovieTexture();
}

}  // namespace

int SetMovieTextureDevice(void*, void* handle, plat::Device* device) {
  g_state.rec.handle = handle;
  g_state.rec.device = device;
  // A null device is still stored, and StartMovieTexture then fails until a real one is set.
  if (!device) return 0;
  return plat::Failed(device->SetTextureStageState(0, plat::TSS::AlphaOp, plat::kTopDisable)) ? 0 : 1;
}

uint32_t StartMovieTexture(const char* path, int32_t x, int32_t y, int32_t option) {
  MovieTextureState& s = g_state;
  // Must come before the position and option are set, because it clears both. The device and
  // handle survive it.
  ReleaseMovieTexture();
  if (!s.rec.device) return kFail;
  s.rec.x = float(x);
  s.rec.y = float(y);
  if (option) SetFlag(kMovieTexOption, true);
  MovieGraphParams params;  // events are read by the per-frame hook
  s.graph = path ? NQ_GetMovieGraphFactory()(path, params) : nullptr;
  if (!s.graph || s.graph->VideoWidth() <= 0 || s.graph->VideoHeight() <= 0) {
    Report("Could not open the movie file!  hr=0x%x", kFail);
    ReleaseMovieTexture();
    return kFail;
  }
  s.videoW = s.graph->VideoWidth();
  s.videoH = s.graph->VideoHeight();
  uint32_t hr = MakeTexture(s.rec.device);
  if (hr != 0) {
    ReleaseMovieTexture();
    return hr;
  }
  s.graph->Run();
  SetFlag(kMovieTexRunning, true);
  return 0;
}

int UpdateMovieTexture() {
  if (g_state.flags.load() & kMovieTexRunning) DrawMovieTexture();
  return 1;
}

int IsMovieTextureRunning() { return (g_state.flags.load() & kMovieTexRunning) ? 1 : 0; }

// Also works when nothing is loaded, so failed starts use it to clean up from any stage.
int ReleaseMovieTexture() {
  MovieTextureState& s = g_state;
  if (s.graph) s.graph->Stop();
  s.graph.reset();
  delete s.rec.texture;
  s.rec.texture = nullptr;
  s.flags.store(0);
  s.rec.flags = 0;
  s.rec.x = s.rec.y = 0;
  // A new graph has its own serials; an old value that happened to match would make CopyPicture
  // skip a picture.
  s.copiedSerial = 0;
  s.videoW = s.videoH = 0;
  return 1;
}

const MovieTextureRecord& GetMovieTextureRecord() { return g_state.rec; }

// Frames on the real OpenGL device, headless (SDL's offscreen video
// driver, llvmpipe on one rasteriser thread), each beside a raw-GL anchor
// that draws the same pixels with the fewest calls, measured in the same
// run: an empty frame against one clear, one blit and a swap; 650 glyphs
// against the same quads as one draw; an opaque full-screen picture
// against one opaque textured quad; and 966 sprites. Every frame ends in a
// Present (the anchors: a blit to the window and a swap) and a glFinish,
// so the rasteriser's work is inside the time; the time is the CPU of the
// whole process (the rasteriser thread included). The device leaves a
// window that shows nothing alone, so on the offscreen driver its frames
// take no window copy while the anchors' still do.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "platform/window.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/qvf_writer.h"

namespace {

struct GlEnvironment {
  GlEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "1", 0);
  }
};
const GlEnvironment g_glEnvironment;

// The device's frames here repeat: it draws each of them all the same
// (frames shown again are the game's gain, measured through the driver).
plat::Device* Device() {
  static plat::Device* dev = [] {
    plat::Device* d = nullptr;
    const bool set = std::getenv("VARROW_FRAME_REUSE") != nullptr;
    if (!set) setenv("VARROW_FRAME_REUSE", "0", 1);
    const bool made = plat::MainWindow().Create("bench", 800, 600, false) && !plat::Failed(plat::CreateGlDevice(&d));
    if (!set) unsetenv("VARROW_FRAME_REUSE");
    return made ? d : nullptr;
  }();
  return dev;
}

void Finish() { glFinish(); }

// One device frame as the game makes it: clear, the scene's draws, present,
// and the rasteriser's work finished inside the measured time.
template <class Draw>
void DeviceFrame(plat::Device* d, Draw&& draw) {
  d->Clear(0, 1.0f, true, true);
  d->BeginScene();
  draw();
  d->EndScene();
  d->Present();
  Finish();
}

// The raw-GL side: an 800 x 600 target of its own with a depth buffer, as
// the game's, cleared whole with one call and blitted to the window.
struct RawTarget {
  GLuint fbo = 0, tex = 0, depth = 0;
  RawTarget() {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 800, 600, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 800, 600);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  ~RawTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &tex);
  }
  // Everything the device may have left set that a raw draw would feel.
  void Begin() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 799.5, 599.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int s = 1; s >= 0; --s) {
      glActiveTexture(GL_TEXTURE0 + s);
      glDisable(GL_TEXTURE_2D);
      glClientActiveTexture(GL_TEXTURE0 + s);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void Swap() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, 800, 600, 0, 0, 800, 600, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(plat::MainWindow().Sdl());
    Finish();
  }
};

// One raw draw of FVF 0x144 triangles from client memory, textured,
// modulated by the vertex colour, blended or not.
void RawDraw(const std::vector<SpriteVertex>& tris, GLuint tex, bool blend) {
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const auto* base = reinterpret_cast<const uint8_t*>(tris.data());
  glVertexPointer(3, GL_FLOAT, sizeof(SpriteVertex), base);
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(SpriteVertex), base + 16);
  glTexCoordPointer(2, GL_FLOAT, sizeof(SpriteVertex), base + 20);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris.size()));
  glDisable(GL_BLEND);
}

// A strip of four corners as two triangles.
void AppendQuad(std::vector<SpriteVertex>& out, const SpriteVertex* v) {
  for (int k : {0, 1, 2, 2, 1, 3}) out.push_back(v[k]);
}

// ---- an empty frame ----

void BM_RawClearBlitSwap(benchmark::State& state) {
  if (!Device()) return state.SkipWithError("no OpenGL context");
  RawTarget t;
  for (auto _ : state) {
    t.Begin();
    t.Swap();
  }
}
BENCHMARK(BM_RawClearBlitSwap)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_GlEmptyFrame(benchmark::State& state) {
  plat::Device* d = Device();
  if (!d) return state.SkipWithError("no OpenGL context");
  for (auto _ : state) {
    DeviceFrame(d, [] {});
  }
}
BENCHMARK(BM_GlEmptyFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// ---- 650 glyphs ----

struct TextScene {
  std::vector<uint8_t> font = kit::MakeIpaQvf(16);
  FontBlock block{font.data(), uint32_t(font.size())};
  GraphicsSystem* g = nullptr;
  TextTexture* t = nullptr;
  std::vector<std::string> lines;

  explicit TextScene(plat::Device* d) {
    NQ_CreateTextureTable(512);
    g = NQ_CreateGraphicsSystem(966);
    g->InitDeviceObjects(d);
    g->RestoreDeviceObjects();
    t = NQ_CreateTextTexture(g, &block, 650, 16);
    t->InitDeviceObjects();
    t->RestoreDeviceObjects();
    // Ten lines of 65 characters: letters, digits and a few kana.
    for (int l = 0; l < 10; ++l) {
      std::string s;
      for (int c = 0; c < 60; ++c) s += char('A' + (l * 7 + c) % 26);
      s += "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8";
      lines.push_back(s);
    }
  }
  ~TextScene() {
    NQ_DestroyTextTexture(t);
    NQ_DestroyGraphicsSystem(g);
    NQ_ReleaseAllTextures();
  }
  void Frame() {
    for (size_t l = 0; l < lines.size(); ++l) t->DrawText(lines[l].c_str(), 8, 8 + 20.0f * float(l), 0.5f);
    t->FrameMove();
    t->Render();
    g->Render();
  }
};

void BM_GlTextFrame650Glyphs(benchmark::State& state) {
  plat::Device* d = Device();
  if (!d) return state.SkipWithError("no OpenGL context");
  TextScene s(d);
  s.Frame();
  for (auto _ : state) {
    DeviceFrame(d, [&] { s.Frame(); });
  }
}
BENCHMARK(BM_GlTextFrame650Glyphs)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_Raw650GlyphsOneDraw(benchmark::State& state) {
  if (!Device()) return state.SkipWithError("no OpenGL context");
  // The same quads, as the text renderer sends them to a device: recorded
  // once, then drawn from one array with one call on a page of the same
  // size and format.
  std::vector<SpriteVertex> tris;
  {
    plat::RecordingDevice rec;
    TextScene s(&rec);
    s.Frame();
    rec.Clear();
    s.Frame();
    for (const auto& dc : rec.draws) {
      std::vector<plat::TLVertex> v = dc.TL();
      if (v.size() < 4) continue;
      SpriteVertex q[4];
      for (int k = 0; k < 4; ++k) q[k] = SpriteVertex{v[k].x, v[k].y, v[k].z, v[k].rhw, v[k].colour, v[k].u, v[k].v};
      AppendQuad(tris, q);
    }
  }
  if (tris.size() != 650 * 6) return state.SkipWithError("not every glyph was recorded");
  std::vector<uint16_t> page(256 * 256, 0x8FFF);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, 256, 256, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, page.data());
  RawTarget t;
  for (auto _ : state) {
    t.Begin();
    RawDraw(tris, tex, true);
    t.Swap();
  }
  glDeleteTextures(1, &tex);
}
BENCHMARK(BM_Raw650GlyphsOneDraw)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// 50 of the 650 glyphs are codes not drawn before: each frame renders 50
// glyphs into the cache's least recently used cells.
void BM_GlTextFrame50Misses(benchmark::State& state) {
  plat::Device* d = Device();
  if (!d) return state.SkipWithError("no OpenGL context");
  TextScene s(d);
  std::vector<uint16_t> pool;
  for (uint32_t code = 0x889F; code < 0x9800 && pool.size() < 2000; ++code)
    if (!kit::IpaGlyph(16, uint16_t(code)).levels.empty()) pool.push_back(uint16_t(code));
  for (auto& l : s.lines) l.resize(l.size() - 10);  // 60 letters a line stay cached
  size_t next = 0;
  auto fresh = [&] {
    std::string out;
    for (int i = 0; i < 50; ++i) {
      uint16_t c = pool[next++ % pool.size()];
      out += char(c >> 8);
      out += char(c & 0xFF);
    }
    return out;
  };
  s.Frame();
  for (auto _ : state) {
    DeviceFrame(d, [&] {
      std::string misses = fresh();
      s.t->DrawText(misses.c_str(), 8, 300, 0.5f);
      s.Frame();
    });
  }
}
BENCHMARK(BM_GlTextFrame50Misses)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// ---- an opaque full-screen picture ----

void BM_GlOpaqueFullScreenPicture(benchmark::State& state) {
  plat::Device* d = Device();
  if (!d) return state.SkipWithError("no OpenGL context");
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(d);
  g->RestoreDeviceObjects();
  const std::vector<uint8_t> png = kit::SolidPng(800, 600, 0xFF4080C0);
  SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 599.5f, 0, 1, 799.5f, -0.5f, 0, 1, 799.5f, 599.5f, 0, 1);
  g->LoadQuadTextureMem(q, png.data(), uint32_t(png.size()), 0);
  plat::Texture* tex = q->pTexture;
  float u = tex ? 800.0f / float(tex->Width()) : 1, v = tex ? 600.0f / float(tex->Height()) : 1;
  g->SetQuadUV(q, 0, 0, 0, v, u, 0, u, v);
  g->SetQuadTranslation(q, 0, 0, 0.5f);
  g->SetQuadColour(q, 0xFFFFFFFF);
  g->SetQuadFlags(q, kQuadDrawn);
  for (auto _ : state) {
    DeviceFrame(d, [&] {
      g->Queue(q);
      g->Render();
    });
  }
  std::vector<uint32_t> px;
  if (!d->ReadPixels(px) || px.size() != 800 * 600 || px[300 * 800 + 400] != 0xFF4080C0u)
    state.SkipWithError("the picture was not drawn");
  g->ReleaseQuad(q, 1);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK(BM_GlOpaqueFullScreenPicture)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_RawOpaqueFullScreenQuad(benchmark::State& state) {
  if (!Device()) return state.SkipWithError("no OpenGL context");
  std::vector<uint32_t> pixels(1024 * 1024, 0xFF4080C0);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 1024, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  const float u = 800.0f / 1024, v = 600.0f / 1024;
  const SpriteVertex q[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                             {-0.5f, 599.5f, 0, 1, 0xFFFFFFFF, 0, v},
                             {799.5f, -0.5f, 0, 1, 0xFFFFFFFF, u, 0},
                             {799.5f, 599.5f, 0, 1, 0xFFFFFFFF, u, v}};
  std::vector<SpriteVertex> tris;
  AppendQuad(tris, q);
  RawTarget t;
  for (auto _ : state) {
    t.Begin();
    RawDraw(tris, tex, false);
    t.Swap();
  }
  uint32_t centre = 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glReadPixels(400, 300, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &centre);
  if (centre != 0xFF4080C0u) state.SkipWithError("the quad was not drawn");
  glDeleteTextures(1, &tex);
}
BENCHMARK(BM_RawOpaqueFullScreenQuad)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// ---- 966 sprites ----

// 966 sprites of 32 x 32 pixels, each with a texture of its own or all
// cut from one shared sheet of 64 cells (as the game's atlases and text
// pages are, where runs of one texture batch).
void SpriteFrame966Quads(benchmark::State& state, bool oneSheet) {
  plat::Device* d = Device();
  if (!d) return state.SkipWithError("no OpenGL context");
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(d);
  g->RestoreDeviceObjects();
  const std::vector<uint8_t> png = kit::SolidPng(32, 32, 0xFF80C0FF);
  const std::vector<uint8_t> sheetPng = kit::SolidPng(256, 256, 0xFF80C0FF);
  SpriteQuad* sheet = g->CreateQuad(0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1);
  if (oneSheet) g->LoadQuadTextureMem(sheet, sheetPng.data(), uint32_t(sheetPng.size()), 0);
  std::vector<SpriteQuad*> quads;
  for (uint32_t i = 0; i < 966; ++i) {
    SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 31.5f, 0, 1, 31.5f, -0.5f, 0, 1, 31.5f, 31.5f, 0, 1);
    if (oneSheet) {
      q->pTexture = sheet->pTexture;
      const float u0 = float(i % 8) / 8, v0 = float(i / 8 % 8) / 8, u1 = u0 + 0.125f, v1 = v0 + 0.125f;
      g->SetQuadUV(q, u0, v0, u0, v1, u1, v0, u1, v1);
    } else {
      g->LoadQuadTextureMem(q, png.data(), uint32_t(png.size()), 0);
    }
    g->SetQuadTranslation(q, float(i % 40) * 16, float(i / 40) * 16, float((i * 37) % 100) / 100.0f);
    g->SetQuadColour(q, 0xFFFFFFFF);
    g->SetQuadFlags(q, kQuadDrawn);
    quads.push_back(q);
  }
  for (auto _ : state) {
    DeviceFrame(d, [&] {
      for (SpriteQuad* q : quads) g->Queue(q);
      g->Render();
    });
  }
  for (SpriteQuad* q : quads) g->ReleaseQuad(q, oneSheet ? 0 : 1);
  g->ReleaseQuad(sheet, 1);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
void BM_GlSpriteFrame966Quads(benchmark::State& state) { SpriteFrame966Quads(state, false); }
void BM_GlSpriteFrame966QuadsOneSheet(benchmark::State& state) { SpriteFrame966Quads(state, true); }
BENCHMARK(BM_GlSpriteFrame966Quads)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_GlSpriteFrame966QuadsOneSheet)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

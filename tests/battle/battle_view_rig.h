// The field and exchange views over the recording device: a battle rig
// with the models (each mesh a triangle tagged with its slot number in its
// first vertex), the 41 billboards, and probe sprites that log what they
// queue.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "battle/battle_field_view.h"
#include "battle/exchange_view.h"
#include "engine/billboard.h"
#include "engine/graphics_system.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "engine/sprite.h"
#include "platform/recording_device.h"
#include "tests/battle/battle_rig.h"
#include "tests/kit/xfile_writer.h"

// Lets tests see what the battle views draw without reading pixels: model draws land in a
// recording device, and shown sprites note themselves in a shared log as they render. ViewRig
// builds the pieces once and hands them to the views through Pieces. Start of the underlying
// battle rig must run before RenderField or RenderExchange, as both dereference the core.
// RenderField clears the recorded draws and RenderExchange clears the sprite log, so what is read
// afterwards belongs to the latest call.
struct QueueLog {
  std::vector<const Sprite*> queued;
  size_t Count(const Sprite* s) const {
    size_t n = 0;
    for (const Sprite* q : queued) n += q == s;
    return n;
  }
};

// A hidden sprite is not logged, although the base Render still runs for it. The log is borrowed
// and has to outlive the sprite's last Render.
class ProbeSprite : public Sprite {
public:
  ProbeSprite(GraphicsSystem* g, QueueLog* log) : Sprite(g, 16, 16, 8, 8), m_pLog(log) {}
  uint32_t Render() override {
    if (IsShown()) m_pLog->queued.push_back(this);
    return Sprite::Render();
  }
  // The getters below each single out one value of GetPosition or GetScale, so that it can stand
  // directly in an expectation.
  float X() {
    float x, y, z;
    GetPosition(&x, &y, &z);
    return x;
  }
  float Y() {
    float x, y, z;
    GetPosition(&x, &y, &z);
    return y;
  }
  float Z() {
    float x, y, z;
    GetPosition(&x, &y, &z);
    return z;
  }
  float SX() {
    float x, y;
    GetScale(&x, &y);
    return x;
  }
  float SY() {
    float x, y;
    GetScale(&x, &y);
    return y;
  }
  // Points into the sprite itself, so it shows later changes and is valid only while the sprite
  // lives.
  const float* UV() const { return m_UV; }
  QueueLog* m_pLog;
};

struct ViewRig : BattleRig {
  plat::RecordingDevice dev;
  ModelSystem* models = nullptr;
  GraphicsSystem* graph = nullptr;
  QueueLog log;
  Model* model[battle::kModelCount] = {};
  Billboard* board[battle::kBillboardCount] = {};
  Sprite* sprite[battle::kHudSpriteCount] = {};
  Sprite* missile[battle::kMaxMissiles] = {};
  Sprite* blast[battle::kExplosionSlots] = {};
  plat::Texture* textures[battle::kHudTextureCount] = {};
  battle::FieldView field;
  battle::ExchangeView exchange;

  ViewRig() {
    models = NQ_CreateModelSystem(32);
    models->InitDeviceObjects(&dev);
    models->RestoreDeviceObjects();
    graph = NQ_CreateGraphicsSystem(1024);
    graph->InitDeviceObjects(&dev);
    graph->RestoreDeviceObjects();
    // Slot 0 is left null, which is why the destructor tests each model before deleting it.
    for (uint32_t n = 1; n < battle::kModelCount; ++n) {
      kit::XMesh m;
      m.positions = {{float(n), 0, 0}, {0, 1, 0}, {1, 0, 0}};
      m.faces = {{0, 1, 2}};
      kit::XFrame f;
      f.meshes.push_back(m);
      std::vector<uint8_t> x = kit::XTextBytes({f});
      model[n] = NQ_ModelCreate();
      (void)model[n]->LoadMeshMem(x.data(), uint32_t(x.size()));
      model[n]->SetVisible(1);
      model[n]->EnableLight(1);
    }
    model[8]->m_bUseRotMatrix = 1;
    for (uint32_t n = 11; n <= 16; ++n) model[n]->EnableMaterial(1);
    for (Billboard*& b : board) {
      b = new Billboard(models);
      b->GetQuad();
      b->SetVisible(1);
    }
    // These 13 boards become upright strips, 0.01 wide and 7 high, from y = -4 to y = 3.
    for (uint32_t n = 14; n <= 26; ++n)
      board[n]->SetCorners(-0.005f, -4, 0, 0.005f, -4, 0, -0.005f, 3, 0, 0.005f, 3, 0);
    // Every entry of the three sprite arrays is a ProbeSprite, which is what makes the static_cast
    // in S and Blast valid.
    for (Sprite*& s : sprite) s = new ProbeSprite(graph, &log);
    for (Sprite*& s : missile) s = new ProbeSprite(graph, &log);
    for (Sprite*& s : blast) s = new ProbeSprite(graph, &log);
  }
  // The pieces go first and the systems they were made with last. The core belongs to the base
  // class and is still alive here.
  ~ViewRig() {
    for (Sprite* s : sprite) delete s;
    for (Sprite* s : missile) delete s;
    for (Sprite* s : blast) delete s;
    for (Billboard* b : board) delete b;
    for (Model* m : model)
      if (m) NQ_ModelDelete(m);
    NQ_DestroyGraphicsSystem(graph);
    NQ_DestroyModelSystem(models);
  }
  // The initialisers are positional and must follow the field order of BattlePieces. They point to
  // this rig's arrays, so the result must not outlive it.
  battle::BattlePieces Pieces() { return {model, board, sprite, missile, blast, textures}; }
  ProbeSprite* S(uint32_t n) { return static_cast<ProbeSprite*>(sprite[n]); }
  ProbeSprite* Blast(uint32_t n) { return static_cast<ProbeSprite*>(blast[n]); }

  // The draws of model slot n since the last Clear.
  std::vector<const plat::RecordingDevice::DrawCall*> DrawsOf(uint32_t n) const {
    // The pointers collected here lead into dev.draws and go stale once that list is cleared or
    // grows.
    std::vector<const plat::RecordingDevice::DrawCall*> out;
    for (const auto& d : dev.draws) {
      // Draws of other kinds are passed over, and a buffer shorter than one float cannot hold the
      // tag.
      if (d.kind != "DrawIndexedPrimitiveUP" || d.vertices.size() < sizeof(float)) continue;
      float x;
      // The vertices are raw bytes, so the tag is copied out rather than read through a cast
      // pointer. Small whole numbers are exact in a float, so comparing with == is sound.
      std::memcpy(&x, d.vertices.data(), sizeof x);
      if (x == float(n)) out.push_back(&d);
    }
    return out;
  }
  void RenderField(uint32_t menuOpen = 0) {
    dev.Clear();
    field.Render(*core, Pieces(), menuOpen);
  }
  // The graphics system is not asked to render here, so tests look at the log and the sprites' own
  // state, not at device draws.
  void RenderExchange() {
    log.queued.clear();
    exchange.RenderExchangeView(*core, Pieces(), nullptr);
  }
};

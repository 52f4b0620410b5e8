/*
 * Shows a set of meshes under a pulsing light while the keyboard steers the camera.
 * OneTimeSceneInit makes the sprites and billboards; the first unpaused FrameMove loads meshes and
 * textures through LoadAll and moves m_State from 0 to 1, and later frames let StepIntro play the
 * picture's opening. After that step a frame reads the camera keys, places the parts, sets the
 * camera and probes the base mesh under the look target for Render to print. Textures and camera
 * are globals shared by all instances, and DeleteDeviceObjects releases the textures.
 */
#include "frontend/test_view_scene.h"

#include <cmath>
#include <new>

#include "engine/billboard.h"
#include "engine/input.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/clock.h"
#include "ui/system_menu.h"
#include "platform/result.h"

namespace {

using plat::kFail;
constexpr const char* kArchive = "data\\quorvel.vlt";
constexpr const char* kMeshNames[TestViewScene::kMeshCount] = {"00.x", "01.x", "02.x", "03.x",
                                                               "04.x", "05.x", "06.x"};
constexpr float kDegree = 3.14159265358979f / 180.0f;

// Extended keys carry the plain key's code plus 0x80, so arrow Up (0xC8) and keypad 8 (0x48) are
// told apart, as are the two Ctrl keys.
enum : uint8_t {
  kKeyLCtrl = 0x1D,
  kKeyRCtrl = 0x9D,
  kKeyUp = 0xC8,
  kKeyDown = 0xD0,
  kKeyPad2 = 0x50,
  kKeyPad4 = 0x4B,
  kKeyPad5 = 0x4C,
  kKeyPad6 = 0x4D,
  kKeyPad8 = 0x48,
};

TestViewCamera g_camera = {{0, 0, 0}, {0, 300, -105}};
const float kUp[3] = {0, 1, 0};
const float kBillboardPos[3] = {0, 10, 0};
const float kMeshPos[3] = {0, -10, 0};
const float kMeshScale[3] = {20, 3, 20};
plat::Texture* g_texPicture = nullptr;  // image02
plat::Texture* g_texSmall = nullptr;    // obj20: small sprite and ground
plat::Texture* g_texBall = nullptr;     // UnitBall

// Takes the pointer by reference and nulls it, so a second call does nothing and LoadAll's null
// tests see the texture as missing.
void Release(plat::Texture*& t) {
  if (t) NQ_ReleaseTexture(t);
  t = nullptr;
}

}  // namespace

TestViewCamera& TestViewCameraState() { return g_camera; }

// Fails when one allocation fails, but the objects already made stay in their members until
// FinalCleanup deletes them.
uint32_t TestViewScene::OneTimeSceneInit() {
  m_pPicture = new (std::nothrow) Sprite(m_pGraph, 800, 600, 400, 300);
  m_pSmall = new (std::nothrow) Sprite(m_pGraph, 128, 128, 0, 0);
  m_pGround = new (std::nothrow) Billboard(m_pModel);
  m_pBall = new (std::nothrow) Billboard(m_pModel);
  if (!m_pPicture || !m_pSmall || !m_pGround || !m_pBall) return kFail;
  return SceneBase::OneTimeSceneInit();
}

uint32_t TestViewScene::FinalCleanup() {
  delete m_pPicture;
  delete m_pSmall;
  delete m_pGround;
  delete m_pBall;
  m_pPicture = m_pSmall = nullptr;
  m_pGround = m_pBall = nullptr;
  return SceneBase::FinalCleanup();
}

uint32_t TestViewScene::InitDeviceObjects(plat::Device* device) {
  if (m_pPicture) m_pPicture->InitDeviceObjects();
  if (m_pSmall) m_pSmall->InitDeviceObjects();
  if (m_pGround) m_pGround->InitDeviceObjects();
  if (m_pBall) m_pBall->InitDeviceObjects();
  return SceneBase::InitDeviceObjects(device);
}

uint32_t TestViewScene::RestoreDeviceObjects() {
  if (m_pPicture) m_pPicture->RestoreDeviceObjects();
  if (m_pSmall) m_pSmall->RestoreDeviceObjects();
  if (m_pGround) m_pGround->RestoreDeviceObjects();
  if (m_pBall) m_pBall->RestoreDeviceObjects();
  return SceneBase::RestoreDeviceObjects();
}

uint32_t TestViewScene::InvalidateDeviceObjects() {
  if (m_pPicture) m_pPicture->InvalidateDeviceObjects();
  if (m_pSmall) m_pSmall->InvalidateDeviceObjects();
  if (m_pGround) m_pGround->InvalidateDeviceObjects();
  if (m_pBall) m_pBall->InvalidateDeviceObjects();
  return SceneBase::InvalidateDeviceObjects();
}

uint32_t TestViewScene::DeleteDeviceObjects() {
  if (m_pPicture) m_pPicture->DeleteDeviceObjects();
  if (m_pSmall) m_pSmall->DeleteDeviceObjects();
  for (Model*& m : m_pMeshes) {
    if (m) NQ_ModelDelete(m);
    m = nullptr;
  }
  if (m_pBase) NQ_ModelDelete(m_pBase);
  m_pBase = nullptr;
  // The sprites and billboards borrow these; they are drawn no more.
  if (m_pPicture) m_pPicture->SetTexture(nullptr);
  if (m_pSmall) m_pSmall->SetTexture(nullptr);
  if (m_pGround) m_pGround->SetTexture(nullptr);
  if (m_pBall) m_pBall->SetTexture(nullptr);
  Release(g_texPicture);
  // m_pSmall and m_pGround share this texture, so it is released once, after both have let go of
  // it.
  Release(g_texSmall);
  Release(g_texBall);
  return SceneBase::DeleteDeviceObjects();
}

// Needs both sprites and both billboards to exist, which FrameMove checks before the call. After
// kFail m_State stays 0, so the next unpaused frame calls it again.
uint32_t TestViewScene::LoadAll() {
  // A retry after a failed frame makes only what is still missing.
  for (uint32_t i = 0; i < kMeshCount; ++i) {
    if (m_pMeshes[i]) continue;
    Model* m = NQ_ModelCreate();
    if (!m) return kFail;
    // Stored before it is set up, so the scene already owns the model if a later creation fails.
    m_pMeshes[i] = m;
    m->LoadMeshVLT(kMeshNames[i], kArchive);
    m->SetScale(2, 2, 2);
    m->SetVisible(1);
    m->SetLightDiffuse(0, 0, 0, 0);
    m->EnableLight(1);
  }
  if (!m_pBase) {
    m_pBase = NQ_ModelCreate();
    if (!m_pBase) return kFail;
    m_pBase->LoadMesh("data\\test\\base.x");
    m_pBase->SetVisible(1);
  }
  if (!g_texPicture) g_texPicture = EntryTexture("data\\test\\image02.png");
  if (!g_texBall) g_texBall = EntryTexture("data\\test\\UnitBall.png");
  if (!g_texSmall) g_texSmall = EntryTexture("obj20.png", kArchive);

  // The picture fills 800 x 600 of a 1024 x 1024 texture, so U stops at 0.78125 and V at about
  // 0.586.
  const float pu = 800.0f / 1024, pv = 600.0f / 1024;
  m_pPicture->SetTexture(g_texPicture);
  m_pPicture->SetUV(0, 0, 0, pv, pu, 0, pu, pv);
  m_pPicture->SetPosition(400, 300, 0.4f);
  m_pPicture->SetScale(1, 1);
  m_pPicture->Show(1);
  m_pPicture->Show(0);

  m_pSmall->SetTexture(g_texSmall);
  m_pSmall->SetPosition(600, 400, 0.2f);
  m_pSmall->Show(1);

  const float g = 400.0f / 512;
  m_pGround->SetCorners(-20, 0, -20, 20, 0, -20, -20, 0, 20, 20, 0, 20);
  m_pGround->SetTexture(g_texSmall);
  m_pGround->SetUV(0, 0, 0, g, g, 0, g, g);
  m_pGround->SetVisible(1);

  m_pBall->SetCorners(-2, -2, 0, 2, -2, 0, -2, 2, 0, 2, 2, 0);
  m_pBall->SetTexture(g_texBall);
  m_pBall->SetVisible(1);
  return 0;
}

// Runs one state a call: show (1), open (2, two calls), settle at full size (3), then hold and
// hide (4, two calls). State 5 falls to the default, so the picture stays hidden from then on.
void TestViewScene::StepIntro() {
  switch (m_State) {
    case 1:
      m_pPicture->Show(1);
      m_State = 2;
      break;
    case 2: {
      // n = 0 then 1: the picture opens from nothing to full size.
      float n = float(m_IntroCount);
      // At n = 0 the cosine of 180 degrees makes c 0 and the sine is 0 too, so both scales are 0.
      // At n = 1 the angles are 270 and 90 degrees and both scales come out as 1.
      float c = std::cos((90 * n + 180) * kDegree) + 1;
      m_pPicture->SetColour(0xFFFFFFFF);
      m_pPicture->SetScale(std::sin(90 * n * kDegree), c * c * c);
      if (++m_IntroCount >= 2) {
        m_IntroCount = 0;
        m_State = 3;
      }
      break;
    }
    case 3:
      m_pPicture->SetScale(1, 1);
      m_State = 4;
      break;
    case 4:
      if (m_IntroCount == 0) {
        m_pPicture->SetColour(0xFFFFFFFF);
        m_IntroCount = 1;
      } else {
        m_pPicture->SetColour(0x00FFFFFF);
        m_pPicture->Show(0);
        m_IntroCount = 0;
        m_State = 5;
      }
      break;
    default:
      break;
  }
}

// Ctrl chooses what moves: the target over the XZ plane, or the eye's offset from it. Moving the
// target carries the eye along, because FrameMove adds the two. The key tests are independent, so
// opposite keys held together cancel out.
void TestViewScene::CameraKeys() {
  float* t = g_camera.target;
  float* o = g_camera.offset;
  if (NQ_GetKey(kKeyLCtrl, kInputDown) || NQ_GetKey(kKeyRCtrl, kInputDown)) {
    if (NQ_GetKey(kKeyPad6, kInputDown)) t[0] += 1;
    if (NQ_GetKey(kKeyPad4, kInputDown)) t[0] -= 1;
    if (NQ_GetKey(kKeyPad8, kInputDown)) t[2] += 1;
    if (NQ_GetKey(kKeyPad2, kInputDown)) t[2] -= 1;
    if (NQ_GetKey(kKeyPad5, kInputDown)) t[0] = t[2] = 0;
  } else {
    if (NQ_GetKey(kKeyUp, kInputDown)) o[1] -= 0.5f;
    if (NQ_GetKey(kKeyDown, kInputDown)) o[1] += 0.5f;
    if (NQ_GetKey(kKeyPad6, kInputDown)) o[0] += 1;
    if (NQ_GetKey(kKeyPad4, kInputDown)) o[0] -= 1;
    if (NQ_GetKey(kKeyPad8, kInputDown)) o[2] += 1;
    if (NQ_GetKey(kKeyPad2, kInputDown)) o[2] -= 1;
    if (NQ_GetKey(kKeyPad5, kInputDown)) o[0] = 0, o[1] = 70, o[2] = -150;
  }
}

uint32_t TestViewScene::FrameMove() {
  // An open system menu pauses the view; the base still runs.
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  if (!m_pPicture || !m_pSmall || !m_pGround || !m_pBall) return kFail;
  if (m_State == 0) {
    if (LoadAll() != 0) return kFail;
    m_State = 1;
  } else {
    StepIntro();
  }

  CameraKeys();
  m_pGround->SetPosition(kBillboardPos[0], kBillboardPos[1], kBillboardPos[2]);
  m_pBall->SetPosition(kBillboardPos[0], kBillboardPos[1], kBillboardPos[2]);
  for (uint32_t i = 0; i < kMeshCount; ++i) {
    // Counted before the null test, so a missing mesh does not change the pulse's speed. The first
    // frame sees counts 1 to 7, which all divide to 0; Render makes it 8, and the next frame sees
    // 9 to 15, which all divide to 1.
    ++m_PulseCount;
    // Eight counts a frame: one degree a frame, 30 degrees between meshes.
    float v = std::fabs(std::cos(float(m_PulseCount / 8 + 30 * i) * kDegree));
    if (!m_pMeshes[i]) continue;
    // When the count stands for 90 degrees, mesh 0 gets 0 and is at its darkest, while mesh 3, 90
    // degrees ahead, gets 1.
    m_pMeshes[i]->SetLightAmbient(v, v, v, v);
    m_pMeshes[i]->SetPosition(kMeshPos);
    m_pMeshes[i]->SetScaleVec(kMeshScale);
  }
  if (m_pBase) m_pBase->SetPosition(kMeshPos);

  const float* t = g_camera.target;
  float eye[3] = {t[0] + g_camera.offset[0], t[1] + g_camera.offset[1], t[2] + g_camera.offset[2]};
  NQ_SetCamera(eye, t, kUp);

  // Cleared first, so a probe that fails or finds nothing leaves 0 in both debug lines.
  m_PickCount = 0;
  m_PickDist = 0;
  if (m_pBase) {
    ModelPickHit hit{};
    if (m_pBase->Pick(t[0], 400, t[2], 0, -1, 0, &hit, 1, &m_PickCount) == 0 && m_PickCount) m_PickDist = hit.dist;
  }

  m_pPicture->FrameMove();
  m_pSmall->FrameMove();
  m_pGround->FrameMove();
  m_pBall->FrameMove();
  return SceneBase::FrameMove();
}

uint32_t TestViewScene::Render() {
  // The eighth count of a frame. It is added even while the system menu holds FrameMove back, so
  // the pulse then creeps on by one count for each Render.
  ++m_PulseCount;
  const float* t = g_camera.target;
  const float* o = g_camera.offset;
  NQ_DrawDebugText(0, 2, 50, "Mode  : %d", m_State);
  NQ_DrawDebugText(0, 2, 70, "Count : %d", m_IntroCount);
  NQ_DrawDebugText(0, 2, 100, "BG Pos: %f:%f:%f", kMeshPos[0], kMeshPos[1], kMeshPos[2]);
  NQ_DrawDebugText(0, 2, 120, "LookPos: %f:%f:%f", t[0], t[1], t[2]);
  NQ_DrawDebugText(0, 2, 140, "LookRay: %f:%f:%f", o[0], o[1], o[2]);
  NQ_DrawDebugText(0, 2, 160, "IntetNum: %d", m_PickCount);
  NQ_DrawDebugText(0, 2, 180, "IntetDist: %f", m_PickDist);
  NQ_DrawDebugText(0, 2, 200, "timeGetTime: %d", plat::ClockMs());
  NQ_DrawDebugText(0, 2, 220, "Scale: %f:%f:%f", kMeshScale[0], kMeshScale[1], kMeshScale[2]);
  NQ_DrawDebugText(0, 2, 320, "QueryPerformanceFrequency: %d", int(plat::PerfFrequency()));
  NQ_DrawDebugText(0, 2, 340, "QueryPerformanceCounter  : %d", int(plat::PerfCounter()));
  // The test comes before the decrement, so the body sees 6 down to 0 and the unsigned index is
  // never used after it wraps.
  for (uint32_t i = kMeshCount; i-- > 0;)
    if (m_pMeshes[i]) m_pMeshes[i]->Render();
  if (m_pPicture) m_pPicture->Render();
  if (m_pSmall) m_pSmall->Render();
  if (m_pBall) m_pBall->Render();
  if (m_pGround) m_pGround->Render();
  // The base mesh is probed, not drawn.
  return SceneBase::Render();
}

SceneBase* CreateTestViewScene(uint32_t id) { return new (std::nothrow) TestViewScene(id); }
void DestroyTestViewScene(SceneBase* scene) { delete scene; }

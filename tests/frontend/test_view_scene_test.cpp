// Scene 12 against the recording device, in a fixture installation with
// the battle archive's seven meshes and the test files.
#include "frontend/test_view_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/billboard.h"
#include "engine/d3d_mesh.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/xfile_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"

namespace {

// Drives a TestViewScene frame by frame and checks the models, sprites, billboards and camera
// state it leaves, along with the draw calls the device recorded. The fixture writes the archive
// and pictures first, then starts the services and the scene. Each Frame call polls input, moves
// the scene, renders it and advances the manual clock by 16 ms. The scene loads its files in its
// first FrameMove, so the tests that remove files or use up the model registry do so before that.
constexpr uint8_t kLCtrl = 0x1D, kPad5 = 0x4C, kPad6 = 0x4D, kUp = 0xC8;

class TestViewSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "testview");
    dir = m_tmp->Path();
    ASSERT_FALSE(dir.empty());
    plat::MakeDirectory("data");
    plat::MakeDirectory("data\\test");
    kit::VltWriter vlt;
    // Makes the entries 00.x to 06.x, one small box each.
    for (int i = 0; i < 7; ++i) {
      kit::XFrame f;
      f.meshes.push_back(kit::XBox(0.5f, 0.5f, 0.5f));
      vlt.Add("0" + std::to_string(i) + ".x", kit::XTextBytes({f}));
    }
    vlt.Add("obj20.png", kit::SolidPng(400, 400, 0xFF00FF00));
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\quorvel.vlt")));
    kit::XFrame base;
    base.meshes.push_back(kit::XBox(3, 0.25f, 3));
    std::string x = kit::XText({base});
    ASSERT_TRUE(plat::WriteFileAtomic("data\\test\\base.x", x.data(), x.size()));
    std::vector<uint8_t> pic = kit::SolidPng(800, 600, 0xFF102030), ball = kit::SolidPng(64, 64, 0xFFFF8000);
    ASSERT_TRUE(plat::WriteFileAtomic("data\\test\\image02.png", pic.data(), pic.size()));
    ASSERT_TRUE(plat::WriteFileAtomic("data\\test\\UnitBall.png", ball.data(), ball.size()));

    kit::SceneServices::Options o;
    o.textures = 512;
    o.quads = 966;
    // The full-registry test counts on exactly 32 places.
    o.models = 32;
    ASSERT_TRUE(services.Start(o));

    // The camera state lives outside the scene, so keys pressed in one test would otherwise move
    // the camera of the next.
    TestViewCameraState() = {{0, 0, 0}, {0, 300, -105}};
    scene = static_cast<TestViewScene*>(CreateTestViewScene(12));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(services.StartScene(*scene), 0u);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp failed, in which case there may be no scene yet.
    if (scene) {
      kit::SceneServices::StopScene(*scene);
      DestroyTestViewScene(scene);
    }
    // The services stop before the folder holding their files is removed.
    services.Stop();
    m_tmp.reset();
  }
  void Frame() {
    // Comes before FrameMove, so a key set by the test acts in the very next frame.
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(scene->FrameMove(), 0u);
    scene->Render();
    clock.ms += 16;
  }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  kit::SceneServices services;
  // These references bind to members of services, so they must be declared after it.
  plat::ManualClock& clock = services.Clock();
  plat::RecordingDevice& dev = services.dev;
  // A reference to the pointer itself, because the fixture is constructed before services.Start
  // runs; a plain copy would keep the earlier value.
  GraphicsSystem*& graph = services.graph;
  ModelSystem*& models = services.models;
  TestViewScene* scene = nullptr;
};

TEST_F(TestViewSceneTest, FirstFrameLoadsEverythingAndTheIntroRunsToItsEnd) {
  // Taken as a baseline, so textures that belong to the services do not disturb the counts.
  uint32_t texturesBefore = NQ_GetTextureCount();
  Frame();
  EXPECT_EQ(scene->m_State, 1u);
  // Seven archive meshes and the base mesh.
  EXPECT_EQ(models->m_Count, 8u);
  for (Model* m : scene->m_pMeshes) {
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->m_pMesh->SysMemMesh(), nullptr);
    EXPECT_EQ(m->m_bLight, 1u);
    EXPECT_EQ(m->m_Light.diffuse.r, 0);
  }
  ASSERT_NE(scene->m_pBase, nullptr);
  EXPECT_NE(scene->m_pBase->m_pMesh->SysMemMesh(), nullptr);
  EXPECT_EQ(NQ_GetTextureCount(), texturesBefore + 3);
  EXPECT_FALSE(scene->m_pPicture->IsShown());
  EXPECT_TRUE(scene->m_pSmall->IsShown());
  EXPECT_TRUE(scene->m_pGround->IsVisible());
  float c[4][3];
  scene->m_pGround->GetCorners(c[0], c[1], c[2], c[3]);
  EXPECT_EQ(c[1][0], 20);
  EXPECT_EQ(c[1][2], -20);
  // The base mesh's top (0.25) is probed from 400 straight down.
  EXPECT_EQ(scene->m_PickCount, 1u);
  EXPECT_NEAR(scene->m_PickDist, 399.75f, 1e-3f);

  Frame();  // 1: shown
  EXPECT_TRUE(scene->m_pPicture->IsShown());
  Frame();  // 2, n = 0: scale (0, 0)
  float sx, sy;
  scene->m_pPicture->GetScale(&sx, &sy);
  EXPECT_NEAR(sx, 0, 1e-6f);
  EXPECT_NEAR(sy, 0, 1e-6f);
  Frame();  // 2, n = 1: scale (1, 1)
  scene->m_pPicture->GetScale(&sx, &sy);
  EXPECT_NEAR(sx, 1, 1e-6f);
  EXPECT_NEAR(sy, 1, 1e-6f);
  EXPECT_EQ(scene->m_State, 3u);
  Frame();  // 3
  Frame();  // 4: opaque for one frame
  EXPECT_EQ(scene->m_State, 4u);
  Frame();  // then transparent white and hidden
  EXPECT_EQ(scene->m_State, 5u);
  EXPECT_FALSE(scene->m_pPicture->IsShown());
  uint32_t cs[4];
  scene->m_pPicture->GetColours(&cs[0], &cs[1], &cs[2], &cs[3]);
  EXPECT_EQ(cs[0], 0x00FFFFFFu);
  // State 5 is the end of the intro, so one more frame must not leave it.
  Frame();
  EXPECT_EQ(scene->m_State, 5u);

  // Deleting the device objects deletes the eight meshes and gives the
  // three textures back.
  scene->InvalidateDeviceObjects();
  scene->DeleteDeviceObjects();
  EXPECT_EQ(models->m_Count, 0u);
  EXPECT_EQ(NQ_GetTextureCount(), texturesBefore);
}

TEST_F(TestViewSceneTest, MeshesPulseOneDegreeAFrameThirtyApart) {
  Frame();
  Frame();
  // Ambient red holds the absolute cosine, so acos gives only 0 to 90 degrees. Larger angles fold
  // back, which is why the steps below are measured on meshes 0 and 1.
  auto angle = [&](int i) { return std::acos(scene->m_pMeshes[i]->m_Light.ambient.r) * 180 / 3.14159265; };
  // Frame 2: the counter stood at 8 and mesh i saw 8 + i + 1.
  for (int i = 0; i < 7; ++i) {
    // The division by 8 is a whole-number one. Mesh 0 gets 9 / 8 = 1 degree, mesh 1 gets 10 / 8 +
    // 30 = 31 and mesh 6 gets 15 / 8 + 180 = 181, so all seven share the same step within a frame.
    double want = std::fabs(std::cos(((8 + i + 1) / 8 + 30 * i) * 3.14159265 / 180));
    EXPECT_NEAR(scene->m_pMeshes[i]->m_Light.ambient.r, want, 1e-5) << i;
  }
  double a0 = angle(0);
  Frame();
  EXPECT_NEAR(angle(0) - a0, 1, 1e-3);
  EXPECT_NEAR(angle(1) - angle(0), 30, 1e-3);
  // Every mesh stands at (0, -10, 0) with scale (20, 3, 20).
  EXPECT_EQ(scene->m_pMeshes[3]->m_Pos[1], -10);
  EXPECT_EQ(scene->m_pMeshes[3]->m_Scale[0], 20);
  EXPECT_EQ(scene->m_pMeshes[3]->m_Scale[1], 3);
}

TEST_F(TestViewSceneTest, DrawsMeshesSixToZeroThenBallThenGround) {
  Frame();
  // Drops the draws of the loading frame, so the counts cover a single Render.
  dev.Clear();
  scene->Render();
  std::vector<const plat::RecordingDevice::DrawCall*> meshes, boards;
  for (const auto& d : dev.draws) {
    if (d.kind == "DrawIndexedPrimitiveUP") meshes.push_back(&d);
    else if (d.fvf == Billboard::kFvf) boards.push_back(&d);
  }
  ASSERT_EQ(meshes.size(), 7u);  // the base mesh is not drawn
  ASSERT_EQ(boards.size(), 2u);
  // The ball (corners in x and y) before the ground (flat in x and z).
  const BillboardVertex* first = reinterpret_cast<const BillboardVertex*>(boards[0]->vertices.data());
  EXPECT_EQ(first[0].z, 0);
  EXPECT_EQ(first[0].y, -2);
  // Meshes were drawn before both billboards.
  EXPECT_LT(meshes.back(), boards[0]);
}

TEST_F(TestViewSceneTest, CameraKeys) {
  Frame();
  auto& cam = TestViewCameraState();
  plat::Input().keys[kUp] = 0x80;
  Frame();
  Frame();
  // Two held frames take 2 * 0.5 from the starting 300.
  EXPECT_FLOAT_EQ(cam.offset[1], 299);  // held: 0.5 a frame
  plat::Input().keys[kUp] = 0;
  plat::Input().keys[kPad6] = 0x80;
  Frame();
  EXPECT_FLOAT_EQ(cam.offset[0], 1);
  plat::Input().keys[kLCtrl] = 0x80;
  Frame();  // with Ctrl keypad 6 moves the target instead
  EXPECT_FLOAT_EQ(cam.target[0], 1);
  EXPECT_FLOAT_EQ(cam.offset[0], 1);
  plat::Input().keys[kPad6] = 0;
  plat::Input().keys[kPad5] = 0x80;
  Frame();
  // With Ctrl, keypad 5 resets the target; the offset has its own reset without Ctrl.
  EXPECT_FLOAT_EQ(cam.target[0], 0);
  plat::Input().keys[kLCtrl] = 0;
  Frame();
  // Keypad 5 alone: (0, 70, -150), not the starting (0, 300, -105).
  EXPECT_FLOAT_EQ(cam.offset[0], 0);
  EXPECT_FLOAT_EQ(cam.offset[1], 70);
  EXPECT_FLOAT_EQ(cam.offset[2], -150);
  // The view follows: the eye is target + offset.
  plat::Matrix view;
  dev.GetTransform(plat::Transform::View, &view);
  float ex = 0, ey = 70, ez = -150;
  // The view matrix moves the eye to the origin, so its depth there must be 0. The target is back
  // at zero, so the eye equals the offset.
  EXPECT_NEAR(ex * view.m[0][2] + ey * view.m[1][2] + ez * view.m[2][2] + view.m[3][2], 0, 1e-3f);
}

TEST_F(TestViewSceneTest, MissingFilesStillRun) {
  // SetUp has already started the scene, but its files are not read until the first frame.
  std::system(("rm -rf '" + dir + "/data'").c_str());
  Frame();
  EXPECT_EQ(scene->m_State, 1u);
  EXPECT_EQ(scene->m_pMeshes[0]->m_pMesh->SysMemMesh(), nullptr);
  // Nine frames in all; the intro with its files present reaches state 5 on the seventh.
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(scene->m_State, 5u);
}

TEST_F(TestViewSceneTest, FullRegistryFailsTheFrameWithoutLeaking) {
  std::vector<Model*> taken;
  // Leaves 2 of the 32 places, while the scene needs 8.
  for (int i = 0; i < 30; ++i) taken.push_back(NQ_ModelCreate());
  EXPECT_EQ(scene->FrameMove(), 0x80004005u);
  // The two models made before the failure stay with the scene for the next try.
  EXPECT_EQ(models->m_Count, 32u);
  NQ_ModelDelete(taken.back());
  taken.pop_back();
  NQ_ModelDelete(taken.back());
  taken.pop_back();
  // The retry makes only what is missing.
  EXPECT_EQ(scene->FrameMove(), 0x80004005u);
  for (int i = 0; i < 6; ++i) {
    NQ_ModelDelete(taken.back());
    taken.pop_back();
  }
  // Six more places are free and the scene lacks four, so this try succeeds.
  EXPECT_EQ(scene->FrameMove(), 0u);
  // 22 are still taken, so the total is 30. Models made twice by the retries would push it higher.
  EXPECT_EQ(models->m_Count, 8u + taken.size());
  for (Model* m : taken) NQ_ModelDelete(m);
}

}  // namespace

// The set-up shared by the tests that draw models on the real OpenGL
// device and read the frame back: the 800 x 600 window, the device with
// the application's render state, a model system, and one frame drawn on
// black. Header only: the kit library links no game code.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model_system.h"
#include "platform/gfx_device.h"
#include "platform/window.h"

namespace kit {

class GlModelFixture : public ::testing::Test {
protected:
  // Skips the test when there is no OpenGL context.
  void OpenModelDevice(const char* title) {
    static bool window = plat::MainWindow().Create(title, 800, 600, false);
    plat::Device* d = nullptr;
    if (!window || plat::Failed(plat::CreateGlDevice(&d))) GTEST_SKIP() << "no OpenGL context";
    dev.reset(d);
    // The application's render state.
    dev->SetRenderState(plat::RS::CullMode, plat::kCullNone);
    dev->SetRenderState(plat::RS::Ambient, 0xFF0F0F0F);
    dev->SetRenderState(plat::RS::DitherEnable, 0);
    sys = NQ_CreateModelSystem(32);
    sys->InitDeviceObjects(dev.get());
    sys->RestoreDeviceObjects();
  }
  void TearDown() override {
    if (sys) NQ_DestroyModelSystem(sys);
  }
  // One frame on black, presented and read back.
  std::vector<uint32_t> Frame(const std::function<void()>& draw) {
    dev->Clear(0xFF000000, 1.0f, true, true);
    dev->BeginScene();
    draw();
    dev->EndScene();
    dev->Present();
    std::vector<uint32_t> px;
    EXPECT_TRUE(dev->ReadPixels(px));
    return px;
  }
  static int Chan(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

  std::unique_ptr<plat::Device> dev;
  ModelSystem* sys = nullptr;
};

}  // namespace kit

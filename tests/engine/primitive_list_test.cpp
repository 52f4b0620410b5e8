/*
 * Checks a list of triangles and quads against a recording device, which keeps each draw call with
 * its vertices and states. Records are added, changed through the list by their pointers, and then
 * drawn together by one render call. The device must be given and its objects restored before
 * drawing, and invalidating them makes drawing fail until they are restored. The second test
 * covers calls that must fail without harm to the list.
 */
#include "engine/primitive_list.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace {

TEST(PrimitiveList, DrawsVisibleRecordsInOrderAndRestoresStates) {
  plat::RecordingDevice dev;
  PrimitiveList* list = NQ_CreatePrimitiveList(16);
  ASSERT_NE(list, nullptr);
  list->InitDeviceObjects(&dev);
  ASSERT_EQ(list->RestoreDeviceObjects(), plat::kOk);
  PrimitiveRecord* tri = list->AddTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0);
  PrimitiveRecord* quad = list->AddQuad(0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0);
  PrimitiveRecord* hidden = list->AddQuad(0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0);
  ASSERT_TRUE(tri && quad && hidden);
  list->SetVisible(hidden, 0);
  list->SetTranslation(quad, 3, 4, 5);
  list->SetColour(tri, 0x80112233);
  const float uv[8] = {0, 0, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f};
  list->SetUV(quad, uv);
  // These two values differ from what the list draws with or may set, so the checks at the end can
  // tell restored states from untouched defaults.
  dev.SetRenderState(plat::RS::AlphaBlendEnable, 0);
  dev.SetRenderState(plat::RS::DestBlend, plat::kBlendOne);
  dev.Clear();
  ASSERT_EQ(list->Render(), plat::kOk);
  // Three records but two draws: the hidden quad leaves no call, and the others keep the order in
  // which they were added.
  ASSERT_EQ(dev.draws.size(), 2u);
  EXPECT_EQ(dev.draws[0].primCount, 1u);
  EXPECT_EQ(dev.draws[0].State(plat::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(dev.draws[0].fvf, 0x142u);
  EXPECT_EQ(dev.draws[1].primCount, 2u);
  EXPECT_EQ(dev.draws[1].type, plat::Prim::TriangleStrip);
  // Translation sits in the fourth row of the matrix, so [3][1] is the y of (3, 4, 5).
  EXPECT_FLOAT_EQ(dev.draws[1].world.m[3][1], 4);
  const PrimitiveVertex* v0 = reinterpret_cast<const PrimitiveVertex*>(dev.draws[0].vertices.data());
  EXPECT_EQ(v0[2].colour, 0x80112233u);
  const PrimitiveVertex* v1 = reinterpret_cast<const PrimitiveVertex*>(dev.draws[1].vertices.data());
  // The array holds u, v pairs by vertex, so the u of vertex 3 is uv[6].
  EXPECT_FLOAT_EQ(v1[3].u, 0.5f);
  // The states from before the list drew are back.
  EXPECT_EQ(dev.GetRenderState(plat::RS::AlphaBlendEnable), 0u);
  EXPECT_EQ(dev.GetRenderState(plat::RS::DestBlend), uint32_t(plat::kBlendOne));

  list->InvalidateDeviceObjects();
  EXPECT_EQ(list->Render(), plat::kFail);
  EXPECT_EQ(dev.LiveVertexBuffers(), 0);
  NQ_DestroyPrimitiveList(list);
}

TEST(PrimitiveList, NullRecordsAndMissingTexturesFail) {
  plat::RecordingDevice dev;
  PrimitiveList list(8);
  list.InitDeviceObjects(&dev);
  EXPECT_EQ(list.SetVisible(nullptr, 1), plat::kFail);
  EXPECT_EQ(list.SetUV(nullptr, nullptr), plat::kFail);
  PrimitiveRecord* r = list.AddTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0);
  EXPECT_EQ(list.LoadTexture(r, "no\\such.png"), plat::kFail);
  EXPECT_EQ(list.LoadTextureVLT(r, "no.png", "data\\none.vlt"), plat::kFail);
  list.DeleteDeviceObjects();
  EXPECT_EQ(list.m_pFirst, nullptr);
}

}  // namespace

// The pool behind quads and sprites: slots never overlap, stay aligned,
// come back for reuse, and objects of other sizes (derived sprites) go to
// the heap and back there. Under AddressSanitizer the pool hands out heap
// memory (so lifetime faults are still reported) and owns nothing.
#include "engine/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/graphics_system.h"
#include "engine/sprite.h"

namespace {

// A pool of its own (its own slot size), so other tests' objects do not mix in.
using TestPool = BlockPool<72, 16>;

TEST(BlockPool, SlotsAreDistinctAlignedAndReusedAcrossBlocks) {
  std::vector<void*> taken;
  for (int i = 0; i < 100; ++i) {  // more than six blocks
    void* p = TestPool::Take();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(TestPool::Owns(p), TestPool::kPooled);
    taken.push_back(p);
  }
  std::vector<uintptr_t> sorted;
  for (void* p : taken) sorted.push_back(reinterpret_cast<uintptr_t>(p));
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], 72u) << "slots overlap";
  // Every slot written whole, then all given back in a mixed order.
  for (size_t i = 0; i < taken.size(); ++i) std::fill_n(static_cast<unsigned char*>(taken[i]), 72, uint8_t(i));
  for (size_t i = 0; i < taken.size(); i += 2) TestPool::Give(taken[i]);
  for (size_t i = 1; i < taken.size(); i += 2) TestPool::Give(taken[i]);
  // Taking as many again reuses exactly those slots: nothing leaks, nothing new.
  std::set<void*> first(taken.begin(), taken.end()), again;
  for (size_t i = 0; i < taken.size(); ++i) again.insert(TestPool::Take());
  if (TestPool::kPooled) {
    EXPECT_EQ(again, first);
  }
  for (void* p : again) TestPool::Give(p);
  int local = 0;
  EXPECT_FALSE(TestPool::Owns(&local));
}

class WideSprite : public Sprite {
public:
  using Sprite::Sprite;
  uint8_t extra[300] = {};
};

TEST(BlockPool, PlainSpritesAndQuadsComeFromPoolsAndDerivedSpritesFromTheHeap) {
  GraphicsSystem* g = NQ_CreateGraphicsSystem(16);
  ASSERT_NE(g, nullptr);
  std::vector<std::unique_ptr<Sprite>> sprites;
  for (int i = 0; i < 600; ++i) {
    if (i % 3 == 0)
      sprites.emplace_back(new WideSprite(g, 8, 8, 0, 0));
    else
      sprites.emplace_back(new (std::nothrow) Sprite(g, 8, 8, 0, 0));
    ASSERT_NE(sprites.back(), nullptr);
    ASSERT_NE(sprites.back()->GetQuad(), nullptr);
    EXPECT_STREQ(sprites.back()->FileName(), "");
  }
  for (size_t i = 0; i < sprites.size(); ++i) {
    EXPECT_EQ(BlockPool<sizeof(Sprite)>::Owns(sprites[i].get()), i % 3 != 0 && BlockPool<sizeof(Sprite)>::kPooled);
    EXPECT_EQ(BlockPool<sizeof(SpriteQuad)>::Owns(sprites[i]->GetQuad()), BlockPool<sizeof(SpriteQuad)>::kPooled);
  }
  std::set<const void*> seen;
  for (auto& s : sprites) {
    EXPECT_TRUE(seen.insert(s.get()).second);
    EXPECT_TRUE(seen.insert(s->GetQuad()).second);
  }
  // Freed out of order, made again: the same slots serve the new ones.
  for (size_t i = 0; i < sprites.size(); i += 2) sprites[i].reset();
  for (size_t i = 0; i < sprites.size(); i += 2) sprites[i].reset(new (std::nothrow) Sprite(g, 4, 4, 0, 0));
  for (auto& s : sprites) ASSERT_NE(s->GetQuad(), nullptr);
  sprites.clear();
  NQ_DestroyGraphicsSystem(g);
}

}  // namespace

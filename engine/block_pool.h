// A process-wide pool of equal-sized memory slots for objects that come
// and go by the hundred with every screen (quads, sprites): slots are cut
// from blocks that are kept for reuse, so making a screen's sprites again
// costs neither the allocator nor fresh pages. Single-threaded, as the
// drawing code is.
#pragma once
#include <cstddef>
#include <new>

// Under AddressSanitizer every slot is its own heap allocation, so that a
// use after free or a double free of a sprite or quad is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define VARROW_POOL_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARROW_POOL_ON_HEAP 1
#endif
#endif

template <size_t SlotSize, size_t SlotsPerBlock = 256>
class BlockPool {
public:
  static constexpr size_t kSlotSize = SlotSize;
#ifdef VARROW_POOL_ON_HEAP
  static constexpr bool kPooled = false;
  static void* Take() noexcept { return ::operator new(SlotSize, std::nothrow); }
  static void Give(void* p) noexcept { ::operator delete(p); }
  static bool Owns(const void*) noexcept { return false; }  // what it hands out is the heap's
#else
  static constexpr bool kPooled = true;

  // Null when memory runs out.
  static void* Take() noexcept {
    if (!s_free && !Grow()) return nullptr;
    Slot* s = s_free;
    s_free = s->next;
    return s;
  }
  static void Give(void* p) noexcept {
    if (!p) return;
    Slot* s = static_cast<Slot*>(p);
    s->next = s_free;
    s_free = s;
  }

  // Whether p is a slot of this pool (objects of other sizes come from
  // the heap and go back there).
  static bool Owns(const void* p) noexcept {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (const Block* b = s_blocks; b; b = b->next) {
      const unsigned char* first = reinterpret_cast<const unsigned char*>(b->slots);
      if (c >= first && c < first + sizeof(b->slots)) return true;
    }
    return false;
  }

private:
  union Slot {
    Slot* next;
    alignas(std::max_align_t) unsigned char bytes[SlotSize];
  };
  struct Block {
    Block* next;
    Slot slots[SlotsPerBlock];
  };
  static bool Grow() noexcept {
    Block* b = static_cast<Block*>(::operator new(sizeof(Block), std::nothrow));
    if (!b) return false;
    b->next = s_blocks;  // kept reachable for the life of the process
    s_blocks = b;
    for (size_t i = SlotsPerBlock; i-- > 0;) {
      b->slots[i].next = s_free;
      s_free = &b->slots[i];
    }
    return true;
  }
  static inline Slot* s_free = nullptr;
  static inline Block* s_blocks = nullptr;
#endif
};

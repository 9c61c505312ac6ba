// Storage for many small objects of one size in blocks of a few hundred, with a free list. The
// scheduler's timers, the action manager's per-target records and the actions themselves live here:
// a scene of many thousands of nodes makes and frees one of each per node, and from blocks they sit
// side by side instead of scattered through the heap, and freeing them never walks the heap's own
// lists. PlacePool hands out raw places of one size; ObjectPool constructs and destructs objects of
// one type in them. The memory returns to the pool, never to the heap, until the pool itself goes.
// Every object must be destroyed before the pool. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

class PlacePool {
 public:
  // Places of `size` bytes (at least a pointer's), each aligned as max_align_t. Blocks start on a
  // cache line, so places whose size is a multiple of one each start a line of their own.
  explicit PlacePool(size_t size, size_t perBlock = 256)
      : stride_((std::max(size, sizeof(void*)) + kAlign - 1) / kAlign * kAlign),
        perBlock_(perBlock) {}
  PlacePool(const PlacePool&) = delete;
  PlacePool& operator=(const PlacePool&) = delete;

  void* take() {
    if (!free_) addBlock();
    Place* p = free_;
    free_ = p->next;
    return p;
  }
  // The place taken last is the next handed out.
  void give(void* place) {
    auto* p = static_cast<Place*>(place);
    p->next = free_;
    free_ = p;
  }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr std::align_val_t kBlockAlign{64};
  struct Place {
    Place* next;
  };
  struct FreeBlock {
    void operator()(unsigned char* block) const { ::operator delete(block, kBlockAlign); }
  };

  void addBlock() {
    auto* block = static_cast<unsigned char*>(::operator new(stride_* perBlock_, kBlockAlign));
    blocks_.emplace_back(block);
    // Threaded back to front, so the block is handed out in address order.
    for (size_t i = perBlock_; i-- > 0;) give(block + i * stride_);
  }

  size_t stride_;
  size_t perBlock_;
  std::vector<std::unique_ptr<unsigned char, FreeBlock>> blocks_;
  Place* free_ = nullptr;
};

template <class T, size_t kPerBlock = 256>
class ObjectPool {
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types need their own pool");

 public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  template <class... Args>
  T* make(Args&&... args) {
    return ::new (places_.take()) T(std::forward<Args>(args)...);
  }

  void destroy(T* object) {
    if (!object) return;
    object->~T();
    places_.give(object);
  }

 private:
  PlacePool places_{sizeof(T), kPerBlock};
};

}  // namespace eng

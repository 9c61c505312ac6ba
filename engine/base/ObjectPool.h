// Storage for many small objects of one type in blocks of a few hundred, with a free list. The
// scheduler's timers and the action manager's per-target records live here: a scene of many
// thousands of nodes makes and frees one of each per node, and from blocks they sit side by side
// instead of scattered through the heap, and freeing them never walks the heap's own lists.
// make() constructs, destroy() destructs; the memory returns to the pool, never to the heap, until
// the pool itself goes. Every object must be destroyed before the pool. Not thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

template <class T, size_t kPerBlock = 256>
class ObjectPool {
 public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  template <class... Args>
  T* make(Args&&... args) {
    if (!free_) addBlock();
    Place* p = free_;
    free_ = p->next;
    return ::new (static_cast<void*>(p->bytes)) T(std::forward<Args>(args)...);
  }

  void destroy(T* object) {
    if (!object) return;
    object->~T();
    auto* p = reinterpret_cast<Place*>(object);
    p->next = free_;
    free_ = p;
  }

 private:
  union Place {
    Place* next;
    alignas(T) unsigned char bytes[sizeof(T)];
  };

  void addBlock() {
    blocks_.push_back(std::make_unique<Place[]>(kPerBlock));
    Place* block = blocks_.back().get();
    // Threaded back to front, so the block is handed out in address order.
    for (size_t i = kPerBlock; i-- > 0;) {
      block[i].next = free_;
      free_ = &block[i];
    }
  }

  std::vector<std::unique_ptr<Place[]>> blocks_;
  Place* free_ = nullptr;
};

}  // namespace eng

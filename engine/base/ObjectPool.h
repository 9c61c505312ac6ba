// Storage for many small objects in blocks, with a free list. The scheduler's timers, the action
// manager's per-target records, the actions and the nodes themselves live here: a scene of many
// thousands of nodes makes and frees several objects per node, and from blocks they sit side by
// side instead of scattered through the heap, and freeing them never walks the heap's own lists nor
// gives pages back to the system in the middle of a scene's exit.
//
// PlacePool hands out raw places of one size; ObjectPool constructs and destructs objects of one
// type in them; SizedPlaces keeps one PlacePool per size step, for a class hierarchy's operator
// new. A pool's blocks double in size up to huge blocks (takeBlock), so a pool of a few places
// stays small and a pool of a hundred thousand sits on few pages. The memory returns to the pool,
// never to the heap, until the pool itself goes. Every object must be destroyed before its pool.
// Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

// The size of the largest blocks: they are aligned to it and, where the system offers it (Linux
// transparent huge pages), backed by one huge page each, which saves the page walks of passes over
// many megabytes. Under the address sanitizer every block comes from the plain heap.
constexpr size_t kHugeBlock = size_t{2} << 20;
// Memory for a block of `bytes` (a multiple of 64), aligned to 64, and to kHugeBlock from that
// size on. giveBlock takes the same size back.
void* takeBlock(size_t bytes);
void giveBlock(void* block, size_t bytes);

class PlacePool {
 public:
  // Places of `size` bytes (at least a pointer's), each aligned as max_align_t; the first block
  // holds `perBlock` places. Blocks start on a cache line, so places whose size is a multiple of
  // one each start a line of their own.
  explicit PlacePool(size_t size, size_t perBlock = 256)
      : stride_((std::max(size, sizeof(void*)) + kAlign - 1) / kAlign * kAlign),
        perBlock_(std::max<size_t>(perBlock, 1)) {}
  PlacePool(const PlacePool&) = delete;
  PlacePool& operator=(const PlacePool&) = delete;
  ~PlacePool() {
    for (const Block& b : blocks_) giveBlock(b.memory, b.bytes);
  }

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

  // Places held in blocks, taken or free.
  size_t capacity() const { return capacity_; }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  struct Place {
    Place* next;
  };
  struct Block {
    void* memory;
    size_t bytes;
  };

  // Twice the places held so far, until the pool holds a quarter of a huge block; huge blocks then.
  size_t nextBlockBytes() const {
    size_t bytes = stride_ * (capacity_ == 0 ? perBlock_ : capacity_);
    if (capacity_ != 0 && stride_ * capacity_ >= kHugeBlock / 4) bytes = kHugeBlock;
    return std::max((bytes + 63) / 64 * 64, (stride_ + 63) / 64 * 64);
  }

  void addBlock() {
    const size_t bytes = nextBlockBytes();
    auto* block = static_cast<unsigned char*>(takeBlock(bytes));
    blocks_.push_back({block, bytes});
    const size_t places = bytes / stride_;
    capacity_ += places;
    // Threaded back to front, so the block is handed out in address order.
    for (size_t i = places; i-- > 0;) give(block + i * stride_);
  }

  size_t stride_;
  size_t perBlock_;
  size_t capacity_ = 0;
  std::vector<Block> blocks_;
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

  size_t capacity() const { return places_.capacity(); }

 private:
  PlacePool places_{sizeof(T), kPerBlock};
};

// Places for objects of a class hierarchy, by size in steps of 16 bytes up to `largest`; larger
// objects (and, under the address sanitizer, which must see each object's own allocation to catch a
// use after release, every object) come from the heap. A step's pool is made on its first use.
class SizedPlaces {
 public:
  explicit SizedPlaces(size_t largest);
  SizedPlaces(const SizedPlaces&) = delete;
  SizedPlaces& operator=(const SizedPlaces&) = delete;
  ~SizedPlaces();

  void* take(size_t size);
  // `size` is the one the place was taken with.
  void give(void* place, size_t size);

 private:
  PlacePool* poolFor(size_t size);

  std::vector<std::unique_ptr<PlacePool>> pools_;
};

// A base that gives a class hierarchy (Hierarchy, its root) operator new and delete from places of
// its own, kept by size up to `kLargest` bytes. The places are never destroyed: an object held by a
// static may be released after the statics of any file.
template <class Hierarchy, size_t kLargest>
class PooledBySize {
 public:
  static void* operator new(size_t size) { return places().take(size); }
  static void operator delete(void* place, size_t size) { places().give(place, size); }

 private:
  static SizedPlaces& places() {
    static auto* places = new SizedPlaces(kLargest);
    return *places;
  }
};

}  // namespace eng

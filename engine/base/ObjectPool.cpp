/*
 * Supplies the memory under the object pools: blocks from the heap or from huge-page mappings, and
 * small places sorted by size into pools made on demand. Neither layer records sizes, so the size
 * given at release decides where memory goes back and must match the one it was taken with.
 */
#include "base/ObjectPool.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// Makes poolFor return null for every size, so each object is its own heap allocation.
#define ENG_POOLS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENG_POOLS_FROM_HEAP 1
#endif
#endif

#if !defined(ENG_POOLS_FROM_HEAP) && defined(__linux__)
#include <sys/mman.h>
#define ENG_HUGE_BLOCKS_MAPPED 1
#endif

namespace eng {

namespace {

constexpr size_t kSizeStep = 16;
constexpr std::align_val_t kLineAlign{64};

// Works for any positive step, not just powers of two: 17 with step 16 gives 32.
size_t roundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

#ifdef ENG_HUGE_BLOCKS_MAPPED
// A mapping of whole huge blocks starting on a huge-block boundary: map one block more than asked,
// unmap the ends that stick out, and ask for huge pages (a hint: without them it stays small
// pages).
void* mapHuge(size_t bytes) {
  // mmap promises only page alignment, hence the spare block. For 2 MiB landing at 3 MiB, the span
  // is 3 to 7, the kept part 4 to 6, and both ends are unmapped.
  const size_t span = bytes + kHugeBlock;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<unsigned char*>(raw);
  auto* aligned =
      reinterpret_cast<unsigned char*>(roundUp(reinterpret_cast<uintptr_t>(start), kHugeBlock));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  unsigned char* end = aligned + bytes;
  if (end < start + span) munmap(end, static_cast<size_t>(start + span - end));
#ifdef MADV_HUGEPAGE
  madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
  return aligned;
}
#endif

}  // namespace

void* takeBlock(size_t bytes) {
  // giveBlock repeats this size test, so the two thresholds must stay equal.
  if (bytes < kHugeBlock) return ::operator new(bytes, kLineAlign);
#ifdef ENG_HUGE_BLOCKS_MAPPED
  return mapHuge(roundUp(bytes, kHugeBlock));
#else
  return ::operator new (bytes, std::align_val_t{kHugeBlock});
#endif
}

void giveBlock(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kHugeBlock) {
    ::operator delete(block, kLineAlign);
    return;
  }
#ifdef ENG_HUGE_BLOCKS_MAPPED
  // Rounds as takeBlock did, so a 3 MiB request frees the full 4 MiB mapped for it.
  munmap(block, roundUp(bytes, kHugeBlock));
#else
  ::operator delete (block, std::align_val_t{kHugeBlock});
#endif
}

// One slot per step, empty until used: a largest of 100 rounds to 112 and gives 7 slots.
SizedPlaces::SizedPlaces(size_t largest) : pools_(roundUp(largest, kSizeStep) / kSizeStep) {}

SizedPlaces::~SizedPlaces() = default;

PlacePool* SizedPlaces::poolFor(size_t size) {
#ifdef ENG_POOLS_FROM_HEAP
  (void)size;
  return nullptr;
#else
  // Zero is turned away here because size - 1 below would wrap around.
  if (size == 0 || size > pools_.size() * kSizeStep) return nullptr;
  // Size 16 maps to slot 0, and 17 to slot 1, whose places are 32 bytes.
  const size_t index = (size - 1) / kSizeStep;
  std::unique_ptr<PlacePool>& pool = pools_[index];
  if (!pool) pool = std::make_unique<PlacePool>((index + 1) * kSizeStep);
  return pool.get();
#endif
}

void* SizedPlaces::take(size_t size) {
  PlacePool* pool = poolFor(size);
  return pool ? pool->take() : ::operator new(size);
}

void SizedPlaces::give(void* place, size_t size) {
  if (!place) return;
  // The same lookup as in take; a size from another step would put the place on the wrong pool's
  // free list.
  if (PlacePool* pool = poolFor(size)) {
    pool->give(place);
  } else {
    ::operator delete(place);
  }
}

}  // namespace eng

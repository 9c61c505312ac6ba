#include "actions/Action.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/ObjectPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENG_ACTIONS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENG_ACTIONS_FROM_HEAP 1
#endif
#endif

namespace eng {

namespace {

#ifndef ENG_ACTIONS_FROM_HEAP
constexpr size_t kSizeStep = 16;
constexpr size_t kLargestPooled = 256;
#endif

// The pool for actions of `size` bytes, or null for larger ones (and under the address sanitizer,
// which must see each action's own allocation to catch a use after release).
PlacePool* placesFor(size_t size) {
#ifdef ENG_ACTIONS_FROM_HEAP
  (void)size;
  return nullptr;
#else
  if (size == 0 || size > kLargestPooled) return nullptr;
  // Never destroyed: an action held by a static may be released after the statics of this file.
  using Pools = std::array<std::unique_ptr<PlacePool>, kLargestPooled / kSizeStep>;
  static auto* pools = new Pools();
  const size_t index = (size - 1) / kSizeStep;
  std::unique_ptr<PlacePool>& pool = (*pools)[index];
  if (!pool) pool = std::make_unique<PlacePool>((index + 1) * kSizeStep);
  return pool.get();
#endif
}

}  // namespace

void* Action::operator new(size_t size) {
  PlacePool* pool = placesFor(size);
  return pool ? pool->take() : ::operator new(size);
}

void Action::operator delete(void* place, size_t size) {
  if (!place) return;
  if (PlacePool* pool = placesFor(size)) {
    pool->give(place);
  } else {
    ::operator delete(place);
  }
}

void Action::startWithTarget(Node* target) { originalTarget_ = target_ = target; }

void Action::stop() { target_ = nullptr; }

ActionInterval::ActionInterval(float duration) { duration_ = std::max(0.0f, duration); }

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
  stepped_ = false;
}

void ActionInterval::step(float dt) {
  stepped_ = true;
  elapsed_ += dt;
  update(duration_ <= 0 ? 1.0f : std::min(1.0f, elapsed_ / duration_));
}

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float dt) {
  (void)dt;
  done_ = true;
  update(1);
}

}  // namespace eng

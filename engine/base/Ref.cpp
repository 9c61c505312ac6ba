#include "base/Ref.h"

#include <cassert>

namespace eng {

namespace {
std::atomic<int64_t> g_live{0};
std::vector<Ref*>& pool() {
  static std::vector<Ref*> objects;
  return objects;
}
}  // namespace

Ref::Ref() { g_live.fetch_add(1, std::memory_order_relaxed); }

Ref::~Ref() {
  if (weak_) weak_->object.store(nullptr);
  g_live.fetch_sub(1, std::memory_order_relaxed);
}

void Ref::retain() {
  assert(count_.load() > 0);
  count_.fetch_add(1, std::memory_order_relaxed);
}

void Ref::release() {
  const int before = count_.fetch_sub(1, std::memory_order_acq_rel);
  assert(before > 0);
  if (before == 1) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::add(this);
  return this;
}

int64_t Ref::liveObjects() { return g_live.load(); }

std::shared_ptr<detail::WeakControl> Ref::weakControl() {
  if (!weak_) {
    weak_ = std::make_shared<detail::WeakControl>();
    weak_->object.store(this);
  }
  return weak_;
}

void AutoreleasePool::add(Ref* object) { pool().push_back(object); }

void AutoreleasePool::drain() {
  // Releasing can autorelease more objects (a destructor dropping its children); those go to the
  // next frame's drain, as they would in a fresh pool.
  std::vector<Ref*> batch;
  batch.swap(pool());
  for (Ref* object : batch) object->release();
}

size_t AutoreleasePool::pending() { return pool().size(); }

}  // namespace eng

// Reference-counted base of every engine object, the per-frame autorelease pool and weak
// references. Counts are atomic because download workers share records with the engine thread; the
// pool itself is engine-thread only. An object starts with a count of 1 and is deleted the moment
// the count reaches 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Ref;

namespace detail {
struct WeakControl {
  std::atomic<Ref*> object{nullptr};
};
}  // namespace detail

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain();
  void release();
  // Hands one reference to the pool, which releases it at the end of the frame.
  Ref* autorelease();
  int refCount() const { return count_.load(std::memory_order_relaxed); }

  // Debug counter of live engine objects, for leak assertions in tests.
  static int64_t liveObjects();

  // The shared control block weak references watch; created on first use.
  std::shared_ptr<detail::WeakControl> weakControl();

 protected:
  Ref();

 private:
  friend class Scheduler;
  std::atomic<int> count_{1};
  uint32_t schedulerSlot_ = 0;  // where the scheduler keeps this object's entries; 0: none
  std::shared_ptr<detail::WeakControl> weak_;
};

template <class T>
T* autoreleased(T* object) {
  if (object) object->autorelease();
  return object;
}

// Releases the references handed to it once per frame (after drawing).
class AutoreleasePool {
 public:
  static void add(Ref* object);
  static void drain();
  static size_t pending();
};

// Watches an object without owning it: lock() gives the object, or null once it was destroyed.
// Engine thread only for lock(); the flag itself is cleared safely from any thread.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(T* object) { reset(object); }
  void reset(T* object = nullptr) {
    control_ = object ? static_cast<Ref*>(object)->weakControl() : nullptr;
    raw_ = object;
  }
  T* lock() const { return control_ && control_->object.load() ? raw_ : nullptr; }
  bool expired() const { return lock() == nullptr; }
  // Identity comparison stays valid after expiry (for lookups by the original pointer).
  const void* address() const { return raw_; }

 private:
  std::shared_ptr<detail::WeakControl> control_;
  T* raw_ = nullptr;
};

// Owning smart pointer over the intrusive count; keeps what the engine is calling alive.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* object) : p_(object) {  // NOLINT: implicit by design, like a raw pointer
    if (p_) p_->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Takes over the reference the caller holds (a `new` object's first one) without retaining.
  static RefPtr adopt(T* object) {
    RefPtr r;
    r.p_ = object;
    return r;
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~RefPtr() {
    if (p_) p_->release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const RefPtr& o) const { return p_ == o.p_; }
  bool operator==(const T* o) const { return p_ == o; }

 private:
  T* p_ = nullptr;
};

// Member-function callbacks on engine objects. The target is a Ref; handlers of subclasses are cast
// with the helpers below so call sites read like the handler they name.
class Node;
using ScheduleHandler = void (Ref::*)(float);
// The repeat count of a timer that runs until it is unscheduled.
constexpr unsigned kRepeatForever = 0xfffffffeu;
using CallFuncHandler = void (Ref::*)();
using CallFuncNHandler = void (Ref::*)(Node*);
using MenuHandler = void (Ref::*)(Ref*);
using NotifyHandler = void (Ref::*)(Ref*);

template <class T>
ScheduleHandler scheduleSelector(void (T::*f)(float)) {
  return static_cast<ScheduleHandler>(f);
}
template <class T>
CallFuncHandler callfuncSelector(void (T::*f)()) {
  return static_cast<CallFuncHandler>(f);
}
template <class T>
CallFuncNHandler callfuncNSelector(void (T::*f)(Node*)) {
  return static_cast<CallFuncNHandler>(f);
}
template <class T>
MenuHandler menuSelector(void (T::*f)(Ref*)) {
  return static_cast<MenuHandler>(f);
}
template <class T>
NotifyHandler notifySelector(void (T::*f)(Ref*)) {
  return static_cast<NotifyHandler>(f);
}

}  // namespace eng

#include "scene/Scheduler.h"

#include <algorithm>

namespace eng {

struct Scheduler::UpdateEntry {
  Ref* target = nullptr;
  int priority = 0;
  bool paused = false;
  bool removed = false;
  std::function<void(float)> fn;
};

struct Scheduler::Timer {
  Ref* target = nullptr;
  ScheduleHandler handler = nullptr;
  std::string key;
  std::function<void(float)> fn;
  float interval = 0;
  float delay = 0;
  unsigned repeat = 0;
  unsigned executed = 0;
  float elapsed = 0;
  bool useDelay = false;
  bool paused = false;
  bool removed = false;
  bool forever() const { return repeat == kRepeatForeverValue; }
  static constexpr unsigned kRepeatForeverValue = 0xfffffffeu;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { unscheduleEverything(); }

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused,
                               std::function<void(float)> fn) {
  if (!target) return;
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& e : *list) {
      if (e->target == target && !e->removed) {
        // Already scheduled: only the priority can change (the function may be running right now).
        e->priority = priority;
        dirty_ = true;
        return;
      }
    }
  }
  auto entry = std::make_unique<UpdateEntry>();
  target->retain();
  entry->target = target;
  entry->priority = priority;
  entry->paused = paused || pausedTargets_.count(target) > 0;
  entry->fn = std::move(fn);
  if (ticking_) {
    pendingUpdates_.push_back(std::move(entry));
  } else {
    auto pos = std::upper_bound(
        updates_.begin(), updates_.end(), priority,
        [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    updates_.insert(pos, std::move(entry));
  }
}

void Scheduler::unscheduleUpdate(Ref* target) {
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& e : *list) {
      if (e->target == target && !e->removed) {
        e->removed = true;
        dirty_ = true;
      }
    }
  }
  if (!ticking_) compact();
}

Scheduler::Timer* Scheduler::findTimer(const Ref* target, ScheduleHandler handler,
                                       const std::string& key) const {
  for (const auto& t : timers_) {
    if (t->removed || t->target != target) continue;
    if (handler ? t->handler == handler : (!t->handler && t->key == key)) return t.get();
  }
  return nullptr;
}

void Scheduler::addTimer(std::unique_ptr<Timer> timer) {
  timer->target->retain();
  timer->useDelay = timer->delay > 0;
  timer->paused = timer->paused || pausedTargets_.count(timer->target) > 0;
  timers_.push_back(std::move(timer));
}

void Scheduler::schedule(Ref* target, ScheduleHandler handler, float interval, unsigned repeat,
                         float delay, bool paused) {
  if (!target || !handler) return;
  if (Timer* existing = findTimer(target, handler, {})) {
    existing->interval = interval;
    return;
  }
  auto t = std::make_unique<Timer>();
  t->target = target;
  t->handler = handler;
  t->interval = interval;
  t->repeat = repeat;
  t->delay = delay;
  t->paused = paused;
  addTimer(std::move(t));
}

void Scheduler::schedule(Ref* target, const std::string& key, std::function<void(float)> fn,
                         float interval, unsigned repeat, float delay, bool paused) {
  if (!target || !fn) return;
  if (Timer* existing = findTimer(target, nullptr, key)) {
    existing->interval = interval;
    return;
  }
  auto t = std::make_unique<Timer>();
  t->target = target;
  t->key = key;
  t->fn = std::move(fn);
  t->interval = interval;
  t->repeat = repeat;
  t->delay = delay;
  t->paused = paused;
  addTimer(std::move(t));
}

void Scheduler::unschedule(Ref* target, ScheduleHandler handler) {
  if (Timer* t = findTimer(target, handler, {})) {
    t->removed = true;
    dirty_ = true;
    if (!ticking_) compact();
  }
}

void Scheduler::unschedule(Ref* target, const std::string& key) {
  if (Timer* t = findTimer(target, nullptr, key)) {
    t->removed = true;
    dirty_ = true;
    if (!ticking_) compact();
  }
}

bool Scheduler::isScheduled(const Ref* target, ScheduleHandler handler) const {
  return findTimer(target, handler, {}) != nullptr;
}

bool Scheduler::isScheduled(const Ref* target, const std::string& key) const {
  return findTimer(target, nullptr, key) != nullptr;
}

void Scheduler::unscheduleAll(Ref* target) {
  for (auto& t : timers_) {
    if (t->target == target && !t->removed) {
      t->removed = true;
      dirty_ = true;
    }
  }
  unscheduleUpdate(target);
  pausedTargets_.erase(target);
}

void Scheduler::unscheduleEverything() {
  for (auto& t : timers_) t->removed = true;
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& e : *list) e->removed = true;
  }
  pausedTargets_.clear();
  dirty_ = true;
  if (!ticking_) compact();
}

void Scheduler::pauseTarget(Ref* target) {
  pausedTargets_.insert(target);
  for (auto& t : timers_) {
    if (t->target == target) t->paused = true;
  }
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& e : *list) {
      if (e->target == target) e->paused = true;
    }
  }
}

void Scheduler::resumeTarget(Ref* target) {
  pausedTargets_.erase(target);
  for (auto& t : timers_) {
    if (t->target == target) t->paused = false;
  }
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& e : *list) {
      if (e->target == target) e->paused = false;
    }
  }
}

bool Scheduler::isTargetPaused(const Ref* target) const { return pausedTargets_.count(target) > 0; }

size_t Scheduler::timerCount() const {
  return static_cast<size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->removed; }));
}

void Scheduler::update(float dt) {
  dt *= timeScale_;
  ticking_ = true;
  // Indexes, not iterators: callbacks may add entries (they wait for the next frame) or mark
  // entries removed (skipped here, erased after the tick).
  const size_t updateCount = updates_.size();
  for (size_t i = 0; i < updateCount; ++i) {
    UpdateEntry* e = updates_[i].get();
    if (e->removed || e->paused) continue;
    RefPtr<Ref> keep(e->target);
    e->fn(dt);
  }
  const size_t timerCountAtStart = timers_.size();
  for (size_t i = 0; i < timerCountAtStart; ++i) {
    Timer* t = timers_[i].get();
    if (t->removed || t->paused) continue;
    t->elapsed += dt;
    float fireWith = -1;
    if (t->useDelay) {
      if (t->elapsed >= t->delay) {
        fireWith = t->elapsed;
        t->elapsed -= t->delay;
        t->useDelay = false;
      }
    } else if (t->elapsed >= t->interval) {
      fireWith = t->elapsed;
      t->elapsed = 0;
    }
    if (fireWith < 0) continue;
    ++t->executed;
    const bool last = !t->forever() && t->executed > t->repeat;
    if (last) {
      t->removed = true;
      dirty_ = true;
    }
    RefPtr<Ref> keep(t->target);
    if (t->handler) {
      (t->target->*(t->handler))(fireWith);
    } else {
      t->fn(fireWith);
    }
  }
  ticking_ = false;
  compact();
}

void Scheduler::compact() {
  // Entries are erased before their targets are released: a release can destroy a node whose
  // destructor comes back here.
  std::vector<Ref*> releases;
  if (dirty_) {
    dirty_ = false;
    auto sweep = [&releases](auto& list) {
      auto it = std::remove_if(list.begin(), list.end(), [&releases](auto& e) {
        if (!e->removed) return false;
        releases.push_back(e->target);
        return true;
      });
      list.erase(it, list.end());
    };
    sweep(timers_);
    sweep(updates_);
    sweep(pendingUpdates_);
    std::stable_sort(updates_.begin(), updates_.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
  }
  for (auto& e : pendingUpdates_) {
    auto pos = std::upper_bound(
        updates_.begin(), updates_.end(), e->priority,
        [](int p, const std::unique_ptr<UpdateEntry>& x) { return p < x->priority; });
    updates_.insert(pos, std::move(e));
  }
  pendingUpdates_.clear();
  for (Ref* r : releases) r->release();
}

}  // namespace eng

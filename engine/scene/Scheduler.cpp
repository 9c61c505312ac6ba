#include "scene/Scheduler.h"

#include <algorithm>

namespace eng {

namespace {

// Frame times are floats: sixty 1/60 s frames may sum to a hair under one second. Time is summed in
// double and compared with a tolerance far below any frame, so such a timer fires on the 60th
// frame.
bool reached(double elapsed, double due) { return elapsed >= due - std::max(1e-6, due * 1e-6); }

template <class Entry>
bool byPriority(const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
  return a->priority < b->priority;
}

}  // namespace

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
  double elapsed = 0;
  bool useDelay = false;
  bool paused = false;
  bool removed = false;
  bool forever() const { return repeat == kRepeatForever; }
};

// What one target has scheduled, and its pause mark (entries made while it is set start paused).
struct Scheduler::TargetRecord {
  UpdateEntry* update = nullptr;
  std::vector<Timer*> timers;  // live timers, registration order
  bool paused = false;
};

// Collects what retiring entries lets go of and lets go of it on scope exit, once the lists are
// consistent: destroying a callback or releasing a target can destroy a node that comes back here.
// During a walk the callback may be the one running, so it stays in its tombstone until the sweep.
class Scheduler::Graveyard {
 public:
  explicit Graveyard(Scheduler& s) : s_(s) {}
  ~Graveyard() {
    // Most calls retire one or two entries: those need no heap (a scene exit retires thousands).
    for (size_t i = 0; i < count_ && i < kInline; ++i) fns_[i] = nullptr;
    moreFns_.clear();
    for (size_t i = 0; i < count_ && i < kInline; ++i) releases_[i]->release();
    for (Ref* r : moreReleases_) r->release();
  }
  Graveyard(const Graveyard&) = delete;
  Graveyard& operator=(const Graveyard&) = delete;
  void bury(Ref* target, std::function<void(float)>& fn) {
    if (s_.ticking_) {
      s_.deferredReleases_.push_back(target);
      return;
    }
    if (count_ < kInline) {
      fns_[count_] = std::move(fn);
      releases_[count_] = target;
    } else {
      moreFns_.push_back(std::move(fn));
      moreReleases_.push_back(target);
    }
    ++count_;
    fn = nullptr;
  }

 private:
  static constexpr size_t kInline = 2;
  Scheduler& s_;
  size_t count_ = 0;
  std::function<void(float)> fns_[kInline];
  Ref* releases_[kInline] = {};
  std::vector<std::function<void(float)>> moreFns_;
  std::vector<Ref*> moreReleases_;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { unscheduleEverything(); }

Scheduler::TargetRecord* Scheduler::record(const Ref* target) {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : &it->second;
}

const Scheduler::TargetRecord* Scheduler::record(const Ref* target) const {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : &it->second;
}

void Scheduler::dropRecordIfEmpty(const Ref* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  const TargetRecord& r = it->second;
  if (!r.update && r.timers.empty() && !r.paused) targets_.erase(it);
}

void Scheduler::retire(Timer* timer, Graveyard& graveyard) {
  timer->removed = true;
  ++deadTimers_;
  graveyard.bury(timer->target, timer->fn);
}

void Scheduler::retire(UpdateEntry* entry, Graveyard& graveyard) {
  entry->removed = true;
  ++deadUpdates_;
  graveyard.bury(entry->target, entry->fn);
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused,
                               std::function<void(float)> fn) {
  if (!target) return;
  TargetRecord& r = targets_[target];
  if (r.update) {
    // Already scheduled: only the priority can change (the function may be running right now).
    r.update->priority = priority;
    resort_ = true;
    return;
  }
  auto entry = std::make_unique<UpdateEntry>();
  target->retain();
  entry->target = target;
  entry->priority = priority;
  entry->paused = paused || r.paused;
  entry->fn = std::move(fn);
  r.update = entry.get();
  pendingUpdates_.push_back(std::move(entry));
}

void Scheduler::unscheduleUpdate(Ref* target) {
  {
    Graveyard graveyard(*this);
    TargetRecord* r = record(target);
    if (!r || !r->update) return;
    retire(r->update, graveyard);
    r->update = nullptr;
    dropRecordIfEmpty(target);
  }
  sweep(false);
}

Scheduler::Timer* Scheduler::findTimer(const Ref* target, ScheduleHandler handler,
                                       const std::string& key) const {
  const TargetRecord* r = record(target);
  if (!r) return nullptr;
  for (Timer* t : r->timers) {
    if (handler ? t->handler == handler : (!t->handler && t->key == key)) return t;
  }
  return nullptr;
}

void Scheduler::addTimer(std::unique_ptr<Timer> timer) {
  TargetRecord& r = targets_[timer->target];
  timer->target->retain();
  timer->useDelay = timer->delay > 0;
  timer->paused = timer->paused || r.paused;
  r.timers.push_back(timer.get());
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

void Scheduler::removeTimer(Timer* timer) {
  if (!timer) return;
  {
    Graveyard graveyard(*this);
    Ref* target = timer->target;
    auto& timers = record(target)->timers;
    timers.erase(std::find(timers.begin(), timers.end(), timer));
    retire(timer, graveyard);
    dropRecordIfEmpty(target);
  }
  sweep(false);
}

void Scheduler::unschedule(Ref* target, ScheduleHandler handler) {
  removeTimer(findTimer(target, handler, {}));
}

void Scheduler::unschedule(Ref* target, const std::string& key) {
  removeTimer(findTimer(target, nullptr, key));
}

bool Scheduler::isScheduled(const Ref* target, ScheduleHandler handler) const {
  return findTimer(target, handler, {}) != nullptr;
}

bool Scheduler::isScheduled(const Ref* target, const std::string& key) const {
  return findTimer(target, nullptr, key) != nullptr;
}

void Scheduler::unscheduleAll(Ref* target) {
  {
    Graveyard graveyard(*this);
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    for (Timer* t : it->second.timers) retire(t, graveyard);
    if (it->second.update) retire(it->second.update, graveyard);
    targets_.erase(it);  // the pause mark goes with the entries
  }
  sweep(false);
}

void Scheduler::unscheduleEverything() {
  {
    Graveyard graveyard(*this);
    for (auto& t : timers_) {
      if (!t->removed) retire(t.get(), graveyard);
    }
    for (auto* list : {&updates_, &pendingUpdates_}) {
      for (auto& e : *list) {
        if (!e->removed) retire(e.get(), graveyard);
      }
    }
    targets_.clear();
  }
  sweep(true);
}

void Scheduler::setPaused(Ref* target, bool paused) {
  TargetRecord& r = targets_[target];
  r.paused = paused;
  for (Timer* t : r.timers) t->paused = paused;
  if (r.update) r.update->paused = paused;
  if (!paused) dropRecordIfEmpty(target);
}

void Scheduler::pauseTarget(Ref* target) { setPaused(target, true); }

void Scheduler::resumeTarget(Ref* target) {
  if (record(target)) setPaused(target, false);
}

bool Scheduler::isTargetPaused(const Ref* target) const {
  const TargetRecord* r = record(target);
  return r && r->paused;
}

size_t Scheduler::timerCount() const { return timers_.size() - deadTimers_; }

void Scheduler::update(float dt) {
  dt *= timeScale_;
  mergePendingUpdates();
  ticking_ = true;
  runUpdates(dt);
  runTimers(dt);
  ticking_ = false;
  sweep(true);
}

void Scheduler::mergePendingUpdates() {
  if (resort_) {
    resort_ = false;
    std::stable_sort(updates_.begin(), updates_.end(), byPriority<UpdateEntry>);
  }
  if (pendingUpdates_.empty()) return;
  std::stable_sort(pendingUpdates_.begin(), pendingUpdates_.end(), byPriority<UpdateEntry>);
  const auto oldCount = static_cast<std::ptrdiff_t>(updates_.size());
  for (auto& e : pendingUpdates_) updates_.push_back(std::move(e));
  pendingUpdates_.clear();
  // Stable: among equal priorities the earlier registration stays first.
  std::inplace_merge(updates_.begin(), updates_.begin() + oldCount, updates_.end(),
                     byPriority<UpdateEntry>);
}

void Scheduler::runUpdates(float dt) {
  // Indexes, not iterators, over a list nothing appends to during the walk: callbacks may add
  // entries (they wait in `pendingUpdates_` for the next frame) or retire entries (tombstones).
  const size_t count = updates_.size();
  for (size_t i = 0; i < count; ++i) {
    UpdateEntry* e = updates_[i].get();
    if (e->removed || e->paused) continue;
    RefPtr<Ref> keep(e->target);
    e->fn(dt);
  }
}

void Scheduler::runTimers(float dt) {
  // The bound is taken once: a timer scheduled by a callback first fires in the next frame.
  const size_t count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    Timer* t = timers_[i].get();
    if (t->removed || t->paused) continue;
    t->elapsed += dt;
    if (!reached(t->elapsed, t->useDelay ? t->delay : t->interval)) continue;
    // Each call receives the time since the previous one: the count restarts at 0.
    const auto fireWith = static_cast<float>(t->elapsed);
    t->elapsed = 0;
    t->useDelay = false;
    ++t->executed;
    RefPtr<Ref> keep(t->target);
    // Retired before its last call, so the callback may schedule the same handler anew.
    if (!t->forever() && t->executed > t->repeat) removeTimer(t);
    if (t->handler) {
      (t->target->*(t->handler))(fireWith);
    } else {
      t->fn(fireWith);
    }
  }
}

void Scheduler::sweep(bool force) {
  if (ticking_ || (deadTimers_ == 0 && deadUpdates_ == 0 && deferredReleases_.empty())) return;
  const bool worth = (deadTimers_ > 32 && deadTimers_ * 2 > timers_.size()) ||
                     (deadUpdates_ > 32 && deadUpdates_ * 2 > updates_.size());
  if (!force && !worth) return;
  // Tombstones leave the lists first and die after: a callback's destructor may come back here.
  std::vector<std::unique_ptr<Timer>> deadTimers;
  std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
  auto collect = [](auto& list, auto& dead) {
    auto it = std::stable_partition(list.begin(), list.end(), [](auto& e) { return !e->removed; });
    for (auto d = it; d != list.end(); ++d) dead.push_back(std::move(*d));
    list.erase(it, list.end());
  };
  if (deadTimers_ > 0) collect(timers_, deadTimers);
  if (deadUpdates_ > 0) {
    collect(updates_, deadUpdates);
    collect(pendingUpdates_, deadUpdates);
  }
  deadTimers_ = 0;
  deadUpdates_ = 0;
  std::vector<Ref*> releases;
  releases.swap(deferredReleases_);
  deadTimers.clear();
  deadUpdates.clear();
  for (Ref* r : releases) r->release();
}

}  // namespace eng

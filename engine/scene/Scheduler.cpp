#include "scene/Scheduler.h"

#include <algorithm>
#include <cstdint>

#include "base/ObjectPool.h"
#include "base/SpareBuffer.h"

namespace eng {

namespace {

// Frame times are floats: sixty 1/60 s frames may sum to a hair under one second. Time is summed in
// double and compared with a tolerance far below any frame, so such a timer fires on the 60th
// frame.
bool reached(double elapsed, double due) { return elapsed >= due - std::max(1e-6, due * 1e-6); }

template <class Entry>
bool byPriority(const Entry* a, const Entry* b) {
  return a->priority < b->priority;
}

// Closes the gaps in `list` left by entries already freed (empty places) and moves the entries
// still to be freed (tombstones) to the end of `dead`, keeping the order of the rest.
template <class Entry>
void moveTombstones(std::vector<Entry*>& list, std::vector<Entry*>& dead) {
  size_t kept = 0;
  for (Entry* e : list) {
    if (!e) continue;
    if (e->removed) {
      dead.push_back(e);
      continue;
    }
    if constexpr (requires { e->position; }) e->position = static_cast<uint32_t>(kept);
    list[kept++] = e;
  }
  list.resize(kept);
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
  // What each frame and each pause reads comes first: with the usual library sizes a timer is two
  // cache lines, and a scene of many thousands walks only the first of each.
  Ref* target = nullptr;
  Timer* nextOfTarget = nullptr;  // the target's next timer, in registration order
  double elapsed = 0;
  float interval = 0;
  float delay = 0;
  unsigned repeat = 0;
  unsigned executed = 0;
  uint32_t position = 0;  // its place in `timers_`
  bool useDelay = false;
  bool paused = false;
  bool removed = false;
  ScheduleHandler handler = nullptr;
  // Read when it is found by key, called or retired.
  std::string key;
  std::function<void(float)> fn;
  bool forever() const { return repeat == kRepeatForever; }
};

// What one target has scheduled, and its pause mark (entries made while it is set start paused).
struct Scheduler::TargetRecord {
  const Ref* target = nullptr;  // only compared: a number kept by a target may be stale
  UpdateEntry* update = nullptr;
  Timer* firstTimer = nullptr;  // live timers, registration order, through `nextOfTarget`
  Timer* lastTimer = nullptr;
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

// Storage of the entries, in blocks: one timer per node is common, and a scene of many thousands of
// nodes makes and frees them all at once.
struct Scheduler::Pools {
  ObjectPool<Timer> timers;
  ObjectPool<UpdateEntry> updates;
};

Scheduler::Scheduler() : pools_(std::make_unique<Pools>()) {}

Scheduler::~Scheduler() { unscheduleEverything(); }

Scheduler::TargetRecord* Scheduler::record(const Ref* target) {
  if (!target) return nullptr;
  TargetRecord* r = records_.at(target->schedulerSlot_);
  return r && r->target == target ? r : nullptr;
}

const Scheduler::TargetRecord* Scheduler::record(const Ref* target) const {
  return const_cast<Scheduler*>(this)->record(target);
}

Scheduler::TargetRecord& Scheduler::recordFor(Ref* target) {
  if (TargetRecord* r = record(target)) return *r;
  TargetRecord fresh;
  fresh.target = target;
  target->schedulerSlot_ = records_.add(fresh);
  return *records_.at(target->schedulerSlot_);
}

void Scheduler::dropRecord(Ref* target) {
  if (!record(target)) return;
  records_.remove(target->schedulerSlot_);
  target->schedulerSlot_ = 0;
}

void Scheduler::dropRecordIfEmpty(Ref* target) {
  const TargetRecord* r = record(target);
  if (r && !r->update && !r->firstTimer && !r->paused) dropRecord(target);
}

void Scheduler::retire(Timer* timer, Graveyard& graveyard) {
  ++deadTimers_;
  graveyard.bury(timer->target, timer->fn);
  if (ticking_) {
    timer->removed = true;  // the walk may be inside its callback: a tombstone until the sweep
  } else {
    timers_[timer->position] = nullptr;  // freed while its memory is at hand; an empty place
    pools_->timers.destroy(timer);
  }
}

void Scheduler::retire(UpdateEntry* entry, Graveyard& graveyard) {
  entry->removed = true;
  ++deadUpdates_;
  graveyard.bury(entry->target, entry->fn);
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused,
                               std::function<void(float)> fn) {
  if (!target) return;
  TargetRecord& r = recordFor(target);
  if (r.update) {
    // Already scheduled: only the priority can change (the function may be running right now).
    r.update->priority = priority;
    resort_ = true;
    return;
  }
  UpdateEntry* entry = pools_->updates.make();
  target->retain();
  entry->target = target;
  entry->priority = priority;
  entry->paused = paused || r.paused;
  entry->fn = std::move(fn);
  r.update = entry;
  pendingUpdates_.push_back(entry);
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
  for (Timer* t = r->firstTimer; t; t = t->nextOfTarget) {
    if (handler ? t->handler == handler : (!t->handler && t->key == key)) return t;
  }
  return nullptr;
}

Scheduler::Timer* Scheduler::addTimer(Ref* target, float interval, unsigned repeat, float delay,
                                      bool paused) {
  TargetRecord& r = recordFor(target);
  Timer* t = pools_->timers.make();
  target->retain();
  t->target = target;
  t->interval = interval;
  t->repeat = repeat;
  t->delay = delay;
  t->useDelay = delay > 0;
  t->paused = paused || r.paused;
  (r.lastTimer ? r.lastTimer->nextOfTarget : r.firstTimer) = t;
  r.lastTimer = t;
  t->position = static_cast<uint32_t>(timers_.size());
  timers_.push_back(t);
  return t;
}

void Scheduler::schedule(Ref* target, ScheduleHandler handler, float interval, unsigned repeat,
                         float delay, bool paused) {
  if (!target || !handler) return;
  if (Timer* existing = findTimer(target, handler, {})) {
    existing->interval = interval;
    return;
  }
  addTimer(target, interval, repeat, delay, paused)->handler = handler;
}

void Scheduler::schedule(Ref* target, const std::string& key, std::function<void(float)> fn,
                         float interval, unsigned repeat, float delay, bool paused) {
  if (!target || !fn) return;
  if (Timer* existing = findTimer(target, nullptr, key)) {
    existing->interval = interval;
    return;
  }
  Timer* t = addTimer(target, interval, repeat, delay, paused);
  t->key = key;
  t->fn = std::move(fn);
}

void Scheduler::unlink(TargetRecord& r, Timer* timer) {
  Timer* before = nullptr;
  for (Timer* t = r.firstTimer; t != timer; t = t->nextOfTarget) before = t;
  (before ? before->nextOfTarget : r.firstTimer) = timer->nextOfTarget;
  if (r.lastTimer == timer) r.lastTimer = before;
  timer->nextOfTarget = nullptr;
}

void Scheduler::removeTimer(Timer* timer) {
  if (!timer) return;
  {
    Graveyard graveyard(*this);
    Ref* target = timer->target;
    unlink(*record(target), timer);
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
    TargetRecord* r = record(target);
    if (!r) return;
    for (Timer* t = r->firstTimer; t;) {
      Timer* next = t->nextOfTarget;
      retire(t, graveyard);
      t = next;
    }
    if (r->update) retire(r->update, graveyard);
    dropRecord(target);  // the pause mark goes with the entries
  }
  sweep(false);
}

void Scheduler::unscheduleEverything() {
  {
    Graveyard graveyard(*this);
    for (Timer* t : timers_) {
      if (t && !t->removed) retire(t, graveyard);
    }
    for (auto* list : {&updates_, &pendingUpdates_}) {
      for (UpdateEntry* e : *list) {
        if (!e->removed) retire(e, graveyard);
      }
    }
    records_.clear();  // numbers the targets still carry name no record now
  }
  sweep(true);
}

void Scheduler::setPaused(Ref* target, bool paused) {
  TargetRecord& r = recordFor(target);
  r.paused = paused;
  for (Timer* t = r.firstTimer; t; t = t->nextOfTarget) t->paused = paused;
  if (r.update) r.update->paused = paused;
  if (!paused) dropRecordIfEmpty(target);
}

void Scheduler::pauseTarget(Ref* target) { setPaused(target, true); }

void Scheduler::pauseEntries(Ref* target) {
  if (record(target)) setPaused(target, true);
}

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
  for (UpdateEntry* e : pendingUpdates_) updates_.push_back(e);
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
    UpdateEntry* e = updates_[i];
    if (e->removed || e->paused) continue;
    RefPtr<Ref> keep(e->target);
    e->fn(dt);
  }
}

void Scheduler::runTimers(float dt) {
  // The bound is taken once: a timer scheduled by a callback first fires in the next frame.
  const size_t count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    Timer* t = timers_[i];
    if (!t || t->removed || t->paused) continue;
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
  // Closing the gaps touches every live entry again, so outside a frame it waits until seven in
  // eight places are empty: a scene's exit then touches its entries once, not once per halving.
  const bool worth = (deadTimers_ > 32 && deadTimers_ * 8 > timers_.size() * 7) ||
                     (deadUpdates_ > 32 && deadUpdates_ * 8 > updates_.size() * 7);
  if (!force && !worth) return;
  // Tombstones leave the lists first and die after: a callback's destructor may come back here.
  // One pass each, order kept, into buffers kept from the last sweep: a scene's exit sweeps
  // lists of many thousands, and fresh buffers of that size cost more than the walk.
  std::vector<Timer*> deadTimers = takeSpare(spareDeadTimers_);
  std::vector<UpdateEntry*> deadUpdates = takeSpare(spareDeadUpdates_);
  if (deadTimers_ > 0) moveTombstones(timers_, deadTimers);
  if (deadUpdates_ > 0) {
    moveTombstones(updates_, deadUpdates);
    moveTombstones(pendingUpdates_, deadUpdates);
  }
  deadTimers_ = 0;
  deadUpdates_ = 0;
  std::vector<Ref*> releases;
  releases.swap(deferredReleases_);
  for (Timer* t : deadTimers) pools_->timers.destroy(t);
  for (UpdateEntry* e : deadUpdates) pools_->updates.destroy(e);
  deadTimers.clear();
  deadUpdates.clear();
  for (Ref* r : releases) r->release();
  releases.clear();
  giveBackSpare(spareDeadTimers_, deadTimers);
  giveBackSpare(spareDeadUpdates_, deadUpdates);
}

}  // namespace eng

// Per-frame updates and interval timers. Each frame runs the updates by priority (negative, zero,
// positive; registration order among equals), then the timers in registration order. A timer's
// callback receives the time accumulated since its last call (its delay, then each interval); it
// fires on the frame at which that time reaches the delay or interval. Entries retain their target;
// anything may be scheduled or unscheduled from inside a callback, and what is scheduled there
// first runs in the next frame. Work on one target costs in proportion to that target's own
// entries: the target carries the number of its record here, so finding it is no search. A target
// has entries in one scheduler only (the director's). Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/SlotTable.h"

namespace eng {

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void scheduleUpdate(Ref* target, int priority, bool paused, std::function<void(float)> fn);
  void unscheduleUpdate(Ref* target);

  // Re-scheduling a pending (target, handler) pair changes its interval only: the remaining delay
  // stays and no second timer appears. `repeat` extra calls follow the first (kRepeatForever: no
  // end).
  void schedule(Ref* target, ScheduleHandler handler, float interval, unsigned repeat, float delay,
                bool paused);
  void schedule(Ref* target, const std::string& key, std::function<void(float)> fn, float interval,
                unsigned repeat, float delay, bool paused);
  void unschedule(Ref* target, ScheduleHandler handler);
  void unschedule(Ref* target, const std::string& key);
  bool isScheduled(const Ref* target, ScheduleHandler handler) const;
  bool isScheduled(const Ref* target, const std::string& key) const;
  void unscheduleAll(Ref* target);  // timers and the update
  void unscheduleEverything();

  void pauseTarget(Ref* target);  // entries made while it stays paused start paused
  // Pauses what the target has scheduled, leaving no mark when it has nothing: for a node leaving
  // the stage, whose later entries start paused by themselves.
  void pauseEntries(Ref* target);
  void resumeTarget(Ref* target);
  bool isTargetPaused(const Ref* target) const;

  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  void update(float dt);
  size_t timerCount() const;

 private:
  struct UpdateEntry;
  struct Timer;
  struct TargetRecord;
  class Graveyard;
  struct Pools;
  TargetRecord* record(const Ref* target);
  const TargetRecord* record(const Ref* target) const;
  TargetRecord& recordFor(Ref* target);  // made when missing
  void dropRecord(Ref* target);
  void dropRecordIfEmpty(Ref* target);
  Timer* findTimer(const Ref* target, ScheduleHandler handler, const std::string& key) const;
  Timer* addTimer(Ref* target, float interval, unsigned repeat, float delay, bool paused);
  static void unlink(TargetRecord& r, Timer* timer);
  void removeTimer(Timer* timer);  // null: nothing
  void retire(Timer* timer, Graveyard& graveyard);
  void retire(UpdateEntry* entry, Graveyard& graveyard);
  void setPaused(Ref* target, bool paused);
  void runUpdates(float dt);
  void runTimers(float dt);
  void mergePendingUpdates();
  void sweep(bool force);

  // Walked by index. Entries retired outside a walk are freed at once (an empty place); those
  // retired during one stay as tombstones. A sweep outside the walk closes both.
  std::unique_ptr<Pools> pools_;  // owns every entry below
  std::vector<UpdateEntry*> updates_;
  std::vector<UpdateEntry*> pendingUpdates_;  // join `updates_` at the next frame
  std::vector<Timer*> timers_;
  SlotTable<TargetRecord> records_;     // each target's, at the number it carries
  std::vector<Ref*> deferredReleases_;  // targets retired during a walk
  // Empty buffers the sweep reuses.
  std::vector<Timer*> spareDeadTimers_;
  std::vector<UpdateEntry*> spareDeadUpdates_;
  size_t deadUpdates_ = 0;
  size_t deadTimers_ = 0;
  float timeScale_ = 1;
  bool ticking_ = false;
  bool resort_ = false;
};

}  // namespace eng

// Per-frame updates and interval timers. Each frame runs the updates by priority (negative, zero,
// positive; registration order among equals), then the timers in registration order. A timer's
// callback receives the time accumulated since its last call. Entries retain their target; anything
// may be scheduled or unscheduled from inside a callback. Engine thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Ref.h"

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

  void pauseTarget(Ref* target);
  void resumeTarget(Ref* target);
  bool isTargetPaused(const Ref* target) const;

  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  void update(float dt);
  size_t timerCount() const;

 private:
  struct UpdateEntry;
  struct Timer;
  Timer* findTimer(const Ref* target, ScheduleHandler handler, const std::string& key) const;
  void addTimer(std::unique_ptr<Timer> timer);
  void compact();

  std::vector<std::unique_ptr<UpdateEntry>> updates_;
  std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::unordered_set<const Ref*> pausedTargets_;
  float timeScale_ = 1;
  bool ticking_ = false;
  bool dirty_ = false;
};

}  // namespace eng

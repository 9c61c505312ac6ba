// Actions change a node over time. The action manager steps every running action once per frame;
// an action run during a frame first steps in the next one. An interval action accumulates dt and
// calls update(min(1, elapsed / duration)); stop() runs once, on completion or early removal.
// Engine thread only.
#pragma once

#include <cstddef>

#include "base/ObjectPool.h"
#include "base/Ref.h"

namespace eng {

class Node;

// Actions are made by the thousand (one or more per node of a scene) and die in bursts: their
// memory comes from pools of places by size, not from the heap.
class Action : public Ref, public PooledBySize<Action, 256> {
 public:
  virtual void startWithTarget(Node* target);
  virtual void stop();
  virtual void step(float dt) = 0;
  virtual void update(float t) { (void)t; }
  virtual bool isDone() const = 0;
  // A new action that undoes this one, or null where no reverse exists.
  virtual Action* reverse() const { return nullptr; }

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }

 protected:
  Action() = default;
  Node* target_ = nullptr;  // borrowed: the manager retains the target while the action runs
  Node* originalTarget_ = nullptr;
  int tag_ = -1;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float d) { duration_ = d; }

 protected:
  float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return elapsed_ >= duration_; }
  float getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration);
  float elapsed_ = 0;
  bool stepped_ = false;
};

class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }

 protected:
  ActionInstant() = default;
  bool done_ = false;
};

}  // namespace eng

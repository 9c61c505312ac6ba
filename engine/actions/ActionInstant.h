// Actions that happen at once: visibility, placement, removal and call-backs.
#pragma once

#include <functional>

#include "actions/Action.h"
#include "base/Geometry.h"

namespace eng {

class Show : public ActionInstant {
 public:
  static Show* create();
  void update(float t) override;
  Action* reverse() const override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  void update(float t) override;
  Action* reverse() const override;
};

class ToggleVisibility : public ActionInstant {
 public:
  static ToggleVisibility* create();
  void update(float t) override;
};

class Place : public ActionInstant {
 public:
  static Place* create(Point position);
  void update(float t) override;

 private:
  Point position_;
};

// Removes its node from the parent (with clean-up by default).
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool cleanup = true);
  void update(float t) override;

 private:
  bool cleanup_ = true;
};

// Calls a member function of a target it retains while it lives, or a function.
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(Ref* target, CallFuncHandler handler);
  static CallFunc* create(std::function<void()> fn);
  ~CallFunc() override;
  void update(float t) override;

 private:
  Ref* callTarget_ = nullptr;
  CallFuncHandler handler_ = nullptr;
  std::function<void()> fn_;
};

// The same, passing the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(Ref* target, CallFuncNHandler handler);
  static CallFuncN* create(std::function<void(Node*)> fn);
  ~CallFuncN() override;
  void update(float t) override;

 private:
  Ref* callTarget_ = nullptr;
  CallFuncNHandler handler_ = nullptr;
  std::function<void(Node*)> fn_;
};

}  // namespace eng

/*
 * One-shot actions that do their whole effect in a single update(), reached through
 * ActionInstant::step() or straight from a composite. Changes to the node go through target_ and
 * are skipped once stop() has cleared it. The two call-back actions retain the object they call
 * for as long as they live, and hold a reference to themselves during the call, so the callee can
 * stop or release the action that is running.
 */
#include "actions/ActionInstant.h"

#include "scene/Node.h"

namespace eng {

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}
Action* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}
Action* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
  // Reads the state at the moment it runs, so two toggles in a row cancel out.
  if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(Point position) {
  auto* a = new Place();
  a->position_ = position;
  return autoreleased(a);
}
void Place::update(float) {
  if (target_) target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
  auto* a = new RemoveSelf();
  a->cleanup_ = cleanup;
  return autoreleased(a);
}
void RemoveSelf::update(float) {
  if (target_) target_->removeFromParent(cleanup_);
}

CallFunc* CallFunc::create(Ref* target, CallFuncHandler handler) {
  auto* a = new CallFunc();
  a->callTarget_ = target;
  // Balanced by the release in the destructor; a null object is accepted, and update() then makes
  // no call.
  if (target) target->retain();
  a->handler_ = handler;
  return autoreleased(a);
}
CallFunc* CallFunc::create(std::function<void()> fn) {
  auto* a = new CallFunc();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}
CallFunc::~CallFunc() {
  if (callTarget_) callTarget_->release();
}
void CallFunc::update(float) {
  RefPtr<Action> self(this);  // the call may stop and drop this action
  if (callTarget_ && handler_) {
    RefPtr<Ref> keep(callTarget_);
    (callTarget_->*handler_)();
  } else if (fn_) {
    // Each run calls a fresh copy, so values a mutable lambda captured start again from those in
    // fn_ every time.
    auto fn = fn_;
    fn();
  }
}

CallFuncN* CallFuncN::create(Ref* target, CallFuncNHandler handler) {
  auto* a = new CallFuncN();
  a->callTarget_ = target;
  if (target) target->retain();
  a->handler_ = handler;
  return autoreleased(a);
}
CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
  auto* a = new CallFuncN();
  a->fn_ = std::move(fn);
  return autoreleased(a);
}
CallFuncN::~CallFuncN() {
  if (callTarget_) callTarget_->release();
}
void CallFuncN::update(float) {
  RefPtr<Action> self(this);
  // Holds the node until the call returns, since the function may remove it from its parent.
  RefPtr<Node> node(target_);
  if (callTarget_ && handler_) {
    RefPtr<Ref> keep(callTarget_);
    (callTarget_->*handler_)(node.get());
  } else if (fn_) {
    auto fn = fn_;
    fn(node.get());
  }
}

}  // namespace eng

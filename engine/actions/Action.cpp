/*
 * Holds the base timing: starting records the target and clears progress, stepping turns elapsed
 * time into a fraction for update(), and stopping clears the target, which subclasses test before
 * touching the node.
 */
#include "actions/Action.h"

#include <algorithm>

namespace eng {

void Action::startWithTarget(Node* target) { originalTarget_ = target_ = target; }

void Action::stop() { target_ = nullptr; }

ActionInterval::ActionInterval(float duration) { duration_ = std::max(0.0f, duration); }

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
  stepped_ = false;
}

void ActionInterval::step(float dt) {
  stepped_ = true;
  elapsed_ += dt;
  // A zero duration goes straight to 1 and avoids the division; 0.5 elapsed of 2 gives 0.25.
  update(duration_ <= 0 ? 1.0f : std::min(1.0f, elapsed_ / duration_));
}

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float dt) {
  (void)dt;
  done_ = true;
  update(1);
}

}  // namespace eng

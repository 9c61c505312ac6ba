/*
 * Computes the timed effects and schedules the composites. A leaf action that depends on the
 * node's present state captures it in startWithTarget(), and update(t) works from that captured
 * start instead of adding up per-frame steps, so uneven frames cause no drift. Composites call
 * startWithTarget(), update() with a child-local fraction, and stop() on their children
 * themselves; RepeatForever alone steps its child. A child may remove the node and so stop the
 * whole run, which is why the looping composites test target_ again after a child has run.
 */
#include "actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "scene/Node.h"

namespace eng {

namespace {
template <class T>
T* make(T* action) {
  return autoreleased(action);
}
// The difference is taken as a float, so falling values work: 200 to 100 at t = 0.25 gives 175.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
  return static_cast<uint8_t>(std::lround(from + (static_cast<float>(to) - from) * t));
}
// Rounds first, then limits to a byte, for sums that can leave the range.
uint8_t clampByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

MoveBy* MoveBy::create(float duration, Point delta) {
  auto* a = new MoveBy(duration);
  a->delta_ = delta;
  return make(a);
}
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}
void MoveBy::update(float t) {
  if (target_) target_->setPosition(start_ + delta_ * t);
}
Action* MoveBy::reverse() const { return MoveBy::create(duration_, delta_ * -1); }

MoveTo* MoveTo::create(float duration, Point position) {
  auto* a = new MoveTo(duration);
  a->end_ = position;
  return make(a);
}
void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // The offset can only be worked out now, as it depends on where the node is when the action
  // starts; a restart measures it again. MoveBy::update() then does the rest.
  delta_ = end_ - start_;
}

JumpBy* JumpBy::create(float duration, Point delta, float height, unsigned jumps) {
  auto* a = new JumpBy(duration);
  a->delta_ = delta;
  a->height_ = height;
  // With zero jumps the arc would vanish and leave a straight slide, so at least one is kept.
  a->jumps_ = std::max(1u, jumps);
  return make(a);
}
void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}
void JumpBy::update(float t) {
  if (!target_) return;
  // The fraction within the current jump. 4f(1 - f) is a parabola, 0 at take-off and landing and 1
  // in the middle. With 2 jumps, t = 0.25 gives f = 0.5: the full height, plus a quarter of
  // delta_.y.
  const float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
  float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
  if (t >= 1) y = delta_.y;  // land exactly
  target_->setPosition(start_ + Point{delta_.x * t, y});
}
Action* JumpBy::reverse() const { return JumpBy::create(duration_, delta_ * -1, height_, jumps_); }

JumpTo* JumpTo::create(float duration, Point position, float height, unsigned jumps) {
  auto* a = new JumpTo(duration);
  a->end_ = position;
  a->height_ = height;
  a->jumps_ = std::max(1u, jumps);
  return make(a);
}
void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  delta_ = end_ - start_;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
  auto* a = new ScaleTo(duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return make(a);
}
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
  if (!target_) return;
  target_->setScaleX(startX_ + deltaX_ * t);
  target_->setScaleY(startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
  auto* a = new ScaleBy(duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return make(a);
}
void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  // Here the end values are factors on the scale found at start: from 2, a factor of 3 gives a
  // delta of 4 and ends at 6.
  deltaX_ = startX_ * endX_ - startX_;
  deltaY_ = startY_ * endY_ - startY_;
}
Action* ScaleBy::reverse() const { return ScaleBy::create(duration_, 1 / endX_, 1 / endY_); }

RotateTo* RotateTo::create(float duration, float degrees) {
  auto* a = new RotateTo(duration);
  a->end_ = degrees;
  return make(a);
}
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Drops whole turns from the start angle before comparing. From 350 to 10, diff_ is first -340
  // and then 20, so the node turns forward and ends at 370, the same direction as 10.
  start_ = std::fmod(target->getRotation(), 360.0f);
  diff_ = end_ - start_;
  // The short way round.
  if (diff_ > 180) diff_ -= 360;
  if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
  auto* a = new RotateBy(duration);
  a->delta_ = degrees;
  return make(a);
}
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}
Action* RotateBy::reverse() const { return RotateBy::create(duration_, -delta_); }

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  auto* a = new FadeTo(duration);
  a->to_ = opacity;
  return make(a);
}
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}
void FadeTo::update(float t) {
  if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float duration) { return make(new FadeIn(duration)); }
void FadeIn::update(float t) {
  // Runs from 0 whatever the node's opacity was, and is clamped because an overshooting ease can
  // pass a t outside 0 to 1.
  if (target_) target_->setOpacity(clampByte(255 * t));
}
Action* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) { return make(new FadeOut(duration)); }
void FadeOut::update(float t) {
  if (target_) target_->setOpacity(clampByte(255 * (1 - t)));
}
Action* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
  auto* a = new TintTo(duration);
  a->to_ = {r, g, b};
  return make(a);
}
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}
void TintTo::update(float t) {
  if (target_)
    target_->setColor(
        {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
  auto* a = new TintBy(duration);
  a->dr_ = dr;
  a->dg_ = dg;
  a->db_ = db;
  return make(a);
}
void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}
// Channels stop at 0 or 255 instead of wrapping: a red of 200 with dr_ = 100 is 250 at t = 0.5 and
// 255 at the end.
void TintBy::update(float t) {
  if (target_)
    target_->setColor(
        {clampByte(from_.r + dr_ * t), clampByte(from_.g + dg_ * t), clampByte(from_.b + db_ * t)});
}

Blink* Blink::create(float duration, unsigned times) {
  auto* a = new Blink(duration);
  a->times_ = std::max(1u, times);
  return make(a);
}
void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}
void Blink::update(float t) {
  if (!target_) return;
  // The end is handled apart, so the node finishes as it was found and not in whichever half-slice
  // the fmod lands on.
  if (t >= 1) {
    target_->setVisible(originalVisible_);
    return;
  }
  const float slice = 1.0f / static_cast<float>(times_);
  // Each slice is hidden in its first half and shown in its second. With 2 blinks a slice is 0.5,
  // so t = 0.2 hides the node and t = 0.3 shows it.
  const float m = std::fmod(t, slice);
  target_->setVisible(m > slice / 2);
}
void Blink::stop() {
  // Must come before the base stop(), which clears target_; otherwise a blink cut short could
  // leave the node hidden.
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

DelayTime* DelayTime::create(float duration) { return make(new DelayTime(duration)); }

namespace {
std::vector<FiniteTimeAction*> retainAll(std::vector<FiniteTimeAction*> actions) {
  // Nulls are dropped, so the result of a create() that returned null can be passed in directly.
  actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
  for (auto* a : actions) a->retain();
  return actions;
}
void releaseAll(std::vector<FiniteTimeAction*>& actions) {
  for (auto* a : actions) a->release();
  actions.clear();
}
}  // namespace

// Lays the children end to end: durations 1, 0 and 2 give starts 0, 1 and 1 and a total of 3. The
// plan is fixed here, so child durations must be set beforehand.
Sequence* Sequence::create(std::vector<FiniteTimeAction*> actions) {
  auto* s = new Sequence(0);
  s->actions_ = retainAll(std::move(actions));
  float total = 0;
  for (auto* a : s->actions_) {
    s->starts_.push_back(total);
    total += a->getDuration();
  }
  s->duration_ = total;
  return make(s);
}
Sequence::~Sequence() { releaseAll(actions_); }
void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}
void Sequence::update(float t) {
  // Takes the stored total at the end, so rounding cannot leave the last child short.
  const float now = t >= 1 ? duration_ : t * duration_;
  // One call can pass through several children. With lengths 1 and 2, now = 1.5 finishes the first
  // at 1, then starts the second and updates it at 0.25.
  while (target_ && current_ < actions_.size()) {
    FiniteTimeAction* a = actions_[current_];
    const float start = starts_[current_], d = a->getDuration();
    if (!currentStarted_) {
      if (now < start) return;
      currentStarted_ = true;
      a->startWithTarget(target_);
    }
    // t = 1 finishes every child still left, so a long last frame still runs trailing instant
    // actions.
    const bool finished = t >= 1 || now >= start + d;
    a->update(finished ? 1.0f : (d > 0 ? (now - start) / d : 1.0f));
    // The child may have removed this sequence's node (stop() has then already run).
    if (!target_) return;
    if (!finished) return;
    // The position moves on before the child's stop(), so a nested call to Sequence::stop() would
    // not stop the same child twice.
    currentStarted_ = false;
    ++current_;
    a->stop();
  }
}
void Sequence::stop() {
  // Only the child in progress needs stopping: earlier ones were stopped as they finished and
  // later ones have not started.
  if (currentStarted_ && current_ < actions_.size()) {
    currentStarted_ = false;
    actions_[current_]->stop();
  }
  ActionInterval::stop();
}

Spawn* Spawn::create(std::vector<FiniteTimeAction*> actions) {
  auto* s = new Spawn(0);
  s->actions_ = retainAll(std::move(actions));
  float longest = 0;
  for (auto* a : s->actions_) longest = std::max(longest, a->getDuration());
  s->duration_ = longest;
  return make(s);
}
Spawn::~Spawn() { releaseAll(actions_); }
void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  finished_.assign(actions_.size(), false);
  // All children start before the first update, so each captures the node as it was before its
  // siblings changed it.
  for (auto* a : actions_) a->startWithTarget(target);
}
void Spawn::update(float t) {
  const float now = t >= 1 ? duration_ : t * duration_;
  for (size_t i = 0; i < actions_.size() && target_; ++i) {
    if (finished_[i]) continue;
    FiniteTimeAction* a = actions_[i];
    const float d = a->getDuration();
    // With t at 0 or above, a zero-length child is done on its first update, which also keeps the
    // division below away from zero.
    const bool done = t >= 1 || now >= d;
    a->update(done ? 1.0f : now / d);
    // If the child's update cleared target_, Spawn::stop() has already stopped the unfinished
    // children, this one included.
    if (done && target_) {
      finished_[i] = true;
      a->stop();
    }
  }
}
void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); ++i) {
    // finished_ is sized at start, so the range test covers a stop() on a spawn that was never
    // started. The flag is set before the child's stop(), which guards against stopping it twice.
    if (i < finished_.size() && !finished_[i]) {
      finished_[i] = true;
      actions_[i]->stop();
    }
  }
  ActionInterval::stop();
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) return nullptr;
  auto* r = new Repeat(action->getDuration() * static_cast<float>(times));
  r->inner_ = action;
  action->retain();
  r->times_ = times;
  return make(r);
}
Repeat::~Repeat() {
  if (inner_) inner_->release();
}
void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  done_ = 0;
  innerStarted_ = false;
}
void Repeat::update(float t) {
  const float d = inner_->getDuration();
  const float now = t >= 1 ? duration_ : t * duration_;
  while (target_ && done_ < times_) {
    // Cycles are placed by multiplying, not by adding up. With an inner length of 2, now = 5
    // completes two cycles and updates the third at 0.5; a zero-length inner action runs all its
    // cycles in one call.
    const float cycleStart = d * static_cast<float>(done_);
    if (!innerStarted_) {
      innerStarted_ = true;
      inner_->startWithTarget(target_);
    }
    const bool finished = t >= 1 || now >= cycleStart + d;
    inner_->update(finished ? 1.0f : (d > 0 ? (now - cycleStart) / d : 1.0f));
    // An unfinished cycle waits for the next frame; a null target_ means stop() has already dealt
    // with the inner action.
    if (!target_ || !finished) return;
    innerStarted_ = false;
    ++done_;
    inner_->stop();
  }
}
void Repeat::stop() {
  if (innerStarted_) {
    innerStarted_ = false;
    inner_->stop();
  }
  ActionInterval::stop();
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!action) return nullptr;
  auto* r = new RepeatForever();
  r->inner_ = action;
  action->retain();
  return make(r);
}
RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}
void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}
void RepeatForever::step(float dt) {
  // The child is stepped, not updated, so it keeps its own elapsed time, from which the overshoot
  // below is taken.
  inner_->step(dt);
  // A few cycles at most per frame; a zero-length inner action waits for the next frame.
  for (int guard = 0; target_ && inner_->isDone() && guard < 64; ++guard) {
    // Time past the end of a cycle carries into the next, which keeps the rhythm: a child of
    // length 1 that has reached 1.3 restarts and is stepped by 0.3.
    const float over = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    if (inner_->getDuration() <= 0 || over <= 0) break;
    inner_->step(over);
  }
}
void RepeatForever::stop() {
  inner_->stop();
  ActionInterval::stop();
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
  if (!target || !action) return nullptr;
  auto* a = new TargetedAction(action->getDuration());
  a->forced_ = target;
  target->retain();
  a->inner_ = action;
  action->retain();
  return make(a);
}
TargetedAction::~TargetedAction() {
  // No null tests are needed, since create() rejects nulls and sets both pointers before returning
  // the action.
  inner_->release();
  forced_->release();
}
void TargetedAction::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // target_ stays the node this action runs on, while the inner action is bound to the forced one.
  inner_->startWithTarget(forced_);
}
void TargetedAction::update(float t) { inner_->update(t); }
void TargetedAction::stop() {
  inner_->stop();
  ActionInterval::stop();
}

}  // namespace eng

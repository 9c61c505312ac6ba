// Actions that last: movement, scale, rotation, fades, tints, blinking, delays, and the composites
// (sequence, spawn, repeat, repeat-forever, targeted). create() returns an autoreleased action.
#pragma once

#include <vector>

#include "actions/Action.h"
#include "base/Geometry.h"

namespace eng {

// Timed actions built on ActionInterval, which turns elapsed time into a fraction and hands it to
// update(). Simple actions split their fields into settings filled by create() and start values
// filled by startWithTarget(), so an action can be started again. Where an absolute and a relative
// form share a base, the derived one changes only how the offset is found and inherits update().
// Composites retain their children and drive them directly. An instance holds the progress of one
// run, so it must not be used in two running places at once.
class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, Point delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Action* reverse() const override;

 protected:
  explicit MoveBy(float d) : ActionInterval(d) {}
  Point delta_, start_;
};

// Differs from its base only at start, where the absolute destination becomes an offset.
class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, Point position);
  void startWithTarget(Node* target) override;

 private:
  explicit MoveTo(float d) : MoveBy(d) {}
  // Absolute destination, kept apart from delta_ so that each start can derive a new offset from
  // it.
  Point end_;
};

class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float duration, Point delta, float height, unsigned jumps);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Action* reverse() const override;

 protected:
  explicit JumpBy(float d) : ActionInterval(d) {}
  // delta_ is the whole displacement, spread over all the jumps, not the length of one.
  Point delta_, start_;
  // Peak of each jump above the straight line between start and end.
  float height_ = 0;
  unsigned jumps_ = 1;
};

// Relates to JumpBy as MoveTo does to MoveBy: the arc is inherited and the offset is found at
// start.
class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float duration, Point position, float height, unsigned jumps);
  void startWithTarget(Node* target) override;

 private:
  explicit JumpTo(float d) : JumpBy(d) {}
  Point end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  explicit ScaleTo(float d) : ActionInterval(d) {}
  // The end values are absolute scales here but factors in ScaleBy; the start and delta values
  // hold nothing useful until startWithTarget() has run.
  float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

// Keeps its factors in the inherited end fields and shares ScaleTo::update(); only the way the
// deltas are found differs.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scale);
  static ScaleBy* create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  Action* reverse() const override;  // ScaleBy(1/sx, 1/sy)

 private:
  explicit ScaleBy(float d) : ScaleTo(d) {}
};

class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  explicit RotateTo(float d) : ActionInterval(d) {}
  // start_ is the node's rotation without whole turns, and diff_ the signed turn to make from it.
  float end_ = 0, start_ = 0, diff_ = 0;
};

// Turns by the full signed amount with no shortening, so 720 makes two whole turns.
class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Action* reverse() const override;

 private:
  explicit RotateBy(float d) : ActionInterval(d) {}
  float delta_ = 0, start_ = 0;
};

// Starts from the opacity the node has when the action begins, unlike FadeIn and FadeOut, which
// run over the full range regardless.
class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  explicit FadeTo(float d) : ActionInterval(d) {}
  uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public ActionInterval {
 public:
  static FadeIn* create(float duration);
  void update(float t) override;
  Action* reverse() const override;

 private:
  explicit FadeIn(float d) : ActionInterval(d) {}
};

class FadeOut : public ActionInterval {
 public:
  static FadeOut* create(float duration);
  void update(float t) override;
  Action* reverse() const override;

 private:
  explicit FadeOut(float d) : ActionInterval(d) {}
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  explicit TintTo(float d) : ActionInterval(d) {}
  Color3B to_, from_;
};

class TintBy : public ActionInterval {
 public:
  static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  explicit TintBy(float d) : ActionInterval(d) {}
  // Signed and wider than a byte, as a channel can change by anything from -255 to 255.
  int16_t dr_ = 0, dg_ = 0, db_ = 0;
  Color3B from_;
};

// Toggles visibility `times` times over the duration; stop() restores the visibility it found.
class Blink : public ActionInterval {
 public:
  static Blink* create(float duration, unsigned times);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  explicit Blink(float d) : ActionInterval(d) {}
  // create() keeps this at 1 or more, because update() divides by it.
  unsigned times_ = 1;
  bool originalVisible_ = true;
};

// Has no update() of its own, and the base one ignores t, so only its length has an effect: it
// holds back the later children of a Sequence.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  Action* reverse() const override { return DelayTime::create(duration_); }

 private:
  explicit DelayTime(float d) : ActionInterval(d) {}
};

// Runs its actions one after another; time left over by one goes to the next, and instant actions
// run when their start time has come.
class Sequence : public ActionInterval {
 public:
  static Sequence* create(std::vector<FiniteTimeAction*> actions);
  template <class... A>
  static Sequence* createWith(A*... actions) {
    // Converts pointers to different action types to the common base; nulls among them are dropped
    // by create().
    return create(std::vector<FiniteTimeAction*>{actions...});
  }
  ~Sequence() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  explicit Sequence(float d) : ActionInterval(d) {}
  std::vector<FiniteTimeAction*> actions_;  // retained
  // When each child begins, measured from the start of the sequence and matched to actions_ by
  // index.
  std::vector<float> starts_;
  // Index of the child in progress; equal to the child count once all have finished.
  size_t current_ = 0;
  // Set when a child starts and cleared before its stop(), so each start is paired with one stop.
  bool currentStarted_ = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(std::vector<FiniteTimeAction*> actions);
  template <class... A>
  static Spawn* createWith(A*... actions) {
    return create(std::vector<FiniteTimeAction*>{actions...});
  }
  ~Spawn() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  explicit Spawn(float d) : ActionInterval(d) {}
  // Retained by create() and released in the destructor.
  std::vector<FiniteTimeAction*> actions_;
  // One flag per child, reset at each start; a child marked true is neither updated nor stopped
  // again.
  std::vector<bool> finished_;
};

// Restarts its inner action for each cycle, so relative actions build on the cycle before: a move
// by 10 repeated 3 times moves the node by 30.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  ~Repeat() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  // Counts finished cycles instead of comparing times, so rounding in the total length cannot end
  // it early; with zero times it is done from the start.
  bool isDone() const override { return done_ >= times_; }

 private:
  explicit Repeat(float d) : ActionInterval(d) {}
  FiniteTimeAction* inner_ = nullptr;
  unsigned times_ = 1;
  unsigned done_ = 0;
  // True while a cycle is open, so stop() reaches the inner action only if it was started and not
  // yet stopped.
  bool innerStarted_ = false;
};

// Never done. An inner action of zero length runs once per frame.
class RepeatForever : public ActionInterval {
 public:
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  void stop() override;
  bool isDone() const override { return false; }
  ActionInterval* getInnerAction() const { return inner_; }

 private:
  // Its work happens in step(), so it must be run directly: the other composites drive children
  // through update(), which does nothing here.
  RepeatForever() : ActionInterval(0) {}
  ActionInterval* inner_ = nullptr;
};

// Runs on one node and acts on another (retained).
class TargetedAction : public ActionInterval {
 public:
  static TargetedAction* create(Node* target, FiniteTimeAction* action);
  ~TargetedAction() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  explicit TargetedAction(float d) : ActionInterval(d) {}
  // Both pointers are set and retained by create(), and stay valid until the destructor releases
  // them.
  Node* forced_ = nullptr;
  FiniteTimeAction* inner_ = nullptr;
};

}  // namespace eng

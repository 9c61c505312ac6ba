// Eases: wrap an interval action and reshape its time.
#pragma once

#include "actions/Action.h"

namespace eng {

class ActionEase : public ActionInterval {
 public:
  ~ActionEase() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 protected:
  explicit ActionEase(ActionInterval* inner);
  virtual float ease(float t) const = 0;
  ActionInterval* inner_;
};

enum class EaseKind {
  In,
  Out,
  InOut,  // polynomial with a rate
  SineIn,
  SineOut,
  SineInOut,
  ExponentialIn,
  ExponentialOut,
  BackIn,
  BackOut,
  ElasticOut,  // period 0.3
  BounceOut,
};

class Ease : public ActionEase {
 public:
  static Ease* create(EaseKind kind, ActionInterval* inner, float rate = 2);

 protected:
  float ease(float t) const override;

 private:
  Ease(EaseKind kind, ActionInterval* inner, float rate)
      : ActionEase(inner), kind_(kind), rate_(rate) {}
  EaseKind kind_;
  float rate_;
};

// The names the game's code reads best with.
inline Ease* EaseIn(ActionInterval* a, float rate) { return Ease::create(EaseKind::In, a, rate); }
inline Ease* EaseOut(ActionInterval* a, float rate) { return Ease::create(EaseKind::Out, a, rate); }
inline Ease* EaseInOut(ActionInterval* a, float rate) {
  return Ease::create(EaseKind::InOut, a, rate);
}

}  // namespace eng

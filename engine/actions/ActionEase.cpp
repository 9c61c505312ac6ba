/*
 * Wraps an interval action and feeds it a reshaped fraction. The wrapper keeps the clock: its
 * update() passes t through ease() and calls the inner action's update(), so the inner step()
 * plays no part. Start and stop are forwarded, so the inner action takes and drops its target
 * together with the wrapper, which retains it until destroyed.
 */
#include "actions/ActionEase.h"

#include <cmath>

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Four parabolic arcs that meet at 1. As 2.75 squared is 7.5625, t = 1/2.75 gives 1 on the first
// arc and 0.25 + 0.75 on the second.
float bounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
}  // namespace

ActionEase::ActionEase(ActionInterval* inner)
    : ActionInterval(inner->getDuration()), inner_(inner) {
  inner_->retain();
}

ActionEase::~ActionEase() { inner_->release(); }

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}

Ease* Ease::create(EaseKind kind, ActionInterval* inner, float rate) {
  // Tested before construction, because the constructor reads the inner action's duration.
  if (!inner) return nullptr;
  return autoreleased(new Ease(kind, inner, rate));
}

float Ease::ease(float t) const {
  // Pins both ends, so a curve that misses them, such as ExponentialIn with its 0.001 offset,
  // still finishes exactly on 1.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (kind_) {
    case EaseKind::In:
      return std::pow(t, rate_);
    case EaseKind::Out:
      return std::pow(t, 1 / rate_);
    case EaseKind::InOut: {
      // Each half gets its own 0 to 1 range: at rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
      // 0.875.
      const float u = t * 2;
      return u < 1 ? 0.5f * std::pow(u, rate_) : 1 - 0.5f * std::pow(2 - u, rate_);
    }
    case EaseKind::SineIn:
      return 1 - std::cos(t * kPi / 2);
    case EaseKind::SineOut:
      return std::sin(t * kPi / 2);
    case EaseKind::SineInOut:
      return -0.5f * (std::cos(kPi * t) - 1);
    case EaseKind::ExponentialIn:
      return std::pow(2.0f, 10 * (t - 1)) - 0.001f;
    case EaseKind::ExponentialOut:
      return 1 - std::pow(2.0f, -10 * t);
    case EaseKind::BackIn: {
      const float s = 1.70158f;
      // Negative early on, so the inner action first backs away: t = 0.5 gives about -0.088.
      return t * t * ((s + 1) * t - s);
    }
    case EaseKind::BackOut: {
      const float s = 1.70158f;
      const float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case EaseKind::ElasticOut: {
      const float period = 0.3f;
      return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * kPi * 2 / period) + 1;
    }
    case EaseKind::BounceOut:
      return bounce(t);
  }
  return t;
}

}  // namespace eng

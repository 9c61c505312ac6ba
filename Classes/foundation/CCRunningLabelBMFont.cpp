#include "foundation/CCRunningLabelBMFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/CommonUtils.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "services/NotificationCenter.h"

namespace {

// Double keeps every amount below 2^53 exact; single precision would show values outside the range
// once amounts pass 2^24. The result is kept inside [from, to] so the conversion is always defined.
int64_t interpolate(int64_t from, int64_t to, float elapsed, float seconds) {
  const double lo = static_cast<double>(std::min(from, to));
  const double hi = static_cast<double>(std::max(from, to));
  double v = static_cast<double>(from) + static_cast<double>(elapsed) *
                                             (static_cast<double>(to) - static_cast<double>(from)) /
                                             static_cast<double>(seconds);
  v = std::clamp(std::trunc(v), lo, hi);
  constexpr double kTwo63 = 9223372036854775808.0;
  if (v >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (v < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace

CCRunningLabelBMFont* CCRunningLabelBMFont::create(const std::string& text, const std::string& font,
                                                   bool useComma, int64_t from, int64_t to,
                                                   float seconds) {
  auto* label = new CCRunningLabelBMFont();
  if (!label->initWithRange(text, font, useComma, from, to, seconds)) {
    label->release();
    return nullptr;
  }
  return eng::autoreleased(label);
}

CCRunningLabelBMFont* CCRunningLabelBMFont::create(const std::string& text, const std::string& font,
                                                   bool useComma) {
  return create(text, font, useComma, 0, 0, 0);
}

bool CCRunningLabelBMFont::initWithRange(const std::string& text, const std::string& font,
                                         bool comma, int64_t start, int64_t end, float duration) {
  if (!initWithString(comma ? formatNumberWithComma(text) : text, font, -1, eng::TextAlign::Left,
                      eng::Point{0, 0})) {
    return false;
  }
  useComma = comma;
  from = start;
  to = end;
  seconds = duration;
  elapsed = 0;
  running = false;
  return true;
}

void CCRunningLabelBMFont::setRange(int64_t start, int64_t end, float duration) {
  if (running) return;
  from = start;
  to = end;
  seconds = duration;
  elapsed = 0;
}

void CCRunningLabelBMFont::start() {
  if (running) return;
  running = true;
  elapsed = 0;
  scheduleUpdate();
  if (!rollingSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(rollingSound);
}

void CCRunningLabelBMFont::startWithRange(int64_t start, int64_t end, float duration) {
  if (running) return;
  setRange(start, end, duration);
  this->start();
}

void CCRunningLabelBMFont::stop() {
  if (running) arrive(false);
}

void CCRunningLabelBMFont::update(float dt) {
  if (!running) return;
  elapsed += dt;
  // A count of no time arrives on its first step even when that step is 0 s long, so the division
  // below never sees a zero duration.
  if (elapsed > seconds || seconds <= 0) {
    arrive(true);
    return;
  }
  showValue(interpolate(from, to, elapsed, seconds));
}

void CCRunningLabelBMFont::arrive(bool notify) {
  showValue(to);
  running = false;
  // Unscheduled before the post: an observer may start the label again or remove it.
  unscheduleUpdate();
  if (notify) eng::NotificationCenter::shared()->post("running_number_completed");
}

void CCRunningLabelBMFont::showValue(int64_t value) {
  setString((useComma ? formatNumberWithComma(value) : std::to_string(value)) + " ");
}

std::string CCRunningLabelBMFont::formatNumberWithComma(const std::string& text) {
  return CommonUtils::formatNumberWithComma(text);
}

std::string CCRunningLabelBMFont::formatNumberWithComma(int64_t number) {
  return CommonUtils::formatNumberWithComma(number);
}

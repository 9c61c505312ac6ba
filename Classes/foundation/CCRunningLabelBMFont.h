// A bitmap-font label that counts a number from one value to another over a given time, one shown
// value per frame, optionally grouped by commas and with a rolling sound when it starts. Arriving
// by itself posts "running_number_completed" (no object); stopping early does not. isRunning()
// answers whether it is counting, not whether it is on stage. Engine thread only; owns nothing but
// its text.
#pragma once

#include <cstdint>
#include <string>

#include "render/BitmapFontLabel.h"

class CCRunningLabelBMFont : public eng::BitmapFontLabel {
 public:
  // Null when the font cannot be loaded. The initial text is shown as given (grouped when asked),
  // without the blank that every counted value carries.
  static CCRunningLabelBMFont* create(const std::string& text, const std::string& font,
                                      bool useComma, int64_t from, int64_t to, float seconds);
  static CCRunningLabelBMFont* create(const std::string& text, const std::string& font,
                                      bool useComma);

  bool initWithRange(const std::string& text, const std::string& font, bool useComma, int64_t from,
                     int64_t to, float seconds);

  // The three calls below are ignored while counting.
  void setRange(int64_t from, int64_t to, float seconds);
  void start();
  void startWithRange(int64_t from, int64_t to, float seconds);
  // Only while counting: shows the final value and stops, without the notification.
  void stop();
  void setRollingSound(const std::string& file) { rollingSound = file; }

  // Counting; the engine itself never asks this (it asks isOnStage()).
  bool isRunning() const override { return running; }
  // The per-frame step; an owner may also call it with its own time step.
  void update(float dt) override;

  static std::string formatNumberWithComma(const std::string& text);
  static std::string formatNumberWithComma(int64_t number);

  int64_t getFrom() const { return from; }
  int64_t getTo() const { return to; }
  float getSeconds() const { return seconds; }

  const char* typeName() const override { return "CCRunningLabelBMFont"; }

 protected:
  CCRunningLabelBMFont() = default;

 private:
  void showValue(int64_t value);
  void arrive(bool notify);

  std::string rollingSound;
  int64_t from = 0;
  int64_t to = 0;
  float seconds = 0;
  float elapsed = 0;
  bool running = false;
  bool useComma = false;
};

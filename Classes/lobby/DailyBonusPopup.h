// DailyBonusPopup: a count-down to the next daily bonus that turns into an offer to collect it.
// While time is left it shows "Time Left for next bonus", the time as hours, minutes and seconds
// and a buy button; once the time is up (at its first step that finds none) it shows "Collect your
// FREE Coins NOW" with a collect button beside the buy button, and stops stepping. It talks only by
// notifications: the collect button posts "collect_daily_bonus" (the popup stays), the buy button
// posts "buy_coins" and removes the popup. Reads DailyBonusManager's time; owns only its children.
// Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

namespace eng {
class BitmapFontLabel;
}

class DailyBonusPopup : public CCLayerEx {
 public:
  static constexpr int kCollectTag = 1001;
  static constexpr int kBuyTag = 1002;
  static constexpr const char* kFont = "stencil.fnt";
  static constexpr const char* kCollectNotice = "collect_daily_bonus";
  static constexpr const char* kBuyNotice = "buy_coins";

  // Not attached: the opener sizes, places and adds it.
  static DailyBonusPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~DailyBonusPopup() override;

  bool init(int priority) override;  // also schedules the 1-second step
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);
  void step(float dt);

  int getSecondsLeft() const { return secondsLeft; }
  eng::BitmapFontLabel* getHeadingLabel() const { return headingLabel; }
  eng::BitmapFontLabel* getCountdownLabel() const { return countdownLabel; }
  eng::MenuItem* getBuyButton() const { return buyButton; }
  const char* typeName() const override { return "DailyBonusPopup"; }

  DailyBonusPopup() = default;

 private:
  void showDue();

  int secondsLeft = 0;
  eng::BitmapFontLabel* headingLabel = nullptr;    // a child
  eng::BitmapFontLabel* countdownLabel = nullptr;  // a child
  eng::MenuItem* buyButton = nullptr;              // in the layer's menu
  bool due = false;
};

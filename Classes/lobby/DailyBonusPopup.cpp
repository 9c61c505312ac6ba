/*
 * Runs a popup through two states, waiting and due. init schedules step, onEnter builds the
 * waiting look, and step refreshes the countdown until no time is left, when showDue changes the
 * same widgets over and adds the collect button. The due flag marks that one-way change. Button
 * clicks arrive in menuClickCallback and leave as notifications, so the popup itself neither
 * collects nor buys.
 */
#include "lobby/DailyBonusPopup.h"

#include <limits>

#include "foundation/CommonUtils.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"

namespace {

constexpr float kBorderInset = 34;
constexpr float kBorderPadding = 7;
constexpr float kButtonScale = 1.2f;
constexpr float kButtonGap = 180;

}  // namespace

DailyBonusPopup* DailyBonusPopup::create(eng::Node* parent, const eng::Color4B& color,
                                         int touchPriority) {
  return createAs<DailyBonusPopup>(parent, color, touchPriority);
}

DailyBonusPopup::~DailyBonusPopup() = default;

bool DailyBonusPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  // Held until the popup enters the stage.
  schedule(eng::scheduleSelector(&DailyBonusPopup::step), 1);
  return true;
}

void DailyBonusPopup::onEnter() {
  CCLayerEx::onEnter();
  const eng::Size s = getContentSize();
  setBorder("frame2.png", kBorderInset, kBorderPadding);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  headingLabel = eng::BitmapFontLabel::create("Time Left for next bonus", kFont);
  if (headingLabel) {
    headingLabel->setPosition(s.width / 2, s.height / 2 + 120);
    headingLabel->setScale(0.7f);
    addChild(headingLabel);
  }
  countdownLabel = eng::BitmapFontLabel::create("", kFont);
  if (countdownLabel) {
    countdownLabel->setPosition(s.width / 2, s.height / 2 + 50);
    addChild(countdownLabel);
  }
  buyButton = eng::MenuItemImage::create("btn-buy-big-d.png", "btn-buy-big-h.png", this,
                                         eng::menuSelector(&DailyBonusPopup::menuClickCallback));
  if (buyButton && menu) {
    buyButton->setPosition(s.width / 2, s.height / 2 - 150);
    buyButton->setScale(kButtonScale);
    buyButton->setTag(kBuyTag);
    menu->addChild(buyButton);
  }
  // Fills the countdown at once; the scheduled step would leave it empty for the first second. It
  // comes last because it uses the labels and, when the bonus is already due, moves the buy
  // button.
  step(0);
}

void DailyBonusPopup::onExit() { CCLayerEx::onExit(); }

void DailyBonusPopup::step(float /*dt*/) {
  // Keeps the collect button from being added twice if step is called again after the change.
  if (due) return;
  const int64_t left = DailyBonusManager::sharedDailyBonusManager()->secondsToNextCollect();
  // The 64-bit count is capped before it is narrowed, so a huge wait stays positive; zero or a
  // negative count means due.
  secondsLeft = static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max()));
  if (secondsLeft > 0) {
    if (countdownLabel) countdownLabel->setString(CommonUtils::formatTimeLeft(secondsLeft));
    return;
  }
  showDue();
}

void DailyBonusPopup::showDue() {
  due = true;
  unschedule(eng::scheduleSelector(&DailyBonusPopup::step));
  const eng::Size s = getContentSize();
  if (countdownLabel) countdownLabel->setString("");
  if (headingLabel) {
    headingLabel->setString("Collect your FREE Coins NOW");
    headingLabel->setPosition(s.width / 2, s.height / 2 + 80);
  }
  eng::MenuItemImage* collect =
      eng::MenuItemImage::create("btn-collect-d.png", "btn-collect-h.png", this,
                                 eng::menuSelector(&DailyBonusPopup::menuClickCallback));
  if (collect && menu) {
    collect->setPosition(s.width / 2 - kButtonGap, s.height / 2 - 150);
    collect->setScale(kButtonScale);
    collect->setTag(kCollectTag);
    menu->addChild(collect);
  }
  // Makes room for the collect button: the two end up 180 either side of the middle, 360 apart.
  if (buyButton) buyButton->setPosition(s.width / 2 + kButtonGap, s.height / 2 - 150);
}

void DailyBonusPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // Tag 0 stands for a sender that is no node; it matches neither button.
  const int tag = item ? item->getTag() : 0;
  // The buy branch may release the last other reference, and the base handler still runs on this
  // object afterwards.
  eng::RefPtr<DailyBonusPopup> keep(this);
  if (tag == kCollectTag) {
    eng::NotificationCenter::shared()->post(kCollectNotice);
  } else if (tag == kBuyTag) {
    eng::NotificationCenter::shared()->post(kBuyNotice);
    removeFromParent();
  }
  CCLayerEx::menuClickCallback(sender);
}

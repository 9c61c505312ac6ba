/*
 * Runs a short timed show in which a picked gift bag opens on a prize that DailyBonusManager
 * already holds. selectBag starts a sequence on the popup that first calls showAnswers and then
 * goes straight to onShowAnswersCompleted for a coin prize, or to showMegaBonusWheel for the wheel
 * prize. On the wheel screen the stop button leads to spinStop, the wheel's finish notice leads to
 * onNotifyWheelFinish, and the banner shown there leads to the same onShowAnswersCompleted. The
 * flags chosenBag, finished and completed let the pick, the wheel's end and the popup's end each
 * take effect once, so repeated touches and notices do nothing more.
 */
#include "bonus/MegaBonusPopup.h"

#include <cstdlib>
#include <string>

#include "bonus/WheelObject.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

// The bags stand 370 apart around x = 640, the middle of the 1280 wide popup.
const eng::Point kBagPositions[3] = {{270, 300}, {640, 300}, {1010, 300}};
constexpr eng::Point kTextPosition{400, 392};
constexpr eng::Color3B kYellow{255, 255, 0};
// The spotlight lies over the prize and the banner over the wheel. Spotlight and wheel can share a
// depth because the bag screen is cleared before the wheel is added.
constexpr int kPrizeZOrder = 100;
constexpr int kSpotlightZOrder = 101;
constexpr int kWheelZOrder = 101;
constexpr int kBannerZOrder = 102;
constexpr uint8_t kSpotlightOpacity = 120;
constexpr uint8_t kOtherBagOpacity = 100;
// Waits in seconds, each counted from the step before it: the answers come 1.5 s after the pick,
// then a coin prize ends the popup 2 s later, while the wheel screen opens 4 s later, 5.5 s after
// the pick.
constexpr float kRevealDelay = 1.5f;
constexpr float kCoinLeaveDelay = 2;
constexpr float kWheelDelay = 4;
constexpr float kBannerTime = 2;
constexpr float kBannerHeight = 300;
constexpr int kBannerPriority = -10;

const char* const kEffects[] = {"sfx/wheel_tick.mp3", "sfx/ready.mp3", "sfx/dada.mp3",
                                "sfx/dada_megawheel.mp3", "sfx/cheers.mp3"};

SimpleAudioEngineEx* sound() { return SimpleAudioEngineEx::sharedEngine(); }

}  // namespace

MegaBonusPopup* MegaBonusPopup::create(eng::Node* parent, const eng::Color4B& color,
                                       int touchPriority) {
  return createAs<MegaBonusPopup>(parent, color, touchPriority);
}

MegaBonusPopup::~MegaBonusPopup() = default;

bool MegaBonusPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  setNode(this);
  for (const char* effect : kEffects) sound()->preloadEffect(effect);
  return true;
}

void MegaBonusPopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&MegaBonusPopup::onNotifyWheelFinish), "wheel_finish", nullptr);
  addBackground("mega_bonus_text.png");
  if (menu) {
    for (int number = 1; number <= 3; ++number) {
      const std::string picture = "gift" + std::to_string(number) + ".png";
      eng::MenuItemImage* item = eng::MenuItemImage::create(
          picture, picture, this, eng::menuSelector(&MegaBonusPopup::menuClickCallback));
      // A skipped bag leaves the others with their own tags and places, because both come from the
      // number and not from a running count.
      if (!item) continue;  // the engine logged the missing picture
      item->setTag(kFirstBagTag + number - 1);
      item->setPosition(kBagPositions[number - 1]);
      // The bags are not children of the background, so they take its stretch separately to stay
      // in proportion with it.
      if (background) item->setScale(background->getScaleX(), background->getScaleY());
      menu->addChild(item);
    }
  }
  sound()->playEffect("sfx/ready.mp3");
}

void MegaBonusPopup::onExit() {
  // Undoes the registration made in onEnter, so no wheel notice reaches a popup that has left the
  // stage.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

// The background stretched over the popup, with its caption picture on it.
void MegaBonusPopup::addBackground(const char* text) {
  background = eng::Sprite::create("mega_bonus_bg.png");
  if (!background) return;
  background->setAnchorPoint(eng::Point{0, 0});
  background->setPosition(0, 0);
  const eng::Size picture = background->getContentSize();
  const eng::Size s = getContentSize();
  // A picture without width or height keeps its own scale, which avoids a division by zero.
  if (picture.width > 0 && picture.height > 0)
    background->setScale(s.width / picture.width, s.height / picture.height);
  addChild(background);
  if (eng::Sprite* caption = eng::Sprite::create(text)) {
    // The caption is a child of the background, so this place is in the picture's own unstretched
    // coordinates and the caption stretches along with it.
    caption->setPosition(kTextPosition);
    background->addChild(caption);
  }
}

void MegaBonusPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // A sender that is no node gets tag 0, which matches neither the bags nor the stop button. Tag
  // 6002 becomes bag 2.
  const int tag = item ? item->getTag() : 0;
  if (tag >= kFirstBagTag && tag < kFirstBagTag + 3) {
    selectBag(tag - kFirstBagTag + 1);
  } else if (tag == kStopTag && item) {
    // Ends the endless pulse started in addStopButton. Disabling and hiding the button then keeps
    // a second press from calling spinStop again.
    item->stopAllActions();
    if (auto* stop = dynamic_cast<eng::MenuItem*>(item)) stop->setEnabled(false);
    item->setVisible(false);
    if (wheel) {
      wheel->spinStop();
    } else {
      onNotifyWheelFinish(nullptr);  // no wheel could be read: the banner still comes
    }
  }
  CCLayerEx::menuClickCallback(sender);
}

// Null when the bag's picture did not load, and for every bag once showMegaBonusWheel has cleared
// the menu pointer, so callers must check the result.
eng::MenuItem* MegaBonusPopup::bag(int number) const {
  return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(kFirstBagTag + number - 1))
              : nullptr;
}

// "WHEEL" as the wheel picture, any other prize as its text in yellow; null when neither loads.
eng::Node* MegaBonusPopup::prizeNode(const std::string& prize) const {
  if (prize == kWheelPrize) return eng::Sprite::create("mega_bonus_wheel.png");
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(prize, kPrizeFont);
  if (label) label->setColor(kYellow);
  return label;
}

void MegaBonusPopup::selectBag(int number) {
  eng::MenuItem* picked = bag(number);
  // The bag must exist and no pick may have been made. chosenBag is set right after this test and
  // never returns to 0, so a second touch cannot start a second sequence.
  if (!picked || chosenBag != 0) return;
  chosenBag = number;
  for (int other = 1; other <= 3; ++other)
    if (eng::MenuItem* item = bag(other)) item->setEnabled(false);
  // Hidden and not removed: its position is still needed for the prize and the spotlight, and
  // showAnswers still finds it by tag.
  picked->setVisible(false);

  const std::string& prize = DailyBonusManager::sharedDailyBonusManager()->giftPrize;
  const eng::Point at = picked->getPosition();
  if (eng::Node* shown = prizeNode(prize)) {
    shown->setPosition(at);
    addChild(shown, kPrizeZOrder);
  }
  const bool wheelPrize = prize == kWheelPrize;
  sound()->playEffect(wheelPrize ? "sfx/dada_megawheel.mp3" : "sfx/dada.mp3");
  if (wheelPrize) {
    runAction(eng::Sequence::createWith(eng::DelayTime::create(kRevealDelay),
                                        eng::CallFunc::create([this] { showAnswers(); }),
                                        eng::DelayTime::create(kWheelDelay),
                                        eng::CallFunc::create([this] { showMegaBonusWheel(); })));
  } else {
    runAction(eng::Sequence::createWith(
        eng::DelayTime::create(kRevealDelay), eng::CallFunc::create([this] { showAnswers(); }),
        eng::DelayTime::create(kCoinLeaveDelay),
        eng::CallFunc::create([this] { onShowAnswersCompleted(); })));
  }
  if (eng::Sprite* spotlight = eng::Sprite::create("spotlight.png")) {
    // The point a quarter of the way up the spotlight picture is pinned to the bag, so most of the
    // beam rises above it.
    spotlight->setAnchorPoint(eng::Point{0.5f, 0.25f});
    spotlight->setPosition(at);
    spotlight->setOpacity(kSpotlightOpacity);
    addChild(spotlight, kSpotlightZOrder);
  }
}

void MegaBonusPopup::showAnswers() {
  const auto& picks = DailyBonusManager::sharedDailyBonusManager()->giftPick;
  // Entry 0 is the prize of the picked bag, so the others start at entry 1 and take the rest from
  // left to right. With bag 2 picked, bag 1 shows entry 1 and bag 3 shows entry 2.
  size_t next = 1;
  for (int number = 1; number <= 3; ++number) {
    eng::MenuItem* item = bag(number);
    if (!item) continue;
    item->setEnabled(false);
    if (number == chosenBag) continue;
    item->setOpacity(kOtherBagOpacity);
    // With a short list the remaining bags are still dimmed but show no prize.
    if (next >= picks.size()) continue;
    if (eng::Node* shown = prizeNode(picks[next++])) {
      shown->setPosition(item->getPosition());
      addChild(shown, kPrizeZOrder);
    }
  }
}

void MegaBonusPopup::showMegaBonusWheel() {
  // The bag screen goes, the layer's own menu with it.
  removeAllChildren();
  // Both pointers named children that have just been removed. They must be cleared before anything
  // reads them; addBackground then sets background afresh.
  menu = nullptr;
  background = nullptr;
  addBackground("mega_bonus_text2.png");
  if (eng::Sprite* figure = eng::Sprite::create("paggie2.png")) {
    figure->setPosition(270, 300);
    figure->setScale(1.5f);
    addChild(figure, kWheelZOrder);
  }
  wheel = WheelObject::create(0, kWheelName, eng::Point{-60, 200}, 1, true, false);
  if (wheel) {
    wheel->setPosition(getContentSize().width / 2, 280);
    wheel->setScale(0.9f);
    addChild(wheel, kWheelZOrder);
  }
  // The button is added even when no wheel could be created, since pressing it is then what brings
  // the banner and the end of the popup.
  addStopButton();
  if (!wheel) return;
  // Text that does not start with a number reads as 0, and that 0 is then looked up like any other
  // value.
  const int value = std::atoi(DailyBonusManager::sharedDailyBonusManager()->wheelPick.c_str());
  // A value on no sector leaves the wheel still; its stop then finishes at once.
  if (!wheel->setFinalPosition(wheel->getIndexFromValue(value), value))
    eng::log("MegaBonusPopup: the wheel has no sector of value %d", value);
  // The resting sector is set before the spin starts, so the stop button decides when the wheel
  // ends and not where.
  wheel->spinStart();
}

// The stop button in a menu of its own, at the popup's touch priority: registered after the popup,
// it is served before the popup swallows the touch.
void MegaBonusPopup::addStopButton() {
  eng::MenuItemImage* stop = eng::MenuItemImage::create(
      "mega_bonus_stop.png", "mega_bonus_stop_h.png", "mega_bonus_stop_g.png", this,
      eng::menuSelector(&MegaBonusPopup::menuClickCallback));
  stopMenu = eng::Menu::create();
  // With the menu at the popup's corner, the button's position can be given in popup coordinates.
  stopMenu->setPosition(0, 0);
  stopMenu->setHandlerPriority(touchPriority);
  addChild(stopMenu, kWheelZOrder);
  if (!stop) return;
  stop->setTag(kStopTag);
  stop->setPosition(1000, 200);
  stopMenu->addChild(stop);
  // One pulse takes a second, half growing to 1.1 and half shrinking back, and repeats until
  // menuClickCallback stops it.
  stop->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
      eng::ScaleTo::create(0.5f, 1.1f), eng::ScaleTo::create(0.5f, 1.0f))));
}

void MegaBonusPopup::onNotifyWheelFinish(eng::Ref* object) {
  // A notice from another wheel is ignored. A null object passes, which is how menuClickCallback
  // reaches the banner without a wheel.
  if (finished || (object && object != wheel)) return;
  finished = true;
  // Without a wheel the result counts as 0, so the cheers stay silent and only the banner follows.
  const int result = wheel ? wheel->getResult() : 0;
  if (result == 100 || result == 10) sound()->playEffect("sfx/cheers.mp3");
  showBanner();
  runAction(eng::Sequence::createWith(eng::DelayTime::create(kBannerTime),
                                      eng::CallFunc::create([this] { onShowAnswersCompleted(); })));
}

void MegaBonusPopup::showBanner() {
  const eng::Size s = getContentSize();
  CCLayerEx* banner = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 200}, kBannerPriority);
  if (!banner) return;
  banner->setContentSize(eng::Size{1280, kBannerHeight});
  // Centres the band vertically: in a popup 720 high it starts at (720 - 300) / 2 = 210. The label
  // at (640, 150) is in turn the middle of the 1280 x 300 band.
  banner->setPosition(0, (s.height - kBannerHeight) / 2);
  addChild(banner, kBannerZOrder);
  // The amount comes from collectCredit and not from the sector the wheel rests on, so the banner
  // reads the same when no wheel was shown.
  const std::string credit =
      formatNumberWithComma(DailyBonusManager::sharedDailyBonusManager()->collectCredit);
  const std::string text = "You've got " + credit + " coins";
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kBannerFont)) {
    label->setColor(kYellow);
    label->setPosition(640, 150);
    label->setScale(1.5f);
    banner->addChild(label);
  }
}

void MegaBonusPopup::onShowAnswersCompleted() {
  if (completed) return;
  // Set before the notice is posted, so an observer that calls back into this method cannot cause
  // a second notice or removal.
  completed = true;
  // Posted while the popup is alive and on stage; removing it may free it.
  eng::RefPtr<MegaBonusPopup> keep(this);
  eng::NotificationCenter::shared()->post(kCompletedNotice, this);
  removeFromParent();
}

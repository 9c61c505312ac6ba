/*
 * Turns touches on a board of gifts into server picks and plays out their replies. A reply marks
 * its gift open and runs a chain of timed actions; pickBusy is cleared at the end of that chain,
 * or for a wheel gift by the finish notification of the popup wheel. The reply that ends the game
 * also fills boxAnswers for the whole board, and timed ticks lay the rest of those answers on the
 * closed gifts before the banner and the result panel. openedCount and pickReplyCount steer that
 * reveal, so the last gift must be counted before it is planned.
 */
#include "bonus/Bonus5PickScene.h"

#include <cstdio>
#include <cstdlib>

#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{"Bonus5PickScene",
                            {Bonus5PickScene::kPickTask, nullptr, nullptr},
                            Bonus5PickScene::kTitle,
                            2,
                            {950, 375},
                            true,
                            1};

constexpr const char* kValueFont = "spicy_rice_60.fnt";
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr eng::Color3B kGrey{100, 100, 100};
constexpr eng::Point kOnPrize{90, 75};
constexpr eng::Point kWheelOnPrize{88, 76};
constexpr float kWheelIconScale = 0.25f;
constexpr float kBoardDrop = 240;

}  // namespace

Bonus5PickScene::Bonus5PickScene() : BonusSceneFrame(kFrame) {}

// Takes whole rows off n until the rest is a column. Gift 13 loses 6 and 5, leaving column 2 of
// row 2, so it stands at x 150 + 320 = 470 and y 100 + 240 = 340. Stopping at the last row keeps
// the loop inside kRowSizes.
eng::Point Bonus5PickScene::giftPlace(int n) {
  int row = 0;
  while (row < 2 && n >= kRowSizes[row]) n -= kRowSizes[row++];
  return {150.0f + 160.0f * static_cast<float>(n), 100.0f + 120.0f * static_cast<float>(row)};
}

bool Bonus5PickScene::init() {
  if (!BonusSceneFrame::init()) return false;
  boxOpened = {};
  boxAnswers = {};
  openedCount = pickReplyCount = revealCount = 0;
  revealIndex = -1;
  return true;
}

void Bonus5PickScene::onEnter() {
  BonusSceneFrame::onEnter();
  // No object is named, so other wheels can report here too; onNotifyWheelFinish sorts them out.
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&Bonus5PickScene::onNotifyWheelFinish), "wheel_finish", nullptr);
  // A scene can be entered more than once; this test keeps the gifts already built and their
  // opened state.
  if (!background) {
    if ((background = addBoardBackground())) {
      if ((winLabel = eng::BitmapFontLabel::create("0", "rockwell.fnt"))) {
        winLabel->setPosition(983, 384);
        winLabel->setScale(1.05f, 1.2f);
        background->addChild(winLabel);
      }
      addGifts();
    }
  }
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic(
      account->getCurrGameRoomSfxPath("bgm.mp3"), true);
}

void Bonus5PickScene::addGifts() {
  boxMenu = eng::Menu::create();
  boxMenu->setTouchPriority(-10);
  boxMenu->setPosition(0, 0);
  background->addChild(boxMenu);
  for (int n = 0; n < kGifts; ++n) {
    // Three draws per gift, in this order: x offset, y offset, picture.
    const int dx = std::rand() % 20 - 10;
    const int dy = std::rand() % 20 - 10;
    // All draws come before the picture is loaded, so a missing picture does not shift the numbers
    // later gifts get. Offsets run from -10 to 9.
    const int picture = std::rand() % 3 + 1;
    const std::string file = account->getCurrGameRoomImagePath(formatted("gift%lld.png", picture));
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        file, file, this, eng::menuSelector(&Bonus5PickScene::menuClickCallback));
    // The gap is allowed for: gift(n) then returns null, and callers fall back to giftPlace(n).
    if (!item) continue;  // the engine logged the missing picture
    const eng::Point place = giftPlace(n);
    item->setPosition(place.x + static_cast<float>(dx), place.y + static_cast<float>(dy));
    item->setTag(kFirstGiftTag + n);
    // Starting at -8 degrees, the gift rocks up to 0 and back, so each round ends where it began.
    item->setRotation(-8);
    item->runAction(eng::RepeatForever::create(
        eng::Sequence::createWith(eng::RotateBy::create(2, 8), eng::RotateBy::create(2, -8))));
    boxMenu->addChild(item);
  }
}

eng::Node* Bonus5PickScene::gift(int n) const {
  return boxMenu ? boxMenu->getChildByTag(kFirstGiftTag + n) : nullptr;
}

void Bonus5PickScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  const int n = item->getTag() - kFirstGiftTag;
  if (n < 0 || n >= kGifts || boxOpened[static_cast<size_t>(n)]) return;
  if (beginPick()) sendPickToServer(n);
}

void Bonus5PickScene::sendPickToServer(int index) {
  // The reply handler receives only the task, so the gift number waits here for it.
  sentIndex = index;
  sendReplayTask(kPickTask, "bonus.pick.php", pickParams(-1, index),
                 serverTaskSelector(&Bonus5PickScene::onSendPickCompleted));
}

void Bonus5PickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  if (!readPickReply(task, kPickTask, response)) return;
  // scheduleShowAnswer uses this count to skip the leading answers, which belong to the gifts
  // already picked.
  ++pickReplyCount;
  PickResult pick;
  if (!readPickResult(response, "+x-", "-", kPickTask, pick)) return;
  const bool ends = pick.gameEnd && pick.answers > 0;
  if (ends) {
    // The first character of each stored text tells its kind: t "x" with v "5" becomes "x5", a
    // broken gift "-", and credits stay the bare v. The bound kGifts keeps a longer list inside
    // boxAnswers.
    for (Json::ArrayIndex k = 0; k < pick.answers && k < kGifts; ++k) {
      const Json::Value& entry = JsonReader::element(*pick.answer, k);
      const std::string t = JsonReader::text(entry, "t");
      const std::string v = JsonReader::text(entry, "v");
      boxAnswers[k] = t == "x" ? "x" + v : t == "-" ? "-" : v;
    }
  }
  eng::log("idx %d = %s %s", sentIndex, pick.value.c_str(), pick.total.c_str());
  // Must run before showBoxAnswers, because it raises openedCount and revealsDue is 15 less that
  // count. After four picks 11 gifts are due; in the other order the gift just picked would count
  // as closed.
  showSelectedBox(sentIndex, pick.type, pick.value, pick.total);
  if (ends) {
    totalWin = JsonReader::text(response, "totalWin");
    bonusRank = JsonReader::text(response, "bonusRank");
    showBoxAnswers();
  }
}

eng::Node* Bonus5PickScene::prizePicture(const std::string& type, const std::string& value) {
  if (type == "x") {
    eng::Sprite* prize = eng::Sprite::create(account->getCurrGameRoomImagePath("wheel.png"));
    if (!prize) return nullptr;
    for (const char* file : {"easter_wheel_border.png", "easter_wheel.png"}) {
      if (eng::Sprite* icon = eng::Sprite::create(account->getCurrGameRoomImagePath(file))) {
        icon->setPosition(kWheelOnPrize);
        icon->setScale(kWheelIconScale);
        prize->addChild(icon);
      }
    }
    return prize;
  }
  eng::Sprite* prize = eng::Sprite::create(account->getCurrGameRoomImagePath("plus.png"));
  if (!prize) return nullptr;
  if (type == "-") {
    if (eng::Sprite* broken =
            eng::Sprite::create(account->getCurrGameRoomImagePath("gameover.png"))) {
      broken->setPosition(kOnPrize);
      prize->addChild(broken);
    }
  } else if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(value, kValueFont)) {
    // Starts invisible because showSelectedBox fades it in once the prize stands; tag 1 is how it
    // finds the label there.
    label->setOpacity(0);
    label->setColor(kYellow);
    label->setPosition(kOnPrize);
    label->setTag(1);
    prize->addChild(label);
  }
  return prize;
}

// Marks the gift open at once, then plays one sequence: the closing steps, the prize and an ending
// that depends on the type. Credits and a broken gift end in showSelectedBoxSub, which frees the
// board; a wheel gift ends in the popup's drop and stays busy until the wheel finishes.
void Bonus5PickScene::showSelectedBox(int n, const std::string& type, const std::string& value,
                                      const std::string& total) {
  countUpTo(std::atoll(total.c_str()));
  boxOpened[static_cast<size_t>(n)] = true;
  ++openedCount;
  pickSound = type == "-" ? "sfx/gameover.mp3" : "sfx/pickbox.mp3";
  eng::Node* item = gift(n);
  eng::Node* prize = prizePicture(type, value);
  if (prize) {
    prize->setPosition(item ? item->getPosition() : giftPlace(n));
    prize->setVisible(false);
    prize->setScale(0.01f);
    background->addChild(prize);
  }
  eng::Node* label = prize ? prize->getChildByTag(1) : nullptr;
  std::vector<eng::FiniteTimeAction*> steps = closingSteps();
  // The sequence runs on the gift, so TargetedAction is needed to reach the prize. Without a
  // prize, a delay of equal length keeps the later steps on time.
  const auto showPrize = [prize](float seconds) -> eng::FiniteTimeAction* {
    if (!prize) return eng::DelayTime::create(seconds);
    return eng::TargetedAction::create(
        prize, eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(seconds, 1)));
  };
  if (type == "x") {
    const int multiplier = std::atoi(value.substr(1).c_str());
    steps.push_back(eng::CallFunc::create([this, multiplier] { createWheelPopup(multiplier); }));
    steps.push_back(showPrize(0.5f));
    steps.push_back(eng::DelayTime::create(1.5f));
    steps.push_back(eng::CallFunc::create([this] { dropWheelPopup(); }));
  } else {
    steps.push_back(showPrize(0.01f));
    steps.push_back(label ? static_cast<eng::FiniteTimeAction*>(
                                eng::TargetedAction::create(label, eng::FadeIn::create(1)))
                          : eng::DelayTime::create(1));
    steps.push_back(eng::CallFunc::create([this] { showSelectedBoxSub(); }));
  }
  // A gift without a picture has no node to run the steps, so the scene does; otherwise pickBusy
  // would stay set.
  if (item) {
    item->runAction(eng::Sequence::create(std::move(steps)));
  } else {
    runAction(eng::Sequence::create(std::move(steps)));
  }
}

void Bonus5PickScene::showSelectedBoxSub() {
  if (!pickSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(pickSound);
  pickBusy = 0;
}

void Bonus5PickScene::createWheelPopup(int v) {
  // Cleared first, so a popup that fails halfway leaves no earlier gift's wheel for dropWheelPopup
  // to spin.
  wheel = nullptr;
  wheelPopup = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -10);
  if (!wheelPopup) return;
  wheelPopup->setContentSize(eng::Size{900, 596});
  // The popup's moves must add up: from y 720 it drops 688 to 32 and bounces 30 up to 62, and
  // onDismissWheelPopup lifts it 658 back to 720.
  wheelPopup->setPosition(190, 720);
  addChild(wheelPopup, 10);
  eng::Sprite* picture = eng::Sprite::create(account->getCurrGameRoomImagePath("wheel_popup.png"));
  if (picture) {
    picture->setAnchorPoint(eng::Point{0.5f, 0.5f});
    picture->setPosition(450, 298);
    wheelPopup->addChild(picture);
  }
  wheel = WheelObject::create(0, account->getCurrGameRoomImagePath("easter_wheel"),
                              eng::Point{-30, 170}, 1, true, true);
  if (!wheel) return;  // logged; the drop finishes the gift at once
  wheel->setPosition(589, 264);
  (picture ? static_cast<eng::Node*>(picture) : wheelPopup)->addChild(wheel);
  // A value no sector carries leaves the wheel still; it then reports its finish at once.
  wheel->setFinalPosition(wheel->getIndexFromValue(v), v);
}

void Bonus5PickScene::dropWheelPopup() {
  // Without a wheel no finish notification will come, so the board is freed here.
  if (!wheelPopup || !wheel) {
    showSelectedBoxSub();
    return;
  }
  wheelPopup->runAction(eng::Sequence::createWith(eng::MoveBy::create(0.4f, eng::Point{0, -688}),
                                                  eng::MoveBy::create(0.1f, eng::Point{0, 30}),
                                                  eng::CallFunc::create([this] {
                                                    // This runs half a second after the drop began, so
                                                    // the wheel is tested again. The stop can follow
                                                    // directly because createWheelPopup has already set
                                                    // the landing place.
                                                    if (!wheel) return;
                                                    wheel->spinStart();
                                                    wheel->spinStop();
                                                  })));
}

void Bonus5PickScene::onNotifyWheelFinish(eng::Ref* object) {
  if (!wheel || object != wheel) return;  // another scene's wheel
  eng::log("onNotifyWheelFinish %p %d", static_cast<void*>(this), wheel->getResult());
  scheduleOnce(eng::scheduleSelector(&Bonus5PickScene::onDismissWheelPopup), 1);
  showSelectedBoxSub();
}

void Bonus5PickScene::onDismissWheelPopup(float /*dt*/) {
  if (!wheel || !wheelPopup) return;
  if (eng::BitmapFontLabel* mark =
          eng::BitmapFontLabel::create(formatted("%lldx", wheel->getResult()), kValueFont)) {
    mark->setColor(kYellow);
    const eng::Node* item = gift(sentIndex);
    mark->setPosition(item ? item->getPosition() : giftPlace(sentIndex));
    background->addChild(mark);
  }
  wheelPopup->runAction(eng::Sequence::createWith(eng::DelayTime::create(1),
                                                  eng::MoveBy::create(0.4f, eng::Point{0, 658}),
                                                  eng::RemoveSelf::create()));
  // The popup still moves and then removes itself with the wheel inside it, so neither pointer may
  // be used from here on.
  wheelPopup = nullptr;
  wheel = nullptr;
}

void Bonus5PickScene::showBoxAnswers() {
  for (int n = 0; n < kGifts; ++n)
    if (auto* item = dynamic_cast<eng::MenuItem*>(gift(n))) item->setEnabled(false);
  revealIndex = -1;
  if (revealsDue() <= 0) {
    // Every gift was picked: nothing to reveal, the banner comes when the reveal would have.
    takeBonusSnapshot();
    scheduleOnce(eng::scheduleSelector(&Bonus5PickScene::onShowAnswerCompleted), kRevealDelay);
    return;
  }
  // The repeat count leaves out the first call: 11 closed gifts give 10 repeats, with the first
  // tick after 5 seconds and the last 2.5 seconds later.
  schedule(eng::scheduleSelector(&Bonus5PickScene::scheduleShowAnswer), kRevealInterval,
           static_cast<unsigned>(revealsDue() - 1), kRevealDelay);
}

void Bonus5PickScene::scheduleShowAnswer(float /*dt*/) {
  if (revealIndex == -1) revealCount = 0;
  if (revealCount == 0) takeBonusSnapshot();
  int next = revealIndex + 1;
  while (next < kGifts && boxOpened[static_cast<size_t>(next)]) ++next;
  // The picked gifts' answers lead the list, so the closed ones start at pickReplyCount. With
  // gifts 0, 1, 3 and 7 picked, the first tick gives answer 4 to gift 2, the second gives answer 5
  // to gift 4, and the eleventh uses answer 14, the last.
  const int answerIndex = revealCount + pickReplyCount;
  const std::string answer =
      answerIndex < kGifts ? boxAnswers[static_cast<size_t>(answerIndex)] : std::string();
  if (next < kGifts) {
    revealIndex = next;
    eng::log("answer: idx %d = %s", revealIndex, answer.c_str());
    addRevealed(revealIndex, answer);
  }
  if (++revealCount >= revealsDue()) {
    unschedule(eng::scheduleSelector(&Bonus5PickScene::scheduleShowAnswer));
    scheduleOnce(eng::scheduleSelector(&Bonus5PickScene::onShowAnswerCompleted), kBannerDelay);
  }
}

void Bonus5PickScene::addRevealed(int n, const std::string& answer) {
  if (answer.empty() || !background) return;  // nothing recorded for this gift
  const eng::Node* item = gift(n);
  const eng::Point where = item ? item->getPosition() : giftPlace(n);
  std::vector<eng::Node*> shown;
  if (answer[0] == 'x') {
    for (const char* file : {"easter_wheel_border.png", "easter_wheel.png"}) {
      if (eng::Sprite* icon = eng::Sprite::create(account->getCurrGameRoomImagePath(file))) {
        icon->setScale(kWheelIconScale);
        shown.push_back(icon);
      }
    }
  } else if (answer[0] == '-') {
    if (eng::Sprite* broken =
            eng::Sprite::create(account->getCurrGameRoomImagePath("gameover.png")))
      shown.push_back(broken);
  } else if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(answer, kValueFont)) {
    shown.push_back(label);
  }
  for (eng::Node* node : shown) {
    node->setPosition(where);
    node->setColor(kGrey);
    background->addChild(node);
  }
}

void Bonus5PickScene::onShowAnswerCompleted(float /*dt*/) {
  if (!background) {
    showResult();
    return;
  }
  if (eng::Sprite* banner = eng::Sprite::create(account->getCurrGameRoomImagePath("banner.png"))) {
    banner->setAnchorPoint(eng::Point{0, 0.5f});
    banner->setPosition(1280, 720);
    background->addChild(banner);
    const auto bob = [](float dy) { return eng::MoveBy::create(0.5f, eng::Point{0, dy}); };
    banner->runAction(eng::Sequence::createWith(
        eng::DelayTime::create(1),
        eng::Spawn::createWith(
            eng::MoveBy::create(3, eng::Point{-2130, 0}),
            eng::Sequence::createWith(bob(10), bob(-10), bob(10), bob(-10), bob(10), bob(-10)))));
  }
  // The board sinks for four seconds, matching the banner's wait of one and crossing of three, so
  // the result panel comes once the banner has passed.
  background->runAction(
      eng::Sequence::createWith(eng::MoveBy::create(4, eng::Point{0, -kBoardDrop}),
                                eng::CallFunc::create([this] { showResult(); })));
}

void Bonus5PickScene::showResult() {
  if (getChildByTag(kResultPanelTag)) return;
  CCLayerEx* panel = makeResultPanel(10);
  CCRunningLabelBMFont* count = nullptr;
  if (panel) {
    if (eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("frame.jpg"))) {
      frame->setPosition(550, 300);
      panel->addChild(frame);
    }
    if ((count = CCRunningLabelBMFont::create("", "spicy_rice_200.fnt", true, 0,
                                              std::atoll(totalWin.c_str()), 1.2f))) {
      count->setPosition(550, 200);
      count->setScale(0.75f);
      panel->addChild(count);
    }
  }
  // The label is made here but counts only when the frame calls back; it may be missing, hence the
  // test.
  startResultPanel(panel, 0, [count] {
    if (count) count->start();
  });
}

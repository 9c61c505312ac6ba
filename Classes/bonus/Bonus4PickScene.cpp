/*
 * Runs a pick bonus on a board of boxes: a touch asks the server for a pick, and the reply opens
 * the box and queues animation steps that play one at a time. The path runs from menuClickCallback
 * through a send method to its reply handler, then to showSelectedBox, queue and
 * animate_callNextSequence. Two side rounds, balloons that may save a lost bonus and a jackpot
 * wheel, have their own request and reply but share the counters, pickState and bonusEnded with
 * the board. A game ends through the end step, through the reveal of the closed boxes, or both,
 * and they meet in showResult, which acts once.
 */
#include "bonus/Bonus4PickScene.h"

#include <algorithm>
#include <cstdlib>

#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{
    "Bonus4PickScene",
    {Bonus4PickScene::kPickTask, Bonus4PickScene::kSaverTask, Bonus4PickScene::kJackpotTask},
    Bonus4PickScene::kTitle,
    2,
    {950, 470},
    true,
    1};

constexpr const char* kValueFont = "rockwell_text_60.fnt";
constexpr const char* kSmallFont = "rockwell_text_40.fnt";
constexpr const char* kResultFont = "stencil.fnt";
constexpr const char* kGameOver = "Game\nOver";
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr eng::Color3B kRed{255, 0, 0};
constexpr eng::Color3B kDimYellow{200, 200, 0};
constexpr eng::Color3B kGreen{0, 255, 0};
constexpr eng::Color3B kGrey{153, 153, 153};
constexpr eng::Color4B kPanelColour{80, 80, 80, 0};
constexpr eng::Point kBottomCentre{0.5f, 0};
constexpr eng::Point kCentre{0.5f, 0.5f};
constexpr size_t kValueLimit = 99;  // characters of a value shown on a box
// The first twenty boxes stand in rows of four at the two sides, which leaves columns 2 to 6 of
// the five lowest rows free for the centre panels.
constexpr int kBoxColumns[4] = {0, 1, 7, 8};
// Used twice: before the first wheel request, so the panel is seen first, and again before a
// refused request is repeated.
constexpr float kJackpotRequestDelay = 1;
constexpr float kWheelPanelStays = 3;
constexpr float kEndAfterWheel = 3;

}  // namespace

Bonus4PickScene::Bonus4PickScene() : BonusSceneFrame(kFrame) {}

// Index 6 gives row 1 and column 7, so the place is (1051, 184). From index 20 on the rows are
// full ones of nine: index 30 gives row 6 and column 1, so (211, 619). The point is the bottom
// centre of the box, and prizes and revealed contents use the same anchor, so they stand where the
// box stood.
eng::Point Bonus4PickScene::boxPlace(int index) {
  int row = 0;
  int column = 0;
  if (index < 20) {
    row = index / 4;
    column = kBoxColumns[index % 4];
  } else {
    row = 5 + (index - 20) / 9;
    column = (index - 20) % 9;
  }
  return {71.0f + 140.0f * static_cast<float>(column), 97.0f + 87.0f * static_cast<float>(row)};
}

// Packs one answer into a text whose first character is its kind, which scheduleShowAnswer later
// switches on. Type "x" with value "3" becomes "x3"; a prize of "500" becomes "+500", or "s500"
// when s is "1" and a star goes with it. A type other than "x" and "-" is treated as a prize.
std::string Bonus4PickScene::answerEntry(const std::string& t, const std::string& v,
                                         const std::string& s) {
  const std::string value = v.substr(0, kValueLimit);
  if (t == "x") return "x" + value;
  if (t == "-") return "-";
  return (s == "1" ? "s" : "+") + value;
}

// The frame's own init comes first, and its failure leaves this class's fields untouched.
// giftsLeft starts at the full board and is replaced by the count of each accepted reply;
// revealIndex -1 means that no box has been revealed yet.
bool Bonus4PickScene::init() {
  if (!BonusSceneFrame::init()) return false;
  boxOpened = {};
  boxAnswers = {};
  giftsLeft = kBoxes;
  openedCount = starCount = multiplierPicks = multiplierPicksLeft = pickReplyCount = 0;
  currentBox = nullptr;
  bonusEnded = false;
  revealIndex = -1;
  return true;
}

std::string Bonus4PickScene::getGameResourcePath(const std::string& name, bool image) const {
  return image ? account->getCurrGameRoomImagePath(name) : account->getCurrGameRoomSfxPath(name);
}

eng::Sprite* Bonus4PickScene::roomSprite(const std::string& name) {
  return eng::Sprite::create(getGameResourcePath(name, true));  // a missing one is logged
}

// Can run more than once for one scene, so boxMenu doubles as the sign that the board is already
// built; without that test a second entry would add a second set of boxes.
void Bonus4PickScene::onEnter() {
  BonusSceneFrame::onEnter();
  eng::NotificationCenter* centre = eng::NotificationCenter::shared();
  centre->addObserver(this, eng::notifySelector(&Bonus4PickScene::onNotifyWheelFinish),
                      "wheel_finish", nullptr);
  centre->addObserver(this, eng::notifySelector(&Bonus4PickScene::onNotifyWheelFinishing),
                      "wheel_finishing", nullptr);
  if (!boxMenu) addBoard();
  resumeBGM();
}

// Children are added from back to front: with equal z the later ones draw over the earlier ones,
// so the background has to come first. A missing background or label is skipped and the board
// still works.
void Bonus4PickScene::addBoard() {
  if ((background = roomSprite("bonus-bg.jpg"))) {
    background->setAnchorPoint(eng::Point{0, 0});
    background->setPosition(0, 0);
    const eng::Size win = eng::Director::shared()->getWinSize();
    const eng::Size size = background->getContentSize();
    // Stretches the picture to the window on both axes separately; the size test keeps an empty
    // picture from causing a division by zero.
    if (size.width > 0 && size.height > 0)
      background->setScale(win.width / size.width, win.height / size.height);
    background->runAction(eng::RepeatForever::create(
        eng::Sequence::createWith(eng::FadeTo::create(3, 170), eng::FadeTo::create(3, 255))));
    addChild(background);
  }
  if ((winLabel = eng::BitmapFontLabel::create("0", "rockwell.fnt"))) {
    winLabel->setPosition(1107, 47);
    winLabel->setScale(1.2f);
    addChild(winLabel);
  }
  boxMenu = eng::Menu::create();
  boxMenu->setTouchPriority(-10);
  boxMenu->setPosition(0, 0);
  addChild(boxMenu);
  addBoxes();
  addLights();
}

void Bonus4PickScene::addBoxes() {
  for (int i = 0; i < kBoxes; ++i) {
    // The wrapping is drawn at random from three pictures and has no link with the contents, which
    // come from the server's reply.
    const std::string file =
        getGameResourcePath(formatted("gift%lld.png", std::rand() % 3 + 1), true);
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        file, file, this, eng::menuSelector(&Bonus4PickScene::menuClickCallback));
    if (!item) continue;  // the engine logged the missing picture
    item->setAnchorPoint(kBottomCentre);
    item->setPosition(boxPlace(i));
    item->setScale(0.85f, 0.8f);
    // The tag carries the box's index. menuClickCallback subtracts kFirstBoxTag to get it back,
    // and box() finds the button by the same sum.
    item->setTag(kFirstBoxTag + i);
    // An endless breathing between two scales. It does not end by itself, so showSelectedBox has
    // to stop it before the opening animation scales the same node.
    item->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
        eng::ScaleTo::create(1, 0.9f, 0.75f), eng::ScaleTo::create(1, 0.85f, 0.8f))));
    boxMenu->addChild(item);
  }
}

// The two cones mirror each other: the left one swings from 65 degrees by -140 to -75 and back,
// the right one from -65 to 75. Equal and opposite turns bring them back to the start, so the
// angle does not drift over many rounds.
void Bonus4PickScene::addLights() {
  struct Light {
    const char* file;
    float x;
    float rotation;
    float swing;
  };
  for (const Light& light :
       {Light{"lights1.png", 320, 65, -140}, Light{"lights2.png", 960, -65, 140}}) {
    eng::Sprite* cone = roomSprite(light.file);
    if (!cone) continue;
    cone->setOpacity(50);
    cone->setPosition(light.x, 760);
    cone->setAnchorPoint(eng::Point{0.5f, 1});
    cone->setScale(3, 4);
    cone->setRotation(light.rotation);
    cone->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
        eng::RotateBy::create(3.5f, light.swing), eng::DelayTime::create(0.05f),
        eng::RotateBy::create(3.5f, -light.swing), eng::DelayTime::create(0.05f))));
    addChild(cone);
  }
}

// Null before the board is built and for a box whose picture was missing, so callers have to test
// the result.
eng::Node* Bonus4PickScene::box(int index) const {
  return boxMenu ? boxMenu->getChildByTag(kFirstBoxTag + index) : nullptr;
}

// One callback serves boxes, balloons and the stop button, told apart by tag range. A box must
// also be closed and the board ready for touches before beginPick is asked; a balloon needs
// beginPick alone.
void Bonus4PickScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  const int tag = item->getTag();
  if (tag >= kFirstBoxTag && tag < kFirstBoxTag + kBoxes) {
    const int index = tag - kFirstBoxTag;
    if (!boardTakesTouches() || boxOpened[static_cast<size_t>(index)]) return;
    if (beginPick()) sendPickToServer(index);
  } else if (tag >= kFirstBalloonTag && tag < 5000) {
    // Balloon tags start at kFirstBalloonTag + 1, so the number sent is 1 for the first balloon,
    // unlike the box index, which starts at 0.
    if (beginPick()) sendPickSaverToServer(tag - kFirstBalloonTag);
  } else if (tag == kStopButtonTag) {
    if (!getChildByTag(kStopPanelTag)) return;  // a second touch of the same stop
    removeChildByTag(kStopPanelTag);
    // The jackpot reply has only stored targetWin. updateWin is called here, at the stop, so the
    // new total is not started while the wheel is still turning freely.
    updateWin();
    SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/click.mp3");
    if (jackpotWheel) jackpotWheel->spinStop();
  }
}

// ---- the pick

void Bonus4PickScene::sendPickToServer(int index) {
  // The reply handler takes the box from this field and not from the reply, so it must keep its
  // value until the answer arrives.
  sentIndex = index;
  sendReplayTask(kPickTask, "bonus.pick.php", pickParams(-1, index),
                 serverTaskSelector(&Bonus4PickScene::onSendPickCompleted));
}

// `opening` is the number of boxes this reply opens that the board has not marked yet: 1 for a box
// pick, 0 for a balloon or the wheel. With 10 boxes still closed and no count from the server, a
// pick gives 9. A text that is not a number counts as 0.
int Bonus4PickScene::giftsLeftOf(const Json::Value& pick, int opening) const {
  const Json::Value& left = JsonReader::member(pick, "giftLeft");
  // Without the server's count (a text) the board's own stands in.
  return left.isString() ? std::atoi(left.asCString()) : closedBoxes() - opening;
}

// Takes at most kAnswerSlots entries and drops the rest. answersStored keeps the larger count, so
// a later shorter or empty list does not hide entries stored before.
void Bonus4PickScene::storeAnswers(const Json::Value& items) {
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(JsonReader::size(items), kAnswerSlots);
  for (Json::ArrayIndex k = 0; k < count; ++k) {
    const Json::Value& item = JsonReader::element(items, k);
    boxAnswers[k] = answerEntry(JsonReader::text(item, "t"), JsonReader::text(item, "v"),
                                JsonReader::text(item, "s"));
  }
  answersStored = std::max(answersStored, static_cast<int>(count));
}

// Nothing on the board changes until the reply has passed its checks. The box is then marked as
// opened in showSelectedBox, and the tests after that call rely on it.
void Bonus4PickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  if (!readPickReply(task, kPickTask, response)) return;
  // Counts pick replies because the final list of answers starts with those of the picks already
  // made. After 12 replies the reveal begins at slot 12.
  ++pickReplyCount;
  PickResult result;
  if (!readPickResult(response, "+x-", "Pooper", kPickTask, result)) return;
  const Json::Value& pick = JsonReader::member(response, "pickResult");
  const std::string state = JsonReader::text(pick, "state");
  // inMultRound still describes the pick before this one. A reply in state "pickMult" is accepted
  // if that pick was already in the round, or if this one is the "x" that opens it; anything else
  // is a data error.
  if (state == "pickMult" && result.type != "x" && !inMultRound) {
    eng::log("Bonus4PickScene - a multiplier-round pick with no round running");
    showDataError(kPickTask);
    return;
  }
  // Updated after the test above, which needs the old value.
  inMultRound = state == "pickMult";
  pickState = state;
  giftsLeft = giftsLeftOf(pick, 1);  // the server counts the touched box as opened
  bonusEnded = result.gameEnd;
  const bool reveals = bonusEnded && result.answers > 0;
  if (reveals) storeAnswers(*result.answer);
  result.value = result.value.substr(0, kValueLimit);
  eng::log("idx %d = %s %s", sentIndex, result.value.c_str(), result.total.c_str());
  // Has to run before closedBoxes() is read below, since it marks the touched box as opened. It
  // also queues the end step itself when the game is over and giftsLeft is 0, so the branches
  // below add an end step just for the remaining case.
  showSelectedBox(pickState, sentIndex, result.type, result.value, JsonReader::text(pick, "pick"),
                  result.total, JsonReader::text(pick, "star") == "1");
  if (!bonusEnded) return;
  totalWin = JsonReader::text(response, "totalWin");
  bonusRank = JsonReader::text(response, "bonusRank");
  if (reveals && closedBoxes() > 0) {
    showBoxAnswers();
  } else if (giftsLeft != 0) {
    // The game ended with nothing to reveal and boxes the server still counts: the end step
    // still comes, so the board never stays without a way out.
    queue(Step::EndGame);
  }
}

// Builds what the box held, hidden and shrunk to 0.01, at the box's own place. showSelectedBox
// later shows it and grows it to full size. A missing picture or label leaves that part out, but
// the node is still returned, so the caller can run actions on it.
eng::Node* Bonus4PickScene::addPrizeNode(int index, const std::string& type,
                                         const std::string& value, bool star) {
  eng::Node* prize = eng::Node::create();
  prize->setPosition(boxPlace(index));
  prize->setAnchorPoint(kBottomCentre);
  prize->setScale(0.01f);
  prize->setVisible(false);
  addChild(prize);
  const auto picture = [this, prize](const char* file, float scale, int z) {
    if (eng::Sprite* sprite = roomSprite(file)) {
      sprite->setAnchorPoint(kBottomCentre);
      sprite->setPosition(0, 0);
      sprite->setScale(scale);
      prize->addChild(sprite, z);
    }
  };
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create("", kValueFont);
  if (type == "+") {
    if (label) {
      label->setString(value);
      label->setColor(kYellow);
      label->setAnchorPoint(kBottomCentre);
      label->setPosition(0, 8);
    }
    // z 1 puts the star behind the value, which is added at z 2.
    if (star) picture("star.png", 0.4f, 1);
  } else if (type == "x") {
    picture("multi.png", 0.85f, 2);
    if (label) label->setColor(kRed);
  } else if (type == "-") {
    picture("joker.png", 0.8f, 2);
    if (label) label->setColor(kDimYellow);
  }
  if (label) prize->addChild(label, 2);
  return prize;
}

// Works in three parts: the counters are updated, the steps for this kind of answer are queued,
// and the opening animation is started. The steps wait until the animation's last action releases
// them, so a step sees the counters as this method left them or as a later reply changed them.
void Bonus4PickScene::showSelectedBox(const std::string& state, int index, const std::string& type,
                                      const std::string& value, const std::string& pick,
                                      const std::string& total, bool star) {
  countUpTo(std::atoll(total.c_str()));
  boxOpened[static_cast<size_t>(index)] = true;
  ++openedCount;
  currentBox = box(index);
  // Raised before the first queue() call, because each step is stamped with this number and is
  // held back until the pick with that number has finished opening.
  ++picksMade;
  eng::Node* prize = addPrizeNode(index, type, value, star);
  const bool inRound = state == "pickMult";
  if (type == "+") {
    pickSound = "sfx/pickbox.mp3";
    // Lowered before ShowMulti is queued, so the panel shows the picks that remain: with 5
    // granted, the first prize in the round shows 4.
    if (inRound) --multiplierPicksLeft;
    if (star) ++starCount;
    if (inRound) queue(Step::ShowMulti);
    if (star) queue(Step::AddStar);
    queue(Step::IncrementTotalWin);
    // A prize outside the round means that a multiplier panel still standing is out of date, so it
    // is taken away. Inside the round ShowMulti has just redrawn it.
    if (!inRound) queue(Step::RemoveCenterLayer);
    if (star && state == "pickJackpot") {
      // Stays set through the transition, the request and the spin, until onJackpotPanelDone
      // clears it.
      jackpotPending = true;
      queue(Step::ShowJackpotTransition);
      queue(Step::ShowJackpotSpin);
    }
  } else if (type == "x") {
    // Both counters start equal, and animate_showMulti takes that as the sign of a round that has
    // just begun.
    multiplierPicks = multiplierPicksLeft = std::atoi(pick.c_str());
    multiplier = std::atoi(value.c_str());
    pickSound.clear();
    if (inRound) queue(Step::ShowMulti);
    queue(Step::IncrementTotalWin);
  } else if (type == "-") {
    pickSound.clear();
    // In a multiplier round the "-" does no harm and is answered by the saving picture. In state
    // "pickSaver" the balloons follow instead, unless the game is already over.
    if (inRound) {
      queue(Step::KickPooper);
    } else if (state == "pickSaver" && !bonusEnded) {
      queue(Step::ShowPooperTransition);
      queue(Step::ShowPooper);
    }
    // Queued last, so pickBusy is freed after the balloon panel has been put up and not before.
    queue(Step::IncrementTotalWin);
  }
  if (bonusEnded && giftsLeft == 0) queue(Step::EndGame);

  // Copied into the callback, because picksMade may have moved on by the time the box is open. The
  // maximum keeps picksOpened from going back if two openings finish out of order, and a running
  // chain is not started a second time: it finds the new steps when it reaches them.
  const int opened = picksMade;
  const auto released = eng::CallFunc::create([this, opened] {
    picksOpened = std::max(picksOpened, opened);
    if (!stepRunning) animate_callNextSequence();
  });
  std::vector<eng::FiniteTimeAction*> steps = closingSteps();
  steps.push_back(eng::TargetedAction::create(
      prize, eng::Sequence::createWith(eng::DelayTime::create(0.5f), eng::Show::create(),
                                       eng::ScaleTo::create(0.25f, 1))));
  steps.push_back(released);
  eng::Node* opening = stepNode();
  opening->stopAllActions();  // the breathing would fight the opening's scaling
  opening->runAction(eng::Sequence::create(std::move(steps)));
}

// ---- the step runner

eng::Node* Bonus4PickScene::stepNode() { return currentBox ? currentBox : this; }

void Bonus4PickScene::queue(Step step) { stepQueue.push_back({step, picksMade}); }

std::vector<Bonus4PickScene::Step> Bonus4PickScene::queuedSteps() const {
  std::vector<Step> steps;
  for (const QueuedStep& queued : stepQueue) steps.push_back(queued.step);
  return steps;
}

// Takes one step off the queue and starts it. Each step must end by coming back here, directly or
// through afterStep, or the queue stands still with stepRunning set. With steps of pick 3 in front
// and picksOpened at 2, the chain stops, and box 3's release starts it again.
void Bonus4PickScene::animate_callNextSequence() {
  // One chain at a time; a step of a box still opening waits for that box's own release.
  if (stepQueue.empty() || stepQueue.front().pick > picksOpened) {
    stepRunning = false;
    return;
  }
  const Step step = stepQueue.front().step;
  stepQueue.pop_front();
  stepRunning = true;
  stepNode()->runAction(eng::CallFunc::create([this, step] { runStep(step); }));
}

// Ends a step: at once for zero seconds, otherwise after a delay that runs on the current step
// node.
void Bonus4PickScene::afterStep(float seconds) {
  if (seconds <= 0) {
    animate_callNextSequence();
    return;
  }
  stepNode()->runAction(
      eng::Sequence::createWith(eng::DelayTime::create(seconds),
                                eng::CallFunc::create([this] { animate_callNextSequence(); })));
}

// There is no default branch, so a compiler that checks enum switches can report a new Step
// without a case. Such a step would run nothing and the chain would stop at it.
void Bonus4PickScene::runStep(Step step) {
  switch (step) {
    case Step::ShowMulti:
      return animate_showMulti();
    case Step::KickPooper:
      return animate_kickPooper();
    case Step::ShowPooperTransition:
      return animate_showPooperTransition();
    case Step::ShowPooper:
      return animate_showPooper();
    case Step::AddStar:
      return animate_addStar();
    case Step::IncrementTotalWin:
      return animate_incrementTotalWin();
    case Step::RemoveCenterLayer:
      return animate_removeCenterLayer();
    case Step::ShowJackpotTransition:
      return animate_showJackpotTransition();
    case Step::ShowJackpotSpin:
      return animate_showJackpotSpin();
    case Step::EndGame:
      return animate_endGame();
  }
}

// ---- the steps

void Bonus4PickScene::animate_showMulti() {
  // True when the round has just been granted, for instance 5 of 5. After the first pick it is 4
  // of 5 and the sound stays out.
  if (multiplierPicks > 0 && multiplierPicksLeft == multiplierPicks)
    SimpleAudioEngineEx::sharedEngine()->playEffect(getGameResourcePath("cool.mp3", false));
  // The panel is rebuilt with the new numbers each time. The old one has to go first, because both
  // carry the same tag and a lookup by tag finds just one of them.
  removeChildByTag(kCenterPanelTag);
  if (CCLayerEx* panel = CCLayerEx::create(this, kPanelColour, 0)) {
    panel->setTag(kCenterPanelTag);
    panel->setContentSize(eng::Size{574, 290});
    panel->setPosition(356, 104);
    addChild(panel, 10);
    if (eng::Sprite* title = roomSprite("multi_title.png")) {
      title->setPosition(-8, 304);
      title->setAnchorPoint(eng::Point{0, 1});
      title->setScaleX(1.013f);
      panel->addChild(title);
    }
    if (eng::BitmapFontLabel* left =
            eng::BitmapFontLabel::create(formatted("%lld", multiplierPicksLeft), kSmallFont)) {
      left->setPosition(222, 125);
      left->setScale(1.8f);
      left->setRotation(-3);
      left->setColor(kYellow);
      panel->addChild(left);
    }
    if (eng::BitmapFontLabel* times =
            eng::BitmapFontLabel::create(formatted("%lldX", multiplier), kValueFont)) {
      times->setPosition(436, 50);
      times->setScale(1.8f, 1.5f);
      times->setColor(kYellow);
      panel->addChild(times);
    }
  }
  afterStep(0);
}

void Bonus4PickScene::animate_kickPooper() {
  SimpleAudioEngineEx::sharedEngine()->playEffect(getGameResourcePath("lucky2.mp3", false));
  eng::Sprite* save = roomSprite("save.png");
  if (save) {
    save->setPosition(stepNode()->getPosition());
    save->setAnchorPoint(kBottomCentre);
    save->setColor(kGreen);
    save->setScale(2);
    save->setVisible(false);
    addChild(save);
  }
  // Without the picture a plain delay of the same 0.25 seconds takes its place, so the chain keeps
  // its timing.
  eng::FiniteTimeAction* pop =
      save ? static_cast<eng::FiniteTimeAction*>(eng::TargetedAction::create(
                 save,
                 eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(0.25f, 1))))
           : eng::DelayTime::create(0.25f);
  stepNode()->runAction(
      eng::Sequence::createWith(eng::DelayTime::create(0.5f), pop,
                                eng::CallFunc::create([this] { animate_callNextSequence(); })));
}

void Bonus4PickScene::animate_showPooperTransition() {
  SimpleAudioEngineEx::sharedEngine()->playEffect(getGameResourcePath("joker.mp3", false));
  if (eng::Sprite* mask = roomSprite("bonus_center_mask.png")) {
    mask->setPosition(0, 0);
    mask->setAnchorPoint(eng::Point{0, 0});
    mask->setOpacity(120);
    // The mask stays up behind the balloons after this step ends. showPickSaverResult finds it by
    // this tag and removes it when the bonus is saved.
    mask->setTag(kSaverMaskTag);
    addChild(mask, 10);
  }
  afterStep(1);
}

// Puts up the balloons and lets the chain go on at once; the touch that answers them comes later
// through menuClickCallback. The IncrementTotalWin step queued behind this one frees pickBusy.
void Bonus4PickScene::animate_showPooper() {
  removeChildByTag(kCenterPanelTag);
  CCLayerEx* panel = CCLayerEx::create(this, kPanelColour, -20);
  if (panel) {
    panel->setTag(kCenterPanelTag);
    panel->setContentSize(eng::Size{574, 296});
    panel->setPosition(362, 102);
    addChild(panel, 10);
    for (int i = 1; i <= kBalloons; ++i) {
      const std::string file = getGameResourcePath(formatted("balloon%lld.png", i), true);
      eng::MenuItemImage* balloon = eng::MenuItemImage::create(
          file, file, this, eng::menuSelector(&Bonus4PickScene::menuClickCallback));
      if (!balloon || !panel->getMenu()) continue;
      balloon->setTag(kFirstBalloonTag + i);
      // Balloons stand 103 apart, at x 73, 176, 279 and so on, each at a random height from 81 to
      // 100.
      balloon->setPosition(73.0f + 103.0f * static_cast<float>(i - 1),
                           100.0f - static_cast<float>(std::rand() % 20));
      panel->getMenu()->addChild(balloon);
    }
    if (eng::Sprite* title = roomSprite("saver_title.png")) {
      title->setPosition(-8, 304);
      title->setAnchorPoint(eng::Point{0, 1});
      title->setScaleX(1.013f);
      panel->addChild(title);
    }
  }
  afterStep(0);
}

void Bonus4PickScene::animate_addStar() {
  SimpleAudioEngineEx::sharedEngine()->playEffect(getGameResourcePath("star.mp3", false));
  // starCount already includes this star, so the first one flies to x 548 and the second to 643.
  const eng::Point rest{453.0f + 95.0f * static_cast<float>(starCount), 464};
  eng::Sprite* star = roomSprite("star.png");
  if (!star) {
    // As long as the flight would have taken: 3 seconds of waiting, then 2 for the longer half of
    // the spawn, the four pulses of 0.5 seconds.
    afterStep(5);
    return;
  }
  const eng::Point from = stepNode()->getPosition();
  star->setPosition(from.x, from.y + 38);
  star->setScale(0.4f);
  star->setVisible(false);
  addChild(star);
  // The action runs on the star itself, so its last call moves the chain on after landing. The
  // star is not removed there and stays in the row.
  star->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(3), eng::Show::create(),
      eng::Spawn::createWith(
          eng::MoveTo::create(1.5f, rest),
          eng::Repeat::create(eng::Sequence::createWith(eng::ScaleTo::create(0.25f, 0.3f),
                                                        eng::ScaleTo::create(0.25f, 0.47f)),
                              4)),
      eng::CallFunc::create([this] { animate_callNextSequence(); })));
}

// Adds nothing to the total: the count-up was started in showSelectedBox. This step plays the
// pick's sound, if it has one, and frees pickBusy, so a pick that queued no such step would leave
// it set.
void Bonus4PickScene::animate_incrementTotalWin() {
  if (!pickSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(pickSound);
  pickBusy = 0;
  afterStep(0);
}

// The pause of one second applies just when a panel is standing; otherwise the chain goes on at
// once.
void Bonus4PickScene::animate_removeCenterLayer() {
  if (!getChildByTag(kCenterPanelTag)) {
    afterStep(0);
    return;
  }
  stepNode()->runAction(
      eng::Sequence::createWith(eng::DelayTime::create(1), eng::CallFunc::create([this] {
                                  removeChildByTag(kCenterPanelTag);
                                  animate_callNextSequence();
                                })));
}

void Bonus4PickScene::animate_showJackpotTransition() {
  eng::Sprite* mask = roomSprite("jp_mask.png");
  if (!mask) {
    // The same 3.5 seconds as with the mask: 1 of waiting, 1 of fading in and 1.5 of standing.
    afterStep(3.5f);
    return;
  }
  mask->setPosition(0, 0);
  mask->setAnchorPoint(eng::Point{0, 0});
  mask->setOpacity(0);
  mask->setTag(kJackpotMaskTag);
  addChild(mask, 10);
  stepNode()->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::TargetedAction::create(mask, eng::FadeTo::create(1, 150)),
      eng::DelayTime::create(1.5f), eng::CallFunc::create([this] {
        removeChildByTag(kJackpotMaskTag);
        animate_callNextSequence();
      })));
}

void Bonus4PickScene::animate_showJackpotSpin() {
  SimpleAudioEngineEx::sharedEngine()->playEffect(getGameResourcePath("jp-chance.mp3", false));
  // Only a multiplier panel can still stand here (the round's own removal ran before); the wheel's
  // recorded answer must be asked for in any case.
  removeChildByTag(kCenterPanelTag);
  // An earlier wheel was a child of the panel just removed, so the old pointer must not survive
  // it. It stays null if the panel or the wheel cannot be created.
  jackpotWheel = nullptr;
  if (CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 220}, -20)) {
    panel->setTag(kCenterPanelTag);
    panel->setContentSize(eng::Size{1280, 720});
    panel->setPosition(0, 0);
    addChild(panel, 10);
    // The wheel hangs on the background picture if there is one, otherwise on the panel itself, so
    // a missing picture does not cost the round its wheel.
    eng::Node* holder = panel;
    if (eng::Sprite* picture = roomSprite("bonus-jackpot-bg.png")) {
      picture->setPosition(640, 0);
      picture->setAnchorPoint(kBottomCentre);
      panel->addChild(picture);
      holder = picture;
    }
    if ((jackpotWheel = WheelObject::create(0, getGameResourcePath("jp_wheel", true),
                                            eng::Point{-60, 210}, 1, true, false))) {
      jackpotWheel->setPosition(640, 75);
      jackpotWheel->setScale(1.7198f);
      holder->addChild(jackpotWheel);
    }
  }
  // Asked for even if no wheel was made. The reply handler then finds no sector and finishes the
  // round without a spin.
  scheduleOnce(eng::scheduleSelector(&Bonus4PickScene::sendSpinJackpotToServer),
               kJackpotRequestDelay);
  afterStep(0);
}

// Reached from the queue and, after a jackpot that ends the game, from a timer. In the second case
// the closing call finds the queue as it is and starts whatever is ready.
void Bonus4PickScene::animate_endGame() {
  stepNode()->runAction(
      eng::Sequence::createWith(eng::DelayTime::create(3), eng::CallFunc::create([this] {
                                  showResult();
                                  animate_callNextSequence();
                                })));
}

// ---- the pick saver

void Bonus4PickScene::sendPickSaverToServer(int index) {
  sentSaverIndex = index;
  sendReplayTask(kSaverTask, "bonus.saver.pick.php", pickParams(-1, index),
                 serverTaskSelector(&Bonus4PickScene::onSendPickSaverCompleted));
}

// The fields are changed after the checks, so a reply that does not fit leaves the counts as they
// were. The centre panel must still stand, because the result is drawn on it.
void Bonus4PickScene::onSendPickSaverCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  if (!readPickReply(task, kSaverTask, response)) return;
  const Json::Value& pick = JsonReader::member(response, "pickResult");
  const bool ends = JsonReader::text(pick, "gameEnd") == "1";
  const bool saves = JsonReader::text(pick, "saverAnswer") == "1";
  // A pick's answer here, or a saved bonus that is over, fits no balloon.
  if (JsonReader::isEmpty(pick) || !JsonReader::has(pick, "saverAnswer") ||
      JsonReader::has(pick, "type") || (saves && ends) || !getChildByTag(kCenterPanelTag)) {
    eng::log("Bonus4PickScene - a pick-saver reply that does not fit the pick saver");
    showDataError(kSaverTask);
    return;
  }
  bonusEnded = ends;
  giftsLeft = giftsLeftOf(pick, 0);
  const Json::Value& party = JsonReader::member(pick, "partyAnswer");
  if (bonusEnded) {
    // Stored before the result is shown, because a lost bonus goes on to showBoxAnswers, which
    // reads these entries.
    storeAnswers(party);
    totalWin = JsonReader::text(response, "totalWin");
    bonusRank = JsonReader::text(response, "bonusRank");
  }
  showPickSaverResult(sentSaverIndex, std::atoi(JsonReader::text(pick, "saverAnswer").c_str()));
}

// The server says only whether the touched balloon saves. On any answer but 1 another one is drawn
// at random to be shown as the saving one: with balloon 3 touched, the draw repeats until it is
// not 3. This needs at least two balloons to come to an end.
void Bonus4PickScene::showPickSaverResult(int balloon, int answer) {
  int saving = balloon;
  if (answer != 1) {
    do {
      saving = std::rand() % kBalloons + 1;
    } while (saving == balloon);
  }
  auto* panel = dynamic_cast<CCLayerEx*>(getChildByTag(kCenterPanelTag));
  if (!panel) return;
  eng::Menu* menu = panel->getMenu();
  // One answer per pick saver: the other balloons take no second touch.
  for (int i = 1; menu && i <= kBalloons; ++i)
    if (auto* item = dynamic_cast<eng::MenuItem*>(menu->getChildByTag(kFirstBalloonTag + i)))
      item->setEnabled(false);
  // Falls back to the balloon's column and a height of 100 if its button is missing, so its mark
  // still gets a place.
  const auto placeOf = [menu](int i) {
    const eng::Node* item = menu ? menu->getChildByTag(kFirstBalloonTag + i) : nullptr;
    const eng::Point at =
        item ? item->getPosition() : eng::Point{73.0f + 103.0f * static_cast<float>(i - 1), 100.0f};
    return eng::Point{at.x + 6, at.y};
  };
  // Puts one mark on a balloon: the green picture for the saving one, a text for the others. The
  // colour applies to the text alone, and a mark that cannot be created is left out.
  const auto mark = [this, &placeOf](eng::Node* parent, int i, bool save, float scale,
                                     const eng::Color3B* colour) {
    eng::Node* node = nullptr;
    if (save) {
      if (eng::Sprite* picture = roomSprite("save.png")) {
        picture->setColor(kGreen);
        node = picture;
      }
    } else if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(kGameOver, kSmallFont)) {
      if (colour) label->setColor(*colour);
      node = label;
    }
    if (!node) return;
    node->setPosition(placeOf(i));
    node->setAnchorPoint(kCentre);
    node->setScale(scale);
    parent->addChild(node);
  };
  // Hidden and not removed, because placeOf still reads its position for the mark drawn next.
  if (eng::Node* item = menu ? menu->getChildByTag(kFirstBalloonTag + balloon) : nullptr)
    item->setVisible(false);
  const bool saved = saving == balloon;
  mark(panel, balloon, saved, 1, nullptr);
  SimpleAudioEngineEx::sharedEngine()->playEffect(saved ? getGameResourcePath("lucky.mp3", false)
                                                        : std::string("sfx/gameover.mp3"));
  // The marks of the untouched balloons share one hidden parent, so a single Show action brings
  // them all up together.
  eng::Node* others = eng::Node::create();
  others->setPosition(0, 0);
  others->setVisible(false);
  panel->addChild(others, 100);
  for (int i = 1; i <= kBalloons; ++i)
    if (i != balloon) mark(others, i, i == saving, 0.8f, &kGrey);
  eng::CallFunc* then = nullptr;
  // When the bonus is saved, pickBusy is freed at once, while the panel and the mask stay for the
  // three seconds of the sequence below. On a loss pickBusy is left as it is and the reveal begins
  // after the same time.
  if (saved) {
    pickBusy = 0;
    then = eng::CallFunc::create([this] {
      removeChildByTag(kCenterPanelTag);
      removeChildByTag(kSaverMaskTag);
    });
  } else {
    then = eng::CallFunc::create([this] { showBoxAnswers(); });
  }
  panel->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::TargetedAction::create(others, eng::Show::create()),
      eng::DelayTime::create(2), then));
}

// ---- the jackpot wheel

void Bonus4PickScene::sendSpinJackpotToServer(float /*dt*/) {
  sendReplayTask(kJackpotTask, "bonus.jackpot.spin.php", sessionParams(),
                 serverTaskSelector(&Bonus4PickScene::onSendSpinJackpotCompleted));
}

void Bonus4PickScene::onSendSpinJackpotCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  bool refused = false;
  if (!readPickReply(task, kJackpotTask, response, &refused)) {
    // Nothing but the wheel can be touched now: the request itself is made again, and the next
    // recorded reply answers it.
    // (An action, not the timer that is calling: a timer cannot set itself again.)
    if (refused)
      runAction(
          eng::Sequence::createWith(eng::DelayTime::create(kJackpotRequestDelay),
                                    eng::CallFunc::create([this] { sendSpinJackpotToServer(0); })));
    return;
  }
  const Json::Value& pick = JsonReader::member(response, "pickResult");
  // "type" marks the answer to a box and "saverAnswer" the answer to a balloon, so either one
  // means that the reply belongs to another request.
  if (JsonReader::isEmpty(pick) || JsonReader::has(pick, "type") ||
      JsonReader::has(pick, "saverAnswer")) {
    eng::log("Bonus4PickScene - a jackpot reply that does not fit the wheel");
    showDataError(kJackpotTask);
    return;
  }
  pickState = JsonReader::text(pick, "state");
  giftsLeft = giftsLeftOf(pick, 0);
  bonusEnded = JsonReader::text(pick, "gameEnd") == "1";
  const int value = std::atoi(JsonReader::text(pick, "value").c_str());
  // A wheel that was not created gives -1 as well, so both cases take the branch without a spin.
  const int sector = jackpotWheel ? jackpotWheel->getIndexFromValue(value) : -1;
  targetWin = std::atoll(JsonReader::text(pick, "total").c_str());
  // The star that led here came with state "pickJackpot", so showSelectedBox did not count it
  // against the multiplier round. If the round goes on, that pick is taken off here, for instance
  // from 4 to 3, before onJackpotPanelDone redraws the panel.
  if (pickState == "pickMult") --multiplierPicksLeft;
  if (bonusEnded) {
    totalWin = JsonReader::text(response, "totalWin");
    bonusRank = JsonReader::text(response, "bonusRank");
  }
  // Held during the spin and the wait after it; showSelectedBoxSub frees it when the wheel panel
  // is gone.
  pickBusy = 1;
  if (sector < 0) {
    // No sector carries the value (or the wheel could not be made): it is not started, and the
    // round ends as after a stop, with the total the reply gave.
    eng::log("Bonus4PickScene - jackpot value %d is on no sector of the wheel", value);
    updateWin();
    finishJackpotRound();
    return;
  }
  // The landing place is set before the spin starts, so the player's stop decides when the wheel
  // ends and not what it shows.
  jackpotWheel->setFinalPosition(sector, value);
  jackpotWheel->spinStart();
  showStopSpinButton();
}

// The button sits on a panel of its own at z 100, above the wheel panel at z 10. The panel's tag
// also tells menuClickCallback whether a stop is still open.
void Bonus4PickScene::showStopSpinButton() {
  CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{128, 128, 128, 0}, -21);
  if (!panel) return;
  const eng::Size win = eng::Director::shared()->getWinSize();
  const eng::Point at{win.width / 2, 70};
  panel->setTag(kStopPanelTag);
  panel->setContentSize(win);
  addChild(panel, 100);
  if (eng::Sprite* border = eng::Sprite::create("wheel_button_border.png")) {
    border->setPosition(at);
    border->setScale(0.8f);
    panel->addChild(border);
  }
  if (eng::Sprite* turning = eng::Sprite::create("wheel_button.png")) {
    turning->setPosition(at);
    turning->setScale(0.8f);
    turning->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 360)));
    panel->addChild(turning);
  }
  const std::string face = getGameResourcePath("wheel_button_text.png", true);
  eng::MenuItemImage* stop = eng::MenuItemImage::create(
      face, face, this, eng::menuSelector(&Bonus4PickScene::menuClickCallback));
  if (stop && panel->getMenu()) {
    stop->setTag(kStopButtonTag);
    stop->setPosition(at);
    stop->setScale(0.8f);
    stop->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
        eng::ScaleTo::create(0.5f, 0.88f), eng::ScaleTo::create(0.5f, 0.8f))));
    panel->getMenu()->addChild(stop);
  }
  // Replaces the room's music for the time of the spin; onJackpotPanelDone brings it back through
  // resumeBGM.
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic("sfx/exciting2.mp3", true);
}

void Bonus4PickScene::onNotifyWheelFinishing(eng::Ref* object) {
  if (!jackpotWheel || object != jackpotWheel) return;  // another screen's wheel
  const int emotion = jackpotWheel->getResultEmotion();
  eng::log("onNotifyWheelFinishing %d", emotion);
  // The values 0, 1 and -1 each have a sound; for any other value nothing is played.
  const char* sound = emotion == 0    ? "sfx/bonus2_normal.mp3"
                      : emotion == 1  ? "sfx/bonus2_hit.mp3"
                      : emotion == -1 ? "sfx/bonus2_miss.mp3"
                                      : nullptr;
  if (sound) SimpleAudioEngineEx::sharedEngine()->playEffect(sound);
}

void Bonus4PickScene::onNotifyWheelFinish(eng::Ref* object) {
  if (!jackpotWheel || object != jackpotWheel) return;
  eng::log("onNotifyWheelFinish %p %d", static_cast<void*>(this), jackpotWheel->getResult());
  // With the centre panel gone the round has no wheel on screen, so no closing timer is set.
  if (!getChildByTag(kCenterPanelTag)) return;
  finishJackpotRound();
}

// Shared by a wheel that has come to rest and by a reply that fits no sector, so both leave the
// panel up for the same time.
void Bonus4PickScene::finishJackpotRound() {
  scheduleOnce([this](float) { onJackpotPanelDone(); }, "jackpot-done", kWheelPanelStays);
}

// Removing the panel takes the wheel with it, so the pointer is cleared straight after; a late
// notice from a wheel then fails the test at the top of the notify methods.
void Bonus4PickScene::onJackpotPanelDone() {
  removeChildByTag(kCenterPanelTag);
  jackpotWheel = nullptr;
  jackpotPending = false;
  resumeBGM();
  showSelectedBoxSub();
  if (bonusEnded) {
    // Over after the wheel: the end step comes as after the last box (a game over with boxes
    // still counted closed ends the same way rather than waiting for a touch).
    scheduleOnce([this](float) { animate_endGame(); }, "jackpot-end", kEndAfterWheel);
  } else if (pickState == "pickMult") {
    animate_showMulti();
  }
}

// The same work as animate_incrementTotalWin, but without moving the chain on, because the wheel's
// ending runs from a timer and not as a queued step.
void Bonus4PickScene::showSelectedBoxSub() {
  if (!pickSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(pickSound);
  pickBusy = 0;
}

void Bonus4PickScene::resumeBGM() {
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic(getGameResourcePath("bgm.mp3", false),
                                                           true);
}

// ---- the ending

void Bonus4PickScene::showBoxAnswers() {
  if (revealStarted) return;  // both ends of one game: one reveal
  revealStarted = true;
  for (int i = 0; i < kBoxes; ++i)
    if (auto* item = dynamic_cast<eng::MenuItem*>(box(i))) item->setEnabled(false);
  revealIndex = -1;
  if (closedBoxes() <= 0) {
    showResult();  // nothing left to reveal
    return;
  }
  // The repeat count leaves out the first call: 5 closed boxes give 4 repeats and so 5 calls. The
  // test above keeps 0 boxes from turning into -1, which as an unsigned number would repeat almost
  // without end.
  schedule(eng::scheduleSelector(&Bonus4PickScene::scheduleShowAnswer), kRevealInterval,
           static_cast<unsigned>(closedBoxes() - 1), kRevealDelay);
}

// Reveals one closed box per call, in board order, and the last call hands over to the result.
void Bonus4PickScene::scheduleShowAnswer(float /*dt*/) {
  if (revealIndex == -1) revealCount = 0;
  // Taken on the first call, before any of the closed boxes shows its contents.
  if (revealCount == 0) takeBonusSnapshot();
  int next = revealIndex + 1;
  while (next < kBoxes && boxOpened[static_cast<size_t>(next)]) ++next;
  // Skips the entries that belong to the picks already made. With 12 replies, the third call has
  // revealCount 2 and reads slot 14.
  const int entry = revealCount + pickReplyCount;
  // A slot beyond the stored list gives an empty text. The box then shows nothing but still counts
  // as revealed, so a short list cannot hold up the ending.
  const std::string answer = entry >= 0 && entry < std::min(answersStored, kAnswerSlots)
                                 ? boxAnswers[static_cast<size_t>(entry)]
                                 : std::string();
  if (next < kBoxes) {
    revealIndex = next;
    eng::log("answer: idx %d = %s", revealIndex, answer.c_str());
    const eng::Point at = boxPlace(revealIndex);
    const auto picture = [this, at](const char* file, float scale) {
      if (eng::Sprite* sprite = roomSprite(file)) {
        sprite->setPosition(at);
        sprite->setAnchorPoint(kBottomCentre);
        sprite->setScale(scale);
        addChild(sprite, 9);
      }
    };
    const char kind = answer.empty() ? '\0' : answer[0];
    if (kind == 'x') picture("multi.png", 0.85f);
    if (kind == '-') picture("joker.png", 0.8f);
    if (kind == 's') picture("star.png", 0.4f);
    if (kind == 's' || kind == '+') {
      // substr(1) drops the kind character: "s500" and "+500" both show "500", and the first has a
      // star as well.
      if (eng::BitmapFontLabel* label =
              eng::BitmapFontLabel::create(answer.substr(1), kValueFont)) {
        label->setColor(kDimYellow);
        label->setAnchorPoint(kBottomCentre);
        label->setPosition(at.x, at.y + 8);
        addChild(label, 9);
      }
    }
  }
  // Stops when as many calls have run as there are closed boxes, or when no closed box was found,
  // whichever comes first.
  if (++revealCount >= closedBoxes() || next >= kBoxes) {
    unschedule(eng::scheduleSelector(&Bonus4PickScene::scheduleShowAnswer));
    // Runs as an action on the scene, because the timer that called this method has just been
    // removed.
    runAction(eng::Sequence::createWith(eng::DelayTime::create(kResultAfterReveal),
                                        eng::CallFunc::create([this] { showResult(); })));
  }
}

void Bonus4PickScene::showResult() {
  if (resultShown) return;  // both ends of one game: one panel, one completion
  resultShown = true;
  CCLayerEx* panel = makeResultPanel(10);
  if (panel) {
    const eng::Size size = panel->getContentSize();
    if (eng::Sprite* frame = roomSprite("frame.png")) {
      frame->setPosition(550, 300);
      frame->setScale(2);
      panel->addChild(frame);
    }
    if (eng::BitmapFontLabel* title = eng::BitmapFontLabel::create("BONUS WIN", kResultFont)) {
      title->setPosition(size.width / 2, size.height / 2 + 100);
      title->setScale(1.2f);
      panel->addChild(title);
    }
    // Shows the server's text unchanged and not the number counted up on the board.
    if (eng::BitmapFontLabel* total = eng::BitmapFontLabel::create(totalWin, kResultFont)) {
      total->setPosition(size.width / 2, size.height / 2 - 100);
      total->setScale(2);
      panel->addChild(total);
    }
  }
  // Called even when the panel could not be made, so the ending goes on without it.
  startResultPanel(panel, 0, nullptr);
}

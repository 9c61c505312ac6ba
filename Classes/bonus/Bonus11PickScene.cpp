/*
 * Runs a ladder of pick stages whose prizes come from server replies. One round goes from a touch
 * in menuClickCallback through sendPickToServer and onSendPickCompleted, which checks the reply
 * before anything is shown, to showSelectedBox; after its timed reveal, showSelectedBoxSub greys
 * the stage and either opens the next one or schedules the summary. currentStage, sentIndex and
 * pickedIndex tie these steps together, so the stage may only move on once the answers have been
 * drawn. pickBusy holds off touches from the pick to the end of the reveal, and bonusEnded closes
 * the board to further picks.
 */
#include "bonus/Bonus11PickScene.h"

#include "foundation/CCLayerEx.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{"Bonus11PickScene",
                            {Bonus11PickScene::kPickTask, nullptr, nullptr},
                            nullptr,
                            -1,
                            {0, 0},
                            false,
                            2};

constexpr const char* kFont = "dalek_text_50.fnt";
constexpr const char* kWelcomeText =
    "Welcome to the Thunder Bonus!\n\nPick a box on every stage to reveal\nfree spins and "
    "additional features!";
constexpr char kBoxFaces[Bonus11PickScene::kStages] = {'1', '5', '7', '8', '9'};
constexpr float kBoxY[Bonus11PickScene::kBoxesPerStage] = {210, 356, 502};
constexpr eng::Color3B kNumberColor{254, 245, 0};
constexpr eng::Color3B kGrey{150, 150, 150};
constexpr eng::Point kCaptionOnRoll{76, 20};
constexpr float kNumberWidth = 80;
constexpr float kNumberScale = 1.5f;
constexpr size_t kMaxValue = 9;
constexpr size_t kMaxNumberText = 99;
constexpr float kOverlayLeft = 240;
constexpr float kOverlayWidth = 790;
constexpr float kOverlayHeight = 440;

// The type names must match the list that onSendPickCompleted passes to readPickResult, letter for
// letter; lookOf compares them exactly.
const Bonus11PickScene::PrizeLook kLooks[] = {
    {"Spin", '+', "bonus_rolltext_spin.png", 93},
    {"Credit", '+', "bonus_rolltext_credit.png", 93},
    {"Column", '+', "bonus_rolltext_wild.png", 98},
    {"Multi", 'x', "bonus_rolltext_multi.png", 93},
};

}  // namespace

Bonus11PickScene::Bonus11PickScene() : BonusSceneFrame(kFrame) {}

eng::Point Bonus11PickScene::boxPlace(int stage, int index) {
  // An index outside 1 to 3 gets height 0 instead of reading past kBoxY; box 1 is the lowest, at
  // 210.
  if (index < 1 || index > kBoxesPerStage) return {stageX(stage), 0};
  return {stageX(stage), kBoxY[index - 1]};
}

eng::MenuItem* Bonus11PickScene::box(int stage, int index) const {
  return pickMenu ? dynamic_cast<eng::MenuItem*>(pickMenu->getChildByTag(boxTag(stage, index)))
                  : nullptr;
}

const Bonus11PickScene::PrizeLook* Bonus11PickScene::lookOf(const std::string& type) {
  for (const PrizeLook& look : kLooks)
    if (type == look.type) return &look;
  return nullptr;
}

bool Bonus11PickScene::splitPrize(const std::string& entry, std::string& value, std::string& type) {
  const size_t blank = entry.find(' ');
  // The blank's position is also the value's length, so one test covers both an empty value and
  // one that is too long; "10 Spin" has it at 2. On this return value and type keep what they
  // held, while an unknown type fails later, with both already overwritten.
  if (blank == 0 || blank == std::string::npos || blank > kMaxValue) return false;
  value = entry.substr(0, blank);
  const size_t from = entry.find_first_not_of(' ', blank);
  // Text after the type is dropped: "10 Spin extra" gives "Spin". When nothing follows the type,
  // find_first_of returns npos and substr cuts the huge length down to the end of the string.
  type = from == std::string::npos ? std::string()
                                   : entry.substr(from, entry.find_first_of(" \n\t", from) - from);
  return lookOf(type) != nullptr;
}

std::string Bonus11PickScene::numberText(const PrizeLook& look, const std::string& value) {
  std::string text(1, look.prefix);
  text.append(value, 0, kMaxNumberText - 1);
  return text;
}

bool Bonus11PickScene::init() {
  if (!BonusSceneFrame::init()) return false;
  unscheduleUpdate();  // nothing counts up on this board
  stagePickList = {};
  bonusEnded = false;
  currentStage = 1;
  pickedIndex = 0;
  totalWin.assign(1, '0');  // the bonus result "0": the free games are the prize
  return true;
}

void Bonus11PickScene::onEnter() {
  BonusSceneFrame::onEnter();
  // pickMenu doubles as the sign that the board exists: entering the scene again asks for the
  // music again but neither builds a second board nor repeats the welcome.
  if (!pickMenu) {
    addBoard();
    showWelcomePopup();
  }
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic(
      account->getCurrGameRoomSfxPath("bgm.mp3"), true);
}

void Bonus11PickScene::addBoard() {
  background = addBoardBackground("bonus-bg.png");
  openStages = BonusManager::sharedBonusManager()->selectQuota;
  // The menu must exist before addBoxes, which adds to it without a check. Boxes are placed in the
  // background's space but rolls and backlights in the scene's, with the same boxPlace values, so
  // they meet only while both spaces share origin and scale.
  pickMenu = eng::Menu::create();
  pickMenu->setTouchPriority(-10);
  pickMenu->setPosition(0, 0);
  (background ? static_cast<eng::Node*>(background) : this)->addChild(pickMenu);
  addBoxes();
  const auto hidden = [this](const char* file) {
    eng::Sprite* sprite = eng::Sprite::create(account->getCurrGameRoomImagePath(file));
    if (sprite) {
      sprite->setVisible(false);
      addChild(sprite);
    }
    return sprite;
  };
  pickCaption = hidden("bonus_text_pick_one.png");
  upArrow = hidden("arrow_up.png");
  downArrow = hidden("arrow_down.png");
  darkOverlay = eng::ColorLayer::create(eng::Color4B{0, 0, 0, 150}, kOverlayWidth, kOverlayHeight);
  darkOverlay->setPosition(kOverlayLeft, 140);
  addChild(darkOverlay, 8);
  // Only the last two stages can get a lock: with four open stages just stage 5 has one. Depth 9
  // puts it above the dark overlay at 8.
  for (int stage : {4, 5}) {
    if (openStages >= stage) continue;
    if (eng::Sprite* lock = eng::Sprite::create(
            account->getCurrGameRoomImagePath(formatted("bonus_text_unlock%lld.png", stage)))) {
      lock->setPosition(stageX(stage), 356);
      addChild(lock, 9);
    }
  }
}

void Bonus11PickScene::addBoxes() {
  for (int stage = 1; stage <= kStages; ++stage) {
    const std::string file =
        account->getCurrGameRoomImagePath(std::string("slot-") + kBoxFaces[stage - 1] + ".png");
    for (int index = 1; index <= kBoxesPerStage; ++index) {
      eng::MenuItemImage* item = eng::MenuItemImage::create(
          file, file, this, eng::menuSelector(&Bonus11PickScene::menuClickCallback));
      if (!item) continue;  // logged by the engine
      item->setScale(0.97f);
      item->setPosition(boxPlace(stage, index));
      item->setTag(boxTag(stage, index));
      item->setCascadeOpacityEnabled(true);  // the box's fades reach its picture
      item->setEnabled(false);
      pickMenu->addChild(item);
    }
  }
}

void Bonus11PickScene::showWelcomePopup() {
  CCLayerEx* dark = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 200}, -10);
  if (dark) {
    dark->setPosition(0, 0);
    dark->setTag(kWelcomeTag);
    addChild(dark, 10);
  }
  eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("popup_frame.png"));
  // A plain node stands in for a missing frame, because the popup's steps are what open stage 1.
  eng::Node* popup = frame ? static_cast<eng::Node*>(frame) : eng::Node::create();
  popup->setPosition(640, 360);
  popup->setScale(1, 0.1f);
  addChild(popup, 10);
  if (eng::BitmapFontLabel* text =
          eng::BitmapFontLabel::create(kWelcomeText, kFont, -1, eng::TextAlign::Center)) {
    text->setPosition(100, 420);
    text->setAnchorPoint(eng::Point{0, 1});
    text->setScale(1.1f);
    popup->addChild(text);
  }
  // The layer could be gone by the time the callback runs five seconds later; the weak reference
  // then locks to null, as it does when no layer was created.
  eng::WeakRef<CCLayerEx> darkRef(dark);
  // The dark layer goes before the popup removes itself, which ends the popup's own steps.
  popup->runAction(eng::Sequence::createWith(
      eng::ScaleTo::create(0.5f, 1, 1), eng::DelayTime::create(4),
      eng::ScaleTo::create(0.5f, 1, 0.1f), eng::CallFunc::create([this, darkRef] {
        showWelcomePopupCompleted();
        if (CCLayerEx* layer = darkRef.lock()) layer->removeFromParent();
      }),
      eng::RemoveSelf::create()));
}

void Bonus11PickScene::showWelcomePopupCompleted() { showChoicesLevel(1); }

void Bonus11PickScene::showChoicesLevel(int stage) {
  currentStage = stage;
  // The previous stage is closed first because both calls share the arrows and the caption:
  // closing afterwards would hide them again. For stage 1 this passes 0, which
  // setChoicesLevelInput ignores.
  setChoicesLevelInput(stage - 1, false);
  if (stage <= openStages && stage <= kStages) {
    setChoicesLevelInput(stage, true);
    return;
  }
  // The recorded answers went on past the last stage that can be played without ending the bonus:
  // no box could ever be picked again.
  eng::log("Bonus11PickScene - stage %d cannot open (%d open) and the bonus has not ended", stage,
           openStages);
  showDataError(kPickTask);
}

void Bonus11PickScene::setChoicesLevelInput(int stage, bool enable) {
  if (stage < 1 || stage > kStages || (enable && stage > openStages)) return;
  const float x = stageX(stage);
  for (int index = 1; index <= kBoxesPerStage; ++index) {
    if (eng::MenuItem* item = box(stage, index)) item->setEnabled(enable);
    if (!enable) {
      for (eng::Sprite* arrow : {upArrow, downArrow}) {
        if (!arrow) continue;
        arrow->setVisible(false);
        // Hiding alone would leave the endless jumps running, and the next stage would add its own
        // on top.
        arrow->stopAllActions();
      }
      if (pickCaption) pickCaption->setVisible(false);
      continue;
    }
    // Run once per box, as the board always did: each arrow bounces with three jumps at once.
    for (eng::Sprite* arrow : {upArrow, downArrow}) {
      if (!arrow) continue;
      const bool up = arrow == upArrow;
      arrow->setPosition(x, up ? 590 : 125);
      arrow->setVisible(true);
      arrow->runAction(eng::RepeatForever::create(
          eng::JumpBy::create(1, eng::Point{0, 0}, up ? 10.0f : -10.0f, 1)));
    }
    if (pickCaption) {
      pickCaption->setPosition(x, 50);
      pickCaption->setVisible(true);
    }
    if (darkOverlay) {
      // Left edge and width change by the same 159 per stage, so the right edge stays at 1030.
      // Stage 2 is centred at 478; the overlay then runs from 558 to 1030, over the stages after
      // it.
      darkOverlay->setPosition(159.0f * static_cast<float>(stage) + kOverlayLeft, 140);
      darkOverlay->setContentSize(
          eng::Size(kOverlayWidth - 159.0f * static_cast<float>(stage), kOverlayHeight));
    }
  }
}

void Bonus11PickScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // pickBusy is released in showSelectedBoxSub, once the reveal is over; until then further
  // touches are dropped here.
  if (!item || pickBusy == 1 || bonusEnded || hasReturned()) return;
  if (item->getTag() <= 4999) return;
  // Undoes boxTag for the current stage: on stage 2, tag 5203 gives 3, while 5103 gives -97 and
  // 5301 gives 101, both turned away below.
  const int index = item->getTag() - 100 * currentStage - kFirstBoxTag;
  if (index < 1 || index > kBoxesPerStage) return;  // a box of another stage
  pickBusy = 1;
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/pick.mp3");
  sendPickToServer(index);
}

void Bonus11PickScene::sendPickToServer(int index) {
  // Set before sending: the recorded reply is handled inside the call.
  sentIndex = index;
  sendReplayTask(kPickTask, "bonus.pick.php", pickParams(currentStage, index),
                 serverTaskSelector(&Bonus11PickScene::onSendPickCompleted));
}

void Bonus11PickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  if (bonusEnded) return;  // the end runs once
  Json::Value response;
  if (!readPickReply(task, kPickTask, response)) return;
  PickResult pick;
  if (!readPickResult(response, {"Spin", "Credit", "Column", "Multi"}, kGameOver, kPickTask, pick))
    return;
  // The list is checked before the session is saved, so a reply with a bad list stops here without
  // storing one.
  if (!readPickList(JsonReader::member(*pick.pick, "pickList"))) {
    showDataError(kPickTask);
    return;
  }
  if (pick.gameEnd) {
    // A refused session is not played from a stale one: the summary is skipped and the bonus
    // returns as failed (onShowResult).
    if (saveFreeGames(JsonReader::member(*pick.pick, "scatter"))) {
      const Json::Value& result = JsonReader::member(*pick.pick, "bonusResult");
      if (!JsonReader::isEmpty(result)) parseBonusResult(result);
    }
    // Set even when the session was refused, and before the reveal: showSelectedBoxSub reads it to
    // choose between the summary and the next stage.
    bonusEnded = true;
  }
  eng::log("idx %d = %s %s", sentIndex, pick.value.c_str(), pick.total.c_str());
  showSelectedBox(sentIndex, pick.type, pick.value, pick.total);
}

bool Bonus11PickScene::readPickList(const Json::Value& list) {
  if (!list.isArray() || list.size() < kBoxesPerStage) {
    eng::log("Bonus11PickScene - the pick list holds %u prizes, not %d", JsonReader::size(list),
             kBoxesPerStage);
    return false;
  }
  std::string value, type;
  for (Json::ArrayIndex k = 0; k < kBoxesPerStage; ++k) {
    const Json::Value& entry = JsonReader::element(list, k);
    if (!entry.isString() || !splitPrize(entry.asString(), value, type)) {
      eng::log("Bonus11PickScene - pick list entry %u is not a prize", k);
      return false;
    }
  }
  // Slot 0 stays empty and entries past the seventh are dropped: three prizes fill slots 1 to 3,
  // overwriting those of the stage before.
  for (Json::ArrayIndex k = 0; k < list.size() && k + 1 < kPickListSlots; ++k)
    stagePickList[k + 1] = JsonReader::asText(JsonReader::element(list, k));
  return true;
}

void Bonus11PickScene::parseBonusResult(const Json::Value& result) {
  applyBonusResult(result, false);
}

Bonus11PickScene::Drawn Bonus11PickScene::drawPrize(eng::Node* roll, const PrizeLook& look,
                                                    const std::string& value, bool greyed) {
  // roll must not be null; both callers test it. The parts are returned so that the picked box can
  // fade them in, while the greyed ones are shown at once.
  Drawn drawn;
  if (eng::Sprite* caption = eng::Sprite::create(account->getCurrGameRoomImagePath(look.caption))) {
    caption->setPosition(kCaptionOnRoll);
    caption->setAnchorPoint(eng::Point{0.5f, 0});
    if (greyed) caption->setColor(kGrey);
    roll->addChild(caption);
    drawn.caption = caption;
  }
  if (eng::BitmapFontLabel* number = eng::BitmapFontLabel::create(
          numberText(look, value), kFont, kNumberWidth, eng::TextAlign::Center)) {
    number->setPosition(kCaptionOnRoll.x, look.numberY);
    number->setColor(greyed ? kGrey : kNumberColor);
    number->setScale(kNumberScale);
    roll->addChild(number);
    drawn.number = number;
  }
  return drawn;
}

void Bonus11PickScene::showSelectedBox(int index, const std::string& type, const std::string& value,
                                       const std::string& /*total*/) {
  pickedIndex = index;
  SimpleAudioEngineEx::sharedEngine()->playEffect(
      account->getCurrGameRoomSfxPath("bonus_pick.mp3"));
  const eng::Point place = boxPlace(currentStage, index);
  eng::Sprite* backlight =
      eng::Sprite::create(account->getCurrGameRoomImagePath("bonus-pick-backlight.png"));
  if (backlight) {
    backlight->setPosition(place);
    backlight->setOpacity(0);
    addChild(backlight, 2);
  }
  eng::Sprite* roll = eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_roll.png"));
  Drawn drawn;
  if (roll) {
    roll->setPosition(place);
    roll->setOpacity(0);
    addChild(roll, 1);
    if (const PrizeLook* look = lookOf(type)) drawn = drawPrize(roll, *look, value, false);
  }
  // The same 1 s wait and 0.5 s fade as the roll's below, so caption and number appear together
  // with it once the box has faded out.
  for (eng::Node* part : {drawn.caption, drawn.number}) {
    if (!part) continue;
    part->setOpacity(0);
    part->runAction(
        eng::Sequence::createWith(eng::DelayTime::create(1), eng::FadeTo::create(0.5f, 255)));
  }
  if (eng::MenuItem* item = box(currentStage, index))
    item->runAction(
        eng::Sequence::createWith(eng::FadeTo::create(1, 0), eng::DelayTime::create(0.5f)));
  if (backlight)
    backlight->runAction(
        eng::Sequence::createWith(eng::FadeTo::create(1, 255), eng::FadeTo::create(0.5f, 0)));
  // The roll's steps are the reveal's clock; they run on the scene so that a missing roll still
  // ends the reveal.
  runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), onTarget(roll, eng::FadeTo::create(0.5f, 255)),
      eng::DelayTime::create(0.3f), onTarget(drawn.number, eng::Show::create()),
      eng::DelayTime::create(1), eng::CallFunc::create([this] { showSelectedBoxSub(); })));
}

void Bonus11PickScene::showSelectedBoxSub() {
  // Must run before showChoicesLevel, because it works on currentStage, which that call moves on.
  showLevelAnswers();
  if (bonusEnded) {
    pickBusy = 0;
    scheduleOnce(eng::scheduleSelector(&Bonus11PickScene::onShowResult), kSummaryDelay);
    return;
  }
  showChoicesLevel(currentStage + 1);
  pickBusy = 0;
}

void Bonus11PickScene::showLevelAnswers() {
  setChoicesLevelInput(currentStage, false);
  size_t next = 2;  // the reply's second and third prizes, in box order
  for (int index = 1; index <= kBoxesPerStage; ++index) {
    // The picked box faded to 0 in the reveal; that fade is over by now, so the half opacity holds
    // for all three.
    if (eng::MenuItem* item = box(currentStage, index)) item->setOpacity(128);
    // The picked box gets a grey roll too; at the default depth it lies under the full-size roll
    // that showSelectedBox added at depth 1.
    eng::Sprite* roll = eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_roll.png"));
    if (roll) {
      roll->setPosition(boxPlace(currentStage, index));
      roll->setScale(0.7f);
      roll->setColor(kGrey);
      addChild(roll);
    }
    // With box 2 picked, box 1 takes slot 2 and box 3 takes slot 3. next advances even when a roll
    // is missing, so the other box keeps its own prize.
    if (index == pickedIndex || next >= stagePickList.size()) continue;
    std::string value, type;
    const bool prize = splitPrize(stagePickList[next++], value, type);
    // lookOf cannot return null here: splitPrize is true only for a type it finds.
    if (roll && prize) drawPrize(roll, *lookOf(type), value, true);
  }
}

void Bonus11PickScene::onShowResult(float /*dt*/) {
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  std::vector<SummaryRow> rows;
  // Zero free spins or credits still get a row; a wild column needs at least 1 and a multiplier at
  // least 2, as times 1 changes nothing. Negative counts give no row.
  if (scatter->gamesRewarded >= 0) rows.push_back({"Free Spins", scatter->gamesRewarded});
  if (scatter->gamesExCredit >= 0) rows.push_back({"Credits", scatter->gamesExCredit});
  if (scatter->gamesExColumn > 0) rows.push_back({"Wild Column", scatter->gamesExColumn});
  if (scatter->gamesExMulti > 1) rows.push_back({"Winnings", scatter->gamesExMulti});
  showFreeGamesSummary(rows);
}

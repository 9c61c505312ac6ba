/*
 * Runs a bonus game in which the player opens gifts one at a time and the server decides what each
 * holds. A tap travels from menuClickCallback through sendPickToServer to onSendPickCompleted and
 * showSelectedBox, whose animation ends in showSelectedBoxSub; an "x" result first lowers a wheel
 * and waits for its finish notification. pickLocked spans that whole path, so one pick is in
 * flight at a time, and it also holds the win counter still. The reply that ends the game starts a
 * timed chain: reveal of the unopened gifts, background rise, result popup, completion request,
 * return to the game.
 */
#include "bonus/Bonus3PickScene.h"

#include <algorithm>
#include <cstdlib>

#include "bonus/BonusFlow.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

// Rows of gifts: first position, count and height; each row starts at x = 150, 160 points apart.
struct GiftRow {
  // Position of the row's leftmost gift; adding the column gives the index into picked and the
  // offset of the gift's tag.
  int first;
  int count;
  float y;
};
// Positions run on without gaps or overlaps: 0 to 5, 6 to 10 and 11 to 14, fifteen in all. They
// index picked, so a changed layout must stay within kGifts.
constexpr GiftRow kRows[3] = {{0, 6, 300}, {6, 5, 440}, {11, 4, 580}};
constexpr float kFirstRevealDelay = 5;
constexpr float kRevealInterval = 0.5f;
constexpr float kAfterReveal = 2;
constexpr float kBackgroundRise = 4;
constexpr eng::Color3B kGrey{100, 100, 100};
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr const char* kPickSound = "sfx/pickbox.mp3";
constexpr const char* kBreakSound = "sfx/gameover.mp3";

// Reaches the node and its direct children, no deeper, which is enough for contentPicture, whose
// small wheel parts sit one level down.
void colourAll(eng::Node* node, eng::Color3B colour) {
  node->setColor(colour);
  for (eng::Node* child : node->getChildren()) child->setColor(colour);
}

}  // namespace

eng::Scene* Bonus3PickScene::scene() {
  eng::Scene* scene = eng::Scene::create();
  if (Bonus3PickScene* layer = Bonus3PickScene::create()) scene->addChild(layer);
  return scene;
}

// A layer whose init fails is released here. A good one is returned autoreleased, so it has to be
// added to a parent to stay alive.
Bonus3PickScene* Bonus3PickScene::create() {
  auto* layer = new Bonus3PickScene();
  if (!layer->init()) {
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

Bonus3PickScene::~Bonus3PickScene() { eng::NotificationCenter::shared()->removeAllObservers(this); }

// Splits the gap into about 60 steps, with a floor of 1 so that a small gap still advances. From
// 1000 to 4000 the step is 50; from 100 to 130 the division gives 0, so the step is 1 and takes 30
// updates.
int64_t Bonus3PickScene::countStepFor(int64_t from, int64_t total) {
  return std::max<int64_t>(1, (total - from) / 60);
}

// Produces the text that revealGift later tells apart by its first character: type "x" with value
// "5" becomes "x5", "-" drops its value, and other types keep the bare value.
std::string Bonus3PickScene::answerText(const std::string& type, const std::string& value) {
  if (type == "x") return "x" + value;
  if (type == "-") return "-";
  return value;
}

// Reads the session at init time, so BonusManager must hold this bonus's ids and token before the
// scene is created.
bool Bonus3PickScene::loadGameCfg() {
  const BonusManager* bonus = BonusManager::sharedBonusManager();
  gameId = bonus->gameId;
  gameRoomId = bonus->gameRoomId;
  bonusToken = bonus->bonusToken;
  return true;
}

bool Bonus3PickScene::init() {
  if (!eng::Layer::init()) return false;
  setNode(this);
  loadGameCfg();
  picked = {};
  answers = {};
  pickLocked = 0;
  shownWin = targetWin = 0;
  pickCount = replyCount = 0;
  // Starts the per-frame update() that counts the win label up.
  scheduleUpdate();
  return true;
}

void Bonus3PickScene::onEnter() {
  eng::Layer::onEnter();
  eng::NotificationCenter* center = eng::NotificationCenter::shared();
  // Registered on every entry, ahead of the boardBuilt check, because onExit removes the observers
  // each time.
  center->addObserver(this, eng::notifySelector(&Bonus3PickScene::onNotifyCriticalError),
                      "critical_error", nullptr);
  center->addObserver(this, eng::notifySelector(&Bonus3PickScene::onNotifyWheelFinish),
                      "wheel_finish", nullptr);
  if (boardBuilt) return;  // entered again: the board stays as it is
  boardBuilt = true;
  buildBoard();
}

void Bonus3PickScene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

void Bonus3PickScene::buildBoard() {
  const eng::Size win = eng::Director::shared()->getWinSize();
  // background stays null when the picture is missing; onShowAnswerCompleted has a branch for
  // that.
  if ((background = eng::Sprite::create("game5/bonus-bg.jpg"))) {
    background->setAnchorPoint(eng::Point{0, 0});
    background->setPosition(0, -240);  // its lower part starts below the screen
    const float width = background->getContentSize().width;
    // Fits the picture to the screen's width; the check on width avoids a division by zero.
    if (width > 0) background->setScale(win.width / width);
    addChild(background);
  }
  if (eng::BitmapFontLabel* line =
          eng::BitmapFontLabel::create("Pick gifts until it breaks !!", "rockwell_text_40.fnt")) {
    line->setColor(eng::Color3B{0, 240, 0});
    line->setAnchorPoint(eng::Point{0, 0.5f});
    line->setPosition(220, 130);
    line->setScale(1.2f);
    addChild(line);
  }
  addWinBox();
  addGifts();
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic("sfx/game5/bgm.mp3", true);
}

// Without the box or the font winLabel stays null, and both places that write the win check for
// it.
void Bonus3PickScene::addWinBox() {
  CCLayerEx* box = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 80}, 0);
  if (!box) return;
  box->setContentSize(eng::Size{400, 150});
  box->setPosition(800, 20);
  box->setBorder("frame4.png", 34, 7);
  addChild(box);
  if ((winLabel = eng::BitmapFontLabel::create("0", "rockwell.fnt"))) {
    winLabel->setPosition(200, 75);
    winLabel->setScale(1.5f);
    box->addChild(winLabel);
  }
}

void Bonus3PickScene::addGifts() {
  giftMenu = eng::Menu::create();
  giftMenu->setPosition(0, 0);
  giftMenu->setHandlerPriority(-10);
  addChild(giftMenu);
  for (const GiftRow& row : kRows) {
    for (int k = 0; k < row.count; ++k) {
      // Sequenced: the x offset, then the y offset, then the picture.
      const int dx = std::rand() % 20 - 10;
      // Each offset lies between -10 and 9, so neighbouring gifts look scattered but keep their
      // places in the row.
      const int dy = std::rand() % 20 - 10;
      const std::string picture = "game5/gift" + bonusflow::decimal(std::rand() % 3 + 1) + ".png";
      eng::MenuItemImage* item = eng::MenuItemImage::create(
          picture, picture, picture, this, eng::menuSelector(&Bonus3PickScene::menuClickCallback));
      if (!item) continue;  // the engine logged the missing picture
      item->setPosition(150 + 160.0f * static_cast<float>(k) + static_cast<float>(dx),
                        row.y + static_cast<float>(dy));
      // The tag carries the position: column 2 of the second row is 6 + 2 = 8. menuClickCallback
      // subtracts kFirstGiftTag to get it back.
      item->setTag(kFirstGiftTag + row.first + k);
      // Starting at -8, the endless pair of turns swings the gift between -8 and 0 degrees.
      item->setRotation(-8);
      item->runAction(eng::RepeatForever::create(
          eng::Sequence::createWith(eng::RotateBy::create(2, 8), eng::RotateBy::create(2, -8))));
      giftMenu->addChild(item);
    }
  }
}

// Null for a gift whose picture was missing. An opened gift is hidden but stays in the menu, so
// its position can still be read for marks and pictures.
eng::Node* Bonus3PickScene::gift(int position) const {
  return giftMenu ? giftMenu->getChildByTag(kFirstGiftTag + position) : nullptr;
}

void Bonus3PickScene::menuClickCallback(eng::Ref* sender) {
  // A pick being shown, or a wheel popup still up, takes no other pick.
  if (pickLocked == 1 || wheelPopup || gameEnded) return;
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  const int position = item->getTag() - kFirstGiftTag;
  if (position < 0 || position >= kGifts || picked[static_cast<size_t>(position)]) return;
  // Locked before the request goes out, so a second tap is dropped while the reply is pending or
  // the gift is opening.
  pickLocked = 1;
  // Finishes the previous count at once, since update() stands still while the lock is held and
  // would leave the label part way.
  updateWin();
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/click.mp3");
  sendPickToServer(position);
}

void Bonus3PickScene::sendPickToServer(int position) {
  // The reply handler takes the position from here; this holds because the lock allows no second
  // pick before the reply.
  lastPickIndex = position;
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::pickTask(this, kPickTask, gameRoomId, bonusToken, gameId, position,
                          serverTaskSelector(&Bonus3PickScene::onSendPickCompleted)));
}

void Bonus3PickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("Bonus3PickScene - %s", errors.c_str());
    dataError();
    return;
  }
  if (JsonReader::text(reply, "status") != "1") {
    eng::log("Bonus3PickScene - %s", JsonReader::text(reply, "error").c_str());
    // A refused pick opens nothing and leaves picked unset, so the player can tap the same gift
    // again.
    pickLocked = 0;
    return;
  }
  // Counts accepted picks; scheduleShowAnswer uses the number to skip as many entries at the start
  // of the answers.
  ++replyCount;
  const Json::Value& response = JsonReader::member(reply, "response");
  const Json::Value& result = JsonReader::member(response, "pickResult");
  const std::string type = JsonReader::text(result, "type");
  if (JsonReader::isEmpty(result) || (type != "+" && type != "x" && type != "-")) {
    // Nothing could be shown and the board would stay locked.
    eng::log("Bonus3PickScene - no pick of a known type");
    dataError();
    return;
  }
  std::string value = JsonReader::text(result, "value");
  // Keeps the value non-empty, which showSelectedBox needs because it reads an "x" value from its
  // second character.
  if (value.empty()) value = "-";
  const std::string total = JsonReader::text(result, "total");
  const Json::Value& answer = JsonReader::member(result, "answer");
  const bool ends = JsonReader::text(result, "gameEnd") == "1" && JsonReader::size(answer) > 0;
  eng::log("idx %d = %s %s", lastPickIndex, value.c_str(), total.c_str());
  // Comes before the answers are handled, so that the last gift is already marked in picked and
  // the reveal passes over it.
  if (!showSelectedBox(lastPickIndex, type, value, total)) {
    dataError();
    return;
  }
  if (!ends) return;
  // Extra entries are dropped to stay inside the array. Missing ones remain empty strings, which
  // revealGift shows as nothing.
  const Json::ArrayIndex stored = std::min<Json::ArrayIndex>(JsonReader::size(answer), kGifts);
  for (Json::ArrayIndex k = 0; k < stored; ++k) {
    const Json::Value& entry = JsonReader::element(answer, k);
    answers[k] = answerText(JsonReader::text(entry, "t"), JsonReader::text(entry, "v"));
  }
  totalWinText = JsonReader::text(response, "totalWin");
  rankText = JsonReader::text(response, "bonusRank");
  showBoxAnswers();
}

// The picture is added to the layer, not to the gift, because the gift's button shrinks and hides.
// A type other than "+" or "x" gets the game-over picture.
eng::Sprite* Bonus3PickScene::contentPicture(const std::string& type, eng::Point where) {
  const char* file = type == "+"   ? "game5/snowman.png"
                     : type == "x" ? "game5/santa.png"
                                   : "game5/gameover.png";
  eng::Sprite* picture = eng::Sprite::create(file);
  if (!picture) return nullptr;
  picture->setPosition(where);
  addChild(picture);
  if (type == "x") {
    for (const char* part : {"game5/xmas_wheel_border.png", "game5/xmas_wheel.png"}) {
      if (eng::Sprite* small = eng::Sprite::create(part)) {
        small->setPosition(123, 76);
        small->setScale(0.3f);
        picture->addChild(small);
      }
    }
  }
  return picture;
}

// Opens one gift: the button swells, shrinks and hides, then the content grows in its place. For
// "+" and "-" the chain lasts 2.95 s before showSelectedBoxSub releases the lock; for "x" the
// wheel starts after 3.45 s and its finish releases it. Returns false, with picked and the totals
// untouched, when the gift is missing or the wheel cannot be built.
bool Bonus3PickScene::showSelectedBox(int position, const std::string& type,
                                      const std::string& value, const std::string& total) {
  eng::Node* button = gift(position);
  if (!button) return false;
  // Done before any state changes, because it can still fail. The number follows the first
  // character, so "x5" gives 5.
  if (type == "x" && !createSantaWheelPopup(std::atoi(value.c_str() + 1))) return false;
  const int64_t newTotal = std::atoll(total.c_str());
  // Must read the old target before the next line replaces it.
  countStep = countStepFor(targetWin, newTotal);
  targetWin = newTotal;
  picked[static_cast<size_t>(position)] = true;
  ++pickCount;
  pickSound = type == "-" ? kBreakSound : kPickSound;

  eng::Sprite* picture = contentPicture(type, button->getPosition());
  eng::BitmapFontLabel* label = nullptr;
  if (picture) {
    // Hidden and tiny until the button has gone; the Show and ScaleTo steps below bring it up.
    picture->setVisible(false);
    picture->setScale(0.01f);
    if (type == "+" && (label = eng::BitmapFontLabel::create(value, kValueFont))) {
      label->setOpacity(0);
      label->setPosition(124, 65);
      label->setColor(kYellow);
      label->setScale(0.66f);
      picture->addChild(label);
    }
  }
  // The chain runs on the button, so steps meant for the picture, label or popup are wrapped in
  // TargetedAction. A missing picture is replaced by a delay of the same 0.5 s, which keeps the
  // timing.
  eng::FiniteTimeAction* open =
      picture ? static_cast<eng::FiniteTimeAction*>(eng::Sequence::createWith(
                    eng::TargetedAction::create(picture, eng::Show::create()),
                    eng::TargetedAction::create(picture, eng::ScaleTo::create(0.5f, 1))))
              : eng::DelayTime::create(0.5f);
  eng::FiniteTimeAction* ending;
  if (type == "x") {
    WheelObject* wheel = popupWheel;
    // The popup drops from y = 720 to 32 and bounces back to 62; onDismissSantaWheelPopup later
    // raises it by 658, to 720 again.
    ending = eng::Sequence::createWith(
        eng::DelayTime::create(1.5f),
        eng::TargetedAction::create(wheelPopup, eng::MoveBy::create(0.4f, {0, -688})),
        eng::TargetedAction::create(wheelPopup, eng::MoveBy::create(0.1f, {0, 30})),
        eng::CallFunc::create([wheel] {
          wheel->spinStart();
          wheel->spinStop();
        }));
  } else {
    // With no label to fade in, as for "-", a delay of the same second takes its place.
    eng::FiniteTimeAction* fade =
        label ? static_cast<eng::FiniteTimeAction*>(
                    eng::TargetedAction::create(label, eng::FadeIn::create(1)))
              : eng::DelayTime::create(1);
    ending = eng::Sequence::createWith(eng::DelayTime::create(0.5f), fade,
                                       eng::CallFunc::create([this] { showSelectedBoxSub(); }));
  }
  button->runAction(eng::Sequence::createWith(
      eng::ScaleBy::create(0.2f, 1.1f), eng::ScaleTo::create(0.25f, 0.01f), eng::Hide::create(),
      eng::DelayTime::create(0.5f), open, ending));
  return true;
}

// Ends a pick, called by the button's chain or by the wheel's finish. Clearing the lock lets
// update() count to the new total; after the last pick gameEnded still refuses taps.
void Bonus3PickScene::showSelectedBoxSub() {
  if (!pickSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(pickSound);
  pickLocked = 0;
  // Every gift opened without an answer that ends the game: no pick is left to make.
  if (!gameEnded && pickCount >= kGifts) dataError();
}

// Nothing is added to the scene or stored in the members until the wheel has accepted its landing
// sector, so a false return leaves no popup behind.
bool Bonus3PickScene::createSantaWheelPopup(int value) {
  CCLayerEx* popup = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -10);
  WheelObject* wheel =
      popup ? WheelObject::create(0, kWheelStem, eng::Point{-30, 170}, 1, true, true) : nullptr;
  if (!wheel) return false;
  // A multiplier on no sector would leave the wheel nothing to land on.
  const int index = wheel->getIndexFromValue(value);
  if (index < 0 || !wheel->setFinalPosition(index, value)) {
    eng::log("Bonus3PickScene - the wheel has no sector %d", value);
    return false;
  }
  popup->setContentSize(eng::Size{900, 596});
  popup->setPosition(190, 720);  // just above the top edge
  addChild(popup, 10);
  // The wheel goes inside the picture when there is one, otherwise straight into the popup.
  eng::Node* holder = popup;
  if (eng::Sprite* picture = eng::Sprite::create("game5/santa_popup.png")) {
    picture->setAnchorPoint(eng::Point{0.5f, 0.5f});
    picture->setPosition(450, 298);
    popup->addChild(picture);
    holder = picture;
  }
  wheel->setPosition(589, 264);
  holder->addChild(wheel);
  // From here until the dismissal clears it, this pointer refuses taps, even after pickLocked is
  // released.
  wheelPopup = popup;
  popupWheel = wheel;
  return true;
}

// Notifications from other wheels are ignored. The pick is ended at once, so the win counts up
// while the popup is still visible; the popup starts its own exit a second later.
void Bonus3PickScene::onNotifyWheelFinish(eng::Ref* object) {
  if (!popupWheel || object != popupWheel) return;
  eng::log("onNotifyWheelFinish %p %d", static_cast<void*>(this), popupWheel->getResult());
  scheduleOnce(eng::scheduleSelector(&Bonus3PickScene::onDismissSantaWheelPopup), 1);
  showSelectedBoxSub();
}

void Bonus3PickScene::onDismissSantaWheelPopup(float /*dt*/) {
  if (!wheelPopup) return;
  eng::Node* button = gift(lastPickIndex);
  // Leaves the multiplier on the board, for example "5x", beside the opened gift. lastPickIndex
  // still names that gift because the popup has blocked further picks.
  if (eng::BitmapFontLabel* mark = eng::BitmapFontLabel::create(
          bonusflow::decimal(popupWheel->getResult(), "%lldx"), kValueFont);
      mark && button) {
    mark->setColor(kYellow);
    mark->setPosition(button->getPosition().x + 38, button->getPosition().y);
    addChild(mark);
  }
  // The pointers are cleared before RemoveSelf, so they never refer to a removed popup or wheel,
  // and picking becomes possible again.
  wheelPopup->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::MoveBy::create(0.4f, {0, 658}), eng::CallFunc::create([this] {
        wheelPopup = nullptr;
        popupWheel = nullptr;
      }),
      eng::RemoveSelf::create()));
}

void Bonus3PickScene::update(float /*dt*/) {
  if (pickLocked == 1 || shownWin >= targetWin) return;
  // The minimum stops the last step from overshooting: with a step of 2 and a target of 125, 124
  // goes to 125.
  shownWin = std::min(shownWin + countStep, targetWin);
  if (winLabel) winLabel->setString(bonusflow::decimal(shownWin, "%lld "));
}

void Bonus3PickScene::updateWin() {
  if (shownWin >= targetWin) return;
  shownWin = targetWin;
  if (winLabel) winLabel->setString(bonusflow::decimal(shownWin, "%lld "));
}

// Called while the last gift is still opening; the 5 s first delay lets an ordinary opening finish
// before the reveal begins.
void Bonus3PickScene::showBoxAnswers() {
  gameEnded = true;
  for (int position = 0; position < kGifts; ++position)
    if (auto* item = dynamic_cast<eng::MenuItem*>(gift(position))) item->setEnabled(false);
  revealIndex = -1;
  if (revealsDue() <= 0) {
    // Every gift was picked: nothing to reveal, so the result comes when the reveal would have.
    bonusflow::takeSnapshot(*this, totalWinText, rankText, kTitle);
    scheduleOnce(eng::scheduleSelector(&Bonus3PickScene::onShowAnswerCompleted), kFirstRevealDelay);
    return;
  }
  // The repeat count excludes the first call: 11 gifts due means 10 repeats, the first at 5 s and
  // the last at 10 s. The early return above keeps the subtraction from going below zero before
  // the unsigned cast.
  schedule(eng::scheduleSelector(&Bonus3PickScene::scheduleShowAnswer), kRevealInterval,
           static_cast<unsigned>(revealsDue() - 1), kFirstRevealDelay);
}

// Reveals one unopened gift per call. revealIndex moves on past picked positions: with 0 and 3
// picked it takes 1, 2, 4 and so on. The value -1 marks the first call, which takes the snapshot
// before any answer appears.
void Bonus3PickScene::scheduleShowAnswer(float /*dt*/) {
  if (revealIndex == -1) {
    revealCount = 0;
    bonusflow::takeSnapshot(*this, totalWinText, rankText, kTitle);
  }
  int next = revealIndex + 1;
  while (next < kGifts && picked[static_cast<size_t>(next)]) ++next;
  if (next >= kGifts) {
    // Inconsistent picks: nothing is left to reveal, so the result comes now.
    unschedule(eng::scheduleSelector(&Bonus3PickScene::scheduleShowAnswer));
    scheduleOnce(eng::scheduleSelector(&Bonus3PickScene::onShowAnswerCompleted), kAfterReveal);
    return;
  }
  revealIndex = next;
  // The answers are taken after one entry per accepted pick: with 4 replies, the third reveal
  // (revealCount 2) shows answers[6].
  const int entry = revealCount + replyCount;
  const std::string text = entry < kGifts ? answers[static_cast<size_t>(entry)] : std::string();
  eng::log("answer: idx %d = %s", next, text.c_str());
  revealGift(next, text);
  // The last due reveal schedules the next stage itself, leaving 2 s to look at the full board.
  if (++revealCount == revealsDue())
    scheduleOnce(eng::scheduleSelector(&Bonus3PickScene::onShowAnswerCompleted), kAfterReveal);
}

// An "x" or "-" text becomes a grey picture, without its number; other text is a plain win and
// becomes a grey label.
void Bonus3PickScene::revealGift(int position, const std::string& text) {
  eng::Node* button = gift(position);
  if (!button || text.empty()) return;  // an entry the answer left out shows nothing
  if (text[0] == 'x' || text[0] == '-') {
    if (eng::Sprite* picture = contentPicture(text.substr(0, 1), button->getPosition()))
      colourAll(picture, kGrey);
    return;
  }
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kValueFont)) {
    label->setPosition(button->getPosition());
    label->setScale(0.66f);
    label->setColor(kGrey);
    addChild(label);
  }
}

// Raises the background by 240 over 4 s, from -240 to 0, undoing the offset set in buildBoard,
// then shows the result. Without a background the same wait is kept.
void Bonus3PickScene::onShowAnswerCompleted(float /*dt*/) {
  eng::FiniteTimeAction* then = eng::CallFunc::create([this] { showResult(); });
  if (background)
    background->runAction(
        eng::Sequence::createWith(eng::MoveBy::create(kBackgroundRise, {0, 240}), then));
  else
    runAction(eng::Sequence::createWith(eng::DelayTime::create(kBackgroundRise), then));
}

void Bonus3PickScene::showResult() {
  const eng::Size win = eng::Director::shared()->getWinSize();
  CCLayerEx* popup = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 230}, -100);
  // The popup is mere display, so without it the bonus goes straight on to its completion request.
  if (!popup) {
    showResultCompleted();
    return;
  }
  popup->setContentSize(eng::Size{1100, 600});
  popup->setPosition((win.width - 1100) / 2, (win.height - 600) / 2);
  // onShowBonusRank finds the popup by this tag and does nothing if it is gone.
  popup->setTag(kResultPopupTag);
  addChild(popup, 10);
  if (eng::Sprite* frame = eng::Sprite::create("game5/frame.png")) {
    frame->setPosition(550, 300);
    frame->setScale(2);
    popup->addChild(frame);
  }
  if (eng::BitmapFontLabel* title = eng::BitmapFontLabel::create("BONUS WIN", "stencil.fnt")) {
    title->setPosition(550, 400);
    title->setScale(1.2f);
    popup->addChild(title);
  }
  CCRunningLabelBMFont* count = CCRunningLabelBMFont::create(
      "", "spicy_rice_100.fnt", true, 0, std::atoll(totalWinText.c_str()), 1.2f);
  if (count) {
    count->setPosition(550, 200);
    count->setScale(1.5f);
    popup->addChild(count);
  }
  popup->setScale(0.1f);
  // The count starts once the popup has reached full size, and the completion request goes out 5 s
  // later. The rank appears in between, 2 s after the popup is created.
  popup->runAction(eng::Sequence::createWith(
      eng::ScaleTo::create(0.3f, 1), eng::CallFunc::create([count] {
        if (count) count->start();
      }),
      eng::DelayTime::create(5), eng::CallFunc::create([this] { showResultCompleted(); })));
  scheduleOnce(eng::scheduleSelector(&Bonus3PickScene::onShowBonusRank), 2);
}

void Bonus3PickScene::onShowBonusRank(float /*dt*/) {
  if (eng::Node* popup = getChildByTag(kResultPopupTag))
    popBonusRank(rankText, popup, eng::Point{950, 470}, 0);
}

void Bonus3PickScene::showResultCompleted() { sendCompleteBonus(); }

void Bonus3PickScene::sendCompleteBonus() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, bonusflow::kCompleteTask, "bonus.complete.php", 2,
                             serverTaskSelector(&Bonus3PickScene::onCompleteBonus), false));
}

void Bonus3PickScene::onCompleteBonus(int /*status*/, CCServerTask* task) {
  if (!task) return;
  returnToGame(bonusflow::readCompleteReply(*task, "Bonus3PickScene", totalWinText));
}

void Bonus3PickScene::returnToGame(bool won) {
  if (returned) return;  // a late failure after the return would pop the slot scene too
  // Set before handBack, so a second call from the completion reply or a critical error does
  // nothing.
  returned = true;
  bonusflow::handBack(won, totalWinText);
}

void Bonus3PickScene::dataError() {
  pickLocked = 1;  // the popup's way back ends the bonus
  bonusflow::showDataError(this, kPickTask);
}

// Reacts to errors of this bonus's pick and completion tasks; critical errors of other tasks leave
// it running.
void Bonus3PickScene::onNotifyCriticalError(eng::Ref* object) {
  if (bonusflow::isOwnCriticalError(object, {kPickTask, bonusflow::kCompleteTask}))
    returnToGame(false);
}

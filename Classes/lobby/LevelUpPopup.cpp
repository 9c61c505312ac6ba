/*
 * Builds the scenes up front, stacked on the popup's centre, and lets a single action sequence on
 * the popup reveal them in turn. setData has to come first, because onEnter makes the labels and
 * decides on the third scene from its numbers. The scene builders leave the level and coin labels
 * in members so that the sequence can show them once their scene has grown. Pictures or labels
 * that can't be created are left out without breaking the sequence.
 */
#include "lobby/LevelUpPopup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kBorderInset = 34;
constexpr float kBorderPadding = 7;
constexpr float kGrowTime = 0.3f;
constexpr float kSettleTime = 0.15f;
constexpr float kLevelShowTime = 3;
constexpr float kCoinsShowTime = 4;
constexpr float kLastSceneHold = 1;
// The count-up runs beside the sequence, which doesn't wait for it; one second fits within
// kLastSceneHold and kCoinsShowTime, whichever follows.
constexpr float kCountTime = 1;

// A picture on `parent` at `position`; missing pictures are logged by the engine and left out.
eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point position) {
  eng::Sprite* picture = eng::Sprite::create(file);
  if (!picture) return nullptr;
  picture->setPosition(position);
  parent->addChild(picture);
  return picture;
}

std::string number(int value) {
  // Enough for a 32-bit int: "-2147483648" takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

// Lets the popup's sequence drive another node. A null target becomes a delay of zero, so the step
// list holds no null action and the later steps keep their timing.
eng::FiniteTimeAction* on(eng::Node* target, eng::FiniteTimeAction* action) {
  return target ? static_cast<eng::FiniteTimeAction*>(eng::TargetedAction::create(target, action))
                : static_cast<eng::FiniteTimeAction*>(eng::DelayTime::create(0));
}

}  // namespace

LevelUpPopup* LevelUpPopup::create(eng::Node* parent, const eng::Color4B& color,
                                   int touchPriority) {
  return createAs<LevelUpPopup>(parent, color, touchPriority);
}

LevelUpPopup::~LevelUpPopup() = default;

bool LevelUpPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  // Must be set before sceneCount is called, which looks the room up through it.
  accountManager = AccountManager::sharedAccountManager();
  return true;
}

void LevelUpPopup::setData(int level, int coins, int daily, int unlockedRoom) {
  newLevel = level;
  bonus = coins;
  dailyBonus = daily;
  unlockGameRoomId = unlockedRoom;
}

int LevelUpPopup::sceneCount() const {
  // An id below 1 means no room and ends the test before the account is asked.
  return unlockGameRoomId >= 1 && accountManager->getGameRoomInfo(unlockGameRoomId) ? 3 : 2;
}

void LevelUpPopup::onEnter() {
  CCLayerEx::onEnter();
  const eng::Size win = eng::Director::shared()->getWinSize();
  setContentSize(eng::Size{kWidth, kHeight});
  setPosition((win.width - kWidth) / 2, (win.height - kHeight) / 2);
  setBorder("levelup_frame.png", kBorderInset, kBorderPadding);
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/applause3.mp3");
  const bool threeScenes = sceneCount() == 3;

  addLight();
  eng::Node* scene1 = addScene1();
  eng::Node* scene2 = addScene2();
  eng::Node* scene3 = threeScenes ? addScene3() : nullptr;

  // With two scenes the close button comes after 0.45 + 3 + 0.45 + 1 = 4.9 seconds; the third
  // scene adds 4 + 0.45, which makes 9.35.
  std::vector<eng::FiniteTimeAction*> steps{
      grow(scene1),
      on(levelLabel, eng::Show::create()),
      eng::DelayTime::create(kLevelShowTime),
      on(scene1, eng::Hide::create()),
      on(scene2, eng::Show::create()),
      grow(scene2),
      on(coinCount, eng::Show::create()),
      eng::CallFunc::create([this] {
        // The label starts as "0" and gets its target here, after its scene has grown, so that the
        // count-up is not spent while hidden.
        if (coinCount) coinCount->startWithRange(0, bonus, kCountTime);
      }),
      eng::CallFunc::create(this, eng::callfuncSelector(&LevelUpPopup::playScene2Sound))};
  // The coin scene is hidden only when a room scene follows; otherwise it stays up as the last
  // one.
  if (threeScenes) {
    steps.push_back(eng::DelayTime::create(kCoinsShowTime));
    steps.push_back(on(scene2, eng::Hide::create()));
    steps.push_back(on(scene3, eng::Show::create()));
    steps.push_back(grow(scene3));
    steps.push_back(
        eng::CallFunc::create(this, eng::callfuncSelector(&LevelUpPopup::playScene3Sound)));
  }
  steps.push_back(eng::DelayTime::create(kLastSceneHold));
  steps.push_back(
      eng::CallFunc::create(this, eng::callfuncSelector(&LevelUpPopup::showCloseButton)));
  runAction(eng::Sequence::create(steps));
}

void LevelUpPopup::onExit() { CCLayerEx::onExit(); }

eng::FiniteTimeAction* LevelUpPopup::grow(eng::Node* scene) {
  // Overshoots to 1.1 and settles at full size, 0.45 seconds together.
  return eng::Sequence::createWith(on(scene, eng::ScaleTo::create(kGrowTime, 1.1f)),
                                   on(scene, eng::ScaleTo::create(kSettleTime, 1)));
}

eng::Node* LevelUpPopup::sceneNode(bool hidden) {
  eng::Node* scene = eng::Node::create();
  // The node sits at the popup's centre, so the scene builders give their positions relative to
  // the middle, negative ones included.
  scene->setPosition(kWidth / 2, kHeight / 2);
  // Nearly nothing, so that grow has something to enlarge.
  scene->setScale(0.01f);
  // The first scene must start visible: the sequence has a Show step for the others but none for
  // it.
  scene->setVisible(!hidden);
  addChild(scene);
  return scene;
}

void LevelUpPopup::addLight() {
  eng::Sprite* light = addPicture(this, "light-stripe.png", {kWidth / 2, kHeight / 2 - 25});
  if (!light) return;
  light->setOpacity(50);
  // 10 degrees per half second, a full turn in 18 seconds.
  light->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5f, 10)));
}

eng::Node* LevelUpPopup::addScene1() {
  eng::Node* scene = sceneNode(false);
  addPicture(scene, "levelup_star.png", {0, -40});
  addPicture(scene, "levelup_text1.png", {0, 110});
  if (eng::BitmapFontLabel* level =
          eng::BitmapFontLabel::create(number(newLevel), "spicy_rice_100.fnt")) {
    level->setPosition(0, -55);
    level->setScale(1.2f, 1.3f);
    // Hidden until the Show step that follows the scene's growth.
    level->setVisible(false);
    scene->addChild(level);
    levelLabel = level;
  }
  return scene;
}

eng::Node* LevelUpPopup::addScene2() {
  eng::Node* scene = sceneNode(true);
  addPicture(scene, "levelup_star.png", {0, -10});
  addPicture(scene, "levelup_text2a.png", {0, 140});
  eng::Sprite* dailyText = addPicture(scene, "levelup_text2b.png", {-100, -200});
  if (CCRunningLabelBMFont* count = CCRunningLabelBMFont::create("0", "spicy_rice_100.fnt", true)) {
    count->setPosition(0, -25);
    count->setScale(1.2f);
    count->setVisible(false);
    scene->addChild(count);
    coinCount = count;
  }
  if (eng::BitmapFontLabel* daily =
          eng::BitmapFontLabel::create(number(dailyBonus), "spicy_rice_60w.fnt")) {
    // 20 points right of the daily-bonus picture's right edge.
    const float half = dailyText ? dailyText->boundingBox().size.width / 2 : 0;
    daily->setAnchorPoint(eng::Point{0, 0.5f});
    daily->setScale(0.8f);
    // The picture is centred at x = -100. If it is 300 wide, half is 150, its right edge lies at
    // 50 and the number starts at 70. Without the picture the number starts at -80.
    daily->setPosition(half - 80, -200);
    scene->addChild(daily);
  }
  return scene;
}

eng::Node* LevelUpPopup::addScene3() {
  eng::Node* scene = sceneNode(true);
  addPicture(scene, "levelup_text3.png", {0, 120});
  // Two 32-bit ids at their longest make 35 characters, so the path is not cut.
  char room[48];
  std::snprintf(room, sizeof room, "game%d/game%d.png", unlockGameRoomId, unlockGameRoomId);
  if (eng::Sprite* picture = addPicture(scene, room, {0, -50})) picture->setScale(0.8f);
  if (eng::Sprite* lock = addPicture(scene, "lock_open.png", {-110, -60})) lock->setRotation(-10);
  return scene;
}

void LevelUpPopup::playScene2Sound() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/coins.mp3");
}

void LevelUpPopup::playScene3Sound() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/dada.mp3");
}

void LevelUpPopup::showCloseButton() { setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr); }

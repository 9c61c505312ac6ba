/*
 * Leads the player up five levels of stones with one pick on each. A reply opens the touched
 * stone, and when its animation ends the level's other answers are shown and the next level is
 * enabled. Level 5 is different: its three items stand on an overlay that appears after a short
 * animation, and its pick ends the game. currentLevel decides which menu, tags and parent node are
 * used, so it moves on only after the old level's answers are shown. bonusEnded is set by the
 * reply but acted on when the animation is over.
 */
#include "bonus/Bonus6PickScene.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/CCLayerEx.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{"Bonus6PickScene",
                            {Bonus6PickScene::kPickTask, nullptr, nullptr},
                            Bonus6PickScene::kTitle,
                            4,
                            {990, 470},
                            true,
                            1};

constexpr const char* kLabelFont = "rockwell_text_40.fnt";
constexpr const char* kGameOver = "Game\nOver";
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr eng::Color3B kDimYellow{200, 200, 0};
constexpr eng::Point kOnPrize{90, 75};
constexpr eng::Point kFinalPlaces[3] = {{615, 380}, {410, 210}, {810, 210}};
constexpr uint8_t kDim = 127;

// The fire under each final item.
void addFire(eng::Node* item) {
  eng::ParticleFire* fire = eng::ParticleFire::createWithTotalParticles(100);
  if (!fire) return;
  fire->setPosition(77, 50);
  fire->setPosVar(eng::Point{30, 25});
  fire->setStartSize(200);
  fire->setSpeed(0);
  fire->setLife(0.5f);
  fire->setLifeVar(0.25f);
  item->addChild(fire);
}

// The flowers over the level-5 treasure.
void addFlowers(eng::Node* treasure) {
  eng::ParticleSystem* flowers = eng::ParticleSystem::create("flower.plist");
  if (!flowers) return;  // logged
  // These setters replace what the plist loaded, so the file decides only the values not set here.
  flowers->setPosition(128, 128);
  flowers->setPosVar(eng::Point{100, 100});
  flowers->setLife(1);
  flowers->setEmissionRate(50);
  flowers->setStartSize(80);
  flowers->setStartSizeVar(40);
  flowers->setEndSize(eng::kParticleStartSizeEqualToEndSize);
  flowers->setDuration(eng::kParticleDurationInfinity);
  flowers->setGravity(eng::Point{0, 0});
  flowers->setAngle(90);
  flowers->setAngleVar(360);
  flowers->setSpeed(160);
  flowers->setSpeedVar(20);
  flowers->setRadialAccel(-120);
  flowers->setRadialAccelVar(0);
  flowers->setTangentialAccel(30);
  flowers->setTangentialAccelVar(0);
  treasure->addChild(flowers, 1);
}

}  // namespace

Bonus6PickScene::Bonus6PickScene() : BonusSceneFrame(kFrame) {}

// Levels 1 to 4 hold 7, 6, 5 and 4 stones and level 5 holds 3. The 0 for other levels makes loops
// over stones do nothing and refuses each index in menuClickCallback.
int Bonus6PickScene::stonesOf(int level) {
  if (level >= 1 && level <= 4) return 8 - level;
  return level == 5 ? 3 : 0;
}

// Stones count from 1 and rows are set closer together as they rise. Stone 3 of level 2 stands at
// x 272 + 2 * 132 = 536, y 214. Level 5 has its own table, and a level or final item out of range
// gives the origin.
eng::Point Bonus6PickScene::stonePlace(int level, int i) {
  static constexpr float kFirstX[4] = {188, 272, 349, 423};
  static constexpr float kStepX[4] = {139, 132, 127, 120};
  static constexpr float kY[4] = {120, 214, 305, 396};
  if (level == 5 && i >= 1 && i <= 3) return kFinalPlaces[i - 1];
  if (level < 1 || level > 4) return {0, 0};
  const size_t k = static_cast<size_t>(level - 1);
  return {kFirstX[k] + kStepX[k] * static_cast<float>(i - 1), kY[k]};
}

// Drops the kind character and cuts at the first space or newline: "+500 coins" gives "500". With
// neither present the whole rest is kept, and a text of one character or none gives an empty word.
std::string Bonus6PickScene::answerWord(const std::string& answer) {
  const std::string rest = answer.size() > 1 ? answer.substr(1) : std::string();
  return rest.substr(0, rest.find_first_of(" \n"));
}

bool Bonus6PickScene::init() {
  if (!BonusSceneFrame::init()) return false;
  boxAnswers = {};
  bonusEnded = false;
  currentLevel = 1;
  return true;
}

void Bonus6PickScene::onEnter() {
  BonusSceneFrame::onEnter();
  if (!background) {
    addBoard();
    showChoicesLevel(1);
  }
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic(
      account->getCurrGameRoomSfxPath("bgm.mp3"), true);
}

void Bonus6PickScene::addBoard() {
  background = addBoardBackground();
  if (eng::Sprite* final =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_stone_lv5.png"))) {
    final->setPosition(597, 555);
    final->setOpacity(kDim);
    addChild(final);
  }
  if (eng::Sprite* credit = eng::Sprite::create(account->getCurrGameRoomImagePath("credit.png"))) {
    credit->setPosition(196, 595);
    // At 99 the credit stays above the final level's layer, added at 10, so the win remains
    // visible there.
    addChild(credit, 99);
    if ((winLabel = eng::BitmapFontLabel::create("0", "rockwell.fnt"))) {
      winLabel->setColor(eng::Color3B{200, 200, 200});
      winLabel->setPosition(171, 52);
      winLabel->setScale(0.7f, 0.78f);
      credit->addChild(winLabel);
    }
  }
  boxMenu = eng::Menu::create();
  boxMenu->setTouchPriority(-10);
  boxMenu->setPosition(0, 0);
  (background ? static_cast<eng::Node*>(background) : this)->addChild(boxMenu);
  addStones();
}

void Bonus6PickScene::addStones() {
  for (int level = 1; level <= 4; ++level) {
    const std::string file =
        account->getCurrGameRoomImagePath(formatted("bonus_stone_lv%d.png", level));
    for (int i = 1; i <= stonesOf(level); ++i) {
      eng::MenuItemImage* stone = eng::MenuItemImage::create(
          file, file, this, eng::menuSelector(&Bonus6PickScene::menuClickCallback));
      if (!stone) continue;  // logged by the engine
      stone->setPosition(stonePlace(level, i));
      stone->setTag(stoneTag(level, i));
      // Stones start closed and dimmed; setChoicesLevel opens them level by level.
      stone->setEnabled(false);
      stone->setOpacity(kDim);
      boxMenu->addChild(stone);
    }
  }
}

// Found by its tag, so this is null until showFinalLevelAnimation_sub2 has added the layer, about
// three seconds after level 5 begins.
CCLayerEx* Bonus6PickScene::finalLayer() const {
  return dynamic_cast<CCLayerEx*>(getChildByTag(kFinalLayerTag));
}

eng::Node* Bonus6PickScene::getCurrentLayer() {
  if (currentLevel == 5)
    if (CCLayerEx* layer = finalLayer()) return layer;
  return this;
}

// On level 5 this can be null, so callers test it and fall back to stonePlace.
eng::Menu* Bonus6PickScene::getCurrentMenu() {
  if (currentLevel == 5) {
    CCLayerEx* layer = finalLayer();
    return layer ? layer->getMenu() : nullptr;
  }
  return boxMenu;
}

// Closes the level below before opening this one. For level 1 that means level 0, which
// setChoicesLevel ignores.
void Bonus6PickScene::showChoicesLevel(int level) {
  currentLevel = level;
  setChoicesLevel(level - 1, false);
  if (level < 6) setChoicesLevel(level, true);
}

// Enabling level 5 starts its animation, since its items do not exist yet. A closed level keeps
// its full opacity and loses only its touches and markers, so the climbed levels stay bright.
void Bonus6PickScene::setChoicesLevel(int level, bool enable) {
  if (level == 5) {
    if (enable) {
      showFinalLevelAnimation();
    } else if (CCLayerEx* layer = finalLayer(); layer && layer->getMenu()) {
      for (int i = 1; i <= 3; ++i)
        if (auto* item =
                dynamic_cast<eng::MenuItem*>(layer->getMenu()->getChildByTag(stoneTag(5, i))))
          item->setEnabled(false);
    }
    return;
  }
  if (level < 1 || level > 4 || !boxMenu) return;
  for (int i = 1; i <= stonesOf(level); ++i) {
    auto* stone = dynamic_cast<eng::MenuItem*>(boxMenu->getChildByTag(stoneTag(level, i)));
    if (!stone) continue;
    stone->setEnabled(enable);
    if (!enable) {
      if (eng::Node* marker = stone->getChildByTag(kMarkerTag)) stone->removeChild(marker, true);
      continue;
    }
    stone->setOpacity(255);
    if (eng::Sprite* marker =
            eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_pick_one.png"))) {
      const eng::Size size = stone->getContentSize();
      marker->setPosition(size.width / 2, size.height / 2);
      marker->setTag(kMarkerTag);
      marker->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
          eng::ScaleTo::create(0.6f, 0.95f), eng::ScaleTo::create(0.4f, 1))));
      stone->addChild(marker);
    }
  }
}

// The glow starts after one second and the layer with the items after three. Until then level 5
// has nothing to touch, as level 4 is already disabled.
void Bonus6PickScene::showFinalLevelAnimation() {
  runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::CallFunc::create([this] { showFinalLevelAnimation_sub1(); }),
      eng::DelayTime::create(2),
      eng::CallFunc::create([this] { showFinalLevelAnimation_sub2(); })));
}

void Bonus6PickScene::showFinalLevelAnimation_sub1() {
  if (eng::Sprite* glow =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_stone_lv5_hl.png"))) {
    glow->setPosition(597, 466);
    glow->setOpacity(0);
    addChild(glow);
    glow->runAction(eng::FadeIn::create(1));
  }
}

void Bonus6PickScene::showFinalLevelAnimation_sub2() {
  CCLayerEx* layer = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 160}, -100);
  if (!layer) return;
  // finalLayer searches by this tag, so without it the level would have no menu and its prizes
  // would land on the scene.
  layer->setTag(kFinalLayerTag);
  layer->setPosition(0, 0);
  addChild(layer, 10);
  if (eng::Sprite* stone =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_stone_lv5.png"))) {
    stone->setPosition(588, 343);
    stone->setScale(2.7f);
    layer->addChild(stone);
  }
  if (eng::Sprite* text =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_stone_lv5_text.png"))) {
    text->setPosition(800, 600);
    layer->addChild(text);
  }
  eng::Menu* menu = layer->getMenu();
  if (!menu) return;
  menu->setPosition(0, 0);
  for (int i = 1; i <= 3; ++i) {
    const std::string file = account->getCurrGameRoomImagePath(formatted("bonus_ph%d.png", i));
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        file, file, this, eng::menuSelector(&Bonus6PickScene::menuClickCallback));
    if (!item) continue;
    item->setPosition(stonePlace(5, i));
    item->setScale(1.2f);
    // The items use the same tag scheme as the stones, which lets menuClickCallback and
    // showSelectedBox treat them alike.
    item->setTag(stoneTag(5, i));
    addFire(item);
    menu->addChild(item);
  }
}

void Bonus6PickScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item || bonusEnded) return;
  // Takes the level's share off the tag. On level 2, kFirstStoneTag + 203 gives stone 3, while
  // kFirstStoneTag + 103 gives -97 and kFirstStoneTag + 301 gives 101, both outside 1 to 6 and
  // refused.
  const int index = item->getTag() - 100 * currentLevel - kFirstStoneTag;
  if (index < 1 || index > stonesOf(currentLevel)) return;  // a stone of another level
  if (beginPick()) sendPickToServer(index);
}

void Bonus6PickScene::sendPickToServer(int index) {
  sentIndex = index;
  sendReplayTask(kPickTask, "bonus.pick.php", pickParams(currentLevel, index),
                 serverTaskSelector(&Bonus6PickScene::onSendPickCompleted));
}

void Bonus6PickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  if (!readPickReply(task, kPickTask, response)) return;
  PickResult pick;
  if (!readPickResult(response, "+a-", kGameOver, kPickTask, pick)) return;
  // Every reply replaces the level's answers; entries it leaves out show nothing.
  boxAnswers = {};
  const Json::ArrayIndex readable = static_cast<Json::ArrayIndex>(stonesOf(currentLevel));
  for (Json::ArrayIndex k = 0; k < pick.answers && k < readable; ++k) {
    const Json::Value& entry = JsonReader::element(*pick.answer, k);
    const std::string t = JsonReader::text(entry, "t");
    const std::string v = JsonReader::text(entry, "v");
    // Answers are stored from index 1, and each keeps a leading character for showLevelAnswers to
    // tell its kind: v "500" becomes "+500". The bound readable stops at the level's number of
    // stones, whatever the reply lists.
    boxAnswers[k + 1] = t == "-" ? std::string("-") + kGameOver : t == "a" ? "a" + v : "+" + v;
  }
  eng::log("idx %d = %s %s", sentIndex, pick.value.c_str(), pick.total.c_str());
  // Only starts the animation. Its last step comes over a second later, so showSelectedBoxSub
  // already sees the bonusEnded set below, and currentLevel is still the picked level in the next
  // test.
  showSelectedBox(sentIndex, pick.type, pick.value, pick.total);
  // The final level leaves nothing to open: its pick ends the game whatever the reply says.
  if ((pick.gameEnd && pick.answers > 0) || currentLevel == 5) {
    totalWin = JsonReader::text(response, "totalWin");
    // Level 5 ends even on a reply without the end flag, and such a reply may lack this total; the
    // pick's own total then stands in.
    if (totalWin.empty()) totalWin = pick.total;
    bonusRank = JsonReader::text(response, "bonusRank");
    bonusEnded = true;
  }
}

void Bonus6PickScene::showSelectedBox(int n, const std::string& type, const std::string& value,
                                      const std::string& total) {
  countUpTo(std::atoll(total.c_str()));
  pickedStone = n;
  eng::Menu* menu = getCurrentMenu();
  eng::Node* item = menu ? menu->getChildByTag(stoneTag(currentLevel, n)) : nullptr;
  if (item)
    if (eng::Node* marker = item->getChildByTag(kMarkerTag)) item->removeChild(marker, true);
  const bool finalLevel = currentLevel == 5;
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(type == "a" ? "" : value, kLabelFont);
  if (label) {
    label->setScale(0.01f);
    label->setVisible(false);
    label->setPosition(kOnPrize);
  }
  const char* pictureFile = type == "a" ? "bonus_collect_all.png" : "plus.png";
  eng::Sprite* prize = eng::Sprite::create(account->getCurrGameRoomImagePath(pictureFile));
  if (prize) {
    if (type == "+") {
      eng::Sprite* coins = eng::Sprite::create(
          account->getCurrGameRoomImagePath(finalLevel ? "treasure.png" : "gold.png"));
      if (coins) {
        coins->setPosition(88, 70);
        coins->setScale(finalLevel ? 1 : 0.25f);
        if (finalLevel) addFlowers(coins);
        prize->addChild(coins);
      }
    }
    if (label) {
      label->setColor(type == "-" ? kDimYellow : kYellow);
      prize->addChild(label);
    }
    // The menu sits at 0, 0 in the same parent the prize gets, so the stone's position can be used
    // unchanged.
    prize->setPosition(item ? item->getPosition() : stonePlace(currentLevel, n));
    prize->setVisible(false);
    prize->setScale(0.01f);
    eng::Node* parent =
        finalLevel ? getCurrentLayer() : (background ? static_cast<eng::Node*>(background) : this);
    parent->addChild(prize, finalLevel ? 100 : 1);
  }
  pickSound = type == "-" ? "sfx/gameover.mp3" : "sfx/pickbox.mp3";
  const float labelScale = type == "-" ? 0.75f : finalLevel ? 2.4f : 1.4f;
  std::vector<eng::FiniteTimeAction*> steps = closingSteps();
  steps.push_back(onTarget(
      prize, eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(0.5f, 1))));
  // The label is in the scene only as a child of the prize, so without a prize it must not be a
  // target.
  steps.push_back(onTarget(
      prize && label ? label : nullptr,
      eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(0.5f, labelScale))));
  steps.push_back(eng::DelayTime::create(1));
  steps.push_back(eng::CallFunc::create([this] { showSelectedBoxSub(); }));
  (item ? item : static_cast<eng::Node*>(this))->runAction(eng::Sequence::create(std::move(steps)));
}

// The order matters: showLevelAnswers reads currentLevel, which showChoicesLevel then raises, and
// the board is freed last. After the final pick the level stays, and bonusEnded refuses touches
// although pickBusy is 0.
void Bonus6PickScene::showSelectedBoxSub() {
  if (!pickSound.empty()) SimpleAudioEngineEx::sharedEngine()->playEffect(pickSound);
  showLevelAnswers();
  if (bonusEnded) {
    pickBusy = 0;
    scheduleOnce(eng::scheduleSelector(&Bonus6PickScene::onShowResult), kResultDelay);
    return;
  }
  showChoicesLevel(currentLevel + 1);
  pickBusy = 0;
}

void Bonus6PickScene::showLevelAnswers() {
  setChoicesLevel(currentLevel, false);
  eng::Node* layer = getCurrentLayer();
  const bool finalLevel = currentLevel == 5;
  eng::Menu* menu = getCurrentMenu();
  // Entry 1 belongs to the picked stone, so the others start at 2. With stone 2 of level 4 picked,
  // stones 1, 3 and 4 take entries 2, 3 and 4.
  size_t next = 2;
  for (int i = 1; i <= stonesOf(currentLevel) && next < boxAnswers.size(); ++i) {
    if (i == pickedStone) continue;
    const std::string& s = boxAnswers[next++];
    // The entry has already been used up, so an empty one leaves its stone bare without shifting
    // the rest.
    if (s.empty()) continue;
    const eng::Node* stone = menu ? menu->getChildByTag(stoneTag(currentLevel, i)) : nullptr;
    // Stones of the board stand on the background, which may be scaled; the scene holds the label.
    eng::Point where = stone ? stone->getPosition() : stonePlace(currentLevel, i);
    if (!finalLevel && background && stone) where = background->convertToWorldSpace(where);
    eng::Node* shown = nullptr;
    // A "-" shows kGameOver directly, since answerWord would cut its text at the newline and leave
    // only "Game".
    if (s[0] == '+' || s[0] == '-') {
      auto* label =
          eng::BitmapFontLabel::create(s[0] == '+' ? answerWord(s) : kGameOver, kLabelFont);
      if (label) {
        label->setColor(kDimYellow);
        label->setScale(s[0] == '-' ? 0.75f : finalLevel ? 2.2f : 1.2f);
      }
      shown = label;
    } else if (s[0] == 'a') {
      shown = eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_collect_all.png"));
    }
    if (!shown) continue;
    shown->setPosition(where);
    layer->addChild(shown, finalLevel ? 100 : 1);
  }
}

void Bonus6PickScene::onShowResult(float /*dt*/) {
  // The test comes before the snapshot, so a second call takes no new snapshot and builds no
  // second panel.
  if (getChildByTag(kResultPanelTag)) return;
  takeBonusSnapshot();
  CCLayerEx* panel = makeResultPanel(100);
  if (panel) {
    if (eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("frame.png"))) {
      frame->setPosition(550, 300);
      frame->setScale(2);
      panel->addChild(frame);
    }
    for (const auto& [text, y] : {std::pair<std::string, float>{"BONUS WIN", 400},
                                  std::pair<std::string, float>{totalWin, 200}}) {
      if (eng::BitmapFontLabel* line = eng::BitmapFontLabel::create(text, "stencil.fnt")) {
        line->setPosition(550, y);
        line->setScale(1.5f);
        panel->addChild(line);
      }
    }
  }
  // No callback is passed, because the total is plain text here with nothing to start.
  startResultPanel(panel, kResultHiddenFor, nullptr);
}

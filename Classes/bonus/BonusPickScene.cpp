/*
 * Runs a pick round over a grid of envelopes: each pick goes to the server, and the colour letter
 * in the reply becomes a diamond whose sparks fly to one of three panels, where it is counted.
 * Control passes from menuClickCallback through sendPickToServer and onSendPickCompleted to
 * showSelectedBox. Once the quota is used up, a timer opens the envelopes left over, and the three
 * counts start the next scene. A data error comes back as a "critical_error" notice and ends the
 * round as lost. pickInFlight and picksMade gate the clicks, while picked and answerLetters drive
 * the closing reveal.
 */
#include "bonus/BonusPickScene.h"

#include <cstdint>
#include <cstdio>

#include "bonus/BonusFlow.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"

namespace {

// The order is that of colourIndex, and the names form part of the picture file names: colour 1
// gives "diamond_red.png". The -1 of an unknown letter must be caught before it is used as an
// index here.
constexpr const char* kColourNames[3] = {"blue", "red", "yellow"};
constexpr float kRowY[4] = {550, 410, 270, 130};
constexpr float kColumnX[3] = {150, 350, 550};
constexpr float kEnvelopeScale = 0.8f;
constexpr float kPanelScale = 0.65f;
// These are lower left corners, not centres, because the count pictures are anchored at (0, 0).
constexpr eng::Point kCountPicturePoints[3] = {{742, 562}, {715, 410}, {705, 150}};
// The wait covers the last pick's animation: its diamond takes 1 + 0.5 + 1 seconds and the sparks'
// flight one more, so the count rises after about 3.5 seconds, well before onShowAnswerCompleted
// reads it.
constexpr float kFirstRevealDelay = 5;
constexpr float kRevealInterval = 0.5f;
constexpr float kHandOverDelay = 2;

std::string format(const char* pattern, int value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A diamond's colour rides on the node itself, so the animation's call-backs need nothing else.
void setColour(eng::Node* node, int colour) {
  // The number itself is stored in the pointer, which must not be dereferenced or freed. colourOf
  // reverses the cast and is meaningful only on a node that went through here, as a null pointer
  // would read as 0, blue.
  node->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(colour)));
}
int colourOf(const eng::Node* node) {
  return static_cast<int>(reinterpret_cast<intptr_t>(node->getUserData()));
}

eng::Sprite* diamondPicture(int colour) {
  if (colour < 0) return nullptr;
  return eng::Sprite::create(std::string("diamond_") + kColourNames[colour] + ".png");
}

}  // namespace

eng::Scene* BonusPickScene::scene() {
  eng::Scene* scene = eng::Scene::create();
  if (BonusPickScene* layer = BonusPickScene::create()) scene->addChild(layer);
  return scene;
}

BonusPickScene* BonusPickScene::create() {
  auto* layer = new BonusPickScene();
  // On failure the one reference from new is given back here. On success it passes to the
  // autorelease pool, so the caller has to add the layer to a parent to keep it.
  if (!layer->init()) {
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

BonusPickScene::~BonusPickScene() = default;

int BonusPickScene::colourIndex(char letter) {
  switch (letter) {
    case 'B':
      return 0;
    case 'R':
      return 1;
    case 'Y':
      return 2;
    default:
      // Any other character, lower case included, is no colour. diamondPicture turns the -1 into a
      // null sprite, so no diamond is drawn for it.
      return -1;
  }
}

std::string BonusPickScene::getPanelText(int n) {
  if (n == 0) return "-";
  if (n == 1) return "1 Pointer";
  if (n == 2 || n == 3) return format("%d Pointers", n);
  // A count outside 0 to 3 yields an empty text, which blanks the label.
  return "";
}

bool BonusPickScene::loadGameCfg() {
  const BonusManager* bonus = BonusManager::sharedBonusManager();
  selectQuota = bonus->selectQuota;
  gameId = bonus->gameId;
  gameRoomId = bonus->gameRoomId;
  bonusToken = bonus->bonusToken;
  return true;
}

bool BonusPickScene::init() {
  if (!eng::Layer::init()) return false;
  // The session is copied first because the picks-left label below already shows selectQuota, and
  // the later pick requests use these copies instead of asking BonusManager again.
  loadGameCfg();
  diamondCounts = {};
  picked = {};
  answerLetters.clear();
  CommonUtils::addWindowPicture(this, "start.png");
  if (eng::Sprite* header = eng::Sprite::create("bonus_pick_text.png")) {
    header->setPosition(346, 665);
    header->setTag(kHeaderTag);
    addChild(header);
  }
  addEnvelopes();
  addPanels();
  picksMade = 0;
  if ((picksLeftLabel =
           eng::BitmapFontLabel::create(format("%d", selectQuota), "spicy_rice_100.fnt"))) {
    picksLeftLabel->setPosition(251, 670);
    picksLeftLabel->setScale(0.7f);
    addChild(picksLeftLabel);
  }
  setTouchEnabled(true);
  return true;
}

void BonusPickScene::addEnvelopes() {
  envelopeMenu = eng::Menu::create();
  envelopeMenu->setPosition(0, 0);
  // Z-order 2 keeps the envelopes below the diamonds (10) and the flying sparks (11) that are
  // added to this layer later.
  addChild(envelopeMenu, 2);
  for (int i = 0; i < kEnvelopes; ++i) {
    eng::MenuItemImage* envelope =
        eng::MenuItemImage::create("envelop_sm.png", "envelop_sm.png", "envelop_sm.png", this,
                                   eng::menuSelector(&BonusPickScene::menuClickCallback));
    if (!envelope) continue;  // the engine logged the missing picture
    envelope->setScale(kEnvelopeScale);
    envelope->setAnchorPoint(eng::Point{0.5f, 0.5f});
    // The grid fills row by row, three to a row: envelope 7 lands in column 1 (x 350) and row 2 (y
    // 270). The two tables hold places for 12 envelopes.
    envelope->setPosition(kColumnX[i % 3], kRowY[i / 3]);
    // The tag carries the envelope's index: menuClickCallback subtracts the base to get it back,
    // and the reveal looks the envelope up by it.
    envelope->setTag(kFirstEnvelopeTag + i);
    envelopeMenu->addChild(envelope);
  }
}

void BonusPickScene::addPanels() {
  const float h = eng::Director::shared()->getWinSize().height;
  // In a window 720 high the panels stand at y 560, 360 and 155, in the order blue, red, yellow.
  // That order must stay the one of colourIndex, since the same number picks panel, label and
  // counter.
  const eng::Point panels[3] = {{970, 3 * h / 4 + 20}, {950, h / 2}, {950, h / 4 - 25}};
  const eng::Point labels[3] = {{1020, 3 * h / 4 - 5}, {1030, h / 2 - 40}, {1020, h / 4 - 55}};
  for (int colour = 0; colour < 3; ++colour) {
    if ((colourPanels[colour] =
             eng::Sprite::create(std::string("pick_panel_") + kColourNames[colour] + ".png"))) {
      colourPanels[colour]->setPosition(panels[colour]);
      colourPanels[colour]->setScale(kPanelScale);
      addChild(colourPanels[colour]);
    }
    if (eng::BitmapFontLabel* count = eng::BitmapFontLabel::create("-", "rockwell_text.fnt")) {
      count->setPosition(labels[colour]);
      count->setScale(1, 1.5f);
      count->setTag(kFirstCountLabelTag + colour);
      addChild(count);
    }
  }
}

void BonusPickScene::onEnter() {
  eng::Layer::onEnter();
  // The observer is added before the quota check below, because the error popup answers through
  // this very notice. onExit removes it again, so the two must stay paired.
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&BonusPickScene::onNotifyCriticalError), "critical_error", nullptr);
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->playBackgroundMusic("sfx/exciting.mp3", true);
  sound->playEffect("sfx/select-an-envelope.mp3");
  // A session that leaves nothing to pick, or nothing to reveal, cannot end: it is a data error.
  if (selectQuota < 1 || selectQuota >= kEnvelopes) {
    eng::log("BonusPickScene - quota %d is not a playable session", selectQuota);
    showDataError();
  }
}

void BonusPickScene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

void BonusPickScene::menuClickCallback(eng::Ref* sender) {
  auto* envelope = dynamic_cast<eng::MenuItem*>(sender);
  if (!envelope) return;
  const int tag = envelope->getTag();
  envelope->setEnabled(false);
  // One request at a time: currentIdx has room for a single index, and a second pick would
  // overwrite it before the first reply is shown.
  if (pickInFlight == 1) return;
  // picksMade rises only when a reply is shown, so with a quota of 3 a pick is sent while it
  // stands at 0, 1 or 2.
  if (tag >= kFirstEnvelopeTag && picksMade < selectQuota) {
    pickInFlight = 1;
    sendPickToServer(tag - kFirstEnvelopeTag);
  }
}

void BonusPickScene::sendPickToServer(int idx) {
  // Kept for the reply handler, which takes the index of the opened envelope from here and not
  // from the reply.
  currentIdx = idx;
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::pickTask(this, kPickTask, gameRoomId, bonusToken, gameId, idx,
                          serverTaskSelector(&BonusPickScene::onSendPickCompleted)));
}

void BonusPickScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("BonusPickScene - %s", errors.c_str());
    pickInFlight = 0;
    showDataError();
    return;
  }
  if (JsonReader::text(reply, "status") != "1") {
    eng::log("BonusPickScene - %s", JsonReader::text(reply, "error").c_str());
    pickInFlight = 0;
    return;
  }
  const Json::Value& info =
      JsonReader::member(JsonReader::member(reply, "response"), "bonusGameInfo");
  const std::string answer = JsonReader::text(info, "answer");
  // This is worked out before showSelectedBox raises picksMade: with a quota of 3 the last pick
  // arrives at 2. Checking the answer's length at this point means that a short one is refused
  // before anything on the screen or in the counters changes.
  const bool last = picksMade + 1 == selectQuota;
  if (last && answer.size() < kEnvelopes) {
    // The reveal reads every envelope's colour from it.
    eng::log("BonusPickScene - answer \"%zu letters\" is too short", answer.size());
    pickInFlight = 0;
    showDataError();
    return;
  }
  const std::string idxText = format("%d", currentIdx);
  const std::string result = JsonReader::text(info, "result");
  eng::log("idx %s = %s", idxText.c_str(), result.c_str());
  showSelectedBox(idxText, result);
  // showSelectedBox has raised picksMade by now and marked the last envelope as picked. The reveal
  // must start after that, or it would open that envelope as a leftover one.
  if (picksMade == selectQuota) {
    answerLetters = answer.substr(0, kEnvelopes);
    showBoxAnswers();
  }
}

void BonusPickScene::showSelectedBox(const std::string& idxText, const std::string& letter) {
  const int idx = std::atoi(idxText.c_str());
  eng::Node* envelope = envelopeMenu->getChildByTag(kFirstEnvelopeTag + idx);
  // A result that is not exactly one letter counts as no colour. The envelope still shrinks away
  // and the pick is still used up, but no diamond appears and no counter rises.
  const int colour = letter.size() == 1 ? colourIndex(letter[0]) : -1;
  if (envelope) {
    if (eng::Sprite* diamond = diamondPicture(colour)) {
      setColour(diamond, colour);
      diamond->setPosition(envelope->getPosition());
      diamond->setScale(0.01f);
      addChild(diamond, 10);
      // The envelope is gone after 0.7 seconds, the diamond grows from 1 to 1.5 seconds, and the
      // call-back comes at 2.5. The colour has to be set on it by then.
      diamond->runAction(eng::Sequence::createWith(
          eng::DelayTime::create(1), eng::ScaleTo::create(0.5f, 1), eng::DelayTime::create(1),
          eng::CallFuncN::create(this,
                                 eng::callfuncNSelector(&BonusPickScene::onDiamondMovedEnded))));
    }
    envelope->runAction(eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 1.1f),
                                                  eng::ScaleTo::create(0.5f, 0.01f)));
  }
  pickInFlight = 0;
  ++picksMade;
  if (picksMade < selectQuota) {
    // With a quota of 3 the label reads 2 after the first pick and 1 after the second. After the
    // last it is hidden together with the header instead of showing 0.
    if (picksLeftLabel) picksLeftLabel->setString(format("%d", selectQuota - picksMade));
  } else {
    if (picksLeftLabel) picksLeftLabel->setVisible(false);
    if (eng::Node* header = getChildByTag(kHeaderTag)) header->setVisible(false);
  }
  if (idx >= 0 && idx < kEnvelopes) picked[idx] = true;
}

void BonusPickScene::onDiamondMovedEnded(eng::Node* diamond) {
  // The colour is 0, 1 or 2 here, since showSelectedBox starts this only on a diamond that
  // diamondPicture has made. It is handed on to the particles, whose own call-back does the
  // counting.
  const int colour = colourOf(diamond);
  eng::ParticleGalaxy* particles = eng::ParticleGalaxy::createWithTotalParticles(500);
  if (!particles) return;
  particles->setStartSize(80);
  particles->setSpeed(100);
  particles->setLife(1.5f);
  particles->setLifeVar(0.5f);
  particles->setStartColor(eng::Color4F{1, 0.1f, 0.1f, 1});
  particles->setEndColor(eng::Color4F{1, 0.1f, 0.1f, 1});
  setColour(particles, colour);
  particles->setPosition(diamond->getPosition());
  addChild(particles, 11);
  const eng::Point panel =
      colourPanels[colour] ? colourPanels[colour]->getPosition() : diamond->getPosition();
  particles->runAction(eng::Sequence::createWith(
      eng::MoveTo::create(1, panel),
      eng::CallFuncN::create(this, eng::callfuncNSelector(&BonusPickScene::onEmitterMovedEnded))));
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/pickbox.mp3");
}

void BonusPickScene::onEmitterMovedEnded(eng::Node* particles) {
  // Stopping ends the emission only; the sparks already in the air live out their time at the
  // panel.
  if (auto* system = dynamic_cast<eng::ParticleSystem*>(particles)) system->stopSystem();
  const int colour = colourOf(particles);
  const int count = ++diamondCounts[colour];
  // Only three count pictures exist per colour.
  if (count <= 3) {
    // The colour is joined into the pattern first and the count filled in after: the second red
    // diamond gives "pick_diamond_red2.png". Each picture is laid over the one before at the same
    // point.
    if (eng::Sprite* picture = eng::Sprite::create(format(
            (std::string("pick_diamond_") + kColourNames[colour] + "%d.png").c_str(), count))) {
      picture->setAnchorPoint(eng::Point{0, 0});
      picture->setPosition(kCountPicturePoints[colour]);
      picture->setScale(kPanelScale);
      addChild(picture);
    }
  }
  if (auto* label =
          dynamic_cast<eng::BitmapFontLabel*>(getChildByTag(kFirstCountLabelTag + colour)))
    label->setString(getPanelText(count));
}

void BonusPickScene::showBoxAnswers() {
  lastRevealed = -1;
  // The repeat argument counts the runs after the first, hence the minus one: with 3 reveals due
  // the timer fires at 5, 5.5 and 6 seconds. At least one must be due, because 0 - 1 would become
  // a huge unsigned number.
  schedule(eng::scheduleSelector(&BonusPickScene::scheduleShowAnswer), kRevealInterval,
           static_cast<unsigned>(revealsDue() - 1), kFirstRevealDelay);
}

void BonusPickScene::scheduleShowAnswer(float /*dt*/) {
  // showBoxAnswers sets lastRevealed to -1, which marks the first run. The search then goes on
  // from the last opened envelope: with 0 and 2 picked it opens 1, 3, 4 and so on.
  if (lastRevealed == -1) revealCount = 0;
  int next = lastRevealed + 1;
  while (next < kEnvelopes && picked[next]) ++next;
  if (next >= kEnvelopes || revealCount >= revealsDue()) {
    // Inconsistent picks: nothing is left to reveal, so the hand-over comes now.
    unschedule(eng::scheduleSelector(&BonusPickScene::scheduleShowAnswer));
    scheduleOnce(eng::scheduleSelector(&BonusPickScene::onShowAnswerCompleted), kHandOverDelay);
    return;
  }
  lastRevealed = next;
  // The first selectQuota letters are passed over and the rest are dealt out in the order of
  // opening, not by envelope index. With a quota of 3 the first envelope opened gets letter 3 and
  // the next letter 4.
  const char letter = answerLetters[selectQuota + revealCount];
  eng::log("answer: idx %d = %c", next, letter);
  if (eng::Node* envelope = envelopeMenu->getChildByTag(kFirstEnvelopeTag + next)) {
    // The position is copied first, because removing the envelope from the menu can free it.
    const eng::Point where = envelope->getPosition();
    envelopeMenu->removeChild(envelope, true);
    if (eng::Sprite* opened = eng::Sprite::create("envelop_sm_d.png")) {
      opened->setAnchorPoint(eng::Point{0.5f, 0.5f});
      opened->setPosition(where);
      addChild(opened, 10);
      if (eng::Sprite* diamond = diamondPicture(colourIndex(letter))) {
        diamond->setScale(0.6f);
        diamond->setAnchorPoint(eng::Point{0.4f, 0.4f});
        // The diamond is a child of the opened envelope, so its place is measured from that
        // picture's lower left corner and half the content size is its middle.
        diamond->setPosition(opened->getContentSize().width / 2,
                             opened->getContentSize().height / 2);
        opened->addChild(diamond, 10);
      }
    }
  }
  // The hand-over is set once, by the run that opens the last envelope: with 3 due that is at 6
  // seconds, and the next scene follows at 8.
  if (++revealCount == revealsDue())
    scheduleOnce(eng::scheduleSelector(&BonusPickScene::onShowAnswerCompleted), kHandOverDelay);
}

void BonusPickScene::onShowAnswerCompleted(float /*dt*/) {
  // The counts go over by position as blue, red and yellow, the order of colourIndex. Replacing
  // this scene leaves the one below it on the stack, whereas a failure to make the next scene pops
  // back to that one at once.
  eng::Scene* wheels = SceneRegistry::sharedSceneRegistry()->makeScene<int, int, int>(
      scene_names::kBonusScene, diamondCounts[0], diamondCounts[1], diamondCounts[2]);
  if (!wheels) {
    leaveAsFailed();
    return;
  }
  eng::Director::shared()->replaceScene(wheels);
}

void BonusPickScene::showDataError() { bonusflow::showDataError(this, kPickTask); }

void BonusPickScene::onNotifyCriticalError(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  // Only a notice whose text before the "|" is this scene's own pick task ends the round; errors
  // posted for other tasks are ignored.
  if (text.substr(0, text.find('|')) == kPickTask) leaveAsFailed();
}

void BonusPickScene::leaveAsFailed() {
  // The envelope pick's music goes on over the slot scene, as it does over the wheels.
  bonusflow::handBack(false, "", false);
}

/*
 * Runs a pick board where every accepted pick names a level and sends a spark to light a lamp in
 * that level's row. Entering the scene requests the level texts, whose reply builds the board; a
 * touched box then goes through the send, the reply and the reveal, and the landing spark raises
 * gemCounts. The ending reply and the sparks arrive independently, so both call maybeStartEnd,
 * which starts the result once. pickBusy holds back touches while a reply is awaited, and
 * sparksInFlight counts reveals whose lamp has not been handled yet.
 */
#include "bonus/GemBoardScene.h"

#include "bonus/BonusFlow.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

// Lamps stand 60 apart; their y comes from panelPlace, so a level's lamps follow its panel
// vertically but not sideways.
constexpr float kLampX[GemBoardScene::kLampsPerLevel] = {1037, 1097, 1157};
constexpr float kPanelScale = 0.8f;
constexpr float kLampScale = 0.6f;
constexpr int kBoxMenuDepth = 2;
constexpr int kBoxMenuPriority = -10;  // under the result panel's -100

}  // namespace

// Boxes are numbered row by row from the top left: index 0 is at (142, 594), index 1 at (296,
// 594), and the first box of the second row at (142, 476).
eng::Point GemBoardScene::boxPlace(int index) {
  const int row = index / kColumns;
  const int column = index % kColumns;
  return {142 + 154.0f * static_cast<float>(column), 594 - 118.0f * static_cast<float>(row)};
}

eng::Color3B GemBoardScene::levelColor(int level) {
  static constexpr eng::Color3B kColors[kLevels] = {
      {255, 255, 255}, {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 0, 0}};
  return level >= 1 && level <= kLevels ? kColors[level - 1] : eng::Color3B{255, 255, 255};
}

// Returns 0 for a text that is not a single digit from 1 to kLevels: "3" gives 3, while "", "0"
// and "12" give 0. Callers use 0 as "no such level", and the one-character test needs kLevels to
// stay below 10.
int GemBoardScene::levelOf(const std::string& sym) {
  return sym.size() == 1 && sym[0] >= '1' && sym[0] <= '0' + kLevels ? sym[0] - '0' : 0;
}

bool GemBoardScene::init() {
  if (!BonusSceneFrame::init()) return false;
  selectQuota = BonusManager::sharedBonusManager()->selectQuota;
  gemCounts = {};
  picksMade = 0;
  // 0 means that no row is full yet; maybeStartEnd depends on it.
  winLevel = 0;
  return true;
}

void GemBoardScene::onEnter() {
  // The base goes first because it registers the critical-error observer, which a failing
  // game-information request needs for its way back.
  BonusSceneFrame::onEnter();
  // The reply is handled inside the send: the board stands before the scene is first drawn.
  if (!boxMenu && !hasReturned()) getGameInfo();
}

void GemBoardScene::getGameInfo() {
  sendGameInfo(serverTaskSelector(&GemBoardScene::onGetGameInfoCompleted));
}

void GemBoardScene::onGetGameInfoCompleted(int /*status*/, CCServerTask* task) {
  Json::Value reply;
  std::string errors;
  if (!task || !JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("%s - %s", frameSpec().className, errors.c_str());
  } else {
    const Json::Value& info =
        JsonReader::member(JsonReader::member(reply, "response"), "bonusInfo");
    if (JsonReader::text(reply, "status") == "1" && !JsonReader::isEmpty(info)) {
      // Entries are indexed by level, from 1, and filled before showUI so that they are there
      // while the rows are built.
      for (int level = 1; level <= kLevels; ++level)
        levelTexts[static_cast<size_t>(level)] =
            JsonReader::text(info, ("lv" + std::to_string(level)).c_str());
      showUI();
      return;
    }
    eng::log("%s - no level texts in the game information", frameSpec().className);
  }
  // No board can be built: the data-error popup's way back returns the bonus as failed.
  showDataError(bonusflow::kGameInfoTask);
}

void GemBoardScene::showUI() {
  const eng::Size win = eng::Director::shared()->getWinSize();
  if (eng::Sprite* background =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus-bg.png"))) {
    const eng::Size size = background->getContentSize();
    background->setPosition(win.width / 2, win.height / 2);
    // Each axis has its own scale, so the picture fills the window even if its proportions differ;
    // an empty picture would divide by zero.
    if (size.width > 0 && size.height > 0)
      background->setScale(win.width / size.width, win.height / size.height);
    addChild(background);
  }
  addBoardExtras();
  boxMenu = eng::Menu::create();
  boxMenu->setTouchPriority(kBoxMenuPriority);
  boxMenu->setPosition(0, 0);
  addChild(boxMenu, kBoxMenuDepth);
  const std::string picture = account->getCurrGameRoomImagePath(boxPicture());
  for (int index = 0; index < kBoxes; ++index) {
    eng::MenuItemImage* box = eng::MenuItemImage::create(
        picture, picture, this, eng::menuSelector(&GemBoardScene::menuClickCallback));
    if (!box) continue;  // logged by the engine
    box->setPosition(boxPlace(index));
    box->setScale(boxScale());
    // The tag carries the box's index: a touch turns it back into the index sent to the server,
    // and showSelectedBox finds the box by it.
    box->setTag(kFirstBoxTag + index);
    boxMenu->addChild(box);
  }
  for (int level = 1; level <= kLevels; ++level) addLevel(level);
  preloadPictures();
  SimpleAudioEngineEx* audio = SimpleAudioEngineEx::sharedEngine();
  audio->playBackgroundMusic(account->getCurrGameRoomSfxPath("bgm.mp3"), true);
  audio->playEffect(account->getCurrGameRoomSfxPath("bonus-welcome.mp3"));
}

void GemBoardScene::preloadPictures() {
  // Decoded while the board is built, not in the frame of a touch or of a landing spark.
  eng::TextureCache* cache = eng::TextureCache::shared();
  const auto preload = [this, cache](const std::string& file) {
    const std::string path = account->getCurrGameRoomImagePath(file);
    // A picture the room does not have is skipped here instead of being handed to the cache.
    if (eng::FileUtils::shared()->isFileExist(path)) cache->addImage(path);
  };
  preload("gem_on.png");
  for (int level = 1; level <= kLevels; ++level) preload(formatted("lv%lld.png", level));
  for (const char* file : revealPictures()) preload(file);
}

void GemBoardScene::addLevel(int level) {
  const eng::Point place = panelPlace(level);
  eng::Sprite* panel =
      eng::Sprite::create(account->getCurrGameRoomImagePath(formatted("panel-lv%lld.png", level)));
  if (panel) {
    panel->setPosition(place);
    panel->setScale(kPanelScale);
    addChild(panel);
  }
  // Stays null when the picture is missing; the spark then flies to panelPlace instead, and
  // decorateLevel also receives the null.
  levelPanels[static_cast<size_t>(level)] = panel;
  decorateLevel(level, panel);
  const std::string off = account->getCurrGameRoomImagePath("gem_off.png");
  for (int lamp = 0; lamp < kLampsPerLevel; ++lamp) {
    eng::Sprite* unlit = eng::Sprite::create(off);
    if (!unlit) continue;
    unlit->setPosition(kLampX[lamp], place.y);
    unlit->setScale(kLampScale);
    unlit->setTag(lampTag(level, lamp));
    addChild(unlit, 0);
  }
}

void GemBoardScene::menuClickCallback(eng::Ref* sender) {
  if (pickBusy == 1 || endStarted) return;
  auto* box = dynamic_cast<eng::MenuItem*>(sender);
  if (!box || box->getTag() < kFirstBoxTag || box->getTag() >= kFirstBoxTag + kBoxes) return;
  if (picksMade >= kBoxes) return;
  // The box is not enabled again here, even after a refused pick, so its index is sent at most
  // once.
  box->setEnabled(false);
  // Must be set before the send: a reply handled inside that call clears it, and setting it
  // afterwards would lock the board.
  pickBusy = 1;
  sendPickToServer(box->getTag() - kFirstBoxTag);
}

void GemBoardScene::sendPickToServer(int index) {
  // The reply handler takes the box from sentIndex, not from the reply, which works because
  // pickBusy lets one pick be outstanding at a time.
  sentIndex = index;
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::pickTask(this, kPickTask, gameRoomId, bonusToken, gameId, index,
                          serverTaskSelector(&GemBoardScene::onSendPickCompleted)));
}

void GemBoardScene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  Json::Value response;
  if (!readPickReply(task, kPickTask, response)) {
    pickBusy = 0;  // the box stays closed and disabled; another may be opened
    return;
  }
  const Json::Value& pick = JsonReader::member(response, "pickResult");
  const std::string sym = JsonReader::text(pick, "sym");
  if (levelOf(sym) == 0) {
    eng::log("%s - level \"%s\" is not on the board", frameSpec().className, sym.c_str());
    showDataError(kPickTask);
    pickBusy = 0;
    return;
  }
  const std::string indexText = std::to_string(sentIndex);
  eng::log("idx %s = %s", indexText.c_str(), sym.c_str());
  // Comes before the ending is read: it clears pickBusy, which an ending reply must set again, and
  // it counts this pick's spark, which maybeStartEnd may have to wait for.
  showSelectedBox(indexText, sym, JsonReader::text(pick, "value"));
  if (JsonReader::text(pick, "gameEnd") != "1" || gameEnded) return;
  pickBusy = 1;  // for good
  gameEnded = true;
  totalWin = JsonReader::text(response, "totalWin");
  bonusRank = JsonReader::text(response, "bonusRank");
  readGameEnd(pick);
  maybeStartEnd();
}

void GemBoardScene::showSelectedBox(const std::string& indexText, const std::string& levelText,
                                    const std::string& valueText) {
  const int index = std::atoi(indexText.c_str());
  const int level = levelOf(levelText);
  eng::Node* box = boxMenu ? boxMenu->getChildByTag(kFirstBoxTag + index) : nullptr;
  eng::Sprite* symbol =
      eng::Sprite::create(account->getCurrGameRoomImagePath(formatted("lv%lld.png", level)));
  if (symbol) {
    symbol->setPosition(box ? box->getPosition() : boxPlace(index));
    addChild(symbol, kSymbolDepth);
  }
  // Counted before the reveal, which may finish within the call. Otherwise the landing would find
  // 0 and subtract nothing, the count would then rise to 1 and stay there, and a game with no full
  // row would never end.
  ++sparksInFlight;
  revealBox(box, symbol, level, valueText);
  // Touches are taken again while the reveal plays, so several sparks can be in flight together.
  pickBusy = 0;
  // Counts picks shown, not touches: a refused reply never gets here.
  ++picksMade;
}

void GemBoardScene::onShowSymbolCompleted(eng::Node* symbol, int level) {
  eng::ParticleGalaxy* spark = eng::ParticleGalaxy::createWithTotalParticles(kSparkParticles);
  const eng::Point target = panelPlace(level);
  if (!spark) {
    // Without a spark the landing is handled at once, so the lamp is still lit and the in-flight
    // count still falls.
    onEmitterMovedEnded(nullptr, level);
    return;
  }
  spark->setStartSize(80);
  spark->setSpeed(100);
  spark->setLife(1.5f);
  spark->setLifeVar(0.5f);
  const eng::Color4F red{1, 0.1f, 0.1f, 1};
  spark->setStartColor(red);
  spark->setEndColor(red);
  spark->setStartColorVar(eng::Color4F{0, 0, 0, 0});
  spark->setEndColorVar(eng::Color4F{0, 0, 0, 0});
  spark->setPosition(symbol ? symbol->getPosition() : target);
  addChild(spark, kSparkDepth);
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/pickbox.mp3");
  spark->runAction(eng::Sequence::createWith(
      eng::MoveTo::create(kSparkFlight, levelPanels[static_cast<size_t>(level)]
                                            ? levelPanels[static_cast<size_t>(level)]->getPosition()
                                            : target),
      eng::CallFuncN::create(
          [this, level](eng::Node* node) { onEmitterMovedEnded(node, level); })));
}

void GemBoardScene::onEmitterMovedEnded(eng::Node* spark, int level) {
  if (auto* system = dynamic_cast<eng::ParticleSystem*>(spark)) {
    system->stopSystem();
    system->setAutoRemoveOnFinish(true);  // gone once its last particle has lived out
  }
  if (sparksInFlight > 0) --sparksInFlight;
  const size_t k = static_cast<size_t>(level);
  // A gem beyond a full row is dropped, which also keeps the lamp index inside kLampX.
  if (level >= 1 && level <= kLevels && gemCounts[k] < kLampsPerLevel) {
    // The old count is the lamp's place: the first gem takes lamp 0 and leaves the count at 1. The
    // count rises even if the lit picture cannot be made.
    const int lamp = gemCounts[k]++;
    const eng::Node* unlit = getChildByTag(lampTag(level, lamp));
    if (eng::Sprite* lit = eng::Sprite::create(account->getCurrGameRoomImagePath("gem_on.png"))) {
      lit->setPosition(unlit ? unlit->getPosition()
                             : eng::Point{kLampX[lamp], panelPlace(level).y});
      lit->setScale(kLampScale);
      lit->setColor(levelColor(level));
      addChild(lit, 0);
    }
    // The first row to fill decides winLevel; a row filled later does not replace it.
    if (gemCounts[k] == kLampsPerLevel && winLevel == 0) winLevel = level;
  }
  maybeStartEnd();
}

void GemBoardScene::maybeStartEnd() {
  if (endStarted || hasReturned()) return;
  // A level full before the ending reply waits for it; an ending reply waits for its spark.
  if (!gameEnded && picksMade < kBoxes) return;
  // A full row ends the game without waiting for other sparks. With none full, a spark in flight
  // may still complete one, so the call made by the ending reply stops here and the last landing
  // calls again.
  if (winLevel == 0 && sparksInFlight > 0) return;
  // Blocks a second start and, through menuClickCallback, further touches, even if a later reveal
  // clears pickBusy.
  endStarted = true;
  pickBusy = 1;
  showBoxAnswers();
}

void GemBoardScene::showBoxAnswers() {
  // Taken before the result is scheduled, so the picture shows the board without the result panel.
  takeBonusSnapshot();
  onShowAnswerCompleted();
}

void GemBoardScene::onShowAnswerCompleted() {
  float wait = kResultWait;
  // Filling the highest level's row counts as the jackpot, with its own sound and its own wait
  // before the result.
  if (winLevel == kLevels) {
    SimpleAudioEngineEx::sharedEngine()->playEffect(
        account->getCurrGameRoomSfxPath("bonus-jackpot.mp3"));
    wait = kJackpotWait;
  }
  scheduleOnce([this](float) { showResult(); }, "GemBoardScene.result", wait);
}

// The slot scene's set-up, bet, buttons, observers and hand-overs.
#include "slot/SlotScene.h"

#include <cstdlib>

#include "foundation/CCLayerEx.h"
#include "foundation/CCProgressBar.h"
#include "foundation/HostBridge.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "lobby/TickerCtrl.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "player/GameRoomObject.h"
#include "player/PayTableManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/PurchaseManager.h"
#include "player/ScatterManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "slot/HelpPopup.h"
#include "slot/SymManager.h"

namespace {

// The values must stay in ascending order: buildBetSteps keeps the order, takes the first match as
// the lowest step, and changeBet walks upwards through it.
constexpr int kBetStepValues[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
constexpr const char* kSsaKey = "SlotScene.ssa";

// All these buttons share one callback, and the tag is what menuClickCallback uses to tell them
// apart. A missing menu or picture yields null and adds nothing.
eng::MenuItemImage* addButton(eng::Menu* menu, SlotScene* scene, const char* normal,
                              const char* pressed, int tag, eng::Point anchor, eng::Point at) {
  if (!menu) return nullptr;
  eng::MenuItemImage* item = eng::MenuItemImage::create(
      normal, pressed, scene, eng::menuSelector(&SlotScene::menuClickCallback));
  if (!item) return nullptr;
  item->setTag(tag);
  item->setAnchorPoint(anchor);
  item->setPosition(at);
  item->setScaleY(0.75f);
  menu->addChild(item);
  return item;
}

// Labels go to z 8, level with the bottom panel and below the two menus at 9. Callers must expect
// null when the font cannot be used.
eng::BitmapFontLabel* addLabel(eng::Node* parent, const std::string& text, const char* font,
                               eng::Point at) {
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, font);
  if (!label) return nullptr;
  label->setPosition(at);
  parent->addChild(label, 8);
  return label;
}

}  // namespace

SlotScene::~SlotScene() {
  // onExit also removes the observers; repeating it here covers a scene destroyed without having
  // left the stage, so the notification centre keeps no pointer to it.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  // Balances the retain in drawReels, also when the machine failed its checks and the reel set was
  // never added as a child.
  if (symManager) symManager->release();
}

// Must run before init, which derives the starting bet and line count from these fields. Without a
// room the defaults stand and gameRoomId is left as it was.
void SlotScene::applySettings(const GameRoomObject* room) {
  maxBet = 5000;
  minBet = 1;
  maxLines = 20;
  reelMode = 0;
  if (!room) return;
  gameRoomId = std::atoi(room->gameRoomId.c_str());
  // atoi turns empty or non-numeric text into 0. A minimum bet of 0 is caught later by
  // buildBetSteps.
  minBet = std::atoi(room->minBet.c_str());
  maxBet = std::atoi(room->maxBet.c_str());
  maxLines = std::atoi(room->lines.c_str());
  // Any mode other than these two leaves reelMode at 0.
  if (room->mode == "5x4") reelMode = 1;
  if (room->mode == "243") reelMode = 2;
}

bool SlotScene::init() {
  if (!eng::Layer::init()) return false;
  accountManager = AccountManager::sharedAccountManager();
  userTracker = UserTrackerManager::sharedUserTrackerManager();
  // The hand-over can still be read here because onEnter, which clears it, runs after init.
  if (accountManager->nextAction == "lobby")
    platformDependent_showAd(accountManager->leadbolt ? "leadbolt" : "admob");
  SimpleAudioEngineEx::sharedEngine()->stopBackgroundMusic();
  setNode(this);
  winSize = eng::Director::shared()->getWinSize();

  bigWinShown = false;
  // The scene opens with the lowest bet on all lines: a minimum bet of 5 on 20 lines makes a total
  // of 100.
  betPerLine = minBet;
  lines = maxLines;
  totalBet = lines * minBet;
  totalWin = freeGamesWin = countValue = 0;
  spinState = kIdle;
  bonusPending = scatterPending = pickAndWinPending = jackpotReached = jackpotStep = false;
  balanceText = accountManager->balance;
  wildCells = eng::Array<CCIntVal>::create();
  criticalError = false;
  blinkPeriod = 0;
  // The sounds and bet steps must be ready before buildMachine: drawReels passes sfxFiles to the
  // reel set, and drawLabels takes the first bet step.
  fillDefaultSounds();
  buildBetSteps();
  if (!buildMachine()) return false;
  // Updates are scheduled after the machine is complete, so a scene whose init failed never asks
  // for them.
  scheduleUpdate();
  return true;
}

void SlotScene::fillDefaultSounds() {
  static const char* const kDefaults[] = {"",
                                          "sfx/sp_hit1.mp3",
                                          "sfx/sp_hit2.mp3",
                                          "sfx/sp_hit3.mp3",
                                          "sfx/ding3.mp3",
                                          "sfx/bell.mp3",
                                          "sfx/dingdong.mp3",
                                          "sfx/metro.mp3"};
  // Just the empty slots are filled, so sounds chosen before init survive. Slot 0 is skipped, and
  // slot 8 is handled separately because its path depends on the current room.
  for (size_t i = 1; i < 8; ++i) {
    if (sfxFiles[i].empty()) sfxFiles[i] = kDefaults[i];
  }
  if (sfxFiles[8].empty()) sfxFiles[8] = accountManager->getCurrGameRoomSfxPath("spinning.mp3");
}

void SlotScene::buildBetSteps() {
  betSteps = eng::Array<CCIntVal>::create();
  // A room with bets from 5 to 100 gets the steps 5, 10, 20, 50 and 100.
  for (int v : kBetStepValues) {
    if (v >= minBet && v <= maxBet) betSteps->add(CCIntVal::create(v));
  }
  // A room whose range holds none of the steps still needs one: its minimum bet.
  if (betSteps->count() == 0) betSteps->add(CCIntVal::create(std::max(minBet, 1)));
  // Reached when the room's minimum bet was 0 or negative. With a minimum of 0 and a maximum of
  // 5000 the first step is 1, so on 20 lines the total becomes 20.
  if (betPerLine < 1) {
    betPerLine = betSteps->at(0)->value;
    totalBet = lines * betPerLine;
  }
}

bool SlotScene::buildMachine() {
  auto* menu = eng::Menu::create();
  // Lower values receive touches first. Popups use -100 and so come before this menu, while the
  // top-most menu at -9999 comes before the popups as well.
  menu->setHandlerPriority(-10);
  menu->setPosition(0, 0);
  addChild(menu, 9);
  topMenu = menu;
  topMostMenu = eng::Menu::create();
  topMostMenu->setHandlerPriority(-9999);
  topMostMenu->setPosition(0, 0);
  addChild(topMostMenu, 9);

  drawPictures("background.jpg", "background.png");
  drawTopPanel(this, this, eng::menuSelector(&SlotScene::menuClickCallback));
  if (eng::Sprite* bottom = eng::Sprite::create("panel-bottom.png")) {
    bottom->setAnchorPoint(eng::Point(0.5f, 0));
    bottom->setPosition(winSize.width / 2, 0);
    bottom->setScaleY(0.75f);
    addChild(bottom, 8);
  }
  drawButtons();
  drawLabels();
  // The reels are the one part that can fail the build. Missing pictures, buttons or labels leave
  // gaps, and the jackpot bar switches itself off.
  if (!drawReels()) return false;
  drawJackpotBar();
  return true;
}

// The two pictures enclose the reels in depth: the first lies at z 0, the reel set is added at z 1
// and the second lies at z 3. Either may be missing without affecting the other.
void SlotScene::drawPictures(const std::string& jpg, const std::string& png) {
  if (eng::Sprite* back = eng::Sprite::create(accountManager->getCurrGameRoomImagePath(jpg))) {
    back->setAnchorPoint(eng::Point(0.5f, 0.5f));
    back->setPosition(winSize.width / 2, winSize.height / 2);
    const float w = back->getContentSize().width;
    // The scale follows the width alone, so the height depends on the picture's proportions: a
    // 1600 by 900 picture is halved to 800 by 450.
    if (w > 0) back->setScale(800 / w);
    back->setTag(kBackPictureTag);
    addChild(back, 0);
  }
  if (eng::Sprite* front = eng::Sprite::create(accountManager->getCurrGameRoomImagePath(png))) {
    front->setAnchorPoint(eng::Point(0, 0));
    front->setPosition(0, 0);
    const float w = front->getContentSize().width;
    if (w > 0) front->setScale(1280 / w);
    front->setTag(kFrontPictureTag);
    addChild(front, 3);
  }
}

void SlotScene::drawButtons() {
  addButton(topMenu, this, "btn-spin-d.png", "btn-spin-h.png", kSpinTag, {0.5f, 0},
            {winSize.width - 180, 8});
  // The stop button has the same pictures and place as the spin button but sits in the top-most
  // menu, so while enabled it takes the touch first. It starts disabled, leaving the spot to the
  // spin button.
  stopButton = addButton(topMostMenu, this, "btn-spin-d.png", "btn-spin-h.png", kStopTag, {0.5f, 0},
                         {winSize.width - 180, 8});
  setTopMostStopEnabled(false);
  addButton(topMenu, this, "btn-help-d.png", "btn-help-h.png", kPayTableButtonTag, {0, 0}, {98, 8});
  addButton(topMenu, this, "btn-lines-d.png", "btn-lines-h.png", kLinesTag, {0, 0}, {210, 6});
  addButton(topMenu, this, "btn-bet-d.png", "btn-bet-h.png", kBetTag, {0, 0}, {366, 6});
}

void SlotScene::drawLabels() {
  linesLabel = addLabel(this, std::to_string(lines), "rockwell_sm.fnt", {286, 83});
  betLabel = addLabel(this, std::to_string(betPerLine), "rockwell_sm.fnt", {434, 83});
  // The label carries the current step object, and changeBet finds its position from it. Index 0
  // exists because buildBetSteps leaves at least one step.
  if (betLabel) betLabel->setUserObject(betSteps->at(0));
  totalBetLabel = addLabel(this, std::to_string(totalBet), "rockwell_sm.fnt", {607, 83});
  winLabel = addLabel(this, "", "rockwell.fnt", {854, 60});
  if (winLabel) winLabel->setScale(1.5f);
  if ((totalBetCaption = eng::Sprite::create("lbl-total-bet.png"))) {
    totalBetCaption->setPosition(610, 28);
    addChild(totalBetCaption, 8);
  }
  if ((winCaption = eng::Sprite::create("lbl-win.png"))) {
    winCaption->setAnchorPoint(eng::Point(0.5f, 0));
    winCaption->setPosition(856, 2);
    addChild(winCaption, 8);
  }
  drawWinBooster(this);
}

bool SlotScene::drawReels() {
  symManager = SymManager::create();
  if (!symManager) return false;
  // The scene keeps its own reference, so the reel set outlives a failed check below and is let go
  // in the destructor.
  symManager->retain();
  const bool built = symManager->initManager(this, reelAreaSize, 0, gameFolder, maxLines, reelColor,
                                             effectKind, sfxFiles, SymManager::kColumns, rows());
  // Without its symbol sheet, frame picture or payline file the machine cannot show a spin.
  const bool sheet = eng::SpriteFrameCache::shared()->spriteFrameByName("slot-1.png") != nullptr;
  // The overlay is searched among the scene's own children rather than the reel set's, and only
  // after initManager has been handed the scene.
  eng::Node* overlay = getChildByTag(SymManager::kTagOverlay);
  const bool frame = overlay && overlay->getChildByTag(SymManager::kTagPanel);
  // All conditions are gathered before this test, so one log line reports the state of each piece
  // instead of just the first that failed.
  if (!built || !sheet || !frame || !symManager->lineLayer) {
    eng::log(
        "SlotScene: room %d cannot be shown (reel set %s, symbol sheet %s, frame %s, "
        "lines.dat %s)",
        gameRoomId, built ? "built" : "failed", sheet ? "loaded" : "missing",
        frame ? "loaded" : "missing", symManager->lineLayer ? "loaded" : "missing");
    return false;
  }
  symManager->setPosition(0, 0);
  symManager->spinSpeed = 1600;
  addChild(symManager, 1);
  return true;
}

// hasJackpotBar ends up true only if the bar was really created and added; a room without a
// jackpot, or missing bar pictures, leaves it false. Other code can thus use the flag to know that
// the bar exists.
void SlotScene::drawJackpotBar() {
  const GameRoomObject* room = accountManager->getCurrGameRoom();
  hasJackpotBar = room && room->hasProgressiveJackpot;
  if (!hasJackpotBar) return;
  CCProgressBarEx* bar = CCProgressBarEx::create();
  if (!bar || !bar->initProgressBar("jackpot_layer.png", "jackpot_layer_gauge.png", {60, 41})) {
    eng::log("SlotScene: the jackpot bar's pictures are missing");
    hasJackpotBar = false;
    return;
  }
  bar->setPosition(1224, 360);
  bar->setTag(kJackpotBarTag);
  addChild(bar, 6);
  if (eng::Sprite* caption = eng::Sprite::create("jackpot_layer_title.png")) {
    caption->setPosition(6, -184);
    bar->addChild(caption);
  }
  jackpotIconAt = eng::Point(-10, 180);
  if (eng::Sprite* icon = eng::Sprite::create("jackpot_layer_icon.png")) {
    icon->setPosition(jackpotIconAt);
    icon->setTag(kJackpotIconTag);
    bar->addChild(icon);
  }
  // A second copy of the icon lies exactly over the first, black and fully transparent, so it
  // stays invisible until its opacity is raised.
  if (eng::Sprite* glow = eng::Sprite::create("jackpot_layer_icon.png")) {
    glow->setPosition(jackpotIconAt);
    glow->setColor(eng::Color3B{0, 0, 0});
    glow->setOpacity(0);
    bar->addChild(glow);
    jackpotGlow.reset(glow);
  }
  setJackpotProgress(ProgressiveJackpotManager::sharedProgressiveJackpotManager()->progressPercent,
                     false);
}

void SlotScene::changeBet() {
  if (!betLabel || betSteps->count() == 0) return;
  const long at = betSteps->indexOf(static_cast<CCIntVal*>(betLabel->getUserObject()));
  // The modulo wraps from the highest step to the lowest: with five steps, index 4 leads to (4 +
  // 1) % 5 = 0. A step that is not in the list also restarts at the first.
  const size_t next = at < 0 ? 0 : (static_cast<size_t>(at) + 1) % betSteps->count();
  CCIntVal* step = betSteps->at(next);
  betLabel->setUserObject(step);
  // The stake and both labels change together. checkBalance compares against totalBet, so a stale
  // total would test the wrong amount.
  betPerLine = step->value;
  totalBet = lines * betPerLine;
  betLabel->setString(std::to_string(betPerLine));
  if (totalBetLabel) totalBetLabel->setString(std::to_string(totalBet));
}

void SlotScene::menuClickCallback(eng::Ref* sender) {
  auto* node = dynamic_cast<eng::Node*>(sender);
  if (!node) return;
  // While a win is being counted up, a press on any button ends the counting and does nothing
  // else; the button's own action needs another press.
  if (spinState == kCounting) {
    spinState = kSkipCount;
    return;
  }
  switch (node->getTag()) {
    case kBackTag:
      gotoLobby();
      break;
    case kSpinTag:
      removeEffectsOverlay();
      onClickedSpin();
      break;
    case kPayTableButtonTag:
      removeEffectsOverlay();
      showPayTable();
      break;
    case kBetTag:
      removeEffectsOverlay();
      changeBet();
      SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/click.mp3");
      break;
    case kStartFreeGamesTag:
      onClickedScatterResume();
      break;
    case kBuyCoinsTag:
      removeEffectsOverlay();
      showBuyCoins();
      break;
    case kStopTag:
      onClickedStop();
      break;
    default:
      break;  // the lines button: the line count stays at the room's maximum
  }
}

void SlotScene::showPayTable() {
  HelpPopup* popup = HelpPopup::create(this, eng::Color4B{0, 0, 0, 200}, -100);
  if (!popup) return;
  popup->setGameFolder(gameFolder);
  // Size and position are set before addChild because entering the scene places the logo from the
  // content size. On a 1280-wide window the popup starts at x 20.
  popup->setContentSize(eng::Size(1240, 680));
  popup->setPosition((winSize.width - 1240) / 2, 20);
  popup->setTag(kPayTableTag);
  addChild(popup, 10);
  formatPayTableLayout(popup);
}

// Positions are fixed, so an empty description drops its box and leaves a gap; the others do not
// move up. Pay-table entries 9, 10 and 11 belong to the pictures W, B and S.
void SlotScene::formatPayTableLayout(HelpPopup* popup) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  drawPayTableWildBox(popup);
  if (!table->desc2.empty()) {
    popup->drawGoldenFrame2({400, 570}, {380, 250}, {0, 1}, 120);
    popup->createSymBlock2(11, "S", 1, {420, 550}, "Free Spins", 0.75f);
    popup->addText2(table->desc2, {420, 420}, 0.6f);
  }
  if (!table->desc3.empty()) {
    popup->drawGoldenFrame2({800, 570}, {380, 250}, {0, 1}, 120);
    popup->createSymBlock2(10, "B", 1, {820, 550}, "Bonus Picks", 0.75f);
    popup->addText2(table->desc3, {820, 420}, 0.6f);
  }
  popup->drawGoldenFrame2({50, 25}, {1133, 285}, {0, 0}, 120);
  // The division is done in integers: 993 / 5 gives 198, not 198.6. The upper row's symbols
  // therefore start at x 70, 268, 466, 664 and 862.
  drawPayTableRows(popup, '9', static_cast<float>((1133 - 100 - 40) / 5), 240, 130, 290);
}

void SlotScene::drawPayTableWildBox(HelpPopup* popup) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  if (table->desc1.empty()) return;
  popup->drawGoldenFrame2({50, 570}, {330, 250}, {0, 1}, 120);
  popup->createSymBlock2(9, "W", 1.2f, {70, 550}, "", 0.6f);
  popup->addText2(table->desc1, {70, 410}, 0.6f);
}

// The upper row runs from upperFirst down to '5', the lower one from '4' to '1'. upperFirst must
// be a digit character, since it supplies both the picture name and the pay-table entry; one below
// '5' leaves the upper row empty.
void SlotScene::drawPayTableRows(HelpPopup* popup, char upperFirst, float step, float upper,
                                 float lower, float descriptionY) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  // A general description takes room above the symbols, so both rows move down by 30, from 240 and
  // 130 to 210 and 100.
  if (!table->desc4.empty()) {
    popup->addText(table->desc4, {70, descriptionY}, 0.6f);
    upper -= 30;
    lower -= 30;
  }
  for (char symbol = upperFirst; symbol >= '5'; --symbol) {
    const float x = 70 + static_cast<float>(upperFirst - symbol) * step;
    // Subtracting '1' turns the symbol into a zero-based entry: '1' reads entry 0 and '9' reads
    // entry 8, just before the letters' entries.
    popup->createSymBlock(symbol - '1', std::string(1, symbol), 0.75f, {x, upper}, "", 0.75f);
  }
  for (char symbol = '4'; symbol >= '1'; --symbol) {
    const float x = 70 + static_cast<float>('4' - symbol) * step;
    popup->createSymBlock(symbol - '1', std::string(1, symbol), 0.75f, {x, lower}, "", 0.75f);
  }
}

void SlotScene::showBuyCoins() {
  // The buy button in the insufficient-balance popup leads here, so that popup is taken away
  // before the shop opens. Nothing happens when it is not showing.
  removeTagged(kInsufficientBalanceTag);
  eng::Node* made = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, int>(
      scene_names::kBuyCoinsPopup, this, eng::Color4B{0, 0, 0, 0}, -100, gameRoomId);
  // The registry builds the shop by name and returns a plain node. If it made nothing, or
  // something that is not a CCLayerEx, no shop is shown.
  auto* shop = dynamic_cast<CCLayerEx*>(made);
  if (!shop) return;
  // Taking 50 off each dimension and placing the popup at (25, 25) leaves an equal margin of 25 on
  // all sides.
  shop->setContentSize(eng::Size(winSize.width - 50, winSize.height - 50));
  shop->setPosition(25, 25);
  shop->dimBackground(150);
  shop->setTag(kCoinShopTag);
  shop->setCloseButton(0, 0, CCLayerEx::kCloseButtonTag, nullptr, nullptr);
  addChild(shop, 10);
}

void SlotScene::showInsufficientBalance() {
  // At -100 like every other popup, so it wins over the scene's menu by priority alone.
  CCLayerEx* popup = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 0}, -100);
  if (!popup) return;
  popup->setContentSize(eng::Size(1117, 435));
  popup->setPosition((winSize.width - 1117) / 2, 130);
  popup->dimBackground(150);
  popup->setTag(kInsufficientBalanceTag);
  popup->setBorder("coins_frame.png", 34, 7);
  popup->setCloseButton(35, 43, CCLayerEx::kCloseButtonTag, nullptr, nullptr);
  const eng::Size s = popup->getContentSize();
  if (eng::Sprite* girl = eng::Sprite::create("coins_frame_paggie.png")) {
    girl->setPosition(s.width / 2 + 17, s.height / 2 + 206);
    popup->addChild(girl);
  }
  if (eng::Sprite* text = eng::Sprite::create("coins_frame_text1.png")) {
    text->setPosition(s.width / 2, s.height / 2 + 59);
    popup->addChild(text);
  }
  if (eng::MenuItemImage* buy =
          eng::MenuItemImage::create("btn-buy-big2-d.png", "btn-buy-big2-h.png", this,
                                     eng::menuSelector(&SlotScene::menuClickCallback))) {
    buy->setPosition(s.width / 2, 75);
    buy->setTag(kBuyCoinsTag);
    // One pulse lasts 0.9 seconds: 0.2 to grow by two percent, 0.2 to shrink back and a rest of
    // 0.5.
    buy->runAction(eng::RepeatForever::create(
        eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 1.02f), eng::ScaleTo::create(0.2f, 1),
                                  eng::DelayTime::create(0.5f))));
    // The button joins the popup's own menu, while its callback remains the scene's, where
    // kBuyCoinsTag opens the shop. Without a menu the popup appears with no buy button.
    if (popup->getMenu()) popup->getMenu()->addChild(buy);
  }
  addChild(popup, 10);
}

// A balance equal to the total bet is enough. Empty text counts as 0, and the comparison is made
// in 64 bits so that large balances are not cut.
bool SlotScene::checkBalance() const {
  return std::atoll(balanceText.c_str()) >= static_cast<int64_t>(totalBet);
}

void SlotScene::gotoLobby() {
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  audio->stopAllEffects();
  audio->stopBackgroundMusic();
  eng::Scene* lobby = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kLobbyScene);
  if (!lobby) return;
  // The hand-over is requested once the lobby exists, so a lobby that could not be made leaves the
  // next action unchanged and the player in this room.
  accountManager->requestNextAction("slot", 5);
  eng::Director::shared()->replaceScene(lobby);
  userTracker->setExitGameRoom(gameRoomId, accountManager->getBalance());
}

// A booster counts as active when its text starts with a number of at least 1, and that text is
// then passed on unchanged. "0", empty or non-numeric text switches the display off.
void SlotScene::updateBoosterUI() {
  const std::string& xp = accountManager->xpBooster;
  showXPBooster(std::atoi(xp.c_str()) >= 1, std::atoi(xp.c_str()) >= 1 ? xp : "");
  const std::string& win = accountManager->winBooster;
  showWinBooster(std::atoi(win.c_str()) >= 1, std::atoi(win.c_str()) >= 1 ? win : "");
}

// Loads the symbol pictures into the texture cache ahead of their first use. A room without one of
// these files just skips it.
void SlotScene::preloadMedia() {
  eng::TextureCache* cache = eng::TextureCache::shared();
  for (const char* face : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "W", "S", "B"}) {
    const std::string path =
        accountManager->getCurrGameRoomImagePath(std::string("slot-") + face + ".png");
    if (eng::FileUtils::shared()->isFileExist(path)) cache->addImage(path);
  }
}

void SlotScene::onEnter() {
  preloadMedia();
  eng::Layer::onEnter();
  addObservers();
  // Action and value are copied before the request is cleared, because clearing overwrites them.
  // Clearing before dispatch keeps a later re-entry from replaying the hand-over and preserves any
  // new request made while dispatching.
  const std::string action = accountManager->nextAction;
  const int value = accountManager->nextActionValue;
  accountManager->requestNextAction("", 0);
  updateBoosterUI();
  dispatchHandOver(action, value);
  // The scene can be entered more than once; the tag check keeps a second ticker from being added.
  if (!getChildByTag(kTickerTag)) {
    if (TickerCtrl* ticker = TickerCtrl::create(this, eng::Color4B{80, 80, 80, 80}, 10, 1)) {
      ticker->setTag(kTickerTag);
      ticker->setPosition(0, 600);
      ticker->setContentSize(eng::Size(1280, 50));
      addChild(ticker, 9);
    }
  }
}

// Called on each entry and undone in onExit, so the registrations stay paired and one notification
// does not reach a handler twice.
void SlotScene::addObservers() {
  eng::NotificationCenter* center = eng::NotificationCenter::shared();
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifySlotSettled), "slot_settled");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifyPurchaseSuccess),
                      "purchase_success");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifyPurchaseFail), "purchase_fail");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifyCriticalError),
                      "critical_error");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifySsaOfferCompleted),
                      "ssa_offer_complete");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifyMomentShareCompleted),
                      "moment_share_complete");
  center->addObserver(this, eng::notifySelector(&SlotScene::onNotifyPickAndWinCompleted),
                      "picknwin_complete");
}

// The action names where the player comes from and the value how it went. For "bonus", 1 shows the
// win effects, 2 starts free games and anything else counts as failed. The empty action left
// behind by onEnter matches no branch.
void SlotScene::dispatchHandOver(const std::string& action, int value) {
  if (action == "lobby" && value == 3) {
    // Unfinished free games are offered again just when the saved session still has games left.
    if (ScatterManager::sharedScatterManager()->gamesLeft > 0) showIncompleteScatter();
  } else if (action == "bonus") {
    if (value == 1) {
      removeEffectsOverlay();
      postBonusEffects();
    } else if (value == 2 &&
               ScatterManager::sharedScatterManager()->scatterState == ScatterState::Idle) {
      // A bonus that saved no free-games session (the pinball) has nothing to start: a stale
      // session must not be played in its name.
      eng::log("SlotScene - bonus hands over free games, but no session is saved");
      endBonusAsFailed();
    } else if (value == 2) {
      removeEffectsOverlay();
      scatterPending = true;
      showTransitionScatter(0);
    } else {
      // A failed bonus: nothing to show, and nothing may keep the player's hands off the machine.
      endBonusAsFailed();
    }
  } else if (action == "bigevent") {
    const int64_t win = std::atol(BigEventManager::sharedBigEventManager()->totalWin.c_str());
    // The event's win is logged with the scene's current total bet under the big-event kind. Win
    // text that is not a number is logged as 0.
    userTracker->logSpin(totalBet, win, accountManager->getBalance(),
                         UserTrackerManager::kBigEvent);
    // The event's result brought the balance with its win; the machine shows it at once.
    balanceText = accountManager->balance;
    updateBalance();
  }
}

void SlotScene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

void SlotScene::onNotifySlotSettled(eng::Ref* /*object*/) { preShowSpinResults(); }

// The balance is copied from the account manager, so the account must already include the purchase
// when this notification is sent. Without a last product nothing changes and the shop stays open.
void SlotScene::onNotifyPurchaseSuccess(eng::Ref* /*object*/) {
  const CCProductObject* product = PurchaseManager::sharedPurchaseManager()->getLastPurchaseSKU();
  if (!product) return;
  showCoinsRewardedPopup(this, "coins_frame_text2.png", product->coins);
  balanceText = accountManager->balance;
  updateBalance();
  removeTagged(kCoinShopTag);
}

void SlotScene::onNotifyPurchaseFail(eng::Ref* /*object*/) {
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(
      this, "Purchase fail.\nPlease contact support.");
  removeTagged(kCoinShopTag);
}

void SlotScene::onNotifyCriticalError(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  // The message has the form "task|details": "slot.spin|timeout" yields "slot.spin". Without a
  // separator find returns npos, and the whole text is taken as the name.
  const std::string taskName = text.substr(0, text.find('|'));
  // Errors of other tasks are ignored here; just these two send the player back to the lobby.
  if (taskName != "game.info.ssa" && taskName != "slot.spin") return;
  hideLoading(this);
  gotoLobby();
}

void SlotScene::onNotifySsaOfferCompleted(eng::Ref* /*object*/) {
  // The task name must match the text tested in onGetGameInfoCompleted and onNotifyCriticalError,
  // or the new balance would not be shown and a failure not acted on.
  scheduleOnce([this](float) { getGameInfo("game.info.ssa"); }, kSsaKey, 2);
}

void SlotScene::getGameInfo(const std::string& taskName) {
  CCServerTask* task = CCServerTask::create();
  task->taskName = taskName;
  task->urlPath = gameFolder + "game.info.php";
  // Encoding keeps characters such as & or + in the token from being read as parameter syntax.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token"));
  task->responseMode = 1;
  task->setRetryPolicy(0, false, this);
  task->setTarget(this, serverTaskSelector(&SlotScene::onGetGameInfoCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

// The status argument is not used; success is judged from the reply's own "status" field, which
// must read "1".
void SlotScene::onGetGameInfoCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  // An unreadable refresh is only logged: the reels belong to the spin, not to this request.
  if (!JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("%s - the reply is not JSON: %s", task->taskName.c_str(), errors.c_str());
    return;
  }
  if (JsonReader::text(reply, "status") != "1") {
    const std::string error = JsonReader::text(reply, "error");
    showCriticalError(task->taskName, error.empty() ? "Unknown Error" : error);
    return;
  }
  const std::string balance = JsonReader::text(JsonReader::member(reply, "response"), "balance");
  // Only a decimal balance replaces the shown one, and only a rise is announced.
  if (balance.empty() || balance.find_first_not_of("0123456789") != std::string::npos) {
    eng::log("%s - the reply carries no usable balance", task->taskName.c_str());
    return;
  }
  // The old text is saved before being overwritten, since both the comparison and the rise below
  // need it.
  const std::string old = balanceText;
  balanceText = balance;
  // Under another task name the new balance is stored in the scene, but neither the label nor the
  // account is updated from here.
  if (balance == old || task->taskName != "game.info.ssa") return;
  updateBalance();
  accountManager->updateAccountBalance(balanceText);
  // Going from "1000" to "1500" announces 500 coins. Going down to "800" updates the label and the
  // account without a popup.
  const int64_t rise = std::atoll(balance.c_str()) - std::atoll(old.c_str());
  if (rise > 0) showCoinsRewardedPopup(this, "coins_frame_text3.png", rise);
}

// A tag with no child is ignored, so callers can close a popup without first checking that it is
// open.
void SlotScene::removeTagged(int tag) {
  if (eng::Node* child = getChildByTag(tag)) removeChild(child);
}

/*
 * Runs a spin from start to result. initManager must have built the reels first; then rollStart,
 * the setters that bring in the faces, lines, speed marks and awards, one of the two stop calls,
 * and showResult once the set has settled. Faces go down to the reels through setFinalSym, and
 * each reel answers with "column_settled", which advances settledCount. That counter, finalGrid
 * and speedMarks together decide the landing sounds, the anticipation flash and the moment
 * "slot_settled" is posted. Two keyed timers do the waiting: one stops reels in turn, the other
 * walks through the winning lines.
 */
#include "slot/SymManager.h"

#include <algorithm>

#include "base/Log.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/GameRoomObject.h"
#include "player/ReelSeq.h"
#include "player/ScatterManager.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "services/FileUtils.h"
#include "services/NotificationCenter.h"
#include "slot/LineLayer.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"

namespace {
constexpr const char* kSettleKey = "SymManager.settle";
constexpr const char* kPaylineKey = "SymManager.payline";
// These three are indices into sfxFiles, not sound ids. Entries 1 to 3 are the landing sounds that
// playSpecialSymEffect selects.
constexpr int kSpinMusic = 8;
constexpr int kAnticipation = 4;
constexpr int kPaylineSound = 6;
constexpr int kSlowSpeed = 600;
constexpr float kPanelLift = 33;
}  // namespace

SymManager* SymManager::create() {
  auto* m = new SymManager();
  if (m->init()) return eng::autoreleased(m);
  m->release();
  return nullptr;
}

SymManager::~SymManager() {
  // The observer's callback captures this, so it has to be gone before the object is.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  if (sheetLoaded_) eng::SpriteFrameCache::shared()->removeSpriteFramesFromFile(sheetPath_);
}

bool SymManager::init() {
  if (!eng::Node::init()) return false;
  accountManager = AccountManager::sharedAccountManager();
  eng::NotificationCenter::shared()->addObserver(
      this, [this](eng::Ref* column) { onNotifyColumnSettled(column); }, "column_settled");
  // Without its line layer the reel set still spins and settles; it only draws no lines.
  lineLayer = LineLayer::create();
  return true;
}

bool SymManager::initManager(eng::Node* parent, eng::Size areaSize, int gap,
                             const std::string& roomFolder, int lineCount, eng::Color4B backdrop,
                             int effect, const SFX_FILES& sounds, int columnCount, int rowCount) {
  parentScene = parent;
  reelAreaSize = areaSize;
  columnGap = gap;
  folder = roomFolder;
  effectType = effect;
  columns = std::clamp(columnCount, 0, kColumns);
  rows = std::clamp(rowCount, 1, kMaxRows);
  sfxFiles = sounds;
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  for (int i = 1; i <= 7; ++i) audio->preloadEffect(sfxFiles[static_cast<size_t>(i)]);
  audio->preloadBackgroundMusic(sfxFiles[kSpinMusic]);
  // The width is always shared among five reels and four gaps, whatever columnCount is. With an
  // area 800 wide and a gap of 10, a cell is (800 - 40) / 5 = 152 wide and reel 2 starts at x = 2
  // * (10 + 152) = 324.
  cellWidth = (areaSize.width - 4.0f * static_cast<float>(gap)) / 5.0f;
  cellHeight = areaSize.height / static_cast<float>(rows);
  if (lineLayer) lineLayer->lineCount = lineCount;

  const eng::Size win = eng::Director::shared()->getWinSize();
  const eng::Point centred((win.width - areaSize.width) / 2, (win.height - areaSize.height) / 2);
  eng::Layer* reelLayer = eng::Layer::create();
  reelLayer->setContentSize(areaSize);
  reelLayer->setPosition(centred);
  addChild(reelLayer);
  reelLayer->addChild(eng::ColorLayer::create(backdrop, areaSize.width, areaSize.height), 1);

  // The sheet has to be in the frame cache before the reel loop below, because SymColumn::create
  // returns null when a face of its strip is not there. sheetLoaded_ makes the destructor remove
  // the frames only if this call added some.
  sheetPath_ = accountManager->getCurrGameRoomImagePath("symbols.plist");
  sheetLoaded_ = eng::SpriteFrameCache::shared()->addSpriteFramesWithFile(
                     sheetPath_, accountManager->getCurrGameRoomImagePath("symbols.pvr.ccz")) > 0;
  if (auto* batch = eng::SpriteBatchNode::create(
          accountManager->getCurrGameRoomImagePath("symbols.pvr.ccz"), 29)) {
    reelLayer->addChild(batch, 2);
  }
  const GameRoomObject* room = accountManager->getCurrGameRoom();
  const int inset = room ? room->symbolPadding : 0;
  bool reelsBuilt = true;
  for (int c = 0; c < columns; ++c) {
    SymColumn* r = SymColumn::create(folder, c, static_cast<int>(cellWidth),
                                     static_cast<int>(areaSize.height), inset, rows);
    if (!r) {
      eng::log("SymManager::initManager() - reel %d cannot be built", c);
      reelsBuilt = false;
      // The slot stays null and the remaining reels are still built. Code that walks reelColumns
      // or calls reel() therefore checks for null.
      continue;
    }
    reelColumns[static_cast<size_t>(c)] = r;
    r->setAnchorPoint(eng::Point(0, 0));
    r->setPosition(eng::Point(static_cast<float>(c) * (static_cast<float>(gap) + cellWidth), 0));
    reelLayer->addChild(r, 2);
  }

  // Alpha 0 makes this a pure container. It has the same origin and size as reelLayer, so
  // positions worked out in reel coordinates also fit linesNode inside it.
  eng::ColorLayer* overlay =
      eng::ColorLayer::create(eng::Color4B{255, 0, 0, 0}, areaSize.width, areaSize.height);
  overlay->setPosition(centred);
  overlay->setTag(kTagOverlay);
  // Without a parent scene the overlay stays with the reel set, so linesNode and the logo live as
  // long as it does.
  (parent ? parent : this)->addChild(overlay, 5);
  if (eng::Sprite* panel =
          eng::Sprite::create(accountManager->getCurrGameRoomImagePath("panel.png"))) {
    panel->setTag(kTagPanel);
    panel->setAnchorPoint(eng::Point(0.5f, 0.5f));
    panel->setPosition(eng::Point(areaSize.width / 2, areaSize.height / 2 + kPanelLift));
    overlay->addChild(panel, 1);
  }
  logoSprite = eng::Sprite::create(accountManager->getCurrGameRoomImagePath("logo-linear.png"));
  if (logoSprite) {
    logoSprite->setAnchorPoint(eng::Point(0.5f, 0));
    logoSprite->setPosition(eng::Point(areaSize.width / 2, areaSize.height - 20));
    overlay->addChild(logoSprite, 2);
  }
  linesNode = eng::ColorLayer::create(eng::Color4B{0, 255, 0, 0}, areaSize.width, areaSize.height);
  overlay->addChild(linesNode, 5);
  return reelsBuilt;
}

// Null both for an index out of range and for a reel that was not built, so callers need only one
// check.
SymColumn* SymManager::reel(int c) const {
  return c >= 0 && c < kColumns ? reelColumns[static_cast<size_t>(c)].get() : nullptr;
}

void SymManager::update(float dt) {
  for (const auto& r : reelColumns) {
    if (r) r->update(dt);
  }
}

void SymManager::rollStart() {
  // A second start during a spin is ignored; otherwise it would zero settledCount while reels are
  // still due to report.
  if (spinning == 1) return;
  spinning = 1;
  removeAllSymAnimation();
  paylineIndex = 0;
  // This takes away the special-symbol effects and detaches lineLayer, which survives because
  // lineLayer holds its own reference; showResult adds it again.
  if (linesNode) linesNode->removeAllChildren();
  settledCount = bonusLanded = scatterLanded = inARowCount = 0;
  inARowSymbol = 0;
  unschedule(kPaylineKey);
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  audio->stopAllEffects();
  audio->stopBackgroundMusic();
  audio->playBackgroundMusic(sfxFiles[kSpinMusic], true);
  for (const auto& r : reelColumns) {
    if (!r) continue;
    r->rollStart();
    // Set after the reel's own rollStart, so that spinSpeed replaces whatever speed that call
    // leaves.
    r->speed = spinSpeed;
  }
}

// Has to run before the reels settle, since onNotifyColumnSettled counts bonus and scatter faces
// from finalGrid.
void SymManager::setFinalSym(const std::string& symbols, const std::string& mask,
                             const eng::Array<PayLine>* payLines, const std::string& maxInARow) {
  inARowCount = 0;
  inARowSymbol = 0;
  // The first character is the symbol and the third its count, so "7-4" gives '7' and 4. Text of
  // another length, or without a digit in third place, leaves both at zero.
  if (maxInARow.size() == 3 && maxInARow[2] >= '0' && maxInARow[2] <= '9') {
    inARowSymbol = maxInARow[0];
    inARowCount = maxInARow[2] - '0';
  }
  for (int c = 0; c < columns; ++c) {
    std::string faces;
    std::vector<bool> marks;
    for (int r = 0; r < rows; ++r) {
      // The text runs row by row, ten characters a row, with a face at every second position. Row
      // 1 of reel 3 is at 10 + 6 = 16, and mask uses the same positions.
      const size_t at = static_cast<size_t>(10 * r + 2 * c);
      // A grid shorter than the reels leaves those cells without a face: the reel keeps what it
      // shows.
      if (at >= symbols.size()) break;
      finalGrid[c][r] = symbols[at];
      jackpotGrid[c][r] = at < mask.size() && mask[at] == '1';
      faces.push_back(finalGrid[c][r]);
      marks.push_back(jackpotGrid[c][r]);
    }
    // Clearing the cells that got no face keeps a 'B' or 'S' of an earlier spin from being counted
    // when the reel settles.
    for (int r = static_cast<int>(faces.size()); r < kMaxRows; ++r) {
      finalGrid[c][r] = 0;
      jackpotGrid[c][r] = false;
    }
    if (SymColumn* r = reel(c)) r->setFinalSym(faces, marks);
  }
  // A new list is filled rather than the caller's kept, because rollStop empties it.
  paylines = eng::Array<PayLine>::create();
  if (payLines) {
    for (size_t i = 0; i < payLines->count(); ++i) paylines->add(payLines->at(i));
  }
}

void SymManager::setReelSpeed(const std::string& marks) { speedMarks = marks.substr(0, 5); }

// An empty seq keeps the previous positions while the flag still changes; the scatter and
// pick-and-win setters work the same way.
void SymManager::setBonusInfo(bool awarded, const std::string& seq) {
  bonusAwarded = awarded;
  if (!seq.empty()) bonusSeq = seq.substr(0, 5);
}

void SymManager::setScatterInfo(bool awarded, const std::string& seq) {
  scatterAwarded = awarded;
  if (!seq.empty()) scatterSeq = seq.substr(0, 5);
}

void SymManager::setPickAndWinInfo(bool awarded, const std::string& seq) {
  pickAndWinAwarded = awarded;
  if (!seq.empty()) pickAndWinSeq = seq.substr(0, 5);
}

// Returns 0 past the end, which matches neither 'S' nor '-', so short or empty marks simply mean
// no slow reels.
char SymManager::markAt(int i) const {
  return i >= 0 && static_cast<size_t>(i) < speedMarks.size() ? speedMarks[static_cast<size_t>(i)]
                                                              : 0;
}

// Leaves the counters ready for the next spin. rollScheduleStop does not set them itself and
// relies on this having run after the last schedule or forced stop.
void SymManager::resetStopSchedule() {
  unschedule(kSettleKey);
  stopNext = 0;
  stopGathered = 0;
  stopInterval = kScheduleInterval;
}

void SymManager::rollScheduleStop() {
  // Ticks every half second after a one-second delay. The 99 repeats are an upper bound: even with
  // four slow gaps of 3 s the fifth reel is told to stop long before they run out, and the
  // schedule then removes itself.
  schedule([this](float dt) { onSettlingSchedule(dt); }, kSettleKey, kScheduleInterval, 99, 1.0f);
}

void SymManager::onSettlingSchedule(float dt) {
  stopGathered += dt;
  if (stopGathered < stopInterval) return;
  if (SymColumn* r = reel(stopNext)) r->rollStop();
  ++stopNext;
  stopGathered = 0;
  if (stopNext > 4) {
    resetStopSchedule();
    return;
  }
  // The mark of the next reel sets the wait before it. The interval is not shortened again until
  // the reset, so with "--S--" reels 2, 3 and 4 each wait 3 s.
  if (markAt(stopNext) == 'S') stopInterval = kSlowInterval;
}

// The forced stop drops the paylines and the in-a-row data, so a later showResult has no line to
// highlight. Stopping begins at settledCount, as the reels before it have already reported.
void SymManager::rollStop() {
  inARowCount = 0;
  inARowSymbol = 0;
  if (paylines) paylines->removeAll();
  resetStopSchedule();
  for (int c = std::max(settledCount, 0); c < kColumns; ++c) {
    if (SymColumn* r = reel(c)) r->rollStop();
  }
}

void SymManager::playSpecialSymEffect() {
  // The larger of the two counts picks the sound, capped at 3: two bonus faces and one scatter
  // play entry 2.
  const int entry = std::min(std::max(bonusLanded, scatterLanded), 3);
  SimpleAudioEngineEx::sharedEngine()->playEffect(sfxFiles[static_cast<size_t>(entry)]);
}

void SymManager::onNotifyColumnSettled(eng::Ref* /*column*/) {
  // The sender is not looked at: the first post of a spin counts as reel 0, the next as reel 1.
  // The grid column read below is thus right only while reels settle from left to right.
  const int c = settledCount;
  // A reel settling again after all five have (a forced stop of a settled set) is not a new reel.
  if (c >= kColumns) return;
  settledCount = c + 1;
  for (int r = 0; r < rows; ++r) {
    const char face = finalGrid[c][r];
    if (face == 'B') ++bonusLanded;
    if (face == 'S') ++scatterLanded;
    if (face == 'B' || face == 'S') playSpecialSymEffect();
  }
  // n is now the index of the reel due next. With "--SSS" the anticipation sound plays once, when
  // n is 2 and the mark before it is '-'; reels 3 and 4 get only the flash. At n = 5 there is no
  // mark, as setReelSpeed keeps at most five.
  const int n = settledCount;
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  if (markAt(n) == 'S') {
    if (markAt(n - 1) == '-') {
      audio->pauseBackgroundMusic();
      audio->playEffect(sfxFiles[kAnticipation]);
    }
    if (SymColumn* r = reel(n)) r->slowDownFlash(kSlowSpeed);
  }
  if (settledCount == kColumns) {
    // Cleared before the post, so an observer may call showResult or rollStart straight away; the
    // payline display refuses to run while spinning is 1.
    spinning = 0;
    audio->stopBackgroundMusic();
    audio->stopAllEffects();
    eng::NotificationCenter::shared()->post("slot_settled", this);
  }
}

void SymManager::showResult() {
  const ScatterState state = ScatterManager::sharedScatterManager()->scatterState;
  if (bonusAwarded || state == ScatterState::Won || state == ScatterState::Extended) {
    showSpecialSymbols();
    return;
  }
  if (!lineLayer || !linesNode) return;
  std::vector<int32_t> ids;
  const size_t count = paylines ? paylines->count() : 0;
  for (size_t i = 0; i < count; ++i) ids.push_back(paylines->at(i)->line);
  lineLayer->showPayLines(ids);
  if (!lineLayer->getParent()) linesNode->addChild(lineLayer.get(), 10);
  if (count == 0) return;
  // The first line is shown at once and the timer brings the others. Three lines appear at about
  // 0, 3 and 6 s.
  onShowWinningPayline(0);
  if (count > 1)
    schedule([this](float dt) { onShowWinningPayline(dt); }, kPaylineKey, kPaylineInterval);
}

void SymManager::onShowWinningPayline(float /*dt*/) {
  const size_t count = paylines ? paylines->count() : 0;
  if (spinning == 1 || count == 0) return;
  // The timer ends one interval after the last line, before any highlight is removed, so that line
  // stays lit until a new spin or stopAllPostSpinEffects.
  if (static_cast<size_t>(paylineIndex) >= count) {
    unschedule(kPaylineKey);
    return;
  }
  if (paylineIndex > 0) removeAllSymAnimation();
  const PayLine& line = *paylines->at(static_cast<size_t>(paylineIndex));
  ++paylineIndex;
  for (int c = 0; c < columns; ++c) {
    SymColumn* r = reel(c);
    Sym* cell = r ? r->getFinalSym(reelSeqRow(line.seq, c, rows)) : nullptr;
    if (cell) {
      cell->showHighlight();
    } else {
      eng::log("onShowWinningPalyline() - pSym missing");
    }
  }
  if (lineLayer) lineLayer->highlightPayLine(line.line);
  SimpleAudioEngineEx::sharedEngine()->playEffect(sfxFiles[kPaylineSound]);
}

void SymManager::showSpecialSymbols() {
  if (!scatterAwarded && !bonusAwarded && !pickAndWinAwarded) return;
  if (!linesNode) return;
  // Only one sequence is shown: scatter goes before bonus, and bonus before pick-and-win.
  const std::string& seq = scatterAwarded ? scatterSeq : bonusAwarded ? bonusSeq : pickAndWinSeq;
  for (int c = 0; c < columns; ++c) {
    const int d = reelSeqRow(seq, c, rows);
    if (d < 0) continue;
    SymColumn* r = reel(c);
    Sym* cell = r ? r->getFinalSym(d) : nullptr;
    if (!cell) {
      eng::log("showSpecialSymbols() - pSym missing");
      continue;
    }
    // Adds the reel's place in the area, the cell's place in the reel and half a cell, giving a
    // point in linesNode.
    const eng::Point at =
        r->getPosition() + cell->getPosition() + eng::Point(cellWidth / 2, cellHeight / 2);
    if (eng::Node* effect = createEffect(at)) linesNode->addChild(effect, 20);
  }
}

// Any effectType other than 1 or 2 gives null, and the caller then adds nothing. The effect stays
// in linesNode until rollStart empties it.
eng::Node* SymManager::createEffect(eng::Point at) {
  if (effectType == 1) {
    eng::ParticleFire* fire = eng::ParticleFire::create();
    if (fire) fire->setPosition(at);
    return fire;
  }
  if (effectType != 2) return nullptr;
  eng::ParticleSystem* p = eng::ParticleSystem::create("flower.plist");
  if (!p) return nullptr;
  p->setPosition(at);
  p->setPosVar(eng::Point(40, 40));
  p->setLife(1);
  p->setEmissionRate(10);
  p->setStartSize(80);
  p->setStartSizeVar(40);
  p->setEndSize(-1);
  p->setDuration(-1);
  p->setGravity(eng::Point(0, 0));
  p->setAngle(90);
  p->setAngleVar(360);
  p->setSpeed(160);
  p->setSpeedVar(20);
  p->setRadialAccel(-120);
  p->setRadialAccelVar(0);
  p->setTangentialAccel(30);
  p->setTangentialAccelVar(0);
  return p;
}

// Ends the highlights and the payline timer but leaves the children of linesNode in place; those
// go at the next rollStart.
void SymManager::stopAllPostSpinEffects() {
  removeAllSymAnimation();
  unschedule(kPaylineKey);
  spinning = 0;
}

void SymManager::removeAllSymAnimation() {
  for (const auto& r : reelColumns) {
    if (r) r->removeSymAnimation();
  }
}

void SymManager::changeTheme(bool special) {
  // The overlay is looked up in parentScene, so a reel set built without a parent keeps its panel.
  // A room without the special picture is left alone in both directions.
  if (!parentScene || !accountManager->getCurrGameRoom()) return;
  eng::Node* overlay = parentScene->getChildByTag(kTagOverlay);
  const std::string specialPanel = accountManager->getCurrGameRoomImagePath("theme_sp/panel.png");
  if (!overlay || !eng::FileUtils::shared()->isFileExist(specialPanel)) return;
  eng::Sprite* panel = eng::Sprite::create(
      special ? specialPanel : accountManager->getCurrGameRoomImagePath("panel.png"));
  // The new panel is made before the old one is removed, so a failed load leaves the old picture
  // standing.
  if (!panel) return;
  int z = 1;
  if (eng::Node* old = overlay->getChildByTag(kTagPanel)) {
    // Read before the removal, which may free the old panel.
    z = old->getZOrder();
    overlay->removeChild(old);
  }
  panel->setTag(kTagPanel);
  panel->setAnchorPoint(eng::Point(0.5f, 0.5f));
  const eng::Size s = overlay->getContentSize();
  panel->setPosition(eng::Point(s.width / 2, s.height / 2 + kPanelLift));
  overlay->addChild(panel, z);
}

void SymManager::showLogo(bool visible) {
  if (logoSprite) logoSprite->setVisible(visible);
}

// The position is relative to the reel area, not the screen; a missing reel gives a default point,
// the same as reel 0's place.
eng::Point SymManager::getColumnPos(int c) const {
  SymColumn* r = reel(c);
  return r ? r->getPosition() : eng::Point();
}

Sym* SymManager::setWildSym(int c, int row) {
  SymColumn* r = reel(c);
  return r ? r->setWildSym(row) : nullptr;
}

void SymManager::setWildColumn(int c, bool on) {
  if (SymColumn* r = reel(c)) r->setWild(on);
}

void SymManager::showExpandableWild(int c, int kind) {
  if (SymColumn* r = reel(c)) r->setExpandableWild(kind);
}

/*
 * Runs one reel as a ring of rows + 1 cells, one more than is visible, so that a cell leaving at
 * the bottom can return at the top with a new face. A spin goes through rollStart, setFinalSym and
 * rollStop; update moves the cells, feeds in the final faces once the reel is stopping, and has
 * "column_settled" posted at rest. A wild sweep can settle the reel too, through onEffectFinish1.
 * These methods are tied together by reelState, bottomIndex and nextFinal. Wild pictures live in
 * effectLayer, apart from the ring, and rollStart clears them.
 */
#include "slot/SymColumn.h"

#include <cctype>
#include <cstring>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "base/Device.h"
#include "base/Log.h"
#include "player/AccountManager.h"
#include "player/PayTableManager.h"
#include "render/Animation.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "services/NotificationCenter.h"
#include "slot/Sym.h"

namespace {

constexpr float kWildSweepDown = 0.75f;
constexpr float kWildSweepOut = 1.0f;
constexpr float kExpandFrameSeconds = 0.05f;

std::string faceFrameName(char face) {
  return eng::formatString("slot-%c.png", std::toupper(static_cast<unsigned char>(face)));
}

char drawFrom(const std::string& text) {
  // The text must not be empty, since its size is the divisor. A character that occurs twice is
  // drawn twice as often, so the strip also sets the odds of the faces.
  return text[static_cast<size_t>(eng::CoreRandom::next()) % text.size()];
}

}  // namespace

SymColumn* SymColumn::create(const std::string& folder, int columnIndex, int width, int height,
                             int inset, int rows) {
  auto* reel = new SymColumn();
  if (!reel->init(folder, columnIndex, width, height, inset, rows)) {
    // If init fails halfway, this release runs the destructor, which lets go of the cells already
    // stored in syms.
    reel->release();
    return nullptr;
  }
  return eng::autoreleased(reel);
}

SymColumn::~SymColumn() {
  for (Sym*& cell : syms) {
    // The ring holds its own reference to each cell, taken in createSpecificSym, besides the one
    // the node tree has.
    if (cell) cell->release();
    cell = nullptr;
  }
}

// The sideways shift of a reel's cells in points. It is applied where cells are placed afresh;
// while the reel rolls, placeCells carries the lowest cell's x along.
int SymColumn::getOffsetAdjustmentX(int columnIndex) {
  switch (columnIndex) {
    case 0:
    case 1:
    case 2:
      return 2;
    case 4:
      return -1;
    default:
      return 0;
  }
}

bool SymColumn::isReelSymbol(char c) {
  const int upper = std::toupper(static_cast<unsigned char>(c));
  // strchr also finds the terminating zero of kSymbols, so a zero character has to be ruled out
  // first.
  return upper != 0 && std::strchr(kSymbols, upper) != nullptr;
}

bool SymColumn::init(const std::string& folder, int column, int width, int height, int inset,
                     int rowCount) {
  if (!eng::Node::init()) return false;
  // The ring holds at most five cells, and a row needs some height to scroll by.
  if (rowCount < 1 || rowCount > kMaxRows || width <= 0 || height < rowCount) {
    eng::log("SymColumn: bad geometry %dx%d with %d rows", width, height, rowCount);
    return false;
  }
  accountManager = AccountManager::sharedAccountManager();
  gameFolder = folder;
  columnIndex = column;
  reelWidth = width;
  reelHeight = height;
  faceInset = inset;
  rows = rowCount;
  speed = kStartSpeed;
  reelState = ReelState::Idle;
  effectLayer = eng::Layer::create();
  addChild(effectLayer, kZEffects);

  PayTableManager* table = PayTableManager::sharedPayTableManager();
  // The strip comes from the server: only reel symbols are kept, since any other code has no face.
  reelStrip.clear();
  faceAlphabet.clear();
  // A column outside the table's range is not an error; its strip stays empty and the default
  // strip is used below.
  if (column >= 0 && column < PayTableManager::kReelCount) {
    for (char c : table->reels[static_cast<size_t>(column)]) {
      if (isReelSymbol(c))
        reelStrip += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (reelStrip.empty()) {
    reelStrip = kDefaultStrip;
    faceAlphabet = "123456789";
  } else {
    for (char c : reelStrip) {
      // The first faces avoid the special symbols: a strip "11W2S" gives the alphabet "112". Once
      // the reel rolls, updateRandomSym draws from the whole strip.
      if (c != 'S' && c != 'W' && c != 'B') faceAlphabet += c;
    }
    // A strip of special symbols only: its first faces come from the strip itself.
    if (faceAlphabet.empty()) faceAlphabet = reelStrip;
  }

  for (int r = 0; r < rows; ++r) {
    finalFaces[static_cast<size_t>(r)] = drawFrom(reelStrip);
    jackpotMarks[static_cast<size_t>(r)] = false;
  }
  const int p = pitch();
  const float x = static_cast<float>(getOffsetAdjustmentX(columnIndex));
  for (int i = 0; i <= rows; ++i) {
    Sym* cell = createRandomSym({static_cast<float>(reelWidth), static_cast<float>(p)}, faceInset);
    if (!cell) {
      eng::log("SymColumn: reel %d cannot make its cells", columnIndex);
      return false;
    }
    // Cell 0 starts one place above the visible rows and cell `rows` on the bottom row. With three
    // rows and a pitch of 100 the heights are 300, 200, 100 and 0, which is why bottomIndex starts
    // at `rows`.
    cell->setPosition({x, static_cast<float>((rows - i) * p)});
    cell->setAnchorPoint({0, 0});
    addChild(cell, kZCell);
    syms[static_cast<size_t>(i)] = cell;
  }
  bottomIndex = rows;
  nextFinal = 0;
  return true;
}

Sym* SymColumn::createRandomSym(eng::Size size, int inset) {
  return createSpecificSym(drawFrom(faceAlphabet), size, inset);
}

Sym* SymColumn::createSpecificSym(char face, eng::Size size, int inset) {
  Sym* cell = Sym::createWithSpriteFrameName(faceFrameName(face), size, inset);
  // The caller owns the extra reference: init keeps it in syms until the destructor, while
  // setWildSym gives it up after adding the cell to a parent.
  if (cell) cell->retain();
  return cell;
}

Sym* SymColumn::cellAbove(int placesAbove) const {
  const int n = cellCount();
  // Going up the reel means going down in index, wrapping round. Adding n keeps the result from
  // being negative: with four cells and bottomIndex 1, two places above is (-1 + 4) % 4 = 3.
  return syms[static_cast<size_t>((((bottomIndex - placesAbove) % n) + n) % n)];
}

// Gives a recycled cell a random face from the strip. Jackpot overlays are removed in a loop
// because a cell can carry two, one from the normal stop and one from the end of a wild sweep. A
// missing frame leaves the old face in place.
void SymColumn::updateRandomSym(Sym* cell) {
  while (eng::Node* overlay = cell->getChildByTag(kTagJackpot)) cell->removeChild(overlay);
  const char face =
      static_cast<char>(std::toupper(static_cast<unsigned char>(drawFrom(reelStrip))));
  const std::string name = faceFrameName(face);
  eng::SpriteFrame* frame = eng::SpriteFrameCache::shared()->spriteFrameByName(name);
  if (!frame) {
    eng::log("updateRandomSym::spriteFrameByName %s", name.c_str());
    return;
  }
  cell->setDisplayFrame(frame);
  // A bonus face is drawn over its neighbours, here and in updateFinalSym.
  cell->setZOrder(face == 'B' ? 2 : 1);
}

void SymColumn::updateFinalSym(Sym* cell, char face, bool mark) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(face)));
  // Only the reel symbols name frames; any other code from the server leaves the face as it is.
  const std::string name = isReelSymbol(upper) ? faceFrameName(upper) : "slot-?.png";
  eng::SpriteFrame* frame =
      isReelSymbol(upper) ? eng::SpriteFrameCache::shared()->spriteFrameByName(name) : nullptr;
  if (!frame) {
    eng::log("updateFinalSym::spriteFrameByName %s", name.c_str());
  } else {
    cell->setDisplayFrame(frame);
    cell->setZOrder(upper == 'B' ? 2 : 1);
  }
  if (mark) {
    if (eng::Sprite* overlay = eng::Sprite::create("slot-JP.png")) {
      // The overlay takes the face's position and base scales, so it covers the picture as the
      // cell shows it.
      overlay->setPosition(cell->faceSprite->getPosition());
      overlay->setScaleX(cell->baseScaleX);
      overlay->setScaleY(cell->baseScaleY);
      cell->addChild(overlay, 1, kTagJackpot);
    }
  }
}

// Moves no node: the old lowest cell becomes the top one in ring order, and the next placeCells
// puts it there. With three rows the index runs 3, 2, 1, 0 and then 3 again.
void SymColumn::recycleLowest() { bottomIndex = bottomIndex == 0 ? rows : bottomIndex - 1; }

void SymColumn::placeCells(float dy) {
  const float p = static_cast<float>(pitch());
  // Every position is derived from the lowest cell, so the spacing cannot drift. After a recycle
  // this is the new lowest cell, which is why recycleLowest must come before placeCells.
  const eng::Point b = cellAbove(0)->getPosition();
  for (int i = 0; i <= rows; ++i)
    cellAbove(i)->setPosition({b.x, b.y + static_cast<float>(i) * p + dy});
}

void SymColumn::update(float dt) {
  if (reelState != ReelState::Spinning && reelState != ReelState::Stopping) return;
  const float p = static_cast<float>(pitch());
  const float dy = -static_cast<float>(speed) * dt;
  Sym* lowest = cellAbove(0);
  // The lowest cell is out of sight once it is a full pitch below the bottom row. At most one cell
  // is recycled per call, however far the frame moved the reel.
  const bool gone = lowest->getPosition().y <= -p;
  if (reelState == ReelState::Spinning) {
    if (gone) {
      updateRandomSym(lowest);
      recycleLowest();
    }
    placeCells(dy);
    return;
  }
  if (!gone) {
    placeCells(dy);
    return;
  }
  // Final faces go in from the last row to the first, since the first one fed in at the top
  // travels lowest. With three rows, rows 2, 1 and 0 enter in three separate recycles.
  if (nextFinal >= 0) {
    const auto r = static_cast<size_t>(nextFinal);
    updateFinalSym(lowest, finalFaces[r], jackpotMarks[r]);
    --nextFinal;
    recycleLowest();
    placeCells(dy);
    return;
  }
  // One more cell has to leave after row 0 went in; only then is the last row at the bottom. The
  // visible cells are snapped to exact multiples of the pitch, removing the overshoot of the last
  // frame, and the spare cell stays hidden below.
  reelState = ReelState::Settled;
  const float bx = lowest->getPosition().x;
  for (int i = 1; i <= rows; ++i) cellAbove(i)->setPosition({bx, static_cast<float>(i - 1) * p});
  fireSettled();
}

void SymColumn::rollStart() {
  removeEffects();
  reelState = ReelState::Spinning;
}

void SymColumn::setFinalSym(const std::string& faces, const std::vector<bool>& marks) {
  for (int r = 0; r < rows; ++r) {
    const auto i = static_cast<size_t>(r);
    // A missing face becomes zero, which updateFinalSym does not accept as a reel symbol, so that
    // cell keeps the face it has. Missing marks count as false.
    finalFaces[i] = i < faces.size() ? faces[i] : '\0';
    jackpotMarks[i] = i < marks.size() && marks[i];
  }
  // Starts the feed at the last row. After a stop nextFinal is -1, so without a new call here the
  // next spin would come to rest on random faces.
  nextFinal = rows - 1;
}

void SymColumn::rollStop() {
  if (reelState == ReelState::Settled) {
    // A wild sweep may have settled the reel before it was told to stop; the notification is
    // posted now so that the stop is still answered.
    fireSettled();
  } else {
    reelState = ReelState::Stopping;
  }
}

Sym* SymColumn::getFinalSym(int row) const {
  if (reelState != ReelState::Settled || row < 0 || row >= rows) return nullptr;
  // The cell after the lowest in index order is the top row. With three rows and bottomIndex 0
  // after a stop, rows 0, 1 and 2 are cells 1, 2 and 3.
  return syms[static_cast<size_t>((bottomIndex + 1 + row) % cellCount())];
}

void SymColumn::fireSettled() {
  // Most columns settle without a flash on them.
  if (getChildByTag(kTagFlash)) removeChildByTag(kTagFlash);
  eng::NotificationCenter::shared()->post("column_settled", this);
}

void SymColumn::addFireTo(eng::Node* parent) {
  const float p = static_cast<float>(pitch());
  for (float x : {20.0f, static_cast<float>(reelWidth) - 20}) {
    eng::ParticleFire* fire = eng::ParticleFire::createWithTotalParticles(500);
    if (!fire) continue;
    fire->setStartSize(40);
    fire->setStartSizeVar(40);
    fire->setSpeed(150);
    fire->setLife(2);
    fire->setLifeVar(1.25f);
    fire->setPosVar({0, 0.6f * static_cast<float>(reelHeight)});
    fire->setPosition({x, p});
    parent->addChild(fire);
  }
}

void SymColumn::slowDownFlash(int newSpeed) {
  // The flash also marks the reel as slowed: a second call changes neither speed nor fire until
  // fireSettled has removed the flash.
  if (getChildByTag(kTagFlash)) return;
  speed = newSpeed;
  eng::Layer* flash = eng::Layer::create();
  flash->setContentSize({static_cast<float>(reelWidth), static_cast<float>(reelHeight)});
  addFireTo(flash);
  addChild(flash, kZFlash, kTagFlash);
}

void SymColumn::setWild(bool on) {
  // Passing false does nothing; wild pictures are taken away by removeEffects.
  if (on) rollStartWild();
}

// Sweeps a fire down the reel. At 0.75 seconds it reaches the bottom and onEffectFinish1 turns the
// cells wild; after one more second, well below the reel, onEffectFinish2 removes it. If the fire
// cannot be made, the reel does not turn wild at all.
void SymColumn::rollStartWild() {
  eng::ParticleFire* fire = eng::ParticleFire::createWithTotalParticles(1000);
  if (!fire) return;
  const float w = static_cast<float>(reelWidth);
  const float h = static_cast<float>(reelHeight);
  fire->setStartSize(1.3f * w);
  fire->setSpeed(550);
  fire->setLife(0.75f);
  fire->setLifeVar(0.25f);
  fire->setPosVar({0, 50});
  fire->setPosition({w / 2, h - 50});
  effectLayer->addChild(fire, kZWildFire, kTagWildFire);
  // The fire may outlive the reel inside the action manager; the callbacks must not reach a dead
  // reel.
  eng::WeakRef<SymColumn> self(this);
  fire->runAction(eng::Sequence::createWith<eng::FiniteTimeAction>(
      eng::MoveTo::create(kWildSweepDown, {w / 2, 0}), eng::CallFunc::create([self] {
        if (SymColumn* reel = self.lock()) reel->onEffectFinish1();
      }),
      eng::MoveTo::create(kWildSweepOut, {w / 2, -2 * h}), eng::CallFunc::create([self] {
        if (SymColumn* reel = self.lock()) reel->onEffectFinish2();
      })));
}

void SymColumn::onEffectFinish1() {
  // A reel told to stop during the sweep would otherwise come to rest without saying so, and the
  // reel set would wait for it for ever.
  const bool toldToStop = reelState == ReelState::Stopping;
  reelState = ReelState::Settled;
  for (int i = 0; i <= rows; ++i) {
    // The spare cell turns wild as well, but it gets no jackpot mark because it belongs to no row.
    updateFinalSym(syms[static_cast<size_t>(i)], 'W',
                   i < rows && jackpotMarks[static_cast<size_t>(i)]);
  }
  // Resets the ring to the layout of a normal stop, with row r in cell r and the spare cell one
  // pitch below. getFinalSym then works unchanged, and the next rollStart can recycle the spare
  // cell at once.
  nextFinal = -1;
  bottomIndex = rows;
  const float p = static_cast<float>(pitch());
  const float x = static_cast<float>(getOffsetAdjustmentX(columnIndex));
  for (int i = 0; i <= rows; ++i) {
    const float y = i == rows ? -p : static_cast<float>(rows - 1 - i) * p;
    syms[static_cast<size_t>(i)]->setPosition({x, y});
  }
  if (!effectLayer) {
    if (toldToStop) fireSettled();
    return;
  }
  const std::string path = accountManager->getCurrGameRoomImagePath("slot-wild-column.png");
  eng::Sprite* column = path.empty() ? nullptr : eng::Sprite::create(path);
  // The height is a divisor below, so a picture without height is skipped; the cells show their
  // wild faces either way.
  if (column && column->getContentSize().height > 0) {
    column->setAnchorPoint({0, 0});
    column->setPosition({x + 2, 0});
    const float contentScale = eng::Director::shared()->getContentScaleFactor();
    column->setScaleX(syms[0]->baseScaleX / (contentScale > 0 ? contentScale : 1) * 1.05f);
    column->setScaleY((static_cast<float>(reelHeight) - 2) / column->getContentSize().height);
    effectLayer->addChild(column);
  }
  addFireTo(effectLayer);
  if (toldToStop) fireSettled();
}

void SymColumn::onEffectFinish2() { effectLayer->removeChildByTag(kTagWildFire); }

// Lays a wild cell over one row without touching the ring, so the face beneath stays as it was.
// Row 0 is the top: with three rows and a pitch of 100 it sits at 200. The pointer returned
// carries no reference for the caller and lasts only while effectLayer keeps the cell.
Sym* SymColumn::setWildSym(int row) {
  if (row < 0 || row >= rows) return nullptr;
  const int p = pitch();
  Sym* cell =
      createSpecificSym('W', {static_cast<float>(reelWidth), static_cast<float>(p)}, faceInset);
  if (!cell) return nullptr;
  cell->setPosition({0, static_cast<float>((rows - row - 1) * p)});
  cell->setAnchorPoint({0, 0});
  effectLayer->addChild(cell, kZWild);
  cell->release();  // the effect layer keeps it
  return cell;
}

void SymColumn::setExpandableWild(int kind) {
  if (kind < 0 || kind > 2) return;
  // Kinds 0, 1 and 2 pick the letters a, b and c, so kind 1 starts with wild-b1.png.
  const char letter = static_cast<char>('a' + kind);
  eng::SpriteFrameCache* cache = eng::SpriteFrameCache::shared();
  eng::SpriteFrame* first = cache->spriteFrameByName(eng::formatString("wild-%c1.png", letter));
  if (!first) return;
  eng::Sprite* wild = eng::Sprite::createWithSpriteFrame(first);
  if (!wild || wild->getContentSize().height <= 0) return;
  wild->setAnchorPoint({0, 0});
  wild->setPosition({5, 1});
  wild->setScaleX(syms[0]->baseScaleX * 1.05f);
  wild->setScaleY((static_cast<float>(reelHeight) - 2) / wild->getContentSize().height);
  effectLayer->addChild(wild, kZWild);
  std::vector<eng::SpriteFrame*> frames;
  // The number of frames is found by trying names until one is missing, so they must be numbered
  // without a gap. Ten frames, 2 to 11, play in half a second; with the first frame alone the
  // picture stays still.
  for (int n = 2;; ++n) {
    eng::SpriteFrame* frame =
        cache->spriteFrameByName(eng::formatString("wild-%c%d.png", letter, n));
    if (!frame) break;
    frames.push_back(frame);
  }
  if (frames.empty()) return;
  wild->runAction(eng::Animate::create(eng::Animation::create(frames, kExpandFrameSeconds, 1)));
}

void SymColumn::removeSymAnimation() {
  for (int i = 0; i <= rows; ++i) {
    if (Sym* cell = syms[static_cast<size_t>(i)]) cell->resumeNormal();
  }
}

void SymColumn::removeEffects() {
  if (effectLayer) effectLayer->removeAllChildren();
}

/*
 * Builds one reel cell around a face sprite and works out how large the face is drawn. The factory
 * looks the frame up in the shared cache, and initWithFrame derives the base scales from the cell
 * size and the frame's original size. Those scales are the resting state: showHighlight animates
 * away from them and resumeNormal puts them back.
 */
#include "slot/Sym.h"

#include "actions/ActionInterval.h"
#include "base/Log.h"
#include "player/AccountManager.h"
#include "player/GameRoomObject.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"

namespace {

constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseScale = 1.05f;

// Read while a cell is being made, so the room's setting must be in place before its cells are
// created. Without a current room the faces are not stretched.
bool currentRoomStretchesSymbols() {
  const GameRoomObject* room = AccountManager::sharedAccountManager()->getCurrGameRoom();
  return room && room->stretchSymbols;
}

}  // namespace

Sym* Sym::createWithSpriteFrameName(const std::string& name, eng::Size cellSize, int inset) {
  eng::SpriteFrame* frame = eng::SpriteFrameCache::shared()->spriteFrameByName(name);
  if (!frame) {
    eng::log("Sym: no frame %s", name.c_str());
    return nullptr;
  }
  Sym* cell = new Sym();
  if (!cell->initWithFrame(frame, cellSize, inset)) {
    cell->release();
    return nullptr;
  }
  return eng::autoreleased(cell);
}

Sym::~Sym() = default;

bool Sym::initWithFrame(eng::SpriteFrame* frame, eng::Size cellSize, int inset) {
  const eng::Size frameSize = frame->getOriginalSize();
  // A zero-sized frame would give infinite scales; such a sheet is broken, not drawable.
  if (frameSize.width <= 0 || frameSize.height <= 0) {
    eng::log("Sym: empty frame");
    return false;
  }
  faceSprite = eng::Sprite::createWithSpriteFrame(frame);
  if (!faceSprite) return false;
  // A cell 120 wide with an inset of 5 leaves 110, so a face 100 wide gets 1.1; unstretched, its
  // height then gets 1.1 - 0.02 = 1.08.
  baseScaleX = (cellSize.width - 2.0f * inset) / frameSize.width;
  if (currentRoomStretchesSymbols()) {
    baseScaleY = (cellSize.height - 2.0f * inset) / frameSize.height;
  } else {
    // The height follows the width of a face two points narrower, so faces keep their aspect.
    baseScaleY = baseScaleX - 2.0f / frameSize.width;
  }
  faceSprite->setScaleX(baseScaleX);
  faceSprite->setScaleY(baseScaleY);
  faceSprite->setAnchorPoint({0.5f, 0.5f});
  faceSprite->setPosition({cellSize.width / 2, cellSize.height / 2});
  addChild(faceSprite);
  return true;
}

const eng::Size& Sym::getContentSize() const {
  return faceSprite ? faceSprite->getContentSize() : eng::Node::getContentSize();
}

void Sym::setDisplayFrame(eng::SpriteFrame* frame) {
  if (faceSprite && frame) faceSprite->setDisplayFrame(frame);
}

void Sym::showHighlight() {
  if (!faceSprite) return;
  // Two beats, each up and back at 0.3 seconds a step, take 1.2 seconds in all and end at the
  // scale they began with.
  auto pulse = [] { return eng::ScaleBy::create(kPulseSeconds, kPulseScale); };
  auto back = [](eng::ScaleBy* s) { return static_cast<eng::FiniteTimeAction*>(s->reverse()); };
  eng::ScaleBy* first = pulse();
  eng::ScaleBy* second = pulse();
  faceSprite->runAction(
      eng::Sequence::createWith<eng::FiniteTimeAction>(first, back(first), second, back(second)));
}

void Sym::resumeNormal() {
  if (!faceSprite) return;
  // A pulse stopped midway leaves the face at an in-between size, so the base scales are written
  // back once the actions are gone.
  faceSprite->stopAllActions();
  faceSprite->setScaleX(baseScaleX);
  faceSprite->setScaleY(baseScaleY);
}

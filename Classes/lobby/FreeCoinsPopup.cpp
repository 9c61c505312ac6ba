/*
 * Adds a close button, a border and one centred picture when the popup enters the stage, using the
 * size it has at that moment; clicks and exit go straight to CCLayerEx.
 */
#include "lobby/FreeCoinsPopup.h"

#include "lobby/PopupParts.h"
#include "render/Sprite.h"

namespace {

constexpr float kPictureMargin = 45;

}  // namespace

FreeCoinsPopup* FreeCoinsPopup::create(eng::Node* parent, const eng::Color4B& color,
                                       int touchPriority) {
  return createAs<FreeCoinsPopup>(parent, color, touchPriority);
}

FreeCoinsPopup::~FreeCoinsPopup() = default;

bool FreeCoinsPopup::init(int priority) { return CCLayerEx::init(priority); }

void FreeCoinsPopup::onEnter() {
  CCLayerEx::onEnter();
  const eng::Size size = getContentSize();
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  setBorder("frame2.png", 34, 7);
  eng::Sprite* picture =
      popup_parts::addPicture(this, "blue-galaxy.jpg", {size.width / 2, size.height / 2});
  if (!picture) return;
  const eng::Size own = picture->getContentSize();
  // Each side is scaled on its own, so the picture's proportions may change: in an 800x400 popup
  // it becomes 755x355. A zero side is skipped to avoid dividing by it.
  if (own.width > 0) picture->setScaleX((size.width - kPictureMargin) / own.width);
  if (own.height > 0) picture->setScaleY((size.height - kPictureMargin) / own.height);
}

void FreeCoinsPopup::onExit() { CCLayerEx::onExit(); }

void FreeCoinsPopup::menuClickCallback(eng::Ref* sender) { CCLayerEx::menuClickCallback(sender); }

/*
 * Shows one picture file as a popup and forwards clicks on its buy button to a registered handler.
 * create() loads the picture before it makes the popup, so onEnter() can use `picture` without a
 * null check. The buy target is looked up at the moment of a click, so setBuyTarget() may be
 * called before or after the popup enters.
 */
#include "lobby/PromotionPopup.h"

#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

constexpr float kWidth = 1200;
constexpr float kHeight = 680;
constexpr float kButtonScale = 1.2f;

}  // namespace

PromotionPopup* PromotionPopup::create(eng::Node* parent, const eng::Color4B& color,
                                       int touchPriority) {
  const std::string path = eng::FileUtils::shared()->getWritablePath() + kPicture;
  // The start scene may have written a new picture under the same name since the last one was
  // shown: the cached texture of that path goes, so the file is read again.
  eng::TextureCache::shared()->removeTextureForKey(path);
  eng::Sprite* picture =
      eng::FileUtils::shared()->isFileExist(path) ? eng::Sprite::create(path) : nullptr;
  if (!picture) return nullptr;
  PromotionPopup* popup = createAs<PromotionPopup>(parent, color, touchPriority);
  if (popup) popup->picture = picture;
  return popup;
}

PromotionPopup::~PromotionPopup() = default;

void PromotionPopup::setBuyTarget(eng::Ref* target, eng::MenuHandler handler) {
  buyTarget.reset(target);
  buyHandler = handler;
}

void PromotionPopup::onEnter() {
  CCLayerEx::onEnter();
  setBorder("frame5.png", 11, 10);
  const eng::Size s = picture->getContentSize();
  picture->setPosition(kWidth / 2, kHeight / 2);
  // The axes scale separately, so the picture fills the popup whatever its proportions: 600 x 680
  // gets the factors 2 and 1. A zero side would divide by zero.
  if (s.width > 0 && s.height > 0) picture->setScale(kWidth / s.width, kHeight / s.height);
  // onEnter() can run again for the same popup; this check and the tag check below prevent a
  // second picture or button.
  if (!picture->getParent()) addChild(picture.get());
  if (!menu || menu->getChildByTag(kBuyTag)) return;
  eng::MenuItemImage* buy =
      eng::MenuItemImage::create("btn-buy-big-d.png", "btn-buy-big-h.png", this,
                                 eng::menuSelector(&PromotionPopup::menuClickCallback));
  if (!buy) return;
  buy->setPosition(600, 150);
  buy->setScale(kButtonScale);
  buy->setTag(kBuyTag);
  menu->addChild(buy);
  buy->runAction(eng::RepeatForever::create(eng::Sequence::createWith(
      eng::ScaleTo::create(0.2f, 1.21f), eng::ScaleTo::create(0.2f, kButtonScale),
      eng::DelayTime::create(0.5f))));
}

void PromotionPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (item && item->getTag() == kBuyTag) {
    eng::RefPtr<eng::Ref> target = buyTarget.lock();
    // The lock holds the target during the call; once the target is gone, the click does nothing.
    if (target && buyHandler) (target.get()->*buyHandler)(sender);
    return;
  }
  CCLayerEx::menuClickCallback(sender);
}

#include "lobby/PopupParts.h"

#include "foundation/MessagePopup.h"
#include "input/Menu.h"
#include "player/PurchaseManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace popup_parts {

eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point position,
                        int zOrder) {
  if (!parent) return nullptr;
  eng::Sprite* picture = eng::Sprite::create(file);
  if (!picture) return nullptr;
  picture->setPosition(position);
  parent->addChild(picture, zOrder);
  return picture;
}

eng::BitmapFontLabel* addLabel(eng::Node* parent, const std::string& text, const std::string& font,
                               eng::Point anchor, eng::Point position, float scale) {
  if (!parent) return nullptr;
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, font);
  if (!label) return nullptr;
  label->setAnchorPoint(anchor);
  label->setPosition(position);
  label->setScale(scale);
  parent->addChild(label);
  return label;
}

eng::Menu* addMenu(eng::Node* parent) {
  eng::Menu* menu = eng::Menu::create();
  menu->setHandlerPriority(kPriority);
  menu->setPosition(0, 0);
  parent->addChild(menu, 10);
  return menu;
}

void pulse(eng::Node* node) {
  if (!node) return;
  node->runAction(eng::RepeatForever::create(
      eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 0.91f), eng::ScaleTo::create(0.2f, 0.9f),
                                eng::DelayTime::create(0.5f))));
}

std::string taskOf(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  return text.substr(0, text.find('|'));
}

void answerReceiptFailure(eng::Node* popup, eng::Ref* criticalError) {
  if (taskOf(criticalError) == PurchaseManager::kReceiptTask)
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(popup, kReceiptFailed);
}

}  // namespace popup_parts

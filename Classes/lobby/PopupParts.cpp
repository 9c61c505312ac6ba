/*
 * Builds the common parts of popups and carries their profile requests. The picture, label and
 * button helpers create the object first and attach it only once it exists, so a failure returns
 * null and leaves the parent unchanged. A profile change runs in two halves: sendProfileTask
 * queues the request, and the popup's reply handler gives the finished task to finishProfileTask,
 * which reports an accepted value and closes through removePopup. Nothing is remembered between
 * the halves; the task itself carries its name and reply text.
 */
#include "lobby/PopupParts.h"

#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "net/CurlTransport.h"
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

eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point anchor,
                        eng::Point position, int zOrder) {
  // The anchor is set after the picture is attached; it decides which point of the picture lies on
  // the position.
  eng::Sprite* picture = addPicture(parent, file, position, zOrder);
  if (picture) picture->setAnchorPoint(anchor);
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

eng::MenuItemImage* addButton(eng::Menu* menu, const std::string& normal,
                              const std::string& pressed, eng::Point position, int tag,
                              eng::Ref* target, eng::MenuHandler handler,
                              const std::string& disabled) {
  if (!menu) return nullptr;
  eng::MenuItemImage* button =
      eng::MenuItemImage::create(normal, pressed, disabled, target, handler);
  if (!button) return nullptr;
  button->setPosition(position);
  button->setTag(tag);
  menu->addChild(button);
  return button;
}

// Unlike the helpers above, this one uses the parent unchecked, so it must not be null.
eng::Menu* addMenu(eng::Node* parent) {
  eng::Menu* menu = eng::Menu::create();
  menu->setHandlerPriority(kPriority);
  menu->setPosition(0, 0);
  parent->addChild(menu, 10);
  return menu;
}

void pulse(eng::Node* node) {
  if (!node) return;
  // ScaleTo sets absolute scales, so whatever scale the node had, it ends up swinging between 0.9
  // and 0.91. One round lasts 0.2 + 0.2 + 0.5 = 0.9 s.
  node->runAction(eng::RepeatForever::create(
      eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 0.91f), eng::ScaleTo::create(0.2f, 0.9f),
                                eng::DelayTime::create(0.5f))));
}

std::string taskOf(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  // "receipt.verify|timeout" gives "receipt.verify". Without a "|", find returns npos and the
  // whole text counts as the task name.
  return text.substr(0, text.find('|'));
}

void answerReceiptFailure(eng::Node* popup, eng::Ref* criticalError) {
  if (taskOf(criticalError) == PurchaseManager::kReceiptTask)
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(popup, kReceiptFailed);
}

void addBackdrop(CCLayerEx* popup, eng::Point at) {
  if (!popup) return;
  CCLayerEx* backdrop = CCLayerEx::create(popup, eng::Color4B{0, 0, 0, 200}, -10);
  if (!backdrop) return;
  backdrop->setContentSize(eng::Size{1280, 720});
  backdrop->setPosition(at);
  // Depth 0 is below the menus of addMenu at 10, but level with pictures added at their default
  // depth.
  popup->addChild(backdrop, 0);
}

void removePopup(CCLayerEx* popup) {
  if (!popup) return;
  // Detaching may drop the last other reference; this one keeps the popup alive until the removal
  // has finished.
  eng::RefPtr<CCLayerEx> hold(popup);
  // The node the popup was made on and its real parent in the tree can differ; removeChild is used
  // only when they agree, otherwise the popup detaches itself from wherever it hangs.
  if (eng::Node* parent = popup->getParentNode(); parent && popup->getParent() == parent) {
    parent->removeChild(popup, true);
  } else {
    popup->removeFromParent(true);
  }
}

void sendProfileTask(const char* taskName, const char* path, const char* key,
                     const std::string& value, eng::Node* context, eng::Ref* target,
                     ServerTaskHandler handler) {
  CCServerTask* task = CCServerTask::create();
  task->taskName = taskName;
  task->urlPath = path;
  // Encoding keeps a typed value from splitting the parameters: "A&B" is sent as "A%26B". The key
  // goes out as it is, so it must be plain text.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
                 "&" + key + "=" + eng::percentEncode(value);
  task->responseMode = 1;
  task->setRetryPolicy(1, true, context);
  task->setTarget(target, handler);
  ServerManager::sharedServerManager()->addServerTask(task);
}

void finishProfileTask(CCLayerEx* popup, const CCServerTask* task, const char* key,
                       const std::function<void(const std::string&)>& accepted) {
  if (!popup || !task) return;
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("%s - the reply does not parse: %s", task->taskName.c_str(), errors.c_str());
    return;
  }
  // The callback may itself release the popup, so it is held until removePopup is done with it.
  eng::RefPtr<CCLayerEx> hold(popup);
  // The callback runs while the popup is still open and can use it. It must not be empty, since
  // calling an empty std::function throws.
  if (JsonReader::text(root, "status") == "1")
    accepted(JsonReader::text(JsonReader::member(root, "response"), key));
  removePopup(popup);
}

}  // namespace popup_parts

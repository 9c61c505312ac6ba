/*
 * Makes sprite menu items straight from image names. The creators all end in the one taking three
 * names and a callback, which loads the sprites, passes them to initWithNodes() and autoreleases
 * the item. A creator given a target goes through it with an empty callback and sets the target
 * afterwards.
 */
#include "input/MenuItemImage.h"

#include <utility>

#include "render/Sprite.h"

namespace eng {

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected) {
  return create(normal, selected, std::string(), Callback());
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     Ref* target, MenuHandler handler) {
  return create(normal, selected, std::string(), target, handler);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Ref* target,
                                     MenuHandler handler) {
  MenuItemImage* item = create(normal, selected, disabled, Callback());
  if (item) item->setTarget(target, handler);
  return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     Callback callback) {
  return create(normal, selected, std::string(), std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback callback) {
  auto* item = new MenuItemImage();
  if (!item->initWithFiles(normal, selected, disabled)) {
    item->release();
    return nullptr;
  }
  // Empty when the caller gave no callback or will set a target next.
  if (callback) item->setCallback(std::move(callback));
  return autoreleased(item);
}

bool MenuItemImage::initWithFiles(const std::string& normal, const std::string& selected,
                                  const std::string& disabled) {
  Node* looks[3] = {nullptr, nullptr, nullptr};
  const std::string* names[3] = {&normal, &selected, &disabled};
  for (int i = 0; i < 3; ++i) {
    // An empty name leaves that look null, which is fine for selected and disabled, but
    // initWithNodes() refuses a null normal look.
    if (names[i]->empty()) continue;
    looks[i] = Sprite::create(*names[i]);
    // A name that was given but yields no sprite fails the whole item, even for an optional look.
    if (!looks[i]) return false;
  }
  return initWithNodes(looks[0], looks[1], looks[2]);
}

}  // namespace eng

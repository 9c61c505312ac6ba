/*
 * Tracks one touch at a time and turns it into a highlighted item and, on release, an activation.
 * A began touch that hits an item starts tracking, moves reselect, and an end, a cancel or the
 * menu's exit stops it. Highlight changes during a touch go through select(), which unselects the
 * old item before selecting the new one. The selection is a raw pointer to a child, so it has to
 * be dropped before that child is removed.
 */
#include "input/Menu.h"

#include "scene/Director.h"

namespace eng {

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItem(MenuItem* item) { return createWithItems({item}); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
  auto* menu = new Menu();
  if (!menu->initWithItems(items)) {
    menu->release();
    return nullptr;
  }
  return autoreleased(menu);
}

bool Menu::init() { return initWithItems({}); }

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
  if (!Layer::init()) return false;
  touchPriority_ = kMenuDefaultTouchPriority;
  touchEnabled_ = true;
  const Size win = Director::shared()->getWinSize();
  position_ = {win.width / 2, win.height / 2};
  int z = 0;
  for (MenuItem* item : items) {
    // Rising z makes later items draw above earlier ones; a null entry is skipped without using up
    // a z.
    if (item) addChild(item, z++);
  }
  return true;
}

void Menu::alignItemsVertically(float padding) {
  // Starting at -padding cancels the one gap too many that the loop adds. Heights 20 and 30 with
  // padding 5 total 55, so y starts at 27.5 and the items sit at 17.5 and -12.5.
  float height = -padding;
  for (Node* child : children_)
    height += child->getContentSize().height * child->getScaleY() + padding;
  float y = height / 2;
  for (Node* child : children_) {
    const float h = child->getContentSize().height * child->getScaleY();
    child->setPosition(Point{0, y - h / 2});
    y -= h + padding;
  }
}

void Menu::alignItemsHorizontally(float padding) {
  float width = -padding;
  for (Node* child : children_)
    width += child->getContentSize().width * child->getScaleX() + padding;
  float x = -width / 2;
  for (Node* child : children_) {
    const float w = child->getContentSize().width * child->getScaleX();
    child->setPosition(Point{x + w / 2, 0});
    x += w + padding;
  }
}

MenuItem* Menu::itemAt(Point world) const {
  // Reverse child order: what is drawn on top is hit first.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(world))
      return item;
  }
  return nullptr;
}

void Menu::registerWithTouchDispatcher() {
  Director::shared()->getTouchDispatcher()->addTargetedDelegate(
      static_cast<TargetedTouchDelegate*>(this), touchPriority_, true);
  registered_ = true;
}

void Menu::select(MenuItem* item) {
  // Moves within one item end here, so its selected() isn't run again for each of them.
  if (item == selectedItem_) return;
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_ = item;
  if (selectedItem_) selectedItem_->selected();
}

bool Menu::onTouchBegan(Touch* touch, Event* event) {
  (void)event;
  if (tracking_ || !enabled_ || !isVisibleInWorld()) return false;
  MenuItem* item = itemAt(touch->getLocation());
  if (!item) return false;
  tracking_ = true;
  trackedTouch_ = touch;
  select(item);
  return true;
}

void Menu::onTouchMoved(Touch* touch, Event* event) {
  (void)event;
  if (!tracking_ || touch != trackedTouch_) return;
  // Off every item this selects null, yet tracking goes on, so sliding back or onto another item
  // selects again.
  select(itemAt(touch->getLocation()));
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
  (void)event;
  if (!tracking_ || touch != trackedTouch_) return;
  tracking_ = false;
  trackedTouch_ = nullptr;
  // Tracking and highlight are cleared before activate(), whose handler may remove the menu or the
  // item; these references keep both alive until it returns.
  RefPtr<Menu> keepMenu(this);
  RefPtr<MenuItem> item(selectedItem_);
  select(nullptr);
  if (item && item == itemAt(touch->getLocation())) item->activate();
}

void Menu::onTouchCancelled(Touch* touch, Event* event) {
  (void)event;
  if (!tracking_ || touch != trackedTouch_) return;
  tracking_ = false;
  trackedTouch_ = nullptr;
  select(nullptr);
}

void Menu::onExit() {
  // The dispatcher will not send the rest of a touch to an unregistered menu.
  tracking_ = false;
  trackedTouch_ = nullptr;
  select(nullptr);
  Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
  // Unselected first, while the item is certainly still alive: the removal may drop its last
  // reference.
  if (child && child == selectedItem_) {
    selectedItem_->unselected();
    selectedItem_ = nullptr;
  }
  Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildren(bool cleanup) {
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_ = nullptr;
  Layer::removeAllChildren(cleanup);
}

}  // namespace eng

// A layer of buttons. The menu claims (and swallows) a touch only when it lands on an item that is
// visible and enabled while the menu and all its ancestors are visible and the menu is enabled; it
// selects that item on began, follows the finger on moved, activates on ended when the finger is
// still on the selected item and unselects on cancel. The menu and the item stay alive through an
// activation that removes them. Engine thread only; it owns its items as children.
#pragma once

#include <vector>

#include "input/MenuItem.h"
#include "scene/Layer.h"

namespace eng {

// Served before ordinary layers (priority 0) unless given another priority.
constexpr int kMenuDefaultTouchPriority = -128;

class Menu : public Layer {
 public:
  // Touch enabled, at kMenuDefaultTouchPriority, positioned at the window's centre (set (0, 0) to
  // place items in the parent's coordinates).
  static Menu* create();
  static Menu* createWithItem(MenuItem* item);
  static Menu* createWithItems(const std::vector<MenuItem*>& items);
  bool init() override;
  bool initWithItems(const std::vector<MenuItem*>& items);
  const char* typeName() const override { return "Menu"; }

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // Same as setTouchPriority (the name the game uses for menus).
  void setHandlerPriority(int priority) { setTouchPriority(priority); }

  // Stack the items (in child order) about the menu's origin, `padding` points apart.
  void alignItemsVertically(float padding = 5);
  void alignItemsHorizontally(float padding = 5);

  MenuItem* getSelectedItem() const { return selectedItem_; }
  // The topmost visible, enabled item under a world point, or null.
  MenuItem* itemAt(Point world) const;

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  void onExit() override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildren(bool cleanup = true) override;

 public:
  Menu() = default;

 private:
  void select(MenuItem* item);

  bool enabled_ = true;
  bool tracking_ = false;
  const Touch* trackedTouch_ = nullptr;
  MenuItem* selectedItem_ = nullptr;  // a child; cleared when it leaves
};

}  // namespace eng

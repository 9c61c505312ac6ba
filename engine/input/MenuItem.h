// Menu items: the buttons a Menu hit-tests and activates. An item shows a normal, selected or
// disabled look and calls its handler with itself as the sender when activated. The member-function
// target is watched, not owned: a target destroyed before the click is simply not called. Engine
// thread only.
#pragma once

#include <functional>
#include <vector>

#include "scene/Node.h"

namespace eng {

class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref* sender)>;

  static MenuItem* create();
  static MenuItem* create(Ref* target, MenuHandler handler);
  static MenuItem* create(Callback callback);
  bool init() override;
  const char* typeName() const override { return "MenuItem"; }

  void setTarget(Ref* target, MenuHandler handler);
  void setCallback(Callback callback);  // replaces a member-function target

  // Calls the handler when enabled; the item stays alive through the call.
  virtual void activate();
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // The content rectangle in the parent's space (scale included).
  Rect rect() const { return boundingBox(); }
  // Whether a world point falls on the item's own content, whatever its scale and rotation.
  bool containsWorldPoint(Point world) const;

 public:
  MenuItem() = default;

 protected:
  bool enabled_ = true;
  bool selected_ = false;

 private:
  WeakRef<Ref> target_;
  MenuHandler handler_ = nullptr;
  Callback callback_;
};

// An item drawn with up to three nodes (children of the item): the normal look, and optional
// selected and disabled looks that replace it while selected or disabled. The item takes the normal
// look's size.
class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
  static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, MenuHandler handler);
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                MenuHandler handler);
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Callback callback);
  bool initWithNodes(Node* normal, Node* selected, Node* disabled);
  const char* typeName() const override { return "MenuItemSprite"; }

  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);
  Node* getNormalImage() const { return normal_; }
  Node* getSelectedImage() const { return selectedImage_; }
  Node* getDisabledImage() const { return disabled_; }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 public:
  MenuItemSprite() = default;

 private:
  void replaceImage(Node*& slot, Node* image);
  void updateLooks();

  Node* normal_ = nullptr;
  Node* selectedImage_ = nullptr;
  Node* disabled_ = nullptr;
};

// An item around a text node (any node; usually a bitmap-font label). Its size follows the node's
// current size, so changing the text needs no extra call. Selected, the item grows by a fifth about
// its centre; disabled, the node takes the disabled colour.
class MenuItemLabel : public MenuItem {
 public:
  static MenuItemLabel* create(Node* label);
  static MenuItemLabel* create(Node* label, Ref* target, MenuHandler handler);
  static MenuItemLabel* create(Node* label, Callback callback);
  bool initWithLabel(Node* label);
  const char* typeName() const override { return "MenuItemLabel"; }

  Node* getLabel() const { return label_; }
  void setLabel(Node* label);
  const Size& getContentSize() const override;
  void setDisabledColor(const Color3B& color) { disabledColor_ = color; }
  const Color3B& getDisabledColor() const { return disabledColor_; }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 public:
  MenuItemLabel() = default;

 private:
  Node* label_ = nullptr;
  Color3B disabledColor_{126, 126, 126};
  Color3B enabledColor_{255, 255, 255};
  float originalScale_ = 1;
  mutable Size size_;
};

// Cycles through its sub-items on each activation, then calls its handler; getSelectedIndex() then
// tells which one shows. Only the shown sub-item is a child; all are retained.
class MenuItemToggle : public MenuItem {
 public:
  static MenuItemToggle* create(std::vector<MenuItem*> items, Ref* target, MenuHandler handler);
  static MenuItemToggle* create(std::vector<MenuItem*> items, Callback callback);
  bool initWithItems(std::vector<MenuItem*> items);
  const char* typeName() const override { return "MenuItemToggle"; }

  void addSubItem(MenuItem* item);
  const std::vector<RefPtr<MenuItem>>& getSubItems() const { return items_; }
  void setSelectedIndex(size_t index);
  size_t getSelectedIndex() const { return index_; }
  MenuItem* getSelectedItem() const;

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 public:
  MenuItemToggle() = default;

 private:
  std::vector<RefPtr<MenuItem>> items_;
  size_t index_ = 0;
};

}  // namespace eng

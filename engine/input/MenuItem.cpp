/*
 * Implements the buttons: the base item holds the handler and calls it, and the sprite, label and
 * toggle kinds add looks on top. The creators run an init and then attach a target or a callback,
 * of which an item holds one at a time. Looks follow two flags, enabled_ and selected_, so each
 * override calls the base method to store the flag as well as changing what is shown. Touches
 * reach an item through containsWorldPoint(), selected(), unselected() and activate().
 */
#include "input/MenuItem.h"

#include <utility>

#include "input/HitTest.h"

namespace eng {

namespace {
// Builds an item and runs the given init on it. A failed init releases the first reference, which
// deletes the item; a successful one hands that reference to the autorelease pool, so a caller
// that wants to keep the item must retain it or add it to a parent before the drain.
template <class T, class... Setup>
T* makeItem(bool (T::*init)(Setup...), Setup... args) {
  auto* item = new T();
  if (!(item->*init)(args...)) {
    item->release();
    return nullptr;
  }
  return autoreleased(item);
}
}  // namespace

MenuItem* MenuItem::create() { return createAndInit<MenuItem>(); }

MenuItem* MenuItem::create(Ref* target, MenuHandler handler) {
  MenuItem* item = create();
  if (item) item->setTarget(target, handler);
  return item;
}

MenuItem* MenuItem::create(Callback callback) {
  MenuItem* item = create();
  if (item) item->setCallback(std::move(callback));
  return item;
}

bool MenuItem::init() {
  // Centred, so a position names the item's middle, which the menu's alignment relies on, and
  // scaling grows it evenly on both sides.
  anchor_ = {0.5f, 0.5f};
  return true;
}

void MenuItem::setTarget(Ref* target, MenuHandler handler) {
  target_.reset(target);
  handler_ = handler;
  // activate() looks at callback_ first, so one left over would hide the new target.
  callback_ = nullptr;
}

void MenuItem::setCallback(Callback callback) {
  callback_ = std::move(callback);
  target_.reset();
  handler_ = nullptr;
}

void MenuItem::activate() {
  if (!enabled_) return;
  // The handler may drop the last outside reference to this item.
  RefPtr<MenuItem> keep(this);
  if (callback_) {
    // A copy, so a handler that replaces the callback (or frees the item's owner) runs to its end.
    Callback call = callback_;
    call(this);
    return;
  }
  if (!handler_) return;
  if (Ref* target = target_.lock()) {
    RefPtr<Ref> keepTarget(target);
    (target->*handler_)(this);
  }
}

bool MenuItem::containsWorldPoint(Point world) const {
  return hitsLocalRect(*this, world, getContentSize());
}

// ---------- MenuItemSprite ----------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
  return makeItem<MenuItemSprite, Node*, Node*, Node*>(&MenuItemSprite::initWithNodes, normal,
                                                       selected, disabled);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target,
                                       MenuHandler handler) {
  return create(normal, selected, nullptr, target, handler);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       MenuHandler handler) {
  MenuItemSprite* item = create(normal, selected, disabled);
  if (item) item->setTarget(target, handler);
  return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       Callback callback) {
  MenuItemSprite* item = create(normal, selected, disabled);
  if (item) item->setCallback(std::move(callback));
  return item;
}

bool MenuItemSprite::initWithNodes(Node* normal, Node* selected, Node* disabled) {
  // The normal look is required, since the item takes its size from it; the other two may be null.
  if (!MenuItem::init() || !normal) return false;
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  return true;
}

// Swaps one of the three looks, with the field passed by reference so that the old child can be
// removed and the new one stored in one place. The zero anchor and position lay the image exactly
// over the item's own rectangle, and updateLooks() then hides it if its state isn't the current
// one.
void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
  if (slot == image) return;
  if (slot) removeChild(slot, true);
  slot = image;
  if (image) {
    image->setAnchorPoint({0, 0});
    image->setPosition(Point{0, 0});
    addChild(image);
  }
  updateLooks();
}

void MenuItemSprite::setNormalImage(Node* image) {
  replaceImage(normal_, image);
  if (normal_) setContentSize(normal_->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(selectedImage_, image); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(disabled_, image); }

void MenuItemSprite::updateLooks() {
  // The normal look is the fallback for a missing image. A disabled item never shows the selected
  // look, even while selected_ is set: without a disabled image it shows the normal one.
  Node* shown = normal_;
  if (!enabled_ && disabled_) shown = disabled_;
  if (enabled_ && selected_ && selectedImage_) shown = selectedImage_;
  for (Node* look : {normal_, selectedImage_, disabled_}) {
    if (look) look->setVisible(look == shown);
  }
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateLooks();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateLooks();
}

void MenuItemSprite::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateLooks();
}

// ---------- MenuItemLabel ----------

MenuItemLabel* MenuItemLabel::create(Node* label) {
  return makeItem<MenuItemLabel, Node*>(&MenuItemLabel::initWithLabel, label);
}

MenuItemLabel* MenuItemLabel::create(Node* label, Ref* target, MenuHandler handler) {
  MenuItemLabel* item = create(label);
  if (item) item->setTarget(target, handler);
  return item;
}

MenuItemLabel* MenuItemLabel::create(Node* label, Callback callback) {
  MenuItemLabel* item = create(label);
  if (item) item->setCallback(std::move(callback));
  return item;
}

bool MenuItemLabel::initWithLabel(Node* label) {
  if (!MenuItem::init() || !label) return false;
  setLabel(label);
  return true;
}

void MenuItemLabel::setLabel(Node* label) {
  if (label == label_) return;
  if (label_) removeChild(label_, true);
  label_ = label;
  if (!label_) return;
  label_->setAnchorPoint({0, 0});
  label_->setPosition(Point{0, 0});
  // Remembered so that setEnabled(true) can put the label's own colour back.
  enabledColor_ = label_->getColor();
  addChild(label_);
}

// Reads the label's size afresh on each call. The result is a reference, so it is stored in the
// mutable size_; a later call overwrites what an earlier caller still refers to.
const Size& MenuItemLabel::getContentSize() const {
  size_ = label_ ? label_->getContentSize() : contentSize_;
  return size_;
}

void MenuItemLabel::selected() {
  // A second call while selected would save the enlarged scale as the original: 1 becomes 1.2,
  // then 1.2 would be saved and the item would stay large.
  if (!enabled_ || selected_) return;
  MenuItem::selected();
  originalScale_ = getScale();
  setScale(originalScale_ * 1.2f);
}

void MenuItemLabel::unselected() {
  // Doesn't test enabled_, so an item disabled while selected still shrinks back. One that was
  // never selected keeps its scale, as originalScale_ holds nothing of use yet.
  if (!selected_) return;
  MenuItem::unselected();
  setScale(originalScale_);
}

void MenuItemLabel::setEnabled(bool enabled) {
  if (enabled_ != enabled && label_) label_->setColor(enabled ? enabledColor_ : disabledColor_);
  MenuItem::setEnabled(enabled);
}

// ---------- MenuItemToggle ----------

MenuItemToggle* MenuItemToggle::create(std::vector<MenuItem*> items, Ref* target,
                                       MenuHandler handler) {
  MenuItemToggle* item = makeItem<MenuItemToggle, std::vector<MenuItem*>>(
      &MenuItemToggle::initWithItems, std::move(items));
  if (item) item->setTarget(target, handler);
  return item;
}

MenuItemToggle* MenuItemToggle::create(std::vector<MenuItem*> items, Callback callback) {
  MenuItemToggle* item = makeItem<MenuItemToggle, std::vector<MenuItem*>>(
      &MenuItemToggle::initWithItems, std::move(items));
  if (item) item->setCallback(std::move(callback));
  return item;
}

bool MenuItemToggle::initWithItems(std::vector<MenuItem*> items) {
  if (!MenuItem::init()) return false;
  for (MenuItem* item : items) addSubItem(item);
  return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
  if (!item) return;
  items_.emplace_back(item);
  // The first sub-item is shown at once; later ones are only retained until their turn comes.
  if (items_.size() == 1) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
  return index_ < items_.size() ? items_[index_].get() : nullptr;
}

void MenuItemToggle::setSelectedIndex(size_t index) {
  if (index >= items_.size()) return;
  // items_ still holds a reference, so the old sub-item outlives its removal. The parent test
  // covers the first call, when index_ already names a sub-item that was never added.
  if (MenuItem* old = getSelectedItem(); old && old->getParent() == this) removeChild(old, false);
  index_ = index;
  MenuItem* shown = items_[index_].get();
  shown->setAnchorPoint({0, 0});
  shown->setPosition(Point{0, 0});
  addChild(shown);
  setContentSize(shown->getContentSize());
}

void MenuItemToggle::activate() {
  if (!enabled_) return;
  RefPtr<MenuItem> keep(this);
  // Wraps round: with three sub-items, index 2 goes to 0. The switch comes before the handler
  // runs, so the handler reads the new index.
  if (!items_.empty()) setSelectedIndex((index_ + 1) % items_.size());
  MenuItem::activate();
}

void MenuItemToggle::selected() {
  MenuItem::selected();
  if (MenuItem* shown = getSelectedItem()) shown->selected();
}

// Menu unselects an item before activating it, so this normally reaches the sub-item that
// selected() marked, before activate() moves on to the next.
void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* shown = getSelectedItem()) shown->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  // Hidden sub-items are updated too, so whichever is shown next already has the right look.
  for (auto& item : items_) item->setEnabled(enabled);
}

}  // namespace eng

/*
 * Keeps a line of text, shows it or the placeholder through a child label, and turns a tap into an
 * edit. A touch that ends inside the box reaches beginEditing, which ends another box's edit and
 * takes the shared g_focused. While editing_ is set, insertText and deleteBackward change the
 * text, refresh the label and tell the delegate. An edit ends through finishEditing, which gives
 * up the focus before it calls the delegate.
 */
#include "ui/EditBox.h"

#include "Engine.h"
#include "input/HitTest.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"
#include "scene/Director.h"

namespace eng {

namespace {
EditBox* g_focused = nullptr;  // cleared by the box itself when it ends or dies
bool g_hookAdded = false;

void setFocused(EditBox* box) {
  // The hook is added once, at the first focus change, so later ones do not pile up more.
  if (!g_hookAdded) {
    g_hookAdded = true;
    addResetHook([] { g_focused = nullptr; });
  }
  g_focused = box;
}

// UTF-8 continuation bytes start with the bits 10: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3
// gives 0xC0.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string cutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[maxBytes] is in range because the text is longer than the limit. For the bytes 61 C3 A9
  // and a limit of 2, end starts on A9, steps back to C3 at 1, and "a" is returned.
  size_t end = maxBytes;
  // Back to the start of the character the limit falls in (or just after).
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

EditBox* EditBox::create(Size size, NineSliceSprite* background) {
  auto* box = new EditBox();
  if (!box->initWithSize(size, background)) {
    box->release();
    return nullptr;
  }
  return autoreleased(box);
}

EditBox::~EditBox() {
  if (g_focused == this) g_focused = nullptr;
}

bool EditBox::initWithSize(Size size, NineSliceSprite* background) {
  if (!Layer::init()) return false;
  ignoreAnchor_ = false;
  anchor_ = {0.5f, 0.5f};
  touchEnabled_ = true;
  touchPriority_ = 0;
  if (background) {
    background_ = background;
    background_->setAnchorPoint({0, 0});
    background_->setPosition(Point{0, 0});
    addChild(background_, -1);
  }
  // Comes after the background is stored, because setContentSize is what stretches it.
  setContentSize(size);
  return true;
}

void EditBox::setContentSize(const Size& size) {
  Layer::setContentSize(size);
  if (background_) background_->setPreferredSize(size);
  if (label_) label_->setPosition(Point{kTextMargin, size.height / 2});
}

bool EditBox::setFont(const std::string& fntFile) {
  if (label_) {
    if (!label_->setFntFile(fntFile)) return false;
    refreshLabel();
    return true;
  }
  BitmapFontLabel* label = BitmapFontLabel::create("", fntFile);
  if (!label) return false;
  label_ = label;
  label_->setAnchorPoint({0, 0.5f});
  label_->setPosition(Point{kTextMargin, contentSize_.height / 2});
  addChild(label_, 1);
  refreshLabel();
  return true;
}

void EditBox::refreshLabel() {
  if (!label_) return;
  const bool showPlaceholder = text_.empty();
  label_->setString(showPlaceholder ? placeholder_ : text_);
  label_->setColor(showPlaceholder ? placeholderColor_ : fontColor_);
}

void EditBox::setText(const std::string& text) {
  text_ = maxLength_ > 0 ? cutUtf8(text, maxLength_) : text;
  refreshLabel();
}

void EditBox::setPlaceHolder(const std::string& text) {
  placeholder_ = text;
  refreshLabel();
}

void EditBox::setFontColor(const Color3B& color) {
  fontColor_ = color;
  refreshLabel();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
  placeholderColor_ = color;
  refreshLabel();
}

void EditBox::setMaxLength(size_t bytes) { maxLength_ = bytes; }

EditBox* EditBox::focused() { return g_focused; }

void EditBox::beginEditing() {
  if (editing_) return;
  if (g_focused && g_focused != this) g_focused->endEditing();
  RefPtr<EditBox> keep(this);
  editing_ = true;
  setFocused(this);
  if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::finishEditing(bool withReturn) {
  if (!editing_) return;
  // A delegate may release the box in a callback, so a reference is held until both calls are
  // done. Clearing editing_ before them makes a nested endEditing or pressReturn return at once.
  RefPtr<EditBox> keep(this);
  editing_ = false;
  if (g_focused == this) g_focused = nullptr;
  if (delegate_) delegate_->editBoxEditingDidEnd(this);
  if (withReturn && delegate_) delegate_->editBoxReturn(this);
}

void EditBox::endEditing() { finishEditing(false); }
void EditBox::pressReturn() { finishEditing(true); }

bool EditBox::insertText(const std::string& utf8) {
  if (!editing_) return false;
  RefPtr<EditBox> keep(this);
  const size_t lineBreak = utf8.find_first_of("\r\n");
  // Without a line break the whole input is taken. "ab\r\ncd" appends "ab" and presses return;
  // "cd" is dropped.
  const std::string typed = utf8.substr(0, lineBreak);
  if (!typed.empty()) {
    const std::string before = text_;
    setText(text_ + typed);
    // At the limit the cut can leave the text as it was, and then the delegate is not told.
    if (text_ != before && delegate_) delegate_->editBoxTextChanged(this, text_);
  }
  if (lineBreak != std::string::npos) pressReturn();
  return true;
}

void EditBox::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  // For the bytes 61 C3 A9, end goes from 2 to 1, so both bytes of the last character are erased.
  size_t end = text_.size() - 1;
  while (end > 0 && isContinuation(static_cast<unsigned char>(text_[end]))) --end;
  text_.erase(end);
  refreshLabel();
  if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

bool EditBox::contains(Point world) const { return hitsLocalRect(*this, world, contentSize_); }

void EditBox::registerWithTouchDispatcher() {
  Director::shared()->getTouchDispatcher()->addTargetedDelegate(
      static_cast<TargetedTouchDelegate*>(this), touchPriority_, true);
  registered_ = true;
}

bool EditBox::onTouchBegan(Touch* touch, Event* event) {
  (void)event;
  return isVisibleInWorld() && contains(touch->getLocation());
}

void EditBox::onTouchEnded(Touch* touch, Event* event) {
  (void)event;
  if (contains(touch->getLocation())) beginEditing();
}

void EditBox::onExit() {
  // Gives up the focus before the box leaves the scene; the delegate hears the end but no return.
  endEditing();
  Layer::onExit();
}

}  // namespace eng

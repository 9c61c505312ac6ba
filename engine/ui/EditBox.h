// A one-line text field on an optional nine-slice background. A tap on it starts an edit (one box
// at a time holds the keyboard focus); typed text then goes to the focused box through insertText,
// which a keyboard front end or a test calls, and pressReturn ends the edit. The text never exceeds
// the maximum length in bytes and is never cut inside a UTF-8 character. Engine thread only; the
// delegate is borrowed; the background and label are children.
#pragma once

#include <string>

#include "scene/Layer.h"

namespace eng {

class BitmapFontLabel;
class EditBox;
class NineSliceSprite;

enum class EditBoxInputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
enum class KeyboardReturnType { Default, Done, Send, Search, Go };

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
  virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
  virtual void editBoxTextChanged(EditBox* box, const std::string& text) { (void)box, (void)text; }
  virtual void editBoxReturn(EditBox* box) = 0;
};

// The longest prefix of `text` of at most `maxBytes` bytes that ends between UTF-8 characters.
std::string cutUtf8(const std::string& text, size_t maxBytes);

class EditBox : public Layer {
 public:
  // Inner margin of the text from the box's left edge, in points.
  static constexpr float kTextMargin = 5;

  // `background` (may be null) is stretched to the size. Touch enabled at priority 0, swallowing.
  static EditBox* create(Size size, NineSliceSprite* background);
  bool initWithSize(Size size, NineSliceSprite* background);
  ~EditBox() override;
  const char* typeName() const override { return "EditBox"; }

  // Code's own changes: cut to the maximum length, no delegate call.
  void setText(const std::string& text);
  const std::string& getText() const { return text_; }
  void setPlaceHolder(const std::string& text);
  const std::string& getPlaceHolder() const { return placeholder_; }
  // Without a font the text is kept but not drawn. False (and unchanged) when the font cannot load.
  bool setFont(const std::string& fntFile);
  void setFontColor(const Color3B& color);
  const Color3B& getFontColor() const { return fontColor_; }
  void setPlaceholderFontColor(const Color3B& color);
  // Bytes; 0 means no limit.
  void setMaxLength(size_t bytes);
  size_t getMaxLength() const { return maxLength_; }
  void setInputMode(EditBoxInputMode mode) { inputMode_ = mode; }
  EditBoxInputMode getInputMode() const { return inputMode_; }
  void setReturnType(KeyboardReturnType type) { returnType_ = type; }
  KeyboardReturnType getReturnType() const { return returnType_; }
  void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
  EditBoxDelegate* getDelegate() const { return delegate_; }
  NineSliceSprite* getBackground() const { return background_; }
  // What the box shows: the text, or the placeholder while the text is empty.
  BitmapFontLabel* getLabel() const { return label_; }

  // The edit cycle. Starting takes the focus from another box (which ends its edit first).
  void beginEditing();
  void endEditing();  // ends without a return
  bool isEditing() const { return editing_; }
  // Typing into the box while it edits: appended, cut to the limit; a line break presses return.
  // False when the box is not editing.
  bool insertText(const std::string& utf8);
  void deleteBackward();  // the last character
  void pressReturn();
  // The box holding the keyboard focus, or null.
  static EditBox* focused();

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onExit() override;
  void setContentSize(const Size& size) override;

 public:
  EditBox() = default;

 private:
  bool contains(Point world) const;
  void refreshLabel();
  void finishEditing(bool withReturn);

  std::string text_;
  std::string placeholder_;
  Color3B fontColor_{255, 255, 255};
  Color3B placeholderColor_{128, 128, 128};
  size_t maxLength_ = 0;
  EditBoxInputMode inputMode_ = EditBoxInputMode::SingleLine;
  KeyboardReturnType returnType_ = KeyboardReturnType::Default;
  EditBoxDelegate* delegate_ = nullptr;
  NineSliceSprite* background_ = nullptr;
  BitmapFontLabel* label_ = nullptr;
  bool editing_ = false;
};

}  // namespace eng

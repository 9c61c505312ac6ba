/*
 * Builds message popups sized to their text and handles the button that leads back to the lobby.
 * Both public show methods go through show(), which finds the top-most node of the screen, fits
 * label and frame, and attaches the popup there. The variant with a return button first records
 * its context and task name in the shared instance, and a press ends in menuClickCallback, which
 * posts the error and removes the popup. The shared fields describe the latest such request, so
 * each button also carries its own task name.
 */
#include "MessagePopup.h"

#include <algorithm>

#include "CCLayerEx.h"
#include "render/BitmapFontLabel.h"

namespace {

const char* const kFont = "rockwell_text_40.fnt";

// The popup's own task name, carried by its "Back To Lobby" button.
class PopupTask : public eng::Ref {
 public:
  static PopupTask* create(std::string name) {
    auto* t = new PopupTask();
    t->name = std::move(name);
    return eng::autoreleased(t);
  }
  std::string name;
};

}  // namespace

MessagePopup* MessagePopup::sharedMessagePopup() { return SharedInstance<MessagePopup>::get(); }

eng::Node* MessagePopup::getTopMostContext(eng::Node* node) {
  // Guarantees a parent for the loop below, whose steps keep that true. In a chain scene, layer,
  // panel, button, starting at the button returns the layer; starting at the scene returns the
  // scene itself.
  if (!node || !node->getParent()) return node;
  while (node->getParent()->getParent()) node = node->getParent();
  return node;
}

// Leaves context and taskName alone, so the getters still describe the last data-error popup.
CCLayerEx* MessagePopup::showErrorMessagePopup(eng::Node* node, const std::string& message) {
  return show(node, message, false, "");
}

CCLayerEx* MessagePopup::showErrorMessagePopupWithReturn(eng::Node* node, const std::string& task,
                                                         const std::string& message) {
  // Recorded before show() runs, so both fields change even when no popup can be made. The context
  // is a weak reference and does not keep the screen alive.
  context.reset(getTopMostContext(node));
  taskName = task;
  return show(node, message, true, task);
}

CCLayerEx* MessagePopup::show(eng::Node* node, const std::string& message, bool withReturn,
                              const std::string& task) {
  eng::Node* ctx = getTopMostContext(node);
  if (!ctx) {
    eng::log("MessagePopup - no screen to show the message on");
    return nullptr;
  }
  const eng::Size win = eng::Director::shared()->getWinSize();
  CCLayerEx* popup = CCLayerEx::create(ctx, eng::Color4B{80, 80, 80, 230}, kPriority);
  popup->setContentSize(eng::Size{1100, 680});

  eng::Node* label = eng::BitmapFontLabel::create(message, kFont);
  if (!label) label = eng::Node::create();  // the popup still works without its font
  label->setScale(1);
  // Anchored at its top left corner, so the position set later places that corner and the text
  // extends right and down from it.
  label->setAnchorPoint(eng::Point{0, 1});
  const float labelWidth = label->getContentSize().width;
  float shownWidth = labelWidth, shownHeight = label->getContentSize().height;
  // The limit is the 1100 maximum width less a margin of 40 on each side. A label of 2040 by 200
  // gets scale 0.5 and counts as 1020 by 100 below.
  if (labelWidth > 1100 - 80) {
    const float scale = (1100 - 80) / labelWidth;
    label->setScale(scale);
    shownWidth = 1100 - 80;  // exactly, whatever the rounding of the scale
    shownHeight *= scale;
  }

  float width = 1100, height = 680;
  // Shrinks the frame to the text plus margins, but not below 640 by 180. A text of 300 by 100
  // gives a width of 640, since 380 is too small, and a height of 220, or 260 with the return
  // button, which needs a taller strip at the bottom.
  if (shownWidth < 1100 - 80) width = std::max(640, static_cast<int>(shownWidth + 80));
  if (shownHeight < 680 - 80)
    height = std::max(180, static_cast<int>(shownHeight + 80 + (withReturn ? 80 : 40)));
  popup->setContentSize(eng::Size{width, height});
  popup->setPosition((win.width - width) / 2, (win.height - height) / 2);

  popup->dimBackground(150);
  popup->setBorder("system_frame.png", 34, 7);
  popup->setTag(kPopupTag);
  if (!withReturn) popup->setCloseButton(40, 40, CCLayerEx::kCloseButtonTag, nullptr, nullptr);
  label->setPosition(40, height - 40);
  popup->addChild(label);
  ctx->addChild(popup, 100);

  if (withReturn) {
    // The button's target is this shared instance, which is never freed, so a press cannot reach a
    // destroyed object.
    eng::MenuItemImage* button = eng::MenuItemImage::create(
        "button.png", "button_h.png", this, eng::menuSelector(&MessagePopup::menuClickCallback));
    if (button) {
      button->setPosition(width / 2, 40);
      button->setAnchorPoint(eng::Point{0.5f, 0});
      button->setScale(2.5f, 2);
      button->setTag(kBackToLobbyTag);
      button->setUserObject(PopupTask::create(task));
      if (eng::BitmapFontLabel* text = eng::BitmapFontLabel::create("Back To Lobby", kFont)) {
        // The button's own scale applies to its children as well, so the text ends up at 2.5 *
        // 0.35 = 0.875 by 2 * 0.45 = 0.9 and is not visibly stretched.
        text->setScale(0.35f, 0.45f);
        text->setPosition(button->getContentSize().width / 2, button->getContentSize().height / 2);
        button->addChild(text);
      }
      // Being below the popup in the node tree is what lets menuClickCallback find the popup by
      // walking up from the button.
      popup->getMenu()->addChild(button);
    }
  }
  return popup;
}

void MessagePopup::menuClickCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  if (!button || button->getTag() != kBackToLobbyTag) return;
  // The button's task takes precedence because a later popup may have overwritten taskName, which
  // serves as the fallback when the button carries none.
  const auto* task = dynamic_cast<const PopupTask*>(button->getUserObject());
  // The popup that holds this very button: observers may tear the screen down while the post runs.
  eng::Node* owner = button->getParent();
  while (owner && !dynamic_cast<CCLayerEx*>(owner)) owner = owner->getParent();
  // A strong reference, taken before the post, so the popup can still be removed afterwards even
  // if an observer has released the screen.
  eng::RefPtr<eng::Node> popup(owner);
  const std::string text = (task ? task->name : taskName) + "|Server data error";
  eng::NotificationCenter::shared()->postText("critical_error", text);
  if (popup) popup->removeFromParent(true);
}

/*
 * Builds a popup layer that takes touches, decorates it and carries out its closing. Creation
 * colours the layer, remembers the parent and then runs the virtual init, where a negative
 * priority makes the menu. A close button hangs in that menu, and its click leads to the removal
 * of the layer and then to the stored callback. Frame, dimming and button are placed from the size
 * or position at the time of the call, so the layer must be sized and placed first.
 */
#include "CCLayerEx.h"

#include "render/Sprite.h"

CCLayerEx* CCLayerEx::create(eng::Node* parent, const eng::Color4B& color, int touchPriority) {
  return createAs<CCLayerEx>(parent, color, touchPriority);
}

CCLayerEx* CCLayerEx::create(int touchPriority) {
  return createAs<CCLayerEx>(nullptr, eng::Color4B{255, 255, 255, 255}, touchPriority);
}

bool CCLayerEx::initLayerEx(eng::Node* parent, const eng::Color4B& color, int priority) {
  if (!initWithColor(color)) return false;
  // Set before init, so that a popup's override can already use getParentNode.
  parentNode.reset(parent);
  return init(priority);
}

bool CCLayerEx::init(int priority) {
  if (!eng::Layer::init()) return false;
  closeTag = 0;
  closeTarget.reset();
  closeSelector = nullptr;
  borderFrame.reset();
  touchPriority = priority;
  if (priority < 0) {
    setTouchPriority(priority);
    setTouchEnabled(true);
    menu = eng::Menu::create();
    menu->setPosition(0, 0);
    menu->setTouchPriority(priority);
    addChild(menu, 100);
  }
  return true;
}

bool CCLayerEx::onTouchBegan(eng::Touch*, eng::Event*) { return true; }
void CCLayerEx::onTouchMoved(eng::Touch*, eng::Event*) {}
void CCLayerEx::onTouchEnded(eng::Touch*, eng::Event*) {}
void CCLayerEx::scrollViewDidScroll(eng::ScrollView*) {}
void CCLayerEx::scrollViewDidZoom(eng::ScrollView*) {}

eng::Node* CCLayerEx::setBorder(const std::string& file, float capInset, float padding) {
  const float w = getContentSize().width, h = getContentSize().height;
  eng::Node* container = eng::Node::create();
  container->setPosition(w / 2, h / 2);
  addChild(container);
  // Loaded only to learn the picture's size, which the nine-slice rectangles need. If it fails,
  // the caller still gets the container, without a frame.
  eng::Sprite* probe = eng::Sprite::create(file);
  if (!probe) return container;
  const float iw = probe->getContentSize().width, ih = probe->getContentSize().height;
  eng::NineSliceSprite* frame = eng::NineSliceSprite::create(
      file, eng::Rect{0, 0, iw, ih},
      eng::Rect{capInset, capInset, iw - 2 * capInset, ih - 2 * capInset});
  if (!frame) return container;
  frame->setPreferredSize(eng::Size{w + 2 * padding, h + 2 * padding});
  frame->setAnchorPoint(eng::Point{0, 0});
  frame->setTag(kBorderTag);
  // Relative to the container at the layer's centre: with a width of 200 and a padding of 10, the
  // frame starts at -110, which is -10 in the layer, and is 220 wide.
  frame->setPosition(-w / 2 - padding, -h / 2 - padding);
  container->addChild(frame);
  borderFrame.reset(frame);
  return container;
}

void CCLayerEx::dimBackground(int opacity) {
  const eng::Size win = eng::Director::shared()->getWinSize();
  eng::ColorLayer* dim = eng::ColorLayer::create(
      eng::Color4B{0, 0, 0, static_cast<uint8_t>(opacity)}, win.width, win.height);
  // Undoes the layer's own offset: for a layer at (120, 80) the dimming sits at (-120, -80).
  dim->setPosition(-getPosition().x, -getPosition().y);
  addChild(dim, -1);
}

eng::MenuItem* CCLayerEx::setCloseButton(float dx, float dy, int tag, eng::Ref* target,
                                         eng::MenuHandler selector) {
  if (!menu) {
    eng::log("CCLayerEx - a close button needs a negative touch priority (tag %d)", tag);
    return nullptr;
  }
  // There is one close record per layer: a second call replaces it, and an earlier button with a
  // different tag then no longer closes the layer.
  closeTag = tag;
  closeTarget.reset(target);
  closeSelector = selector;
  eng::MenuItemImage* button = eng::MenuItemImage::create(
      "close.png", "close-h.png", this, eng::menuSelector(&CCLayerEx::menuClickCallback));
  if (!button) return nullptr;
  button->setScale(0.9f);
  button->setTag(tag);
  const eng::Size s = getContentSize();
  button->setPosition(s.width - 47 - 10 + dx, s.height - 47 - 10 + dy);
  menu->addChild(button, 101);
  return button;
}

void CCLayerEx::menuClickCallback(eng::Ref* sender) {
  auto* node = dynamic_cast<eng::Node*>(sender);
  if (!node || node->getTag() != closeTag) return;
  // Taken before the removal: the layer may be freed by it.
  eng::RefPtr<eng::Ref> target(closeTarget.lock());
  const eng::MenuHandler selector = closeSelector;
  // Holds the layer until this function returns, since the removal may drop the last other
  // reference while the sender is still to be passed on.
  eng::RefPtr<CCLayerEx> self(this);
  if (eng::Node* parent = parentNode.lock()) {
    parent->removeChild(this, true);
  } else {
    removeFromParent(true);
  }
  // A target that has died in the meantime is skipped; the layer is closed all the same.
  if (target && selector) (target.get()->*selector)(sender);
}

// CCLayerEx: the base of every popup and overlay of the game. A coloured layer that, given a
// negative touch priority, claims and swallows every touch at that priority while its own menu, at
// the same priority and registered after it, still serves its buttons first. It can dim the screen
// behind it, frame itself with a nine-slice picture and carry a close button that removes it from
// the parent given at creation. It owns its children only; the parent node and the close target are
// watched, never kept alive. Engine thread only.
#pragma once

#include <string>

#include "eng.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "render/NineSliceSprite.h"
#include "ui/ScrollView.h"

class CCLayerEx : public eng::ColorLayer, public eng::ScrollViewDelegate {
 public:
  static constexpr int kBorderTag = 5501;
  static constexpr int kCloseButtonTag = 20001;  // the tag popups give their close buttons

  // Not attached: the caller sizes and places it, then adds it to a node (usually the same parent).
  static CCLayerEx* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  // No parent node, opaque white.
  static CCLayerEx* create(int touchPriority);
  // For popups built on this layer: a T made with the same steps as create().
  template <class T>
  static T* createAs(eng::Node* parent, const eng::Color4B& color, int touchPriority) {
    T* layer = new T();
    if (!layer->initLayerEx(parent, color, touchPriority)) {
      layer->release();
      return nullptr;
    }
    return eng::autoreleased(layer);
  }

  // The initialisation with the touch priority; popups override it and run this one first. A
  // negative priority turns touches on and makes the menu; 0 or more leaves the layer touch-less.
  virtual bool init(int priority);
  using eng::ColorLayer::init;

  bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;  // claims every touch
  void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
  void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
  void scrollViewDidScroll(eng::ScrollView* view) override;
  void scrollViewDidZoom(eng::ScrollView* view) override;

  // A nine-slice frame around the current content size, `padding` points beyond it on every side;
  // returns the container node it sits in (drawn below content added later).
  eng::Node* setBorder(const std::string& file, float capInset, float padding);
  eng::NineSliceSprite* getBorderFrame() const { return borderFrame.lock(); }
  // A black full-screen layer behind the popup, for its current position.
  void dimBackground(int opacity);
  // "close.png" / "close-h.png" in the layer's menu, 57 points in from the top-right corner of the
  // current content size plus (dx, dy). Null when the layer has no menu (priority 0 or more).
  eng::MenuItem* setCloseButton(float dx, float dy, int tag, eng::Ref* target,
                                eng::MenuHandler selector);
  // The close button's handler (popups' own handlers pass their clicks on to it): a sender with the
  // close tag removes the layer from its parent node, then calls the close callback.
  void menuClickCallback(eng::Ref* sender);

  eng::Menu* getMenu() const { return menu; }
  eng::Node* getParentNode() const { return parentNode.lock(); }
  const char* typeName() const override { return "CCLayerEx"; }

 public:
  CCLayerEx() = default;

 protected:
  bool initLayerEx(eng::Node* parent, const eng::Color4B& color, int priority);

  eng::WeakRef<eng::Node> parentNode;
  eng::WeakRef<eng::NineSliceSprite> borderFrame;
  eng::Menu* menu = nullptr;  // a child
  int touchPriority = 0;
  int closeTag = 0;
  eng::WeakRef<eng::Ref> closeTarget;
  eng::MenuHandler closeSelector = nullptr;
};

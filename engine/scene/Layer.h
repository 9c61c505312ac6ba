// Scene, Layer and ColorLayer. A scene and a layer fill the design size, position from their
// bottom-left corner and scale or rotate about their centre. A touch-enabled layer registers its
// delegate when it enters the stage, before its children enter, so a child menu at the same
// priority (registered later) is served before the layer itself; it unregisters on exit.
#pragma once

#include "scene/Node.h"
#include "scene/TouchDispatcher.h"

namespace eng {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
  const char* typeName() const override { return "Scene"; }

 public:
  Scene() = default;
};

enum class TouchMode { AllAtOnce, OneByOne };

class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate {
 public:
  static Layer* create();
  bool init() override;
  const char* typeName() const override { return "Layer"; }

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setTouchPriority(int priority);  // re-registers when enabled and on stage
  int getTouchPriority() const { return touchPriority_; }
  void setTouchMode(TouchMode mode);
  TouchMode getTouchMode() const { return touchMode_; }
  // Default: targeted at the layer's priority, swallowing; all-at-once in that mode.
  virtual void registerWithTouchDispatcher();
  void unregisterFromTouchDispatcher();

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onEnter() override;
  void onExit() override;

 public:
  Layer() = default;

 protected:
  bool touchEnabled_ = false;
  int touchPriority_ = 0;
  TouchMode touchMode_ = TouchMode::OneByOne;
  bool registered_ = false;
};

class ColorLayer : public Layer {
 public:
  static ColorLayer* create();
  static ColorLayer* create(const Color4B& color);
  static ColorLayer* create(const Color4B& color, float width, float height);
  bool init() override;
  virtual bool initWithColor(const Color4B& color);
  virtual bool initWithColor(const Color4B& color, float width, float height);
  const char* typeName() const override { return "ColorLayer"; }
  void changeWidth(float w) { setContentSize({w, contentSize_.height}); }
  void changeHeight(float h) { setContentSize({contentSize_.width, h}); }
  // A filled rectangle of the content size in the displayed colour and opacity.
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 public:
  ColorLayer() = default;
};

}  // namespace eng

/*
 * Sizes scenes and layers to the design size and keeps each layer's entry in the touch dispatcher
 * in step with its enabled flag, priority, mode and stage state. The setters only record a value
 * while the layer is off stage or touch is disabled; onEnter then registers with whatever was
 * recorded, and onExit removes the entry. ColorLayer's creators all lead to the sized
 * initWithColor, which runs the plain layer setup before putting its own colour and size over it.
 */
#include "scene/Layer.h"

#include "scene/Director.h"
#include "scene/Renderer.h"

namespace eng {

Scene* Scene::create() { return createAndInit<Scene>(); }

bool Scene::init() {
  ignoreAnchor_ = true;
  anchor_ = {0.5f, 0.5f};
  // The size is copied here, so a later setDesignSize does not resize scenes that already exist.
  contentSize_ = Director::shared()->getWinSize();
  return true;
}

Layer* Layer::create() { return createAndInit<Layer>(); }

bool Layer::init() {
  ignoreAnchor_ = true;
  anchor_ = {0.5f, 0.5f};
  contentSize_ = Director::shared()->getWinSize();
  return true;
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  if (!onStage_) return;
  if (enabled) {
    registerWithTouchDispatcher();
  } else {
    unregisterFromTouchDispatcher();
  }
}

void Layer::setTouchPriority(int priority) {
  if (touchPriority_ == priority) return;
  touchPriority_ = priority;
  if (!touchEnabled_ || !onStage_) return;
  // Moving the existing entry (not removing and re-adding it) keeps the layer hearing the touch
  // being dispatched right now; the move itself waits for the end of that dispatch.
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  // The key is an untyped address, and the two delegate bases sit at different addresses inside
  // the layer. It must therefore come from the same cast that was used to register in the current
  // mode.
  const void* key = static_cast<TargetedTouchDelegate*>(this);
  if (touchMode_ == TouchMode::AllAtOnce) key = static_cast<StandardTouchDelegate*>(this);
  if (registered_ && d->isRegistered(key)) {
    d->setPriority(priority, key);
  } else {
    registerWithTouchDispatcher();
  }
}

void Layer::setTouchMode(TouchMode mode) {
  if (touchMode_ == mode) return;
  touchMode_ = mode;
  if (touchEnabled_ && onStage_) {
    // The mode has already changed here, which is harmless because unregistering removes the
    // entries of both delegate kinds.
    unregisterFromTouchDispatcher();
    registerWithTouchDispatcher();
  }
}

void Layer::registerWithTouchDispatcher() {
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  if (touchMode_ == TouchMode::AllAtOnce) {
    d->addStandardDelegate(static_cast<StandardTouchDelegate*>(this), touchPriority_);
  } else {
    d->addTargetedDelegate(static_cast<TargetedTouchDelegate*>(this), touchPriority_, true);
  }
  registered_ = true;
}

void Layer::unregisterFromTouchDispatcher() {
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  d->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
  d->removeDelegate(static_cast<StandardTouchDelegate*>(this));
  registered_ = false;
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
  (void)touch;
  (void)event;
  return true;
}

void Layer::onEnter() {
  if (touchEnabled_) registerWithTouchDispatcher();
  Node::onEnter();
}

void Layer::onExit() {
  // Either flag is enough: an override of registerWithTouchDispatcher may leave registered_ false,
  // and a direct call may register a layer whose touch is disabled.
  if (touchEnabled_ || registered_) unregisterFromTouchDispatcher();
  Node::onExit();
}

ColorLayer* ColorLayer::create() { return createAndInit<ColorLayer>(); }

ColorLayer* ColorLayer::create(const Color4B& color) {
  auto* layer = new ColorLayer();
  if (!layer->initWithColor(color)) {
    layer->release();
    return nullptr;
  }
  return autoreleased(layer);
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
  auto* layer = new ColorLayer();
  if (!layer->initWithColor(color, width, height)) {
    layer->release();
    return nullptr;
  }
  return autoreleased(layer);
}

bool ColorLayer::init() { return initWithColor(Color4B{0, 0, 0, 0}); }

bool ColorLayer::initWithColor(const Color4B& color) {
  const Size s = Director::shared()->getWinSize();
  return initWithColor(color, s.width, s.height);
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
  // The call is qualified on purpose: a virtual init() would reach ColorLayer::init, which calls
  // back into initWithColor without end. It must also come before the size below, since it sets
  // the design size.
  if (!Layer::init()) return false;
  color_ = displayedColor_ = {color.r, color.g, color.b};
  opacity_ = displayedOpacity_ = color.a;
  contentSize_ = {width, height};
  return true;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  // A layer from create() without arguments has alpha 0, so it issues no draw call until its
  // opacity is raised.
  if (displayedOpacity_ == 0) return;
  const Color4B c{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
  renderer.fillRect(nodeToWorld, Rect{0, 0, contentSize_.width, contentSize_.height}, c);
}

}  // namespace eng

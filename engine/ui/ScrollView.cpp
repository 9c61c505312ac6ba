/*
 * Scrolls a container node by changing its position, which is the content offset. Drags, glides
 * and timed moves all end in moveContainerTo, which sets the position and calls didScroll. A
 * released drag runs glideStep once per scheduled call until the speed dies down, then
 * relocateContainer eases the container back inside its limits through animateStep. The two
 * scheduled steps have their own keys and flags, and a new touch stops both.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "input/HitTest.h"
#include "scene/Director.h"
#include "scene/Renderer.h"

namespace eng {

namespace {
const char* const kGlideKey = "scrollview.glide";
const char* const kAnimateKey = "scrollview.animate";
}  // namespace

ScrollView* ScrollView::create(Size viewSize, Node* container) {
  auto* view = new ScrollView();
  if (!view->initWithViewSize(viewSize, container)) {
    view->release();
    return nullptr;
  }
  return autoreleased(view);
}

bool ScrollView::initWithViewSize(Size viewSize, Node* container) {
  if (!Layer::init()) return false;
  setViewSize(viewSize);
  if (!container) {
    container = Node::create();
    container->setContentSize(viewSize);
  }
  setContainer(container);
  touchEnabled_ = true;
  touchPriority_ = 0;
  return true;
}

void ScrollView::setViewSize(Size size) {
  viewSize_ = size;
  contentSize_ = size;
}

void ScrollView::setContainer(Node* container) {
  // Null is ignored, so a view that has a container keeps one; setting the same node again does
  // not reset its offset.
  if (!container || container == container_) return;
  if (container_) removeChild(container_, true);
  container_ = container;
  container_->setIgnoreAnchorPointForPosition(false);
  // With the anchor at the lower left corner, the node's position is the scroll offset itself, as
  // the limits below assume.
  container_->setAnchorPoint({0, 0});
  container_->setPosition(Point{0, 0});
  addChild(container_);
}

void ScrollView::setContainerSize(Size size) {
  if (container_) container_->setContentSize(size);
}

Size ScrollView::getContainerSize() const {
  return container_ ? container_->getContentSize() : Size{};
}

Point ScrollView::getContentOffset() const {
  return container_ ? container_->getPosition() : Point{};
}

Point ScrollView::minContainerOffset() const {
  if (!container_) return {};
  const Size c = container_->getContentSize();
  // A container 300 wide at scale 2 in a view 100 wide gives 100 - 600 = -500.
  return {viewSize_.width - c.width * container_->getScaleX(),
          viewSize_.height - c.height * container_->getScaleY()};
}

Point ScrollView::maxContainerOffset() const { return {0, 0}; }

// With a view 100 by 100 and a container 300 by 60, lo is (-200, 40): x may run from -200 to 0,
// while y is pinned to 40, which puts the container's top at 100. The min and max also keep the
// bounds in order, as std::clamp requires.
Point ScrollView::clampOffset(Point offset) const {
  const Point lo = minContainerOffset(), hi = maxContainerOffset();
  // A container smaller than the view rests at the view's left and top edges.
  offset.x = std::clamp(offset.x, std::min(lo.x, hi.x), hi.x);
  offset.y = std::clamp(offset.y, lo.y, std::max(lo.y, hi.y));
  return offset;
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!bounceable_) offset = clampOffset(offset);
  if (animated) {
    setContentOffsetInDuration(offset, kBounceDuration);
    return;
  }
  // A direct move ends a running animation, which would otherwise pull the container back to its
  // own path at the next step.
  if (animating_) {
    animating_ = false;
    unschedule(kAnimateKey);
  }
  moveContainerTo(offset);
}

void ScrollView::setContentOffsetInDuration(Point offset, float seconds) {
  if (!container_) return;
  // Handled as a direct move, which also keeps animateStep from dividing by zero.
  if (seconds <= 0) {
    setContentOffset(offset, false);
    return;
  }
  animating_ = true;
  animFrom_ = getContentOffset();
  animTo_ = offset;
  animElapsed_ = 0;
  animDuration_ = seconds;
  schedule([this](float dt) { animateStep(dt); }, kAnimateKey);
}

void ScrollView::animateStep(float dt) {
  animElapsed_ += dt;
  const float t = std::min(1.0f, animElapsed_ / animDuration_);
  // The animation is closed before the last move, because that move calls the delegate, which may
  // start a new animation under the same key. Capping t at 1 makes the last step land on the
  // target.
  if (t >= 1) {
    animating_ = false;
    unschedule(kAnimateKey);
  }
  moveContainerTo(animFrom_ + (animTo_ - animFrom_) * t);
}

void ScrollView::moveContainerTo(Point offset) {
  if (!container_) return;
  container_->setPosition(offset);
  // The delegate may drop the last outside reference to the view while it is being told.
  RefPtr<ScrollView> keep(this);
  didScroll();
}

void ScrollView::didScroll() {
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

bool ScrollView::isInsideView(Point world) const { return hitsLocalRect(*this, world, viewSize_); }

void ScrollView::registerWithTouchDispatcher() {
  Director::shared()->getTouchDispatcher()->addTargetedDelegate(
      static_cast<TargetedTouchDelegate*>(this), touchPriority_, false);
  registered_ = true;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
  (void)event;
  // One touch is followed at a time; a second finger is refused until the first ends or is
  // cancelled.
  if (touch_ || !container_ || !isVisibleInWorld() || !isInsideView(touch->getLocation()))
    return false;
  touch_ = touch;
  // Measured in the view's own space, not the container's, so moving the container does not shift
  // the finger's coordinates.
  touchPoint_ = convertToNodeSpace(touch->getLocation());
  scrollDistance_ = {};
  dragging_ = true;
  touchMoved_ = false;
  stopGlide();
  if (animating_) {
    animating_ = false;
    unschedule(kAnimateKey);
  }
  return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
  (void)event;
  if (touch != touch_ || !dragging_) return;
  const Point p = convertToNodeSpace(touch->getLocation());
  // Until the threshold is passed touchPoint_ stays at the start, so moves to 3, 6 and then 8
  // points away scroll nothing twice and then the full 8. Later deltas run from the previous move.
  Point delta = p - touchPoint_;
  // Below the threshold the finger may still be tapping: nothing moves yet.
  if (!touchMoved_ && delta.length() < kMoveThreshold) return;
  touchMoved_ = true;
  touchPoint_ = p;
  if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
  if (direction_ == ScrollDirection::Vertical) delta.x = 0;
  // The last delta becomes the speed of the glide after release.
  scrollDistance_ = delta;
  setContentOffset(getContentOffset() + delta, false);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
  (void)event;
  if (touch != touch_) return;
  touch_ = nullptr;
  dragging_ = false;
  if (touchMoved_) {
    decelerating_ = true;
    schedule([this](float dt) { glideStep(dt); }, kGlideKey);
  } else {
    // A tap may have stopped a glide or an ease-back past a limit, so the container still has to
    // be brought inside.
    relocateContainer(true);
  }
  touchMoved_ = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
  (void)event;
  if (touch != touch_) return;
  touch_ = nullptr;
  dragging_ = false;
  touchMoved_ = false;
  relocateContainer(true);
}

void ScrollView::onExit() {
  // A touch left set here would make onTouchBegan refuse new ones after the view returns to a
  // scene.
  touch_ = nullptr;
  dragging_ = false;
  touchMoved_ = false;
  Layer::onExit();
}

void ScrollView::stopGlide() {
  if (!decelerating_) return;
  decelerating_ = false;
  unschedule(kGlideKey);
}

void ScrollView::glideStep(float dt) {
  (void)dt;  // like a finger's flick, the glide is counted in frames
  if (dragging_ || !container_) {
    stopGlide();
    return;
  }
  Point offset = getContentOffset() + scrollDistance_;
  // A last delta of 20 moves the container by 20, then 19, then 18.05; inside the limits the glide
  // stops after 59 steps, when the distance is no more than 1 on both axes.
  scrollDistance_ = scrollDistance_ * kDeceleration;
  const Point inside = clampOffset(offset);
  if (!bounceable_) {
    if (inside.x != offset.x) scrollDistance_.x = 0;
    if (inside.y != offset.y) scrollDistance_.y = 0;
    offset = inside;
  } else {
    // Past a limit the glide brakes hard, then the container eases back.
    if (inside.x != offset.x) scrollDistance_.x *= 0.5f;
    if (inside.y != offset.y) scrollDistance_.y *= 0.5f;
  }
  moveContainerTo(offset);
  if (std::fabs(scrollDistance_.x) <= 1 && std::fabs(scrollDistance_.y) <= 1) {
    stopGlide();
    relocateContainer(true);
  }
}

void ScrollView::relocateContainer(bool animated) {
  if (!container_) return;
  const Point now = getContentOffset();
  const Point inside = clampOffset(now);
  // An offset already inside starts no animation and makes no delegate call.
  if (inside != now) setContentOffset(inside, animated);
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  if (!visible_) return;
  const AffineTransform world = concat(nodeToParentTransform(), parentToWorld);
  // The clip must be pushed before the children draw and popped after them, so the world transform
  // is worked out here as well.
  renderer.pushClipRect(world.apply(Rect{0, 0, viewSize_.width, viewSize_.height}));
  Node::visit(renderer, parentToWorld);
  renderer.popClipRect();
}

}  // namespace eng

// A clipped window onto a larger container node that the finger drags. It scrolls horizontally,
// vertically or both; the offset (the container's position) may go past its limits while dragging
// when bounce is on and eases back afterwards; a released drag keeps gliding and slows down frame
// by frame. The delegate hears of every change of offset. Touches inside the view rectangle are
// claimed but not swallowed (a subclass may register otherwise). Engine thread only; the container
// is a child.
#pragma once

#include "scene/Layer.h"

namespace eng {

class ScrollView;

// The numeric values are fixed: the game stores them.
enum class ScrollDirection : int { Horizontal = 0, Vertical = 1, Both = 2 };

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
  virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

class ScrollView : public Layer {
 public:
  // Movement (in points) a touch must exceed before it counts as a drag rather than a tap.
  static constexpr float kMoveThreshold = 7;
  // Share of the glide speed kept from one frame to the next after a drag.
  static constexpr float kDeceleration = 0.95f;
  // Seconds the container takes to ease back inside its limits.
  static constexpr float kBounceDuration = 0.15f;

  // A container of the view's size at (0, 0) when none is given. Touch enabled at priority 0.
  static ScrollView* create(Size viewSize, Node* container = nullptr);
  virtual bool initWithViewSize(Size viewSize, Node* container = nullptr);
  bool init() override { return initWithViewSize({200, 200}); }
  const char* typeName() const override { return "ScrollView"; }

  void setViewSize(Size size);
  Size getViewSize() const { return viewSize_; }
  Node* getContainer() const { return container_; }
  void setContainer(Node* container);
  // The container's size (unscaled); the view's own content size stays its view size.
  void setContainerSize(Size size);
  Size getContainerSize() const;

  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection getDirection() const { return direction_; }
  void setBounceable(bool on) { bounceable_ = on; }
  bool isBounceable() const { return bounceable_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }  // borrowed
  ScrollViewDelegate* getDelegate() const { return delegate_; }

  // Animated moves take kBounceDuration; the delegate hears every frame of them. Without bounce the
  // offset is kept within its limits.
  void setContentOffset(Point offset, bool animated = false);
  void setContentOffsetInDuration(Point offset, float seconds);
  Point getContentOffset() const;
  // The limits of the offset: min is where the container's far edge meets the view's (negative when
  // the container is larger), max is (0, 0).
  Point minContainerOffset() const;
  Point maxContainerOffset() const;

  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  bool isDecelerating() const { return decelerating_; }

  // Whether a world point lies inside the view rectangle.
  bool isInsideView(Point world) const;

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  void onExit() override;
  void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

 public:
  ScrollView() = default;

 protected:
  // Called on every change of offset; subclasses (the table view) lay out first, then call this.
  virtual void didScroll();
  Point clampOffset(Point offset) const;

 private:
  void moveContainerTo(Point offset);
  void stopGlide();
  void glideStep(float dt);
  void animateStep(float dt);
  void relocateContainer(bool animated);

  Size viewSize_;
  Node* container_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::Both;
  bool bounceable_ = true;
  ScrollViewDelegate* delegate_ = nullptr;
  const Touch* touch_ = nullptr;
  Point touchPoint_;
  Point scrollDistance_;
  bool dragging_ = false;
  bool touchMoved_ = false;
  bool decelerating_ = false;
  // An animated move in progress.
  bool animating_ = false;
  Point animFrom_, animTo_;
  float animElapsed_ = 0, animDuration_ = 0;
};

}  // namespace eng

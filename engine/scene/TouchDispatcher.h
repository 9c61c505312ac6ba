// Touch dispatch. Targeted delegates are served in ascending priority, the most recently registered
// first among equal priorities; a delegate that claims a touch (began returns true) gets its moved,
// ended and cancelled events, and a swallowing claimer hides the touch from everyone after it,
// standard delegates included. Changes made during a dispatch take effect at its end, except that a
// removed delegate hears nothing more at once. Each delegate is retained while it is called.
// Engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace eng {

class Event {};

class Touch : public Ref {
 public:
  static Touch* create(int id, Point location);
  int getID() const { return id_; }
  Point getLocation() const { return location_; }  // design points, y up
  Point getPreviousLocation() const { return previous_; }
  Point getStartLocation() const { return start_; }
  Point getDelta() const { return location_ - previous_; }
  void moveTo(Point location) {
    previous_ = location_;
    location_ = location;
  }

 private:
  int id_ = 0;
  Point location_, previous_, start_;
};

// A delegate's dynamic type must also derive from Ref (layers do), so the dispatcher can keep it
// alive.
class TargetedTouchDelegate {
 public:
  virtual ~TargetedTouchDelegate() = default;
  virtual bool onTouchBegan(Touch* touch, Event* event) = 0;
  virtual void onTouchMoved(Touch* touch, Event* event) { (void)touch, (void)event; }
  virtual void onTouchEnded(Touch* touch, Event* event) { (void)touch, (void)event; }
  virtual void onTouchCancelled(Touch* touch, Event* event) { (void)touch, (void)event; }
};

class StandardTouchDelegate {
 public:
  virtual ~StandardTouchDelegate() = default;
  virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    (void)touches, (void)event;
  }
  virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    (void)touches, (void)event;
  }
  virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    (void)touches, (void)event;
  }
  virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    (void)touches, (void)event;
  }
};

class TouchDispatcher {
 public:
  TouchDispatcher();
  ~TouchDispatcher();
  TouchDispatcher(const TouchDispatcher&) = delete;
  TouchDispatcher& operator=(const TouchDispatcher&) = delete;

  void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallows);
  void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
  void removeDelegate(const void* delegate);  // either kind; pass the delegate pointer
  void removeAllDelegates();
  void setPriority(int priority, const void* delegate);
  bool isRegistered(const void* delegate) const;
  int priorityOf(const void* delegate) const;  // 0 when not registered

  void touchesBegan(const std::vector<Touch*>& touches);
  void touchesMoved(const std::vector<Touch*>& touches);
  void touchesEnded(const std::vector<Touch*>& touches);
  void touchesCancelled(const std::vector<Touch*>& touches);

  void setDispatchEnabled(bool on) { enabled_ = on; }
  bool isDispatchEnabled() const { return enabled_; }

 private:
  enum class Phase { Began, Moved, Ended, Cancelled };
  struct Handler;
  struct PendingOp;
  void dispatch(const std::vector<Touch*>& touches, Phase phase);
  void insertHandler(std::shared_ptr<Handler> handler);
  void applyPending();

  std::vector<std::shared_ptr<Handler>> targeted_;
  std::vector<std::shared_ptr<Handler>> standard_;
  std::vector<PendingOp> pending_;
  int dispatching_ = 0;
  bool enabled_ = true;
};

}  // namespace eng

// The window's frame in pixels and the design resolution shown in it. Converts frame pixels (y
// down) into design points (y up) and feeds touches to the director's dispatcher. Engine thread
// only.
#pragma once

#include <map>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace eng {

class Touch;

enum class ResolutionPolicy { ExactFit, NoBorder, ShowAll };

class View {
 public:
  View();
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  void setFrameSize(float width, float height);
  Size getFrameSize() const { return frame_; }
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  Size getDesignResolutionSize() const { return design_; }
  ResolutionPolicy getResolutionPolicy() const { return policy_; }
  Rect getViewport() const { return viewport_; }  // in frame pixels
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  Size getVisibleSize() const;
  Point getVisibleOrigin() const;
  Point frameToDesign(float px, float py) const;

  // Touches in frame pixels; ids are the device's pointer ids.
  void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
  void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
  void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
  void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);
  // The same in design points (the harness and the desktop runner's tests).
  void touchBeganAt(int id, Point design);
  void touchMovedAt(int id, Point design);
  void touchEndedAt(int id, Point design);
  void touchCancelledAt(int id, Point design);
  size_t activeTouches() const { return touches_.size(); }
  void cancelAllTouches();

 private:
  enum class Phase { Began, Moved, Ended, Cancelled };
  void handle(Phase phase, int count, const int ids[], const Point points[]);
  void updateViewport();

  Size frame_{1280, 720};
  Size design_{1280, 720};
  ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
  Rect viewport_{0, 0, 1280, 720};
  float scaleX_ = 1, scaleY_ = 1;
  std::map<int, Touch*> touches_;  // retained while down
};

}  // namespace eng

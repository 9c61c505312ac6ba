/*
 * Fits the design rectangle into the window's frame and turns pointer events into batches of Touch
 * objects for the dispatcher. Both size setters recompute the scales and viewport, which
 * frameToDesign() reads, so a touch is converted with the scale in force when it arrives. The
 * pixel entry points convert first and then meet the design-point ones in handle(), which keeps
 * one retained Touch per pointer id from its begin to its end or cancel.
 */
#include "scene/View.h"

#include <algorithm>

#include "scene/Director.h"
#include "scene/TouchDispatcher.h"

namespace eng {

View::View() = default;

View::~View() {
  for (auto& [id, t] : touches_) t->release();
}

void View::setFrameSize(float width, float height) {
  frame_ = {width, height};
  updateViewport();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  if (width <= 0 || height <= 0) return;
  design_ = {width, height};
  policy_ = policy;
  updateViewport();
  Director::shared()->setDesignSize(design_);
}

void View::updateViewport() {
  if (design_.width <= 0 || design_.height <= 0) return;
  scaleX_ = frame_.width / design_.width;
  scaleY_ = frame_.height / design_.height;
  // A 1000x1000 frame over a 1280x720 design has raw scales 0.78125 and 1.389. ShowAll uses
  // 0.78125 for both, so the viewport is 1000x562.5 with bars of 218.75 above and below. NoBorder
  // uses 1.389, so the viewport is wider than the frame and its x is negative. ExactFit keeps the
  // two scales apart and stretches.
  if (policy_ == ResolutionPolicy::ShowAll) scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
  if (policy_ == ResolutionPolicy::NoBorder) scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
  const float w = design_.width * scaleX_, h = design_.height * scaleY_;
  viewport_ = {(frame_.width - w) / 2, (frame_.height - h) / 2, w, h};
}

Size View::getVisibleSize() const {
  // Only NoBorder crops the design. In the 1000x1000 example 720x720 design points remain visible,
  // starting at (280, 0).
  if (policy_ == ResolutionPolicy::NoBorder)
    return {frame_.width / scaleX_, frame_.height / scaleY_};
  return design_;
}

Point View::getVisibleOrigin() const {
  if (policy_ == ResolutionPolicy::NoBorder) {
    const Size v = getVisibleSize();
    return {(design_.width - v.width) / 2, (design_.height - v.height) / 2};
  }
  return {};
}

Point View::frameToDesign(float px, float py) const {
  const float x = (px - viewport_.origin.x) / scaleX_;
  const float yDown = (py - viewport_.origin.y) / scaleY_;
  // Flips the axis: the viewport's top edge has yDown 0 and becomes y = design height.
  return {x, design_.height - yDown};
}

void View::handle(Phase phase, int count, const int ids[], const Point points[]) {
  std::vector<Touch*> batch;
  std::vector<RefPtr<Touch>> finished;
  for (int i = 0; i < count; ++i) {
    auto it = touches_.find(ids[i]);
    if (phase == Phase::Began) {
      if (it != touches_.end()) continue;  // a second "down" for a pointer already down
      Touch* t = Touch::create(ids[i], points[i]);
      // The map's own reference, given back on end, on cancel or in the destructor.
      t->retain();
      touches_[ids[i]] = t;
      batch.push_back(t);
      continue;
    }
    // A move or end without a known begin is dropped, such as the real "up" that arrives after
    // cancelAllTouches().
    if (it == touches_.end()) continue;
    Touch* t = it->second;
    t->moveTo(points[i]);
    batch.push_back(t);
    if (phase != Phase::Moved) {
      finished.emplace_back(t);
      // The entry goes before the dispatch, so handlers already see this pointer as up in
      // activeTouches().
      touches_.erase(it);
      t->release();  // `finished` keeps it alive through the dispatch
    }
  }
  if (batch.empty()) return;
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  switch (phase) {
    case Phase::Began:
      d->touchesBegan(batch);
      break;
    case Phase::Moved:
      d->touchesMoved(batch);
      break;
    case Phase::Ended:
      d->touchesEnded(batch);
      break;
    case Phase::Cancelled:
      d->touchesCancelled(batch);
      break;
  }
}

namespace {
std::vector<Point> toDesign(const View& v, int count, const float xs[], const float ys[]) {
  std::vector<Point> out;
  for (int i = 0; i < count; ++i) out.push_back(v.frameToDesign(xs[i], ys[i]));
  return out;
}
}  // namespace

void View::handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
  // The temporary vector lives until the full expression ends, so data() stays valid for all of
  // handle().
  handle(Phase::Began, count, ids, toDesign(*this, count, xs, ys).data());
}
void View::handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]) {
  handle(Phase::Moved, count, ids, toDesign(*this, count, xs, ys).data());
}
void View::handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
  handle(Phase::Ended, count, ids, toDesign(*this, count, xs, ys).data());
}
void View::handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
  handle(Phase::Cancelled, count, ids, toDesign(*this, count, xs, ys).data());
}
void View::touchBeganAt(int id, Point p) { handle(Phase::Began, 1, &id, &p); }
void View::touchMovedAt(int id, Point p) { handle(Phase::Moved, 1, &id, &p); }
void View::touchEndedAt(int id, Point p) { handle(Phase::Ended, 1, &id, &p); }
void View::touchCancelledAt(int id, Point p) { handle(Phase::Cancelled, 1, &id, &p); }

void View::cancelAllTouches() {
  std::vector<int> ids;
  std::vector<Point> points;
  // Copied out first, because handle() erases from touches_ as it goes and would invalidate this
  // iteration.
  for (auto& [id, t] : touches_) {
    ids.push_back(id);
    points.push_back(t->getLocation());
  }
  handle(Phase::Cancelled, static_cast<int>(ids.size()), ids.data(), points.data());
}

}  // namespace eng

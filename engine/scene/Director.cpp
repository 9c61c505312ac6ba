/*
 * Keeps the stack of scenes and runs the game one frame at a time. The scene calls and end only
 * change stack_ or endRequested_; applySceneSwitch acts on them once per frame, after the updates,
 * so a scene can ask for its own replacement from a callback without being torn down inside it.
 * mainLoop measures the time step and frame runs the stages in a fixed order.
 */
#include "scene/Director.h"

#include <algorithm>

#include "actions/ActionManager.h"
#include "base/Device.h"
#include "base/Log.h"
#include "scene/Layer.h"
#include "scene/Renderer.h"
#include "scene/Scheduler.h"
#include "scene/TouchDispatcher.h"
#include "scene/View.h"

namespace eng {

Director* Director::shared() {
  static Director* instance = new Director();  // never freed: callbacks may run during exit
  return instance;
}

Director::Director()
    : view_(std::make_unique<View>()),
      scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      touchDispatcher_(std::make_unique<TouchDispatcher>()) {}

Size Director::getVisibleSize() const { return view_->getVisibleSize(); }
Point Director::getVisibleOrigin() const { return view_->getVisibleOrigin(); }

void Director::startAnimation() {
  if (ended_) return;
  animating_ = true;
  // The first step after a start is zero, so time spent stopped does not reach the scheduler as
  // one huge step.
  nextDeltaZero_ = true;
}

void Director::stopAnimation() { animating_ = false; }

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (!stack_.empty()) {
    log("Director: runWithScene with a scene already running; replacing it");
    replaceScene(scene);
    return;
  }
  // Setting a scene cancels an end requested earlier in the same frame.
  endRequested_ = false;
  stack_.emplace_back(scene);
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  if (stack_.empty()) {
    runWithScene(scene);
    return;
  }
  endRequested_ = false;
  // running_ still holds the scene on stage until the switch. Of several replacements in one
  // frame, only the last is ever entered.
  stack_.back() = scene;
}

void Director::pushScene(Scene* scene) {
  if (!scene) return;
  endRequested_ = false;
  stack_.emplace_back(scene);
}

void Director::popScene() {
  // The last scene is not popped; the request ends the director instead.
  if (stack_.size() <= 1) {
    end();
    return;
  }
  stack_.pop_back();
}

void Director::end() { endRequested_ = true; }

void Director::applySceneSwitch() {
  if (endRequested_) {
    finishEnd();
    return;
  }
  Scene* next = stack_.empty() ? nullptr : stack_.back().get();
  // Compares only the outcome, so a push and a pop within one frame cancel out with no exit or
  // enter calls.
  if (next == running_.get()) return;
  RefPtr<Scene> old = running_;
  running_ = next;
  if (old) {
    // A push leaves the old scene in the stack, to be entered again later, so it must not be
    // cleaned up.
    const bool stillStacked =
        std::any_of(stack_.begin(), stack_.end(), [&](const RefPtr<Scene>& s) { return s == old; });
    if (old->isOnStage()) old->onExit();
    if (!stillStacked) old->cleanup();  // replaced or popped; a covered scene only pauses
    old = nullptr;                      // a replaced scene is gone before the next one enters
  }
  if (next) {
    RefPtr<Scene> keep(next);
    next->onEnter();
    next->onEnterTransitionDidFinish();
  }
}

void Director::finishEnd() {
  endRequested_ = false;
  RefPtr<Scene> old = running_;
  running_ = nullptr;
  if (old) {
    if (old->isOnStage()) old->onExit();
    old->cleanup();
  }
  // Covered scenes were exited when they were covered; they still get their clean-up.
  std::vector<RefPtr<Scene>> stack;
  // Emptying the member first keeps the loop valid if a clean-up callback changes the stack.
  stack.swap(stack_);
  for (auto& s : stack) {
    // The running scene was cleaned up above and may also be in the stack.
    if (s != old) s->cleanup();
  }
  stack.clear();
  old = nullptr;
  ended_ = true;
  animating_ = false;
}

void Director::drawScene(Renderer& renderer) {
  renderer.beginFrame(designSize_);
  if (running_) running_->visit(renderer, AffineTransform::identity());
  renderer.endFrame();
}

int Director::addFrameHook(FramePhase phase, std::function<void()> hook) {
  const int id = nextHookId_++;
  hooks_.push_back({id, phase, std::move(hook)});
  return id;
}

// During a frame the current phase runs on a copy, so a hook removed by an earlier one can still
// be called once. An unknown id changes nothing.
void Director::removeFrameHook(int id) {
  hooks_.erase(
      std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }),
      hooks_.end());
}

void Director::queueInput(std::function<void()> event) { input_.push_back(std::move(event)); }

void Director::mainLoop() {
  const double now = EngineClock::now();
  float dt = 0;
  if (nextDeltaZero_) {
    nextDeltaZero_ = false;
  } else {
    // A clock that steps backwards yields zero, not a negative step.
    dt = static_cast<float>(std::max(0.0, now - lastTime_));
  }
  lastTime_ = now;
  frame(dt);
}

void Director::frame(float dt) {
  // Input queued while stopped is kept for the next frame that runs.
  if (!animating_ || ended_) return;
  dt_ = dt;
  actionManager_->beginFrame();
  std::vector<std::function<void()>> input;
  // Events queued by these events wait for the next frame, so the loop is bounded.
  input.swap(input_);
  for (auto& event : input) event();
  for (FramePhase phase : {FramePhase::Input, FramePhase::Network}) {
    const auto hooks = hooks_;  // a hook may remove itself
    for (const Hook& h : hooks) {
      if (h.phase == phase) h.fn();
    }
  }
  scheduler_->update(dt);
  actionManager_->update(dt * scheduler_->getTimeScale());
  // Before drawing, so a new scene is visible in the same frame.
  applySceneSwitch();
  if (renderer_ && running_) drawScene(*renderer_);
  AutoreleasePool::drain();
  ++frames_;
}

void Director::resetForTests() {
  input_.clear();
  // Goes through the normal end path, so scenes get their exit and clean-up while the managers
  // still exist; the ended state is undone below.
  endRequested_ = true;
  applySceneSwitch();
  hooks_.clear();
  touchDispatcher_->removeAllDelegates();
  view_->cancelAllTouches();
  actionManager_->removeAllActions();
  scheduler_->unscheduleEverything();
  scheduler_->setTimeScale(1);
  AutoreleasePool::drain();
  view_ = std::make_unique<View>();
  renderer_ = nullptr;
  ended_ = false;
  animating_ = true;
  nextDeltaZero_ = true;
  frames_ = 0;
  dt_ = 0;
  designSize_ = {1280, 720};
  contentScale_ = 1;
  interval_ = 1.0 / 60;
}

}  // namespace eng

// The director runs the frame and owns the scene stack, the scheduler, the action manager, the
// touch dispatcher and the view. Scene switches requested during a frame are applied at one point
// of it (after the scheduler, before drawing) and the last request wins. Each frame, in order:
// queued input, network completions, updates and timers, actions, the scene switch, drawing, the
// pool drain. The director is never freed; resetForTests() returns it to a fresh state. Engine
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace eng {

class ActionManager;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;
class View;

enum class FramePhase { Input, Network };

class Director {
 public:
  static Director* shared();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  View* getView() const { return view_.get(); }
  Size getWinSize() const { return designSize_; }  // the design size
  Size getVisibleSize() const;
  Point getVisibleOrigin() const;
  void setDesignSize(Size s) { designSize_ = s; }
  void setContentScaleFactor(float f) { contentScale_ = f; }
  float getContentScaleFactor() const { return contentScale_; }
  void setAnimationInterval(double seconds) { interval_ = seconds; }
  double getAnimationInterval() const { return interval_; }

  // The frame loop. While stopped, mainLoop does nothing; the first frame after a start has dt 0.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating_; }
  bool hasEnded() const { return ended_; }

  // Scene stack. The stack changes at once; the running scene changes at the frame's switch point.
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  void pushScene(Scene* scene);
  void popScene();  // popping the last scene ends the director
  void end();
  Scene* getRunningScene() const { return running_.get(); }
  size_t sceneStackDepth() const { return stack_.size(); }

  Scheduler* getScheduler() const { return scheduler_.get(); }
  ActionManager* getActionManager() const { return actionManager_.get(); }
  TouchDispatcher* getTouchDispatcher() const { return touchDispatcher_.get(); }

  // Drawing goes through this renderer when one is set (borrowed; must outlive its use here).
  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* getRenderer() const { return renderer_; }
  void drawScene(Renderer& renderer);

  // Work run at a fixed point of every frame (input queued by a front end, network completions).
  int addFrameHook(FramePhase phase, std::function<void()> hook);
  void removeFrameHook(int id);
  // Runs once at the next frame's input point.
  void queueInput(std::function<void()> event);

  // One frame with dt from the engine clock.
  void mainLoop();
  // One frame with a given dt (the clock is not read).
  void frame(float dt);
  float getDeltaTime() const { return dt_; }
  uint64_t getTotalFrames() const { return frames_; }

  // Called at process end and by tests: exits the scenes and clears every manager.
  void resetForTests();

 private:
  Director();
  void applySceneSwitch();
  void finishEnd();

  std::unique_ptr<View> view_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actionManager_;
  std::unique_ptr<TouchDispatcher> touchDispatcher_;
  Renderer* renderer_ = nullptr;
  std::vector<RefPtr<Scene>> stack_;
  RefPtr<Scene> running_;
  bool endRequested_ = false;
  bool ended_ = false;
  bool animating_ = true;
  bool nextDeltaZero_ = true;
  double lastTime_ = 0;
  float dt_ = 0;
  uint64_t frames_ = 0;
  Size designSize_{1280, 720};
  float contentScale_ = 1;
  double interval_ = 1.0 / 60;
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  std::vector<std::function<void()>> input_;
};

}  // namespace eng

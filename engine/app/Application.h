// The application interface the platform layer drives: launch once, then any number of trips to the
// background and back. The game's delegate derives from it; the platform layer (the Java host's
// natives, the desktop runner) calls it on the engine thread. It owns nothing and never deletes the
// delegate, which normally lives for the whole process.
#pragma once

namespace eng {

class Application {
 public:
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The most recently created application that is still alive, or null.
  static Application* sharedApplication();

  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;

  // Launches the first time; later calls launch nothing and give the first result again.
  bool run();
  bool hasLaunched() const { return launched_; }

 protected:
  Application();

 private:
  bool launched_ = false;
  bool launchResult_ = false;
};

}  // namespace eng

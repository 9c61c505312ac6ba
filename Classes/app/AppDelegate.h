// AppDelegate: the application the platform layer launches. At launch it sets the screen geometry,
// the resource search path, the frame rate, the server client and the writable folders, and runs
// the registry's start scene; going to the background stops the frame loop and pauses the sound. It
// owns nothing and holds no data; it lives for the whole process. Engine thread only.
#pragma once

#include "app/Application.h"

class AppDelegate : public eng::Application {
 public:
  static constexpr float kDesignWidth = 1280;
  static constexpr float kDesignHeight = 720;
  static constexpr float kHighResourceHeight = 720;
  static constexpr const char* kHighFolder = "high";
  static constexpr const char* kLowFolder = "low";
  static constexpr const char* kComeToForeground = "event_come_to_foreground";

  AppDelegate() = default;
  ~AppDelegate() override = default;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};

// Fills the scene registry with every screen and popup of the game (names a test already set keep
// its stand-in). Launch calls it before it runs the registry's start scene.
void registerGameScenes();

// The renderer's init hook of the native entry, without the JNI types: the first call of the
// process sets the view's frame size, creates the delegate and runs it; every later call (the
// surface was made again) reloads what the renderer keeps and posts "event_come_to_foreground",
// changing nothing else. The delegate it creates is never freed by the program (tests reset it).
void appRendererInit(int width, int height);
// The delegate appRendererInit created, or null before its first call.
AppDelegate* appDelegateInstance();
// The application's end, once its frame loop has stopped (the runner after its loop, the native
// library when it is unloaded; process exit runs it too): ends the running pack downloads and joins
// their workers, so no worker outlives what it touches. Engine thread; safe to call more than once.
void appShutdown();

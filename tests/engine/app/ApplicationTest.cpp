// The application interface: one launch however often run() is called, and the life-cycle calls
// reaching the delegate in the order the platform makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "app/Application.h"

namespace eng::test {
namespace {

// Logs each delegate call by name, so order and count can be compared as one list. The background
// and foreground calls also stop and start the Director's animation, which the test reads back
// through isAnimating().
class RecordingApp : public Application {
 public:
  // The result is what the launch call returns, so false plays a failed launch.
  explicit RecordingApp(bool result = true) : result_(result) {}
  bool applicationDidFinishLaunching() override {
    calls.push_back("launch");
    return result_;
  }
  void applicationDidEnterBackground() override {
    calls.push_back("background");
    Director::shared()->stopAnimation();
  }
  void applicationWillEnterForeground() override {
    calls.push_back("foreground");
    Director::shared()->startAnimation();
  }
  std::vector<std::string> calls;

 private:
  bool result_;
};

class ApplicationTest : public EngineTest {};

TEST_F(ApplicationTest, RunLaunchesOnceAndLifeCycleCallsReachTheDelegate) {
  RecordingApp app;
  EXPECT_EQ(Application::sharedApplication(), &app);
  EXPECT_FALSE(app.hasLaunched());
  EXPECT_TRUE(app.run());
  // The second call answers from the first launch; the single "launch" in the list checked below
  // proves it.
  EXPECT_TRUE(app.run());
  EXPECT_TRUE(app.hasLaunched());

  Application* shared = Application::sharedApplication();
  shared->applicationDidEnterBackground();
  EXPECT_FALSE(Director::shared()->isAnimating());
  shared->applicationWillEnterForeground();
  EXPECT_TRUE(Director::shared()->isAnimating());
  EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "background", "foreground"}));
}

TEST_F(ApplicationTest, AFailedLaunchIsReportedAgainAndTheSharedInstanceEndsWithIt) {
  {
    RecordingApp app(false);
    EXPECT_FALSE(app.run());
    EXPECT_FALSE(app.run());
    // Both run() calls returned false, yet the delegate was launched once: a failure is
    // remembered, not retried.
    EXPECT_EQ(app.calls.size(), 1u);
  }
  // The inner scope has destroyed the app, so a pointer still set here would dangle.
  EXPECT_EQ(Application::sharedApplication(), nullptr);
}

}  // namespace
}  // namespace eng::test

// The application delegate's launch through the renderer's init hook, a second surface, and trips
// to the background and back, on the headless harness with the generated assets as resource root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "app/AppDelegate.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/DownloadManager.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/StartScene.h"
#include "render/Texture.h"

namespace {

namespace fs = std::filesystem;
using eng::test::LifecycleRecorder;

// Each test gets an application ready to launch. The start scene name is bound to a bare scene
// whose only child is a recorder writing into the journal, so scene entry can be checked without
// building the real start scene.
class AppDelegateTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setResourceRoot(MARQ_TEST_ASSET_DIR);
    // The prefix points at the local machine. The launch test reads the same text back from
    // ServerManager, so both have to stay equal.
    setConfigServerPrefix("http://127.0.0.1:9/marquetto/v54a2/core/");
    // The factory runs only when the launch asks for this scene name, so the registration must be
    // in place before launch() is called. It captures the fixture, because the recorder writes
    // into the fixture's journal.
    SceneRegistry::sharedSceneRegistry()->set<>(scene_names::kStartScene, [this] {
      eng::Scene* s = eng::Scene::create();
      s->addChild(LifecycleRecorder::create("first", &journal));
      return s;
    });
  }
  void TearDown() override {
    setConfigServerPrefix("");
    EngineTest::TearDown();
  }
  // Launches through the hook and lets the first scene enter.
  void launch(int width = 1280, int height = 720) {
    // The view is already configured when the hook returns, which the border test relies on. The
    // scene's enter callbacks need the frame that follows.
    appRendererInit(width, height);
    h().stepFrame();
  }
  std::string writable() { return eng::FileUtils::shared()->getWritablePath(); }
  // Counted by the observer in the later-surface test. Google Test builds a new fixture for each
  // test, so it starts at zero.
  int comeToForegroundPosts = 0;
};

TEST_F(AppDelegateTest, LaunchSetsTheStageAndRunsTheFirstScene) {
  // Taken before the launch, so the comparison near the end proves that the delegate replaced the
  // harness's scene and did not merely keep it.
  eng::Scene* harnessScene = scene();
  launch();
  eng::Director* d = eng::Director::shared();
  ASSERT_NE(appDelegateInstance(), nullptr);
  EXPECT_EQ(eng::Application::sharedApplication(), appDelegateInstance());
  EXPECT_TRUE(appDelegateInstance()->hasLaunched());

  eng::View* view = d->getView();
  EXPECT_EQ(view->getFrameSize(), eng::Size(1280, 720));
  EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(1280, 720));
  EXPECT_EQ(view->getResolutionPolicy(), eng::ResolutionPolicy::ShowAll);
  EXPECT_EQ(d->getWinSize(), eng::Size(1280, 720));
  EXPECT_EQ(eng::FileUtils::shared()->getSearchPaths(),
            std::vector<std::string>{"high/"});  // the engine keeps folders with their slash
  EXPECT_FLOAT_EQ(d->getContentScaleFactor(), 1.0f);
  EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);

  AccountManager* account = AccountManager::sharedAccountManager();
  // Quality 2 goes with the "high" names: the search path is "high/", and below only
  // "resource_ext/high" may exist, not "resource_ext/low".
  EXPECT_EQ(account->resQuality, 2);
  // The generated "render-test.png" is found through the "high" search path and copies cleanly.
  EXPECT_TRUE(account->textureRenderOk);
  EXPECT_EQ(ServerManager::sharedServerManager()->getServerPrefix(),
            "http://127.0.0.1:9/marquetto/v54a2/core/");

  for (const char* folder : {"resource_ext", "sfx_ext", "resource_ext/high"})
    EXPECT_TRUE(fs::is_directory(writable() + folder)) << folder;
  EXPECT_FALSE(fs::exists(writable() + "resource_ext/low"));

  EXPECT_NE(d->getRunningScene(), harnessScene);
  // Comparing the whole journal also rules out a second enter, which a search for single entries
  // would miss.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:enter", "first:enterDone"}));
}

TEST_F(AppDelegateTest, WithoutAStandInTheStartSceneRunsFirst) {
  // With the name unbound, the launch has to fall back to its own StartScene.
  SceneRegistry::sharedSceneRegistry()->remove(scene_names::kStartScene);
  launch();
  eng::Scene* running = eng::Director::shared()->getRunningScene();
  ASSERT_NE(running, nullptr);
  EXPECT_NE(eng::test::findFirstOfType<StartScene>(running), nullptr)
      << eng::test::dumpTree(running);
}

TEST_F(AppDelegateTest, ShowAllKeepsTheWholeDesignAreaWithBordersOnTwoSides) {
  // ShowAll scales by the smaller of the two ratios and centres the result. For 1024x768 the
  // ratios are 0.8 and 1.07, so the area is 1024x576 and the 192 spare rows split into 96 above
  // and 96 below. For 2560x1080 the factor is 1.5, giving 1920x1080 with 320 columns on each side.
  struct Case {
    int w, h;
    eng::Rect viewport;
  };
  // Each case is a fresh process as far as the delegate goes.
  const Case cases[] = {
      {1920, 1080, {0, 0, 1920, 1080}},    // same aspect: no border
      {1024, 768, {0, 96, 1024, 576}},     // 4:3: bands above and below
      {2560, 1080, {320, 0, 1920, 1080}},  // wider: bands left and right
  };
  for (const Case& c : cases) {
    eng::resetAllForTests();
    SceneRegistry::sharedSceneRegistry()->set<>(scene_names::kStartScene,
                                                [] { return eng::Scene::create(); });
    appRendererInit(c.w, c.h);
    eng::View* view = eng::Director::shared()->getView();
    EXPECT_EQ(view->getFrameSize(), eng::Size(static_cast<float>(c.w), static_cast<float>(c.h)));
    EXPECT_EQ(view->getViewport(), c.viewport) << c.w << "x" << c.h;
    // Borders take nothing from the design area, so the visible size is the same for every window
    // shape.
    EXPECT_EQ(view->getVisibleSize(), eng::Size(1280, 720)) << c.w << "x" << c.h;
  }
}

TEST_F(AppDelegateTest, FoldersThatAlreadyExistAreKeptAsTheyAre) {
  // Only part of the folder tree is laid out beforehand, so the launch meets existing folders. The
  // marker file shows whether one of them was emptied or made anew.
  fs::create_directories(writable() + "resource_ext/high");
  fs::create_directories(writable() + "sfx_ext");
  { std::ofstream(writable() + "resource_ext/high/version.txt") << "7"; }
  launch();
  std::ifstream in(writable() + "resource_ext/high/version.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "7");
  EXPECT_TRUE(fs::is_directory(writable() + "sfx_ext"));
  EXPECT_EQ(journal, (std::vector<std::string>{"first:enter", "first:enterDone"}));
}

TEST_F(AppDelegateTest, ALaterSurfaceReloadsTexturesAndPostsComeToForegroundOnly) {
  // The first size differs from the 800x600 passed later, so the frame size check can tell whether
  // the second call was applied to the view.
  launch(1920, 1080);
  AppDelegate* first = appDelegateInstance();
  eng::Director* d = eng::Director::shared();
  eng::Scene* running = d->getRunningScene();
  eng::Texture2D* texture = eng::TextureCache::shared()->addImage("render-test.png");
  ASSERT_NE(texture, nullptr);
  // The texture object stays the same across the reload and only its version grows, so pointers
  // held by sprites remain usable.
  const uint64_t version = texture->version();
  // The reference keeps the node alive while it is registered as an observer. It is removed again
  // at the end, since the callback captures the fixture.
  eng::RefPtr<eng::Node> observer(eng::Node::create());
  eng::NotificationCenter::shared()->addObserver(
      observer.get(),
      [this](eng::Ref* object) {
        ++comeToForegroundPosts;
        EXPECT_EQ(object, nullptr);
      },
      AppDelegate::kComeToForeground);

  // The same hook serves both cases: with a delegate already launched it takes the reload path
  // instead of a second launch.
  appRendererInit(800, 600);
  h().stepFrame();

  EXPECT_EQ(comeToForegroundPosts, 1);
  EXPECT_EQ(appDelegateInstance(), first);
  EXPECT_EQ(eng::Application::sharedApplication(), first);
  EXPECT_EQ(d->getView()->getFrameSize(), eng::Size(1920, 1080));
  EXPECT_EQ(d->getRunningScene(), running);
  EXPECT_GT(texture->version(), version);
  EXPECT_EQ(journal, (std::vector<std::string>{"first:enter", "first:enterDone"}));
  eng::NotificationCenter::shared()->removeAllObservers(observer.get());
}

TEST_F(AppDelegateTest, BackgroundStopsFramesAndSoundAndForegroundRestartsOnlyFrames) {
  launch();
  // Installed before the first sound is played, so the music and effect calls below reach the
  // recorder.
  eng::RecordingAudioBackend* audio = eng::AudioEngine::shared()->installRecordingBackend();
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  eng::Director* d = eng::Director::shared();
  // The second trip shows that coming back leaves nothing behind that would stop the next pause
  // from working. Music is started again each time because the return leaves it paused.
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE(trip);
    sound->playBackgroundMusic("music.mp3", true);
    const unsigned effect = sound->playEffect("click.mp3");
    ASSERT_NE(effect, 0u);
    // Drops the play calls, so the list compared below holds only what the trip itself causes.
    audio->clearCalls();

    appDelegateInstance()->applicationDidEnterBackground();
    EXPECT_FALSE(d->isAnimating());
    EXPECT_EQ(audio->ops(), (std::vector<std::string>{"pauseMusic", "pauseAllEffects"}));
    // Three steps in the background must add nothing to this count, and three after the return
    // must add exactly three, so the skipped frames are not made up for.
    const uint64_t frames = d->getTotalFrames();
    h().stepFrames(3);
    EXPECT_EQ(d->getTotalFrames(), frames);

    appDelegateInstance()->applicationWillEnterForeground();
    EXPECT_TRUE(d->isAnimating());
    h().stepFrames(3);
    EXPECT_EQ(d->getTotalFrames(), frames + 3);
    EXPECT_EQ(audio->musicState(), eng::PlayState::Paused);
    EXPECT_EQ(audio->effectState(effect), eng::PlayState::Paused);
    // Still the same two calls: returning to the foreground issued no resume.
    EXPECT_EQ(audio->ops(), (std::vector<std::string>{"pauseMusic", "pauseAllEffects"}));
    // Ends the paused effect, so the next round starts without it.
    sound->stopAllEffects();
  }
}

// The application's end takes the pack download workers with it: one waiting on a silent server and
// one queued behind it both end, and nothing is left listed.
TEST_F(AppDelegateTest, ShutdownEndsAndJoinsThePackDownloads) {
  eng::test::LoopbackServer server;
  // The held reply keeps the first worker waiting inside its request, so the shutdown has to
  // interrupt a download in progress.
  server.on("/silent.zip", eng::test::LoopbackReply{.body = "late", .hold = true});
  server.start();
  launch();
  DownloadManager* downloads = DownloadManager::sharedDownloadManager();
  ASSERT_FALSE(downloads->addDownloadLink("3", server.url("/silent.zip"), 4).empty());
  ASSERT_FALSE(downloads->addDownloadLink("4", server.url("/silent.zip"), 4).empty());
  // Waits until the first request has arrived, otherwise the shutdown could come before any worker
  // was on the network. One request is enough, because the second download is still queued.
  ASSERT_TRUE(server.waitForRequests(1));
  appShutdown();
  // Read straight after the call without stepping a frame, so the workers must have ended before
  // appShutdown returned.
  EXPECT_EQ(downloads->getDownloadObjectCount(), 0);
  EXPECT_TRUE(logs->contains("Thread completed [3]"));
  EXPECT_TRUE(logs->contains("Thread completed [4]"));
  // A repeated shutdown must also return, with the workers already gone.
  appShutdown();
}

}  // namespace

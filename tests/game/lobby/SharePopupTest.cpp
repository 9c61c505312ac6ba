/*
 * Drives the share popup from a prepared capture, a picture on disk plus a sprite in the share
 * manager, to its end. Saving passes the picture's path and name to the host and leaves everything
 * in place. Closing by the button, or by the host's share callback, removes the popup, posts the
 * completion notice once and deletes the picture. The fixture counts those notices and keeps a
 * reference to the popup so that it can be examined after removal.
 */
#include "lobby/SharePopup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "foundation/HostCallbacks.h"
#include "foundation/SceneRegistry.h"
#include "lobby/LobbyScenes.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

namespace fs = std::filesystem;

class SharePopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    host = marq::test::RecordingHost::install();
    registerLobbyScenes();
    // The callback captures this fixture, so TearDown must remove it. The scene is the observer
    // key that both calls use.
    eng::NotificationCenter::shared()->addObserver(
        scene(), [this](eng::Ref*) { ++completePosts; }, SharePopup::kCompleteNotice, nullptr);
    // A capture as the share manager leaves it after a big win.
    picturePath = h().writableDir() + "moment.jpg";
    // The temporary stream closes at the end of this statement, so the picture is on disk before
    // any popup opens.
    std::ofstream(picturePath) << "jpeg";
    ShareManager* share = ShareManager::sharedShareManager();
    share->lastCapture = eng::Sprite::create("frame4.png");
    share->captureInfo->fileName = "moment.jpg";
  }
  // The observer goes first, so that nothing posted during the engine's teardown reaches the
  // counter.
  void TearDown() override {
    eng::NotificationCenter::shared()->removeAllObservers(scene());
    kept.clear();
    EngineTest::TearDown();
  }
  // Opened as the slot scene's moment share opens it.
  SharePopup* open() {
    // The template arguments are spelled out because they select the constructor signature in the
    // registry; this popup takes a bool more than the lobby's other popups do here.
    auto* popup = dynamic_cast<SharePopup*>(
        SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, bool>(
            scene_names::kSharePopup, scene(), eng::Color4B{30, 30, 30, 200}, -100, false));
    EXPECT_NE(popup, nullptr);
    if (popup) {
      kept.push_back(popup);  // readable after its close removed it
      scene()->addChild(popup, 100);
    }
    h().stepFrame();
    return popup;
  }

  std::shared_ptr<marq::test::RecordingHost> host;
  std::string picturePath;
  int completePosts = 0;
  std::vector<eng::RefPtr<eng::Node>> kept;
};

// Two saves and then a close. The capture must survive the saves and be gone after the close.
TEST_F(SharePopupTest, SaveHandsThePictureToTheHostEachTimeAndClosingEndsTheCapture) {
  SharePopup* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getContentSize(), eng::Size(1280, 720));
  // The popup shows the captured sprite itself, not a copy, so the sprite's parent is the popup.
  EXPECT_EQ(ShareManager::sharedShareManager()->lastCapture->getParent(), popup);
  eng::Node* save = popup->getMenu()->getChildByTag(SharePopup::kSaveTag);
  ASSERT_NE(save, nullptr);
  EXPECT_NE(eng::test::findAll(popup,
                               [](eng::Node* n) {
                                 auto* label = dynamic_cast<eng::BitmapFontLabel*>(n);
                                 return label && label->getString() ==
                                                     "Connect facebook to enable the share feature";
                               })
                .size(),
            0u);

  h().tapNode(save);
  h().tapNode(save);
  // Both taps must give this same call, which shows that a save neither uses up the picture nor
  // disables the button.
  const marq::test::HostCall expected{"saveToCameraRoll", {picturePath, "moment.jpg"}};
  ASSERT_EQ(host->calls().size(), 2u);
  EXPECT_EQ(host->calls()[0], expected);
  EXPECT_EQ(host->calls()[1], expected);
  EXPECT_EQ(popup->getParent(), scene());  // saving keeps it open
  EXPECT_EQ(completePosts, 0);

  h().tapNode(popup->getMenu()->getChildByTag(CCLayerEx::kCloseButtonTag));
  EXPECT_EQ(popup->getParent(), nullptr);
  EXPECT_EQ(completePosts, 1);
  EXPECT_FALSE(fs::exists(picturePath));
  EXPECT_FALSE(ShareManager::sharedShareManager()->lastCapture);
}

// The callback is called first with no popup open, when it must leave the notice count and the
// picture alone, and then with one open, when it must do what the close button does.
TEST_F(SharePopupTest, AFinishedHostShareClosesAnOpenPopupAndIsHarmlessOtherwise) {
  XP_facebookShareCallback("ignored");  // none open
  EXPECT_EQ(completePosts, 0);
  EXPECT_TRUE(fs::exists(picturePath));

  SharePopup* popup = open();
  ASSERT_NE(popup, nullptr);
  XP_facebookShareCallback("done");
  EXPECT_EQ(popup->getParent(), nullptr);
  EXPECT_EQ(completePosts, 1);
  EXPECT_FALSE(fs::exists(picturePath));
}

}  // namespace

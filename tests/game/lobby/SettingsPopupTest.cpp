// The lobby's rating and settings popups: what each click stores and asks of the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "lobby/LobbyScenes.h"
#include "lobby/RateUsPopup.h"
#include "lobby/SettingsPopup.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

// Every stored date in these tests is this fixed second count plus whole days of 86,400 s. Three
// days ahead, for example, is 1,800,259,200.
constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86'400;

// Fixture shared by both popups: a recording host and a recording audio backend take the calls, so
// a test reads back what a click asked for.
class LobbyPopupTest : public eng::test::EngineTest {
 protected:
  // The base class goes first because the later steps use the engine it sets up. The scenes must
  // be registered before open() can make a popup by its name.
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    eng::DeviceClock::setForTests(kNow);
    host = marq::test::RecordingHost::install();
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    registerLobbyScenes();
  }
  // Makes the popup through the registry, as T. A popup that is not made, or is of another type,
  // records a failure and returns null, so callers must assert the result before using it.
  template <class T>
  T* open(const char* name, eng::Size size, eng::Point where) {
    auto* popup =
        dynamic_cast<T*>(SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            name, scene(), eng::Color4B{0, 0, 0, 0}, -100));
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    kept.push_back(popup);  // readable after it closed
    popup->setContentSize(size);
    popup->setPosition(where);
    scene()->addChild(popup, 10);
    h().stepFrame();
    return popup;
  }
  static eng::Node* item(CCLayerEx* popup, int tag) { return eng::test::findByTag(popup, tag); }
  // The default equals the 0 that each case writes first, so a key that was never stored cannot
  // pass for a date.
  static int64_t nextCheck() { return eng::KeyValueStore::shared()->getInt("rateUsNextCheck", 0); }

  void TearDown() override {
    // The kept references are dropped before the base class takes the engine down.
    kept.clear();
    EngineTest::TearDown();
  }

  std::shared_ptr<marq::test::RecordingHost> host;
  eng::RecordingAudioBackend* audio = nullptr;
  std::vector<eng::RefPtr<eng::Node>> kept;
};

// Runs each tap sequence on a new popup and checks the date it leaves. Closing with the box
// unticked asks again in 1 day, closing with it ticked in 3, and rating in 5. Only rating calls
// the host.
TEST_F(LobbyPopupTest, EveryWayOutOfTheRatingPopupStoresOneNextPrompt) {
  struct Case {
    const char* what;
    std::vector<int> taps;
    int64_t days;
    bool storePage;
  };
  // The first case ticks the box twice and expects the same 1 day as the plain close, so the
  // second tap must undo the first.
  const Case cases[] = {
      {"ticked, unticked, closed",
       {RateUsPopup::kTickBoxTag, RateUsPopup::kTickBoxTag, CCLayerEx::kCloseButtonTag},
       1,
       false},
      {"ticked, rated", {RateUsPopup::kTickBoxTag, RateUsPopup::kRateTag}, 5, true},
      {"ticked, closed", {RateUsPopup::kTickBoxTag, CCLayerEx::kCloseButtonTag}, 3, false},
      {"closed", {CCLayerEx::kCloseButtonTag}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases expect the same date. Without this reset, the last one could pass on the value
    // left by the first.
    eng::KeyValueStore::shared()->setInt("rateUsNextCheck", 0);
    // The rated case ends with a rateUs call, which would otherwise still be the last call when
    // the next case looks.
    host->clear();
    auto* popup = open<RateUsPopup>(scene_names::kRateUsPopup, {840, 465}, {220, 80});
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isBoxTicked());
    for (int tag : c.taps) {
      ASSERT_NE(item(popup, tag), nullptr) << tag;
      h().tapNode(item(popup, tag));
    }
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(nextCheck(), kNow + c.days * kDay);
    // The empty check must come first, as back() on an empty list is undefined. The comparison
    // works both ways: a rateUs call fails the cases that expect none.
    EXPECT_EQ(!host->calls().empty() && host->calls().back().name == "rateUs", c.storePage);
  }
}

TEST_F(LobbyPopupTest, SettingsSwitchesAreStoredAndShown) {
  AccountManager* account = AccountManager::sharedAccountManager();
  // Set before the popup opens, because the label text checked below is built from it.
  account->textureRenderOk = false;
  auto* popup = open<SettingsPopup>(scene_names::kSettingsPopup, {1080, 620}, {100, 50});
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->soundLabel, nullptr);
  EXPECT_EQ(popup->soundLabel->getString(), "Sound [On]");
  EXPECT_EQ(popup->notificationLabel->getString(), "Notification [On]");
  EXPECT_FALSE(popup->soundStop->isVisible());
  // Matches on type and text together, and the count of exactly one also catches a label drawn
  // twice.
  EXPECT_EQ(eng::test::findAll(popup,
                               [](eng::Node* n) {
                                 auto* l = dynamic_cast<eng::BitmapFontLabel*>(n);
                                 return l && l->getString() == "Fast texture render [Off]";
                               })
                .size(),
            1u);

  // Two clicks on sound: off (everything stops), then on again with the lobby music from the start.
  h().tapNode(item(popup, SettingsPopup::kSoundTag));
  EXPECT_EQ(popup->soundLabel->getString(), "Sound [Off]");
  EXPECT_TRUE(popup->soundStop->isVisible());
  // The default is true, so only a stored false passes; a switch that changed just its label would
  // fail here. The notification check below works the same way.
  EXPECT_FALSE(eng::KeyValueStore::shared()->getBool("sound", true));
  h().tapNode(item(popup, SettingsPopup::kSoundTag));
  EXPECT_EQ(popup->soundLabel->getString(), "Sound [On]");
  EXPECT_TRUE(SimpleAudioEngineEx::sharedEngine()->allowSound());
  EXPECT_EQ(audio->currentMusic(), "sfx/bgm.mp3");
  EXPECT_TRUE(audio->musicLoops());

  h().tapNode(item(popup, SettingsPopup::kNotificationTag));
  EXPECT_EQ(popup->notificationLabel->getString(), "Notification [Off]");
  EXPECT_FALSE(account->allowLocalNotification());
  EXPECT_FALSE(eng::KeyValueStore::shared()->getBool("local_notification", true));
  EXPECT_EQ(popup->getParent(), scene());  // no action closes it
}

TEST_F(LobbyPopupTest, SupportMailAndTheFacebookButtons) {
  AccountManager* account = AccountManager::sharedAccountManager();
  // Both values go into the mail body, so they are set before the tap that composes it.
  account->currentAppVersion = "1.2";
  account->stationId = "345";
  auto* popup = open<SettingsPopup>(scene_names::kSettingsPopup, {1080, 620}, {100, 50});
  ASSERT_NE(popup, nullptr);
  h().tapNode(item(popup, SettingsPopup::kSupportTag));
  ASSERT_FALSE(host->calls().empty());
  // Compares the whole call: its name, then address, subject and body in that order. The body must
  // match to the last line break.
  EXPECT_EQ(host->calls().back(),
            (marq::test::HostCall{"sendEmail",
                                  {SettingsPopup::supportAddress(), "Contact Support",
                                   "App Version: 1.2\nStation number: 345\n\n"}}));
  // The message is looked for from the scene, not from the settings popup.
  h().tapNode(item(popup, SettingsPopup::kInviteTag));
  EXPECT_NE(eng::test::findByTag(scene(), MessagePopup::kPopupTag), nullptr);
}

}  // namespace

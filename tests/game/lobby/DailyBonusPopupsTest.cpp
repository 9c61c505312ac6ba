/*
 * Drives the two daily bonus popups, opened through the scene registry, and checks what they show,
 * play and post, and when. Two clocks matter: the engine clock runs the animations and updates,
 * while the device clock decides how much of the wait for the next bonus is left. The test fills
 * DailyBonusManager first, opens a popup, moves the clocks on and then reads the labels, the
 * recorded sounds and the notices heard. Times in the collect show are measured from the moment
 * the popup joins the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/CommonUtils.h"
#include "foundation/SceneRegistry.h"
#include "lobby/DailyBonusCollectPopup.h"
#include "lobby/DailyBonusPopup.h"
#include "lobby/LobbyScenes.h"
#include "player/DailyBonusManager.h"

namespace {

class DailyBonusPopupsTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    eng::DeviceClock::setForTests(1700000000);
    // All three notices go into one list, each with its name and the engine time. The observers
    // are registered under the scene so that TearDown can take them off together.
    for (const char* name : {DailyBonusCollectPopup::kCompletedNotice,
                             DailyBonusPopup::kCollectNotice, DailyBonusPopup::kBuyNotice}) {
      eng::NotificationCenter::shared()->addObserver(
          scene(),
          [this, name](eng::Ref*) {
            heard.push_back({name, eng::EngineClock::now()});
          },
          name, nullptr);
    }
    registerLobbyScenes();
  }
  void TearDown() override {
    // The observers hold a pointer to this fixture and are looked up by the scene, so they go
    // first. The kept popups are let go before the base class takes the engine down.
    eng::NotificationCenter::shared()->removeAllObservers(scene());
    eng::DeviceClock::setForTests(0);
    kept.clear();
    EngineTest::TearDown();
  }
  // Builds the popup through its registry entry and checks that it is a T; if not, it records a
  // failure and returns null, so callers must check before using it. The popup is held in kept
  // before it joins the scene, which lets a test look at it after it has removed itself.
  template <class T>
  T* open(const char* name, eng::Color4B color, eng::Size size) {
    auto* popup =
        dynamic_cast<T*>(SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            name, scene(), color, -100));
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    popup->setContentSize(size);
    popup->setPosition(0, 0);
    kept.push_back(popup);
    popup->setTag(1010);
    scene()->addChild(popup, 10);
    // This is time zero for coinSounds and for the timeline checks, so it is taken right after the
    // popup has joined the scene.
    entered = eng::EngineClock::now();
    return popup;
  }
  std::vector<double> coinSounds() const {
    std::vector<double> at;
    for (const auto& call : audio->calls())
      if (call.op == "playEffect" && call.file == "sfx/coins.mp3")
        at.push_back(call.time - entered);
    return at;
  }
  int heardCount(const std::string& name) const {
    int n = 0;
    for (const auto& h : heard) n += h.first == name;
    return n;
  }

  eng::RecordingAudioBackend* audio = nullptr;
  std::vector<std::pair<std::string, double>> heard;
  double entered = 0;
  std::vector<eng::RefPtr<eng::Node>> kept;  // popups readable after they removed themselves
};

TEST(CountdownText, HoursAreNotWrappedAtADay) {
  // 100000 seconds are 27 hours (97200), 46 minutes (2760) and 40 seconds, so the hours go on past
  // 24. They may also take three digits, as in 360000.
  const std::pair<int64_t, const char*> cases[] = {{3725, "01:02:05"},    {100000, "27:46:40"},
                                                   {59, "00:00:59"},      {3600, "01:00:00"},
                                                   {360000, "100:00:00"}, {1, "00:00:01"}};
  for (const auto& [seconds, text] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(CommonUtils::formatTimeLeft(seconds), text);
  }
}

TEST_F(DailyBonusPopupsTest, TheCollectShowRevealsItsLinesOnItsTimeline) {
  struct Case {
    std::string credit, each, cnt, extra;
    std::vector<std::string> finals;  // what each line reads once counted
    std::vector<double> sounds;       // seconds after entering
  };
  // The five lines are the credit, each, cnt, extra and the total: 25000 + 1000 * 3 + 0 = 28000.
  // Line i appears at 2 * (i + 1) seconds. A coin sound goes with a line whose value is above
  // zero, so the extra of 0 is silent at 8; the total sounds at 10 even when it is 0. A counted
  // number ends in a space, while a zero or empty part is shown as given.
  const Case cases[] = {
      {"25000", "1000", "3", "0", {"25,000 ", "1,000 ", "3 ", "0", "28,000 "}, {2, 4, 6, 10}},
      {"500", "0", "0", "0", {"500 ", "0", "0", "0", "500 "}, {2, 10}},
      {"0", "", "", "", {"0", "", "", "", "0 "}, {10}},
      // A total past 32 bits still adds up.
      {"4000000000",
       "1",
       "1",
       "1",
       {"4,000,000,000 ", "1 ", "1 ", "1 ", "4,000,000,002 "},
       {2, 4, 6, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credit);
    heard.clear();
    audio->clearCalls();
    DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
    daily->collectCredit = c.credit;
    daily->each = c.each;
    daily->cnt = c.cnt;
    daily->extra = c.extra;
    // An empty text counts as 0 in atoll, so the third case gets a friend total of "0". In the
    // last case it is 1 * 1 + 1 = 2.
    daily->friendBonusTotal = eng::formatString(
        "%lld", static_cast<long long>(std::atoll(c.each.c_str()) * std::atoll(c.cnt.c_str()) +
                                       std::atoll(c.extra.c_str())));
    auto* popup = open<DailyBonusCollectPopup>(scene_names::kDailyBonusCollectPopup,
                                               eng::Color4B{80, 80, 80, 0}, {1280, 640});
    ASSERT_NE(popup, nullptr);
    h().stepFrame();
    const std::vector<CCRunningLabelBMFont*> lines = popup->getLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4]->getPosition(), eng::Point(847, 240));
    EXPECT_FLOAT_EQ(lines[4]->getScale(), 1.5f);
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      const double shownAt = 2.0 * static_cast<double>(i + 1);
      // Goes to 0.05 seconds before the line is due, measured from entering so that frame rounding
      // does not add up over the lines. The first line leaves the clock near 1.95 + 0.1 + 1.1 =
      // 3.15, so the second, due at 4, waits about 0.8 more.
      h().advance(static_cast<float>(shownAt - 0.05 - (eng::EngineClock::now() - entered)));
      EXPECT_FALSE(lines[i]->isVisible());
      h().advance(0.1f);
      EXPECT_TRUE(lines[i]->isVisible());
      h().advance(1.1f);  // each count takes 1 s
      EXPECT_EQ(lines[i]->getString(), c.finals[i]);
    }
    const std::vector<double> sounds = coinSounds();
    ASSERT_EQ(sounds.size(), c.sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_NEAR(sounds[i], c.sounds[i], 0.05);

    // The last line is checked at about 11.15 seconds and the notice is due at 14, so the limit of
    // 5 leaves room to spare.
    ASSERT_TRUE(h().runUntil([&] { return !heard.empty(); }, 5));
    EXPECT_NEAR(heard[0].second - entered, 14, 0.05);
    EXPECT_EQ(popup->getParent(), nullptr);  // removed before the post
    // Two more seconds would show a second post, if there were one.
    h().advance(2);
    EXPECT_EQ(heardCount(DailyBonusCollectPopup::kCompletedNotice), 1);
  }
}

TEST_F(DailyBonusPopupsTest, TheCountDownTurnsIntoTheCollectOfferOnce) {
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  // The bonus falls due at receivedAt plus nextCollectTimeLeft, here 3725 seconds from now, or
  // 01:02:05.
  daily->receivedAt = eng::DeviceClock::now();
  daily->nextCollectTimeLeft = 3725;
  auto* popup =
      open<DailyBonusPopup>(scene_names::kDailyBonusPopup, eng::Color4B{0, 0, 0, 200}, {800, 500});
  ASSERT_NE(popup, nullptr);
  h().stepFrame();
  EXPECT_EQ(popup->getCountdownLabel()->getString(), "01:02:05");
  EXPECT_EQ(popup->getHeadingLabel()->getString(), "Time Left for next bonus");
  EXPECT_EQ(popup->getBuyButton()->getPosition(), eng::Point(400, 100));
  EXPECT_EQ(popup->getMenu()->getChildByTag(DailyBonusPopup::kCollectTag), nullptr);

  // Moving the device clock takes 3720 seconds off the wait and leaves 5. The engine second after
  // it lets the popup update its label; it does not shorten the wait, as the label still reads 5.
  eng::DeviceClock::advanceForTests(3720);
  h().advance(1);
  EXPECT_EQ(popup->getCountdownLabel()->getString(), "00:00:05");
  eng::DeviceClock::advanceForTests(5);
  h().advance(1);
  EXPECT_EQ(popup->getCountdownLabel()->getString(), "");
  EXPECT_EQ(popup->getHeadingLabel()->getString(), "Collect your FREE Coins NOW");
  EXPECT_EQ(popup->getHeadingLabel()->getPosition(), eng::Point(400, 330));
  // The buy button makes room for the collect button: they sit at 580 and 220, equally far from
  // the middle of the 800 wide popup at 400.
  EXPECT_EQ(popup->getBuyButton()->getPosition(), eng::Point(580, 100));
  eng::Node* collect = popup->getMenu()->getChildByTag(DailyBonusPopup::kCollectTag);
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect->getPosition(), eng::Point(220, 100));

  // It steps no more: a new time left changes nothing.
  daily->receivedAt = eng::DeviceClock::now();
  h().advance(2);
  EXPECT_EQ(popup->getCountdownLabel()->getString(), "");

  // Collecting posts its notice on each tap and leaves the popup open, whereas buying posts once
  // and removes it.
  h().tapNode(collect);
  h().tapNode(collect);
  EXPECT_EQ(heardCount(DailyBonusPopup::kCollectNotice), 2);
  EXPECT_EQ(popup->getParent(), scene());
  h().tapNode(popup->getBuyButton());
  EXPECT_EQ(heardCount(DailyBonusPopup::kBuyNotice), 1);
  EXPECT_EQ(popup->getParent(), nullptr);
}

TEST_F(DailyBonusPopupsTest, ABonusAlreadyDueShowsTheOfferAtOnce) {
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  // With 5 seconds left as of 10 seconds ago, the bonus has been due for 5. No frame is stepped
  // before the checks, so the offer has to be there as soon as the popup is open.
  daily->receivedAt = eng::DeviceClock::now() - 10;
  daily->nextCollectTimeLeft = 5;
  auto* popup =
      open<DailyBonusPopup>(scene_names::kDailyBonusPopup, eng::Color4B{0, 0, 0, 200}, {800, 500});
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getCountdownLabel()->getString(), "");
  EXPECT_NE(popup->getMenu()->getChildByTag(DailyBonusPopup::kCollectTag), nullptr);
  // The close button removes it.
  h().tapNode(popup->getMenu()->getChildByTag(CCLayerEx::kCloseButtonTag));
  EXPECT_EQ(popup->getParent(), nullptr);
}

}  // namespace

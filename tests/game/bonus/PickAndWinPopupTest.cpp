/*
 * Opens the three-box popup with planted prizes and checks the count-up, the reveal of the two
 * other prizes and the closing notice. The prizes go into the shared ScatterManager before the
 * popup is made, and the fly-out has to end before a box is tapped. A pick starts a running label;
 * its end brings the hidden labels of the other prizes, which appear half a second later, and then
 * the popup removes itself and posts its notice once.
 */
#include "bonus/PickAndWinPopup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Harness.h"
#include "SlotRoom.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/BonusScenes.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SceneRegistry.h"
#include "player/ScatterManager.h"

namespace {

// Compares each axis within 0.001, so rounding left by float movement does not fail a position
// check.
bool near(eng::Point a, eng::Point b) {
  return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
}

class PickAndWinPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A failure here ends SetUp early and gtest skips the test body, yet TearDown still runs.
    ASSERT_NE(slottest::useRoom1(MARQ_TEST_ASSET_DIR), nullptr);
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    eng::NotificationCenter::shared()->addObserver(
        scene(), [this](eng::Ref*) { ++completePosts; }, PickAndWinPopup::kCompleteNotice, nullptr);
  }
  void TearDown() override {
    eng::NotificationCenter::shared()->removeAllObservers(scene());
    kept.clear();
    EngineTest::TearDown();
  }

  // Opened as the slot scene opens it, through the registry, with the boxes flown out.
  PickAndWinPopup* open(const std::string& first, const std::string& second,
                        const std::string& third) {
    ScatterManager* scatter = ScatterManager::sharedScatterManager();
    scatter->pickList = {first, second, third};
    scatter->pickPrize = first;
    // Runs on each call, and one test opens three popups, so registering again must be harmless.
    registerBonusScenes();
    auto* popup = dynamic_cast<PickAndWinPopup*>(
        SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            scene_names::kPickAndWinPopup, scene(), eng::Color4B{80, 80, 80, 80}, -100));
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    kept.push_back(popup);  // readable after it removed itself
    popup->setContentSize(eng::Size{1000, 400});
    popup->setPosition(140, 160);
    scene()->addChild(popup, 10);
    // The boxes need this time to fly out; their places and scale are checked right after open
    // returns.
    h().advance(0.25f);
    h().stepFrame();
    return popup;
  }
  eng::Node* box(PickAndWinPopup* popup, int bag) {
    return popup->getMenu()->getChildByTag(PickAndWinPopup::kFirstBoxTag + bag - 1);
  }
  std::vector<eng::BitmapFontLabel*> prizeLabels(PickAndWinPopup* popup) {
    std::vector<eng::BitmapFontLabel*> labels;
    for (eng::Node* child : popup->getChildren())
      if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child))
        if (!dynamic_cast<CCRunningLabelBMFont*>(label)) labels.push_back(label);
    return labels;
  }

  eng::RecordingAudioBackend* audio = nullptr;
  int completePosts = 0;
  std::vector<eng::RefPtr<eng::Node>> kept;
};

TEST_F(PickAndWinPopupTest, ThePickedBoxCountsToTheServersPrizeAndTheOthersShowTheRest) {
  for (int picked = 1; picked <= 3; ++picked) {
    SCOPED_TRACE(picked);
    completePosts = 0;
    PickAndWinPopup* popup = open("100", "200", "300");
    ASSERT_NE(popup, nullptr);
    // The boxes fly out to x 200, 500 and 800 at y 150, grown to 1.5.
    for (int bag = 1; bag <= 3; ++bag) {
      ASSERT_NE(box(popup, bag), nullptr);
      EXPECT_TRUE(near(box(popup, bag)->getPosition(), {200.0f + 300.0f * (bag - 1), 150}));
      EXPECT_FLOAT_EQ(box(popup, bag)->getScale(), 1.5f);
    }

    h().tapNode(box(popup, picked));
    EXPECT_EQ(popup->getChosenBag(), picked);
    EXPECT_FALSE(box(popup, picked)->isVisible());
    auto* count = eng::test::findFirstOfType<CCRunningLabelBMFont>(popup);
    ASSERT_NE(count, nullptr);
    // The target is the first prize for each of the three boxes; the box chosen changes just the
    // label's place.
    EXPECT_EQ(count->getTo(), 100);
    EXPECT_FLOAT_EQ(count->getSeconds(), 2);  // 100 / 50 whole seconds
    EXPECT_TRUE(near(count->getPosition(), box(popup, picked)->getPosition()));

    // A second tap on another box picks nothing more.
    h().tapNode(box(popup, picked == 1 ? 2 : 1));
    EXPECT_EQ(popup->getChosenBag(), picked);

    // The result is not checked here; a count still unfinished after 3 s shows up as a wrong
    // string in the next check.
    h().runUntil([&] { return !count->isRunning(); }, 3);
    EXPECT_EQ(count->getString(), "100 ");  // counted values carry a blank
    std::vector<eng::BitmapFontLabel*> others = prizeLabels(popup);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0]->getString(), "200");
    EXPECT_EQ(others[1]->getString(), "300");
    EXPECT_LT(others[0]->getPosition().x, others[1]->getPosition().x);  // left to right
    for (auto* label : others) EXPECT_FALSE(label->isVisible());
    h().advance(0.5f);
    for (auto* label : others) EXPECT_TRUE(label->isVisible());

    EXPECT_EQ(completePosts, 0);
    // Together with the half second above this makes 3.1 s from the end of the count, enough for
    // the popup to leave.
    h().advance(2.6f);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(completePosts, 1);
  }
}

TEST_F(PickAndWinPopupTest, CountTimesAreWholeSecondsOfFiftyCoins) {
  struct Case {
    const char* prize;
    float seconds;
  };
  // The division drops the remainder: 49 / 50 gives 0 s, 50 / 50 gives 1 s and 1000 / 50 gives 20
  // s.
  for (const Case& c : {Case{"49", 0}, Case{"50", 1}, Case{"1000", 20}}) {
    SCOPED_TRACE(c.prize);
    PickAndWinPopup* popup = open(c.prize, "1", "2");
    ASSERT_NE(popup, nullptr);
    // Picks directly, without a tap, since just the length of the count matters here.
    popup->selectBag(2);
    auto* count = eng::test::findFirstOfType<CCRunningLabelBMFont>(popup);
    ASSERT_NE(count, nullptr);
    EXPECT_FLOAT_EQ(count->getSeconds(), c.seconds);
    // Taken out before its count ends, so no earlier popup is left in the scene for the next case.
    popup->removeFromParent();
  }
  EXPECT_EQ(audio->calls().front().file, "sfx/coins2.mp3");
}

TEST_F(PickAndWinPopupTest, AnotherLabelArrivingBeforeAPickRevealsOnceWithoutOverrunning) {
  PickAndWinPopup* popup = open("100", "200", "300");
  ASSERT_NE(popup, nullptr);
  // Posted by hand with no box picked, as if some other running label had finished. The second
  // post must add no labels: there are two other prizes, so the count stays at two.
  eng::NotificationCenter::shared()->post("running_number_completed");
  eng::NotificationCenter::shared()->post("running_number_completed");
  EXPECT_EQ(prizeLabels(popup).size(), 2u);
  // The close is timed from the first post, so the popup leaves after the same 3.1 s as with a
  // real pick, and the repeated post brings no second notice.
  h().advance(3.1f);
  EXPECT_EQ(popup->getParent(), nullptr);
  EXPECT_EQ(completePosts, 1);
}

}  // namespace

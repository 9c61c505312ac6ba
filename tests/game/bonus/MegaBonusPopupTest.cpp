/*
 * Taps through the bag popup on a stepped clock and checks the prizes shown, the sounds played and
 * the moment of the completion notice. Prizes are planted in the shared DailyBonusManager before
 * the popup is built through the scene registry, so the scenes must be registered first. The first
 * prize decides the road: coins end by themselves, while "WHEEL" opens a wheel that spins until
 * its stop button is tapped. Notices are stored with their clock time, which lets a test measure
 * delays from the pick or from the wheel's finish.
 */
#include "bonus/MegaBonusPopup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/BonusScenes.h"
#include "bonus/WheelObject.h"
#include "foundation/SceneRegistry.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

class MegaBonusPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    // A fixed seed makes draws from the engine's generator repeat from run to run.
    eng::CoreRandom::seed(11);
    eng::NotificationCenter::shared()->addObserver(
        scene(),
        [this](eng::Ref* object) {
          auto* popup = dynamic_cast<MegaBonusPopup*>(object);
          // Whether the popup is still in the scene has to be read inside the callback, since the
          // popup leaves later; a notice with no popup as its object counts as not alive.
          posts.push_back({eng::EngineClock::now(), popup && popup->getParent() == scene()});
        },
        MegaBonusPopup::kCompletedNotice, nullptr);
    registerBonusScenes();
  }
  void TearDown() override {
    // The observer captures this fixture, so it must go before the fixture does.
    eng::NotificationCenter::shared()->removeAllObservers(scene());
    kept.clear();
    EngineTest::TearDown();
  }

  // Opened as the lobby opens it after a fifth-step collect.
  MegaBonusPopup* open(std::array<std::string, 3> picks, const std::string& wheelPick,
                       const std::string& credit) {
    DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
    daily->giftPick = picks;
    // The prize won is also the first of the three picks, whichever bag is tapped later.
    daily->giftPrize = picks[0];
    daily->wheelPick = wheelPick;
    daily->collectCredit = credit;
    auto* popup = dynamic_cast<MegaBonusPopup*>(
        SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            scene_names::kMegaBonusPopup, scene(), eng::Color4B{30, 30, 30, 255}, -100));
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    kept.push_back(popup);
    popup->setTag(1012);
    popup->setContentSize(eng::Size{1280, 720});
    popup->setPosition(0, 0);
    scene()->addChild(popup, 100);
    h().stepFrame();
    return popup;
  }
  // The prize shown at a bag's place: a label's text, "picture" for the wheel picture.
  static std::string shownAt(MegaBonusPopup* popup, eng::Point at) {
    // A prize is found by its exact position and z-order 100, which tells it from other children
    // at the same place; with no match the answer is an empty string.
    for (eng::Node* child : popup->getChildren()) {
      if (child->getPosition() != at || child->getZOrder() != 100) continue;
      if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child)) return label->getString();
      if (dynamic_cast<eng::Sprite*>(child)) return "picture";
    }
    return "";
  }
  void pick(MegaBonusPopup* popup, int bag) {
    // Bags count from 1 but tags from kFirstBagTag, so bag 3 has the tag kFirstBagTag + 2.
    h().tapNode(popup->getMenu()->getChildByTag(MegaBonusPopup::kFirstBagTag + bag - 1));
    picked = eng::EngineClock::now();
  }
  int played(const std::string& file) const {
    int n = 0;
    for (const auto& call : audio->calls()) n += call.op == "playEffect" && call.file == file;
    return n;
  }

  struct Post {
    double at;
    bool popupAlive;
  };
  eng::RecordingAudioBackend* audio = nullptr;
  std::vector<Post> posts;
  double picked = 0;
  std::vector<eng::RefPtr<eng::Node>> kept;  // popups readable after they removed themselves
};

TEST_F(MegaBonusPopupTest, AnyBagOpensOnTheFirstPrizeAndTheCoinRoadEndsOnce) {
  const eng::Point places[3] = {{270, 300}, {640, 300}, {1010, 300}};
  for (int bag = 1; bag <= 3; ++bag) {
    SCOPED_TRACE(bag);
    posts.clear();
    MegaBonusPopup* popup = open({"5000", "WHEEL", "20000"}, "10", "5000");
    ASSERT_NE(popup, nullptr);
    pick(popup, bag);
    EXPECT_EQ(popup->getChosenBag(), bag);
    EXPECT_EQ(shownAt(popup, places[bag - 1]), "5000");
    // Recorded calls are not cleared between rounds, so the count grows with the bag number: 1, 2,
    // then 3.
    EXPECT_EQ(played("sfx/dada.mp3"), bag);

    h().advance(1.5f);
    // The other two bags, in bag order, show the second and third prizes; "WHEEL" only a picture.
    std::vector<std::string> others;
    for (int other = 1; other <= 3; ++other)
      if (other != bag) others.push_back(shownAt(popup, places[other - 1]));
    EXPECT_EQ(others, (std::vector<std::string>{"picture", "20000"}));
    // "WHEEL" as the second prize is just shown; a wheel opens for the first prize alone.
    EXPECT_EQ(popup->getWheel(), nullptr);

    ASSERT_TRUE(h().runUntil([&] { return !posts.empty(); }, 5));
    EXPECT_NEAR(posts[0].at - picked, 3.5, 0.05);
    EXPECT_TRUE(posts[0].popupAlive);  // posted before the popup leaves
    EXPECT_EQ(popup->getParent(), nullptr);
    // Three more seconds would expose a second notice.
    h().advance(3);
    EXPECT_EQ(posts.size(), 1u);
  }
}

TEST_F(MegaBonusPopupTest, TheWheelRoadRestsOnTheServersValueOnlyAfterStop) {
  struct Case {
    std::string wheelPick;
    int cheers;
  };
  // Sectors worth 10 and 100 bring one cheer, 20 and 200 none.
  const Case cases[] = {{"10", 1}, {"100", 1}, {"20", 0}, {"200", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wheelPick);
    posts.clear();
    // Sound counts here are per case, so the calls of the case before must be dropped.
    audio->clearCalls();
    MegaBonusPopup* popup = open({"WHEEL", "5000", "20000"}, c.wheelPick, "12345");
    ASSERT_NE(popup, nullptr);
    pick(popup, 2);
    EXPECT_EQ(played("sfx/dada_megawheel.mp3"), 1);
    ASSERT_TRUE(h().runUntil([&] { return popup->getWheel() != nullptr; }, 8));
    EXPECT_NEAR(eng::EngineClock::now() - picked, 5.5, 0.05);
    WheelObject* wheel = popup->getWheel();
    EXPECT_EQ(popup->getMenu(), nullptr);  // the bag screen and its menu are gone

    h().advance(20);  // the wheel never stops by itself
    EXPECT_EQ(wheel->getState(), WheelState::Spinning);
    EXPECT_TRUE(posts.empty());

    // The stop button sits in its own menu at the popup's priority, and a real tap reaches it.
    eng::Node* stop = popup->getStopMenu()->getChildByTag(MegaBonusPopup::kStopTag);
    ASSERT_NE(stop, nullptr);
    h().tapNode(stop);
    EXPECT_FALSE(stop->isVisible());
    ASSERT_TRUE(h().runUntil([&] { return wheel->getState() == WheelState::Finished; }, 30));
    const double finishedAt = eng::EngineClock::now();
    // The target index points into the wheel's own sectors, so this compares the value it rests on
    // with the planted one, not a position.
    EXPECT_EQ(wheel->getSectors()[wheel->getTargetIndex()]->value, std::stoi(c.wheelPick));
    EXPECT_EQ(played("sfx/cheers.mp3"), c.cheers);
    bool banner = false;
    // The amount comes from collectCredit, not from the wheel: "12345" is shown with a thousands
    // comma whatever sector was hit.
    for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(popup))
      banner |= label->getString() == "You've got 12,345 coins";
    EXPECT_TRUE(banner);

    ASSERT_TRUE(h().runUntil([&] { return !posts.empty(); }, 5));
    EXPECT_NEAR(posts[0].at - finishedAt, 2, 0.05);
    EXPECT_TRUE(posts[0].popupAlive);
    EXPECT_EQ(popup->getParent(), nullptr);
  }
}

TEST_F(MegaBonusPopupTest, AWheelValueOnNoSectorStillEndsAfterStop) {
  MegaBonusPopup* popup = open({"WHEEL", "5000", "20000"}, "7", "35000");
  ASSERT_NE(popup, nullptr);
  pick(popup, 1);
  ASSERT_TRUE(h().runUntil([&] { return popup->getWheel() != nullptr; }, 8));
  h().tapNode(popup->getStopMenu()->getChildByTag(MegaBonusPopup::kStopTag));
  // With 7 on no sector, the test asks just for the notice within 5 s of the stop tap, not for any
  // resting place.
  ASSERT_TRUE(h().runUntil([&] { return !posts.empty(); }, 5));
  EXPECT_EQ(posts.size(), 1u);
  EXPECT_EQ(popup->getParent(), nullptr);
}

}  // namespace

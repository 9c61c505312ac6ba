/*
 * Exercises the scratch card popup through simulated touches and through direct calls to its
 * checkpoint test and its picture builder. The fixture puts a reward into the shared
 * DailyBonusManager, has the scene registry build the popup and adds it to the test scene; an
 * observer logs each completion notice with its time. The tests then read back the remaining
 * checkpoints, the alpha of the revealed texture and that log. The reward has to be set before the
 * popup or its pictures are built, because it reaches them through the manager and not as an
 * argument.
 */
#include "bonus/ScratchPopup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/BonusScenes.h"
#include "foundation/SceneRegistry.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

class ScratchPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    // Records, at the moment of the notice, whether the popup was still a child of the scene. By
    // the time a test looks, the popup has already left, so this cannot be checked later.
    eng::NotificationCenter::shared()->addObserver(
        scene(),
        [this](eng::Ref* object) {
          auto* popup = dynamic_cast<ScratchPopup*>(object);
          posts.push_back({eng::EngineClock::now(), popup && popup->getParent() == scene()});
        },
        ScratchPopup::kCompletedNotice, nullptr);
    registerBonusScenes();
  }
  void TearDown() override {
    eng::NotificationCenter::shared()->removeAllObservers(scene());
    // Drops the held popups while the engine is still up, before the base class tears it down.
    kept.clear();
    EngineTest::TearDown();
  }

  static void setReward(const std::string& type, const std::string& value) {
    DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
    daily->rewardType = type;
    daily->rewardValue = value;
    daily->rewardDescription = "Your lotto reward";
  }
  // Opened as the lobby opens it after a lotto reply.
  ScratchPopup* open(const std::string& type, const std::string& value) {
    setReward(type, value);
    auto* popup = dynamic_cast<ScratchPopup*>(
        SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            scene_names::kScratchPopup, scene(), eng::Color4B{30, 30, 30, 200}, -100));
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    // This reference keeps the popup valid after it removes itself, so a test can still ask for
    // its parent and find null.
    kept.push_back(popup);
    scene()->addChild(popup, 10);
    h().stepFrame();
    return popup;
  }
  // Alpha of the revealed card at a point in card coordinates (rows bottom up).
  static int revealedAlpha(ScratchPopup* popup, eng::Point p) {
    auto* revealed = dynamic_cast<eng::Sprite*>(popup->getChildByTag(ScratchPopup::kRevealedTag));
    // -1 lies outside the alpha range 0 to 255, so a missing sprite or texture fails a comparison
    // with 0 as well as one with 255.
    if (!revealed || !revealed->getTexture()) return -1;
    return revealed->getTexture()
        ->cpuImage()
        ->pixelAt(static_cast<int>(p.x), static_cast<int>(p.y))
        .a;
  }

  struct Post {
    double at;
    bool popupAlive;
  };
  eng::RecordingAudioBackend* audio = nullptr;
  std::vector<Post> posts;
  std::vector<eng::RefPtr<eng::Node>> kept;  // popups readable after they removed themselves
};

TEST_F(ScratchPopupTest, RubbingTheNineCheckpointsRevealsTheRewardAndEndsOnce) {
  const std::pair<std::string, std::string> rewards[] = {{"unlock", "all"}, {"exp", "25"}};
  for (const auto& [type, value] : rewards) {
    SCOPED_TRACE(type);
    // The second reward runs in the same fixture, so the first one's notice must go or the wait
    // below would end at once.
    posts.clear();
    ScratchPopup* popup = open(type, value);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getContentSize(), eng::Size(1280, 720));
    EXPECT_EQ(popup->getCardSize(), eng::Size(540, 380));
    const eng::Point card = popup->getCardOrigin();
    EXPECT_EQ(card, eng::Point(374, 82));
    // Held as a separate list, since the popup's own shrinks with every checkpoint rubbed and the
    // loop still needs all nine positions.
    const std::vector<eng::Point> points = popup->getCheckpoints();
    ASSERT_EQ(points.size(), 9u);
    // Before any rub the clear mask hides the whole answer.
    EXPECT_EQ(revealedAlpha(popup, points[0]), 0);

    h().touchDown(0, card + points[0] + eng::Point{80, 80});  // a touch begins: nothing rubbed
    EXPECT_EQ(popup->getCheckpoints().size(), 9u);
    for (size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(popup->isScratchCompleted());
      h().touchMove(0, card + points[i]);
      h().stepFrame();
      // One checkpoint goes per move: 8 are left after i = 0 and none after i = 8.
      EXPECT_EQ(popup->getCheckpoints().size(), points.size() - i - 1);
      // The finger's square shows the answer; a corner just outside it stays covered.
      EXPECT_EQ(revealedAlpha(popup, points[i]), 255);
      if (i == 0) {
        EXPECT_EQ(revealedAlpha(popup, points[i] + eng::Point{26, 0}), 0);
      }
    }
    EXPECT_TRUE(popup->isScratchCompleted());
    EXPECT_TRUE(logs->contains("Completed"));
    const double done = eng::EngineClock::now();
    h().touchMove(0, card + eng::Point{10, 10});  // touches are off: nothing more is rubbed
    h().touchUp(0, card + eng::Point{10, 10});
    EXPECT_EQ(revealedAlpha(popup, {10, 10}), 0);

    ASSERT_TRUE(h().runUntil([&] { return !posts.empty(); }, 8));
    EXPECT_NEAR(posts[0].at - done, 5, 0.05);  // 1 s to the reward, 4 s of it
    EXPECT_TRUE(posts[0].popupAlive);
    EXPECT_EQ(popup->getParent(), nullptr);
    // A further second gives a repeated notice time to show up; the count must stay at 1.
    h().advance(1);
    EXPECT_EQ(posts.size(), 1u);
  }
}

TEST_F(ScratchPopupTest, OneMoveRubsAtMostOneCheckpointEdgesIncluded) {
  ScratchPopup* popup = open("win", "50");
  ASSERT_NE(popup, nullptr);
  struct Case {
    eng::Point origin;  // the brush square's lower-left corner, card coordinates
    size_t left;
  };
  // Checkpoints 1 (140, 260), 2 (306, 260) and 4 (215, 194).
  const Case cases[] = {
      {{90, 210}, 8},      // checkpoint 1 on the square's upper-right corner
      {{140, 260}, 8},     // on its lower-left corner, but it is gone already
      {{255.5f, 210}, 8},  // checkpoint 2 half a point outside
      {{256, 210}, 7},     // checkpoint 2 on the upper-right corner
      {{600, 600}, 7},     // outside the card
      {{215, 194}, 6},     // checkpoint 4 on the lower-left corner
  };
  // The cases share one popup, so their order matters and each count builds on the one before. The
  // square is 50 wide: from (90, 210) it reaches (140, 260) and takes checkpoint 1, leaving 8.
  // From x = 255.5 it reaches only 305.5, short of 306, while from 256 it touches 306 exactly and
  // leaves 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin.x);
    // False throughout, as six checkpoints still remain after the last case.
    EXPECT_FALSE(popup->completionTest(c.origin));
    EXPECT_EQ(popup->getCheckpoints().size(), c.left);
  }
}

TEST_F(ScratchPopupTest, OnlyRewardValuesInTheirFormBecomePictures) {
  struct Case {
    std::string type, value;
    std::vector<std::string> pictures;  // in order, with "@s" for a scale other than 1
  };
  // The rejected values cover a path, a trailing letter, an empty string, "all" for a type that
  // wants a number, a minus sign, ten digits and an unknown type. Each must add no child at all,
  // not even the picture for its type.
  const Case cases[] = {
      {"unlock", "all", {"scratchcard/unlock-all.png", "scratchcard/unlock.png"}},
      {"unlock", "5", {"game5/game5.png@0.85", "scratchcard/unlock.png"}},
      {"exp", "25", {"scratchcard/exp.png", "scratchcard/add25.png", "scratchcard/booster.png"}},
      {"win", "50", {"scratchcard/win.png", "scratchcard/add50.png", "scratchcard/booster.png"}},
      {"unlock", "../5", {}},
      {"unlock", "5a", {}},
      {"unlock", "", {}},
      {"exp", "all", {}},
      {"win", "-10", {}},
      {"win", "1234567890", {}},
      {"coins", "100", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value);
    setReward(c.type, c.value);
    eng::RefPtr<eng::Node> node(eng::Node::create());
    // A width of 200 puts the centre at x = 100, where every picture is expected.
    node->setContentSize(eng::Size{200, 200});
    ScratchPopup::constructScratchCardAnswerIcon(node.get());
    std::vector<std::string> shown;
    for (eng::Node* child : node->getChildren()) {
      auto* sprite = dynamic_cast<eng::Sprite*>(child);
      ASSERT_NE(sprite, nullptr);
      EXPECT_FLOAT_EQ(sprite->getPosition().x, 100);
      std::string path = sprite->getTexture()->getPath();
      const std::string root = MARQ_TEST_ASSET_DIR "/";
      // Only a leading asset root is cut off, which leaves paths comparable with the table
      // wherever the assets are installed.
      if (path.rfind(root, 0) == 0) path = path.substr(root.size());
      if (sprite->getScale() != 1) path += "@0.85";
      shown.push_back(path);
    }
    EXPECT_EQ(shown, c.pictures);
  }
}

TEST_F(ScratchPopupTest, AnUnknownRewardShowsTheBareCardAndStillCompletes) {
  ScratchPopup* popup = open("coins", "../../etc");
  ASSERT_NE(popup, nullptr);
  const eng::Point card = popup->getCardOrigin();
  h().touchDown(0, card);
  // The loop walks a copy because each move removes a checkpoint from the popup's own list.
  for (const eng::Point& p : std::vector<eng::Point>(popup->getCheckpoints()))
    h().touchMove(0, card + p);
  // No frame is stepped between the moves, so completion has to come from the touch handling
  // itself.
  EXPECT_TRUE(popup->isScratchCompleted());
  ASSERT_TRUE(h().runUntil([&] { return !posts.empty(); }, 8));
  EXPECT_EQ(popup->getParent(), nullptr);
}

}  // namespace

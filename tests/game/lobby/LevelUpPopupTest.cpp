/*
 * Runs the level-up popup on the headless harness and checks it against the engine clock: when its
 * effects play, when the close button appears and which scene is left showing. open() builds the
 * popup through the scene registry, adds it to the harness scene and notes the entry time.
 * playedAt() subtracts that time from the one the recording audio backend logged, so a popup has
 * to be opened before an effect can be timed. The popups are also retained by the fixture, because
 * a test still reads one after its close button removed it.
 */
#include "lobby/LevelUpPopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "SlotRoom.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SceneRegistry.h"
#include "input/MenuItem.h"
#include "lobby/LobbyScenes.h"
#include "render/Sprite.h"

namespace {

class LevelUpPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(slottest::useRoom1(MARQ_TEST_ASSET_DIR), nullptr);  // the account lists room 1
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    registerLobbyScenes();
  }

  // Opened as the slot scene opens it for a level-up event.
  LevelUpPopup* open(int level, int coins, int daily, int room) {
    auto* popup = dynamic_cast<LevelUpPopup*>(
        SceneRegistry::sharedSceneRegistry()
            ->make<eng::Node*, eng::Color4B, int, int, int, int, int>(
                scene_names::kLevelUpPopup, scene(), eng::Color4B{0, 0, 0, 255}, -100, level, coins,
                daily, room));
    EXPECT_NE(popup, nullptr);
    if (popup) {
      kept.push_back(popup);  // readable after its close removed it
      scene()->addChild(popup, 10);
    }
    // Taken after addChild, so zero is the popup's entry into the scene and not its construction.
    start = eng::EngineClock::now();
    return popup;
  }
  // Seconds from the popup's entry at which `file` was played, -1 when it was not.
  double playedAt(const std::string& file) const {
    // The first matching call wins, so calls left from an earlier popup have to be cleared before
    // the next one is timed.
    for (const auto& call : audio->calls())
      if (call.op == "playEffect" && call.file == file) return call.time - start;
    return -1;
  }
  static bool hasClose(LevelUpPopup* popup) {
    return popup->getMenu()->getChildByTag(CCLayerEx::kCloseButtonTag) != nullptr;
  }

  void TearDown() override {
    kept.clear();
    EngineTest::TearDown();
  }

  eng::RecordingAudioBackend* audio = nullptr;
  double start = 0;
  std::vector<eng::RefPtr<eng::Node>> kept;
};

TEST_F(LevelUpPopupTest, TheScenesPlayOnTheirTimelineAndTheCloseButtonComesLast) {
  struct Case {
    int room;
    int scenes;
    double closeAt;  // seconds after entering
  };
  // In each row the close button follows the last effect by 1 s: 3.9 to 4.9 with two scenes, 8.35
  // to 9.35 with three.
  const Case cases[] = {
      {0, 2, 4.9},   // no room unlocked
      {7, 2, 4.9},   // a room the account does not list
      {1, 3, 9.35},  // room 1 unlocked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    audio->clearCalls();
    LevelUpPopup* popup = open(12, 12500, 3000, c.room);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->sceneCount(), c.scenes);
    EXPECT_EQ(popup->getContentSize(), eng::Size(1100, 480));
    EXPECT_EQ(popup->getPosition(), eng::Point(90, 120));

    ASSERT_TRUE(h().runUntil([&] { return hasClose(popup); }, 12));
    EXPECT_NEAR(eng::EngineClock::now() - start, c.closeAt, 0.05);
    EXPECT_NEAR(playedAt("sfx/applause3.mp3"), 0, 0.05);
    EXPECT_NEAR(playedAt("sfx/coins.mp3"), 3.9, 0.05);
    // playedAt() answers -1 for a sound that never played, so with two scenes this checks silence.
    EXPECT_NEAR(playedAt("sfx/dada.mp3"), c.scenes == 3 ? 8.35 : -1, 0.05);

    auto* count = eng::test::findFirstOfType<CCRunningLabelBMFont>(popup);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getString(), "12,500 ");
    EXPECT_EQ(count->getParent()->isVisible(), c.scenes == 2);  // scene 2 stays with two scenes

    h().tapNode(popup->getMenu()->getChildByTag(CCLayerEx::kCloseButtonTag));
    EXPECT_EQ(popup->getParent(), nullptr);
  }
}

TEST_F(LevelUpPopupTest, TheLevelShowsOnceTheFirstSceneHasGrown) {
  LevelUpPopup* popup = open(7, 100, 200, 0);
  ASSERT_NE(popup, nullptr);
  auto labels = eng::test::findAllOfType<eng::BitmapFontLabel>(popup);
  eng::BitmapFontLabel* level = nullptr;
  for (auto* label : labels)
    if (label->getString() == "7") level = label;
  ASSERT_NE(level, nullptr);
  // The two steps bracket the change: still hidden at 0.4 s, visible at 0.5 s with its parent at
  // full scale.
  h().advance(0.4f);
  EXPECT_FALSE(level->isVisible());
  h().advance(0.1f);
  EXPECT_TRUE(level->isVisible());
  EXPECT_FLOAT_EQ(level->getParent()->getScale(), 1);
}

}  // namespace

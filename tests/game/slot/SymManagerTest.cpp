/*
 * Drives a five-reel, three-row reel set through whole spins in simulated frames and checks when
 * and where the reels stop, which sounds play, which lines and effects show, and how malformed
 * input is handled. The fixture builds the set on a recording audio backend and counts
 * "slot_settled" posts. A spin goes from rollStart through setFinalSym and setReelSpeed to a
 * scheduled or forced stop, and showResult follows once the set has settled. Waiting relies on
 * that post count, so a test that spins again sets it back to zero first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"
#include "SlotRoom.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "eng.h"
#include "player/AccountManager.h"
#include "player/ScatterManager.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "slot/LineLayer.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"
#include "slot/SymManager.h"

namespace {

constexpr float kDt = eng::test::Harness::kFrame;
// Row-major, five faces a row: rows "B 1 B 2 3", "S 4 5 6 7", "8 9 W 1 2".
constexpr const char* kGrid = "B,1,B,2,3,S,4,5,6,7,8,9,W,1,2";

// Finds the face by comparing the sprite's frame pointer with the cached "slot-%c.png" frames, so
// the room's sheet must still be loaded. A null cell, or a frame that matches no symbol, gives
// '?'.
char faceOf(const Sym* cell) {
  for (const char* c = SymColumn::kSymbols; *c; ++c) {
    auto* frame =
        eng::SpriteFrameCache::shared()->spriteFrameByName(eng::formatString("slot-%c.png", *c));
    if (cell && cell->faceSprite->displayFrame() == frame) return *c;
  }
  return '?';
}

class SymManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(slottest::useRoom1(MARQ_TEST_ASSET_DIR), nullptr);
    // Installed before the reel set is built, so that the preloads made by initManager are
    // recorded too.
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    // Entry n is named "sfx/en.mp3", which lets the expectations below be read as entry numbers.
    for (size_t i = 0; i < 9; ++i) sounds[i] = eng::formatString("sfx/e%zu.mp3", i);
    eng::NotificationCenter::shared()->addObserver(
        scene(),
        [this](eng::Ref* object) {
          ++settledPosts;
          settledObject = object;
        },
        "slot_settled");
    // A fixed seed, set before the reel set exists, makes its random draws repeat from run to run.
    eng::CoreRandom::seed(3);
    manager = SymManager::create();
    ASSERT_NE(manager, nullptr);
    scene()->addChild(manager, 1);
    // The 800 by 440 area is shared by 5 columns and 3 rows, which gives the 160 by 146.67 cells
    // expected below.
    ASSERT_TRUE(manager->initManager(scene(), eng::Size(800, 440), 0, "game1", 20,
                                     eng::Color4B{0, 0, 0, 255}, 1, sounds, 5, 3));
  }

  // The slot scene's frame: the reel set's step, then the engine's frame (timers, actions).
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      manager->update(kDt);
      h().stepFrame(kDt);
    }
  }
  // Seconds since now at which each reel was told to stop (left its spinning state); -1 when not.
  std::vector<float> stopTimes(float seconds) {
    std::vector<float> at(5, -1);
    const int n = static_cast<int>(seconds / kDt);
    // Counts from 1 because the state is read after the frame has run: a reel that stops in the
    // first frame gets the time kDt, not 0.
    for (int i = 1; i <= n; ++i) {
      frames(1);
      for (int c = 0; c < 5; ++c) {
        // Only the first change is recorded; a reel that goes on to later states keeps its time.
        if (at[static_cast<size_t>(c)] < 0 &&
            manager->reel(c)->reelState != SymColumn::ReelState::Spinning) {
          at[static_cast<size_t>(c)] = static_cast<float>(i) * kDt;
        }
      }
    }
    return at;
  }
  // Keeps the order of the calls and drops the music operations. The list covers everything since
  // the last clearCalls, or since SetUp when there was none.
  std::vector<std::string> effectsPlayed() const {
    std::vector<std::string> out;
    for (const eng::AudioCall& call : audio->calls()) {
      if (call.op == "playEffect") out.push_back(call.file);
    }
    return out;
  }
  // Lets the reels turn for 10 frames, then hands over the result and the speed marks before the
  // stop schedule starts. It returns with the reels still spinning and leaves settledPosts as it
  // was.
  void spinTo(const std::string& grid, const std::string& marks = "-----",
              const std::vector<std::pair<int, std::string>>& lines = {}) {
    manager->rollStart();
    frames(10);
    manager->setFinalSym(grid, "", payLines(lines), "");
    manager->setReelSpeed(marks);
    manager->rollScheduleStop();
  }
  // Each pair is a line number and its cell sequence. No pairs give an empty array, not a null
  // one.
  static eng::Array<PayLine>* payLines(const std::vector<std::pair<int, std::string>>& lines) {
    eng::Array<PayLine>* out = eng::Array<PayLine>::create();
    for (const auto& [line, seq] : lines) out->add(PayLine::create(line, 0, seq));
    return out;
  }
  // Returns at once when a post has already been counted. The default limit of 20 seconds leaves
  // room for the slowest schedule tested here, whose last reel stops at 10.5 seconds.
  bool settle(float seconds = 20) {
    return runFramesUntil([this] { return settledPosts > 0; }, seconds);
  }
  // The condition is tested before each frame, so one that already holds runs no frame. The last
  // test catches a condition that came true in the final frame.
  bool runFramesUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }

  // The scene holds the reel set. After removeFromParent and the next frame this pointer must no
  // longer be used.
  SymManager* manager = nullptr;
  eng::RecordingAudioBackend* audio = nullptr;
  SFX_FILES sounds;
  int settledPosts = 0;
  eng::Ref* settledObject = nullptr;
};

TEST_F(SymManagerTest, BuildsTheReelAreaFromTheRoomSheet) {
  EXPECT_FLOAT_EQ(manager->cellWidth, 160);
  EXPECT_NEAR(manager->cellHeight, 146.67f, 0.01f);
  for (int c = 0; c < 5; ++c) {
    ASSERT_NE(manager->reel(c), nullptr);
    EXPECT_EQ(manager->getColumnPos(c), eng::Point(160.0f * static_cast<float>(c), 0));
    EXPECT_EQ(manager->reel(c)->reelWidth, 160);
  }
  eng::Node* overlay = scene()->getChildByTag(SymManager::kTagOverlay);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->getPosition(), eng::Point(240, 140));
  eng::Node* panel = overlay->getChildByTag(SymManager::kTagPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getPosition(), eng::Point(400, 253));
  ASSERT_NE(manager->logoSprite, nullptr);
  EXPECT_EQ(manager->logoSprite->getPosition(), eng::Point(400, 420));
  // The last entry, 8, is the spin music and is preloaded as music, while entry 7 still belongs to
  // the effects.
  EXPECT_EQ(audio->preloadedEffects().count("sfx/e7.mp3"), 1u);
  EXPECT_EQ(audio->preloadedEffects().count("sfx/e8.mp3"), 0u);
  EXPECT_EQ(audio->preloadedMusic().count("sfx/e8.mp3"), 1u);

  // The sheet goes with the reel set.
  EXPECT_NE(eng::SpriteFrameCache::shared()->spriteFrameByName("slot-W.png"), nullptr);
  manager->removeFromParent();
  h().stepFrame();
  EXPECT_EQ(eng::SpriteFrameCache::shared()->spriteFrameByName("slot-W.png"), nullptr);
}

TEST_F(SymManagerTest, FullSpinStopsOnTheServerFacesInOrderAndPostsSettledOnce) {
  // The observer is registered once but compares the posted object with all five reels, so it
  // records the order in which the whole set settles.
  std::vector<int> settleOrder;
  eng::NotificationCenter::shared()->addObserver(
      manager->reel(0),
      [&](eng::Ref* reel) {
        for (int c = 0; c < 5; ++c) {
          if (reel == manager->reel(c)) settleOrder.push_back(c);
        }
      },
      "column_settled");
  spinTo(kGrid);
  EXPECT_EQ(manager->spinning, 1);
  EXPECT_EQ(audio->currentMusic(), "sfx/e8.mp3");
  EXPECT_TRUE(audio->musicLoops());
  manager->rollStart();  // ignored while spinning
  ASSERT_TRUE(settle());
  // Runs on well after the first post, so that a second one would have time to arrive and be
  // counted.
  frames(200);
  EXPECT_EQ(settledPosts, 1);
  EXPECT_EQ(settledObject, manager);
  EXPECT_EQ(settleOrder, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(manager->spinning, 0);
  EXPECT_EQ(audio->musicState(), eng::PlayState::Stopped);
  // The grid with its commas dropped, still row by row: the cell at reel c, row r is character 5 *
  // r + c. Reel 2, row 2 is character 12, the W.
  const std::string faces =
      "B1B23S4567"
      "89W12";
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(faceOf(manager->reel(c)->getFinalSym(r)), faces[static_cast<size_t>(5 * r + c)])
          << c << "," << r;
    }
  }
  // Landing sounds play the larger of the two counts: B and S on reel 0 both play entry 1, the
  // second B (reel 2) entry 2.
  EXPECT_EQ(effectsPlayed(), (std::vector<std::string>{"sfx/e1.mp3", "sfx/e1.mp3", "sfx/e2.mp3"}));
}

TEST_F(SymManagerTest, LandingSoundsFollowTheLargerCountCappedAtThree) {
  struct Case {
    const char* grid;
    std::vector<int> entries;
  };
  // In the first grid the S on reel 4 is only the second S, but three B have landed by then, so
  // the larger count picks entry 3 and not 2.
  const std::vector<Case> cases = {
      // B on reels 0 and 2, S on reel 1, a third B on reel 3, then an S on reel 4.
      {"B,S,B,B,S,1,2,3,4,5,6,7,8,9,1", {1, 1, 2, 3, 3}},
      // Two B on one reel play entries 1 and 2 together.
      {"B,1,2,3,4,B,5,6,7,8,9,1,2,3,4", {1, 2}},
      {"1,2,3,4,5,6,7,8,9,1,2,3,4,5,6", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.grid);
    settledPosts = 0;
    spinTo(k.grid);
    // Drops what was recorded at the start of the spin and in earlier cases, leaving only the
    // landing sounds to compare.
    audio->clearCalls();
    ASSERT_TRUE(settle());
    std::vector<std::string> want;
    for (int e : k.entries) want.push_back(eng::formatString("sfx/e%d.mp3", e));
    EXPECT_EQ(effectsPlayed(), want);
  }
}

TEST_F(SymManagerTest, OneWinningPaylineIsHighlightedAtOnceAndStays) {
  spinTo(kGrid, "-----", {{5, "01210"}});
  ASSERT_TRUE(settle());
  manager->showResult();
  EXPECT_EQ(manager->lineLayer->highlightedLine, 5);
  // Seven seconds would cover two of the three-second steps used for several lines, so a single
  // line that wrongly moved on would show here.
  h().advance(7);
  EXPECT_EQ(manager->lineLayer->highlightedLine, 5);
  EXPECT_EQ(manager->paylineIndex, 1);
  // The next spin clears the lines and effects off the reels.
  manager->rollStart();
  // The lines are gone as soon as rollStart returns; no frame has to run first.
  EXPECT_EQ(manager->linesNode->getChildrenCount(), 0u);
}

TEST_F(SymManagerTest, StopScheduleSlowsFromTheFirstMarkedReel) {
  struct Case {
    const char* marks;
    std::vector<float> stops;
    int anticipation;
  };
  // The plain schedule stops reel 0 at 1 second and the others 0.5 seconds apart. With "--SS-" the
  // gap becomes 3 seconds from reel 2 on: 1.5 + 3 = 4.5, then 7.5, and 10.5 for reel 4 although it
  // has no mark. A lone mark on reel 0 changes nothing.
  const std::vector<Case> cases = {
      {"-----", {1.0f, 1.5f, 2.0f, 2.5f, 3.0f}, 0},
      {"S----", {1.0f, 1.5f, 2.0f, 2.5f, 3.0f}, 0},
      {"--SS-", {1.0f, 1.5f, 4.5f, 7.5f, 10.5f}, 1},
      {"--SSS", {1.0f, 1.5f, 4.5f, 7.5f, 10.5f}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.marks);
    settledPosts = 0;
    manager->rollStart();
    manager->setFinalSym("1,2,3,4,5,6,7,8,9,1,2,3,4,5,6", "", {}, "");
    manager->setReelSpeed(k.marks);
    audio->clearCalls();
    manager->rollScheduleStop();
    // Eleven seconds reach just past the latest stop, at 10.5.
    const std::vector<float> at = stopTimes(11);
    for (size_t c = 0; c < 5; ++c) EXPECT_NEAR(at[c], k.stops[c], 0.02f) << "reel " << c;
    ASSERT_TRUE(settle());
    int anticipation = 0;
    // Each match adds 1, so this counts the plays of entry 4, which is expected once per slowed
    // spin however many reels are slowed.
    for (const std::string& f : effectsPlayed()) anticipation += f == "sfx/e4.mp3";
    EXPECT_EQ(anticipation, k.anticipation);
    const std::vector<std::string> ops = audio->ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "pauseMusic"), k.anticipation);
    if (std::string(k.marks) == "--SSS") {
      EXPECT_EQ(manager->reel(4)->speed, 600);
    }
    // The cases share one reel set, so the schedule must be back at reel 0 and the 0.5 second gap
    // before the next spin starts.
    EXPECT_EQ(manager->stopNext, 0);
    EXPECT_FLOAT_EQ(manager->stopInterval, 0.5f);
  }
}

TEST_F(SymManagerTest, ForcedStopResetsTheScheduleForTheNextSpin) {
  spinTo("1,2,3,4,5,6,7,8,9,1,2,3,4,5,6");
  // Waits until the schedule is part of the way through, so that the forced stop has a position to
  // reset.
  runFramesUntil([this] { return manager->stopNext == 3; }, 5);
  manager->rollStop();
  ASSERT_TRUE(settle());
  EXPECT_EQ(settledPosts, 1);
  EXPECT_EQ(manager->stopNext, 0);
  settledPosts = 0;
  spinTo("1,2,3,4,5,6,7,8,9,1,2,3,4,5,6");
  // The window of 1.2 seconds lies between the first stop at 1.0 and the second at 1.5, so reel 1
  // must still hold -1. A position left over from the forced stop would break this pattern.
  const std::vector<float> at = stopTimes(1.2f);
  EXPECT_NEAR(at[0], 1.0f, 0.02f);
  EXPECT_LT(at[1], 0);
}

TEST_F(SymManagerTest, PaylinesAreShownOnceEachThreeSecondsApartAndTheLastStays) {
  spinTo(kGrid, "-----", {{3, "00000"}, {1, "11111"}, {7, "22222"}});
  ASSERT_TRUE(settle());
  manager->showResult();
  ASSERT_NE(manager->lineLayer, nullptr);
  EXPECT_EQ(manager->lineLayer->getParent(), manager->linesNode);
  // The lines keep the order in which they were given and are not sorted by number.
  EXPECT_EQ(manager->lineLayer->payLineIds, (std::vector<int32_t>{3, 1, 7}));
  // showResult highlights the first line at once. Three steps of 3 seconds then give 1, 7 and 7
  // again, because the last line is not followed by a return to the first.
  std::vector<int32_t> shown{manager->lineLayer->highlightedLine};
  for (int i = 0; i < 3; ++i) {
    h().advance(3.0f);
    shown.push_back(manager->lineLayer->highlightedLine);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{3, 1, 7, 7}));
  EXPECT_EQ(manager->paylineIndex, 3);
  int paylineSounds = 0;
  for (const std::string& f : effectsPlayed()) paylineSounds += f == "sfx/e6.mp3";
  EXPECT_EQ(paylineSounds, 3);

  // A bonus award shows only the special symbols, at the cells its sequence names.
  settledPosts = 0;
  spinTo(kGrid, "-----", {{3, "00000"}});
  // Each character stands for one reel and holds a row, with '-' for no cell: "0-0--" names the
  // top entries, row 0, of reels 0 and 2.
  manager->setBonusInfo(true, "0-0--");
  ASSERT_TRUE(settle());
  manager->showResult();
  EXPECT_EQ(manager->lineLayer->getParent(), nullptr);
  auto fires = eng::test::findAll(manager->linesNode,
                                  [](eng::Node* n) { return dynamic_cast<eng::ParticleFire*>(n); });
  ASSERT_EQ(fires.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SymColumn* reel = manager->reel(static_cast<int>(2 * i));
    const eng::Point cell = reel->getFinalSym(0)->getPosition();
    // The effect sits half a cell in from the cell's position: 80 is half of the 160 width. The
    // reel's own position is added because the cell's position is relative to its reel.
    EXPECT_EQ(fires[i]->getPosition(),
              reel->getPosition() + cell + eng::Point(80, manager->cellHeight / 2));
  }
}

TEST_F(SymManagerTest, SpecialSymbolEffectFollowsTheEffectKind) {
  spinTo(kGrid);
  ASSERT_TRUE(settle());
  manager->setScatterInfo(true, "1----");
  for (int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    // The effects are added to linesNode, so those of the previous kind have to go before the new
    // ones are counted.
    manager->linesNode->removeAllChildren();
    manager->effectType = kind;
    manager->showSpecialSymbols();
    auto effects = eng::test::findAll(
        manager->linesNode, [](eng::Node* n) { return dynamic_cast<eng::ParticleSystem*>(n); });
    ASSERT_EQ(effects.size(), kind == 3 ? 0u : 1u);
    if (kind == 3) continue;
    auto* p = static_cast<eng::ParticleSystem*>(effects[0]);
    EXPECT_EQ(dynamic_cast<eng::ParticleFire*>(p) != nullptr, kind == 1);
    if (kind == 2) {
      EXPECT_FLOAT_EQ(p->getLife(), 1);
      EXPECT_FLOAT_EQ(p->getEmissionRate(), 10);
      EXPECT_FLOAT_EQ(p->getDuration(), -1);
    }
  }
}

TEST_F(SymManagerTest, MaxInARowIsReadOnlyInItsThreeCharacterForm) {
  // The valid text comes first and sets W and 5. The malformed ones after it must therefore clear
  // the old values, not just leave them alone. "10,3" is too long, and "7,x" has the right length
  // but no digit.
  const std::vector<std::pair<std::string, std::pair<char, int>>> cases = {
      {"W,5", {'W', 5}}, {"10,3", {0, 0}}, {"", {0, 0}}, {"7,x", {0, 0}}};
  for (const auto& [text, want] : cases) {
    manager->setFinalSym(kGrid, "", {}, text);
    EXPECT_EQ(manager->inARowSymbol, want.first) << text;
    EXPECT_EQ(manager->inARowCount, want.second) << text;
  }
}

TEST_F(SymManagerTest, BrokenServerDataNeverCrashes) {
  eng::LogCapture capture;
  // A short grid, a mask of garbage, lines with short or lettered seqs and numbers outside the
  // file.
  manager->rollStart();
  frames(5);
  manager->setFinalSym("1,2", "x1", payLines({{99, "9"}, {-4, "ab"}, {2, ""}}), "W,");
  manager->setReelSpeed("SS");
  manager->setScatterInfo(true, "9Z-");
  manager->rollScheduleStop();
  ASSERT_TRUE(settle());
  manager->showResult();  // scatter state is idle: the lines
  h().advance(10);
  EXPECT_TRUE(capture.contains("onShowWinningPalyline() - pSym missing"));
  ScatterManager::sharedScatterManager()->scatterState = ScatterState::Won;
  manager->showResult();  // no cell of "9Z-" exists: nothing to show
  EXPECT_EQ(eng::test::findAll(manager->linesNode,
                               [](eng::Node* n) { return dynamic_cast<eng::ParticleSystem*>(n); })
                .size(),
            0u);
  // Cells that a mask names outside the grid are skipped without a log line, unlike the missing
  // cells of a payline.
  EXPECT_FALSE(capture.contains("showSpecialSymbols() - pSym missing"));
  // Out-of-range reels and extra settle notices after the set has settled.
  EXPECT_EQ(manager->setWildSym(7, 0), nullptr);
  manager->setWildColumn(-1, true);
  manager->showExpandableWild(5, 1);
  manager->rollStop();
  frames(10);
  // A late notice from a reel must neither raise settledCount above 5 nor cause a second
  // "slot_settled".
  eng::NotificationCenter::shared()->post("column_settled", manager->reel(0));
  EXPECT_EQ(manager->settledCount, 5);
  EXPECT_EQ(settledPosts, 1);
  manager->changeTheme(true);  // room 1 has no special panel: unchanged
  EXPECT_NE(scene()->getChildByTag(SymManager::kTagOverlay)->getChildByTag(SymManager::kTagPanel),
            nullptr);
}

// rollStart while the reels are settling restarts nothing: the settled reels stay, the spin music
// started once, and the spin still ends with one "slot_settled".
TEST_F(SymManagerTest, RollStartAfterTwoReelsSettledRestartsNothing) {
  spinTo(kGrid);
  ASSERT_TRUE(runFramesUntil([this] { return manager->settledCount == 2; }, 10));
  manager->rollStart();
  EXPECT_EQ(manager->settledCount, 2);
  EXPECT_EQ(manager->reel(0)->reelState, SymColumn::ReelState::Settled);
  EXPECT_EQ(manager->reel(1)->reelState, SymColumn::ReelState::Settled);
  ASSERT_TRUE(settle());
  frames(100);
  EXPECT_EQ(settledPosts, 1);
  int musicStarts = 0;
  for (const std::string& op : audio->ops()) musicStarts += op == "playMusic";
  EXPECT_EQ(musicStarts, 1);
}

// A forced stop while a reel's wild-column sweep runs still settles every reel, whenever in the
// sweep it comes.
TEST_F(SymManagerTest, ForcedStopDuringAWildColumnSweepSettlesEveryReel) {
  // The forced stop is tried at three distances into the sweep. No stop schedule is started, so
  // settling depends on rollStop.
  for (int sweepFrames : {5, 44, 47}) {
    SCOPED_TRACE(sweepFrames);
    settledPosts = 0;
    manager->rollStart();
    frames(10);
    manager->setFinalSym(kGrid, "", {}, "");
    manager->setWildColumn(2, true);
    frames(sweepFrames);
    manager->rollStop();
    ASSERT_TRUE(settle(5));
    frames(200);
    EXPECT_EQ(settledPosts, 1);
    EXPECT_EQ(manager->settledCount, 5);
    EXPECT_EQ(manager->spinning, 0);
  }
}

// A room without its symbol sheet builds no reels: initManager says so instead of leaving a reel
// set that can never settle.
TEST_F(SymManagerTest, MissingSymbolSheetFailsTheReelSet) {
  // The old set has to go first: frames still in the cache could let the new set be built without
  // its sheet file.
  manager->removeFromParent();
  h().stepFrame();  // the sheet's frames leave the cache with the reel set
  eng::FileUtils::shared()->setSearchPaths({h().writableDir() + "empty/"});
  SymManager* bare = SymManager::create();
  ASSERT_NE(bare, nullptr);
  scene()->addChild(bare);
  EXPECT_FALSE(bare->initManager(scene(), eng::Size(800, 440), 0, "game1", 20,
                                 eng::Color4B{0, 0, 0, 255}, 1, sounds, 5, 3));
  EXPECT_TRUE(logs->contains("reel 0 cannot be built"));
}

// Without a parent scene the frame overlay, with the lines layer in it, stays with the reel set.
TEST_F(SymManagerTest, WithoutAParentTheOverlayStaysWithTheReelSet) {
  SymManager* alone = SymManager::create();
  ASSERT_NE(alone, nullptr);
  scene()->addChild(alone);
  ASSERT_TRUE(alone->initManager(nullptr, eng::Size(800, 440), 0, "game1", 20,
                                 eng::Color4B{0, 0, 0, 255}, 1, sounds, 5, 3));
  // An overlay held only by the pool would be gone after this frame, so finding it below shows
  // that the reel set keeps it.
  h().stepFrame();  // the autorelease pool drains
  eng::Node* overlay = alone->getChildByTag(SymManager::kTagOverlay);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(alone->linesNode->getParent(), overlay);
  alone->setFinalSym(kGrid, "", payLines({{1, "11111"}}), "");
  alone->showResult();
  EXPECT_EQ(alone->lineLayer->getParent(), alone->linesNode);
}

}  // namespace

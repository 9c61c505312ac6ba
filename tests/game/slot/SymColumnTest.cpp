/*
 * Exercises a slot reel and its cells inside a headless engine scene, checking scaling, layout,
 * scrolling, stopping, win effects and missing art. The fixture loads a room and its sprite sheet,
 * seeds the random source, counts the posts a reel makes when it settles, and offers helpers that
 * advance time in fixed frames. A typical test creates a reel, starts it, raises its speed, hands
 * over the server's faces, asks for a stop and steps until the state becomes Settled. The pay
 * table's strip has to be set before the reel is created, because the strip is taken over at
 * creation. Faces are recognised by comparing frame objects with the shared cache, so a test that
 * empties the cache must hold on to its own frame pointer.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "SlotRoom.h"
#include "eng.h"
#include "foundation/JsonReader.h"
#include "player/AccountManager.h"
#include "player/GameRoomObject.h"
#include "player/PayTableManager.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"

namespace {

constexpr float kDt = eng::test::Harness::kFrame;  // 1/64 s: every scroll step is exact in floats
constexpr int kWidth = 160;
// Three rows share 440 points as 440 / 3 = 146 whole points each, which leaves 2 over; four rows
// get exactly 110.
constexpr int kHeight = 440;
// The margin on both sides of a face: 160 - 2 * 7 = 146 points remain across, the width of the
// sheet's faces, so the horizontal base scale is exactly 1.
constexpr int kInset = 7;

// Yields null for a name the cache does not hold; the expanding-wild test relies on that to find
// the end of a numbered frame series.
eng::SpriteFrame* frameNamed(const std::string& name) {
  return eng::SpriteFrameCache::shared()->spriteFrameByName(name);
}

// The reel symbol a cell shows, or '?' when its face is none of the sheet's reel faces.
char faceOf(const Sym* cell) {
  // Walks the zero-terminated symbol list and compares frame objects by address, not by name. It
  // therefore works only while the cache still holds the frame that the cell shows.
  for (const char* c = SymColumn::kSymbols; *c; ++c) {
    if (cell->faceSprite->displayFrame() == frameNamed(eng::formatString("slot-%c.png", *c)))
      return *c;
  }
  return '?';
}

// Shared set-up and stepping helpers. The observer writes to settledPosts and lastSettled, so a
// test can tell both how often a reel reported and which reel it was.
class SymColumnTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    account = slottest::useRoom1(MARQ_TEST_ASSET_DIR);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the account
    // and the sheet without checking them again.
    ASSERT_NE(account, nullptr);
    ASSERT_GT(eng::SpriteFrameCache::shared()->addSpriteFramesWithFile("game1/symbols.plist"), 0);
    eng::NotificationCenter::shared()->addObserver(
        scene(),
        [this](eng::Ref* object) {
          ++settledPosts;
          lastSettled = object;
        },
        "column_settled");
    // A fixed seed makes faces drawn at creation and during a spin repeat from run to run; a test
    // that predicts single draws seeds again itself.
    eng::CoreRandom::seed(7);
  }

  // Returns null when the reel refuses its arguments, so callers check before use. A reel that was
  // built is put in the scene, since its actions run through the engine's frame.
  SymColumn* make(int column = 0, int rows = 3, int height = kHeight) {
    SymColumn* reel = SymColumn::create("game1", column, kWidth, height, kInset, rows);
    if (reel) scene()->addChild(reel);
    return reel;
  }

  // One frame as the reel set drives it: the reel's scroll step, then the engine's frame (actions).
  void frames(SymColumn* reel, int n) {
    for (int i = 0; i < n; ++i) {
      reel->update(kDt);
      h().stepFrame(kDt);
    }
  }

  // Runs frames until the reel has settled; the number of frames it took, or -1.
  int framesUntilSettled(SymColumn* reel, int limit = 2000) {
    // Steps before it looks, so the result is at least 1 even for a reel that is already settled.
    // The limit of 2000 frames is 31.25 s and turns a reel that never settles into a failure
    // instead of a hang.
    for (int i = 1; i <= limit; ++i) {
      frames(reel, 1);
      if (reel->reelState == SymColumn::ReelState::Settled) return i;
    }
    return -1;
  }

  // Cells of the reel from the lowest up must touch: each exactly one pitch above the one below.
  static void expectContiguous(const SymColumn* reel) {
    // cellAbove(0) is the lowest cell and cellAbove(rows) the highest, whatever slots of syms they
    // occupy. A reel has rows + 1 cells, hence the loop up to and including rows.
    const eng::Point b = reel->cellAbove(0)->getPosition();
    for (int i = 1; i <= reel->rows; ++i) {
      EXPECT_FLOAT_EQ(reel->cellAbove(i)->getPosition().y,
                      b.y + static_cast<float>(i * reel->pitch()))
          << i;
      EXPECT_FLOAT_EQ(reel->cellAbove(i)->getPosition().x, b.x);
    }
  }

  AccountManager* account = nullptr;
  int settledPosts = 0;
  eng::Ref* lastSettled = nullptr;
};

TEST_F(SymColumnTest, CellScalesItsFaceToTheCell) {
  Sym* plain = Sym::createWithSpriteFrameName("slot-1.png", {160, 146}, 7);
  ASSERT_NE(plain, nullptr);
  // The sheet's faces are 146 x 132; the cell reports the face's frame, not a size of its own.
  EXPECT_FLOAT_EQ(plain->getContentSize().width, 146);
  EXPECT_FLOAT_EQ(plain->getContentSize().height, 132);
  EXPECT_FLOAT_EQ(plain->baseScaleX, 1.0f);
  // The inset leaves 146 - 14 = 132 points, yet without stretching the vertical scale is 144 /
  // 146, about 0.986, and not 132 / 132. The face sits in the middle of the cell, at (80, 73).
  EXPECT_FLOAT_EQ(plain->baseScaleY, 1.0f - 2.0f / 146);
  EXPECT_FLOAT_EQ(plain->faceSprite->getScaleY(), plain->baseScaleY);
  EXPECT_FLOAT_EQ(plain->faceSprite->getPosition().x, 80);
  EXPECT_FLOAT_EQ(plain->faceSprite->getPosition().y, 73);

  // The room's flag has to be set before the cell is created, as the base scales are worked out
  // then. With it the height follows the inset: 110 - 14 = 96 points for a face of 132.
  account->getCurrGameRoom()->stretchSymbols = true;
  Sym* stretched = Sym::createWithSpriteFrameName("slot-1.png", {160, 110}, 7);
  ASSERT_NE(stretched, nullptr);
  EXPECT_FLOAT_EQ(stretched->baseScaleX, 1.0f);
  EXPECT_FLOAT_EQ(stretched->baseScaleY, 96.0f / 132);

  // A new frame keeps the base scales.
  stretched->setDisplayFrame(frameNamed("slot-W.png"));
  EXPECT_EQ(faceOf(stretched), 'W');
  EXPECT_FLOAT_EQ(stretched->faceSprite->getScaleY(), 96.0f / 132);

  eng::LogCapture capture;
  EXPECT_EQ(Sym::createWithSpriteFrameName("slot-X.png", {160, 146}, 7), nullptr);
  EXPECT_TRUE(capture.contains("slot-X.png"));
}

TEST_F(SymColumnTest, WinPulseAndResume) {
  SymColumn* reel = make();
  ASSERT_NE(reel, nullptr);
  Sym* cell = reel->syms[0];
  const float base = cell->baseScaleX;
  cell->showHighlight();
  // Two pulses in 1.2 s make each growth or shrink 0.3 s long. Nineteen frames are 0.297 s, just
  // short of the peak, and the tolerance of 1e-3 takes up the difference.
  h().advance(0.29f);  // 19 frames: the end of the first growth
  EXPECT_NEAR(cell->faceSprite->getScaleX(), base * 1.05f, 1e-3);
  h().advance(0.95f);  // two pulses in 1.2 s
  EXPECT_NEAR(cell->faceSprite->getScaleX(), base, 1e-3);

  cell->showHighlight();
  h().advance(0.2f);
  // Stops the pulse halfway through a growth. The scales must return to the base values
  // themselves, so the checks below are exact where those above allow a tolerance.
  reel->removeSymAnimation();
  h().advance(0.5f);
  EXPECT_FLOAT_EQ(cell->faceSprite->getScaleX(), base);
  EXPECT_FLOAT_EQ(cell->faceSprite->getScaleY(), cell->baseScaleY);
}

TEST_F(SymColumnTest, GeometryOfRowsAndColumns) {
  // One reel layout with its expected pitch and horizontal offset. The offset depends on the
  // column, and column 9 shows that a column outside the usual ones gets 0.
  struct Case {
    int column, rows, height, pitch;
    float x;
  };
  for (const Case& c : {Case{0, 3, 440, 146, 2}, Case{2, 3, 440, 146, 2}, Case{3, 4, 440, 110, 0},
                        Case{4, 4, 440, 110, -1}, Case{9, 3, 440, 146, 0}}) {
    SymColumn* reel = make(c.column, c.rows, c.height);
    ASSERT_NE(reel, nullptr) << c.column;
    EXPECT_EQ(reel->pitch(), c.pitch);
    EXPECT_EQ(reel->speed, 400);
    EXPECT_EQ(reel->reelState, SymColumn::ReelState::Idle);
    EXPECT_EQ(reel->bottomIndex, c.rows);
    // The index is capped at 4, the last slot looked at. Three rows use slots 0 to 3 and leave
    // slot 4 null, while four rows fill it.
    EXPECT_EQ(reel->syms[static_cast<size_t>(c.rows + 1 > 4 ? 4 : c.rows + 1)] == nullptr,
              c.rows < 4);
    for (int i = 0; i <= c.rows; ++i) {
      const Sym* cell = reel->syms[static_cast<size_t>(i)];
      EXPECT_FLOAT_EQ(cell->getPosition().x, c.x);
      // Slot 0 starts highest and slot rows lowest: with three rows the cells stand at 438, 292,
      // 146 and 0, so the extra cell waits above the visible rows.
      EXPECT_FLOAT_EQ(cell->getPosition().y, static_cast<float>((c.rows - i) * c.pitch));
      EXPECT_EQ(cell->getZOrder(), SymColumn::kZCell);
    }
    EXPECT_EQ(reel->getChildByTag(SymColumn::kTagFlash), nullptr);
    EXPECT_EQ(reel->effectLayer->getZOrder(), SymColumn::kZEffects);
  }
  eng::LogCapture capture;
  EXPECT_EQ(make(0, 0), nullptr);
  EXPECT_EQ(make(0, 5), nullptr);
  // Two points over three rows give a pitch of 0 in whole numbers, and creation fails, just as it
  // does for 0 or 5 rows.
  EXPECT_EQ(make(0, 3, 2), nullptr);
}

TEST_F(SymColumnTest, StripDecidesFirstAndPassingFaces) {
  PayTableManager::sharedPayTableManager()->reels[1] = "12BS3W";
  SymColumn* reel = make(1);
  ASSERT_NE(reel, nullptr);
  EXPECT_EQ(reel->reelStrip, "12BS3W");
  // The alphabet for the first faces is the strip without W, B and S, so a new reel shows ordinary
  // symbols only, while cells passing by later may show any code of the strip.
  EXPECT_EQ(reel->faceAlphabet, "123");
  for (int i = 0; i <= reel->rows; ++i)
    EXPECT_NE(std::string("123").find(faceOf(reel->syms[static_cast<size_t>(i)])),
              std::string::npos);

  reel->rollStart();
  reel->speed = 1600;
  std::set<char> seen;
  // 600 frames of 25 points scroll 15000 points, about 102 cells, which is plenty for each of the
  // six codes to turn up under the fixed seed.
  for (int i = 0; i < 600; ++i) {
    frames(reel, 1);
    seen.insert(faceOf(reel->cellAbove(reel->rows)));
    expectContiguous(reel);
    // One broken frame would make the following ones fail too, so the loop ends at the first
    // failure.
    if (HasFailure()) return;
  }
  EXPECT_EQ(seen, (std::set<char>{'1', '2', '3', 'B', 'S', 'W'}));

  // Codes without a face are dropped from the server's strip; nothing usable leaves the built-in
  // one.
  struct Case {
    std::string strip, reelStrip, faceAlphabet;
  };
  // Lower case is raised, so "1X2/3%w" becomes "123W". Repeats stay, because they weight the draw:
  // "3b33" gives the alphabet "333". A strip of special codes alone, such as "SWB", serves as its
  // own alphabet, since removing them would leave nothing to draw from.
  for (const Case& c : {Case{"", "123456789WBS", "123456789"}, Case{"1X2/3%w", "123W", "123"},
                        Case{"XYZ", "123456789WBS", "123456789"}, Case{"SWB", "SWB", "SWB"},
                        Case{"3b33", "3B33", "333"}}) {
    PayTableManager::sharedPayTableManager()->reels[2] = c.strip;
    SymColumn* plain = make(2);
    ASSERT_NE(plain, nullptr) << c.strip;
    EXPECT_EQ(plain->reelStrip, c.reelStrip) << c.strip;
    EXPECT_EQ(plain->faceAlphabet, c.faceAlphabet) << c.strip;
    for (int i = 0; i <= plain->rows; ++i) {
      EXPECT_NE(c.faceAlphabet.find(faceOf(plain->syms[static_cast<size_t>(i)])), std::string::npos)
          << c.strip;
    }
  }
}

// Creation draws the final faces from the strip, then one face per cell from the alphabet; each
// recycle draws one more from the strip. Replaying the same seed predicts every face.
TEST_F(SymColumnTest, FacesOfASpinFollowTheSeededDraws) {
  const std::string strip = "12BS3W";
  PayTableManager::sharedPayTableManager()->reels[0] = strip;
  eng::CoreRandom::seed(11);
  std::vector<int> draws;
  // Records the sequence ahead of time; seeding again with 11 makes the reel consume the same
  // numbers. Nine of the sixteen are used: three final faces, four cells and two recycles.
  for (int i = 0; i < 16; ++i) draws.push_back(eng::CoreRandom::next());
  eng::CoreRandom::seed(11);
  SymColumn* reel = make(0);
  ASSERT_NE(reel, nullptr);
  size_t used = 0;
  // Takes the next recorded number modulo the strip length, so the calls must come in the order in
  // which the reel draws. A draw added to or removed from the reel shifts all later expectations.
  auto fromStrip = [&] { return strip[static_cast<size_t>(draws[used++]) % strip.size()]; };
  for (int r = 0; r < 3; ++r) {
    const char want = fromStrip();
    EXPECT_EQ(reel->finalFaces[static_cast<size_t>(r)], want);
  }
  for (int i = 0; i <= 3; ++i) {
    const char want = "123"[static_cast<size_t>(draws[used++]) % 3];
    EXPECT_EQ(faceOf(reel->syms[static_cast<size_t>(i)]), want);
  }

  reel->rollStart();
  reel->speed = 1600;  // 25 points a frame
  frames(reel, 6);
  EXPECT_EQ(reel->bottomIndex, 3);
  // Six steps of 25 bring the cell from 0 to -150, past the pitch of 146, yet it is still the
  // bottom one. The recycle comes at the start of the next step.
  EXPECT_FLOAT_EQ(reel->syms[3]->getPosition().y, -150);
  frames(reel, 1);  // the bottom cell has left the window: it goes to the top with a new face
  EXPECT_EQ(reel->bottomIndex, 2);
  EXPECT_EQ(reel->cellAbove(3), reel->syms[3]);
  const char recycled = fromStrip();
  EXPECT_EQ(faceOf(reel->syms[3]), recycled);
  // A bonus face is raised to order 2 so that it draws over its neighbours, and the other faces go
  // back to 1. A recycled cell must be given its order anew because it may have shown the other
  // kind before.
  EXPECT_EQ(reel->syms[3]->getZOrder(), recycled == 'B' ? 2 : 1);
  EXPECT_FLOAT_EQ(reel->syms[2]->getPosition().y, 146 - 7 * 25);
  expectContiguous(reel);
  frames(reel, 5);
  EXPECT_EQ(reel->bottomIndex,
            2);  // one cell per frame at most: the next one still has a pitch to go
  frames(reel, 1);
  EXPECT_EQ(reel->bottomIndex, 1);
  EXPECT_EQ(faceOf(reel->syms[2]), fromStrip());
}

TEST_F(SymColumnTest, StopFeedsServerFacesBottomRowFirstAndSettlesOnce) {
  SymColumn* reel = make(0);
  ASSERT_NE(reel, nullptr);
  reel->rollStart();
  reel->speed = 1600;
  frames(reel, 20);
  // Feeding counts down from the last row: nextFinal starts at rows - 1 = 2 and drops by one for
  // each recycled cell, because a face placed at the top first ends up lowest.
  reel->setFinalSym("7B2", {false, true, false});
  EXPECT_EQ(reel->nextFinal, 2);
  reel->rollStop();
  EXPECT_EQ(reel->reelState, SymColumn::ReelState::Stopping);
  // Final cells exist only in the settled state; while the reel is still stopping, the lookup
  // returns null.
  EXPECT_EQ(reel->getFinalSym(0), nullptr);

  std::string fed;
  int recycles = 0;
  // Three cells take the server's faces, and the next one to leave triggers the settling without
  // being recycled. The cap of 10 ends the loop if that never happens.
  while (reel->reelState != SymColumn::ReelState::Settled && recycles < 10) {
    const int before = reel->bottomIndex;
    frames(reel, 1);
    if (reel->bottomIndex != before) {
      ++recycles;
      fed += faceOf(reel->cellAbove(reel->rows));
    }
    // Settling puts the visible rows on their rest positions but may leave the lowest cell further
    // down, so the spacing rule no longer has to hold for it.
    if (reel->reelState != SymColumn::ReelState::Settled) expectContiguous(reel);
    if (HasFailure()) return;
  }
  EXPECT_EQ(fed, "2B7");
  EXPECT_EQ(recycles, 3);
  ASSERT_EQ(reel->reelState, SymColumn::ReelState::Settled);
  EXPECT_EQ(settledPosts, 1);
  EXPECT_EQ(lastSettled, reel);

  const std::string shown = {faceOf(reel->getFinalSym(0)), faceOf(reel->getFinalSym(1)),
                             faceOf(reel->getFinalSym(2))};
  EXPECT_EQ(shown, "7B2");
  for (int row = 0; row < 3; ++row) {
    // Rest positions are exact although the scroll steps do not divide the pitch. This reel
    // settles after 41 steps, 1025 points, when the bottom row is 3 points below its place and has
    // to be moved back to 0.
    EXPECT_FLOAT_EQ(reel->getFinalSym(row)->getPosition().y, static_cast<float>((2 - row) * 146))
        << row;
    EXPECT_EQ(reel->getFinalSym(row)->getChildByTag(SymColumn::kTagJackpot) != nullptr, row == 1)
        << row;
  }
  EXPECT_EQ(reel->getFinalSym(1)->getZOrder(), 2);
  const eng::Node* overlay = reel->getFinalSym(1)->getChildByTag(SymColumn::kTagJackpot);
  ASSERT_NE(overlay, nullptr);
  EXPECT_FLOAT_EQ(overlay->getPosition().x, 80);
  EXPECT_FLOAT_EQ(overlay->getPosition().y, 73);
  EXPECT_FLOAT_EQ(overlay->getScaleY(), reel->getFinalSym(1)->baseScaleY);
  EXPECT_EQ(reel->getFinalSym(0)->getZOrder(), 1);
  EXPECT_LE(reel->cellAbove(0)->getPosition().y, -146);  // the lowest cell waits below the window
  EXPECT_EQ(reel->getFinalSym(-1), nullptr);
  EXPECT_EQ(reel->getFinalSym(3), nullptr);

  const eng::Point rest = reel->getFinalSym(2)->getPosition();
  // A settled reel neither moves nor reports again by itself, even though its update still runs
  // each frame.
  frames(reel, 30);
  EXPECT_EQ(settledPosts, 1);
  EXPECT_FLOAT_EQ(reel->getFinalSym(2)->getPosition().y, rest.y);
  reel->rollStop();
  reel->rollStop();
  EXPECT_EQ(settledPosts, 3);  // a settled reel answers every stop at once

  // The overlay stays until its cell passes by with a random face.
  Sym* marked = reel->getFinalSym(1);
  reel->rollStart();
  while (reel->cellAbove(reel->rows) != marked) frames(reel, 1);
  EXPECT_EQ(marked->getChildByTag(SymColumn::kTagJackpot), nullptr);

  // A stop with no new faces settles at the next cell that leaves, on whatever it shows.
  reel->rollStop();
  const int bottom = reel->bottomIndex;
  EXPECT_GT(framesUntilSettled(reel), 0);
  // The faces of the previous stop are used up, so the leaving cell settles the reel at once. It
  // is not moved to the top, and the bottom index stays as it was.
  EXPECT_EQ(reel->bottomIndex, bottom);
  EXPECT_EQ(settledPosts, 4);
}

TEST_F(SymColumnTest, StopOfAnIdleReelRunsAtItsFirstSpeed) {
  SymColumn* reel = make(0);
  ASSERT_NE(reel, nullptr);
  // Read before the stop because no server faces are supplied here: the reel falls back on those
  // drawn at creation. Only one cell is fed before it settles, so row 0 alone is checked.
  const char first = reel->finalFaces[0];
  reel->rollStop();
  // 6.25 points a frame: the bottom cell leaves after 24 frames and is recycled on the 25th with
  // the creation's first final face; the next one leaves on the 47th and the reel settles on the
  // 48th.
  EXPECT_EQ(framesUntilSettled(reel), 48);
  EXPECT_EQ(reel->speed, 400);
  EXPECT_EQ(faceOf(reel->getFinalSym(0)), first);
  EXPECT_EQ(settledPosts, 1);
}

TEST_F(SymColumnTest, ServerColumnWithInvalidCodes) {
  // A server column with its marks and the faces expected from the top row down.
  struct Case {
    std::string faces;
    std::vector<bool> marks;
    std::string expected;  // '.' : the cell keeps the face it had
  };
  // The column may be short, empty or hold unknown codes, and an affected row keeps its old face.
  // The third string is split in two because "\05" would be read as a single octal escape, and its
  // explicit length of 3 keeps the zero character inside.
  for (const Case& c : {Case{"9%b", {true}, "9.B"}, Case{"w", {}, "W.."},
                        Case{std::string("3\0"
                                         "5",
                                         3),
                             {},
                             "3.5"},
                        Case{"", {}, "..."}}) {
    SymColumn* reel = make(0);
    ASSERT_NE(reel, nullptr);
    reel->rollStart();
    reel->speed = 1600;
    frames(reel, 3);
    reel->setFinalSym(c.faces, c.marks);
    reel->rollStop();
    eng::LogCapture capture;
    // Filled with blanks, which no cell ever shows, so a row that was never fed fails the
    // comparison below.
    std::string before(3, ' ');
    while (reel->reelState != SymColumn::ReelState::Settled) {
      Sym* leaving = reel->cellAbove(0);
      // The face must be read before the step, because the recycle within that step may replace
      // it.
      const char face = faceOf(leaving);
      const int bottom = reel->bottomIndex;
      frames(reel, 1);
      // The row whose face this cell got: fed bottom row first.
      if (reel->bottomIndex != bottom) before[static_cast<size_t>(reel->nextFinal + 1)] = face;
    }
    for (int row = 0; row < 3; ++row) {
      const char want = c.expected[static_cast<size_t>(row)] == '.'
                            ? before[static_cast<size_t>(row)]
                            : c.expected[static_cast<size_t>(row)];
      EXPECT_EQ(faceOf(reel->getFinalSym(row)), want) << c.faces << " row " << row;
      EXPECT_EQ(reel->getFinalSym(row)->getChildByTag(SymColumn::kTagJackpot) != nullptr,
                row == 0 && !c.marks.empty());
    }
    // An unusable or absent code is looked up as '?', which has no frame, so the log entry appears
    // exactly for the cases with a dot in their expectation.
    EXPECT_EQ(capture.contains("updateFinalSym::spriteFrameByName slot-?.png"),
              c.expected.find('.') != std::string::npos)
        << c.faces;
    reel->removeFromParent();
  }
}

TEST_F(SymColumnTest, SlowDownFlashKeepsItsFirstSpeedUntilSettled) {
  SymColumn* reel = make(0);
  ASSERT_NE(reel, nullptr);
  reel->rollStart();
  reel->speed = 1600;
  reel->slowDownFlash(600);
  // The second call arrives while the flash is still up and has to change nothing: the speed stays
  // at 600 and no second flash is added.
  reel->slowDownFlash(900);
  EXPECT_EQ(reel->speed, 600);
  eng::Node* flash = reel->getChildByTag(SymColumn::kTagFlash);
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->getZOrder(), SymColumn::kZFlash);
  EXPECT_FLOAT_EQ(flash->getContentSize().height, kHeight);
  ASSERT_EQ(flash->getChildrenCount(), 2u);
  auto* fire = dynamic_cast<eng::ParticleFire*>(flash->getChildren()[1]);
  ASSERT_NE(fire, nullptr);
  EXPECT_FLOAT_EQ(fire->getPosition().x, kWidth - 20);
  EXPECT_FLOAT_EQ(fire->getPosition().y, 146);
  int flashes = 0;
  for (eng::Node* child : reel->getChildren()) flashes += child->getTag() == SymColumn::kTagFlash;
  EXPECT_EQ(flashes, 1);

  reel->setFinalSym("123", {});
  reel->rollStop();
  ASSERT_GT(framesUntilSettled(reel), 0);
  EXPECT_EQ(reel->getChildByTag(SymColumn::kTagFlash), nullptr);
  // Settling takes the flash away but does not bring back the earlier 1600.
  EXPECT_EQ(reel->speed, 600);
}

TEST_F(SymColumnTest, WildColumnSweepTurnsEveryRowWild) {
  SymColumn* reel = make(1);
  ASSERT_NE(reel, nullptr);
  reel->rollStart();
  reel->speed = 1600;
  // The faces given here never arrive, as the sweep covers them with wilds, but the mark on row 1
  // survives and is checked further down.
  reel->setFinalSym("1B3", {false, true, false});
  reel->setWild(false);
  EXPECT_EQ(reel->effectLayer->getChildrenCount(), 0u);
  reel->setWild(true);
  ASSERT_NE(reel->effectLayer->getChildByTag(SymColumn::kTagWildFire), nullptr);
  // 47 frames are 0.734 s, just before the sweep's end at 0.75 s, and two more reach 0.766 s. The
  // reel settles without rollStop ever being called.
  frames(reel, 47);
  EXPECT_EQ(reel->reelState, SymColumn::ReelState::Spinning);
  frames(reel, 2);  // 0.75 s after the sweep began
  ASSERT_EQ(reel->reelState, SymColumn::ReelState::Settled);
  // The sweep settles the reel silently. The post comes only once rollStop is called, so whoever
  // waits for the column still needs that call.
  EXPECT_EQ(settledPosts, 0);
  for (int row = 0; row < 3; ++row) {
    ASSERT_NE(reel->getFinalSym(row), nullptr);
    // The sweep lays the cells out afresh, row r in slot r and the spare one a pitch below the
    // window, whatever the scroll had made of their order.
    EXPECT_EQ(reel->getFinalSym(row), reel->syms[static_cast<size_t>(row)]);
    EXPECT_EQ(faceOf(reel->getFinalSym(row)), 'W');
    EXPECT_FLOAT_EQ(reel->getFinalSym(row)->getPosition().y, static_cast<float>((2 - row) * 146));
    EXPECT_EQ(reel->getFinalSym(row)->getChildByTag(SymColumn::kTagJackpot) != nullptr, row == 1);
  }
  EXPECT_FLOAT_EQ(reel->syms[3]->getPosition().y, -146);
  // The fire may still be burning in the same layer, so only children whose type is exactly Sprite
  // are counted.
  auto sprites = [&] {
    int n = 0;
    for (eng::Node* child : reel->effectLayer->getChildren())
      n += std::string(child->typeName()) == "Sprite";
    return n;
  };
  EXPECT_EQ(sprites(), 1);  // the wild-column picture of the room
  for (eng::Node* child : reel->effectLayer->getChildren()) {
    if (std::string(child->typeName()) != "Sprite") continue;
    EXPECT_FLOAT_EQ(child->getPosition().x, 4);  // reel 1's offset of 2, and 2 more
    EXPECT_FLOAT_EQ(child->getPosition().y, 0);
    EXPECT_FLOAT_EQ(child->getScaleX(), reel->syms[0]->baseScaleX * 1.05f);
    EXPECT_FLOAT_EQ(child->getScaleY() * child->getContentSize().height, kHeight - 2);
  }
  // 70 frames are about 1.09 s more, by which time the fire has to have removed itself.
  frames(reel, 70);
  EXPECT_EQ(reel->effectLayer->getChildByTag(SymColumn::kTagWildFire), nullptr);
  reel->rollStop();
  EXPECT_EQ(settledPosts, 1);
  EXPECT_EQ(lastSettled, reel);

  reel->rollStart();
  // A new spin clears the effects of the last one, including the wild picture that covers the
  // column.
  EXPECT_EQ(reel->effectLayer->getChildrenCount(), 0u);

  // A reel taken away in the middle of a sweep is simply gone; the sweep's ends find nothing to
  // change.
  SymColumn* other = make(2);
  ASSERT_NE(other, nullptr);
  other->rollStart();
  other->setWild(true);
  frames(other, 10);
  scene()->removeChild(other, false);  // no clean-up: the sweep's actions are left running
  // Two seconds go well past the sweep's 0.75 s, so all that it had scheduled falls due after the
  // reel has left the scene.
  h().advance(2);
}

TEST_F(SymColumnTest, WildSymbolAndExpandingWild) {
  SymColumn* reel = make(4);
  ASSERT_NE(reel, nullptr);
  Sym* wild = reel->setWildSym(1);
  ASSERT_NE(wild, nullptr);
  // The extra wild lies in the effect layer above the reel's own cells, so the cell beneath keeps
  // its face. Rows outside 0 to 2 return null.
  EXPECT_EQ(wild->getParent(), reel->effectLayer);
  EXPECT_EQ(wild->getZOrder(), SymColumn::kZWild);
  EXPECT_FLOAT_EQ(wild->getPosition().x, 0);
  EXPECT_FLOAT_EQ(wild->getPosition().y, 146);
  EXPECT_EQ(faceOf(wild), 'W');
  EXPECT_EQ(reel->setWildSym(3), nullptr);
  EXPECT_EQ(reel->setWildSym(-1), nullptr);

  // Empties the layer first, so that the count of 0 below shows that the two calls with invalid
  // rows added nothing.
  reel->removeEffects();
  reel->setExpandableWild(3);
  reel->setExpandableWild(-1);
  EXPECT_EQ(reel->effectLayer->getChildrenCount(), 0u);
  reel->setExpandableWild(0);
  ASSERT_EQ(reel->effectLayer->getChildrenCount(), 1u);
  auto* expanding = dynamic_cast<eng::Sprite*>(reel->effectLayer->getChildren()[0]);
  ASSERT_NE(expanding, nullptr);
  EXPECT_EQ(expanding->displayFrame(), frameNamed("wild-a1.png"));
  EXPECT_FLOAT_EQ(expanding->getPosition().x, 5);
  EXPECT_FLOAT_EQ(expanding->getScaleY() * expanding->getContentSize().height, kHeight - 2);
  // Finds the length of the series by probing names until one is missing, so the test follows the
  // sheet if frames are added at its end.
  int last = 1;
  while (frameNamed(eng::formatString("wild-a%d.png", last + 1))) ++last;
  ASSERT_GT(last, 1);
  // Allows 0.05 s for each frame and half a second more. The animation must run once and rest on
  // its last picture rather than loop or return to the first.
  h().advance(0.05f * static_cast<float>(last) + 0.5f);
  EXPECT_EQ(expanding->displayFrame(), frameNamed(eng::formatString("wild-a%d.png", last)));
}

TEST_F(SymColumnTest, MissingFramesNeverCrash) {
  PayTableManager::sharedPayTableManager()->reels[0] = "5";
  SymColumn* reel = make(0);
  ASSERT_NE(reel, nullptr);
  // Fetched before the removal, since the cache can no longer supply the frame afterwards and
  // faceOf would not recognise it.
  eng::SpriteFrame* five = frameNamed("slot-5.png");
  eng::LogCapture capture;
  eng::SpriteFrameCache::shared()->removeSpriteFrameByName("slot-5.png");
  eng::SpriteFrameCache::shared()->removeSpriteFrameByName("slot-W.png");
  reel->rollStart();
  reel->speed = 1600;
  // Twenty steps scroll 500 points, so several cells have been recycled with the only code of the
  // strip, which now has no frame. They keep the face they had and the miss is logged.
  frames(reel, 20);
  EXPECT_TRUE(capture.contains("updateRandomSym::spriteFrameByName slot-5.png"));
  EXPECT_EQ(reel->cellAbove(reel->rows)->faceSprite->displayFrame(), five);
  reel->setFinalSym("WWW", {});
  reel->setWild(true);
  reel->rollStop();
  // Neither the missing wild face nor the sweep started above may keep the reel from settling, or
  // a spin would never end.
  ASSERT_GT(framesUntilSettled(reel), 0);
  EXPECT_TRUE(capture.contains("updateFinalSym::spriteFrameByName slot-W.png"));
  EXPECT_EQ(reel->setWildSym(0), nullptr);

  // A reel whose faces are not in the cache cannot be built.
  eng::SpriteFrameCache::shared()->removeAll();
  EXPECT_EQ(make(1), nullptr);
  reel->removeEffects();
  // With an empty cache there is no picture to expand, and nothing may be added to the layer.
  reel->setExpandableWild(0);
  EXPECT_EQ(reel->effectLayer->getChildrenCount(), 0u);
}

}  // namespace

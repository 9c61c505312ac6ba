// The slot scene against the in-process local game server on loopback, with outcomes forced through
// its control API, on the harness clock (1/64 s frames): set-up and bet steps, a plain spin's
// balance, request and labels, the stop schedule, the count-up, big win and five in a row, free
// games from award to total, resume on entry, pick-and-win, the jackpot, the wild effects, the
// bonus and event hand-overs, and the replies that end a spin in a popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "InputHarness.h"
#include "ServerFixture.h"
#include "SlotSceneFixture.h"
#include "SlotSession.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCProgressBar.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/MenuItem.h"
#include "lobby/TickerCtrl.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "slot/SlotScene.h"
#include "slot/SpinReply.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"
#include "slot/SymManager.h"

namespace {

using eng::test::findByTag;
using slottest::SlotSceneTest;

// Both rooms are opened one after the other in one login. The expected numbers are written out
// here, not read from the room data, so a changed limit or bet list in either room shows as a
// failure.
TEST_F(SlotSceneTest, RoomsBuildWithTheirReelHeightsLimitsAndBetSteps) {
  struct Case {
    int room;
    int rows;
    int minBet, maxBet, lines;
    std::vector<int> steps;
  };
  const std::vector<Case> cases = {
      {1, 3, 1, 500, 20, {1, 2, 5, 10, 20, 50, 100, 200, 500}},
      {6, 4, 5, 2000, 25, {5, 10, 20, 50, 100, 200, 500, 1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    SlotScene* s = open(c.room);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->symManager->rows, c.rows);
    EXPECT_EQ(s->gameFolder, "game" + std::to_string(c.room) + "/");
    EXPECT_EQ(s->minBet, c.minBet);
    EXPECT_EQ(s->maxBet, c.maxBet);
    EXPECT_EQ(s->lines, c.lines);
    EXPECT_EQ(s->betPerLine, c.minBet);
    std::vector<int> steps;
    // The steps are copied out of the scene's own list, so the whole list is compared at once, in
    // order and length as well as in values.
    for (size_t i = 0; i < s->betSteps->count(); ++i) steps.push_back(s->betSteps->at(i)->value);
    EXPECT_EQ(steps, c.steps);
    // A whole cycle of the bet button returns to the first step; the total is lines x bet.
    for (size_t i = 0; i < steps.size(); ++i) {
      // There are as many presses as steps, so the last one wraps from the highest bet to the
      // lowest. In room 6 the first press takes the bet from 5 to 10, and the total must then read
      // 25 x 10 = 250.
      press(s, SlotScene::kBetTag);
      EXPECT_EQ(s->totalBet, s->lines * s->betPerLine);
      EXPECT_EQ(s->totalBetLabel->getString(), std::to_string(s->totalBet));
    }
    EXPECT_EQ(s->betPerLine, c.steps.front());
    // The lines button leaves the count where it is: each of these rooms plays its full number of
    // lines.
    press(s, SlotScene::kLinesTag);
    EXPECT_EQ(s->lines, c.lines);
    EXPECT_EQ(s->sfxFiles[8], "sfx/game" + std::to_string(c.room) + "/spinning.mp3");
  }
}

// Follows one spin through its two balances: the scene takes the bet off by itself when the button
// is pressed, and the server's figure has replaced that estimate by the time the reels rest. The
// forced result pays one line, so the win label has something to show.
TEST_F(SlotSceneTest, PlainSpinTakesTheBetSendsTheRequestAndShowsTheServersBalanceAndWin) {
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  EXPECT_TRUE(dynamic_cast<TickerCtrl*>(findByTag(s, SlotScene::kTickerTag)));
  // Read before the press, because the press itself changes the text.
  const int64_t before = std::atoll(s->balanceText.c_str());
  // The lambda is called on the spot, so the script gets a finished value that holds count = 1.
  session->script("spin.lines", 1, [] {
    Json::Value p;
    p["count"] = 1;
    return p;
  }());
  press(s, SlotScene::kSpinTag);
  // No frame has run and no reply has been handled yet, so this is the scene's own deduction: 1 x
  // 20 lines takes 20 off.
  EXPECT_EQ(std::atoll(s->balanceText.c_str()), before - s->totalBet);
  EXPECT_EQ(s->spinState, SlotScene::kSpinning);
  EXPECT_TRUE(s->getChildByTag(SlotScene::kInputBlockerTag));
  // A second press while the reels run does nothing.
  press(s, SlotScene::kSpinTag);
  // press calls the scene's click handler directly and does not pass through the input blocker, so
  // the handler itself has to turn the second press down. The single request counted below shows
  // that it did.
  session->settle();
  const std::string body = lastSpinBody();
  EXPECT_EQ(session->bodies("slot.spin").size(), 1u);
  // Bet per line and line count travel as two fields. Room 1 opens on its lowest bet, 1, with 20
  // lines.
  EXPECT_NE(body.find("b=1&l=20"), std::string::npos) << body;
  EXPECT_NE(body.find("&lastMsgId="), std::string::npos) << body;
  // The scatter fields belong to free games. A paid spin must not carry them.
  EXPECT_EQ(body.find("scatterId"), std::string::npos) << body;
  ASSERT_TRUE(until([&] { return resting(s); }));
  EXPECT_EQ(std::atoll(s->balanceText.c_str()), session->serverBalance());
  EXPECT_GT(s->totalWin, 0);
  // The win label's text ends in a space, so the expected string needs one too.
  EXPECT_EQ(winText(s), std::to_string(s->totalWin) + " ");
  // Each reel posts column_settled once when it stops, and the fixture's observer stores the time
  // of each. Five entries mean that no reel stopped twice or was left out.
  EXPECT_EQ(settledAt.size(), 5u);
}

// On three rows (room 1) and four (room 6) the winning line the server names is drawn through the
// centres of the cells it pays: its run's faces lie where the line passes.
TEST_F(SlotSceneTest, AWinningLineIsDrawnThroughTheCellsItPaysOnEitherReelHeight) {
  for (int room : {1, 6}) {
    SCOPED_TRACE("room " + std::to_string(room));
    SlotScene* s = open(room);
    ASSERT_TRUE(s);
    Json::Value win;
    win["count"] = 1;
    session->script("spin.lines", room, win);
    spinToRest(s);
    SymManager* reels = s->symManager;
    // One winning line was asked for, so the first pay line is the one to follow through the rest
    // of the test.
    ASSERT_TRUE(reels->paylines && reels->paylines->count() == 1u);
    const PayLine* paid = reels->paylines->at(0);
    ASSERT_EQ(paid->seq.size(), 5u);
    const LINE* drawn = reels->lineLayer->getLine(paid->line);
    // Seven vertices are one for each of the five reels plus one at either end. Reel c is
    // therefore met at vertex c + 1, which is the index used below.
    ASSERT_TRUE(drawn && drawn->vertexCount == 7) << "line " << paid->line;
    ASSERT_GE(reels->inARowCount, 3);
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE("reel " + std::to_string(c));
      // Each character of seq is the row the line takes on that reel: "01210" goes down from row 0
      // to row 2 and back. A digit outside the room's rows would make the cell lookup below
      // meaningless, so it is checked first.
      const int row = paid->seq[static_cast<size_t>(c)] - '0';
      ASSERT_TRUE(row >= 0 && row < reels->rows);
      Sym* cell = reels->reel(c)->getFinalSym(row);
      ASSERT_TRUE(cell && cell->faceSprite);
      // The face and the line's vertices are held in the coordinates of different nodes. Both are
      // turned into world points before they are compared.
      const eng::Point centre = cell->convertToWorldSpace(cell->faceSprite->getPosition());
      const eng::Point passes =
          reels->lineLayer->convertToWorldSpace(drawn->vertices[static_cast<size_t>(c + 1)]);
      // Heights alone are compared, within 3 units: the question is whether the line passes
      // through the right row.
      EXPECT_NEAR(passes.y, centre.y, 3) << "line " << paid->line << " seq " << paid->seq;
      const char face = reels->finalGrid[c][row];
      // The run starts at the left reel and is inARowCount long. Reels past it may show any face,
      // and inside it a 'W' stands for the run's symbol.
      if (c < reels->inARowCount) {
        EXPECT_TRUE(face == reels->inARowSymbol || face == 'W') << face;
      }
    }
  }
}

// Rebuilds the expected stop times from the speed marks the scene took from the reply, then
// compares them with the times the observer recorded. The two scenarios cover a spin at the plain
// pace and one with slowed reels.
TEST_F(SlotSceneTest, ReelsStopOnTheScheduleOfTheirSpeedMarks) {
  for (const char* scenario : {"spin.lose", "spin.anticipation"}) {
    SCOPED_TRACE(scenario);
    SlotScene* s = open(1);
    ASSERT_TRUE(s);
    session->script(scenario, 1);
    // The list is shared by the whole test. With the first scenario's five stops still in it, the
    // wait for five entries would end at once.
    settledAt.clear();
    spin(s);
    const float replyAt = clock;
    // Taken as a copy once the reply has been handled, since the expected times depend on the
    // marks of this very spin.
    const std::string marks = s->symManager->speedMarks;
    // Stops 1 s after the reply, then every 0.5 s, every 3 s from the first marked reel on.
    std::vector<float> stops{1};
    // The interval is never set back, so one mark slows all the reels after it. Marks "--SS-" give
    // stops at 1, 1.5, 4.5, 7.5 and 10.5 s, the last one slow although its own mark is a dash.
    float interval = 0.5f;
    for (int k = 1; k < 5; ++k) {
      if (marks[static_cast<size_t>(k)] == 'S') interval = 3;
      stops.push_back(stops.back() + interval);
    }
    ASSERT_TRUE(until([&] { return settledAt.size() == 5; }));
    for (int k = 0; k < 5; ++k) {
      const float at = settledAt[static_cast<size_t>(k)] - replyAt;
      // The lower bound leaves about three frames of slack. The upper one allows a full second,
      // because a reel is told to stop at the scheduled time and settles some time after that.
      EXPECT_GE(at, stops[static_cast<size_t>(k)] - 0.05f) << "reel " << k << " marks " << marks;
      EXPECT_LE(at, stops[static_cast<size_t>(k)] + 1.0f) << "reel " << k << " marks " << marks;
    }
    if (std::string(scenario) == "spin.anticipation") {
      // Without this, a scenario that marked no reel would pass as a second plain spin and the
      // slow interval would go untested.
      EXPECT_NE(marks.find('S'), std::string::npos);
    }
    ASSERT_TRUE(until([&] { return resting(s); }));
  }
}

// Drives the counter by hand, without a spin: the fields a result would fill are set here and the
// scene's frame update does the rest, so each frame's label text can be predicted.
TEST_F(SlotSceneTest, CountUpStepsByTheBetAndEndsOnTheTotal) {
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  struct Case {
    int bet;
    int64_t win;
    std::vector<std::string> shown;
  };
  // Bet 3 is not a counting step: a scene's first such result counts by 1, never by nothing.
  const std::vector<Case> cases = {
      {5, 30, {"7 ", "14 ", "21 ", "28 ", "30 "}}, {3, 3, {"1 ", "2 ", "3 "}}, {1, 1, {"1 "}}};
  // At bet 5 the count goes up by 7: 7, 14, 21, 28, and then 30, because 35 would pass the total
  // and is cut to it.
  for (const Case& c : cases) {
    SCOPED_TRACE("bet " + std::to_string(c.bet));
    // One scene serves all the cases, so the step of 7 from the first case would still be in the
    // field when bet 3 is worked out. Zero puts the scene back to where it stands before its first
    // result.
    s->countIncrement = 0;
    s->betPerLine = c.bet;
    s->calcIncrementValue(c.bet);
    s->totalWin = c.win;
    s->countValue = 0;
    // The state goes in after the amounts, since the next frame starts counting from whatever they
    // hold.
    s->spinState = SlotScene::kCounting;
    std::vector<std::string> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      step();
      shown.push_back(winText(s));
    }
    EXPECT_EQ(shown, c.shown);
    // The frame that shows the total does not end the count. The state changes one frame later,
    // with the text unchanged.
    EXPECT_EQ(s->spinState, SlotScene::kCounting);
    step();
    EXPECT_EQ(s->spinState, SlotScene::kCountDone);
    EXPECT_EQ(winText(s), c.shown.back());
  }
  // A click while counting only skips to the total; the next click acts.
  s->calcIncrementValue(1);
  // Counting to this total in small steps would take a great many frames, so reaching it in the
  // next few shows that the click skipped the count. The number is also long enough to need
  // squeezing into the label.
  s->totalWin = 123456;
  s->countValue = 0;
  s->spinState = SlotScene::kCounting;
  step();
  press(s, SlotScene::kBetTag);
  const int bet = s->betPerLine;
  EXPECT_EQ(s->spinState, SlotScene::kSkipCount);
  // A spin request in the skip state starts nothing, so an awarded feature cannot be lost.
  s->rollStart();
  // rollStart is called directly here, as the scene's own automatic spins would, so this covers
  // more than a press of the button.
  EXPECT_EQ(s->spinState, SlotScene::kSkipCount);
  step();
  EXPECT_EQ(winText(s), "123456 ");
  // Scale times unscaled width is the width on screen: a text too wide for the label is narrowed
  // until it takes up exactly 240.
  EXPECT_FLOAT_EQ(s->winLabel->getScaleX() * s->winLabel->getContentSize().width, 240);
  EXPECT_EQ(s->spinState, SlotScene::kCountDone);
  EXPECT_EQ(s->betPerLine, bet);
}

// In both results a panel comes up first and the win is counted after it, with a lead-in of its
// own length: 3 s for the big win, 3.45 s for five in a row.
TEST_F(SlotSceneTest, BigWinAndFiveInARowLeadInBeforeTheCount) {
  struct Case {
    const char* scenario;
    int panelTag;
    float countAfter;
  };
  for (const Case& c : {Case{"spin.bigwin-1", SlotScene::kBigWinTag, 3},
                        Case{"spin.five", SlotScene::kFiveInARowTag, 3.45f}}) {
    SCOPED_TRACE(c.scenario);
    SlotScene* s = open(1);
    ASSERT_TRUE(s);
    session->script(c.scenario, 1);
    spin(s);
    ASSERT_TRUE(until([&] { return s->getChildByTag(c.panelTag) != nullptr; }));
    // The lead-in is timed from the frame on which the panel is first seen, so the time the reels
    // took to stop does not enter into it.
    const float shownAt = clock;
    ASSERT_TRUE(until([&] { return s->spinState == SlotScene::kCounting; }, 6));
    EXPECT_NEAR(clock - shownAt, c.countAfter, 0.05f);
    // A big win counts for much longer than a plain one, hence the wide limit. Idle is accepted as
    // well as the finished count, since the scene may already have moved on.
    ASSERT_TRUE(until(
        [&] { return s->spinState == SlotScene::kCountDone || s->spinState == SlotScene::kIdle; },
        120));
    if (c.panelTag == SlotScene::kBigWinTag) {
      EXPECT_TRUE(s->bigWinShown);
      // The win has to be above the factor times the total bet, not merely equal to it.
      EXPECT_GT(s->totalWin, SlotScene::kBigWinFactor * s->totalBet);
      EXPECT_EQ(s->bigWinLabel->getString(), CCSlotBase::formatNumberWithComma(s->totalWin, " "));
    } else {
      EXPECT_FALSE(s->bigWinShown);
      // The five-in-a-row panel is gone by the time its count is over, and such a win does not by
      // itself raise the big-win flag.
      EXPECT_FALSE(s->getChildByTag(c.panelTag));
    }
    ASSERT_TRUE(until([&] { return resting(s); }));
  }
}

// The award comes from a paid spin. After the start button is pressed the scene plays the games by
// itself, so the test just waits for each spin, answers it and keeps its own sum of the wins.
TEST_F(SlotSceneTest, FreeGamesFromAwardToTotalCostNothingAndCarryTheSession) {
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  Json::Value games;
  games["games"] = 3;
  session->script("fg.new", 1, games);
  spin(s);
  ASSERT_TRUE(until([&] { return findByTag(s, SlotScene::kStartFreeGamesTag) != nullptr; }, 40));
  EXPECT_EQ(ScatterManager::sharedScatterManager()->gamesLeft, 3);
  // The base for all three games. The paid spin's bet and win are already in it.
  const int64_t balanceAtStart = std::atoll(s->balanceText.c_str());
  press(s, SlotScene::kStartFreeGamesTag);
  EXPECT_TRUE(s->getChildByTag(SlotScene::kFreeGamesOverlayTag));
  EXPECT_TRUE(s->stopButton->isVisible());
  // Three automatic spins, each carrying the session, then the result panel and the normal look.
  int64_t wins = 0;
  // The balance is checked while the reels turn and before the reply is handled, as the reply
  // would add the new win. If the first game wins 40 and the second nothing, the three checks
  // expect the base, base + 40 and base + 40; a bet taken off would show at once.
  for (int game = 0; game < 3; ++game) {
    ASSERT_TRUE(until([&] { return s->spinState == SlotScene::kSpinning; }, 60)) << game;
    EXPECT_EQ(std::atoll(s->balanceText.c_str()), balanceAtStart + wins) << game;
    session->settle();
    wins += s->totalWin;
    EXPECT_NE(lastSpinBody().find("&scatterId="), std::string::npos);
    EXPECT_NE(lastSpinBody().find("&scatterToken="), std::string::npos);
    // Waits for this spin to end. Otherwise the next round's wait for kSpinning would be met by
    // the same spin and one game would be counted twice.
    ASSERT_TRUE(until([&] { return s->spinState != SlotScene::kSpinning; }, 20));
  }
  ASSERT_TRUE(
      until([&] { return s->getChildByTag(SlotScene::kFreeGamesPanelTag) != nullptr; }, 60));
  // The panel's total has to equal the sum kept here from the single replies.
  EXPECT_EQ(s->freeGamesWin, wins);
  // Nothing is pressed: the result panel goes away by itself and gives the input back.
  ASSERT_TRUE(until([&] { return resting(s); }, 10));
  EXPECT_FALSE(s->getChildByTag(SlotScene::kFreeGamesOverlayTag));
  EXPECT_FALSE(s->stopButton->isVisible());
  EXPECT_EQ(ScatterManager::sharedScatterManager()->gamesLeft, 0);
  EXPECT_EQ(std::atoll(s->balanceText.c_str()), session->serverBalance());
}

TEST_F(SlotSceneTest, AnUnfinishedSessionIsOfferedOnEntryAndResumes) {
  Json::Value params;
  params["gamesLeft"] = 2;
  // Has to be set up before the room is opened, because it is the game.info reply on entry that
  // tells the scene about the two games left.
  session->scriptTask("game.info", "room.resume", 7, params);
  SlotScene* s = open(7);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->getChildByTag(SlotScene::kFreeGamesPanelTag));
  press(s, SlotScene::kStartFreeGamesTag);
  EXPECT_FALSE(s->getChildByTag(SlotScene::kFreeGamesPanelTag));
  // The press starts the first remaining game without a press of the spin button.
  ASSERT_TRUE(until([&] { return s->spinState == SlotScene::kSpinning; }, 3));
  session->settle();
  EXPECT_NE(lastSpinBody().find("&scatterId="), std::string::npos);
}

// The popup is replaced by a bare layer, so the test sees what the slot scene passes to it and
// plays the popup's part at the end.
TEST_F(SlotSceneTest, PickAndWinOpensThreeSecondsAfterTheStopAndHandsBack) {
  int made = 0;
  eng::WeakRef<eng::Node> popup;
  // The registry entry takes typed arguments: the parent, the colour and the touch priority that
  // the slot scene hands over when it asks for the popup.
  SceneRegistry::sharedSceneRegistry()->set<eng::Node*, eng::Color4B, int>(
      scene_names::kPickAndWinPopup, [&](eng::Node* parent, eng::Color4B color, int priority) {
        ++made;
        CCLayerEx* layer = CCLayerEx::create(parent, color, priority);
        // A weak reference does not keep the layer alive, so the test can reach the popup without
        // changing how long it lives.
        popup.reset(layer);
        return static_cast<eng::Node*>(layer);
      });
  SlotScene* s = open(3);
  ASSERT_TRUE(s);
  session->script("pnw", 3);
  spin(s);
  // Both conditions are needed: no reel is turning before a spin starts either, while five
  // recorded stops show that this spin's reels have come to rest.
  ASSERT_TRUE(until([&] { return s->symManager->spinning == 0 && settledAt.size() == 5; }));
  const float stoppedAt = clock;
  ASSERT_TRUE(until([&] { return made == 1; }, 5));
  EXPECT_NEAR(clock - stoppedAt, 3, 0.05f);
  ASSERT_TRUE(popup.lock());
  EXPECT_EQ(popup.lock()->getContentSize(), (eng::Size{1000, 400}));
  EXPECT_EQ(popup.lock()->getPosition(), (eng::Point{140, 160}));
  EXPECT_TRUE(s->getChildByTag(SlotScene::kInputBlockerTag));
  // Removing the popup does not by itself hand the game back. The notification does, and it is
  // handled within the post call, so the blocker is gone without a frame in between.
  popup.lock()->removeFromParent();
  eng::NotificationCenter::shared()->post("picknwin_complete");
  EXPECT_FALSE(s->getChildByTag(SlotScene::kInputBlockerTag));
  ASSERT_TRUE(until([&] { return resting(s); }));
}

// Two spins on one machine: the first moves the bar, the second reaches the jackpot and wins a
// bonus too, so both shows have to run one after the other.
TEST_F(SlotSceneTest, JackpotStepMovesTheBarAndAHitWithABonusShowsTheReach) {
  Json::Value percent;
  percent["percent"] = 92;
  // The jackpot's level arrives with the room's entry reply, so it is scripted before the room is
  // opened. At 92 percent the blink period is expected to be half a second.
  session->scriptTask("game.info", "room.enter-jackpot", 10, percent);
  // Room 10 plays from its generated pictures instead of a downloaded pack.
  GameRoomObject* room = account->getGameRoomInfo(10);
  ASSERT_TRUE(room);
  room->resType = "int";
  // The path formats are applied after the type is changed and before the scene is built, so the
  // scene loads its pictures from the paths of the new type.
  room->applyPathFormats(2);
  SlotScene* s = open(10);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->hasJackpotBar);
  EXPECT_FLOAT_EQ(s->blinkPeriod, 0.5f);
  session->script("jp.step", 10);
  spin(s);
  // The reply raises the flag and the scene drops it later in the spin, so waiting for it to fall
  // shows that the step was played.
  EXPECT_TRUE(s->jackpotStep);
  ASSERT_TRUE(until([&] { return !s->jackpotStep; }));
  ASSERT_TRUE(until([&] { return resting(s); }));
  auto* bar = dynamic_cast<CCProgressBarEx*>(s->getChildByTag(SlotScene::kJackpotBarTag));
  ASSERT_TRUE(bar);
  // The bar ends at 100, while the manager's percentage may be higher.
  EXPECT_EQ(
      bar->getProgress(),
      std::min(100, ProgressiveJackpotManager::sharedProgressiveJackpotManager()->progressPercent));

  int bonuses = 0;
  standInFor(scene_names::kBonusPickScene, "bonus", 0, &bonuses);
  session->script("jp.hit", 10);
  spin(s);
  // One reply sets both flags. The jackpot has to be shown first, with the bonus waiting behind
  // it.
  EXPECT_TRUE(s->jackpotReached);
  EXPECT_TRUE(s->bonusPending);
  ASSERT_TRUE(until([&] { return s->getChildByTag(SlotScene::kJackpotReachTag) != nullptr; }));
  const float reachAt = clock;
  ASSERT_TRUE(until([&] { return s->getChildByTag(SlotScene::kJackpotBannerTag) != nullptr; }));
  // Both times are measured from the reach: the banner follows after 9.75 s and the bonus
  // transition after 17.75 s, which leaves the banner 8 s.
  EXPECT_NEAR(clock - reachAt, 9.75f, 0.05f);
  ASSERT_TRUE(until([&] { return s->getChildByTag(SlotScene::kBonusTransitionTag) != nullptr; }));
  EXPECT_NEAR(clock - reachAt, 17.75f, 0.05f);
  EXPECT_FALSE(s->jackpotReached);
}

TEST_F(SlotSceneTest, WildEffectsRunBeforeTheStopInTheirOrderAndTime) {
  struct Case {
    const char* scenario;
    float stopAfter;  // from the reply
  };
  // The reels are held back until the effects are over, so the stop time shows how long they ran.
  // Columns and symbols together take no longer than columns alone.
  for (const Case& c :
       {Case{"spin.wild-columns", 6}, Case{"spin.wild-symbols", 12}, Case{"spin.wilds-both", 6}}) {
    SCOPED_TRACE(c.scenario);
    SlotScene* s = open(1);
    ASSERT_TRUE(s);
    session->script(c.scenario, 1);
    spin(s);
    ASSERT_TRUE(s->getChildByTag(SlotScene::kWildEffectsTag));
    // The wild cells appear hidden when the effect starts and show one by one.
    WildWatch watch;
    // Returns once the reel manager has its settle step scheduled, which is the moment the reels
    // are told to stop. By then the watch holds the times of everything seen on the way.
    ASSERT_TRUE(watchWildEffects(s, watch, 20));
    // The reveals are due 5, 7 and 9 s after the reply, and the stop comes 3 s after the last of
    // them, at 12 s.
    if (s->hasWildSymbols && std::string(c.scenario) == "spin.wild-symbols") {
      // Cells 2, 7 and 12 are served from the last: one every 2 s.
      expectRevealedFromTheLast(watch, 5, 2);
    }
    EXPECT_NEAR(watch.stopAt, c.stopAfter, 0.05f);
    EXPECT_FALSE(s->getChildByTag(SlotScene::kWildEffectsTag));
    if (s->hasWildColumns) {
      // One character per reel: here the second and the fourth turn wild.
      EXPECT_EQ(s->wildColumns, "01010");
    }
    ASSERT_TRUE(until([&] { return resting(s); }));
  }
}

// First plays a real push and return, then goes through the values a bonus can hand back. The
// second part leaves and enters the same scene by hand, which runs the return code without
// building a bonus scene each time.
TEST_F(SlotSceneTest, BonusIsPushedAfterItsTransitionAndEachReturnHandOverIsShown) {
  int bonuses = 0;
  standInFor(scene_names::kBonusPickScene, "bonus", 0, &bonuses);
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  session->script("bonus.g1", 1);
  spin(s);
  EXPECT_TRUE(s->bonusPending);
  ASSERT_TRUE(until([&] { return s->getChildByTag(SlotScene::kBonusTransitionTag) != nullptr; }));
  const float transitionAt = clock;
  ASSERT_TRUE(until([&] { return bonuses == 1; }, 10));
  EXPECT_NEAR(clock - transitionAt, 6, 0.05f);
  ASSERT_TRUE(until([&] { return session->shown() == s; }, 3));
  EXPECT_TRUE(resting(s));

  struct Case {
    int value;
    std::string result;
    bool big;
    bool freeGamesPanel;
    bool session = false;  // a free-games session is saved before the return
  };
  // "bonus" 2 without a saved session (the pinball's hand-over) starts nothing and leaves the
  // machine idle.
  const std::vector<Case> cases = {{1, std::to_string(30 * s->totalBet), true, false},
                                   {1, "5", false, false},
                                   {2, "0", false, true, true},
                                   {2, "", false, false},
                                   {0, "0", false, false}};
  // Value 1 brings a win to count: at the opening bet of 20 the first case returns 30 x 20 = 600
  // and counts as big, while 5 does not. Value 2 offers free games if a session is saved, and 0
  // brings nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + c.result);
    if (c.session) {
      Json::Value scatter;
      ASSERT_TRUE(JsonReader::parse(
          R"({"gamesRewarded":"5","gamesLeft":"5","scatterId":"1","scatterToken":"t",)"
          R"("scatterBet":"1","scatterSeq":"-----"})",
          scatter));
      // The session must be in the manager before onEnter runs, since its presence decides whether
      // value 2 opens the panel.
      ASSERT_TRUE(ScatterManager::sharedScatterManager()->saveScatterInfo(scatter));
    }
    // Result and action are both set before the scene is entered again, as a bonus game would
    // leave them.
    BonusManager::sharedBonusManager()->bonusResult = c.result;
    account->requestNextAction("bonus", c.value);
    s->onExit();
    s->onEnter();
    // The action is cleared when it is read, so a later entry cannot show the same win again.
    EXPECT_EQ(account->nextAction, "");
    EXPECT_EQ(s->bigWinShown, c.big);
    EXPECT_EQ(s->getChildByTag(SlotScene::kFreeGamesPanelTag) != nullptr, c.freeGamesPanel);
    if (c.value == 1) {
      EXPECT_EQ(s->totalWin, std::atoll(c.result.c_str()));
      ASSERT_TRUE(until([&] { return s->spinState == SlotScene::kCountDone; }, 20));
    } else if (!c.freeGamesPanel) {
      EXPECT_TRUE(resting(s));
      EXPECT_FALSE(s->scatterPending);
    }
    // The cases share one scene, so panel, big win and saved session are taken away here. Any of
    // them left over would make the next case pass or fail for the wrong reason.
    s->removeChildByTag(SlotScene::kFreeGamesPanelTag);
    s->removeChildByTag(SlotScene::kBigWinTag);
    s->bigWinShown = false;
    ScatterManager::sharedScatterManager()->clear();
  }
}

// What each machine sets before the scene builds: folder, title, reel colour, effect, the sound
// table after the defaults, and the symbol stretching rooms 11 and 12 force on every visit.
TEST_F(SlotSceneTest, EachMachineOpensWithItsOwnSettings) {
  struct Case {
    int room;
    eng::Color4B color;
    int effect;
    std::vector<std::string> own;      // entries 1 to 5 from the room's folder ("" the default)
    bool stretchBefore, stretchAfter;  // room 11 and 12's whatever the room held
  };
  const std::vector<std::string> none(5);
  const std::vector<std::string> all = {"sp_hit1", "sp_hit2", "sp_hit3", "ding3", "bonus"};
  const std::vector<std::string> bell = {"", "", "", "", "bonus"};
  // Room 10 is a downloaded room whose pack these tests do not install.
  const std::vector<Case> cases = {{1, {0, 0, 0, 80}, 2, none, true, true},
                                   {2, {0, 0, 0, 80}, 1, none, false, false},
                                   {3, {0, 0, 0, 80}, 1, none, false, false},
                                   {4, {0, 0, 0, 80}, 1, none, false, false},
                                   {5, {200, 200, 200, 200}, 2, none, false, false},
                                   {6, {200, 200, 200, 200}, 2, none, false, false},
                                   {7, {0, 0, 0, 0}, 1, none, false, false},
                                   {8, {200, 200, 200, 200}, 2, none, false, false},
                                   {9, {200, 200, 200, 200}, 2, all, false, false},
                                   {11, {100, 100, 100, 100}, 2, bell, true, false},
                                   {12, {100, 100, 100, 100}, 2, bell, false, true}};
  // Entry i of own belongs to sfxFiles[i + 1]. Room 11 names just its last one, so entries 1 to 4
  // keep these defaults and entry 5 becomes "sfx/game11/bonus.mp3".
  const std::vector<std::string> defaults = {"sfx/sp_hit1.mp3", "sfx/sp_hit2.mp3",
                                             "sfx/sp_hit3.mp3", "sfx/ding3.mp3", "sfx/bell.mp3"};
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    // The second visit starts from the opposite stretch value. Room 11 must end on false and room
    // 12 on true both times, which a single visit could pass by luck; the other rooms must leave
    // the value alone.
    for (int visit = 0; visit < 2; ++visit) {
      GameRoomObject* room = account->getGameRoomInfo(c.room);
      ASSERT_TRUE(room);
      room->stretchSymbols = visit == 0 ? c.stretchBefore : !c.stretchBefore;
      // Copied before the scene is opened, because the scene may write to this same room object.
      const bool untouched = room->stretchSymbols;
      SlotScene* s = open(c.room);
      ASSERT_TRUE(s);
      const std::string folder = "sfx/game" + std::to_string(c.room) + "/";
      EXPECT_EQ(s->gameFolder, "game" + std::to_string(c.room) + "/");
      EXPECT_FALSE(s->title.empty());
      EXPECT_EQ(s->reelColor, c.color);
      EXPECT_EQ(s->effectKind, c.effect);
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s->sfxFiles[i + 1], c.own[i].empty() ? defaults[i] : folder + c.own[i] + ".mp3")
            << "entry " << i + 1;
      }
      EXPECT_EQ(s->sfxFiles[6], "sfx/dingdong.mp3");
      EXPECT_EQ(s->sfxFiles[7], "sfx/metro.mp3");
      EXPECT_EQ(s->sfxFiles[8], folder + "spinning.mp3");
      EXPECT_EQ(room->stretchSymbols, c.room >= 11 ? c.stretchAfter : untouched)
          << "visit " << visit;
    }
  }
}

// Each machine asks the registry for its own bonus game at its own time after the post-spin step
// (3 s to the transition, then the transition's own length), on its own transition layer, after the
// room number went into the bonus session where the room has a game of its own; room 6 has none
// and lets an awarded one go. Taps during a transition reach nothing under it.
TEST_F(SlotSceneTest, EachMachinePushesItsOwnBonusAtItsTimeWithItsRoomWrittenFirst) {
  struct Push {
    std::string name;
    std::string roomId;  // the bonus session's room when the scene was made
    float at;
  };
  std::vector<Push> pushes;
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  // Runs at the moment the scene asks for its bonus, so the room number and the time noted are
  // those of the push. A room number written later would be caught.
  auto madeOnce = [this, &pushes](const std::string& name) {
    pushes.push_back({name, BonusManager::sharedBonusManager()->gameRoomId, clock});
    eng::Scene* scene = eng::Scene::create();
    scene->scheduleOnce(
        [](float) {
          // The action is requested before the pop, so it is already there when the machine below
          // is entered again.
          AccountManager::sharedAccountManager()->requestNextAction("bonus", 0);
          eng::Director::shared()->popScene();
        },
        "standIn.pop", 0.5f);
    return scene;
  };
  for (const char* name : {scene_names::kBonusPickScene, scene_names::kBonus3PickScene,
                           scene_names::kBonus5PickScene, scene_names::kBonus4PickScene,
                           scene_names::kBonus6PickScene, scene_names::kBonus10PickScene,
                           scene_names::kBonus11PickScene, scene_names::kBonus12PickScene}) {
    registry->set<>(name, [=] { return madeOnce(name); });
  }
  std::vector<int> levels;
  // This bonus takes three levels, so it is registered with its own argument types. They are kept
  // for the check at the end of the test.
  registry->set<int, int, int>(scene_names::kBonus2Scene, [&](int l1, int l2, int l3) {
    levels = {l1, l2, l3};
    return madeOnce(scene_names::kBonus2Scene);
  });

  struct Layer {
    eng::Color4B color;
    bool band;  // the window's width x 400 at y 160, else the whole window
  };
  const Layer clear{{80, 80, 80, 0}, false}, band{{80, 80, 80, 180}, true},
      black{{0, 0, 0, 0}, false};
  struct Case {
    int room;
    std::string scene;  // empty: none
    std::string roomId;
    float after;  // seconds from the post-spin step to the push
    Layer layer;
  };
  // The time is the 3 s wait plus the transition's length: 9 is 3 + 6, 7 is 3 + 4 and 8.65 is 3 +
  // 5.65.
  const std::vector<Case> cases = {
      {1, "BonusPickScene", "from-reply", 9, clear}, {2, "BonusPickScene", "from-reply", 9, clear},
      {3, "BonusPickScene", "from-reply", 9, clear}, {4, "Bonus2Scene", "4", 9, clear},
      {5, "Bonus3PickScene", "5", 9, band},          {6, "", "", 0, clear},
      {7, "Bonus5PickScene", "7", 9, band},          {8, "Bonus4PickScene", "8", 9, band},
      {9, "Bonus6PickScene", "9", 7, clear},         {10, "Bonus10PickScene", "10", 7, clear},
      {11, "Bonus11PickScene", "11", 8.65f, black},  {12, "Bonus12PickScene", "12", 8.65f, black}};
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room));
    pushes.clear();
    SlotScene* s = openMachine(c.room);
    ASSERT_TRUE(s);
    // A marker for the room number a reply would have left. Rooms 1 to 3 must keep it, while the
    // others with a bonus must overwrite it before the push.
    BonusManager::sharedBonusManager()->gameRoomId = "from-reply";
    const size_t spins = session->bodies("slot.spin").size();
    // Without a pending bonus a transition lays nothing over the machine.
    s->showTransitionBonus(0);
    EXPECT_FALSE(s->getChildByTag(SlotScene::kBonusTransitionTag));
    // The post-spin chain as a bonus reply leaves it: input blocked, the bonus pending.
    s->EnableInput(false);
    s->bonusPending = true;
    // Enters the chain at this step, so no reels have to turn and the times below start from a
    // known frame.
    s->postSpinEffects3(0);
    const float start = clock;
    if (!c.scene.empty()) {
      ASSERT_TRUE(
          until([&] { return s->getChildByTag(SlotScene::kBonusTransitionTag) != nullptr; }, 4));
      EXPECT_NEAR(clock - start, 3, 0.05f);
      auto* layer = dynamic_cast<CCLayerEx*>(s->getChildByTag(SlotScene::kBonusTransitionTag));
      ASSERT_TRUE(layer);
      // The node keeps colour and opacity apart, so the expected alpha is compared on its own
      // below.
      EXPECT_EQ(layer->getColor(),
                (eng::Color3B{c.layer.color.r, c.layer.color.g, c.layer.color.b}));
      EXPECT_EQ(layer->getOpacity(), c.layer.color.a);
      EXPECT_EQ(layer->getZOrder(), 10);
      EXPECT_EQ(layer->getTouchPriority(), -100);
      EXPECT_EQ(layer->getContentSize(),
                (eng::Size{s->winSize.width, c.layer.band ? 400 : s->winSize.height}));
      EXPECT_EQ(layer->getPosition(), (eng::Point{0, c.layer.band ? 160.0f : 0}));
      EXPECT_FALSE(s->bonusPending);
      // The spin button under the layer does not answer (the spin's own blocker taken away).
      s->removeChildByTag(SlotScene::kInputBlockerTag);
      step(32);
      // The click goes through the harness's input, not through press, which calls the handler
      // directly and would pass the layer by.
      EXPECT_TRUE(eng::test::clickMenuItemByTag(h(), s, SlotScene::kSpinTag));
      step();
      EXPECT_EQ(s->spinState, SlotScene::kIdle);
    }
    // The outcome is not checked here, as for room 6 running the whole 12 s without a push is the
    // right result.
    until([&] { return !pushes.empty(); }, 12);
    if (c.scene.empty()) {
      EXPECT_TRUE(pushes.empty());
    } else {
      ASSERT_EQ(pushes.size(), 1u);
      EXPECT_EQ(pushes[0].name, c.scene);
      EXPECT_EQ(pushes[0].roomId, c.roomId);
      EXPECT_NEAR(pushes[0].at - start, c.after, 0.05f);
    }
    ASSERT_TRUE(until([&] { return session->shown() == s && resting(s); }, 3))
        << eng::test::dumpTree(s);
    EXPECT_FALSE(s->bonusPending);
    EXPECT_FALSE(s->getChildByTag(SlotScene::kBonusTransitionTag));
    session->settle();
    // Any spin request set off by the tap would have gone out by now, so an unchanged count shows
    // that none was sent.
    EXPECT_EQ(session->bodies("slot.spin").size(), spins);
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 1}));
}

// A bonus whose game cannot be made ends as failed: the machine takes the next spin.
TEST_F(SlotSceneTest, ABonusWhoseSceneCannotBeMadeLeavesTheMachinePlayable) {
  // With its entry removed from the registry, room 12's bonus scene cannot be built when the
  // transition ends.
  SceneRegistry::sharedSceneRegistry()->remove(scene_names::kBonus12PickScene);
  SlotScene* s = open(12);
  ASSERT_TRUE(s);
  session->script("bonus.g12", 12);
  spin(s);
  ASSERT_TRUE(s->bonusPending);
  ASSERT_TRUE(until([&] { return s->getChildByTag(SlotScene::kBonusTransitionTag) != nullptr; }));
  ASSERT_TRUE(until([&] { return !s->getChildByTag(SlotScene::kBonusTransitionTag); }, 10));
  EXPECT_EQ(session->shown(), s);
  EXPECT_TRUE(resting(s)) << eng::test::dumpTree(s);
  // The failed bonus leaves the result "0", the same as a bonus that paid nothing.
  EXPECT_EQ(BonusManager::sharedBonusManager()->bonusResult, "0");
  const size_t spins = session->bodies("slot.spin").size();
  // A blocker or flag left behind by the failed push would keep this spin from starting or from
  // coming to rest.
  spinToRest(s);
  EXPECT_EQ(session->bodies("slot.spin").size(), spins + 1);
}

TEST_F(SlotSceneTest, AnEventReplyStopsTheSpinPushesTheEventAndLogsItsWinOnReturn) {
  int events = 0;
  standInFor(scene_names::kBigEvent1Scene, "bigevent", 0, &events);
  SlotScene* s = open(7);
  ASSERT_TRUE(s);
  Json::Value params;
  params["nChoice"] = 5;
  session->script("event.win", 7, params);
  spin(s);
  // No waiting is needed: the event scene is pushed while the reply is being handled, and the spin
  // is already ended and the input freed by then.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(s->spinState, SlotScene::kIdle);
  EXPECT_FALSE(s->getChildByTag(SlotScene::kInputBlockerTag));
  EXPECT_FALSE(BigEventManager::sharedBigEventManager()->bigEventId.empty());
  GamePlayStatObject* stats =
      UserTrackerManager::sharedUserTrackerManager()->getCurrentGamePlayObject();
  // There may be no statistics object, so both checks on it are guarded.
  const int spinsBefore = stats ? stats->spinCount : 0;
  // Set while the event scene is on top, as the event would leave it. The slot scene picks up the
  // win and the new balance when it returns, and logs the win as one more play.
  BigEventManager::sharedBigEventManager()->totalWin = "700";
  account->updateAccountBalance("987654");  // as the event's result leaves it
  ASSERT_TRUE(until([&] { return session->shown() == s && s->isOnStage(); }, 3));
  step();
  if (stats) {
    EXPECT_EQ(stats->spinCount, spinsBefore + 1);
  }
  EXPECT_EQ(s->balanceText, "987654");
}

// Each case spoils the reply in a different way and then plays the popup's button by posting its
// notification. Every one must lead to the lobby once, with the slot named as the next action.
TEST_F(SlotSceneTest, BadRepliesEndTheSpinInTheRightPopupAndLeaveForTheLobby) {
  struct Case {
    const char* what;
    std::function<void(slottest::SlotSession&)> force;
    bool connectionPopup;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"status error",
       [](slottest::SlotSession& p) { p.fault("slot.spin", "status0", 1, "Bad bet"); }, false,
       "Bad bet"},
      {"status error without text",
       [](slottest::SlotSession& p) { p.fault("slot.spin", "status0-empty"); }, false,
       "Unknown Error"},
      {"garbage", [](slottest::SlotSession& p) { p.fault("slot.spin", "garbage"); }, false,
       SlotScene::kDataErrorText},
      {"no spin result", [](slottest::SlotSession& p) { p.script("spin.no-result", 1); }, false,
       SlotScene::kDataErrorText},
      {"cut transfer twice", [](slottest::SlotSession& p) { p.fault("slot.spin", "drop", 2); },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotScene* s = open(1);
    ASSERT_TRUE(s);
    // The count belongs to the fixture and would otherwise carry over from case to case.
    lobbies = 0;
    c.force(*session);
    spin(s);
    // spin has settled once already. The cut-transfer case spoils two transfers, so a further
    // round lets the repeated request end as well.
    session->settle();
    // For the connection popup the condition holds at once, since the reels are not required to
    // have stopped there.
    ASSERT_TRUE(until([&] { return s->symManager->spinning == 0 || c.connectionPopup; }, 5));
    eng::Node* top = MessagePopup::getTopMostContext(s);
    if (c.connectionPopup) {
      EXPECT_TRUE(findByTag(top, ServerManager::kConnectionErrorPopupTag));
      // The text is the task's name, a bar and the message. The name in front decides whose error
      // it is.
      eng::NotificationCenter::shared()->postText(
          "critical_error", "slot.spin|Please check your internet connection.");
    } else {
      EXPECT_TRUE(s->criticalError);
      EXPECT_EQ(MessagePopup::sharedMessagePopup()->getTaskName(), "slot.spin");
      std::string texts;
      for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(top))
        texts += label->getString();
      // At most the first 20 characters are looked for, in the text of all the labels joined
      // together. A shorter text such as "Bad bet" is searched for whole.
      EXPECT_NE(texts.find(c.text.substr(0, 20)), std::string::npos) << texts;
      // No further spin starts.
      s->rollStart();
      EXPECT_NE(s->spinState, SlotScene::kSpinning);
      eng::NotificationCenter::shared()->postText("critical_error", "slot.spin|Server data error");
    }
    EXPECT_EQ(lobbies, 1);
    EXPECT_EQ(account->nextAction, "slot");
    // Another screen's task is not ours.
    eng::NotificationCenter::shared()->postText("critical_error", "bonus.pick|Server data error");
    // The name in front is bonus.pick this time, so the slot scene lets it pass and the lobby is
    // not made again.
    EXPECT_EQ(lobbies, 1);
    step();
  }
}

TEST_F(SlotSceneTest, AMachineWithoutItsReelPicturesIsNotMadeAndTheCallerStays) {
  ASSERT_TRUE(session->enterRoom(10));  // a downloaded room whose pack is not installed
  account->setCurrGameRoom(10);
  // Emptied first, so the message found below can come from this attempt alone.
  logs->clear();
  // The registry gives back no scene, so there is nothing to show and the caller stays where it
  // is.
  EXPECT_FALSE(SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::slotScene(10)));
  EXPECT_TRUE(logs->contains("room 10 cannot be shown"));
}

TEST_F(SlotSceneTest, StopDuringAScheduledTransitionKeepsItAndABetAboveTheBalanceSendsNothing) {
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  Json::Value games;
  games["games"] = 2;
  session->script("fg.new", 1, games);
  spin(s);
  // Catches the short time in which the free games are awarded but their panel has not appeared
  // yet.
  ASSERT_TRUE(until([&] { return s->isScheduled("SlotScene.transitionScatter"); }, 40));
  s->onClickedStop();
  // Stop must not drop the award: the flag stays set and the start button still comes up.
  EXPECT_TRUE(s->scatterPending);
  ASSERT_TRUE(until([&] { return findByTag(s, SlotScene::kStartFreeGamesTag) != nullptr; }, 10));
  // Panel, saved session and input block are cleared by hand, so the press below is an ordinary
  // paid spin and not a free game.
  s->removeChildByTag(SlotScene::kFreeGamesPanelTag);
  ScatterManager::sharedScatterManager()->clear();
  s->EnableInput(true);

  const size_t sent = session->bodies("slot.spin").size();
  // One below the total is the nearest balance that must be refused: 19 for a total of 20.
  s->balanceText = std::to_string(s->totalBet - 1);
  press(s, SlotScene::kSpinTag);
  EXPECT_TRUE(s->getChildByTag(SlotScene::kInsufficientBalanceTag));
  EXPECT_NE(s->spinState, SlotScene::kSpinning);
  session->settle();
  EXPECT_EQ(session->bodies("slot.spin").size(), sent);
}

TEST_F(SlotSceneTest, AReplyWithoutEffectsClearsTheLastSpinsExpandingWildsAndSpeedMarks) {
  SlotScene* s = open(1);
  ASSERT_TRUE(s);
  session->script("spin.expand", 1);
  spinToRest(s);
  // Values that surely differ from the empty marks are put in by hand, so the check does not
  // depend on what the forced spin left.
  s->wildExpandSeq = "--2--";
  s->symManager->setReelSpeed("-SSSS");
  // A reply with no "effects" object at all, answered by a stand-in server task.
  CCServerTask* task = CCServerTask::create();
  task->taskName = "slot.spin";
  task->responseText =
      R"({"status":"1","response":{"balance":"1000","totalWin":"0","spinResult":{)"
      R"("symbols":"1,2,3,4,5,6,7,8,9,1,2,3,4,5,6","maxInARow":"1,1","payLines":[]}}})";
  // The handler ends a running spin, so the state and the reels are started first. No request goes
  // out; the task made above is passed in as the answer.
  s->spinState = SlotScene::kSpinning;
  s->symManager->rollStart();
  s->onGetSpinCompleted(200, task);
  // Five dashes mean no expanding wild and no slow reel. Old marks left here would replay an
  // effect the new result does not have.
  EXPECT_EQ(s->wildExpandSeq, "-----");
  EXPECT_EQ(s->symManager->speedMarks, "-----");
  EXPECT_EQ(s->balanceText, "1000");
  ASSERT_TRUE(until([&] { return resting(s); }));
}

// Needs no scene or server: the reader works on parsed JSON and the number of rows, so bad replies
// can be fed to it straight from a table.
TEST(SpinReplyTest, EveryIndexFromTheServerIsCheckedBeforeAnythingIsUsed) {
  const std::string grid3 = R"("symbols":"1,2,3,4,5,W,S,B,9,8,7,6,5,4,3")";
  const std::string grid4 = R"("symbols":"1,2,3,4,5,W,S,B,9,8,7,6,5,4,3,1,1,1,1,1")";
  struct Case {
    const char* what;
    std::string body;
    int rows;
    bool valid;
  };
  // What is allowed depends on the rows: "33333" is good on four rows, while the single 3 in
  // "11311" is refused on three. Lines count from 1, so 0 fails, and 51 is too high. A line number
  // may come as text, a wild cell may not.
  const std::vector<Case> cases = {
      {"plain 5x3", grid3 + R"(,"maxInARow":"1,3","payLines":[{"line":2,"win":5,"seq":"22222"}])",
       3, true},
      {"plain 5x4", grid4 + R"(,"payLines":[{"line":30,"win":5,"seq":"33333"}])", 4, true},
      {"lower-case faces", R"("symbols":"1,2,3,4,5,w,s,b,9,8,7,6,5,4,3")", 3, true},
      {"5x3 grid on four rows", grid3, 4, false},
      {"short grid", R"("symbols":"1,2,3")", 3, false},
      {"unknown face", R"("symbols":"1,2,3,4,5,X,S,B,9,8,7,6,5,4,3")", 3, false},
      {"empty", "", 3, false},
      {"line 51", grid3 + R"(,"payLines":[{"line":51,"win":5,"seq":"11111"}])", 3, false},
      {"line 0", grid3 + R"(,"payLines":[{"line":0,"win":5,"seq":"11111"}])", 3, false},
      {"row 3 on three rows", grid3 + R"(,"payLines":[{"line":1,"win":5,"seq":"11311"}])", 3,
       false},
      {"dash in a seq", grid3 + R"(,"payLines":[{"line":1,"win":5,"seq":"11-11"}])", 3, false},
      {"short seq", grid3 + R"(,"payLines":[{"line":1,"win":5,"seq":"111"}])", 3, false},
      {"line as text", grid3 + R"(,"payLines":[{"line":"3","win":"5","seq":"11111"}])", 3, true},
      {"bad run", grid3 + R"(,"maxInARow":"../,5")", 3, false},
      {"wild cell 15 of 15", grid3 + R"(,"effects":{"wildSym":[15]})", 3, false},
      {"wild cell 15 of 20", grid3 + R"(,"effects":{"wildSym":[15]})", 4, false},
      {"negative wild cell", grid3 + R"(,"effects":{"wildSym":[-1]})", 3, false},
      {"wild cell as text", grid3 + R"(,"effects":{"wildSym":["2"]})", 3, false},
      {"short wild columns", grid3 + R"(,"effects":{"wildCol":"01"})", 3, false},
      {"bad expanding kind", grid3 + R"(,"effects":{"wildExpandSeq":"--7--"})", 3, false},
      {"short speed", grid3 + R"(,"effects":{"speed":"-S"})", 3, false},
      {"every effect",
       grid3 + R"(,"effects":{"wildCol":"01010","wildSym":[0,14],)"
               R"("wildExpandSeq":"0-1-2","speed":"--SS-"}})",
       3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value result;
    // The body gets its braces here, so the empty case is a valid but empty object. Each case must
    // parse, so a refusal comes from the reader's checks and not from broken JSON.
    ASSERT_TRUE(JsonReader::parse("{" + c.body + "}", result));
    SpinReply reply;
    std::string why;
    EXPECT_EQ(SpinReply::read(result, c.rows, reply, why), c.valid) << why;
  }
}

}  // namespace

// The box pick bonus of game 8 against the in-process local game server: each catalogue session
// played to its end by touches (boxes, balloons, the wheel's stop button), "bonus.complete" sent
// for real, and the player back on the pushing scene with the hand-over and the credited balance.
// The rounds' timings are read on the harness clock; replies that do not fit the board's step take
// the data-error path.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "ServerFixture.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/Bonus4PickScene.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/MessagePopup.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

using Step = Bonus4PickScene::Step;
constexpr float kFrameTime = eng::test::Harness::kFrame;
constexpr double kOpening = 1.7;  // grow, shrink, wait, then the prize's wait and growth
// A repeating timer fires on the first frame its interval has passed.
const double kRevealTick = std::ceil(0.1 / kFrameTime) * kFrameTime;

std::string pickReply(const std::string& state, const std::string& type, const std::string& value,
                      const std::string& total, int left, const std::string& star = "0",
                      const std::string& pick = "0") {
  return R"({"status":"1","response":{"pickResult":{"state":")" + state + R"(","type":")" + type +
         R"(","value":")" + value + R"(","pick":")" + pick + R"(","star":")" + star +
         R"(","total":")" + total + R"(","giftLeft":")" + std::to_string(left) +
         R"(","gameEnd":"0"}}})";
}

class BoxPickTest : public BonusServerTest {
 protected:
  std::vector<Json::Value> win(const Json::Value& params) {
    std::vector<Json::Value> entries = BonusServerTest::winBonus(8, params);
    account->setCurrGameRoom(8);
    // What the server credits on completion, whatever replies a test records instead.
    sessionTotal = entries.empty() ? "" : entries.back()["response"]["totalWin"].asString();
    return entries;
  }
  Bonus4PickScene* open() {
    auto* s = push<Bonus4PickScene>(scene_names::kBonus4PickScene);
    if (s) s->pickSound.clear();
    return s;
  }
  double now() const { return eng::EngineClock::now(); }
  std::string sessionTotal;
  size_t repliesLeft() const { return ServerManager::sharedServerManager()->cacheResponseCount(); }
  eng::Node* balloon(Bonus4PickScene* s, int i) {
    eng::Node* panel = s->getChildByTag(Bonus4PickScene::kCenterPanelTag);
    return panel ? eng::test::findByTag(panel, Bonus4PickScene::kFirstBalloonTag + i) : nullptr;
  }
  eng::Node* stopButton(Bonus4PickScene* s) {
    eng::Node* panel = s->getChildByTag(Bonus4PickScene::kStopPanelTag);
    return panel ? eng::test::findByTag(panel, Bonus4PickScene::kStopButtonTag) : nullptr;
  }
  bool boardOpen(Bonus4PickScene* s) {
    return s->pickBusy == 0 && !s->jackpotPending && !balloon(s, 1) &&
           !s->getChildByTag(BonusSceneFrame::kResultPanelTag);
  }
  int firstClosed(Bonus4PickScene* s) {
    int i = 0;
    while (i < Bonus4PickScene::kBoxes && s->boxOpened[static_cast<size_t>(i)]) ++i;
    return i;
  }
  // Touches box i and answers the seconds until the board took touches again.
  double pick(Bonus4PickScene* s, int i, float limit = 12) {
    h().tapNode(s->box(i));
    EXPECT_EQ(s->pickBusy, 1);
    const double start = now();
    EXPECT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, limit));
    return now() - start;
  }
  bool hasLabel(eng::Node* root, const std::string& text) {
    for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(root))
      if (label->getString() == text) return true;
    return false;
  }
  int timesPlayed(const std::string& file) const {
    int n = 0;
    for (const eng::AudioCall& call : audio->calls())
      if (call.file == file && (call.op == "playEffect" || call.op == "playMusic")) ++n;
    return n;
  }
  // Plays the session by touches until the result panel: the lowest closed box whenever the board
  // takes one, balloon 3 of a pick saver, and the wheel's stop button half a second after it
  // comes. Each box must free the board after its opening and the steps before the unlock.
  void playToResult(Bonus4PickScene* s) {
    for (int frame = 0; frame < 64 * 600; ++frame) {
      if (s->getChildByTag(BonusSceneFrame::kResultPanelTag)) return;
      if (eng::Node* b = balloon(s, 3); b && s->pickBusy == 0 && b->isVisible()) {
        h().tapNode(b);
        continue;
      }
      if (eng::Node* stop = stopButton(s)) {
        h().advance(0.5f);
        h().tapNode(stop);
        continue;
      }
      if (boardOpen(s) && !s->bonusEnded) {
        const int i = firstClosed(s);
        SCOPED_TRACE("box " + std::to_string(i));
        h().tapNode(s->box(i));
        ASSERT_TRUE(s->boxOpened[static_cast<size_t>(i)]);
        const std::vector<Step> steps = s->queuedSteps();
        double expected = kOpening;
        for (Step step : steps) {
          if (step == Step::IncrementTotalWin) break;
          expected += step == Step::AddStar                ? 5
                      : step == Step::KickPooper           ? 0.75
                      : step == Step::ShowPooperTransition ? 1
                                                           : 0;
        }
        const double start = now();
        ASSERT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 12));
        EXPECT_NEAR(now() - start, expected, 6 * kFrameTime);
        continue;
      }
      h().stepFrame();
    }
    FAIL() << "no result panel";
  }
};

// Every game-8 case of the catalogue: the session is played to its end by touches, every recorded
// reply is used, and the slot scene gets the server's credited total.
TEST_F(BoxPickTest, EachCatalogueCasePlaysToItsEndAndHandsOverTheCreditedWin) {
  struct Case {
    bool mult, jackpot, saved;
    const char* end;
  };
  const Case cases[] = {{true, true, true, "saver"},
                        {true, false, false, "pooper"},
                        {false, true, true, "pooper"},
                        {false, false, false, "all38"},
                        {true, true, false, "saver"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("end ") + c.end + (c.mult ? " mult" : "") +
                 (c.jackpot ? " jackpot" : "") + (c.saved ? " saved" : ""));
    Json::Value params;
    params["mult"] = c.mult;
    params["jackpot"] = c.jackpot;
    params["saved"] = c.saved;
    params["end"] = c.end;
    const auto entries = win(params);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameRoomId, "8");
    playToResult(s);
    EXPECT_EQ(repliesLeft(), 0u);
    EXPECT_EQ(s->starCount, c.jackpot ? 3 : s->starCount);
    if (std::string(c.end) == "all38") {
      EXPECT_EQ(s->openedCount, 38);
      EXPECT_EQ(s->revealIndex, -1);  // nothing was revealed
    } else {
      EXPECT_EQ(s->revealCount, 38 - s->openedCount);
    }
    const std::string total = entries.back()["response"]["totalWin"].asString();
    EXPECT_EQ(s->totalWinText, total);
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 6));
    settle();
    expectHandOver(1, total);
    expectServerBalance();
  }
}

// The steps each kind of answer queues, in order, as the board reads them from the pick reply.
TEST_F(BoxPickTest, EachAnswerQueuesItsSteps) {
  struct Case {
    const char* name;
    std::string reply;
    std::vector<Step> steps;
  };
  const std::string endingPooper =
      R"({"status":"1","response":{"pickResult":{"state":"pickSaver","type":"-","value":"","pick":"0",
      "star":"0","total":"10","giftLeft":"0","gameEnd":"1"},"totalWin":"10"}})";
  const Case cases[] = {
      {"plain value",
       pickReply("pick", "+", "50", "50", 37),
       {Step::IncrementTotalWin, Step::RemoveCenterLayer}},
      {"star",
       pickReply("pick", "+", "50", "50", 37, "1"),
       {Step::AddStar, Step::IncrementTotalWin, Step::RemoveCenterLayer}},
      {"jackpot star",
       pickReply("pickJackpot", "+", "50", "50", 37, "1"),
       {Step::AddStar, Step::IncrementTotalWin, Step::RemoveCenterLayer,
        Step::ShowJackpotTransition, Step::ShowJackpotSpin}},
      {"multiplier",
       pickReply("pickMult", "x", "3", "0", 37, "0", "5"),
       {Step::ShowMulti, Step::IncrementTotalWin}},
      {"saver pooper",
       pickReply("pickSaver", "-", "", "0", 37),
       {Step::ShowPooperTransition, Step::ShowPooper, Step::IncrementTotalWin}},
      {"ending pooper", endingPooper, {Step::IncrementTotalWin, Step::EndGame}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win(Json::Value(Json::objectValue));
    recordReplies({c.reply});
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h().tapNode(s->box(5));
    EXPECT_EQ(s->queuedSteps(), c.steps);
    eng::Director::shared()->popScene();
    h().stepFrame();
  }
}

// The board: 38 boxes on the border places, tagged 5000 + i, the middle of the lower rows free.
TEST_F(BoxPickTest, TheBoxesStandOnTheBorderPlaces) {
  win(Json::Value(Json::objectValue));
  auto* s = open();
  ASSERT_NE(s, nullptr);
  struct Place {
    int index;
    float x, y;
  };
  for (const Place& p : {Place{0, 71, 97}, Place{19, 1191, 445}, Place{20, 71, 532},
                         Place{37, 1191, 619}, Place{4, 71, 184}, Place{28, 1191, 532}}) {
    SCOPED_TRACE(p.index);
    ASSERT_NE(s->box(p.index), nullptr);
    EXPECT_EQ(s->box(p.index)->getPosition().x, p.x);
    EXPECT_EQ(s->box(p.index)->getPosition().y, p.y);
  }
  int boxes = 0;
  for (int i = 0; i < Bonus4PickScene::kBoxes; ++i) {
    const eng::Point at = Bonus4PickScene::boxPlace(i);
    EXPECT_FALSE(at.x >= 351 && at.x <= 911 && at.y <= 445) << i;
    boxes += s->box(i) != nullptr;
  }
  EXPECT_EQ(boxes, 38);
  EXPECT_EQ(s->winLabel->getString(), "0");
  EXPECT_TRUE(played("sfx/game8/bgm.mp3"));
}

// A multiplier round of five picks at 3x: the panel shows 5 and "3X" with "cool.mp3"; the next
// value pick shows 4 without it; a pooper in the round is kicked away (green save picture) and
// leaves 4; the first pick after the round takes the panel away a second after its turn.
TEST_F(BoxPickTest, AMultiplierRoundCountsItsPicksAndKicksThePooper) {
  win(Json::Value(Json::objectValue));
  recordReplies({pickReply("pickMult", "x", "3", "0", 37, "0", "5"),
                 pickReply("pickMult", "+", "300", "300", 36),
                 pickReply("pickMult", "-", "", "300", 35), pickReply("pick", "+", "20", "320", 34),
                 pickReply("pick", "+", "10", "330", 33)});
  auto* s = open();
  ASSERT_NE(s, nullptr);
  const auto panel = [s] { return s->getChildByTag(Bonus4PickScene::kCenterPanelTag); };
  EXPECT_NEAR(pick(s, 0), kOpening, 4 * kFrameTime);
  ASSERT_TRUE(panel());
  EXPECT_TRUE(hasLabel(panel(), "5"));
  EXPECT_TRUE(hasLabel(panel(), "3X"));
  EXPECT_EQ(timesPlayed("sfx/game8/cool.mp3"), 1);
  EXPECT_NEAR(pick(s, 1), kOpening, 4 * kFrameTime);
  EXPECT_TRUE(hasLabel(panel(), "4"));
  EXPECT_EQ(timesPlayed("sfx/game8/cool.mp3"), 1);
  // The count-up reaches the round's total.
  EXPECT_TRUE(h().runUntil([s] { return s->winLabel->getString() == "300 "; }, 2));
  EXPECT_NEAR(pick(s, 2), kOpening + 0.75, 4 * kFrameTime);
  EXPECT_EQ(s->multiplierPicksLeft, 4);
  EXPECT_TRUE(played("sfx/game8/lucky2.mp3"));
  bool kicked = false;
  for (auto* sprite : eng::test::findAllOfType<eng::Sprite>(s))
    kicked = kicked || (sprite->getParent() == s && sprite->getColor() == eng::Color3B{0, 255, 0} &&
                        sprite->getPosition().x == s->box(2)->getPosition().x);
  EXPECT_TRUE(kicked);
  EXPECT_TRUE(hasLabel(panel(), "4"));
  pick(s, 3);
  const double turn = now();
  ASSERT_TRUE(panel());
  // Touching during a running count-up shows the total at once.
  EXPECT_NE(s->winLabel->getString(), "320 ");
  h().tapNode(s->box(4));
  EXPECT_EQ(s->winLabel->getString(), "320 ");
  ASSERT_TRUE(h().runUntil([&] { return !panel(); }, 2));
  EXPECT_NEAR(now() - turn, 1.0, 4 * kFrameTime);
}

// Three stars and the wheel: the stars land at (548, 464), (643, 464), (738, 464) five seconds
// after their steps start; the board takes no box until the wheel's reply came, however it is
// touched; the request goes a second after the panel; stop shows the new total at once; the panel
// goes three seconds after the wheel stops, with the game's music again.
TEST_F(BoxPickTest, TheThirdStarOpensTheWheelWhichLandsOnTheRecordedValue) {
  Json::Value params;
  params["mult"] = false;
  params["jackpot"] = true;
  params["saved"] = false;
  params["end"] = "pooper";
  const auto entries = win(params);
  size_t jackpotAt = 0;
  while (jackpotAt < entries.size() &&
         entries[jackpotAt]["response"]["pickResult"]["state"] != "pickJackpot")
    ++jackpotAt;
  ASSERT_LT(jackpotAt + 1, entries.size());
  const Json::Value& spin = entries[jackpotAt + 1]["response"]["pickResult"];
  auto* s = open();
  ASSERT_NE(s, nullptr);
  int i = 0;
  std::vector<eng::Point> landed;
  for (; static_cast<size_t>(i) < jackpotAt; ++i) {
    const bool star = entries[static_cast<size_t>(i)]["response"]["pickResult"]["star"] == "1";
    const double took = pick(s, i);
    EXPECT_NEAR(took, kOpening + (star ? 5 : 0), 6 * kFrameTime);
  }
  h().tapNode(s->box(i));
  EXPECT_TRUE(s->jackpotPending);
  ASSERT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 12));
  // The window before the modal panel: touches take nothing.
  const size_t left = repliesLeft();
  for (int k = 0; k < 4; ++k) {
    h().tapNode(s->box(30 + k));
    h().advance(0.5f);
  }
  EXPECT_EQ(repliesLeft(), left);
  for (auto* sprite : eng::test::findAllOfType<eng::Sprite>(s))
    if (sprite->getParent() == s && sprite->getPosition().y == 464)
      landed.push_back(sprite->getPosition());
  ASSERT_EQ(landed.size(), 3u);
  EXPECT_EQ(landed[0].x, 548);
  EXPECT_EQ(landed[2].x, 738);
  ASSERT_TRUE(h().runUntil([s] { return s->jackpotWheel != nullptr; }, 6));
  const double shown = now();
  EXPECT_TRUE(played("sfx/game8/jp-chance.mp3"));
  ASSERT_TRUE(h().runUntil([this, s] { return stopButton(s) != nullptr; }, 3));
  EXPECT_NEAR(now() - shown, 1.0, 4 * kFrameTime);
  EXPECT_EQ(repliesLeft(), left - 1);
  EXPECT_EQ(audio->currentMusic(), "sfx/exciting2.mp3");
  WheelObject* wheel = s->jackpotWheel;
  eng::RefPtr<WheelObject> held(wheel);
  h().advance(1);
  h().tapNode(stopButton(s));
  EXPECT_EQ(s->winLabel->getString(), spin["total"].asString() + " ");
  ASSERT_TRUE(h().runUntil([wheel] { return wheel->getState() == WheelState::Finished; }, 20));
  const double stopped = now();
  EXPECT_EQ(wheel->getSectors()[static_cast<size_t>(wheel->getTargetIndex())]->value,
            std::stoi(spin["value"].asString()));
  const int emotion = wheel->getResultEmotion();
  EXPECT_TRUE(played(emotion == 1    ? "sfx/bonus2_hit.mp3"
                     : emotion == -1 ? "sfx/bonus2_miss.mp3"
                                     : "sfx/bonus2_normal.mp3"));
  ASSERT_TRUE(h().runUntil([s] { return !s->getChildByTag(Bonus4PickScene::kCenterPanelTag); }, 4));
  EXPECT_NEAR(now() - stopped, 3.0, 4 * kFrameTime);
  EXPECT_EQ(audio->currentMusic(), "sfx/game8/bgm.mp3");
  EXPECT_FALSE(s->jackpotPending);
  EXPECT_EQ(s->pickBusy, 0);
}

// The pick saver: balloon 3 saving takes panel and mask away 3 s after the reply and the picks go
// on; not saving shows "Game\nOver" at once, the others a second later, and the closed boxes are
// revealed from the saver's answers 3 s after the reply plus the reveal's own 3 s.
TEST_F(BoxPickTest, ThePickSaverSavesOrEndsTheGame) {
  for (bool saves : {true, false}) {
    SCOPED_TRACE(saves ? "saved" : "not saved");
    win(Json::Value(Json::objectValue));
    std::string party;
    for (int k = 0; k < 38; ++k)
      party += std::string(k ? "," : "") + R"({"t":"+","v":")" + std::to_string(k) + R"(","s":")" +
               (k == 5 ? "1" : "0") + R"("})";
    recordReplies(
        {pickReply("pick", "+", "40", "40", 37), pickReply("pickSaver", "-", "", "40", 36),
         saves
             ? R"({"status":"1","response":{"pickResult":{"gameEnd":"0","giftLeft":"36","saverAnswer":"1"}}})"
             : R"({"status":"1","response":{"pickResult":{"gameEnd":"1","giftLeft":"36","saverAnswer":"0","partyAnswer":[)" +
                   party + R"(]},"totalWin":"40","bonusRank":"3"}})",
         pickReply("pick", "+", "60", "100", 35)});
    auto* s = open();
    ASSERT_NE(s, nullptr);
    pick(s, 0);
    EXPECT_NEAR(pick(s, 1), kOpening + 1, 4 * kFrameTime);
    EXPECT_TRUE(played("sfx/game8/joker.mp3"));
    ASSERT_TRUE(s->getChildByTag(Bonus4PickScene::kSaverMaskTag));
    // The modal panel: the boxes take no touch.
    const size_t left = repliesLeft();
    h().tapNode(s->box(10));
    EXPECT_EQ(repliesLeft(), left);
    h().tapNode(balloon(s, 3));
    const double answered = now();
    EXPECT_FALSE(balloon(s, 3)->isVisible());
    // A second balloon takes nothing.
    h().tapNode(balloon(s, 4));
    EXPECT_EQ(repliesLeft(), left - 1);
    eng::Node* panel = s->getChildByTag(Bonus4PickScene::kCenterPanelTag);
    if (saves) {
      EXPECT_TRUE(played("sfx/game8/lucky.mp3"));
      EXPECT_EQ(s->pickBusy, 0);
      ASSERT_TRUE(
          h().runUntil([s] { return !s->getChildByTag(Bonus4PickScene::kCenterPanelTag); }, 4));
      EXPECT_NEAR(now() - answered, 3.0, 4 * kFrameTime);
      EXPECT_FALSE(s->getChildByTag(Bonus4PickScene::kSaverMaskTag));
      pick(s, 2);
      EXPECT_EQ(s->openedCount, 3);
      eng::Director::shared()->popScene();
      h().stepFrame();
      continue;
    }
    EXPECT_TRUE(hasLabel(panel, "Game\nOver"));
    EXPECT_TRUE(played("sfx/gameover.mp3"));
    ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 1 && s->revealIndex >= 0; }, 8));
    EXPECT_NEAR(now() - answered, 6.0, 4 * kFrameTime);
    EXPECT_EQ(s->revealIndex, 2);
    // Entries are read from the count of pick replies on: box 2 shows entry 2, box 5 a star.
    EXPECT_TRUE(hasLabel(s, "2"));
    ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 36; }, 5));
    EXPECT_NEAR(now() - answered, 6.0 + 35 * kRevealTick, 4 * kFrameTime);
    EXPECT_TRUE(hasLabel(s, "37"));
    EXPECT_EQ(ShareManager::sharedShareManager()->captureInfo->title, Bonus4PickScene::kTitle);
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 2));
    EXPECT_NEAR(now() - answered, 7.0 + 35 * kRevealTick, 4 * kFrameTime);
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 6));
    settle();
    expectHandOver(1, sessionTotal);
    expectServerBalance();
  }
}

// The end by answers after 28 picks: the reveal reads entries 28 to 37 from 3 s after the reply,
// the tenth box 0.9 s after the first, the panel 1 s later with the total as sent (no separator),
// the badge 2 s after the panel, the completion 5.3 s after it.
TEST_F(BoxPickTest, TheRevealOfTheClosedBoxesAndTheResultPanelKeepTheirTimes) {
  win(Json::Value(Json::objectValue));
  std::vector<std::string> replies;
  for (int k = 0; k < 27; ++k)
    replies.push_back(pickReply("pick", "+", "10", std::to_string(10 * (k + 1)), 37 - k));
  std::string answer;
  for (int k = 0; k < 38; ++k)
    answer += std::string(k ? "," : "") +
              (k == 30   ? R"({"t":"x","v":"2","s":"0"})"
               : k == 31 ? R"({"t":"-","v":"","s":"0"})"
                         : R"({"t":"+","v":"1)" + std::to_string(k) + R"(","s":"0"})");
  replies.push_back(
      R"({"status":"1","response":{"pickResult":{"state":"pick","type":"+","value":"10","pick":"0","star":"0","total":"12500","giftLeft":"10","gameEnd":"1","answer":[)" +
      answer + R"(]},"totalWin":"12500","bonusRank":"2"}})");
  recordReplies(replies);
  auto* s = open();
  ASSERT_NE(s, nullptr);
  for (int k = 0; k < 27; ++k) pick(s, 37 - k);
  h().tapNode(s->box(10));
  const double ended = now();
  EXPECT_TRUE(s->bonusEnded);
  ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 1 && s->revealIndex >= 0; }, 5));
  EXPECT_NEAR(now() - ended, 3.0, 2 * kFrameTime);
  EXPECT_EQ(s->revealIndex, 0);
  EXPECT_TRUE(hasLabel(s, "128"));
  ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 10; }, 2));
  EXPECT_NEAR(now() - ended, 3 + 9 * kRevealTick, 2 * kFrameTime);
  EXPECT_EQ(s->revealIndex, 9);
  ASSERT_TRUE(h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 2));
  const double panelAt = now();
  EXPECT_NEAR(panelAt - ended, 4 + 9 * kRevealTick, 2 * kFrameTime);
  eng::Node* panel = s->getChildByTag(BonusSceneFrame::kResultPanelTag);
  EXPECT_TRUE(hasLabel(panel, "12500"));
  EXPECT_TRUE(hasLabel(panel, "BONUS WIN"));
  EXPECT_EQ(ShareManager::sharedShareManager()->captureInfo->win, 12500);
  h().advance(1.9f);
  EXPECT_FALSE(played("sfx/bump.mp3"));
  h().advance(0.2f);
  EXPECT_TRUE(played("sfx/bump.mp3"));
  ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 5));
  EXPECT_NEAR(now() - panelAt, 5.3, 3 * kFrameTime);
  settle();
  expectHandOver(1, sessionTotal);
}

// Replies that do not fit the board's step, or cannot be used, take the data-error path, whose way
// back returns the bonus as failed; none leaves the board locked.
TEST_F(BoxPickTest, RepliesThatDoNotFitTheStepAreDataErrors) {
  const std::string saverReply =
      R"({"status":"1","response":{"pickResult":{"gameEnd":"0","giftLeft":"36","saverAnswer":"1"}}})";
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    int balloonAfter;  // touch balloon 1 after this many picks (-1: none)
    int picks;
  };
  const Case cases[] = {
      {"not json", {"not json"}, -1, 1},
      {"empty pick result", {R"({"status":"1","response":{"pickResult":{}}})"}, -1, 1},
      {"a round pick with no round", {pickReply("pickMult", "+", "10", "10", 37)}, -1, 1},
      {"a saver answer where a box was asked", {saverReply}, -1, 1},
      {"a pick answer where the saver was asked",
       {pickReply("pickSaver", "-", "", "0", 37), pickReply("pick", "+", "10", "10", 36)},
       1,
       1},
      {"no reply left", {}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win(Json::Value(Json::objectValue));
    recordReplies(c.replies);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h().tapNode(s->box(3));
    if (c.balloonAfter >= 0) {
      ASSERT_TRUE(h().runUntil([&] { return balloon(s, 1) && s->pickBusy == 0; }, 6));
      h().tapNode(balloon(s, 1));
    }
    if (std::string(c.name) != "no reply left") {
      eng::Node* back = dataErrorBack();
      ASSERT_NE(back, nullptr);
      h().tapNode(back);
    }
    h().stepFrame();
    expectHandOver(0, "0");
  }
}

// The wheel's request: a refusal is asked again a second later and the next reply answers it; a
// value no sector carries leaves the wheel still and ends the round as after a stop; a pick's
// answer where the wheel was asked is a data error.
TEST_F(BoxPickTest, TheWheelsRequestSurvivesRefusalsAndValuesOffTheWheel) {
  const std::string star = pickReply("pick", "+", "10", "10", 37, "1");
  const std::string third = pickReply("pickJackpot", "+", "10", "30", 35, "1");
  const std::string spin =
      R"({"status":"1","response":{"pickResult":{"state":"pick","giftLeft":"35","gameEnd":"0","value":"500","total":"530"}}})";
  const std::string offWheel =
      R"({"status":"1","response":{"pickResult":{"state":"pick","giftLeft":"35","gameEnd":"0","value":"7","total":"100"}}})";
  struct Case {
    const char* name;
    std::vector<std::string> tail;
    bool spins;
    bool dataError;
  };
  const Case cases[] = {
      {"refused once", {R"({"status":"0","error":"busy"})", spin}, true, false},
      {"off the wheel", {offWheel}, false, false},
      {"a pick answer", {pickReply("pick", "+", "10", "40", 34)}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win(Json::Value(Json::objectValue));
    std::vector<std::string> replies = {star, pickReply("pick", "+", "10", "20", 36, "1"), third};
    replies.insert(replies.end(), c.tail.begin(), c.tail.end());
    replies.push_back(pickReply("pick", "+", "5", "600", 34));
    recordReplies(replies);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 3; ++i) pick(s, i);
    ASSERT_TRUE(h().runUntil([s] { return s->jackpotWheel != nullptr; }, 6));
    if (c.dataError) {
      ASSERT_TRUE(h().runUntil([this] { return dataErrorBack() != nullptr; }, 2));
      h().tapNode(dataErrorBack());
      h().stepFrame();
      expectHandOver(0, "0");
      continue;
    }
    if (c.spins) {
      ASSERT_TRUE(h().runUntil([this, s] { return stopButton(s) != nullptr; }, 4));
      EXPECT_TRUE(logs->contains("busy"));
      h().tapNode(stopButton(s));
    } else {
      h().advance(1.1f);
      EXPECT_EQ(stopButton(s), nullptr);
      EXPECT_TRUE(logs->contains("is on no sector"));
      EXPECT_EQ(s->winLabel->getString(), "100 ");
    }
    ASSERT_TRUE(h().runUntil([s] { return !s->jackpotPending && s->pickBusy == 0; }, 20));
    EXPECT_FALSE(s->getChildByTag(Bonus4PickScene::kCenterPanelTag));
    pick(s, 4);
    EXPECT_EQ(s->openedCount, 4);
    EXPECT_EQ(repliesLeft(), 0u);
    eng::Director::shared()->popScene();
    h().stepFrame();
  }
}

// A jackpot spin inside a multiplier round uses one of its picks, and the panel is back three
// seconds after the wheel stops; a spin that ends the game with no box left shows the result nine
// seconds after the stop.
TEST_F(BoxPickTest, AJackpotSpinInARoundUsesAPickAndAnEndingSpinLeadsToTheResult) {
  for (bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "ending" : "in a round");
    win(Json::Value(Json::objectValue));
    const std::string spin = std::string(R"({"status":"1","response":{"pickResult":{"state":")") +
                             (ends ? "pick" : "pickMult") + R"(","giftLeft":")" +
                             (ends ? "0" : "33") + R"(","gameEnd":")" + (ends ? "1" : "0") +
                             R"(","value":"500","total":"900"},"totalWin":"900","bonusRank":"1"}})";
    recordReplies({pickReply("pickMult", "x", "2", "0", 37, "0", "4"),
                   pickReply("pickMult", "+", "20", "40", 36, "1"),
                   pickReply("pickMult", "+", "20", "80", 35, "1"),
                   pickReply("pickJackpot", "+", "20", "120", 34, "1"), spin});
    auto* s = open();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 4; ++i) pick(s, i);
    ASSERT_TRUE(h().runUntil([this, s] { return stopButton(s) != nullptr; }, 8));
    WheelObject* wheel = s->jackpotWheel;
    eng::RefPtr<WheelObject> held(wheel);
    h().tapNode(stopButton(s));
    ASSERT_TRUE(h().runUntil([wheel] { return wheel->getState() == WheelState::Finished; }, 20));
    const double stopped = now();
    if (!ends) {
      EXPECT_EQ(s->multiplierPicksLeft, 1);
      ASSERT_TRUE(h().runUntil(
          [s] {
            eng::Node* panel = s->getChildByTag(Bonus4PickScene::kCenterPanelTag);
            return panel && !eng::test::findFirstOfType<WheelObject>(panel);
          },
          5));
      EXPECT_NEAR(now() - stopped, 3.0, 4 * kFrameTime);
      EXPECT_TRUE(hasLabel(s->getChildByTag(Bonus4PickScene::kCenterPanelTag), "1"));
      eng::Director::shared()->popScene();
      h().stepFrame();
      continue;
    }
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 11));
    EXPECT_NEAR(now() - stopped, 9.0, 4 * kFrameTime);
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 6));
    settle();
    expectHandOver(1, sessionTotal);
  }
}

// The client counts the board's total in 64 bits, but the server keeps every session of game 8
// inside 32 bits: at the room's largest bet its whole total, and the jackpot wheel's largest value
// times that bet, stay below 2,147,483,647.
TEST_F(BoxPickTest, TheLargestBetKeepsEveryTotalInside32Bits) {
  const auto& catalogue = server->game().catalogue();
  const int64_t bet = catalogue.room(8).maxBet;
  const auto& values = catalogue.wheel("jp_wheel").values;
  ASSERT_FALSE(values.empty());
  EXPECT_LT(*std::max_element(values.begin(), values.end()) * bet, int64_t{2147483647});
  Json::Value params;
  params["mult"] = true;
  params["jackpot"] = true;
  params["saved"] = true;
  params["end"] = "all38";
  const auto entries = BonusServerTest::winBonus(8, params, bet);
  ASSERT_FALSE(entries.empty());
  for (const Json::Value& entry : entries) {
    const Json::Value& total = entry["response"]["pickResult"]["total"];
    if (total.isString()) {
      EXPECT_LT(std::stoll(total.asString()), int64_t{2147483647});
    }
  }
  EXPECT_LT(std::stoll(entries.back()["response"]["totalWin"].asString()), int64_t{2147483647});
}

}  // namespace

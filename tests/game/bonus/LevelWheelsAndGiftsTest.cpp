// The bonuses of games 4 (three level wheels) and 5 (gift pick) against the local game server: a
// won session's recorded replies answer the scene's replayed requests, "bonus.complete" goes to
// the server for real, and the player returns to the scene that pushed the bonus with its result.
// Times are read on the harness clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/Bonus2Scene.h"
#include "bonus/Bonus3PickScene.h"
#include "bonus/BonusScenes.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

using marq::server::test::LocalServer;

constexpr double kFrameSlack = 0.05;  // a few frames of the harness clock

std::string toJson(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  b["indentation"] = "";
  return Json::writeString(b, v);
}

class BonusGameTest : public BonusServerTest {
 protected:
  static double now() { return eng::EngineClock::now(); }
};

// ---- game 4 -------------------------------------------------------------------------------------

class Bonus2SceneTest : public BonusGameTest {
 protected:
  Bonus2Scene* pushWheels() {
    return push<Bonus2Scene, int, int, int>(scene_names::kBonus2Scene, 1, 1, 1);
  }
  void pressStart(Bonus2Scene* s) {
    eng::Node* start = eng::test::findByTag(s, Bonus2Scene::kStartButtonTag);
    ASSERT_NE(start, nullptr);
    h().tapNode(start);
  }
  static std::vector<std::string> visibleLines(Bonus2Scene* s) {
    std::vector<std::string> out;
    for (eng::BitmapFontLabel* line : s->resultLines)
      if (line->isVisible()) out.push_back(line->getString());
    return out;
  }
  static eng::Sprite* winnerPicture(Bonus2Scene* s, const std::string& file) {
    for (eng::Node* child : s->getChildByTag(Bonus2Scene::kResultLayerTag)->getChildren())
      if (auto* sprite = dynamic_cast<eng::Sprite*>(child);
          sprite && sprite->getTexture() &&
          sprite->getTexture()->getPath().find(file) != std::string::npos)
        return sprite;
    return nullptr;
  }
};

// Each catalogue case of game 4, played to its end: the levels turn up to the first that pays, on
// the timeline the wheels and the zooms give, and the result, the completion and the hand-over
// follow on theirs.
TEST_F(Bonus2SceneTest, EachCatalogueCaseTurnsTheLevelsUpToTheFirstThatPays) {
  struct Case {
    int level;   // the scenario's paying level (0: none pays)
    int turned;  // levels that turn
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 3}}) {
    SCOPED_TRACE("paying level " + std::to_string(c.level));
    Json::Value params;
    params["level"] = c.level;
    const std::vector<Json::Value> replies = winBonus(4, params);
    ASSERT_EQ(replies.size(), 1u);
    const Json::Value& answer = replies[0]["response"];
    Bonus2Scene* wheels = pushWheels();
    ASSERT_NE(wheels, nullptr);
    ASSERT_NE(wheels->getChildByTag(Bonus2Scene::kStartLayerTag), nullptr);
    pressStart(wheels);
    const double start = now();
    EXPECT_EQ(wheels->getChildByTag(Bonus2Scene::kStartLayerTag), nullptr);
    EXPECT_EQ(ServerManager::sharedServerManager()->cacheResponseCount(), 0u);
    EXPECT_EQ(wheels->levelWheels[0]->getState(), WheelState::Spinning);

    // Level 1 stops once its zoom is over, 2 s after the press.
    ASSERT_TRUE(h().runUntil(
        [&] { return wheels->levelWheels[0]->getState() == WheelState::StopRequested; }, 3));
    EXPECT_NEAR(now() - start, 2.0, kFrameSlack);
    double finished = 0;
    for (int level = 0; level < c.turned; ++level) {
      WheelObject* wheel = wheels->levelWheels[static_cast<size_t>(level)];
      if (level > 0) {
        // After a 0: the 5 s pause and the unzoom, then the turn; its zoom, then the stop.
        ASSERT_TRUE(h().runUntil([&] { return wheel->getState() != WheelState::Idle; }, 7));
        EXPECT_NEAR(now() - finished, 6.0, kFrameSlack);
        ASSERT_TRUE(
            h().runUntil([&] { return wheel->getState() == WheelState::StopRequested; }, 3));
        EXPECT_NEAR(now() - finished, level == 1 ? 7.0 : 8.0, kFrameSlack);
      }
      ASSERT_TRUE(h().runUntil([&] { return wheel->getState() == WheelState::Finished; }, 20));
      finished = now();
      const Json::Value& entry = answer["spinResult"][level];
      EXPECT_EQ(wheel->getTargetIndex(), std::stoi(entry["pos"].asString()));
      EXPECT_EQ(wheel->getResult(), std::stoi(entry["value"].asString()));
    }
    for (int level = c.turned; level < 3; ++level)
      EXPECT_EQ(wheels->levelWheels[static_cast<size_t>(level)]->getState(), WheelState::Idle);
    EXPECT_EQ(wheels->turnedLevels, c.turned);

    // The result screen 4 s after the last wheel, its lines one a second.
    ASSERT_TRUE(h().runUntil(
        [&] { return wheels->getChildByTag(Bonus2Scene::kResultLayerTag) != nullptr; }, 5));
    const double result = now();
    EXPECT_NEAR(result - finished, 4.0, kFrameSlack);
    const size_t lineCount = wheels->resultLines.size();
    ASSERT_TRUE(h().runUntil([&] { return visibleLines(wheels).size() == lineCount; }, 8));
    EXPECT_NEAR(now() - result, static_cast<double>(lineCount), kFrameSlack);
    const std::string bet = BonusManager::sharedBonusManager()->bonusBet;
    const std::string total = answer["totalWin"].asString();
    const int winner = c.level == 0 ? 0 : c.level - 1;
    const std::string value = answer["spinResult"][winner]["value"].asString();
    if (c.level == 0) {
      EXPECT_EQ(visibleLines(wheels),
                (std::vector<std::string>{"Bonus Results", "0", "Bet Multipler", bet, "Total Win",
                                          total}));
      EXPECT_EQ(wheels->resultLines[1]->getPosition().y, 560);  // 60 points up without a name
    } else {
      EXPECT_EQ(visibleLines(wheels),
                (std::vector<std::string>{"Bonus Results", "Level " + std::to_string(c.level),
                                          value, "Bet Multipler", bet, "Total Win", total}));
    }
    EXPECT_EQ(total, std::to_string(std::stoll(value) * std::stoll(bet)));
    const std::string stem = "wheel_lv" + std::to_string(winner + 1);
    eng::Sprite* whole = winnerPicture(wheels, stem + "_whole.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_FLOAT_EQ(whole->getRotation(),
                    wheels->levelWheels[static_cast<size_t>(winner)]->getFinalDegree());
    EXPECT_NE(winnerPicture(wheels, stem + "_diamond1.png"), nullptr);
    EXPECT_TRUE(played(wheels->lastEmotion == -1 ? "sfx/bonus2_better_luck.mp3"
                                                 : "sfx/congratulations.mp3"));
    EXPECT_EQ(played(Bonus2Scene::kLevel2Sound), c.turned >= 2);
    EXPECT_EQ(played(Bonus2Scene::kLevel3Sound), c.turned == 3);

    // "bonus.complete" 12 s after the result screen began.
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 13));
    EXPECT_NEAR(now() - result, 12.0, kFrameSlack);
    settle();
    expectHandOver(1, total);
    expectServerBalance();
    audio->clearCalls();
  }
}

// The answer gives level 1 a value that is not 0 and not a win, and level 2 a win: only level 1
// turns, so the result names no level (level 2 never turned) and shows level 1's value.
TEST_F(Bonus2SceneTest, TheResultNamesOnlyALevelThatTurned) {
  winBonus(4, Json::Value(Json::objectValue));
  recordReplies({R"({"status":"1","response":{"spinResult":[
      {"wheel":"Lv3","pos":"0","value":"5000"},{"wheel":"Lv2","pos":"0","value":"500"},
      {"wheel":"Lv1","pos":"0","value":"-1"}],"totalWin":"0","bonusRank":"0"}})"});
  Bonus2Scene* wheels = pushWheels();
  ASSERT_NE(wheels, nullptr);
  pressStart(wheels);
  // Listed out of order, each level still gets its own target.
  EXPECT_EQ(wheels->levelWheels[2]->getResult(), 5000);
  EXPECT_EQ(wheels->levelWheels[1]->getResult(), 500);
  ASSERT_TRUE(h().runUntil(
      [&] { return wheels->getChildByTag(Bonus2Scene::kResultLayerTag) != nullptr; }, 30));
  EXPECT_EQ(wheels->turnedLevels, 1);
  EXPECT_EQ(wheels->levelWheels[1]->getState(), WheelState::Idle);
  EXPECT_EQ(wheels->winningLevel(), -1);
  ASSERT_EQ(wheels->resultLines.size(), 6u);
  EXPECT_EQ(wheels->resultLines[1]->getString(), "-1");
  // Rank "0": the rank badge time passes without a badge.
  const size_t children = wheels->getChildByTag(Bonus2Scene::kResultLayerTag)->getChildren().size();
  h().advance(9.5f);
  EXPECT_EQ(wheels->getChildByTag(Bonus2Scene::kResultLayerTag)->getChildren().size(), children);
}

// Replies the wheels cannot run from: the data-error popup, whose way back returns a failed bonus.
TEST_F(Bonus2SceneTest, ASpinReplyItCannotRunFromReturnsTheBonusAsFailed) {
  const char* cases[] = {
      "not json",
      R"({"status":"0","error":"closed"})",
      // A sector level 1 lacks, and a value on none of its sectors.
      R"({"status":"1","response":{"spinResult":[{"wheel":"Lv1","pos":"40","value":"7"}],"totalWin":"0"}})",
      R"({"status":"1","response":{"spinResult":"Lv1"}})",
  };
  for (const char* body : cases) {
    SCOPED_TRACE(body);
    winBonus(4, Json::Value(Json::objectValue));
    recordReplies({body});
    Bonus2Scene* wheels = pushWheels();
    ASSERT_NE(wheels, nullptr);
    pressStart(wheels);
    EXPECT_EQ(wheels->levelWheels[0]->getState(), WheelState::Idle);
    eng::Node* back = dataErrorBack();
    ASSERT_NE(back, nullptr);
    h().tapNode(back);
    h().stepFrame();
    expectHandOver(0, "0");
  }
}

// Nothing recorded for the spin, and a completion the server does not accept: both fail the bonus
// without touching the balance.
TEST_F(Bonus2SceneTest, AMissingSpinReplyOrAFailedCompletionFailsTheBonus) {
  {
    SCOPED_TRACE("too few replies");
    Json::Value params;
    params["tooFew"] = true;
    winBonus(4, params);
    Bonus2Scene* wheels = pushWheels();
    ASSERT_NE(wheels, nullptr);
    pressStart(wheels);
    h().stepFrame();
    expectHandOver(0, "0");
  }
  {
    SCOPED_TRACE("completion answered with an empty 204");
    Json::Value params;
    params["level"] = 1;
    winBonus(4, params);
    const std::string before = account->balance;
    Json::Value fault;
    fault["task"] = "bonus.complete";
    fault["kind"] = "empty204";
    fault["count"] = 1;
    server->control("fault", fault);
    Bonus2Scene* wheels = pushWheels();
    ASSERT_NE(wheels, nullptr);
    pressStart(wheels);
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 40));
    settle();
    expectHandOver(0, "0");
    EXPECT_EQ(account->balance, before);
  }
}

// ---- game 5 -------------------------------------------------------------------------------------

class Bonus3PickSceneTest : public BonusGameTest {
 protected:
  Bonus3PickScene* pushGifts() { return push<Bonus3PickScene>(scene_names::kBonus3PickScene); }
  // Touches the first gift not yet picked.
  int pickNext(Bonus3PickScene* s) {
    for (int position = 0; position < Bonus3PickScene::kGifts; ++position) {
      if (s->picked[static_cast<size_t>(position)]) continue;
      h().tapNode(s->gift(position));
      return position;
    }
    return -1;
  }
  bool ready(Bonus3PickScene* s) { return s->pickLocked == 0 && s->wheelPopup == nullptr; }
  static std::string winText(Bonus3PickScene* s) { return s->winLabel->getString(); }
  // A recorded pick reply; the final one lists the fifteen gifts.
  static std::string pick(const std::string& type, const std::string& value,
                          const std::string& total, bool end = false, int answers = 15) {
    Json::Value r;
    r["status"] = "1";
    Json::Value& p = r["response"]["pickResult"];
    p["type"] = type;
    p["value"] = value;
    p["total"] = total;
    p["gameEnd"] = end ? "1" : "0";
    if (end) {
      for (int k = 0; k < answers; ++k) {
        Json::Value e;
        e["t"] = k % 3 == 0 ? "x" : k % 3 == 1 ? "-" : "+";
        e["v"] = k % 3 == 0 ? "2" : k % 3 == 1 ? "" : std::to_string(100 + k);
        p["answer"].append(e);
      }
      r["response"]["totalWin"] = total;
      r["response"]["bonusRank"] = "2";
    }
    return toJson(r);
  }
};

// Each catalogue case of game 5 played to its end by touches: every pick shows its gift and counts
// the total up, a wheel gift's wheel lands on its multiplier, the break reveals the rest one every
// half second, and the result, the completion and the hand-over follow on their timeline.
TEST_F(Bonus3PickSceneTest, EachCatalogueCasePicksUntilTheBreakAndRevealsTheRest) {
  struct Case {
    const char* name;
    Json::Value params;
    int picks;
  };
  Json::Value threePicks;
  threePicks["picks"] = 3;
  threePicks["wheelGift"] = true;
  Json::Value firstBreak;
  firstBreak["firstBreak"] = true;
  Json::Value fourteen;
  fourteen["picks"] = 14;
  for (const Case& c :
       {Case{"prize, wheel gift, break", threePicks, 3},
        Case{"a break on the first pick", firstBreak, 1}, Case{"fourteen picks", fourteen, 14}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Json::Value> replies = winBonus(5, c.params);
    ASSERT_FALSE(replies.empty());
    const int picks = static_cast<int>(replies.size());
    EXPECT_EQ(picks, c.picks);
    Bonus3PickScene* gifts = pushGifts();
    ASSERT_NE(gifts, nullptr);
    ASSERT_NE(gifts->gift(14), nullptr);
    EXPECT_EQ(winText(gifts), "0");
    double lastClick = 0;
    for (int k = 0; k < picks; ++k) {
      const Json::Value& result = replies[static_cast<size_t>(k)]["response"]["pickResult"];
      const std::string type = result["type"].asString();
      ASSERT_TRUE(h().runUntil([&] { return ready(gifts); }, 30));
      const int position = pickNext(gifts);
      lastClick = now();
      ASSERT_EQ(gifts->pickCount, k + 1) << "pick " << k;
      EXPECT_EQ(gifts->pickLocked, 1);
      EXPECT_TRUE(gifts->picked[static_cast<size_t>(position)]);
      // A touch while the pick is shown does nothing.
      pickNext(gifts);
      EXPECT_EQ(gifts->pickCount, k + 1);
      if (type == "+") {
        // The board unlocks 2.95 s after the touch, then the total counts up frame by frame.
        ASSERT_TRUE(h().runUntil([&] { return gifts->pickLocked == 0; }, 4));
        EXPECT_NEAR(now() - lastClick, 2.95, kFrameSlack);
        ASSERT_TRUE(
            h().runUntil([&] { return winText(gifts) == result["total"].asString() + " "; }, 2));
        EXPECT_FALSE(gifts->gift(position)->isVisible());
      }
      if (type == "x") {
        ASSERT_NE(gifts->popupWheel, nullptr);
        const int multiplier = std::stoi(result["value"].asString().substr(1));
        WheelObject* wheel = gifts->popupWheel;
        // The popup drops in and its wheel turns 3.45 s after the touch.
        ASSERT_TRUE(h().runUntil([&] { return wheel->getState() != WheelState::Idle; }, 4));
        EXPECT_NEAR(now() - lastClick, 3.45, kFrameSlack);
        EXPECT_FLOAT_EQ(gifts->wheelPopup->getPosition().y, 62);
        ASSERT_TRUE(h().runUntil([&] { return wheel->getState() == WheelState::Finished; }, 20));
        EXPECT_EQ(wheel->getSectors()[static_cast<size_t>(wheel->getTargetIndex())]->value,
                  multiplier);
        EXPECT_EQ(gifts->pickLocked, 0);
        // The mark beside the gift a second later; the popup gone 2.4 s after the wheel.
        const double stopped = now();
        ASSERT_TRUE(h().runUntil([&] { return gifts->wheelPopup == nullptr; }, 3));
        EXPECT_NEAR(now() - stopped, 2.4, kFrameSlack);
        bool marked = false;
        for (eng::Node* child : gifts->getChildren())
          if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child))
            marked |= label->getString() == std::to_string(multiplier) + "x";
        EXPECT_TRUE(marked);
      }
    }
    // The break ended it: every gift is disabled, and the unpicked ones are revealed from 5 s on.
    EXPECT_EQ(gifts->totalWinText, replies.back()["response"]["totalWin"].asString());
    for (int position = 0; position < Bonus3PickScene::kGifts; ++position)
      EXPECT_FALSE(static_cast<eng::MenuItem*>(gifts->gift(position))->isEnabled());
    ASSERT_TRUE(h().runUntil([&] { return gifts->revealCount == 1; }, 6));
    EXPECT_NEAR(now() - lastClick, 5.0, kFrameSlack);
    const int reveals = 15 - picks;
    ASSERT_TRUE(h().runUntil([&] { return gifts->revealCount == reveals; }, 8));
    const double lastReveal = now();
    EXPECT_NEAR(lastReveal - lastClick, 5.0 + 0.5 * (reveals - 1), kFrameSlack);
    EXPECT_EQ(gifts->revealIndex, 14);
    ASSERT_TRUE(h().runUntil(
        [&] { return gifts->getChildByTag(Bonus3PickScene::kResultPopupTag) != nullptr; }, 7));
    const double result = now();
    EXPECT_NEAR(result - lastReveal, 6.0, kFrameSlack);
    EXPECT_FLOAT_EQ(gifts->background->getPosition().y, 0);
    ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 6));
    EXPECT_NEAR(now() - result, 5.3, kFrameSlack);
    settle();
    expectHandOver(1, replies.back()["response"]["totalWin"].asString());
    expectServerBalance();
  }
}

// A reply with status "0" unlocks the board, and the next touch takes the next recorded reply; a
// touch during a count-up shows the previous total at once.
TEST_F(Bonus3PickSceneTest, AFailedPickUnlocksAndATouchEndsTheCountUp) {
  winBonus(5, Json::Value(Json::objectValue));
  recordReplies({R"({"status":"0","error":"busy"})", pick("+", "6000", "6000"),
                 pick("+", "30", "6030"), pick("-", "", "6030", true)});
  Bonus3PickScene* gifts = pushGifts();
  ASSERT_NE(gifts, nullptr);
  pickNext(gifts);
  EXPECT_EQ(gifts->pickCount, 0);
  EXPECT_EQ(gifts->pickLocked, 0);
  pickNext(gifts);
  EXPECT_EQ(gifts->pickCount, 1);
  EXPECT_EQ(gifts->countStep, 100);
  ASSERT_TRUE(h().runUntil([&] { return gifts->pickLocked == 0; }, 4));
  h().stepFrames(3);
  EXPECT_EQ(gifts->shownWin, 300);
  pickNext(gifts);
  EXPECT_EQ(winText(gifts), "6000 ");
  EXPECT_EQ(gifts->countStep, 1);
  EXPECT_EQ(gifts->replyCount, 2);
}

// Picks the scene cannot show, and a session with too few replies: the data-error popup (or the
// server client's "critical_error" for the pick) returns the bonus as failed.
TEST_F(Bonus3PickSceneTest, APickItCannotShowReturnsTheBonusAsFailed) {
  const std::string cases[] = {
      "not json", R"({"status":"1","response":{"pickResult":{}}})", pick("?", "5", "5"),
      pick("x", "x7", "0"),  // no sector of the wheel holds 7
  };
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    winBonus(5, Json::Value(Json::objectValue));
    recordReplies({pick("+", "10", "10"), body});
    Bonus3PickScene* gifts = pushGifts();
    ASSERT_NE(gifts, nullptr);
    pickNext(gifts);
    ASSERT_TRUE(h().runUntil([&] { return ready(gifts); }, 4));
    pickNext(gifts);
    EXPECT_EQ(gifts->pickCount, 1);
    eng::Node* back = dataErrorBack();
    ASSERT_NE(back, nullptr);
    h().tapNode(back);
    h().stepFrame();
    expectHandOver(0, "0");
  }
  {
    SCOPED_TRACE("too few replies");
    winBonus(5, Json::Value(Json::objectValue));
    recordReplies({pick("+", "10", "10")});
    Bonus3PickScene* gifts = pushGifts();
    ASSERT_NE(gifts, nullptr);
    pickNext(gifts);
    ASSERT_TRUE(h().runUntil([&] { return ready(gifts); }, 4));
    pickNext(gifts);
    h().stepFrame();
    expectHandOver(0, "0");
  }
}

// All fifteen gifts picked before the end leaves nothing to reveal: the result comes without a
// reveal; a reveal entry the answer lacks shows nothing.
TEST_F(Bonus3PickSceneTest, NothingLeftToRevealGoesStraightOnToTheResult) {
  winBonus(5, Json::Value(Json::objectValue));
  std::vector<std::string> bodies;
  for (int k = 0; k < 14; ++k) bodies.push_back(pick("+", "1", std::to_string(k + 1)));
  bodies.push_back(pick("-", "", "14", true));
  recordReplies(bodies);
  Bonus3PickScene* gifts = pushGifts();
  ASSERT_NE(gifts, nullptr);
  for (int k = 0; k < 15; ++k) {
    ASSERT_TRUE(h().runUntil([&] { return ready(gifts); }, 4));
    pickNext(gifts);
  }
  EXPECT_EQ(gifts->pickCount, 15);
  ASSERT_TRUE(h().runUntil(
      [&] { return gifts->getChildByTag(Bonus3PickScene::kResultPopupTag) != nullptr; }, 12));
  EXPECT_EQ(gifts->revealCount, 0);
  ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 6));
  settle();
  // The server recorded its own session; this one's forged total is not what it credits.
  EXPECT_TRUE(backHome());
  EXPECT_EQ(account->nextActionValue, 1);
}

TEST(Bonus3PickCountTest, TheStepIsASixtiethOfTheRiseAndAtLeastOne) {
  const std::pair<std::pair<int64_t, int64_t>, int64_t> cases[] = {
      {{0, 500}, 8}, {{0, 59}, 1}, {{0, 600}, 10}, {{100, 100}, 1}, {{0, 6000000000}, 100000000}};
  for (const auto& [range, step] : cases)
    EXPECT_EQ(Bonus3PickScene::countStepFor(range.first, range.second), step) << range.second;
  EXPECT_EQ(Bonus3PickScene::answerText("x", "3"), "x3");
  EXPECT_EQ(Bonus3PickScene::answerText("-", ""), "-");
  EXPECT_EQ(Bonus3PickScene::answerText("+", "250"), "250");
}

}  // namespace

// The pick bonuses of games 7 and 9 against the in-process local game server: a won session's
// recorded replies answer the picks made by touches, "bonus.complete" goes to the server for real,
// and the player returns to the scene that pushed the bonus with the hand-over and the balance the
// server credited. Timings are read on the harness clock.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "ServerFixture.h"
#include "bonus/Bonus5PickScene.h"
#include "bonus/Bonus6PickScene.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kFrameTime = eng::test::Harness::kFrame;

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

class PickBonusTest : public BonusServerTest {
 protected:
  // The catalogue scenario of `room` won with `params`, with that room current, as its slot scene
  // leaves it. Returns the recorded replies.
  std::vector<Json::Value> winBonus(int room, const Json::Value& params) {
    std::vector<Json::Value> entries = BonusServerTest::winBonus(room, params);
    account->setCurrGameRoom(room);
    EXPECT_NE(account->getCurrGameRoom(), nullptr);
    return entries;
  }
  double now() const { return eng::EngineClock::now(); }
  eng::Node* popupButton(int tag) {
    return eng::test::findByTag(eng::Director::shared()->getRunningScene(), tag);
  }
};

// ---------------------------------------------------------------------------------------------
// Game 7

class GiftPickTest : public PickBonusTest {
 protected:
  eng::Node* gift(Bonus5PickScene* s, int n) {
    return s->boxMenu->getChildByTag(Bonus5PickScene::kFirstGiftTag + n);
  }
  // Touches gift n and waits for its opening to end; answers the seconds it took.
  double pick(Bonus5PickScene* s, int n) {
    h().tapNode(gift(s, n));
    EXPECT_EQ(s->pickBusy, 1);
    const double start = now();
    EXPECT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 30));
    const double took = now() - start;
    // A wheel gift's popup stays 2.4 s after the wheel stops; it is gone before the next touch.
    EXPECT_TRUE(h().runUntil([s] { return !eng::test::findFirstOfType<WheelObject>(s); }, 5));
    return took;
  }
  // Plays `picks` gifts from index 0 up, checking each opening and the board total; answers the
  // clock when the ending reply arrived.
  double playGifts(Bonus5PickScene* s, const std::vector<Json::Value>& entries) {
    double ended = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
      SCOPED_TRACE("pick " + std::to_string(k));
      const Json::Value& p = entries[k]["response"]["pickResult"];
      const bool wheelGift = p["type"] == "x";
      const bool last = k + 1 == entries.size();
      h().tapNode(gift(s, static_cast<int>(k)));
      const double start = now();
      if (last) ended = start;
      EXPECT_EQ(s->pickBusy, 1);
      EXPECT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 30));
      if (!wheelGift) {
        EXPECT_NEAR(now() - start, 1.96, 2 * kFrameTime);
      }
      if (wheelGift) {
        // The mark of the multiplier stays on the gift once the popup leaves.
        const std::string mark = p["value"].asString().substr(1) + "x";
        EXPECT_TRUE(h().runUntil([s] { return !eng::test::findFirstOfType<WheelObject>(s); }, 5));
        bool marked = false;
        for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(s->background))
          marked = marked || label->getString() == mark;
        EXPECT_TRUE(marked) << mark;
      }
      if (!last && p["total"] != "0") {
        // The count-up reaches the reply's total once the gift is open: 60 frames, up to 119 when
        // the step is rounded down.
        const std::string shown = p["total"].asString() + " ";
        EXPECT_TRUE(h().runUntil([s, shown] { return s->winLabel->getString() == shown; },
                                 120 * kFrameTime));
      }
    }
    return ended;
  }
};

// The catalogue's game-7 session: fourteen picks, one gift left to reveal, the banner, the result
// panel and the completion, after which the slot scene holds the credited win.
TEST_F(GiftPickTest, TheCatalogueSessionPlaysToItsEndAndHandsOverTheCreditedWin) {
  Json::Value params;
  params["picks"] = 14;
  const auto entries = winBonus(7, params);
  ASSERT_EQ(entries.size(), 14u);
  const std::string total = entries.back()["response"]["totalWin"].asString();
  auto* s = push<Bonus5PickScene>(scene_names::kBonus5PickScene);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameRoomId, "7");
  const double ended = playGifts(s, entries);
  const auto since = [&] { return now() - ended; };
  // After the ending reply no gift takes a touch.
  EXPECT_FALSE(static_cast<eng::MenuItem*>(gift(s, 14))->isEnabled());

  ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 1; }, 6));
  EXPECT_NEAR(since(), 5.0, 2 * kFrameTime);
  EXPECT_EQ(s->revealIndex, 14);
  ASSERT_TRUE(h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 8));
  // 2 s to the banner, 4 s of the board's slide.
  EXPECT_NEAR(since(), 11.0, 2 * kFrameTime);
  eng::HttpClient* http = eng::HttpClient::shared();
  ASSERT_TRUE(h().runUntil([http] { return http->pendingCount() > 0; }, 6));
  EXPECT_NEAR(since(), 16.3, 2 * kFrameTime);
  settle();
  expectHandOver(1, total);
  expectServerBalance();
}

// A wheel gift aims the popup wheel at the reply's multiplier; with four picks eleven gifts are
// revealed a quarter second apart, the first at the lowest unopened index with the answer that
// follows the picks.
TEST_F(GiftPickTest, AWheelGiftLandsOnItsMultiplierAndTheRevealRunsAQuarterSecondApart) {
  Json::Value params;
  params["picks"] = 4;
  params["wheelGift"] = true;
  const auto entries = winBonus(7, params);
  ASSERT_EQ(entries.size(), 4u);
  size_t wheelPick = 0;
  while (wheelPick < 3 && entries[wheelPick]["response"]["pickResult"]["type"] != "x") ++wheelPick;
  ASSERT_LT(wheelPick, 3u) << "no wheel gift among the first three picks";
  auto* s = push<Bonus5PickScene>(scene_names::kBonus5PickScene);
  ASSERT_NE(s, nullptr);
  // Gifts 0, 2, 4 and 6 are picked.
  std::vector<double> took;
  for (int n : {0, 2, 4}) took.push_back(pick(s, n));
  EXPECT_GT(took[wheelPick], 2.95);  // the wheel gift ends with the wheel's stop
  for (size_t k = 0; k < 3; ++k) {
    if (k == wheelPick) continue;
    EXPECT_NEAR(took[k], 1.96, 2 * kFrameTime);
  }
  h().tapNode(gift(s, 6));
  const double ended = now();
  const Json::Value& answer = entries.back()["response"]["pickResult"]["answer"];
  ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 1; }, 6));
  EXPECT_NEAR(now() - ended, 5.0, 2 * kFrameTime);
  EXPECT_EQ(s->revealIndex, 1);
  const Json::Value& first = answer[4];
  EXPECT_EQ(s->boxAnswers[4], first["t"] == "x"   ? "x" + first["v"].asString()
                              : first["t"] == "-" ? std::string("-")
                                                  : first["v"].asString());
  ASSERT_TRUE(h().runUntil([s] { return s->revealCount == 11; }, 4));
  EXPECT_NEAR(now() - ended, 5.0 + 10 * 0.25, 2 * kFrameTime);
  EXPECT_EQ(s->revealIndex, 14);
  ASSERT_TRUE(h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 8));
  EXPECT_NEAR(now() - ended, 7.5 + 6, 2 * kFrameTime);
  ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 6));
  settle();
  expectHandOver(1, entries.back()["response"]["totalWin"].asString());
  expectServerBalance();
}

// ---------------------------------------------------------------------------------------------
// Game 9

class LevelPickTest : public PickBonusTest {
 protected:
  eng::Node* stone(Bonus6PickScene* s, int level, int i) {
    eng::Menu* menu = s->getCurrentMenu();
    return menu ? menu->getChildByTag(Bonus6PickScene::stoneTag(level, i)) : nullptr;
  }
  // Picks stone i of the open level; answers when its reply was handled.
  double pick(Bonus6PickScene* s, int i) {
    eng::Node* target = stone(s, s->currentLevel, i);
    EXPECT_NE(target, nullptr);
    if (!target) return now();
    h().tapNode(target);
    return now();
  }
  // Plays one stone per level (the second, or the first of three) until the game ends; answers the
  // clock of the reveal after the ending pick.
  double playLevels(Bonus6PickScene* s, size_t levels) {
    double revealed = 0;
    for (size_t k = 0; k < levels; ++k) {
      const int level = static_cast<int>(k) + 1;
      SCOPED_TRACE("level " + std::to_string(level));
      if (level == 5) {
        // The final level's items exist 3 s after the level-4 reveal; until then nothing opens.
        const double opened = now();
        EXPECT_EQ(s->getChildByTag(Bonus6PickScene::kFinalLayerTag), nullptr);
        EXPECT_TRUE(h().runUntil(
            [s] { return s->getChildByTag(Bonus6PickScene::kFinalLayerTag) != nullptr; }, 4));
        EXPECT_NEAR(now() - opened, 3.0, 2 * kFrameTime);
      }
      EXPECT_EQ(s->currentLevel, level);
      const double start = pick(s, 2);
      EXPECT_EQ(s->pickBusy, 1);
      EXPECT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 5));
      EXPECT_NEAR(now() - start, 2.95, 2 * kFrameTime);
      revealed = now();
    }
    return revealed;
  }
};

// The catalogue's game-9 session and one per possible end: each level opened by a touch, the
// levels above the end never open, the result 3 s after the last reveal (the panel visible 2 s
// later, completion 7.3 s after it is made), and the slot scene holds the credited win.
TEST_F(LevelPickTest, EachEndLevelPlaysToItsEndAndHandsOverTheCreditedWin) {
  struct Case {
    int endLevel;
    bool collectAll;
  };
  const Case cases[] = {{3, true}, {1, false}, {2, true}, {4, true}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("end level " + std::to_string(c.endLevel));
    Json::Value params;
    params["endLevel"] = c.endLevel;
    params["collectAll"] = c.collectAll;
    const auto entries = winBonus(9, params);
    ASSERT_EQ(entries.size(), static_cast<size_t>(c.endLevel));
    auto* s = push<Bonus6PickScene>(scene_names::kBonus6PickScene);
    ASSERT_NE(s, nullptr);
    const double revealed = playLevels(s, entries.size());
    EXPECT_TRUE(s->bonusEnded);
    EXPECT_EQ(s->currentLevel, c.endLevel);  // no level above the end opened
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 4));
    EXPECT_NEAR(now() - revealed, 3.0, 2 * kFrameTime);
    const std::string total = entries.back()["response"]["pickResult"]["total"].asString();
    EXPECT_EQ(s->winLabel->getString(), total == "0" ? "0" : total + " ");
    eng::Node* panel = s->getChildByTag(BonusSceneFrame::kResultPanelTag);
    EXPECT_FALSE(panel->isVisible());
    h().advance(2.05f);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 6));
    EXPECT_NEAR(now() - revealed, 3.0 + 7.3, 2 * kFrameTime);
    settle();
    expectHandOver(1, entries.back()["response"]["totalWin"].asString());
    expectServerBalance();
  }
}

// The other stones of a level show the reply's answers after the picked one, in rising order: on
// level 3 with stone 3 picked, stones 1, 2, 4 and 5 show "20", collect-all, "Game\nOver" and "30".
TEST_F(LevelPickTest, TheRevealShowsTheLevelsOtherAnswersInStoneOrder) {
  Json::Value params;
  params["endLevel"] = 3;
  const auto entries = winBonus(9, params);
  std::vector<std::string> replies;
  for (size_t k = 0; k < 2; ++k) replies.push_back(compact(entries[k]));
  replies.push_back(
      R"({"status":"1","response":{"pickResult":{"type":"+","value":"10","total":"60","gameEnd":"1",
      "answer":[{"t":"+","v":"10"},{"t":"+","v":"20"},{"t":"a","v":""},{"t":"-","v":""},{"t":"+","v":"30"}]},
      "totalWin":"60","bonusRank":"2"}})");
  recordReplies(replies);
  auto* s = push<Bonus6PickScene>(scene_names::kBonus6PickScene);
  ASSERT_NE(s, nullptr);
  for (int level = 1; level <= 2; ++level) {
    pick(s, 1);
    ASSERT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 5));
  }
  pick(s, 3);
  ASSERT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 5));
  std::vector<std::string> shown;
  for (eng::Node* child : s->getChildren()) {
    if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child))
      shown.push_back(label->getString());
    else if (child->getPosition().y == Bonus6PickScene::stonePlace(3, 1).y)
      shown.push_back("collect");
  }
  const std::vector<std::string> tail(shown.end() - 4, shown.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"20", "collect", "Game\nOver", "30"}));
  EXPECT_EQ(Bonus6PickScene::answerWord("+20 more"), "20");
  EXPECT_EQ(Bonus6PickScene::answerWord("+"), "");

  // The reply's rank 2 shows its badge on the panel 4 s after the panel is made, at (990, 470).
  ASSERT_TRUE(h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 4));
  eng::Node* panel = s->getChildByTag(BonusSceneFrame::kResultPanelTag);
  const auto badges = [panel] {
    return eng::test::findAll(panel,
                              [panel](eng::Node* n) {
                                return n->getParent() == panel && dynamic_cast<eng::Sprite*>(n) &&
                                       n->getPosition().x == 990 && n->getPosition().y == 470;
                              })
        .size();
  };
  h().advance(3.9f);
  EXPECT_EQ(badges(), 0u);
  h().advance(0.2f);
  EXPECT_EQ(badges(), 1u);
  EXPECT_TRUE(played("sfx/bump.mp3"));
  // The server's completion replaces the total the last reply announced with its own.
  ASSERT_TRUE(h().runUntil([this] { return completeSent(); }, 4));
  settle();
  expectHandOver(1, entries.back()["response"]["totalWin"].asString());
  expectServerBalance();
}

// A level-5 reply that does not end the game is final: the result follows as after an ending one.
TEST_F(LevelPickTest, ALevelFiveReplyThatDoesNotEndTheGameIsFinal) {
  Json::Value params;
  params["endLevel"] = 5;
  auto entries = winBonus(9, params);
  ASSERT_EQ(entries.size(), 5u);
  Json::Value& last = entries.back()["response"];
  last["pickResult"]["gameEnd"] = "0";
  const std::string total = last["totalWin"].asString();
  last.removeMember("totalWin");
  std::vector<std::string> replies;
  for (const Json::Value& e : entries) replies.push_back(compact(e));
  recordReplies(replies);
  auto* s = push<Bonus6PickScene>(scene_names::kBonus6PickScene);
  ASSERT_NE(s, nullptr);
  playLevels(s, 5);
  EXPECT_TRUE(s->bonusEnded);
  EXPECT_EQ(s->totalWin, last["pickResult"]["total"].asString());
  ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 12));
  settle();
  // The server credits the session's own total.
  expectHandOver(1, total);
}

// ---------------------------------------------------------------------------------------------
// Faults of both scenes

// "bonus.complete" answered with an empty body, lost, or refused: the bonus returns as not won,
// the client credits nothing and logs it; the server's next balance corrects the one shown.
TEST_F(LevelPickTest, ACompletionThatIsEmptyLostOrRefusedReturnsAsNotWon) {
  struct Case {
    const char* name;
    const char* kind;
    int count;
    bool cancel;
  };
  const Case cases[] = {{"empty 204", "empty204", 1, false},
                        {"lost", "drop", 3, true},
                        {"refused", "status0", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value params;
    params["endLevel"] = 1;
    winBonus(9, params);
    const std::string shownBefore = account->balance;
    Json::Value fault;
    fault["task"] = "bonus.complete";
    fault["kind"] = c.kind;
    fault["count"] = c.count;
    fault["instId"] = "P1";
    server->control("fault", fault);
    auto* s = push<Bonus6PickScene>(scene_names::kBonus6PickScene);
    ASSERT_NE(s, nullptr);
    playLevels(s, 1);
    ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 12));
    ASSERT_TRUE(eng::HttpClient::shared()->waitIdle());
    if (c.cancel) {
      // The resends travel in real time: wait for each, then let the client see it.
      for (int k = 0; k < 200 && !popupButton(ServerManager::kCancelTag); ++k) {
        ASSERT_TRUE(eng::HttpClient::shared()->waitIdle());
        h().stepFrame();
      }
      ASSERT_NE(popupButton(ServerManager::kCancelTag), nullptr);
      h().tapNode(popupButton(ServerManager::kCancelTag));
    }
    h().stepFrame();
    h().stepFrame();
    expectHandOver(0, "0");
    EXPECT_EQ(account->balance, shownBefore);
  }
  EXPECT_TRUE(logs->contains("returned as not won"));
}

// Pick replies that cannot be used: the data-error popup's way back (or an empty replay stack)
// returns the bonus as failed, a status other than "1" frees the board for the next touch, and a
// "critical_error" of another task leaves the scene as it is.
TEST_F(GiftPickTest, PickRepliesThatCannotBeUsedNeverLockTheBoard) {
  const std::string ok =
      R"({"status":"1","response":{"pickResult":{"type":"+","value":"50","total":"50","gameEnd":"0"}}})";
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    bool popup;
  };
  const Case cases[] = {
      {"not json", {"not json"}, true},
      {"empty pick result", {R"({"status":"1","response":{"pickResult":{}}})"}, true},
      {"unknown type",
       {R"({"status":"1","response":{"pickResult":{"type":"?","value":"1"}}})"},
       true},
      {"no reply left", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    winBonus(7, Json::Value(Json::objectValue));
    recordReplies(c.replies);
    auto* s = push<Bonus5PickScene>(scene_names::kBonus5PickScene);
    ASSERT_NE(s, nullptr);
    eng::NotificationCenter::shared()->postText("critical_error", "bonus.pick|Server data error");
    EXPECT_FALSE(backHome());
    h().tapNode(gift(s, 3));
    if (c.popup) {
      eng::Node* back = popupButton(MessagePopup::kBackToLobbyTag);
      ASSERT_NE(back, nullptr);
      h().tapNode(back);
    }
    h().stepFrame();
    expectHandOver(0, "0");
  }

  // Status "0" uses up its reply and frees the board; the next touch takes the next reply.
  winBonus(7, Json::Value(Json::objectValue));
  recordReplies({R"({"status":"0","error":"busy"})", ok});
  auto* s = push<Bonus5PickScene>(scene_names::kBonus5PickScene);
  ASSERT_NE(s, nullptr);
  h().tapNode(gift(s, 3));
  EXPECT_EQ(s->pickBusy, 0);
  EXPECT_EQ(s->openedCount, 0);
  EXPECT_TRUE(logs->contains("busy"));
  h().tapNode(gift(s, 3));
  EXPECT_EQ(s->openedCount, 1);
  EXPECT_TRUE(s->boxOpened[3]);
}

// The count-up: steps of (new total - target) / 60, at least 1; it stands still while a pick is
// busy; a touch ends it at once.
TEST_F(LevelPickTest, TheWinCountsUpInSixtyFramesAndStandsStillWhileAPickIsBusy) {
  winBonus(9, Json::Value(Json::objectValue));
  auto* s = push<Bonus6PickScene>(scene_names::kBonus6PickScene);
  ASSERT_NE(s, nullptr);
  struct Case {
    int64_t rise;
    int64_t step;
    int frames;
  };
  const Case cases[] = {
      {59, 1, 59}, {600, 10, 60}, {0, 1, 0}, {6000000000000LL, 100000000000LL, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rise);
    s->updateWin();
    const int64_t from = s->targetWin;
    s->countUpTo(from + c.rise);
    EXPECT_EQ(s->winStep, c.step);
    int frames = 0;
    while (s->shownWin < s->targetWin && frames < 100) {
      h().stepFrame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(s->shownWin, s->targetWin);
    if (c.rise > 0) {
      EXPECT_EQ(s->winLabel->getString(), std::to_string(s->targetWin) + " ");
    }
  }
  s->countUpTo(s->targetWin + 600);
  s->pickBusy = 1;
  h().stepFrames(5);
  EXPECT_LT(s->shownWin, s->targetWin - 590);
  s->updateWin();
  EXPECT_EQ(s->shownWin, s->targetWin);
}

}  // namespace

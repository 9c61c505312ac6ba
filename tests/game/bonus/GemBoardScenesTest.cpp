// The gem board of game 10 and the prize board of game 12 against the in-process local game
// server: the game information and the picks made by touches are answered from a won session's
// recorded replies, game 10 completes with "bonus.complete" for real and game 12 stores its free
// games and hands over without it. Timings are read on the harness clock.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "ServerFixture.h"
#include "bonus/Bonus10PickScene.h"
#include "bonus/Bonus12PickScene.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kFrameTime = eng::test::Harness::kFrame;
constexpr double kSlack = 3 * kFrameTime;
using Rows = std::vector<std::pair<std::string, float>>;

int countText(eng::Node* root, const std::string& text) {
  int n = 0;
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(root))
    n += label->getString() == text ? 1 : 0;
  return n;
}

std::string reply(const std::string& response) {
  return R"({"status":"1","error":"","response":)" + response + "}";
}
std::string info(const std::string& lv1, const std::string& lv5 = "JACKPOT") {
  return reply(R"({"bonusInfo":{"lv1":")" + lv1 +
               R"(","lv2":"200","lv3":"300","lv4":"400","lv5":")" + lv5 + R"("}})");
}
std::string pick(const std::string& sym, bool end = false, const std::string& extra = "") {
  std::string result = R"({"pickResult":{"sym":")" + sym + R"(","value":"v)" + sym +
                       R"(","gameEnd":")" + (end ? "1" : "0") + "\"" + extra + "}";
  if (end) result += R"(,"totalWin":"77","bonusRank":"")";
  return reply(result + "}");
}

class GemBoardTest : public BonusServerTest {
 protected:
  std::vector<Json::Value> winBonus(int room, const Json::Value& params, int64_t bet = 10) {
    std::vector<Json::Value> entries = BonusServerTest::winBonus(room, params, bet);
    account->setCurrGameRoom(room);
    return entries;
  }
  // A session of `room` whose recorded replies are `bodies`.
  void recordSession(int room, const std::vector<std::string>& bodies) {
    BonusManager::sharedBonusManager()->gameRoomId = std::to_string(room);
    account->setCurrGameRoom(room);
    recordReplies(bodies);
  }
  double now() const { return eng::EngineClock::now(); }
  static eng::MenuItem* box(GemBoardScene* s, int index) {
    return s->boxMenu ? dynamic_cast<eng::MenuItem*>(
                            s->boxMenu->getChildByTag(GemBoardScene::kFirstBoxTag + index))
                      : nullptr;
  }
  // Touches box `index`; answers the clock once its reply was handled.
  double tapBox(GemBoardScene* s, int index) {
    eng::MenuItem* target = box(s, index);
    EXPECT_NE(target, nullptr);
    if (target) h().tapNode(target);
    return now();
  }
  // Opens one box per recorded pick (entries after the game information), a frame apart; answers
  // the clock of the ending pick.
  double playPicks(GemBoardScene* s, const std::vector<Json::Value>& entries) {
    double last = 0;
    for (size_t k = 1; k < entries.size(); ++k) {
      SCOPED_TRACE("pick " + std::to_string(k));
      last = tapBox(s, static_cast<int>(k) - 1);
      EXPECT_EQ(s->picksMade, static_cast<int>(k));
      EXPECT_EQ(s->pickBusy, k + 1 == entries.size() ? 1 : 0);  // the player may pick on at once
      EXPECT_FALSE(box(s, static_cast<int>(k) - 1)->isEnabled());
    }
    return last;
  }
  static int picksOf(const std::vector<Json::Value>& entries, int level) {
    int n = 0;
    for (size_t k = 1; k < entries.size(); ++k)
      n += entries[k]["response"]["pickResult"]["sym"].asString() == std::to_string(level);
    return n;
  }
  std::vector<Json::Value> requestsOf(const std::string& task) {
    std::vector<Json::Value> out;
    const Json::Value log = server->controlGet("requests?since=0");
    for (const Json::Value& r : log["requests"])
      if (r["task"].asString() == task) out.push_back(r);
    return out;
  }
  // A lit lamp of `level`'s colour lies over each of its three unlit lamps.
  static void expectLitLamps(GemBoardScene* s, int level) {
    for (int lamp = 0; lamp < GemBoardScene::kLampsPerLevel; ++lamp) {
      const eng::Node* unlit = s->getChildByTag(GemBoardScene::lampTag(level, lamp));
      ASSERT_NE(unlit, nullptr);
      bool lit = false;
      for (auto* sprite : eng::test::findAllOfType<eng::Sprite>(s))
        lit = lit || (sprite != unlit && sprite->getPosition() == unlit->getPosition() &&
                      sprite->getColor() == GemBoardScene::levelColor(level));
      EXPECT_TRUE(lit) << "lamp " << lamp;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Game 10

// Every catalogue case of game 10, levels 1 to 4 and the jackpot: the board stands when the scene
// enters, each touch opens one box at once, the last spark lands 3 s after its touch and wins its
// level; the result comes 3 s later (10 s with the jackpot sound), "bonus.complete" 5.3 s after it,
// and the slot scene holds the credited win with the server's balance.
TEST_F(GemBoardTest, EachLevelOfGameTenPlaysToItsEndAndHandsOverTheCreditedWin) {
  for (int level : {2, 1, 3, 4, 5}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Json::Value params;
    params["level"] = level;
    const std::vector<Json::Value> entries = winBonus(10, params);
    ASSERT_GE(entries.size(), 4u);
    const Json::Value& texts = entries[0]["response"]["bonusInfo"];
    auto* s = push<Bonus10PickScene>(scene_names::kBonus10PickScene);
    ASSERT_NE(s, nullptr);
    // The game information was the first recorded reply, handled as the scene entered.
    EXPECT_EQ(ServerManager::sharedServerManager()->cacheResponseCount(), entries.size() - 1);
    ASSERT_NE(s->boxMenu, nullptr);
    EXPECT_EQ(s->boxMenu->getChildren().size(), 25u);
    EXPECT_EQ(box(s, 7)->getPosition().x, 142 + 154 * 2);
    EXPECT_EQ(box(s, 7)->getPosition().y, 594 - 118);
    for (int k = 1; k <= 5; ++k) {
      const std::string text = texts["lv" + std::to_string(k)].asString();
      EXPECT_EQ(s->levelTexts[static_cast<size_t>(k)], text);
      EXPECT_EQ(countText(s->levelPanels[static_cast<size_t>(k)], text), 1) << text;
    }
    const std::string jackpot = BonusManager::sharedBonusManager()->jackpot;
    if (!jackpot.empty()) {
      EXPECT_EQ(countText(s, jackpot), 1) << jackpot;
    }
    EXPECT_TRUE(played(account->getCurrGameRoomSfxPath("bonus-welcome.mp3")));

    const double last = playPicks(s, entries);
    ASSERT_TRUE(h().runUntil([s] { return s->winLevel != 0; }, 4));
    EXPECT_NEAR(now() - last, 3.0, kSlack);
    EXPECT_EQ(s->winLevel, level);
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(s->gemCounts[static_cast<size_t>(k)], picksOf(entries, k)) << k;
    expectLitLamps(s, level);
    // Level 5 symbols show "JP" whatever their value says.
    EXPECT_EQ(countText(s, Bonus10PickScene::kJackpotText), picksOf(entries, 5));

    const double result = level == 5 ? 13.0 : 6.0;
    ASSERT_TRUE(h().runUntil(
        [s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag) != nullptr; }, 11));
    EXPECT_NEAR(now() - last, result, kSlack);
    EXPECT_EQ(played(account->getCurrGameRoomSfxPath("bonus-jackpot.mp3")), level == 5);
    const std::string total = entries.back()["response"]["totalWin"].asString();
    EXPECT_EQ(countText(s->getChildByTag(BonusSceneFrame::kResultPanelTag), total), 1);
    ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 6));
    EXPECT_NEAR(now() - last, result + 5.3, kSlack);
    settle();
    expectHandOver(1, total);
    expectServerBalance();
  }
}

// The end starts once whatever the replies say: a level full before the ending reply waits for
// it; a second level filled by sparks still in flight starts nothing more; an ending reply with no
// full level ends when its spark has landed; touches after the end take no reply.
TEST_F(GemBoardTest, TheEndStartsOnceWhateverTheRepliesSay) {
  struct Case {
    const char* name;
    std::vector<std::string> syms;  // the last one ends the game
    size_t waitAfter;               // picks before a 3.5 s wait (0: none)
    int winLevel;
  };
  const Case cases[] = {{"full before the end", {"1", "1", "1", "2"}, 3, 1},
                        {"two levels full", {"1", "2", "1", "2", "1", "2"}, 0, 1},
                        {"no level full", {"3", "4"}, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value params;
    params["level"] = 1;
    winBonus(10, params);  // a real session for "bonus.complete"
    const size_t before = requestsOf("bonus.complete").size();
    std::vector<std::string> bodies = {info("100")};
    for (size_t k = 0; k < c.syms.size(); ++k)
      bodies.push_back(pick(c.syms[k], k + 1 == c.syms.size()));
    bodies.push_back(pick("1"));  // never asked for
    recordReplies(bodies);
    auto* s = push<Bonus10PickScene>(scene_names::kBonus10PickScene);
    ASSERT_NE(s, nullptr);
    double last = 0;
    for (size_t k = 0; k < c.syms.size(); ++k) {
      last = tapBox(s, static_cast<int>(k));
      if (k + 1 == c.waitAfter) {
        h().advance(3.5f);
        EXPECT_EQ(s->winLevel, c.winLevel);
        EXPECT_FALSE(s->endStarted);
        EXPECT_EQ(s->pickBusy, 0);
      }
    }
    tapBox(s, 20);  // after the ending reply
    EXPECT_EQ(s->picksMade, static_cast<int>(c.syms.size()));
    EXPECT_TRUE(box(s, 20)->isEnabled());
    EXPECT_EQ(ServerManager::sharedServerManager()->cacheResponseCount(), 1u);
    ASSERT_TRUE(h().runUntil([s] { return s->endStarted; }, 4));
    // The end comes with the ending reply when a level was full, else with its spark.
    EXPECT_NEAR(now() - last, c.waitAfter ? 0.0 : 3.0, kSlack);
    EXPECT_EQ(s->winLevel, c.winLevel);
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 4));
    EXPECT_EQ(eng::test::findAll(
                  s, [](eng::Node* n) { return n->getTag() == BonusSceneFrame::kResultPanelTag; })
                  .size(),
              1u);
    ASSERT_TRUE(h().runUntil([] { return eng::HttpClient::shared()->pendingCount() > 0; }, 6));
    settle();
    EXPECT_EQ(requestsOf("bonus.complete").size(), before + 1);
    EXPECT_EQ(account->nextActionValue, 1);
    EXPECT_TRUE(backHome());
  }
}

// Game information it cannot build a board from, and a session whose replies are used up, return
// the bonus as failed through the data-error popup's way back (or at once).
TEST_F(GemBoardTest, AnUnusableGameInformationReturnsTheBonusAsFailed) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"not JSON", {"<html>Bad Gateway</html>"}},
      {"status 0", {R"({"status":"0","error":"later","response":{}})"}},
      {"no level texts", {reply(R"({"bonusInfo":{}})")}},
      {"no reply left", {}}};
  for (const auto& [name, bodies] : cases) {
    SCOPED_TRACE(name);
    recordSession(10, bodies);
    account->requestNextAction("", 0);
    auto* s = push<Bonus10PickScene>(scene_names::kBonus10PickScene);
    ASSERT_NE(s, nullptr);
    if (!bodies.empty()) {  // (without a reply the scene is already on its way out)
      EXPECT_EQ(s->boxMenu, nullptr);
      ASSERT_NE(dataErrorBack(), nullptr);
      h().tapNode(dataErrorBack());
    }
    h().stepFrames(2);
    expectHandOver(0, "0");
  }
}

// Pick replies that cannot be shown never lock the board: a status other than "1" frees it for
// the next touch, which takes the next reply; a reply that does not parse or names a level off
// the board leaves its box closed and disabled, and the data-error popup's way back fails the
// bonus.
TEST_F(GemBoardTest, PickRepliesThatCannotBeShownNeverLockTheBoard) {
  struct Case {
    const char* name;
    std::string body;
    bool dataError;
  };
  const Case cases[] = {{"status 0", R"({"status":"0","error":"pick again","response":{}})", false},
                        {"not JSON", "<html>Bad Gateway</html>", true},
                        {"level 0", pick("0"), true},
                        {"level 6", pick("6"), true},
                        {"no level", pick(""), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recordSession(10, {info("100"), c.body, pick("2")});
    account->requestNextAction("", 0);
    auto* s = push<Bonus10PickScene>(scene_names::kBonus10PickScene);
    ASSERT_NE(s, nullptr);
    tapBox(s, 3);
    EXPECT_EQ(s->pickBusy, 0);
    EXPECT_EQ(s->picksMade, 0);
    EXPECT_FALSE(box(s, 3)->isEnabled());
    EXPECT_EQ(box(s, 3)->getScale(), 1);
    EXPECT_EQ(s->sparksInFlight, 0);
    EXPECT_EQ(dataErrorBack() != nullptr, c.dataError);
    if (c.dataError) {
      ASSERT_NE(dataErrorBack(), nullptr);
      h().tapNode(dataErrorBack());
      h().stepFrames(2);
      expectHandOver(0, "0");
      continue;
    }
    tapBox(s, 4);
    EXPECT_EQ(s->picksMade, 1);
    h().advance(3.1f);
    EXPECT_EQ(s->gemCounts[2], 1);
    eng::Director::shared()->popScene();
    h().stepFrame();
  }
}

// ---------------------------------------------------------------------------------------------
// Game 12

// Every level of game 12, the upper ones with wild symbols and a multiplier: the prizes stand on
// their rolls, the last spark lands 3.25 s after its touch, the summary opens 3 s later (10 s for
// level 5) with its rows, and 5.5 s after that the scene hands over "bonus" 2 with the session the
// server opened, never sending "bonus.complete".
TEST_F(GemBoardTest, EachLevelOfGameTwelveHandsOverItsFreeGames) {
  for (int level : {3, 1, 2, 4, 5}) {
    SCOPED_TRACE("level " + std::to_string(level));
    playAs("P12-" + std::to_string(level));  // a player without an open free-games session
    Json::Value params;
    params["level"] = level;
    const std::vector<Json::Value> entries = winBonus(12, params, 20);
    ASSERT_GE(entries.size(), 4u);
    const Json::Value& ending = entries.back()["response"]["pickResult"];
    const Json::Value& result = ending["bonusResult"];
    const std::string balance = account->balance;
    auto* s = push<Bonus12PickScene>(scene_names::kBonus12PickScene);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->boxMenu, nullptr);
    EXPECT_NEAR(box(s, 0)->getScale(), 0.38f, 1e-6);
    for (int k = 1; k <= 5; ++k) {
      int spins = 0, multi = 0, wilds = 0;
      Bonus12PickScene::parseDelimitedValues(
          entries[0]["response"]["bonusInfo"]["lv" + std::to_string(k)].asString(), spins, multi,
          wilds);
      EXPECT_GE(countText(s, std::to_string(spins)), 1) << k;
      if (multi > 0) {
        EXPECT_GE(countText(s, "x" + std::to_string(multi)), 1) << k;
      }
    }
    const double last = playPicks(s, entries);
    ASSERT_TRUE(h().runUntil([s] { return s->winLevel != 0; }, 4));
    EXPECT_NEAR(now() - last, 3.25, kSlack);
    EXPECT_EQ(s->winLevel, level);
    expectLitLamps(s, level);
    EXPECT_EQ(countText(s, Bonus10PickScene::kJackpotText), 0);

    const double summary = level == 5 ? 13.25 : 6.25;
    ASSERT_TRUE(h().runUntil([s] { return countText(s, "Free Spins") == 1; }, 11));
    EXPECT_NEAR(now() - last, summary, kSlack);
    EXPECT_EQ(countText(s, "Wild Symbol"), result["symbol"].asInt() > 0 ? 1 : 0);
    EXPECT_EQ(countText(s, "Winnings"), result["multi"].asInt() > 1 ? 1 : 0);
    ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 7));
    EXPECT_NEAR(now() - last, summary + 5.5, kSlack);
    expectHandOver(2, entries.back()["response"]["totalWin"].asString());
    const ScatterManager* fg = ScatterManager::sharedScatterManager();
    EXPECT_EQ(fg->scatterState, ScatterState::Won);
    EXPECT_EQ(fg->scatterId, ending["scatter"]["scatterId"].asString());
    EXPECT_EQ(fg->gamesRewarded, result["spin"].asInt());
    EXPECT_EQ(fg->gamesExSymbol, result["symbol"].asInt());
    EXPECT_EQ(fg->gamesExMulti, result["multi"].asInt());
    EXPECT_EQ(account->balance, balance);
    EXPECT_TRUE(requestsOf("bonus.complete").empty());
  }
}

// A prize text draws its non-zero rows from the top of the roll: spins, wild symbols, then the
// multiplier with a leading x; any one character separates and numbers that cannot be read are 0.
TEST_F(GemBoardTest, APrizeDrawsItsNonZeroRowsFromTheTop) {
  recordSession(12, {});
  Bonus12PickScene* s = Bonus12PickScene::create();
  ASSERT_NE(s, nullptr);
  const std::pair<const char*, Rows> cases[] = {{"10,2,3", {{"10", 100}, {"3", 50}, {"x2", 0}}},
                                                {"10x2y3", {{"10", 100}, {"3", 50}, {"x2", 0}}},
                                                {"10,0,0", {{"10", 100}}},
                                                {"0,3,0", {{"x3", 100}}},
                                                {"0,0,4", {{"4", 100}}},
                                                {"7", {{"7", 100}}},
                                                {"", {}},
                                                {"a,b,c", {}},
                                                {"5,,2", {{"5", 100}}}};
  for (const auto& [text, rows] : cases) {
    SCOPED_TRACE(text);
    int spins = 9, multi = 9, wilds = 9;
    EXPECT_TRUE(Bonus12PickScene::parseDelimitedValues(text, spins, multi, wilds));
    eng::Node* roll = eng::Node::create();
    s->drawSelectedGift(roll, text);
    Rows drawn;
    for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(roll)) {
      drawn.emplace_back(label->getString(), label->getPosition().y);
      EXPECT_EQ(label->getPosition().x, 100);
    }
    EXPECT_EQ(drawn, rows);
    EXPECT_EQ(roll->getChildren().size(), 2 * rows.size());  // a picture beside each number
  }
}

// What the ending reply leaves: the session with the "bonusResult" counts over it, or the
// session's own counts without one; the summary shows only the rows whose counts ask for them; a
// session the free-games manager refuses returns the bonus as failed and leaves the session held
// before as it was.
TEST_F(GemBoardTest, TheEndingReplyDecidesTheSummaryAndTheHandOver) {
  const std::string scatter =
      R"("scatter":{"gamesRewarded":"12","gamesLeft":"12","extraGamesRewarded":"0",)"
      R"("scatterId":"fg9","scatterToken":"t9","scatterBet":"20","scatterSeq":"-----",)"
      R"("gamesExCredit":0,"gamesExColumn":0,"gamesExSymbol":4,"gamesExMulti":3})";
  const std::string refused =
      R"("scatter":{"gamesRewarded":"12","gamesLeft":"12","scatterId":"fg9","scatterToken":"",)"
      R"("scatterBet":"20","scatterSeq":"-----"})";
  struct Case {
    const char* name;
    std::string extra;
    int next;
    int spins, symbols, multi;
    Rows rows;
  };
  const Case cases[] = {
      {"only free spins",
       "," + scatter + R"(,"bonusResult":{"spin":0,"credit":0,"column":0,"symbol":0,"multi":1})",
       2,
       0,
       0,
       1,
       {{"Free Spins", 335}}},
      {"all rows",
       "," + scatter + R"(,"bonusResult":{"spin":10,"credit":0,"column":0,"symbol":3,"multi":2})",
       2,
       10,
       3,
       2,
       {{"Free Spins", 335}, {"Wild Symbol", 270}, {"Winnings", 205}}},
      {"no bonus result",
       "," + scatter + R"(,"bonusResult":{})",
       2,
       12,
       4,
       3,
       {{"Free Spins", 335}, {"Wild Symbol", 270}, {"Winnings", 205}}},
      {"refused session",
       "," + refused + R"(,"bonusResult":{"spin":10,"credit":0,"column":0,"symbol":3,"multi":2})",
       0,
       7,
       0,
       1,
       {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScatterManager* fg = ScatterManager::sharedScatterManager();
    fg->clear();
    fg->gamesRewarded = 7;  // held from before
    fg->gamesExMulti = 1;
    recordSession(12, {info("8,1,0"), pick("1"), pick("1"), pick("1", true, c.extra)});
    account->requestNextAction("", 0);
    auto* s = push<Bonus12PickScene>(scene_names::kBonus12PickScene);
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < 3; ++k) tapBox(s, k);
    EXPECT_EQ(s->freeGamesSaved, c.next == 2);
    EXPECT_EQ(fg->gamesRewarded, c.spins);
    EXPECT_EQ(fg->gamesExSymbol, c.symbols);
    EXPECT_EQ(fg->gamesExMulti, c.multi);
    if (c.next == 2) {
      ASSERT_TRUE(h().runUntil([s] { return countText(s, "Free Spins") == 1; }, 7));
      Rows shown;
      for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(s))
        for (const char* caption : {"Free Spins", "Wild Symbol", "Winnings"})
          if (label->getString() == caption) shown.emplace_back(caption, label->getPosition().y);
      EXPECT_EQ(shown, c.rows);
      const auto counts = eng::test::findAllOfType<CCRunningLabelBMFont>(s);
      ASSERT_EQ(counts.size(), c.rows.size());
      EXPECT_EQ(counts[0]->getTo(), c.spins);
      EXPECT_EQ(counts[0]->getSeconds(), 2);
    }
    ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 12));
    expectHandOver(c.next, c.next == 2 ? "77" : "0");
    EXPECT_EQ(fg->scatterState, c.next == 2 ? ScatterState::Won : ScatterState::Idle);
  }
}

}  // namespace

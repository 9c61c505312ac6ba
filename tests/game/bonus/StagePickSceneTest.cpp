// The stage pick bonus of game 11 against the in-process local game server: a won session's
// recorded replies answer the picks made by touches, the ending reply's free-games session is
// stored and handed over with ("bonus", 2), and nothing goes to the server for completion. The
// machine-11 slot scene then starts those free games. Timings are read on the harness clock.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "ServerFixture.h"
#include "SlotSession.h"
#include "bonus/Bonus11PickScene.h"
#include "bonus/BonusScenes.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "slot/SlotScene.h"

namespace {

constexpr float kFrameTime = eng::test::Harness::kFrame;
constexpr float kTolerance = 2 * kFrameTime;

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// A pick reply of game 11; `ending` adds a valid free-games session and `result` as "bonusResult".
std::string stageReply(
    const std::string& type, const std::string& value, const std::vector<std::string>& pickList,
    bool ending = false,
    const std::string& result = R"({"spin":8,"credit":500,"column":1,"multi":2})") {
  Json::Value r;
  Json::Value& p = r["response"]["pickResult"];
  r["status"] = "1";
  p["type"] = type;
  p["value"] = value;
  p["total"] = "0";
  p["gameEnd"] = ending ? "1" : "0";
  p["pickList"] = Json::Value(Json::arrayValue);
  for (const std::string& entry : pickList) p["pickList"].append(entry);
  if (ending) {
    EXPECT_TRUE(JsonReader::parse(
        R"({"gamesRewarded":"10","gamesLeft":"10","scatterId":"fg11","scatterToken":"t11",)"
        R"("scatterBet":"50","scatterSeq":"-----","gamesExCredit":100,"gamesExColumn":0,)"
        R"("gamesExSymbol":3,"gamesExMulti":1})",
        p["scatter"]));
    EXPECT_TRUE(JsonReader::parse(result, p["bonusResult"]));
  }
  return compact(r);
}

class StagePickTest : public BonusServerTest {
 protected:
  void SetUp() override {
    BonusServerTest::SetUp();
    ScatterManager::sharedScatterManager()->clear();
  }
  // A new player each time: the server opens no second bonus session in a room with free games
  // open.
  std::vector<Json::Value> winStages(const Json::Value& params) {
    playAs("P11-" + std::to_string(++players));
    std::vector<Json::Value> entries = BonusServerTest::winBonus(11, params, 50);
    account->setCurrGameRoom(11);
    EXPECT_NE(account->getCurrGameRoom(), nullptr);
    return entries;
  }
  // A session of `quota` open stages answered by `replies`.
  void recordStages(int quota, const std::vector<std::string>& replies) {
    Json::Value params;
    params["quota"] = quota;
    winStages(params);
    recordReplies(replies);
  }
  Bonus11PickScene* pushStages() { return push<Bonus11PickScene>(scene_names::kBonus11PickScene); }
  double now() const { return eng::EngineClock::now(); }
  // Waits out the welcome popup; true once stage 1 takes touches.
  bool welcomed(Bonus11PickScene* s) {
    return h().runUntil([s] { return s->box(1, 1) && s->box(1, 1)->isEnabled(); }, 6);
  }
  // Touches box `index` of the open stage and waits for its reveal to end.
  void pick(Bonus11PickScene* s, int index) {
    h().tapNode(s->box(s->currentStage, index));
    EXPECT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 4));
  }
  // The texts on the rolls at box `index` of `stage`: (text, whether greyed).
  std::vector<std::pair<std::string, bool>> rollTexts(Bonus11PickScene* s, int stage, int index) {
    std::vector<std::pair<std::string, bool>> texts;
    const eng::Point place = Bonus11PickScene::boxPlace(stage, index);
    for (eng::Node* child : s->getChildren()) {
      if (!dynamic_cast<eng::Sprite*>(child) || child->getPosition().x != place.x ||
          child->getPosition().y != place.y)
        continue;
      for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(child))
        texts.push_back({label->getString(), label->getColor() == eng::Color3B{150, 150, 150}});
    }
    return texts;
  }
  eng::Node* popupButton(int tag) {
    return eng::test::findByTag(eng::Director::shared()->getRunningScene(), tag);
  }
  int players = 0;
  bool completionSent() {
    for (const Json::Value& r : server->controlGet("requests?since=0")["requests"])
      if (r["task"] == "bonus.complete") return true;
    return false;
  }
};

// The catalogue's game-11 sessions, by touches: the welcome holds the board 5 s, each reveal takes
// 2.8 s and opens the next stage, the stages past the ending one never open, the summary comes 3 s
// after the last reveal and the scene leaves 5.5 s later with ("bonus", 2) and "0", the session of
// the ending reply stored over its "bonusResult", no completion sent and the balance untouched.
TEST_F(StagePickTest, EachCatalogueSessionPlaysToItsFreeGames) {
  struct Case {
    int quota;
    int stages;
  };
  for (const Case& c : {Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{5, 2}}) {
    SCOPED_TRACE("quota " + std::to_string(c.quota) + ", stages " + std::to_string(c.stages));
    Json::Value params;
    params["quota"] = c.quota;
    params["stages"] = c.stages;
    params["types"] = Json::Value(Json::arrayValue);
    for (const char* t : {"Spin", "Credit", "Column", "Multi", "Spin"}) params["types"].append(t);
    const auto entries = winStages(params);
    ASSERT_EQ(entries.size(), static_cast<size_t>(c.stages));
    const std::string balance = account->balance;
    Bonus11PickScene* s = pushStages();
    ASSERT_NE(s, nullptr);
    const double entered = now();
    EXPECT_EQ(s->gameRoomId, "11");
    EXPECT_EQ(s->openStages, c.quota);
    EXPECT_TRUE(played("sfx/game11/bgm.mp3"));
    // A touch in the welcome uses no reply.
    const size_t recorded = ServerManager::sharedServerManager()->cacheResponseCount();
    h().tapNode(s->box(1, 2));
    EXPECT_EQ(s->pickBusy, 0);
    ASSERT_TRUE(welcomed(s));
    EXPECT_NEAR(now() - entered, Bonus11PickScene::kWelcomeTime, kTolerance);
    EXPECT_EQ(ServerManager::sharedServerManager()->cacheResponseCount(), recorded);

    double revealed = 0;
    for (int stage = 1; stage <= c.stages; ++stage) {
      SCOPED_TRACE("stage " + std::to_string(stage));
      const Json::Value& p = entries[static_cast<size_t>(stage - 1)]["response"]["pickResult"];
      ASSERT_EQ(s->currentStage, stage);
      for (int i = 1; i <= 3; ++i) EXPECT_TRUE(s->box(stage, i)->isEnabled());
      const int index = (stage - 1) % 3 + 1;
      h().tapNode(s->box(stage, index));
      const double tapped = now();
      EXPECT_EQ(s->pickBusy, 1);
      EXPECT_EQ(s->sentIndex, index);
      // A touch during the reveal uses no reply either.
      h().tapNode(s->box(stage, index % 3 + 1));
      EXPECT_EQ(ServerManager::sharedServerManager()->cacheResponseCount(),
                recorded - static_cast<size_t>(stage));
      ASSERT_TRUE(h().runUntil([s] { return s->pickBusy == 0; }, 4));
      EXPECT_NEAR(now() - tapped, Bonus11PickScene::kRevealTime, kTolerance);
      revealed = now();
      const std::string prefix = p["type"] == "Multi" ? "x" : "+";
      const auto texts = rollTexts(s, stage, index);
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.front(), std::make_pair(prefix + p["value"].asString(), false));
    }
    EXPECT_TRUE(s->bonusEnded);
    EXPECT_EQ(s->currentStage, c.stages);
    if (c.stages < c.quota) {
      EXPECT_FALSE(s->box(c.stages + 1, 1)->isEnabled());
    }
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 4));
    EXPECT_NEAR(now() - revealed, Bonus11PickScene::kSummaryDelay, kTolerance);
    const double summary = now();
    ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 7));
    EXPECT_NEAR(now() - summary, Bonus11PickScene::kSummaryTime, kTolerance);
    expectHandOver(2, "0");

    const Json::Value& last = entries.back()["response"]["pickResult"];
    const ScatterManager* fg = ScatterManager::sharedScatterManager();
    EXPECT_EQ(fg->scatterState, ScatterState::Won);
    EXPECT_EQ(fg->scatterId, last["scatter"]["scatterId"].asString());
    EXPECT_EQ(fg->scatterToken, last["scatter"]["scatterToken"].asString());
    EXPECT_EQ(fg->gamesRewarded, last["bonusResult"]["spin"].asInt());
    EXPECT_EQ(fg->gamesExCredit, last["bonusResult"]["credit"].asInt64());
    EXPECT_EQ(fg->gamesExColumn, last["bonusResult"]["column"].asInt());
    EXPECT_EQ(fg->gamesExMulti, last["bonusResult"]["multi"].asInt());
    EXPECT_FALSE(completionSent());
    EXPECT_EQ(account->balance, balance);
    EXPECT_FALSE(played("sfx/click.mp3"));
    EXPECT_TRUE(played("sfx/pick.mp3"));
    EXPECT_TRUE(played("sfx/game11/bonus_pick.mp3"));
  }
}

// The board by open stages: locks over stages 4 and 5 with three, over 5 with four, none from
// five; a stage in the welcome and the stages right of the open one take no touch, and the dark
// overlay covers exactly those.
TEST_F(StagePickTest, OpenStagesDecideTheLocksAndTheOverlay) {
  struct Case {
    int quota;
    std::vector<float> locks;
  };
  const Case cases[] = {{3, {796, 955}}, {4, {955}}, {5, {}}, {7, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("quota " + std::to_string(c.quota));
    winStages(Json::Value(Json::objectValue));
    BonusManager::sharedBonusManager()->selectQuota = c.quota;
    Bonus11PickScene* s = pushStages();
    ASSERT_NE(s, nullptr);
    std::vector<float> locks;
    for (eng::Node* child : s->getChildren())
      if (child->getZOrder() == 9) locks.push_back(child->getPosition().x);
    EXPECT_EQ(locks, c.locks);
    EXPECT_EQ(s->darkOverlay->getPosition().x, 240);
    EXPECT_EQ(s->darkOverlay->getContentSize().width, 790);
    for (int stage = 1; stage <= 5; ++stage)
      for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s->box(stage, i)->isEnabled());
    ASSERT_TRUE(welcomed(s));
    EXPECT_EQ(s->darkOverlay->getPosition().x, 399);
    EXPECT_EQ(s->darkOverlay->getContentSize().width, 631);
    EXPECT_EQ(s->upArrow->getPosition(), (eng::Point{319, 590}));
    EXPECT_EQ(s->downArrow->getPosition(), (eng::Point{319, 125}));
    EXPECT_EQ(s->pickCaption->getPosition(), (eng::Point{319, 50}));
    EXPECT_TRUE(s->upArrow->isVisible());
    for (int stage = 2; stage <= 5; ++stage) EXPECT_FALSE(s->box(stage, 1)->isEnabled());
    eng::Director::shared()->popScene();
    h().stepFrame();
  }
}

// What each box shows: the picked one the reply's value with its type's prefix (a Column number a
// little higher, an empty value "Game\nOver"), the other two the reply's second and third prizes in
// box order, greyed; a stage-2 pick sends stage 2 and the index from the bottom.
TEST_F(StagePickTest, TheRevealShowsThePickAndTheOtherPrizesInBoxOrder) {
  recordStages(3, {stageReply("Spin", "10", {"10 Spin", "500 Credit", "2 Multi"}),
                   stageReply("Column", "", {"1 Column", "5 Spin", "3 Multi"}),
                   stageReply("Multi", "2", {"2 Multi", "8 Spin", "1 Column"}, true)});
  Bonus11PickScene* s = pushStages();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(welcomed(s));
  pick(s, 2);
  using Texts = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(rollTexts(s, 1, 2), (Texts{{"+10", false}}));
  EXPECT_EQ(rollTexts(s, 1, 1), (Texts{{"+500", true}}));
  EXPECT_EQ(rollTexts(s, 1, 3), (Texts{{"x2", true}}));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s->box(1, i)->getOpacity(), 128);

  EXPECT_EQ(s->currentStage, 2);
  EXPECT_EQ(s->pickParams(2, 1).substr(s->pickParams(2, 1).find("&stage=")), "&stage=2&idx=1");
  pick(s, 1);
  EXPECT_EQ(s->sentIndex, 1);
  EXPECT_EQ(rollTexts(s, 2, 1), (Texts{{"+Game\nOver", false}}));
  EXPECT_EQ(rollTexts(s, 2, 2), (Texts{{"+5", true}}));
  EXPECT_EQ(rollTexts(s, 2, 3), (Texts{{"x3", true}}));
  const eng::Point place = Bonus11PickScene::boxPlace(2, 1);
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(s)) {
    if (label->getString() != "+Game\nOver") continue;
    EXPECT_EQ(label->getPosition().y, 98);
    EXPECT_EQ(label->getParent()->getPosition(), place);
  }
  pick(s, 3);
  EXPECT_EQ(rollTexts(s, 3, 3), (Texts{{"x2", false}}));
  EXPECT_EQ(rollTexts(s, 3, 1), (Texts{{"+8", true}}));
  EXPECT_EQ(rollTexts(s, 3, 2), (Texts{{"+1", true}}));
  EXPECT_EQ(Bonus11PickScene::boxTag(5, 3), 5503);
  EXPECT_EQ(Bonus11PickScene::boxPlace(5, 3), (eng::Point{955, 502}));
}

// The summary's rows: "Free Spins" and "Credits" always (even at 0), "Wild Column" above 0,
// "Winnings" above 1, each 65 lower than the one before, counting from 0 to its value in 2 s. An
// empty "bonusResult" leaves the values the session gave.
TEST_F(StagePickTest, TheSummaryShowsTheRowsTheSessionQualifiesFor) {
  struct Case {
    const char* result;
    std::vector<std::pair<std::string, int64_t>> rows;
  };
  const Case cases[] = {
      {R"({"spin":8,"credit":500,"column":1,"multi":2})",
       {{"Free Spins", 8}, {"Credits", 500}, {"Wild Column", 1}, {"Winnings", 2}}},
      {R"({"spin":0,"credit":0,"column":0,"multi":1})", {{"Free Spins", 0}, {"Credits", 0}}},
      {R"({"spin":5,"credit":0,"column":0,"multi":3})",
       {{"Free Spins", 5}, {"Credits", 0}, {"Winnings", 3}}},
      {R"({})", {{"Free Spins", 10}, {"Credits", 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    recordStages(3, {stageReply("Spin", "5", {"5 Spin", "1 Column", "2 Multi"}, true, c.result)});
    Bonus11PickScene* s = pushStages();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(welcomed(s));
    pick(s, 1);
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 4));
    eng::Node* panel = s->getChildByTag(BonusSceneFrame::kResultPanelTag);
    EXPECT_FLOAT_EQ(panel->getScaleY(), 0.1f);
    std::vector<std::pair<std::string, int64_t>> rows;
    float y = 400;
    for (eng::Node* child : panel->getChildren()) {
      if (auto* count = dynamic_cast<CCRunningLabelBMFont*>(child)) {
        ASSERT_FALSE(rows.empty());
        rows.back().second = count->getTo();
        EXPECT_EQ(count->getFrom(), 0);
        EXPECT_EQ(count->getSeconds(), 2);
        EXPECT_EQ(count->getPosition(), (eng::Point{650, y}));
      } else if (auto* caption = dynamic_cast<eng::BitmapFontLabel*>(child)) {
        y -= 65;
        rows.push_back({caption->getString(), -1});
        EXPECT_EQ(caption->getPosition(), (eng::Point{100, y}));
      }
    }
    EXPECT_EQ(rows, c.rows);
    // The cover takes every touch while the summary shows.
    h().advance(0.6f);
    EXPECT_FLOAT_EQ(panel->getScaleY(), 1);
    ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 6));
    expectHandOver(2, "0");
    EXPECT_EQ(ScatterManager::sharedScatterManager()->gamesExSymbol, 3);  // never read here
    ScatterManager::sharedScatterManager()->clear();
  }
}

// Replies the board cannot use never leave it locked: each takes the data-error popup, whose way
// back (or an empty replay stack) returns the bonus as failed without touching the free-games
// session; a "critical_error" of another task leaves the scene as it is.
TEST_F(StagePickTest, RepliesTheBoardCannotUseReturnTheBonusAsFailed) {
  const std::vector<std::string> good = {"10 Spin", "500 Credit", "2 Multi"};
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    int picks;  // touches before the popup
    bool popup;
  };
  const Case cases[] = {
      {"not json", {"<html>Bad Gateway</html>"}, 1, true},
      {"no pick result", {R"({"status":"1","response":{}})"}, 1, true},
      {"unknown type", {stageReply("Jackpot", "1", good)}, 1, true},
      {"pick list not a list",
       {R"({"status":"1","response":{"pickResult":{"type":"Spin","value":"1","gameEnd":"0","pickList":"1 Spin"}}})"},
       1,
       true},
      {"two prizes", {stageReply("Spin", "10", {"10 Spin", "5 Spin"})}, 1, true},
      {"a prize without a blank",
       {stageReply("Spin", "10", {"10 Spin", "5Spin", "2 Multi"})},
       1,
       true},
      {"a prize of no known type",
       {stageReply("Spin", "10", {"10 Spin", "5 Gold", "2 Multi"})},
       1,
       true},
      {"a value past nine characters",
       {stageReply("Spin", "10", {"10 Spin", "1234567890 Credit", "2 Multi"})},
       1,
       true},
      {"a stage past the open ones",
       {stageReply("Spin", "10", good), stageReply("Spin", "10", good),
        stageReply("Spin", "10", good)},
       3,
       true},
      {"no reply left", {stageReply("Spin", "10", good)}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recordStages(3, c.replies);
    Bonus11PickScene* s = pushStages();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(welcomed(s));
    eng::NotificationCenter::shared()->postText("critical_error", "bonus.pick|Server data error");
    EXPECT_FALSE(backHome());
    for (int k = 1; k < c.picks; ++k) pick(s, 1);
    h().tapNode(s->box(s->currentStage, 1));
    if (c.picks == 3)
      h().runUntil([this] { return popupButton(MessagePopup::kBackToLobbyTag); }, 4);
    if (c.popup) {
      eng::Node* back = popupButton(MessagePopup::kBackToLobbyTag);
      ASSERT_NE(back, nullptr);
      EXPECT_FALSE(backHome());
      h().tapNode(back);
    }
    h().stepFrame();
    expectHandOver(0, "0");
    EXPECT_EQ(ScatterManager::sharedScatterManager()->scatterState, ScatterState::Idle);
  }
}

// A status other than "1" uses up its reply and leaves the stage open for the next touch; a session
// the free-games manager refuses ends the bonus as failed after the reveal, with no summary and the
// session held before left as it was; after the end no touch and no second result start anything.
TEST_F(StagePickTest, ARefusedSessionFailsTheBonusAndTheEndRunsOnce) {
  const std::vector<std::string> good = {"10 Spin", "500 Credit", "2 Multi"};
  recordStages(3, {R"({"status":"0","error":"pick again"})", stageReply("Spin", "10", good)});
  Bonus11PickScene* s = pushStages();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(welcomed(s));
  h().tapNode(s->box(1, 1));
  EXPECT_EQ(s->pickBusy, 0);
  EXPECT_TRUE(logs->contains("pick again"));
  EXPECT_TRUE(s->box(1, 1)->isEnabled());
  pick(s, 3);
  EXPECT_EQ(s->currentStage, 2);
  eng::Director::shared()->popScene();
  h().stepFrame();

  // A running session of the slot scene, then a bonus whose own session lacks its token.
  Json::Value held;
  ASSERT_TRUE(JsonReader::parse(
      R"({"gamesRewarded":"6","gamesLeft":"4","scatterId":"old","scatterToken":"o",)"
      R"("scatterBet":"20","scatterSeq":"-----","gamesExMulti":1})",
      held));
  ASSERT_TRUE(ScatterManager::sharedScatterManager()->saveScatterInfo(held));
  std::string refused = stageReply("Spin", "10", good, true);
  refused.replace(refused.find("\"t11\""), 5, "\"\"");
  recordStages(3, {refused});
  s = pushStages();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(welcomed(s));
  eng::RefPtr<Bonus11PickScene> keep(s);
  pick(s, 1);
  EXPECT_TRUE(s->bonusEnded);
  h().tapNode(s->box(1, 2));
  EXPECT_EQ(s->pickBusy, 0);
  ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 4));
  EXPECT_FALSE(s->getChildByTag(BonusSceneFrame::kResultPanelTag));
  expectHandOver(0, "0");
  EXPECT_TRUE(logs->contains("refused"));
  const ScatterManager* fg = ScatterManager::sharedScatterManager();
  EXPECT_EQ(fg->scatterId, "old");
  EXPECT_EQ(fg->gamesRewarded, 6);
  EXPECT_EQ(fg->gamesLeft, 4);
  // A late second result or return pops nothing more.
  const eng::Scene* home = eng::Director::shared()->getRunningScene();
  s->onShowResult(0);
  s->returnToGame(true);
  h().stepFrame();
  EXPECT_EQ(eng::Director::shared()->getRunningScene(), home);
  EXPECT_EQ(account->nextActionValue, 0);
}

// The server's failure recordings for a game-11 session, played by touches: a refused entry is
// used up and the stage stays open for another touch, an entry that is not JSON shows the
// data-error popup whose way back fails the bonus, and one entry too few fails it at the touch
// that finds none.
TEST_F(StagePickTest, TheServersFailureRecordingsTakeTheirPaths) {
  struct Case {
    const char* name;
    const char* param;
    Json::Value value;
    int next;
  };
  const Case cases[] = {{"a refused entry", "entryStatus0", 1, 2},
                        {"an entry that is not JSON", "entryGarbage", 1, 0},
                        {"one entry too few", "tooFew", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value params;
    params["quota"] = 3;
    params[c.param] = c.value;
    winStages(params);
    Bonus11PickScene* s = pushStages();
    ASSERT_NE(s, nullptr);
    eng::RefPtr<Bonus11PickScene> keep(s);  // read after it may have left
    ASSERT_TRUE(welcomed(s));
    for (int touch = 0; touch < 6 && !backHome() && !s->bonusEnded; ++touch) {
      if (eng::Node* back = popupButton(MessagePopup::kBackToLobbyTag)) {
        h().tapNode(back);
        h().stepFrame();
        break;
      }
      const int stage = s->currentStage;
      h().tapNode(s->box(stage, 1));
      if (!backHome()) h().runUntil([s] { return s->pickBusy == 0; }, 4);
      if (std::string(c.param) == "entryStatus0" && touch == 1) {
        EXPECT_EQ(s->currentStage, stage);  // the refused entry left stage 2 open
        EXPECT_TRUE(s->box(stage, 1)->isEnabled());
      }
    }
    if (c.next == 2) {
      ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 12));
    }
    expectHandOver(c.next, "0");
  }
}

// ---------------------------------------------------------------------------------------------
// The machine under the bonus

class StagePickMachineTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    session = std::make_unique<slottest::SlotSession>(h(), MARQ_TEST_ASSET_DIR);
    ASSERT_TRUE(session->login());
    Json::Value level;
    level["instId"] = session->instId();
    level["level"] = 10;
    session->server().control("set", level);
    registerBonusScenes();
    registerSlotScenes();
    SceneRegistry::sharedSceneRegistry()->set<>(scene_names::kLobbyScene,
                                                [] { return eng::Scene::create(); });
  }
  void TearDown() override {
    session.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<slottest::SlotSession> session;
};

// A forced bonus of machine 11 played by touches: its slot scene pushes the stage pick, the picks
// end in the summary, and back on the machine the free-games award of the stored session shows;
// its start button plays the first free spin with the session's id and token, debiting nothing.
TEST_F(StagePickMachineTest, TheMachinePlaysTheFreeGamesTheBonusStored) {
  SlotScene* slot = session->open(11);
  ASSERT_NE(slot, nullptr);
  Json::Value params;
  params["quota"] = 3;
  session->script("bonus.g11", 11, params);
  slot->menuClickCallback(eng::test::findByTag(slot, SlotScene::kSpinTag));
  session->settle();
  Bonus11PickScene* s = nullptr;
  ASSERT_TRUE(h().runUntil(
      [&] {
        s = eng::test::findFirstOfType<Bonus11PickScene>(
            eng::Director::shared()->getRunningScene());
        return s != nullptr;
      },
      40));
  EXPECT_EQ(BonusManager::sharedBonusManager()->gameRoomId, "11");
  for (int stage = 1; stage <= 3 && !s->bonusEnded; ++stage) {
    ASSERT_TRUE(h().runUntil([&] { return s->box(stage, 2)->isEnabled(); }, 6));
    h().tapNode(s->box(stage, 2));
    ASSERT_TRUE(h().runUntil([&] { return s->pickBusy == 0; }, 4));
  }
  ASSERT_TRUE(s->bonusEnded);
  ASSERT_TRUE(h().runUntil([&] { return session->shown() == slot; }, 10));
  const ScatterManager* fg = ScatterManager::sharedScatterManager();
  EXPECT_EQ(fg->scatterState, ScatterState::Won);
  const std::string scatterId = fg->scatterId;
  ASSERT_FALSE(scatterId.empty());
  ASSERT_TRUE(
      h().runUntil([&] { return eng::test::findByTag(slot, SlotScene::kStartFreeGamesTag); }, 30));
  const int64_t before = session->serverBalance();
  EXPECT_EQ(AccountManager::sharedAccountManager()->getBalance(), before);
  h().tapNode(eng::test::findByTag(slot, SlotScene::kStartFreeGamesTag));
  ASSERT_TRUE(h().runUntil([&] { return session->bodies("slot.spin").size() == 2; }, 5));
  session->settle();
  const std::string body = session->bodies("slot.spin").back();
  EXPECT_NE(body.find("scatterId=" + scatterId), std::string::npos) << body;
  EXPECT_TRUE(slot->getChildByTag(SlotScene::kFreeGamesOverlayTag));
  EXPECT_GE(session->serverBalance(), before);
}

}  // namespace

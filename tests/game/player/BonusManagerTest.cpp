// The bonus session against the real server client: recorded replies of a spin reply's bonus object
// answer replay-flagged tasks in recorded order inside the sending call, a new session drops what
// an earlier one left, bonus objects that cannot start a bonus change nothing, and the bonuses the
// local game server records play back exactly as it recorded them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"
#include "TestJson.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "player/BonusManager.h"

namespace {

using marq::test::json;

// The length comes from the string itself, not from a terminator, so a text holding a zero byte
// would still be encoded in full.
std::string b64(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// "details" as the server packages it: base64 of [{"res": base64(envelope)}, …].
std::string packDetails(const std::vector<std::string>& envelopes) {
  // Made an array up front, so an empty envelope list still encodes as an empty JSON array; a
  // default value would come out as null.
  Json::Value list(Json::arrayValue);
  for (const std::string& e : envelopes) {
    Json::Value entry;
    entry["res"] = b64(e);
    list.append(entry);
  }
  // Two layers of base64 result: each envelope is encoded on its own above, then the JSON list
  // that holds them is encoded again as a whole.
  return b64(list.toStyledString());
}

// A complete bonus object that saveBonusInfo accepts when details is good. Numbers are sent as
// text, and tests change one key at a time from here.
Json::Value bonusObject(const std::string& details, const std::string& gameId = "bg1",
                        const std::string& seq = "0-1-2") {
  Json::Value b;
  b["selectQuota"] = "3";
  b["gameId"] = gameId;
  b["gameRoomId"] = "1";
  // The token follows the game id, "bg1" giving "tokbg1", so a check on either field shows which
  // session the manager holds.
  b["bonusToken"] = "tok" + gameId;
  b["bonusBet"] = "100";
  b["bonusSeq"] = seq;
  b["details"] = details;
  b["jackpot"] = "";
  return b;
}

// The number goes into both value and pickIdx, so each reply can be told apart: pick(2) carries
// "2" twice. Tests compare this text character by character.
std::string pick(int n) {
  return R"({"status":"1","error":"","response":{"pickResult":{"color":"blue","value":")" +
         std::to_string(n) + R"("},"pickIdx":")" + std::to_string(n) + R"("}})";
}

// A bonus scene's requests: every one replay-flagged, each reply recorded as it arrives.
class BonusScreen : public eng::Layer {
 public:
  static BonusScreen* create() { return eng::autoreleased(new BonusScreen()); }
  // Status and body are joined into one string, "200 " followed by the envelope, so a single
  // vector comparison checks the number, order and content of the replies.
  void onSendPickCompleted(int status, CCServerTask* task) {
    got.push_back(std::to_string(status) + " " + task->responseText);
  }
  void send(const std::string& name) {
    CCServerTask* t = CCServerTask::create();
    t->taskName = name;
    t->urlPath = "game1/bonus.pick.php";
    // The bonus parameters are read at each send, so a request carries the game id and token the
    // manager holds at that moment.
    t->params = "token=x&" + BonusManager::sharedBonusManager()->getBonusPara();
    t->responseMode = 1;
    t->isReplay = true;
    t->setTarget(this, serverTaskSelector(&BonusScreen::onSendPickCompleted));
    // The task must be complete before this call, target and replay flag included: a recorded
    // reply is delivered through the selector before addServerTask returns.
    ServerManager::sharedServerManager()->addServerTask(t);
  }
  std::vector<std::string> got;
};

class BonusManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    screen = BonusScreen::create();
    scene()->addChild(screen);
    // A replay task that finds no recorded reply does not reach the screen's callback. It shows up
    // here instead, as the task name, a bar and the message, so tests watch both lists.
    eng::NotificationCenter::shared()->addObserver(
        screen, [this](eng::Ref* o) { criticalErrors.push_back(eng::notifyText(o)); },
        "critical_error");
    h().stepFrame();
  }
  BonusManager* bm() { return BonusManager::sharedBonusManager(); }
  ServerManager* sm() { return ServerManager::sharedServerManager(); }
  BonusScreen* screen = nullptr;
  std::vector<std::string> criticalErrors;
};

// The three envelopes are numbered 1 to 3 to make their order visible. The third request uses
// another task name and still gets the third reply, because replies are matched by position and
// not by name.
TEST_F(BonusManagerTest, RecordedRepliesAnswerReplayTasksInRecordedOrderInsideTheCall) {
  ASSERT_TRUE(bm()->saveBonusInfo(bonusObject(packDetails({pick(1), pick(2), pick(3)}))));
  EXPECT_EQ(sm()->cacheResponseCount(), 3u);
  // The quota arrives as the text "3" and is kept as a number, while the other fields stay text.
  EXPECT_EQ(bm()->selectQuota, 3);
  EXPECT_EQ(bm()->gameId, "bg1");
  EXPECT_EQ(bm()->gameRoomId, "1");
  EXPECT_EQ(bm()->bonusToken, "tokbg1");
  EXPECT_EQ(bm()->bonusBet, "100");
  EXPECT_EQ(bm()->bonusSeq, "0-1-2");
  // The manager keeps the decoded list, not the base64 it was given, so the text has to open with
  // a bracket.
  ASSERT_TRUE(bm()->details.starts_with("[")) << bm()->details;
  for (const char* name : {"bonus.pick", "bonus.pick", "bonus.spin"}) {
    // The count is taken just before the send and no frame is stepped after it, so a reply that
    // arrived a frame late would fail the check.
    const size_t before = screen->got.size();
    screen->send(name);
    EXPECT_EQ(screen->got.size(), before + 1) << "answered inside addServerTask";
  }
  EXPECT_EQ(screen->got,
            (std::vector<std::string>{"200 " + pick(1), "200 " + pick(2), "200 " + pick(3)}));
  screen->send("bonus.spin");
  EXPECT_EQ(criticalErrors, std::vector<std::string>{"bonus.spin|Server data error"})
      << "nothing is invented for a request past the recording";
  EXPECT_EQ(screen->got.size(), 3u);
}

// One of the first session's three replies is used, which leaves two. Saving the second session
// must give a count of 2, where merely adding its replies would give 4.
TEST_F(BonusManagerTest, ANewSessionDropsWhatTheLastOneLeftAndAnswersOnlyWithItsOwnReplies) {
  ASSERT_TRUE(bm()->saveBonusInfo(bonusObject(packDetails({pick(1), pick(2), pick(3)}), "first")));
  screen->send("bonus.pick");
  ASSERT_TRUE(bm()->saveBonusInfo(bonusObject(packDetails({pick(7), pick(8)}), "second")));
  EXPECT_EQ(sm()->cacheResponseCount(), 2u);
  // Three requests meet two replies: 7 and 8 are answered, and the third request ends as a
  // critical error instead of reaching back to the first session's 2 or 3.
  for (int i = 0; i < 3; ++i) screen->send("bonus.pick");
  EXPECT_EQ(screen->got,
            (std::vector<std::string>{"200 " + pick(1), "200 " + pick(7), "200 " + pick(8)}));
  EXPECT_EQ(criticalErrors, std::vector<std::string>{"bonus.pick|Server data error"});
  EXPECT_EQ(bm()->gameId, "second");
}

// A running session "bg1" with two replies left meets bonus objects that cannot start a bonus: each
// is refused with a log line and leaves the session and the replay stack as they were.
TEST_F(BonusManagerTest, BonusObjectsThatCannotStartABonusChangeNothing) {
  ASSERT_TRUE(bm()->saveBonusInfo(bonusObject(packDetails({pick(1), pick(2)}))));
  // The bonus object has no such key, so a known value is set by hand. A refused save that reset
  // the manager before checking its input would lose it.
  bm()->bonusResult = "0";
  struct Case {
    const char* what;
    Json::Value bonus;
  };
  // Each case starts from a valid "bg2" object with one reply and spoils a single key, so a
  // refusal can have no other cause, and a leak would show as "bg2" or as a different reply count.
  auto with = [](const char* key, Json::Value value) {
    Json::Value b = bonusObject(packDetails({pick(9)}), "bg2");
    // A null value stands for a key that is absent, so the key is removed; other values replace
    // what was there.
    if (value.isNull())
      b.removeMember(key);
    else
      b[key] = value;
    return b;
  };
  // The cases stop at different stages: details empty or absent, base64 that does not decode, text
  // that is not JSON, JSON that is not a list, a required key missing or of the wrong type, and
  // finally a bonus that is no object at all.
  const std::vector<Case> cases = {
      {"empty details", with("details", "")},
      {"no details", with("details", Json::Value())},
      {"details not base64", with("details", "%%%% not base64")},
      {"details base64 of text that is not JSON", with("details", b64("[{\"res\":"))},
      {"details base64 of an object", with("details", b64(R"({"res":"e30="})"))},
      {"details as a number", with("details", 42)},
      {"empty bonusSeq", with("bonusSeq", "")},
      {"no gameId", with("gameId", Json::Value())},
      {"no bonusToken", with("bonusToken", Json::Value())},
      {"bonusBet as an object", with("bonusBet", json(R"({"v":"100"})"))},
      {"a text instead of an object", json(R"("bonus")")},
      {"an array instead of an object", json("[1]")},
      {"null", Json::Value()},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the log line looked for below must come from this refusal and not
    // from the one before.
    logs->clear();
    EXPECT_FALSE(bm()->saveBonusInfo(c.bonus)) << c.what;
    EXPECT_TRUE(logs->contains("BonusManager - ")) << c.what;
    EXPECT_EQ(bm()->gameId, "bg1") << c.what;
    EXPECT_EQ(bm()->bonusToken, "tokbg1") << c.what;
    EXPECT_EQ(bm()->bonusSeq, "0-1-2") << c.what;
    EXPECT_EQ(bm()->selectQuota, 3) << c.what;
    EXPECT_EQ(bm()->bonusResult, "0") << c.what;
    EXPECT_EQ(sm()->cacheResponseCount(), 2u) << c.what;
  }
  for (const std::string& line : logs->lines()) {
    EXPECT_EQ(line.find("tokbg"), std::string::npos) << "no token in the log: " << line;
  }
  // The next request still gets reply 1, so the refusals neither used up nor replaced a recorded
  // reply.
  screen->send("bonus.pick");
  EXPECT_EQ(screen->got, std::vector<std::string>{"200 " + pick(1)});
}

TEST_F(BonusManagerTest,
       KeysThatAreNotCheckedReadAsZeroOrEmptyAndEntriesWithoutARecordedReplyAnswerEmpty) {
  Json::Value b = bonusObject(packDetails({}));
  b.removeMember("selectQuota");
  b.removeMember("gameRoomId");
  b.removeMember("jackpot");
  // An entry without "res", one whose "res" is an object, then a real one.
  b["details"] = b64(R"([{"x":"1"},{"res":{"a":1}},{"res":")" + b64(pick(5)) + R"("}])");
  ASSERT_TRUE(bm()->saveBonusInfo(b));
  EXPECT_EQ(bm()->selectQuota, 0);
  EXPECT_EQ(bm()->gameRoomId, "");
  EXPECT_EQ(bm()->jackpot, "");
  // An entry without a usable "res" keeps its place and answers with status 200 and an empty body.
  // That is why reply 5 comes third and not first.
  for (int i = 0; i < 3; ++i) screen->send("bonus.pick");
  EXPECT_EQ(screen->got, (std::vector<std::string>{"200 ", "200 ", "200 " + pick(5)}));

  b["selectQuota"] = "x";
  b["gameRoomId"] = "12";
  ASSERT_TRUE(bm()->saveBonusInfo(b));
  EXPECT_EQ(bm()->selectQuota, 0);
  EXPECT_EQ(bm()->gameRoomId, "12");
  // The room number goes into the completion path: nothing else is taken for one.
  for (const char* bad : {"../4", "4/x", "1 2", "-3", "4\n"}) {
    b["gameRoomId"] = bad;
    logs->clear();
    // A bad room number does not refuse the bonus: the session starts and the room is left empty.
    // The list tries path parts, a space, a sign and a trailing line break.
    ASSERT_TRUE(bm()->saveBonusInfo(b)) << bad;
    EXPECT_EQ(bm()->gameRoomId, "") << bad;
    EXPECT_TRUE(logs->contains("gameRoomId is not a room number")) << bad;
  }
  // An encoded empty list is valid, unlike an empty details text, and it leaves no replies even
  // though the quota says 9.
  b["selectQuota"] = "9";
  b["details"] = b64("[]");
  ASSERT_TRUE(bm()->saveBonusInfo(b)) << "the number of recorded replies is not checked";
  EXPECT_EQ(bm()->selectQuota, 9);
  EXPECT_EQ(sm()->cacheResponseCount(), 0u);
}

// getBonusPara reads the two fields when it is called, so the test sets them directly and needs no
// session.
TEST_F(BonusManagerTest, BonusParaPutsTheGameIdFirstAndEncodesBothValues) {
  struct Case {
    std::string gameId, token, para;
  };
  // A space becomes %20 and not a plus sign, & and = are escaped so they cannot split the
  // parameters, and a two-byte UTF-8 letter becomes two escapes. An empty value keeps its key.
  for (const Case& c : std::vector<Case>{{"bg9001", "k2x9q7", "gameId=bg9001&bonusToken=k2x9q7"},
                                         {"a b&c=d", "", "gameId=a%20b%26c%3Dd&bonusToken="},
                                         {"", "t+/=", "gameId=&bonusToken=t%2B%2F%3D"},
                                         {"x", "\xc3\xa9", "gameId=x&bonusToken=%C3%A9"}}) {
    bm()->gameId = c.gameId;
    bm()->bonusToken = c.token;
    EXPECT_EQ(bm()->getBonusPara(), c.para);
  }
}

// The worked example of the protocol: game 4's one recorded reply, verbatim.
TEST_F(BonusManagerTest, TheGame4ExampleBonusReplaysItsWheelReplyVerbatim) {
  // The quota here is "0" and the bonus still starts, so a quota of zero is no reason for refusal.
  const Json::Value bonus = json(
      R"({"selectQuota":"0","gameId":"bg9001","gameRoomId":"4","bonusToken":"k2x9q7","bonusBet":"100",
 "bonusSeq":"0-1-2","jackpot":"",
 "details":"W3sicmVzIjoiZXlKemRHRjBkWE1pT2lJeElpd2laWEp5YjNJaU9pSWlMQ0p5WlhOd2IyNXpaU0k2ZXlKemNHbHVVbVZ6ZFd4MElqcGJleUozYUdWbGJDSTZJa3gyTVNJc0luQnZjeUk2SWpNaUxDSjJZV3gxWlNJNklqQWlmU3g3SW5kb1pXVnNJam9pVEhZeUlpd2ljRzl6SWpvaU5pSXNJblpoYkhWbElqb2lNalVpZlN4N0luZG9aV1ZzSWpvaVRIWXpJaXdpY0c5eklqb2lNQ0lzSW5aaGJIVmxJam9pTVRBd0luMWRMQ0owYjNSaGJGZHBiaUk2SWpJMU1EQWlMQ0ppYjI1MWMxSmhibXNpT2lJeUlpd2lZbUZzWVc1alpTSTZJakkxTURBd01DSjlmUT09In1d"})");
  ASSERT_TRUE(bm()->saveBonusInfo(bonus));
  EXPECT_EQ(bm()->getBonusPara(), "gameId=bg9001&bonusToken=k2x9q7");
  screen->send("bonus.spin");
  // Compared as text, so the reply has to come back with its key order and spacing intact, which
  // parsing and writing it again could change.
  EXPECT_EQ(
      screen->got,
      std::vector<std::string>{
          R"(200 {"status":"1","error":"","response":{"spinResult":[{"wheel":"Lv1","pos":"3","value":"0"},{"wheel":"Lv2","pos":"6","value":"25"},{"wheel":"Lv3","pos":"0","value":"100"}],"totalWin":"2500","bonusRank":"2","balance":"250000"}})"});
}

// Bonuses recorded by the local game server, two in a row: each replays its own entries in the
// order the server recorded them, and the second never sees the first's unconsumed ones.
TEST_F(BonusManagerTest, BonusesOfTheLocalGameServerReplayInTheirRecordedOrder) {
  using marq::server::test::LocalServer;
  LocalServer server({}, 77);
  const std::string token = server.login("B1").r()["token"].asString();
  int spins = 0;
  // Scripts the scenario for the player's next spin in the room, makes that spin at the room's
  // smallest bet, and returns the bonus object from the reply. The counter gives each spin its own
  // last argument, "1" and then "2".
  auto win = [&](int room, const std::string& scenario, const Json::Value& params) {
    const marq::server::Room& rm = server.game().catalogue().room(room);
    server.script("B1", "slot.spin", room, scenario, params);
    auto reply = server.spin(room, token, rm.minBet, rm.lines, "", "", "", std::to_string(++spins));
    // EXPECT and not ASSERT, because a fatal gtest check returns without a value and this lambda
    // returns one.
    EXPECT_TRUE(reply.ok()) << reply.body;
    return reply.r()["spinResult"]["special"]["bonus"];
  };
  Json::Value quota(Json::objectValue);
  quota["quota"] = 3;
  const Json::Value first = win(1, "bonus.g1", quota);
  ASSERT_TRUE(bm()->saveBonusInfo(first));
  EXPECT_EQ(bm()->selectQuota, 3);
  EXPECT_EQ(bm()->gameRoomId, "1");
  const std::vector<Json::Value> firstEntries = marq::server::test::decodeDetails(first);
  ASSERT_EQ(firstEntries.size(), 4u) << "three envelope picks and the wheel spin";
  // Two of the four entries are used and two are left on purpose, as the leftovers the second
  // bonus has to drop.
  screen->send("bonus.pick");
  screen->send("bonus.pick");

  Json::Value picks(Json::objectValue);
  picks["picks"] = 3;
  picks["wheelGift"] = true;
  const Json::Value second = win(5, "bonus.g5", picks);
  ASSERT_TRUE(bm()->saveBonusInfo(second));
  const std::vector<Json::Value> secondEntries = marq::server::test::decodeDetails(second);
  ASSERT_EQ(secondEntries.size(), 3u);
  // All three of the second bonus's entries are used, so the extra request after the loop must
  // fail; an answer would have come from the first bonus.
  for (size_t i = 0; i < secondEntries.size(); ++i) screen->send("bonus.pick.spin");
  screen->send("bonus.pick.spin");
  EXPECT_EQ(criticalErrors, std::vector<std::string>{"bonus.pick.spin|Server data error"});

  // Five replies in all: the two taken from the first bonus, then the three of the second.
  std::vector<Json::Value> expected = {firstEntries[0], firstEntries[1]};
  expected.insert(expected.end(), secondEntries.begin(), secondEntries.end());
  ASSERT_EQ(screen->got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(screen->got[i].starts_with("200 "));
    Json::Value replayed;
    // The four characters of "200 " are skipped. Both sides are compared as parsed values, since
    // decodeDetails returns parsed entries and not their text.
    ASSERT_TRUE(JsonReader::parse(screen->got[i].substr(4), replayed)) << screen->got[i];
    EXPECT_EQ(replayed, expected[i]) << "reply " << i;
  }
}

}  // namespace

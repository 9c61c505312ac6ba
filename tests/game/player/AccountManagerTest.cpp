/*
 * Feeds the account manager login replies, whole, partial and malformed, and checks the fields,
 * flags, events and stored settings that result. The common rule is that a key which is absent or
 * of an unusable type leaves the old value alone, so most tests log in first and compare a
 * snapshot afterwards. The manager is one shared object, and the tests use the same pointer
 * throughout, even across a reset. The last test passes an action and its value through the
 * manager from one scene to the next.
 */
#include "player/AccountManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "TestJson.h"
#include "foundation/JsonReader.h"

namespace {

using marq::test::json;

using eng::RefPtr;

// A login reply as the server sends it (the response object is what the handler hands over).
const char* const kLoginReply = R"({"status":"1","error":"","response":{
 "token":"tk7f3a9c2e5b41d0",
 "balance":"250000","stationId":"1001","instId":"A1","name":"Lucky","avatar":"1,3-2,5,2-4,1",
 "level":{"level":"7","exp":"15200","exp_begin":"12000","exp_next":"20000"},
 "booster":{"xpBooster":"50","winBooster":"0"},
 "appInfo":{"latestVersion":"1.2.0","desc":"A new version is available.","forceUpdate":"0","url":"http://x/"},
 "featureGame":"0",
 "event":[{"eventType":"general","text":"Welcome back! Your daily bonus is ready."}],
 "config":{"ssa":"0","ssa_offerwall":"1","revmob":"0","tapjoy_video":"0","tapjoy_offerwall":"0",
   "leadbolt":"1","leadbolt_exit":"0","admob_exit":"0","watch_to_unlock":"1",
   "watch_to_unlock_network":"vungle","crash_report":"1"}}})";

// Everything setAccountInfo may touch, for before/after comparisons.
struct AccountSnapshot {
  std::string balance, level, exp, expBegin, expNext, stationId, instId, name, avatar;
  // Compares all nine texts, so a single changed field fails a test. A field added here must also
  // be added to snapshot().
  bool operator==(const AccountSnapshot&) const = default;
};
// The values are matched to the members by position, and all are strings. A swapped pair would
// still compile, so keep this order equal to the declaration.
AccountSnapshot snapshot(const AccountManager& a) {
  return {a.balance,   a.level,  a.exp,  a.expBegin, a.expNext,
          a.stationId, a.instId, a.name, a.avatar};
}

// The parsed reply is kept per test, so that a test can apply it when it needs to, or not at all.
class AccountManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    account = AccountManager::sharedAccountManager();
    // Only the inner response object is kept; status and error are outside what the manager is
    // given.
    login = JsonReader::member(json(kLoginReply), "response");
  }
  // What the login handler does with the parts this manager reads.
  void applyLogin(const Json::Value& r) {
    // The setters are independent, each with its own part of the reply. The balance is sent twice,
    // once with the account and once alone, as the two ways of updating it must agree.
    EXPECT_TRUE(account->setAccountInfo(r));
    account->updateAccountBalance(JsonReader::text(r, "balance"));
    account->setBoosterInfo(JsonReader::member(r, "booster"));
    account->setAppInfo(JsonReader::member(r, "appInfo"));
    account->setEventInfo(JsonReader::member(r, "event"));
    account->setConfigInfo(JsonReader::member(r, "config"));
  }

  AccountManager* account = nullptr;
  Json::Value login;
};

// Checks the starting values, fills the account and resets it. The pointer is used again after the
// reset, so the reset has to refill the same object and not replace it.
TEST_F(AccountManagerTest, StartsEmptyAndAResetStartsItAgain) {
  EXPECT_EQ(account, AccountManager::sharedAccountManager());
  EXPECT_EQ(snapshot(*account), AccountSnapshot{});
  // This flag starts on, unlike the other flags checked here, so a reset that simply cleared every
  // flag would fail.
  EXPECT_TRUE(account->admobExit);
  EXPECT_FALSE(account->ssa);
  EXPECT_EQ(account->resQuality, 0);
  EXPECT_TRUE(account->allowLocalNotification());
  EXPECT_EQ(account->getCurrGameRoom(), nullptr);
  EXPECT_EQ(account->getEventCount(), 0);

  applyLogin(login);
  account->requestNextAction("lobby", 3);
  account->resQuality = 2;
  eng::resetAllForTests();
  EXPECT_EQ(snapshot(*account), AccountSnapshot{});
  EXPECT_TRUE(account->admobExit);
  EXPECT_FALSE(account->leadbolt);
  EXPECT_EQ(account->nextAction, "");
  EXPECT_EQ(account->resQuality, 0);
  EXPECT_EQ(account->getEventCount(), 0);
}

// Each value in the reply differs from the starting one or from its neighbours, so a key read into
// the wrong field shows up.
TEST_F(AccountManagerTest, LoginReplyFillsTheAccount) {
  applyLogin(login);
  EXPECT_EQ(account->balance, "250000");
  EXPECT_EQ(account->getBalance(), 250000);
  EXPECT_EQ(account->stationId, "1001");
  EXPECT_EQ(account->instId, "A1");
  EXPECT_EQ(account->name, "Lucky");
  EXPECT_EQ(account->getAvatarString(), "1,3-2,5,2-4,1");
  EXPECT_EQ(account->level, "7");
  EXPECT_EQ(account->exp, "15200");
  EXPECT_EQ(account->expBegin, "12000");
  EXPECT_EQ(account->expNext, "20000");
  // The share of the way from exp_begin to exp_next: (15200 - 12000) / (20000 - 12000) = 3200 /
  // 8000 = 0.4.
  EXPECT_FLOAT_EQ(account->getLevelBarPercentage(), 0.4f);
  EXPECT_EQ(account->xpBooster, "50");
  EXPECT_EQ(account->winBooster, "0");
  EXPECT_EQ(account->latestVersion, "1.2.0");
  EXPECT_EQ(account->upgradeDesc, "A new version is available.");
  EXPECT_FALSE(account->forceUpdate);
  EXPECT_EQ(account->upgradeUrl, "http://x/");
  EXPECT_FALSE(account->ssa);
  EXPECT_TRUE(account->ssaOfferwall);
  EXPECT_TRUE(account->leadbolt);
  // The reply's "0" has to switch off a flag that starts on.
  EXPECT_FALSE(account->admobExit);
  EXPECT_TRUE(account->watchToUnlock);
  EXPECT_EQ(account->watchToUnlockNetwork, "vungle");
  EXPECT_TRUE(account->crashReport);
  EXPECT_TRUE(account->isFreeCoinsAvailable());
  ASSERT_EQ(account->getEventCount(), 1);

  // Coin counts beyond 32 bits, and a balance sent as a JSON number, read whole.
  EXPECT_TRUE(account->setAccountInfo(json(R"({"balance":"9000000000123"})")));
  // Far above 2,147,483,647, the largest signed 32-bit value, so a narrower type anywhere on the
  // way would cut it.
  EXPECT_EQ(account->getBalance(), 9000000000123);
  // A JSON number must be stored as plain digits, without exponent or decimals, because the
  // balance is kept as text.
  EXPECT_TRUE(account->setAccountInfo(json(R"({"balance":7500000000})")));
  EXPECT_EQ(account->balance, "7500000000");
  account->updateAccountBalance("12345678901");
  EXPECT_EQ(account->getBalance(), 12345678901);
}

// Each case applies one partial reply and compares the whole snapshot, so it checks both what
// changed and what did not. Only the reply with no members is refused; a reply without a balance
// is still accepted.
TEST_F(AccountManagerTest, RepliesThatLeaveKeysOutKeepWhatWasStored) {
  applyLogin(login);
  struct Case {
    const char* what;
    const char* reply;
    bool accepted;
    AccountSnapshot expected;
  };
  const AccountSnapshot base = snapshot(*account);
  // Builds an expected snapshot from the base plus the named changes, so every field a case does
  // not mention must stay the same.
  auto with = [&](auto change) {
    AccountSnapshot s = base;
    change(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"no members", "{}", false, base},
      {"balance only", R"({"balance":"100"})", true,
       with([](AccountSnapshot& s) { s.balance = "100"; })},
      {"no balance", R"({"stationId":"1001","name":"Lucky"})", true, base},
      {"empty ids and name",
       R"({"balance":"250000","stationId":"","instId":"","name":"","avatar":""})", true, base},
      {"new name", R"({"name":"Mia"})", true, with([](AccountSnapshot& s) { s.name = "Mia"; })},
      {"empty level", R"({"balance":"250000","level":{}})", true, base},
      {"level without bounds", R"({"level":{"level":"8","exp":"20100"}})", true,
       with([](AccountSnapshot& s) {
         s.level = "8";
         s.exp = "20100";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the previous case. It restores just balance, name, level and exp, which are the
    // fields these cases change; a case that alters another field needs it added here, or the next
    // comparison fails.
    account->setAccountInfo(
        json(R"({"balance":"250000","name":"Lucky","level":{"level":"7","exp":"15200"}})"));
    EXPECT_EQ(account->setAccountInfo(json(c.reply)), c.accepted);
    EXPECT_EQ(snapshot(*account), c.expected);
  }
  // The handler's follow-up update with an absent balance is no update.
  account->updateAccountBalance("");
  EXPECT_EQ(account->balance, "250000");
}

// The login is applied once and not repeated between replies, so damage done by one reply also
// fails the ones after it.
TEST_F(AccountManagerTest, MalformedRepliesNeverCrashAndKeepWhatWasStored) {
  applyLogin(login);
  const AccountSnapshot before = snapshot(*account);
  const bool admobExit = account->admobExit, leadbolt = account->leadbolt;
  const std::string latest = account->latestVersion, xp = account->xpBooster;
  const std::vector<std::string> replies = {
      "not json",
      "",
      "[]",
      "[1,2,{\"balance\":\"5\"}]",
      "\"response\"",
      "42",
      "null",
      R"({"status":"1","response":"x"})",
      R"({"balance":{"a":1},"stationId":[1],"name":null,"instId":{},"avatar":[],"level":"x"})",
      R"({"balance":"12abc","level":[1,2]})",
      R"({"balance":"","level":{"level":null,"exp":{},"exp_begin":[],"exp_next":null}})",
      R"({"balance":true})",
      R"({"balance":"-"})",
  };
  for (const std::string& text : replies) {
    SCOPED_TRACE(text);
    // Some of these texts do not parse at all, so they go through the tolerant helper and not
    // through json().
    const Json::Value v = marq::test::jsonOrNull(text);
    // Each reply is offered both whole and as its response member. With
    // {"status":"1","response":"x"}, the setters therefore also get a bare string.
    for (const Json::Value* part : {&v, &JsonReader::member(v, "response")}) {
      // The result is ignored on purpose: what counts is the stored state. Texts such as "12abc"
      // and "-" must be refused as balances although they are strings.
      account->setAccountInfo(*part);
      account->updateAccountBalance(JsonReader::text(*part, "balance"));
      // The level member stands in for the wrong part: depending on the reply it is an object
      // without the expected keys, a string, a list or null.
      account->setAppInfo(JsonReader::member(*part, "level"));
      account->setBoosterInfo(JsonReader::member(*part, "level"));
      account->setConfigInfo(JsonReader::member(*part, "level"));
      account->setEventInfo(*part);
      account->setGameRoomInfo(*part);
    }
    EXPECT_EQ(snapshot(*account), before);
    EXPECT_EQ(account->admobExit, admobExit);
    EXPECT_EQ(account->leadbolt, leadbolt);
    EXPECT_EQ(account->latestVersion, latest);
    EXPECT_EQ(account->xpBooster, xp);
    // The one event is from the login; none of the replies may add to it or clear it.
    EXPECT_EQ(account->getEventCount(), 1);
  }
}

// Only the exact text 1 switches a flag on. In the fourth case "yes" and "01" are present but
// different, so revmob and admobExit go off, while the null ssa counts as absent and keeps its
// false.
TEST_F(AccountManagerTest, ConfigFlagsAreOnExactlyForTheTextOne) {
  struct Case {
    const char* config;
    bool ssa, revmob, admobExit;
  };
  // revmob starts set in every case: a present key overwrites it, an absent one keeps it.
  const std::vector<Case> cases = {
      {R"({"ssa":"1","revmob":"0"})", true, false, true},
      {R"({"admob_exit":"0"})", false, true, false},
      {"{}", false, true, true},
      {R"({"ssa":null,"revmob":"yes","admob_exit":"01"})", false, false, false},
      {R"({"ssa":{"on":"1"},"revmob":["1"]})", false, false, true},
      {R"({"ssa":1})", true, true, true},  // a wrong scalar type still reads as its text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Puts the flags back to their starting values, admobExit on and ssa off, so that no case sees
    // the result of the one before.
    account->init();
    account->revmob = true;
    EXPECT_TRUE(account->setConfigInfo(json(c.config)));
    EXPECT_EQ(account->ssa, c.ssa);
    EXPECT_EQ(account->revmob, c.revmob);
    EXPECT_EQ(account->admobExit, c.admobExit);
  }
  // A null or absent key keeps the flag as it was.
  account->init();
  // This first call gives the second something to keep: afterwards ssa is null and the network key
  // is absent, and both must still hold these values.
  account->setConfigInfo(json(R"({"ssa":"1","watch_to_unlock_network":"net"})"));
  account->setConfigInfo(json(R"({"ssa":null,"revmob":"1"})"));
  EXPECT_TRUE(account->ssa);
  EXPECT_TRUE(account->revmob);
  EXPECT_EQ(account->watchToUnlockNetwork, "net");
}

// Events are popped in the reverse of the order in which the reply lists them, and elements
// without usable content are dropped.
TEST_F(AccountManagerTest, EventsComeOutNewestFirst) {
  std::shared_ptr<marq::test::RecordingHost> host = marq::test::RecordingHost::install();
  EXPECT_TRUE(account->setEventInfo(json(R"([
    {"eventType":"general","text":"A"},
    {"eventType":"levelUp","info":{"newLevel":"5","bonus":"1000","dailyBonus":"200","unlockGameRoomId":"3"}},
    {"eventType":"levelUp","info":{}},
    {"eventType":"levelUp"},
    {"eventType":"levelUp","info":"5 1000"},
    {"eventType":"jackpot","text":"B"},
    7, null, "general"])")));
  // Of nine elements two are kept: the general text and the complete level-up. Level-ups with an
  // empty, absent or non-object info, the jackpot and the three non-objects are skipped.
  ASSERT_EQ(account->getEventCount(), 2);
  // The RefPtr takes a reference of its own, which is why the one from popEvent has to be released
  // separately.
  RefPtr<EventObject> first(account->popEvent());
  first->release();  // popEvent hands over a reference
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, "levelUp");
  // The four info values joined by spaces in a fixed order: newLevel, bonus, dailyBonus,
  // unlockGameRoomId.
  EXPECT_EQ(first->info, "5 1000 200 3");
  RefPtr<EventObject> second(account->popEvent());
  second->release();
  EXPECT_EQ(second->type, "general");
  EXPECT_EQ(second->info, "A");
  // An empty queue gives null.
  EXPECT_EQ(account->popEvent(), nullptr);
  // The level-up above carried no enablePPE, so nothing was reported.
  EXPECT_TRUE(host->calls().empty());

  // The level-up report goes to the host once per element that enables it.
  account->setEventInfo(json(R"([
    {"eventType":"levelUp","info":{"newLevel":"6","bonus":"0","dailyBonus":"0","unlockGameRoomId":"0","enablePPE":"1","keyPPE":"k6"}},
    {"eventType":"levelUp","info":{"newLevel":"7","enablePPE":"0","keyPPE":"k7"}},
    {"eventType":"levelUp","info":{"newLevel":"8","enablePPE":"1","keyPPE":"k8"}}])"));
  using marq::test::HostCall;
  // The reports are sent while the list is read, before any pop, and so in list order: k6, then
  // k8. The k7 element has enablePPE "0" and is left out.
  EXPECT_EQ(host->calls(),
            (std::vector<HostCall>{{"setPPECompleted", {"k6"}}, {"setPPECompleted", {"k8"}}}));
  // Reporting does not affect queueing: all three level-ups are there, the unreported one too.
  EXPECT_EQ(account->getEventCount(), 3);
  EventObject* newest = account->popEvent();
  // Three keys are absent, but their separators remain, so the text is "8" followed by three
  // spaces.
  EXPECT_EQ(newest->info, "8   ");  // absent texts join as empty ones
  newest->release();
}

// Two small calculations on stored texts, each run over a table, and then the rules for appInfo.
TEST_F(AccountManagerTest, LevelBarAndUpgradeOffer) {
  struct Bar {
    const char *exp, *begin, *next;
    float expected;
  };
  // Inside the range the bar is a plain fraction: (150 - 100) / (300 - 100) = 0.25. Outside it is
  // held to 0 or 1, as 350 and 90 show. A range of no width gives 0, and so does a reversed one:
  // 50 between 100 and 0 would work out as 0.5 without that rule.
  for (const Bar& b :
       {Bar{"150", "100", "300", 0.25f}, Bar{"350", "100", "300", 1}, Bar{"90", "100", "300", 0},
        Bar{"100", "300", "300", 0}, Bar{"-5", "0", "100", 0}, Bar{"250", "0", "100", 1},
        Bar{"", "", "", 0}, Bar{"50", "100", "0", 0}}) {
    SCOPED_TRACE(std::string(b.exp) + " " + b.begin + " " + b.next);
    // All three numbers are sent each time. The empty texts follow a case with a full bar and must
    // give 0, so the earlier numbers may not linger.
    account->setAccountInfo(json(std::string(R"({"level":{"level":"1","exp":")") + b.exp +
                                 R"(","exp_begin":")" + b.begin + R"(","exp_next":")" + b.next +
                                 R"("}})"));
    EXPECT_FLOAT_EQ(account->getLevelBarPercentage(), b.expected);
  }

  struct Upgrade {
    const char *current, *latest;
    bool offered;
  };
  // The offer depends on the texts being different, not on which version is higher: 1.1.9 is
  // offered to 1.2.0, and so is 1.2. An empty latest version offers nothing.
  for (const Upgrade& u :
       {Upgrade{"1.2.0", "1.2", true}, Upgrade{"1.2.0", "1.2.0", false},
        Upgrade{"1.2.0", "1.1.9", true}, Upgrade{"1.2.0", "", false}, Upgrade{"", "", false}}) {
    SCOPED_TRACE(std::string(u.current) + " / " + u.latest);
    account->currentAppVersion = u.current;
    account->latestVersion = u.latest;
    EXPECT_EQ(account->isUpgradeAvailable(), u.offered);
  }
  // appInfo: an empty object changes nothing; forceUpdate is on only for "1".
  account->setAppInfo(json(R"({"latestVersion":"2.0","forceUpdate":"1"})"));
  account->setAppInfo(json("{}"));
  EXPECT_EQ(account->latestVersion, "2.0");
  EXPECT_TRUE(account->forceUpdate);
  // The flag was on from the call before, so this shows that a present text other than "1"
  // switches it off.
  account->setAppInfo(json(R"({"forceUpdate":"true"})"));
  EXPECT_FALSE(account->forceUpdate);
}

// The notification choice must outlive the account object, and the facebook state must follow the
// store.
TEST_F(AccountManagerTest, SettingsKeptInTheStore) {
  auto* store = eng::KeyValueStore::shared();
  account->updateLocalNotification(false);
  EXPECT_FALSE(account->allowLocalNotification());
  EXPECT_FALSE(store->getBool("local_notification", true));
  // After the reload and the init below, the false can only have come from what was saved.
  store->reload();  // as a new process would find it
  account->init();
  EXPECT_FALSE(account->allowLocalNotification());

  EXPECT_FALSE(account->isFacebookConnected());
  store->setString("fbId", "1");
  // An id alone is not enough; the token is needed as well.
  EXPECT_FALSE(account->isFacebookConnected());
  store->setString("fbToken", "t");
  // Nothing was called on the account since the token was stored, so the answer is read from the
  // store when asked for.
  EXPECT_TRUE(AccountManager::isFacebookConnected());
}

// A screen that reads the hand-over pair when it enters, as the start and slot scenes do.
class HandOverScene : public eng::Scene {
 public:
  // The fields are set before init and before the scene can enter. The scene only borrows the
  // vector, which must still exist when onEnter runs.
  static HandOverScene* create(std::vector<std::string>* seen, bool clears) {
    auto* s = new HandOverScene();
    s->seen_ = seen;
    s->clears_ = clears;
    s->init();
    return eng::autoreleased(s);
  }
  // Records the pair before clearing it; the other way round, each clearing scene would record an
  // empty action.
  void onEnter() override {
    eng::Scene::onEnter();
    AccountManager* a = AccountManager::sharedAccountManager();
    // Action and value are joined by a space, so a cleared pair reads " 0".
    seen_->push_back(a->nextAction + " " + std::to_string(a->nextActionValue));
    if (clears_) a->requestNextAction("", 0);
  }

 private:
  std::vector<std::string>* seen_ = nullptr;
  bool clears_ = false;
};

// Checks that each scene sees the request made just before it, whether or not the previous scene
// cleared the pair.
TEST_F(AccountManagerTest, NextActionIsHandedToTheSceneThatStartsNext) {
  std::vector<std::string> seen;
  auto* director = eng::Director::shared();
  struct Step {
    const char* action;
    int value;
    bool clears;  // the start and slot scenes clear the pair, the lobby does not
  };
  // Start and slot leave the pair in place, so the requests that follow them must overwrite old
  // values. The last step has value 0, which still has to arrive with its action.
  for (const Step& s : {Step{"start", 4, false}, Step{"lobby", 3, true}, Step{"slot", 5, false},
                        Step{"bonus", 2, true}, Step{"lobby", 0, true}}) {
    // The request must come before the new scene enters, since the pair is read in onEnter.
    account->requestNextAction(s.action, s.value);
    director->replaceScene(HandOverScene::create(&seen, s.clears));
    // The frame lets the director make the change, so the scene has entered before the next
    // request is stored.
    h().stepFrame();
  }
  // One entry for each step, in order: no scene entered twice and none was skipped.
  EXPECT_EQ(seen, (std::vector<std::string>{"start 4", "lobby 3", "slot 5", "bonus 2", "lobby 0"}));
  EXPECT_EQ(account->nextAction, "");
  EXPECT_EQ(account->nextActionValue, 0);
  // Without a new request the next scene sees the cleared pair.
  director->replaceScene(HandOverScene::create(&seen, false));
  h().stepFrame();
  // The last step cleared the pair, and this scene came without a request.
  EXPECT_EQ(seen.back(), " 0");
}

}  // namespace

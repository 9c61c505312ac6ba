// The multi-player event: deadlines counted from the server's own timestamp, the info and result
// replies, and replies the event scene could not play keeping what was stored.
#include <gtest/gtest.h>

#include "Harness.h"
#include "StateReplies.h"
#include "base/Device.h"
#include "player/BigEventManager.h"

namespace {

using state_test::reply;
using state_test::response;
using state_test::timestamp;

// The timestamp is 20 seconds before "tmRegisterComplete", which gives the 20 expected as
// registerTimeLeft. Numbers arrive as text, as in the other replies here.
const char* kEventSpin =
    R"({"status":"1","error":"","timestamp":"1700000200","response":{"balance":"249750","stationId":"1001",)"
    R"("instId":"A1","name":"Lucky","avatar":"1,3-2,5,2-4,1","level":{"level":"7","exp":"15700",)"
    R"("exp_begin":"12000","exp_next":"20000"},"bigEvent":{"bet":"10","line":"25","bigEventType":"1",)"
    R"("bigEventId":"ev3012","bigEventToken":"e0c1d9","tmRegisterComplete":"1700000220"}}})";
// Five keys, and 1700000236 - 1700000221 = 15 seconds to pick. The reply names no event, so it
// applies to the one registered before.
const char* kEventInfo =
    R"({"status":"1","error":"","timestamp":"1700000221","response":{"bigEvent":{"coinPool":"600",)"
    R"("nPlayer":"30","nChoice":"5","tmPickComplete":"1700000236"}}})";

// All tests work on the one shared manager and count on it starting without an event, as the bare
// "id=" in the last test shows.
class BigEventManagerTest : public eng::test::EngineTest {
 protected:
  BigEventManager* m() { return BigEventManager::sharedBigEventManager(); }

  // Registers the example event and takes its info reply, as the event scene would.
  void startEvent() {
    const Json::Value spin = reply(kEventSpin);
    // The event is registered before its info is taken. A failed ASSERT leaves only this helper,
    // not the test that called it, so the caller's own checks would still run.
    ASSERT_TRUE(m()->setBigEventInfo(response(spin, "bigEvent"), timestamp(spin)));
    const Json::Value info = reply(kEventInfo);
    ASSERT_TRUE(m()->updateBigEventInfo(response(info, "bigEvent"), timestamp(info)));
  }
};

TEST_F(BigEventManagerTest, SpinReplyRegistersTheEventWithTimeLeftFromTheServersTimestamp) {
  // The device clock is far away from the server's: it must not matter.
  eng::DeviceClock::setForTests(1900000000);
  // Stands for a pick left over from an earlier event, which registering a new one has to clear.
  m()->myPick = 4;
  const Json::Value spin = reply(kEventSpin);
  ASSERT_TRUE(m()->setBigEventInfo(response(spin, "bigEvent"), timestamp(spin)));
  EXPECT_EQ(m()->registerTimeLeft, 20);
  EXPECT_EQ(m()->bet, 10);
  EXPECT_EQ(m()->line, 25);
  EXPECT_EQ(m()->bigEventType, "1");
  EXPECT_EQ(m()->bigEventId, "ev3012");
  EXPECT_EQ(m()->bigEventToken, "e0c1d9");
  EXPECT_EQ(m()->tmRegisterComplete, 1700000220);
  EXPECT_EQ(m()->myPick, 0) << "a new event starts without a pick";

  // A deadline, the server's timestamp and the time left that should follow from them.
  struct Case {
    const char* deadline;
    int64_t ts;
    int left;
  };
  // Time left is deadline minus timestamp, held within 32 bits: 1700000030 - 1700000000 is 30, and
  // 9999999999999 - 1 is cut to INT32_MAX. A deadline already past is accepted and gives a
  // negative number, so callers must not expect zero as the lowest value.
  for (const Case& c : {Case{"1700000030", 1700000000, 30}, Case{"1700000000", 1700000000, 0},
                        Case{"1699999990", 1700000000, -10}, Case{"9999999999999", 1, INT32_MAX},
                        // Far in the past: the subtraction itself would overflow.
                        Case{"-9223372036854775807", 1700000000, INT32_MIN},
                        Case{"-9223372036854775808", 1, INT32_MIN}}) {
    // Only the deadline is changed on a copy of the event, so the id and the other fields stay
    // usable in every case.
    Json::Value event = response(spin, "bigEvent");
    event["tmRegisterComplete"] = c.deadline;
    ASSERT_TRUE(m()->setBigEventInfo(event, c.ts));
    EXPECT_EQ(m()->registerTimeLeft, c.left) << c.deadline;
  }
}

TEST_F(BigEventManagerTest, InfoReplyStoresPoolKeysAndPickTimeLeft) {
  startEvent();
  EXPECT_EQ(m()->coinPool, 600);
  EXPECT_EQ(m()->nPlayer, 30);
  EXPECT_EQ(m()->nChoice, 5);
  EXPECT_EQ(m()->tmPickComplete, 1700000236);
  EXPECT_EQ(m()->pickTimeLeft, 15);

  // A later info reply that leaves the pool and the players out keeps them.
  const Json::Value partial = reply(
      R"({"status":"1","timestamp":"1700000230","response":{"bigEvent":{"nChoice":"9","tmPickComplete":"1700000236"}}})");
  // The key count and the deadline are needed in each info reply, while the pool and the player
  // count may be absent. The time left is worked out again from the new timestamp: 236 - 230 = 6.
  ASSERT_TRUE(m()->updateBigEventInfo(response(partial, "bigEvent"), timestamp(partial)));
  EXPECT_EQ(m()->coinPool, 600);
  EXPECT_EQ(m()->nPlayer, 30);
  EXPECT_EQ(m()->nChoice, 9);
  EXPECT_EQ(m()->pickTimeLeft, 6);

  // A pick deadline far in the past is past, however far.
  Json::Value past = response(partial, "bigEvent");
  past["tmPickComplete"] = "-9223372036854775807";
  // The timestamp is given directly here. The difference is far below the 32-bit range and ends at
  // its lowest value, not at a wrapped positive one.
  ASSERT_TRUE(m()->updateBigEventInfo(past, 1700000230));
  EXPECT_EQ(m()->pickTimeLeft, INT32_MIN);
}

TEST_F(BigEventManagerTest, UnusableRepliesChangeNothing) {
  // Stores pool 600, five keys and 15 seconds, the values that every refused reply below must
  // leave in place.
  startEvent();
  // In turn: text that is not JSON, an empty event, an event that is not an object, 7 keys, a key
  // count that is no number, no deadline and no timestamp. Where a pool is given it is 1, so
  // storing even part of a refused reply would show up against the 600.
  const char* badInfo[] = {
      "not json at all",
      R"({"status":"1","timestamp":"1700000221","response":{"bigEvent":{}}})",
      R"({"status":"1","timestamp":"1700000221","response":{"bigEvent":"1"}})",
      R"({"status":"1","timestamp":"1700000221","response":{"bigEvent":{"coinPool":"1","nChoice":"7","tmPickComplete":"1700000299"}}})",
      R"({"status":"1","timestamp":"1700000221","response":{"bigEvent":{"coinPool":"1","nChoice":"many","tmPickComplete":"1700000299"}}})",
      R"({"status":"1","timestamp":"1700000221","response":{"bigEvent":{"coinPool":"1","nChoice":"5"}}})",
      R"({"status":"1","response":{"bigEvent":{"coinPool":"1","nChoice":"5","tmPickComplete":"1700000299"}}})",
  };
  for (const char* text : badInfo) {
    const Json::Value info = reply(text);
    EXPECT_FALSE(m()->updateBigEventInfo(response(info, "bigEvent"), timestamp(info))) << text;
    EXPECT_EQ(m()->coinPool, 600) << text;
    EXPECT_EQ(m()->nChoice, 5) << text;
    EXPECT_EQ(m()->pickTimeLeft, 15) << text;
  }
  // Each lacks something a registration needs: everything, the id, the deadline or the timestamp.
  // The bet of 5 would show up against the stored 10.
  const char* badSpin[] = {
      R"({"status":"1","timestamp":"1700000300","response":{"bigEvent":{}}})",
      R"({"status":"1","timestamp":"1700000300","response":{"bigEvent":{"bet":"5","tmRegisterComplete":"1700000320"}}})",
      R"({"status":"1","timestamp":"1700000300","response":{"bigEvent":{"bigEventId":"ev9","bet":"5"}}})",
      R"({"status":"1","response":{"bigEvent":{"bigEventId":"ev9","tmRegisterComplete":"1700000320"}}})",
  };
  // Set after startEvent(), because a successful registration clears the pick. A refused one must
  // leave it alone.
  m()->myPick = 3;
  for (const char* text : badSpin) {
    const Json::Value spin = reply(text);
    EXPECT_FALSE(m()->setBigEventInfo(response(spin, "bigEvent"), timestamp(spin))) << text;
    EXPECT_EQ(m()->bigEventId, "ev3012") << text;
    EXPECT_EQ(m()->bet, 10) << text;
    EXPECT_EQ(m()->registerTimeLeft, 20) << text;
    EXPECT_EQ(m()->myPick, 3) << text;
  }
  EXPECT_TRUE(logs->contains("event reply without id, deadline or timestamp ignored"));
  EXPECT_TRUE(logs->contains("info of event ev3012 with 7 keys ignored"));
}

TEST_F(BigEventManagerTest, ResultTellsWhetherThePickAndPoolWereConfirmed) {
  startEvent();
  // A result is confirmed only when its pick equals myPick and its pool equals the one from the
  // info reply. A pool of 601 fails against 600, and pick 3 fails when myPick is 2.
  struct Case {
    int myPick;
    const char* pick;
    const char* pool;
    bool confirmed;
  };
  for (const Case& c :
       {Case{3, "3", "600", true}, Case{3, "3", "601", false}, Case{2, "3", "600", false},
        Case{0, "0", "600", true}, Case{0, "", "600", true}}) {
    m()->myPick = c.myPick;
    Json::Value event =
        response(reply(R"({"status":"1","response":{"balance":"250750","bigEvent":{"answer":"3",)"
                       R"("answerSeq":"523","coinPool":"600","nWinner":"6","pick":"3",)"
                       R"("totalWin":"1000","winPay":"100"}}})"),
                 "bigEvent");
    event["pick"] = c.pick;
    event["coinPool"] = c.pool;
    // False does not mean here that the result was dropped. The checks below hold in every case,
    // so an unconfirmed result is still stored.
    EXPECT_EQ(m()->updateBigEventResult(event), c.confirmed)
        << c.myPick << " " << c.pick << " " << c.pool;
    EXPECT_TRUE(m()->hasResult());
    EXPECT_EQ(m()->coinPool, 600) << "the info reply's pool is never overwritten";
    EXPECT_EQ(m()->answer, 3);
    EXPECT_EQ(m()->answerSeq, "523");
    EXPECT_EQ(m()->nWinner, 6);
    EXPECT_EQ(m()->winPay, 100);
    // The total win is kept as the text the server sent, while the pay per win is a number.
    EXPECT_EQ(m()->totalWin, "1000");
  }

  // A result without its own pays reads as none, never as the previous event's.
  EXPECT_FALSE(m()->updateBigEventResult(
      response(reply(R"({"response":{"bigEvent":{"answer":"2","answerSeq":"12"}}})"), "bigEvent")))
      << "no pool: not the info reply's";
  // The answer is stored although the call returned false. The last round of the loop left 6
  // winners, a pay of 100 and a total of 1000, so the empty values below show that absent fields
  // are reset.
  EXPECT_EQ(m()->answer, 2);
  EXPECT_EQ(m()->totalWin, "");
  EXPECT_EQ(m()->winPay, 0);
  EXPECT_EQ(m()->nWinner, 0);

  // A long sequence is kept whole.
  EXPECT_FALSE(m()->updateBigEventResult(
      response(reply(R"({"response":{"bigEvent":{"answer":"5","answerSeq":"1234123412341235"}}})"),
               "bigEvent")));
  // The sixteen digits are compared as text, since they would not fit a 32-bit number. The last
  // digit, 5, matches the answer.
  EXPECT_EQ(m()->answerSeq, "1234123412341235");
}

TEST_F(BigEventManagerTest, ResultNamingKeysTheEventDoesNotShowIsNotStored) {
  startEvent();  // five keys
  m()->myPick = 2;
  // A good result that the refused ones must leave untouched: "512" uses only keys 1 to 5 and ends
  // in the answer, 2.
  ASSERT_TRUE(m()->updateBigEventResult(response(
      reply(
          R"({"response":{"bigEvent":{"answer":"2","answerSeq":"512","coinPool":"600","pick":"2","totalWin":"500"}}})"),
      "bigEvent")));
  // With five keys, answers 0 and 6 are out of range. "5x3" is not all digits, "512" ends in 2
  // although the answer is 3, and "73" ends correctly but passes over key 7, which does not exist.
  // Each repeats the right pick and pool, so only the answer or its sequence can be the cause of
  // the refusal.
  const char* bad[] = {
      "{broken",
      R"({"response":{"bigEvent":{}}})",
      R"({"response":{"bigEvent":{"answer":"0","answerSeq":"120","pick":"2","coinPool":"600"}}})",
      R"({"response":{"bigEvent":{"answer":"6","answerSeq":"56","pick":"2","coinPool":"600"}}})",
      R"({"response":{"bigEvent":{"answer":"3","answerSeq":"5x3","pick":"2","coinPool":"600"}}})",
      R"({"response":{"bigEvent":{"answer":"3","answerSeq":"512","pick":"2","coinPool":"600"}}})",
      R"({"response":{"bigEvent":{"answer":"3","answerSeq":"73","pick":"2","coinPool":"600"}}})",
      R"({"response":{"bigEvent":{"answer":"3","answerSeq":"","pick":"2","coinPool":"600"}}})",
  };
  for (const char* text : bad) {
    // False here goes with unchanged fields, unlike an unconfirmed result. The return value alone
    // does not tell the two apart.
    EXPECT_FALSE(m()->updateBigEventResult(response(reply(text), "bigEvent"))) << text;
    EXPECT_EQ(m()->answer, 2) << text;
    EXPECT_EQ(m()->answerSeq, "512") << text;
    EXPECT_EQ(m()->totalWin, "500") << text;
  }
  // The next event starts without a result, so a data-error reply cannot replay the old one.
  const Json::Value spin = reply(kEventSpin);
  // This is the same event id as before, so registering clears the old result even when the id
  // does not change.
  ASSERT_TRUE(m()->setBigEventInfo(response(spin, "bigEvent"), timestamp(spin)));
  EXPECT_FALSE(m()->hasResult());
  // Nor can the slot scene log the old event's win for it.
  EXPECT_EQ(m()->totalWin, "");
  EXPECT_EQ(m()->answerSeq, "");
  // Zero can stand for no answer because the keys count from 1.
  EXPECT_EQ(m()->answer, 0);
}

TEST_F(BigEventManagerTest, RequestParameterCarriesOnlyTheEncodedEventId) {
  // Before any event is registered the parameter is still well formed, with nothing after the
  // equals sign.
  EXPECT_EQ(m()->getBigEventPara(), "id=");
  Json::Value event = response(reply(kEventSpin), "bigEvent");
  // A space, "&" and "=" are the characters that would break a query string or start a second
  // parameter. Encoded they become %20, %26 and %3D, so the whole text stays the value of "id".
  event["bigEventId"] = "ev 30&t=1";
  ASSERT_TRUE(m()->setBigEventInfo(event, 1700000200));
  EXPECT_EQ(m()->getBigEventPara(), "id=ev%2030%26t%3D1");
  // This is the token from the spin reply, which the manager stores but must not put into this
  // parameter.
  EXPECT_EQ(m()->getBigEventPara().find("e0c1d9"), std::string::npos);
}

}  // namespace

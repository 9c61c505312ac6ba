// The ticker queue: order of player and system messages, the read position sent back to the server,
// malformed "message" objects, and the bound on waiting messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "StateReplies.h"
#include "player/MessageManager.h"

namespace {

using state_test::reply;
using state_test::response;

// The ids rise from 41 to 43, so the last one becomes the read position. The per cent sign in the
// first text has to come through unchanged.
const char* kLoginWithThree =
    R"({"status":"1","error":"","response":{"message":{"msgRequestTS":"1700000100457","data":[)"
    R"({"msgId":"41","stationId":"1002","gameRoomId":"7","text":"Big win 100% fun","avatar":"2,1-1,3"},)"
    R"({"msgId":"42","stationId":"0","gameRoomId":"0","text":"Welcome all","avatar":""},)"
    R"({"msgId":"43","stationId":"1003","gameRoomId":"12","text":"third","avatar":"1,4"}]}}})";

class MessageManagerTest : public eng::test::EngineTest {
 protected:
  MessageManager* m() { return MessageManager::sharedMessageManager(); }

  // Pops every waiting message, as the ticker would, and gives their texts in order.
  std::vector<std::string> drain() {
    std::vector<std::string> texts;
    // popMessage hands its reference to the caller, so each message is released once its text is
    // copied. Null means that the queue is empty and ends the loop.
    while (MessageObject* item = m()->popMessage()) {
      texts.push_back(item->text);
      item->release();
    }
    return texts;
  }
};

// The read position is the id of the newest message plus the time of the reply. getRequestPara
// sends both back, and both are empty until a first reply has been taken.
TEST_F(MessageManagerTest, MessagesQueueOldestFirstAndMoveTheReadPosition) {
  EXPECT_EQ(m()->getRequestPara(), "&lastMsgId=&lastMsgRequestTS=");
  EXPECT_EQ(m()->popMessage(), nullptr);

  ASSERT_TRUE(m()->setMessageInfo(response(reply(kLoginWithThree), "message")));
  EXPECT_EQ(m()->lastMsgId, "43");
  EXPECT_EQ(m()->lastMsgRequestTS, "1700000100457");
  EXPECT_EQ(m()->getRequestPara(), "&lastMsgId=43&lastMsgRequestTS=1700000100457");
  ASSERT_EQ(m()->messages->count(), 3u);

  MessageObject* first = m()->popMessage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, MessageManager::kPlayerMessage);
  EXPECT_EQ(first->stationId, 1002);
  EXPECT_EQ(first->gameRoomId, 7);
  EXPECT_EQ(first->text, "Big win 100% fun");
  EXPECT_EQ(first->avatar, "2,1-1,3");
  // The caller owns what it popped: it outlives the frame's pool until released.
  h().stepFrame();
  EXPECT_EQ(first->refCount(), 1);
  first->release();
  EXPECT_EQ(drain(), (std::vector<std::string>{"Welcome all", "third"}));

  // Nothing new: only the request time moves.
  ASSERT_TRUE(m()->setMessageInfo(response(
      reply(R"({"status":"1","response":{"message":{"msgRequestTS":"1700000200001","data":[]}}})"),
      "message")));
  EXPECT_EQ(m()->lastMsgId, "43");
  EXPECT_EQ(m()->lastMsgRequestTS, "1700000200001");
  EXPECT_EQ(m()->messages->count(), 0u);
}

// Each system message goes to the very front, so of two the later comes out first: room 8, room 7,
// then the three player messages in their own order.
TEST_F(MessageManagerTest, SystemMessagesGoInFrontOfWaitingOnes) {
  ASSERT_TRUE(m()->setMessageInfo(response(reply(kLoginWithThree), "message")));
  ASSERT_TRUE(m()->setSystemMessage("Welcome to room 7"));
  ASSERT_TRUE(m()->setSystemMessage("Welcome to room 8"));
  MessageObject* front = m()->popMessage();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->type, MessageManager::kSystemMessage);
  // A system message has no sender, so its station is 0 and its avatar empty.
  EXPECT_EQ(front->stationId, 0);
  EXPECT_EQ(front->avatar, "");
  EXPECT_EQ(front->text, "Welcome to room 8");
  front->release();
  EXPECT_EQ(drain(), (std::vector<std::string>{"Welcome to room 7", "Big win 100% fun",
                                               "Welcome all", "third"}));
}

// Damage is met at two levels. A "message" that is missing, empty or no object is refused whole
// and changes nothing; an object with wrong parts inside is accepted and read as far as it makes
// sense.
TEST_F(MessageManagerTest, MalformedMessageObjectsNeverCrashAndKeepTheReadPosition) {
  ASSERT_TRUE(m()->setMessageInfo(response(reply(kLoginWithThree), "message")));
  // Emptying the queue does not move the read position, so 43 is what the refused replies below
  // must leave in place.
  drain();
  for (const char* text :
       {"not json", R"({"response":{"message":{}}})", R"({"response":{"message":[]}})",
        R"({"response":{"message":"hello"}})", R"({"response":{}})"}) {
    EXPECT_FALSE(m()->setMessageInfo(response(reply(text), "message"))) << text;
  }
  EXPECT_EQ(m()->getRequestPara(), "&lastMsgId=43&lastMsgRequestTS=1700000100457");

  // Wrong kinds inside: a "data" that is no array, elements that are no objects, a last element
  // without an id, numbers where texts belong.
  ASSERT_TRUE(m()->setMessageInfo(reply(R"({"msgRequestTS":{},"data":{"msgId":"99"}})")));
  ASSERT_TRUE(m()->setMessageInfo(reply(
      R"({"msgRequestTS":1700000300000,"data":["x",7,null,{"msgId":"50","stationId":12,"text":5},{"text":"no id"}]})")));
  // The last element decides, and it has no id, so the position stays at 43 and does not fall back
  // to the 50 before it. The 99 of the call before was not taken either, as its "data" is no
  // array.
  EXPECT_EQ(m()->lastMsgId, "43");
  EXPECT_EQ(m()->lastMsgRequestTS, "1700000300000");
  // Of the five elements the text, the number and the null are dropped. The object without an id
  // still queues, since it has a text to show.
  ASSERT_EQ(m()->messages->count(), 2u);
  // Numbers and texts are read alike: the station is a number here and a text in the login reply,
  // and the text 5 becomes "5".
  EXPECT_EQ(m()->messages->at(0)->stationId, 12);
  EXPECT_EQ(m()->messages->at(0)->text, "5");
  EXPECT_EQ(drain(), (std::vector<std::string>{"5", "no id"}));

  // Values with separators are encoded so they cannot add parameters of their own.
  ASSERT_TRUE(
      m()->setMessageInfo(reply(R"({"msgRequestTS":"1&token=x","data":[{"msgId":"7 8"}]})")));
  // The space becomes %20, the ampersand %26 and the equals sign %3D, so the string still holds
  // exactly two parameters.
  EXPECT_EQ(m()->getRequestPara(), "&lastMsgId=7%208&lastMsgRequestTS=1%26token%3Dx");
}

// The bound counts player messages only, so the system message stays although it is the oldest one
// waiting.
TEST_F(MessageManagerTest, WaitingPlayerMessagesAreBoundedOldestGivingWay) {
  ASSERT_TRUE(m()->setSystemMessage("welcome"));
  Json::Value message(Json::objectValue);
  message["msgRequestTS"] = "1";
  for (int i = 1; i <= 105; ++i) {
    Json::Value entry(Json::objectValue);
    entry["msgId"] = std::to_string(i);
    entry["text"] = "m" + std::to_string(i);
    // The first use of "data" creates it as null, and append turns it into an array.
    message["data"].append(entry);
  }
  ASSERT_TRUE(m()->setMessageInfo(message));
  // The position follows the last message received, even though older ones of the same reply were
  // dropped.
  EXPECT_EQ(m()->lastMsgId, "105");
  ASSERT_EQ(m()->messages->count(), MessageManager::kMaxQueued + 1);
  const std::vector<std::string> texts = drain();
  EXPECT_EQ(texts.front(), "welcome");
  // Of 105 messages the first five give way, which leaves m6 to m105, 100 in all, behind the
  // welcome.
  EXPECT_EQ(texts[1], "m6");
  EXPECT_EQ(texts.back(), "m105");
  EXPECT_TRUE(logs->contains("ticker messages waiting; the oldest give way"));
}

}  // namespace

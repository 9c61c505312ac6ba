/*
 * Feeds the pay table manager the two parts of a room-info reply, the reel strips and the symbol
 * pays, and checks what it stores, what it reads as empty and what it refuses. The manager is a
 * singleton, so within a test each call acts on what the one before left, which is how a replaced
 * table is told from a kept one. Rows are looked up by position, so a damaged row has to keep its
 * place. The fixed replies are followed by a pass over the replies of the local game server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"
#include "TestJson.h"
#include "foundation/JsonReader.h"
#include "player/PayTableManager.h"

namespace {

using marq::test::json;

using Pays = std::array<int32_t, 5>;

// The room-info reply of room 10 as the server sends it.
const char* const kRoomInfoReply = R"({"status":"1","error":"","response":{
 "balance":"250000","stationId":"1001",
 "reelInfo":["123456789WBS","1234567889WBS","123456789WBS","1234567789WBS","123456789WBS"],
 "payTableInfo":{
  "desc1":"Wild substitutes for all symbols except Scatter and Bonus.",
  "desc2":"3 or more Scatters award 10 free spins.",
  "desc3":"3 Bonus symbols on reels 1, 3 and 5 open the gem board.",
  "desc4":"All wins pay left to right on active paylines, times the bet per line.",
  "payTable":[
   {"sym":"1","pay":[0,0,5,10,25]},{"sym":"2","pay":[0,0,5,15,30]},{"sym":"3","pay":[0,0,10,20,40]},
   {"sym":"4","pay":[0,0,10,25,50]},{"sym":"5","pay":[0,0,15,30,75]},{"sym":"6","pay":[0,0,20,40,100]},
   {"sym":"7","pay":[0,0,25,50,150]},{"sym":"8","pay":[0,2,30,100,250]},{"sym":"9","pay":[0,5,50,200,500]},
   {"sym":"W","pay":[0,10,100,500,2000]},{"sym":"B","pay":[0,0,0,0,0]},{"sym":"S","pay":[0,0,2,10,50]}]},
 "pending":{"scatter":{}}}})";

// Hands a reply's parts over as the room-info handler does.
void applyRoomInfo(const std::string& reply) {
  // The result of the parse is not looked at. After text that is no JSON both parts come out
  // empty, so nothing is handed over.
  Json::Value root;
  (void)JsonReader::parse(reply, root);
  const Json::Value& response = JsonReader::member(root, "response");
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  // A part that is absent or empty is skipped here, and the manager keeps the one it had.
  if (!JsonReader::isEmpty(JsonReader::member(response, "reelInfo")))
    table->initReelInfo(JsonReader::member(response, "reelInfo"));
  if (!JsonReader::isEmpty(JsonReader::member(response, "payTableInfo"))) {
    table->initSymPayInfo(JsonReader::member(response, "payTableInfo"));
  }
}

// Returns a copy, so a later change to the table does not alter strips already taken.
std::vector<std::string> reels() {
  const auto& r = PayTableManager::sharedPayTableManager()->reels;
  return {r.begin(), r.end()};
}

class PayTableManagerTest : public eng::test::EngineTest {};

TEST_F(PayTableManagerTest, RoomInfoReplyFillsTheTableByPosition) {
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  EXPECT_EQ(table, PayTableManager::sharedPayTableManager());
  EXPECT_EQ(table->symPays->count(), 0u);
  EXPECT_EQ(reels(), std::vector<std::string>(5, ""));

  applyRoomInfo(kRoomInfoReply);
  EXPECT_EQ(table->desc1, "Wild substitutes for all symbols except Scatter and Bonus.");
  EXPECT_EQ(table->desc2, "3 or more Scatters award 10 free spins.");
  EXPECT_EQ(table->desc3, "3 Bonus symbols on reels 1, 3 and 5 open the gem board.");
  EXPECT_EQ(table->desc4, "All wins pay left to right on active paylines, times the bet per line.");
  ASSERT_EQ(table->symPays->count(), 12u);
  // The symbol expected in each row: "1" to "9" in rows 0 to 8, W in 9, B in 10 and S in 11. So
  // kWildRow has to be 9 and kScatterRow 11 for the pays below to match.
  const std::string order = "123456789WBS";
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(table->getSymPay(i)->sym, order[static_cast<size_t>(i)]) << i;
  // The index is the number of equal symbols less one: symbol 8 pays 2 for two of them and 250 for
  // five.
  EXPECT_EQ(table->getSymPay(7)->pay, (Pays{0, 2, 30, 100, 250}));
  EXPECT_EQ(table->getSymPay(PayTableManager::kWildRow)->pay, (Pays{0, 10, 100, 500, 2000}));
  EXPECT_EQ(table->getSymPay(PayTableManager::kScatterRow)->pay, (Pays{0, 0, 2, 10, 50}));
  // A row past the end or below 0 gives null, so callers can ask without checking the count.
  EXPECT_EQ(table->getSymPay(12), nullptr);
  EXPECT_EQ(table->getSymPay(-1), nullptr);
  EXPECT_EQ(reels(), (std::vector<std::string>{"123456789WBS", "1234567889WBS", "123456789WBS",
                                               "1234567789WBS", "123456789WBS"}));

  // The reset empties the manager but keeps the object, so the pointer taken at the start still
  // serves.
  eng::resetAllForTests();
  EXPECT_EQ(table->symPays->count(), 0u);
  EXPECT_TRUE(table->desc1.empty());
  EXPECT_EQ(reels(), std::vector<std::string>(5, ""));
}

TEST_F(PayTableManagerTest, HelpLinesRunFromFiveSymbolsDownAndSkipZeroPays) {
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  ASSERT_TRUE(table->initSymPayInfo(json(R"({"payTable":[
      {"sym":"W","pay":[0,0,5,20,100]},{"sym":"9","pay":[1,0,0,0,7]},{"sym":"B","pay":[0,0,0,0,0]}]})")));
  using Lines = std::vector<std::pair<int, int32_t>>;
  // Each line pairs a count with its pay. For symbol 9 the pays [1,0,0,0,7] give {5,7} and {1,1},
  // and the three zeros between them leave no line.
  EXPECT_EQ(table->getSymPay(0)->nonZeroPaysFromFive(), (Lines{{5, 100}, {4, 20}, {3, 5}}));
  EXPECT_EQ(table->getSymPay(1)->nonZeroPaysFromFive(), (Lines{{5, 7}, {1, 1}}));
  EXPECT_TRUE(table->getSymPay(2)->nonZeroPaysFromFive().empty());
}

// A table is replaced whole. Descriptions the new one does not send become empty, so no text of
// the previous room stays beside the new pays.
TEST_F(PayTableManagerTest, ASecondTableReplacesEveryRowAndDescription) {
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  applyRoomInfo(kRoomInfoReply);
  ASSERT_TRUE(table->initSymPayInfo(json(R"({"desc2":"Free Spins","payTable":[
      {"sym":"3","pay":[0,0,1,2,3]},{"sym":"4","pay":[0,0,4,5,6]}]})")));
  EXPECT_TRUE(table->desc1.empty());
  EXPECT_EQ(table->desc2, "Free Spins");
  EXPECT_TRUE(table->desc4.empty());
  ASSERT_EQ(table->symPays->count(), 2u);
  EXPECT_EQ(table->getSymPay(0)->sym, '3');
  EXPECT_EQ(table->getSymPay(1)->pay, (Pays{0, 0, 4, 5, 6}));
  EXPECT_EQ(table->getSymPay(2), nullptr);  // the previous room's rows are gone, not merged
}

// One row as sent and what it must read as; sym is 0 where no usable symbol is found.
struct RowCase {
  const char* row;
  char sym;
  Pays pay;
};

// The rows go into one table together, so each check also shows that the malformed rows before it
// were not dropped.
TEST_F(PayTableManagerTest, MalformedRowsReadAsZeroAndKeepTheirPlace) {
  // The first character decides the symbol, so "Scatter" reads as S, while X and % are no reel
  // symbols and give 0. Pays are read one by one: "5" gives 5 and 7.9 gives 7, while "x", null and
  // {} give 0. Numbers beyond 32 bits stop at the nearest limit, and -3 is kept as it is.
  const RowCase cases[] = {
      {R"({"sym":"W","pay":[0,0,5]})", 'W', {0, 0, 5, 0, 0}},    // fewer than five pays
      {R"({"sym":"","pay":[1,2,3,4,5]})", 0, {1, 2, 3, 4, 5}},   // empty symbol
      {R"({"pay":[1,2,3,4,5,6,7]})", 0, {1, 2, 3, 4, 5}},        // no symbol, extra pays
      {R"({"sym":"X","pay":[1,1,1,1,1]})", 0, {1, 1, 1, 1, 1}},  // not a reel symbol
      {R"({"sym":"%s/..","pay":[0,0,0,0,1]})", 0, {0, 0, 0, 0, 1}},
      {R"({"sym":"Scatter","pay":["5","x",null,{},7.9]})", 'S', {5, 0, 0, 0, 7}},
      {R"({"sym":7,"pay":"12345"})", '7', {0, 0, 0, 0, 0}},  // a number; pays not an array
      {R"({"sym":["W"],"pay":{"0":5}})", 0, {0, 0, 0, 0, 0}},
      {R"(42)", 0, {0, 0, 0, 0, 0}},  // not an object
      {R"({"sym":"1","pay":[99999999999,-99999999999,-3,0,0]})",
       '1',
       {INT32_MAX, INT32_MIN, -3, 0, 0}},
  };
  std::string rows;
  for (const RowCase& c : cases) rows += std::string(rows.empty() ? "" : ",") + c.row;
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  ASSERT_TRUE(table->initSymPayInfo(json(R"({"desc1":17,"payTable":[)" + rows + "]}")));
  EXPECT_EQ(table->desc1, "17");
  ASSERT_EQ(table->symPays->count(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].row);
    EXPECT_EQ(table->getSymPay(static_cast<int>(i))->sym, cases[i].sym);
    EXPECT_EQ(table->getSymPay(static_cast<int>(i))->pay, cases[i].pay);
  }
}

// A value that is no object is refused with false and changes nothing. That differs from an object
// with a bad "payTable", which is accepted and replaces the table.
TEST_F(PayTableManagerTest, TablesThatAreNotObjectsKeepWhatWasStored) {
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  applyRoomInfo(kRoomInfoReply);
  for (const char* bad : {R"("x")", "[1,2]", "null", "7"}) {
    EXPECT_FALSE(table->initSymPayInfo(json(bad))) << bad;
  }
  // An array has no members, so the lookup gives a value that is refused like the others.
  EXPECT_FALSE(table->initSymPayInfo(JsonReader::member(json("[]"), "payTableInfo")));
  EXPECT_TRUE(logs->contains("the pay table is not an object"));
  EXPECT_EQ(table->symPays->count(), 12u);
  EXPECT_EQ(table->desc3, "3 Bonus symbols on reels 1, 3 and 5 open the gem board.");

  // A "payTable" that is not an array is this room's table with no rows.
  ASSERT_TRUE(table->initSymPayInfo(json(R"({"desc4":"t","payTable":{"sym":"1"}})")));
  EXPECT_EQ(table->symPays->count(), 0u);
  EXPECT_EQ(table->desc4, "t");
}

TEST_F(PayTableManagerTest, ReplyThatIsNotJsonChangesNothing) {
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  applyRoomInfo(kRoomInfoReply);
  // The text breaks off inside the pay table, so what could be read up to there must not be
  // applied either.
  applyRoomInfo(R"({"status":"1","response":{"payTableInfo":{"payTable":[)");  // cut short
  applyRoomInfo("<html>502</html>");
  EXPECT_EQ(table->symPays->count(), 12u);
  EXPECT_EQ(reels()[1], "1234567889WBS");
}

// expected lists all five strips, including those the array does not reach.
struct StripCase {
  const char* reelInfo;
  std::vector<std::string> expected;
};

// Element i goes to strip i. A short array leaves the later strips alone, and elements after the
// fifth are ignored.
TEST_F(PayTableManagerTest, StripsReplaceOnlyWhatTheArrayReaches) {
  const std::vector<std::string> before = {"11111", "22222", "33333", "44444", "55555"};
  // One wrong character empties the whole strip, as in "a1" or "12x". The number 123 is taken as
  // the text "123", but 9.5 and true are not strips. W, B and S alone do not make a strip, while
  // "WB1" passes because of its 1.
  const StripCase cases[] = {
      {R"(["123","W9","SB1"])", {"123", "W9", "SB1", "44444", "55555"}},
      {R"(["a1","b1","c1","d1","e1","f1","g1"])", {"", "", "", "", ""}},
      {R"(["7","7","7","7","7","8","9"])", {"7", "7", "7", "7", "7"}},
      {R"(["","12"])", {"", "12", "33333", "44444", "55555"}},
      // Anything but reel symbols reads as an empty strip, which the reel replaces by its own.
      {R"(["12x","../1",{"a":1},["1"],null])", {"", "", "", "", ""}},
      {R"([123, 9.5, true])", {"123", "", "", "44444", "55555"}},
      {R"(["WBS","W","SSSS","WB1"])", {"", "", "", "WB1", "55555"}},  // no plain face to start on
      {R"([])", {"11111", "22222", "33333", "44444", "55555"}},
  };
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.reelInfo);
    // Reset for each case, as strips set by the case before would otherwise show wherever this
    // array does not reach.
    std::copy(before.begin(), before.end(), table->reels.begin());
    // True means that the value was an array. It is returned for an empty one too, and when every
    // strip in it is unusable.
    EXPECT_TRUE(table->initReelInfo(json(c.reelInfo)));
    EXPECT_EQ(reels(), c.expected);
  }
  // A value that is no array is refused as a whole, even the text "123456789WBS", which would be a
  // good strip inside an array.
  for (const char* bad : {R"({"0":"123"})", R"("123456789WBS")", "null", "5"}) {
    SCOPED_TRACE(bad);
    std::copy(before.begin(), before.end(), table->reels.begin());
    EXPECT_FALSE(table->initReelInfo(json(bad)));
    EXPECT_EQ(reels(), before);
  }
  EXPECT_TRUE(logs->contains("strip 0 is not a strip of reel symbols"));
}

// Every room of the local game server sends a table and strips this manager takes whole.
TEST_F(PayTableManagerTest, RoomsOfTheLocalGameServerFillTheTableWhole) {
  marq::server::test::LocalServer server;
  const std::string token = server.login("P1").r()["token"].asString();
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  for (int room = 1; room <= 12; ++room) {
    SCOPED_TRACE(room);
    const marq::server::test::Reply reply = server.post(
        "game" + std::to_string(room) + "/game.info.php", {{"token", token}, {"paytable", "Y"}});
    ASSERT_TRUE(reply.ok()) << reply.body;
    // Cleared after the request, so that only lines logged while the table is filled count below.
    logs->clear();
    applyRoomInfo(reply.body);
    // The text after << is built only when the check fails, and then there is a line for front()
    // to return.
    EXPECT_TRUE(logs->lines().empty()) << logs->lines().front();
    // The table is not emptied between rooms, so a refused one would leave the previous room's 12
    // rows. The empty log above rules that out, since a refusal is logged.
    ASSERT_EQ(table->symPays->count(), 12u);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(table->getSymPay(i)->sym, PayTableManager::kBuiltInStrip[i]) << i;
    EXPECT_FALSE(table->getSymPay(0)->nonZeroPaysFromFive().empty());
    // A strip that was not made of reel symbols would have been stored empty.
    for (const std::string& strip : table->reels) EXPECT_FALSE(strip.empty());
  }
}

}  // namespace

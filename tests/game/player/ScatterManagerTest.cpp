// The free-games session through whole sequences of server objects shaped as the spin and room-info
// replies carry them: each step's result, state and fields; replies that fail validation, are
// partial or have the wrong types change nothing; pick-and-win prizes; and a session played against
// the local game server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"
#include "TestJson.h"
#include "foundation/JsonReader.h"
#include "player/ReelSeq.h"
#include "player/ScatterManager.h"

namespace {

using marq::test::json;

// Drives the free-games session through JSON objects and compares its whole state after each step.
// A session is won by saveScatterInfo or picked up by initScatterInfo, played down by
// updateWithRedeem, lengthened by updateWithMore and closed by completeScatter, which works after
// the last game. All of them change one shared manager, so a test that needs a fresh session saves
// or clears first. Pick-and-win prizes live in the same manager but apart from the session. The
// final test takes the same objects from a local server's replies, and a separate one covers the
// helper that reads a cell text.
const char* const kNew =
    R"({"scatterStatus":"new","gamesRewarded":"10","gamesLeft":"10","extraGamesRewarded":"0","scatterId":"fg1001",
        "scatterToken":"t9x","scatterBet":"20","scatterSeq":"0-1-2","gamesExCredit":500,"gamesExColumn":1,
        "gamesExSymbol":2,"gamesExMulti":3})";

// Every field of the session, to compare a whole state at once.
struct Snapshot {
  int32_t rewarded, left, extra;
  std::string id, token, bet, seq;
  int64_t credit;
  int32_t column, symbol, multi;
  ScatterState state;
  // The defaulted comparison covers all twelve members, so a change in a field that a test does
  // not think of still fails it.
  bool operator==(const Snapshot&) const = default;
};
// The values are matched to the members by position; a new member must be added at the same place
// here and in the expected values of the tests.
Snapshot snap() {
  const ScatterManager* m = ScatterManager::sharedScatterManager();
  return {m->gamesRewarded, m->gamesLeft,     m->extraGamesRewarded, m->scatterId,
          m->scatterToken,  m->scatterBet,    m->scatterSeq,         m->gamesExCredit,
          m->gamesExColumn, m->gamesExSymbol, m->gamesExMulti,       m->scatterState};
}
// Lets a failed comparison print both states in readable form. The state is a scoped enum with no
// implicit conversion, hence the cast to its number.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  return os << "{" << s.rewarded << "," << s.left << "," << s.extra << "," << s.id << "," << s.token
            << "," << s.bet << "," << s.seq << "," << s.credit << "," << s.column << "," << s.symbol
            << "," << s.multi << ", state " << static_cast<int>(s.state) << "}";
}

class ScatterManagerTest : public eng::test::EngineTest {
 protected:
  ScatterManager* m() { return ScatterManager::sharedScatterManager(); }
};

// Follows one session from start to end: 10 games won, 9 left after a game, 13 left of 15 after an
// extension, 0 left after the last one, then completed.
TEST_F(ScatterManagerTest, ASessionIsWonExtendedPlayedDownAndCompleted) {
  EXPECT_EQ(snap(), (Snapshot{0, 0, 0, "", "", "", "", 0, 0, 0, 0, ScatterState::Idle}))
      << "creation values";

  ASSERT_TRUE(m()->saveScatterInfo(json(kNew)));
  EXPECT_EQ(snap(),
            (Snapshot{10, 10, 0, "fg1001", "t9x", "20", "0-1-2", 500, 1, 2, 3, ScatterState::Won}));

  // A redeem object carries counts and no id, token or bet, so those must survive from the save;
  // the next full snapshot confirms it.
  ASSERT_TRUE(m()->updateWithRedeem(
      json(R"({"scatterStatus":"redeem","gamesRewarded":"10","gamesLeft":"9"})")));
  EXPECT_EQ(m()->scatterState, ScatterState::PlayedMoreLeft);
  EXPECT_EQ(m()->gamesLeft, 9);

  // An extension touches the counts and the cells only.
  ASSERT_TRUE(m()->updateWithMore(json(
      R"({"scatterStatus":"more","gamesRewarded":"15","gamesLeft":"13","extraGamesRewarded":"5","scatterSeq":"1-2-0",
          "scatterId":"other","scatterToken":"other","scatterBet":"999","gamesExMulti":9})")));
  // The id, token, bet and multiplier in the object are decoys and stay at their saved values. Had
  // they been taken over, later free games would be requested under another session.
  EXPECT_EQ(snap(), (Snapshot{15, 13, 5, "fg1001", "t9x", "20", "1-2-0", 500, 1, 2, 3,
                              ScatterState::Extended}));

  // The session is in state Extended with 13 games to go, so completing is refused; it takes the
  // LastPlayed state reached by a redeem with 0 left.
  EXPECT_FALSE(m()->completeScatter()) << "only after the last game";
  ASSERT_TRUE(m()->updateWithRedeem(
      json(R"({"scatterStatus":"redeem","gamesRewarded":"15","gamesLeft":"0"})")));
  EXPECT_EQ(m()->scatterState, ScatterState::LastPlayed);
  ASSERT_TRUE(m()->completeScatter());
  EXPECT_EQ(snap(), (Snapshot{0, 0, 5, "", "", "", "", 0, 0, 0, 0, ScatterState::Idle}))
      << "the extension count outlives the session until the next one overwrites it";
  // Completing twice is refused the second time because the first call already went back to Idle.
  EXPECT_FALSE(m()->completeScatter());
  EXPECT_EQ(m()->extraGamesRewarded, 5);

  // Unlike completing, clearing also resets the extension count.
  m()->clear();
  EXPECT_EQ(m()->extraGamesRewarded, 0);
}

// A running session (state 2, nine games left) meets objects that must not be accepted: each leaves
// every field and the state exactly as they were (an extension is the exception, below).
TEST_F(ScatterManagerTest, ObjectsThatFailValidationOrAreMalformedChangeNothing) {
  struct Case {
    const char* what;
    // The four methods under test share this signature, so a table row can name the one to call.
    bool (ScatterManager::*op)(const Json::Value&);
    std::string text;  // "" means a JSON null
  };
  const auto save = &ScatterManager::saveScatterInfo;
  const auto more = &ScatterManager::updateWithMore;
  const auto redeem = &ScatterManager::updateWithRedeem;
  const auto init = &ScatterManager::initScatterInfo;
  // Missing games left is an error for a redeem, while initScatterInfo takes it as a finished
  // session; that accepted case is tested further down. A pending object with games left does need
  // its id.
  const std::vector<Case> cases = {
      {"new with an empty bet", save,
       R"({"gamesRewarded":"10","gamesLeft":"10","scatterId":"n","scatterToken":"n","scatterBet":"","scatterSeq":"0-1-2"})"},
      {"new without a token", save,
       R"({"gamesRewarded":"10","gamesLeft":"10","scatterId":"n","scatterBet":"5","scatterSeq":"0"})"},
      {"new with no games", save,
       R"({"gamesRewarded":"0","gamesLeft":"0","scatterId":"n","scatterToken":"n","scatterBet":"5","scatterSeq":"0"})"},
      {"new with the count as an object", save,
       R"({"gamesRewarded":{"n":10},"gamesLeft":"10","scatterId":"n","scatterToken":"n","scatterBet":"5","scatterSeq":"0"})"},
      {"redeem with -1 left", redeem, R"({"gamesRewarded":"10","gamesLeft":"-1"})"},
      {"redeem with no games rewarded", redeem, R"({"gamesRewarded":"0","gamesLeft":"3"})"},
      {"redeem without games left", redeem, R"({"gamesRewarded":"10"})"},
      {"redeem with games left as an array", redeem, R"({"gamesRewarded":"10","gamesLeft":[0]})"},
      {"pending to resume without an id", init,
       R"({"gamesRewarded":"10","gamesLeft":"4","scatterToken":"p","scatterBet":"5"})"},
  };
  // Names go with the methods so that a failure message can tell which of the sixteen pairs of
  // method and text broke.
  std::vector<std::pair<const char*, bool (ScatterManager::*)(const Json::Value&)>> ops = {
      {"save", save}, {"more", more}, {"redeem", redeem}, {"init", init}};
  ASSERT_TRUE(m()->saveScatterInfo(json(kNew)));
  ASSERT_TRUE(m()->updateWithRedeem(json(R"({"gamesRewarded":"10","gamesLeft":"9"})")));
  // The reference state has 9 of 10 games left. It differs from both the creation values and a
  // fresh win, so an accidental reset or save is noticed as well.
  const Snapshot running = snap();
  // The session is not rebuilt between cases, since a correct rejection leaves it untouched.
  for (const Case& c : cases) {
    EXPECT_FALSE((m()->*c.op)(json(c.text))) << c.what;
    EXPECT_EQ(snap(), running) << c.what;
  }
  // Not objects at all: a text, an array, a number, null.
  for (const char* text : {R"("scatter")", "[1,2]", "7", "null"}) {
    for (const auto& [name, op] : ops) {
      EXPECT_FALSE((m()->*op)(json(text))) << name << " " << text;
      EXPECT_EQ(snap(), running) << name << " " << text;
    }
  }
}

// An extension that is not accepted still stores what it says (the scene reads the counts after
// "more"): the state stays, a negative games-left is stored as 0, one left out keeps the count.
TEST_F(ScatterManagerTest, AnExtensionStoresItsCountsAndCellsEvenWhenNotAccepted) {
  struct Case {
    const char* what;
    std::string text;
    int32_t rewarded, left, extra;
    const char* seq;
  };
  // Being accepted takes extra games above 0, non-empty cells and a usable games-left count. Each
  // row breaks one of these: -3 is stored as 0, and the count left out stays at the 9 from the
  // redeem.
  const std::vector<Case> cases = {
      {"no extra games",
       R"({"gamesRewarded":"15","gamesLeft":"14","extraGamesRewarded":"0","scatterSeq":"1-2-0"})",
       15, 14, 0, "1-2-0"},
      {"no cells",
       R"({"gamesRewarded":"15","gamesLeft":"14","extraGamesRewarded":"5","scatterSeq":""})", 15,
       14, 5, ""},
      {"negative games left",
       R"({"gamesRewarded":"15","gamesLeft":"-3","extraGamesRewarded":"5","scatterSeq":"1-2-0"})",
       15, 0, 5, "1-2-0"},
      {"games left left out",
       R"({"gamesRewarded":"15","extraGamesRewarded":"5","scatterSeq":"1-2-0"})", 15, 9, 5,
       "1-2-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each row from the same nine games left keeps the counts stored by the previous row
    // out of the comparison.
    m()->clear();
    ASSERT_TRUE(m()->saveScatterInfo(json(kNew)));
    ASSERT_TRUE(m()->updateWithRedeem(json(R"({"gamesRewarded":"10","gamesLeft":"9"})")));
    EXPECT_FALSE(m()->updateWithMore(json(c.text)));
    // The state stays PlayedMoreLeft even where games left became 0, because a refused extension
    // never moves the state.
    EXPECT_EQ(snap(), (Snapshot{c.rewarded, c.left, c.extra, "fg1001", "t9x", "20", c.seq, 500, 1,
                                2, 3, ScatterState::PlayedMoreLeft}));
  }
}

// One free game after another: games left 9 and 1 keep playing, 0 is the last game.
TEST_F(ScatterManagerTest, RedeemStateFollowsTheGamesLeft) {
  ASSERT_TRUE(m()->saveScatterInfo(json(kNew)));
  struct Case {
    const char* left;
    ScatterState state;
  };
  for (const Case& c :
       {Case{"9", ScatterState::PlayedMoreLeft}, Case{"1", ScatterState::PlayedMoreLeft},
        Case{"0", ScatterState::LastPlayed}}) {
    SCOPED_TRACE(c.left);
    Json::Value redeem = json(R"({"scatterStatus":"redeem","gamesRewarded":"10"})");
    // Assigning a C string makes a JSON text, the form in which the counts appear in the other
    // objects here.
    redeem["gamesLeft"] = c.left;
    ASSERT_TRUE(m()->updateWithRedeem(redeem));
    EXPECT_EQ(m()->scatterState, c.state);
  }
}

TEST_F(ScatterManagerTest, APendingSessionResumesOrEndsAndFeaturesReadAsZeroWhenLeftOut) {
  // The room-info reply's "pending" "scatter": no status, cells "-----".
  ASSERT_TRUE(m()->initScatterInfo(json(
      R"({"gamesRewarded":"10","gamesLeft":"6","extraGamesRewarded":"0","scatterId":"fg7","scatterToken":"k",
          "scatterBet":"50","scatterSeq":"-----","gamesExCredit":null,"gamesExMulti":2})")));
  // A null credit and the absent column and symbol all read as 0, while the multiplier 2 is taken.
  // Cells of "-----" do not prevent resuming.
  EXPECT_EQ(snap(),
            (Snapshot{10, 6, 0, "fg7", "k", "50", "-----", 0, 0, 0, 2, ScatterState::Resumed}));

  // No games left, or none named: the session ends instead of being offered again.
  for (const char* text :
       {R"({"gamesRewarded":"10","gamesLeft":"0","scatterId":"fg7"})",
        R"({"gamesRewarded":"10","scatterId":"p","scatterToken":"p","scatterBet":"5"})"}) {
    SCOPED_TRACE(text);
    // A session is resumed first so that there is something to end. No cells are given here, and
    // it is still accepted.
    ASSERT_TRUE(m()->initScatterInfo(json(
        R"({"gamesRewarded":"10","gamesLeft":"6","scatterId":"fg7","scatterToken":"k","scatterBet":"50"})")));
    // Both texts count as success. The first lacks token and bet and the second names another id,
    // which shows that an object without games left is not held to the rules for resuming.
    ASSERT_TRUE(m()->initScatterInfo(json(text)));
    EXPECT_EQ(m()->scatterState, ScatterState::Idle);
    EXPECT_EQ(m()->gamesLeft, 0);
  }

  // Features sent as decimal texts still read (the reader tolerates the wrong scalar type).
  ASSERT_TRUE(m()->saveScatterInfo(json(
      R"({"gamesRewarded":"5","gamesLeft":"5","scatterId":"a","scatterToken":"b","scatterBet":"1","scatterSeq":"0----",
          "gamesExColumn":"2","gamesExCredit":"8000000000"})")));
  EXPECT_EQ(m()->gamesExColumn, 2);
  // The credit needs 64 bits: 8000000000 is above the largest 32-bit value.
  EXPECT_EQ(m()->gamesExCredit, 8000000000);
  EXPECT_EQ(m()->gamesExMulti, 0);
  EXPECT_EQ(m()->gamesExSymbol, 0);
}

// The cells and the prizes are judged separately: the cells are stored from each object, whereas
// the list has to be exactly three plain amounts or the previous one stays.
TEST_F(ScatterManagerTest, PickAndWinTakesThePrizesOnlyFromAListOfThreeAmounts) {
  ASSERT_TRUE(
      m()->setPickAndWinInfo(json(R"({"pickAndWinSeq":"000--","pickList":["500","200","100"]})")));
  EXPECT_EQ(m()->pickAndWinSeq, "000--");
  EXPECT_EQ(m()->pickList, (std::array<std::string, 3>{"500", "200", "100"}));
  // With cells in row 0, the prize is the first entry of the list.
  EXPECT_EQ(m()->pickPrize, "500");

  struct Case {
    const char* text;
    const char* seq;
  };
  // Two entries, four entries, an object among the amounts and a plain text are all refused as a
  // list. The last row has four entries through its null and no cells, so the cells become empty.
  for (const Case& c :
       std::vector<Case>{{R"({"pickAndWinSeq":"111--","pickList":["9","8"]})", "111--"},
                         {R"({"pickAndWinSeq":"222--","pickList":["9","8","7","6"]})", "222--"},
                         {R"({"pickAndWinSeq":"000--","pickList":["9",{"v":"8"},"7"]})", "000--"},
                         {R"({"pickAndWinSeq":"000--","pickList":"9,8,7"})", "000--"},
                         {R"({"pickList":["9","8","7",null]})", ""}}) {
    // The result is true although the list was refused; it is false when the reply is not an
    // object, as the array below shows.
    EXPECT_TRUE(m()->setPickAndWinInfo(json(c.text))) << c.text;
    EXPECT_EQ(m()->pickAndWinSeq, c.seq) << c.text;
    EXPECT_EQ(m()->pickList, (std::array<std::string, 3>{"500", "200", "100"})) << c.text;
    EXPECT_EQ(m()->pickPrize, "500") << c.text;
  }
  EXPECT_FALSE(m()->setPickAndWinInfo(json(R"(["9","8","7"])")));
  EXPECT_EQ(m()->pickPrize, "500");

  // Ending or forgetting the free games leaves the prizes.
  m()->setPickAndWinInfo(json(R"({"pickAndWinSeq":"000--","pickList":["1000",250,"50"]})"));
  m()->clear();
  // The amount 250 was sent as a number and is kept as text like its neighbours.
  EXPECT_EQ(m()->pickList, (std::array<std::string, 3>{"1000", "250", "50"}));
  EXPECT_EQ(m()->pickPrize, "1000");
  EXPECT_EQ(m()->pickAndWinSeq, "000--");
}

// The character at index `reel` is the row on that reel, and -1 stands for no cell.
TEST(ReelSeq, ACellIsReadOnlyWhenItsReelAndRowLieInsideTheGrid) {
  struct Case {
    std::string seq;
    int reel, rows, row;
  };
  // In "0-1-2" reel 4 reads '2', which fits three rows. A '3' needs four rows, so the same text
  // gives -1 with three rows and 3 with four. A dash, a letter, a reel past the end of the text
  // and a negative reel all give -1.
  for (const Case& c : std::vector<Case>{{"0-1-2", 0, 3, 0},
                                         {"0-1-2", 1, 3, -1},
                                         {"0-1-2", 4, 3, 2},
                                         {"0-1-3", 4, 3, -1},
                                         {"0-1-3", 4, 4, 3},
                                         {"0-1", 4, 3, -1},
                                         {"x1---", 0, 3, -1},
                                         {"00000", 5, 3, -1},
                                         {"00000", -1, 3, -1},
                                         {"", 0, 3, -1}}) {
    EXPECT_EQ(reelSeqRow(c.seq, c.reel, c.rows), c.row) << c.seq << " reel " << c.reel;
  }
}

// The free-games objects of the local game server: a new session, one free game, the room-info
// reply's pending session, and the session's last game.
TEST_F(ScatterManagerTest,
       ASessionAndPrizesFromTheLocalGameServerAreSavedResumedAndPlayedToTheEnd) {
  using marq::server::test::LocalServer;
  LocalServer server({}, 31);
  const std::string token = server.login("S1").r()["token"].asString();
  // Puts the login token in front of the fields, so the calls below list just what differs.
  auto post = [&](const std::string& path,
                  std::vector<std::pair<std::string, std::string>> fields) {
    fields.insert(fields.begin(), {"token", token});
    return server.post(path, fields);
  };
  // Fixes the outcome of the next spin in room 5; the expected counts and features below depend on
  // it.
  server.script("S1", "slot.spin", 5, "fg.new-extras");
  auto start = post("game5/slot.spin.php",
                    {{"b", "5"}, {"l", "20"}, {"lastMsgId", ""}, {"lastMsgRequestTS", "a"}});
  ASSERT_TRUE(start.ok()) << start.body;
  ASSERT_TRUE(m()->saveScatterInfo(start.r()["spinResult"]["special"]["scatter"]));
  EXPECT_EQ(m()->scatterState, ScatterState::Won);
  EXPECT_EQ(m()->gamesLeft, 10);
  EXPECT_EQ(m()->scatterBet, "5");
  EXPECT_EQ(m()->gamesExCredit, 10);
  EXPECT_EQ(m()->gamesExColumn, 1);
  EXPECT_EQ(m()->gamesExSymbol, 2);
  EXPECT_EQ(m()->gamesExMulti, 2);
  // Copied because clear() below empties the manager's own texts, and later requests and
  // comparisons still need them.
  const std::string id = m()->scatterId, st = m()->scatterToken;

  // Sending the session's id and token is what makes this spin a free game instead of a paid one.
  auto free = post("game5/slot.spin.php", {{"b", "5"},
                                           {"l", "20"},
                                           {"scatterId", id},
                                           {"scatterToken", st},
                                           {"lastMsgId", ""},
                                           {"lastMsgRequestTS", "b"}});
  ASSERT_TRUE(free.ok()) << free.body;
  ASSERT_TRUE(m()->updateWithRedeem(free.r()["spinResult"]["special"]["scatter"]));
  EXPECT_EQ(m()->scatterState, ScatterState::PlayedMoreLeft);
  EXPECT_EQ(m()->gamesLeft, 9);

  // Drops the session on this side while the server keeps it, as when the player leaves and comes
  // back; the pending object must then restore id, token and the 9 games left.
  m()->clear();
  auto info = post("game5/game.info.php", {{"paytable", "Y"}});
  ASSERT_TRUE(info.ok());
  ASSERT_TRUE(m()->initScatterInfo(info.r()["pending"]["scatter"]));
  EXPECT_EQ(m()->scatterState, ScatterState::Resumed);
  EXPECT_EQ(m()->gamesLeft, 9);
  EXPECT_EQ(m()->scatterId, id);
  EXPECT_EQ(m()->scatterToken, st);

  // Scripting the last game saves playing the remaining ones, and it shows that a resumed session
  // accepts a redeem directly.
  server.script("S1", "slot.spin", 5, "fg.last");
  auto last = post("game5/slot.spin.php", {{"b", "5"},
                                           {"l", "20"},
                                           {"scatterId", id},
                                           {"scatterToken", st},
                                           {"lastMsgId", ""},
                                           {"lastMsgRequestTS", "c"}});
  ASSERT_TRUE(last.ok()) << last.body;
  ASSERT_TRUE(m()->updateWithRedeem(last.r()["spinResult"]["special"]["scatter"]));
  EXPECT_EQ(m()->scatterState, ScatterState::LastPlayed);
  EXPECT_TRUE(m()->completeScatter());
  EXPECT_EQ(m()->scatterId, "");

  Json::Value prizes;
  // Indexing and appending turn the empty value into an object holding an array of three texts.
  for (const char* p : {"500", "200", "100"}) prizes["prizes"].append(p);
  server.script("S1", "slot.spin", 3, "pnw", prizes);
  // The stake comes from the room's own catalogue entry, so the spin stays valid if the room's
  // figures change.
  const marq::server::Room& room3 = server.game().catalogue().room(3);
  auto pnw = server.spin(3, token, room3.minBet, room3.lines, "", "", "", "d");
  ASSERT_TRUE(pnw.ok()) << pnw.body;
  ASSERT_TRUE(m()->setPickAndWinInfo(pnw.r()["spinResult"]["special"]["pickAndWin"]));
  EXPECT_EQ(m()->pickList, (std::array<std::string, 3>{"500", "200", "100"}));
  EXPECT_EQ(m()->pickPrize, "500");
  int marked = 0;
  // A comparison adds 1 for a reel with a cell in the three-row grid, so the sum is the number of
  // marked reels, whichever rows they are in.
  for (int reel = 0; reel < 5; ++reel) marked += reelSeqRow(m()->pickAndWinSeq, reel, 3) >= 0;
  EXPECT_EQ(marked, 3) << m()->pickAndWinSeq;
}

}  // namespace

// Each forced bonus gives a spin reply whose recorded replies decode, in the order the game's bonus
// scene consumes them, into the keys and types it reads; the completion credits the announced
// total.
#include "ServerFixture.h"

#include <set>

namespace marq::server::test {
namespace {

// A test scripts a scenario for player B1, then the fixture makes the spin that wins the bonus,
// checks the fields the bonus replies share and hands them on with the decoded entries. A checker
// for that kind of game walks the entries in order and rebuilds totals, counts and remaining picks
// from them, so a reply that disagrees with the ones before it fails. Where the bonus pays
// credits, the completion is posted last and compared with the balance the spin told. Wins within
// one test play on the same account, one after another.
struct Won {
  Json::Value bonus;
  std::vector<Json::Value> entries;
  std::string token;
  std::int64_t balance = 0;
  Json::Value spin;
};

// GoogleTest builds a new fixture for each test, so a test starts with its own server, a fresh
// login and a spin counter of 0.
class ServerBonusReplies : public ::testing::Test {
 protected:
  LocalServer server{std::filesystem::path(), 77};
  std::string token;
  // Raised before each spin in win() and sent as its last argument, so two otherwise equal spins
  // do not look like one request sent twice. Tests that call spin() directly pass their own text
  // there.
  int spins = 0;
  void SetUp() override { token = server.login("B1").r()["token"].asString(); }

  // A bet of 0 or less means the room's minimum bet. The checks are EXPECT_ because the ASSERT_
  // forms need a function that returns void, so after a failed spin the caller still gets a Won
  // and goes on with it.
  Won win(int room, const std::string& scenario,
          const Json::Value& params = Json::Value(Json::objectValue), std::int64_t bet = 0) {
    const Room& rm = server.game().catalogue().room(room);
    // Must come before the spin, which is the request that plays the scripted scenario.
    server.script("B1", "slot.spin", room, scenario, params);
    Reply reply = server.spin(room, token, bet > 0 ? bet : rm.minBet, rm.lines, "", "", "",
                              std::to_string(++spins));
    Won w;
    EXPECT_TRUE(reply.ok()) << reply.body;
    w.spin = reply.r();
    w.bonus = reply.r()["spinResult"]["special"]["bonus"];
    EXPECT_TRUE(w.bonus.isObject()) << reply.body;
    for (const char* k : {"selectQuota", "gameRoomId", "bonusBet"})
      EXPECT_TRUE(isDecimalString(w.bonus, k));
    for (const char* k : {"gameId", "bonusToken", "bonusSeq", "details", "jackpot"})
      EXPECT_TRUE(isString(w.bonus, k));
    EXPECT_EQ(w.bonus["gameRoomId"], std::to_string(room));
    // One character per reel: the row of its bonus symbol, or '-' for none. The grid text has two
    // characters per cell and ten per row, so "1-0-2" points at index 10 for reel 0, 4 for reel 2
    // and 24 for reel 4.
    std::string seq = w.bonus["bonusSeq"].asString();
    EXPECT_EQ(seq.size(), 5u);
    // The grid shows 'B' at the cells of "bonusSeq" (reels 0, 2 and 4).
    std::string symbols = reply.r()["spinResult"]["symbols"].asString();
    for (int c = 0; c < 5; ++c) {
      if (seq[static_cast<std::size_t>(c)] == '-') continue;
      int row = seq[static_cast<std::size_t>(c)] - '0';
      EXPECT_EQ(symbols[static_cast<std::size_t>(row * 10 + c * 2)], 'B') << symbols << " " << seq;
    }
    EXPECT_NE(seq[0], '-');
    EXPECT_NE(seq[2], '-');
    EXPECT_NE(seq[4], '-');
    std::string details = w.bonus["details"].asString();
    EXPECT_EQ(details.find_first_of("\n\r "), std::string::npos);
    w.entries = decodeDetails(w.bonus);
    for (const auto& e : w.entries) {
      EXPECT_EQ(e["status"], "1") << toJson(e);
      EXPECT_EQ(e["error"], "");
      EXPECT_TRUE(e["response"].isObject());
    }
    // The balance after the spin but before the bonus is paid; complete() adds the announced total
    // to it.
    w.balance = toInt(reply.r()["balance"].asString());
    w.token = token;
    return w;
  }

  // The announced total comes from the caller, who takes it from the recorded entries, so the
  // server's own account of the bonus is compared with what the replies promised. Call it before
  // another spin moves the balance, or the sum no longer fits.
  void complete(const Won& w, std::int64_t announced) {
    Reply done = server.post("game" + w.bonus["gameRoomId"].asString() + "/bonus.complete.php",
                             {{"token", token},
                              {"gameId", w.bonus["gameId"].asString()},
                              {"bonusToken", w.bonus["bonusToken"].asString()}});
    ASSERT_TRUE(done.ok()) << done.body;
    EXPECT_EQ(done.r()["totalWin"], std::to_string(announced));
    EXPECT_EQ(toInt(done.r()["balance"].asString()), w.balance + announced);
  }
};

// Amounts mostly come as decimal strings; asString() also turns a JSON integer into its digits, so
// both forms can be passed.
std::int64_t num(const Json::Value& v) { return toInt(v.asString()); }

// Expects one entry per pick and then one for the wheels, so a quota of 3 gives 4 entries. The
// size is asserted first because the code below indexes by quota.
void checkWheelsGame(const Catalogue& cat, const Won& w, int quota) {
  ASSERT_EQ(static_cast<int>(w.entries.size()), quota + 1);
  EXPECT_EQ(w.bonus["selectQuota"], std::to_string(quota));
  // The letters are in pick order: pick k must show letter k. With quota 3 and an answer starting
  // "RRB", count ends as R 2, B 1, Y 0, and selectLeft runs 2, 1, 0.
  std::string answer = w.entries[0]["response"]["bonusGameInfo"]["answer"].asString();
  ASSERT_EQ(answer.size(), 12u);
  int count[256] = {};
  for (int k = 0; k < quota; ++k) {
    const Json::Value& info = w.entries[static_cast<std::size_t>(k)]["response"]["bonusGameInfo"];
    EXPECT_EQ(info["result"], std::string(1, answer[static_cast<std::size_t>(k)]));
    EXPECT_EQ(info["selectLeft"], std::to_string(quota - 1 - k));
    EXPECT_EQ(info["answer"], answer);
    ++count[static_cast<unsigned char>(answer[static_cast<std::size_t>(k)])];
  }
  EXPECT_LE(count[static_cast<int>('B')], 3);
  EXPECT_LE(count[static_cast<int>('R')], 3);
  EXPECT_LE(count[static_cast<int>('Y')], 3);
  const Json::Value& spin = w.entries.back()["response"];
  ASSERT_EQ(spin["spinResult"].size(), 3u);
  std::int64_t value[3] = {};
  const char* names[3] = {"blue", "red", "yellow"};
  const char letters[3] = {'B', 'R', 'Y'};
  for (int k = 0; k < 3; ++k) {
    const Json::Value& wheel = spin["spinResult"][k];
    EXPECT_EQ(wheel["wheel"], names[k]);
    EXPECT_TRUE(isDecimalString(wheel, "pos"));
    EXPECT_TRUE(isDecimalString(wheel, "value"));
    value[k] = num(wheel["value"]);
    // A colour that was not picked leaves its wheel unspun. It reports value "0" whatever the
    // layout holds at position 0, so the layout is not consulted.
    if (count[static_cast<unsigned char>(letters[k])] == 0) {
      EXPECT_EQ(wheel["pos"], "0");
      EXPECT_EQ(wheel["value"], "0");
    } else {
      const Wheel& layout = cat.wheel(std::string("wheel_") + names[k]);
      std::int64_t pos = num(wheel["pos"]);
      // Asserted because pos is used as an index on the next line; a larger one would read past
      // the end of the layout.
      ASSERT_LT(pos, static_cast<std::int64_t>(layout.values.size()));
      EXPECT_EQ(value[k], layout.values[static_cast<std::size_t>(pos)]);
    }
  }
  std::int64_t bet = num(w.bonus["bonusBet"]);
  // Blue and red add up and yellow multiplies them, counting as 1 when it is 0. Blue 5, red 10,
  // yellow 2 and bet 20 give 15 * 2 * 20 = 600; with yellow 0 it is 300.
  EXPECT_EQ(num(spin["totalWin"]), (value[0] + value[1]) * (value[2] >= 1 ? value[2] : 1) * bet);
  EXPECT_TRUE(isString(spin, "bonusRank"));
  EXPECT_TRUE(isDecimalString(spin, "balance"));
}

TEST_F(ServerBonusReplies, Games1To3RecordThePicksThenTheWheels) {
  for (int room : {1, 2, 3}) {
    for (int quota : {1, 3, 9}) {
      SCOPED_TRACE("room " + std::to_string(room) + " quota " + std::to_string(quota));
      Json::Value params;
      params["quota"] = quota;
      Won w = win(room, "bonus.g" + std::to_string(room), params);
      checkWheelsGame(server.game().catalogue(), w, quota);
      complete(w, num(w.entries.back()["response"]["totalWin"]));
    }
  }
  Json::Value params;
  // The colours alone also settle the quota, here three. None is 'Y', so the yellow wheel stays at
  // 0 and the total is not multiplied.
  params["colours"] = "RRB";
  Won w = win(1, "bonus.g1", params);
  checkWheelsGame(server.game().catalogue(), w, 3);
  EXPECT_EQ(w.entries.back()["response"]["spinResult"][2]["value"], "0");
}

// All three wheels are in the one reply, but the total takes just the first value of at least 1.
// For level 2 the first wheel must show 0 and the second must pay, while the third may show
// anything its layout has. Level 0 pays nothing, and its completion must credit 0.
TEST_F(ServerBonusReplies, Game4StopsAtTheFirstPayingLevel) {
  for (int level : {1, 2, 3, 0}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Json::Value params;
    params["level"] = level;
    Won w = win(4, "bonus.g4", params);
    ASSERT_EQ(w.entries.size(), 1u);
    const Json::Value& r = w.entries[0]["response"];
    ASSERT_EQ(r["spinResult"].size(), 3u);
    std::int64_t first = 0;
    for (int k = 0; k < 3; ++k) {
      const Json::Value& wheel = r["spinResult"][k];
      EXPECT_EQ(wheel["wheel"], "Lv" + std::to_string(k + 1));
      const Wheel& layout = server.game().catalogue().wheel("wheel_lv" + std::to_string(k + 1));
      std::int64_t pos = num(wheel["pos"]);
      ASSERT_LT(pos, static_cast<std::int64_t>(layout.values.size()));
      // A layout cell below 0 is told as "0", so the cell is raised to 0 before the comparison.
      EXPECT_EQ(num(wheel["value"]),
                std::max<std::int64_t>(0, layout.values[static_cast<std::size_t>(pos)]));
      EXPECT_GE(num(wheel["value"]), 0);
      if (first == 0 && num(wheel["value"]) >= 1) first = num(wheel["value"]);
      if (k + 1 < level || level == 0) {  // level 0 asks for all three at 0
        EXPECT_EQ(wheel["value"], "0");
      }
      if (level > 0 && k + 1 == level) {
        EXPECT_GE(num(wheel["value"]), 1);
      }
    }
    EXPECT_EQ(num(r["totalWin"]), first * num(w.bonus["bonusBet"]));
    complete(w, num(r["totalWin"]));
  }
}

// Replays the gifts in order: '+' adds to the total, 'x' multiplies what has been gathered so far
// and '-' ends the game. The order matters: +5, x3, +2, - gives totals of 5, 15, 17 and 17, and
// each reply must tell the total at its point.
void checkGiftPick(const Catalogue& cat, const Won& w, int game) {
  const Wheel& wheel = cat.wheel(game == 5 ? "xmas_wheel" : "easter_wheel");
  ASSERT_GE(w.entries.size(), 1u);
  ASSERT_LE(w.entries.size(), 14u);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < w.entries.size(); ++i) {
    const Json::Value& p = w.entries[i]["response"]["pickResult"];
    std::string type = p["type"].asString();
    bool last = i + 1 == w.entries.size();
    EXPECT_EQ(p["gameEnd"], last ? "1" : "0");
    // Holds both ways: the last entry is the break, and no earlier entry is one.
    EXPECT_EQ(type == "-", last);
    if (type == "+") total += num(p["value"]);
    if (type == "x") {
      // A multiplier as the first gift would have nothing to multiply.
      EXPECT_NE(i, 0u);
      std::string v = p["value"].asString();
      ASSERT_EQ(v[0], 'x');
      EXPECT_TRUE(wheel.hasValue(toInt(v.substr(1))));
      total *= toInt(v.substr(1));
    }
    EXPECT_EQ(num(p["total"]), total);
    // The last reply reveals all 15 gifts, with the picked ones first and in pick order. At most
    // 14 entries were allowed above, so k stays within the answer.
    if (last) {
      const Json::Value& answer = p["answer"];
      ASSERT_EQ(answer.size(), 15u);
      for (std::size_t k = 0; k < w.entries.size(); ++k) {
        const Json::Value& pk = w.entries[k]["response"]["pickResult"];
        EXPECT_EQ(answer[static_cast<Json::ArrayIndex>(k)]["t"], pk["type"]);
      }
      EXPECT_EQ(num(w.entries[i]["response"]["totalWin"]), total);
    }
  }
}

// The number of picks includes the break: 1 is the break alone, and 3 is a gift, the wheel gift
// and the break. With 1 pick there is no room for the wheel gift although it is asked for.
TEST_F(ServerBonusReplies, Games5And7PickGiftsUntilTheBreak) {
  for (int game : {5, 7}) {
    for (int picks : {1, 3, 14}) {
      SCOPED_TRACE("game " + std::to_string(game) + " picks " + std::to_string(picks));
      Json::Value params;
      params["picks"] = picks;
      params["wheelGift"] = true;
      Won w = win(game, "bonus.g" + std::to_string(game), params);
      EXPECT_EQ(static_cast<int>(w.entries.size()), picks);
      if (picks >= 3) {  // asked for: the second pick is the wheel gift
        EXPECT_EQ(w.entries[1]["response"]["pickResult"]["type"], "x");
      }
      checkGiftPick(server.game().catalogue(), w, game);
      complete(w, num(w.entries.back()["response"]["totalWin"]));
    }
  }
}

// Walks game 8's entries the way its scene consumes them and checks each reply fits the state.
void checkBoxPick(const Catalogue& cat, const Won& w, const std::string& end) {
  // Its values are the prizes a jackpot reply may carry; they are multiplied by the bet before
  // they join the total.
  const Wheel& jp = cat.wheel("jp_wheel");
  std::int64_t bet = num(w.bonus["bonusBet"]);
  std::int64_t total = 0;
  int opened = 0;
  int stars = 0;
  int roundLeft = 0;
  // These two say that the next entry is the answer to a jackpot or a saver, which has a different
  // shape. Such an entry is handled by its own branch and skips the rest of the loop, so it is not
  // counted as an opened box.
  bool expectJackpot = false;
  bool expectSaver = false;
  bool ended = false;
  for (std::size_t i = 0; i < w.entries.size(); ++i) {
    ASSERT_FALSE(ended) << "entries after the end";
    const Json::Value& r = w.entries[i]["response"];
    const Json::Value& p = r["pickResult"];
    EXPECT_TRUE(isString(p, "giftLeft"));
    if (expectJackpot) {
      expectJackpot = false;
      EXPECT_TRUE(jp.hasValue(num(p["value"])));
      total += num(p["value"]) * bet;
      EXPECT_EQ(num(p["total"]), total);
      EXPECT_EQ(p["gameEnd"], "0");
      if (roundLeft > 0) --roundLeft;
      continue;
    }
    if (expectSaver) {
      expectSaver = false;
      EXPECT_TRUE(isString(p, "saverAnswer"));
      // "1" lets the game go on, so more entries must follow. Anything else ends it here, with the
      // total unchanged by the saver.
      if (p["saverAnswer"] == "1") {
        EXPECT_EQ(p["gameEnd"], "0");
      } else {
        EXPECT_EQ(p["gameEnd"], "1");
        EXPECT_EQ(p["partyAnswer"].size(), 38u);
        EXPECT_EQ(num(r["totalWin"]), total);
        ended = true;
      }
      continue;
    }
    // Counted before the check, since giftLeft already leaves out the box just opened: after the
    // fifth it is 33.
    ++opened;
    EXPECT_EQ(num(p["giftLeft"]), 38 - opened);
    std::string state = p["state"].asString();
    std::string type = p["type"].asString();
    if (type == "+") total += num(p["value"]);
    if (p["star"] == "1") ++stars;
    EXPECT_EQ(num(p["total"]), total);
    // Starts a round of 3 to 5 picks, during which the state must stay "pickMult". Just the '+'
    // replies use up the round, so after a pick of "3" the third '+' brings it to 0 and other
    // states may follow. The value of a '+' is added as told, with no multiplier applied here.
    if (type == "x") {
      EXPECT_EQ(state, "pickMult");
      roundLeft = static_cast<int>(num(p["pick"]));
      EXPECT_GE(roundLeft, 3);
      EXPECT_LE(roundLeft, 5);
    } else if (roundLeft > 0) {
      EXPECT_EQ(state, "pickMult");
      if (type == "+") --roundLeft;
    } else if (state == "pickJackpot") {
      EXPECT_EQ(stars, 3);
      expectJackpot = true;
    } else if (state == "pickSaver") {
      EXPECT_EQ(type, "-");
      EXPECT_EQ(p["gameEnd"], "0");
      expectSaver = true;
    } else {
      EXPECT_EQ(state, "pick");
    }
    // With all 38 boxes open there is nothing left to reveal, so the answer is absent; an earlier
    // end must bring all 38.
    if (p["gameEnd"] == "1") {
      ended = true;
      EXPECT_EQ(num(r["totalWin"]), total);
      if (opened == 38) {
        EXPECT_EQ(p["giftLeft"], "0");
        EXPECT_FALSE(p.isMember("answer"));
      } else {
        ASSERT_EQ(p["answer"].size(), 38u);
      }
    }
  }
  // Catches a list that stops early or is empty, for which the loop alone would report nothing.
  EXPECT_TRUE(ended);
  if (end == "all38") {
    EXPECT_EQ(opened, 38);
  }
}

TEST_F(ServerBonusReplies, Game8SequencesRoundsSaverAndJackpot) {
  struct Case {
    bool mult, jackpot, saved;
    const char* end;
  };
  for (const Case& c : {Case{true, true, true, "saver"}, Case{true, false, false, "pooper"},
                        Case{false, true, true, "pooper"}, Case{false, false, false, "all38"},
                        Case{true, true, false, "saver"}}) {
    SCOPED_TRACE(std::string("end ") + c.end);
    Json::Value params;
    params["mult"] = c.mult;
    params["jackpot"] = c.jackpot;
    params["saved"] = c.saved;
    params["end"] = c.end;
    Won w = win(8, "bonus.g8", params);
    checkBoxPick(server.game().catalogue(), w, c.end);
    complete(w, num(w.entries.back()["response"]["totalWin"]));
  }
}

// One entry per level reached. The choices shrink by one a level, 7, 6, 5, 4 and 3, with the
// picked one first in the answer. A '-' ends the game and adds nothing, and the last level ends it
// even without one.
TEST_F(ServerBonusReplies, Game9EndsOnEachLevel) {
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Json::Value params;
    params["endLevel"] = level;
    params["collectAll"] = level > 1;
    Won w = win(9, "bonus.g9", params);
    ASSERT_EQ(static_cast<int>(w.entries.size()), level);
    std::int64_t total = 0;
    for (int k = 0; k < level; ++k) {
      const Json::Value& p = w.entries[static_cast<std::size_t>(k)]["response"]["pickResult"];
      EXPECT_EQ(p["answer"].size(), static_cast<Json::ArrayIndex>(k < 4 ? 7 - k : 3));
      EXPECT_EQ(p["answer"][0]["t"], p["type"]);
      if (p["type"] != "-") total += num(p["value"]);
      EXPECT_EQ(num(p["total"]), total);
      EXPECT_EQ(p["gameEnd"], k + 1 == level ? "1" : "0");
      if (k == 0 && level > 1) {
        EXPECT_EQ(p["type"], "a");
      }
    }
    if (level < 5) {
      EXPECT_EQ(w.entries.back()["response"]["pickResult"]["type"], "-");
    }
    complete(w, total);
  }
}

// The first entry describes the board and the rest are picks, until one of five symbols has been
// found three times. The shortest game is 3 picks, so 4 entries; the longest finds each symbol
// twice and then one more, 5 * 2 + 1 = 11 picks, so 12 entries.
void checkBoard(const Won& w) {
  ASSERT_GE(w.entries.size(), 4u);
  ASSERT_LE(w.entries.size(), 12u);
  const Json::Value& info = w.entries[0]["response"]["bonusInfo"];
  for (int lv = 1; lv <= 5; ++lv) EXPECT_TRUE(isString(info, ("lv" + std::to_string(lv)).c_str()));
  // Symbols run from 1 to 5 and index this directly, leaving slot 0 unused; the range is asserted
  // before the index is used.
  int gems[6] = {};
  for (std::size_t i = 1; i < w.entries.size(); ++i) {
    const Json::Value& p = w.entries[i]["response"]["pickResult"];
    int sym = static_cast<int>(num(p["sym"]));
    ASSERT_GE(sym, 1);
    ASSERT_LE(sym, 5);
    ++gems[sym];
    bool last = i + 1 == w.entries.size();
    EXPECT_EQ(p["gameEnd"], last ? "1" : "0");
    // Fails both when a third gem does not end the game and when the game ends without one.
    EXPECT_EQ(gems[sym] == 3, last) << "pick " << i;
  }
}

TEST_F(ServerBonusReplies, Game10BoardWinsEachLevelAndTheJackpot) {
  for (int level = 1; level <= 4; ++level) {
    Json::Value params;
    params["level"] = level;
    Won w = win(10, "bonus.g10", params, 100);
    checkBoard(w);
    const Json::Value& last = w.entries.back()["response"];
    EXPECT_EQ(last["pickResult"]["sym"], std::to_string(level));
    std::int64_t total = num(last["totalWin"]);
    EXPECT_EQ(last["pickResult"]["value"],
              w.entries[0]["response"]["bonusInfo"]["lv" + std::to_string(level)]);
    // The board tells its prizes as grouped text, so the total is formatted the same way instead
    // of the text being parsed.
    EXPECT_EQ(grouped(total),
              w.entries[0]["response"]["bonusInfo"]["lv" + std::to_string(level)].asString());
    EXPECT_EQ(w.spin["progressiveJp"]["jpHit"], "0");
    complete(w, total);
  }
  Won hit = win(10, "jp.hit", Json::Value(Json::objectValue), 100);
  checkBoard(hit);
  const Json::Value& jp = hit.spin["progressiveJp"];
  // A hit shows the meter at its maximum with no growth, and that maximum must agree with the
  // jackpot text, the last pick's total and the credit. Symbol 5 stands for the jackpot on the
  // board.
  EXPECT_EQ(jp["jpHit"], "1");
  EXPECT_EQ(jp["curValue"], jp["maxValue"]);
  EXPECT_EQ(jp["delta"], "0");
  EXPECT_EQ(hit.bonus["jackpot"], grouped(num(jp["maxValue"])));
  EXPECT_EQ(hit.entries.back()["response"]["pickResult"]["sym"], "5");
  EXPECT_EQ(num(hit.entries.back()["response"]["totalWin"]), num(jp["maxValue"]));
  complete(hit, num(jp["maxValue"]));
  // The jackpot restarts at its seed.
  Reply next = server.spin(10, token, 10, 25, "", "", "", "next");
  EXPECT_LT(num(next.r()["progressiveJp"]["curValue"]), num(jp["maxValue"]));
}

// For games that end by opening free games. The keys of bonusResult differ between them, so the
// caller names the ones to expect. No free game has been played yet, so gamesLeft must equal
// gamesRewarded.
void checkFreeGamesEnding(const Json::Value& p, const std::vector<const char*>& resultKeys) {
  const Json::Value& sc = p["scatter"];
  ASSERT_TRUE(sc.isObject());
  for (const char* k : {"gamesRewarded", "gamesLeft", "extraGamesRewarded", "scatterBet"})
    EXPECT_TRUE(isDecimalString(sc, k));
  for (const char* k : {"scatterId", "scatterToken", "scatterSeq"}) EXPECT_TRUE(isString(sc, k));
  // These are JSON integers, unlike the counts above, which are decimal strings.
  for (const char* k : {"gamesExCredit", "gamesExColumn", "gamesExSymbol", "gamesExMulti"})
    EXPECT_TRUE(isInt(sc, k));
  EXPECT_FALSE(sc.isMember("scatterStatus"));
  EXPECT_EQ(sc["scatterSeq"], "-----");
  for (const char* k : resultKeys) EXPECT_TRUE(isInt(p["bonusResult"], k)) << k;
  EXPECT_EQ(num(sc["gamesRewarded"]), p["bonusResult"]["spin"].asInt());
  EXPECT_EQ(sc["gamesLeft"], sc["gamesRewarded"]);
  EXPECT_GT(p["bonusResult"]["spin"].asInt(), 0);
}

TEST_F(ServerBonusReplies, Game11StagesOpenFreeGames) {
  for (int quota : {3, 4, 5}) {
    SCOPED_TRACE("quota " + std::to_string(quota));
    Json::Value params;
    params["quota"] = quota;
    params["types"] = Json::Value(Json::arrayValue);
    for (const char* t : {"Spin", "Credit", "Column", "Multi", "Spin"}) params["types"].append(t);
    if (quota == 3) params["spinValue"] = 2;  // every free-spins prize fixed, for short free games
    Won w = win(11, "bonus.g11", params);
    EXPECT_EQ(w.bonus["selectQuota"], std::to_string(quota));
    ASSERT_EQ(static_cast<int>(w.entries.size()), quota);
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
      const Json::Value& p = w.entries[i]["response"]["pickResult"];
      EXPECT_EQ(p["pickList"].size(), 3u);
      // The picked prize comes first, as the value, a space and the type, for example "2 Spin".
      EXPECT_EQ(p["pickList"][0], p["value"].asString() + " " + p["type"].asString());
      EXPECT_EQ(p["gameEnd"], i + 1 == w.entries.size() ? "1" : "0");
      for (const Json::Value& prize : p["pickList"]) {
        const std::string text = prize.asString();
        // The suffix is five characters long. The length test comes first because size() - 5 would
        // wrap round on a shorter text and make substr() throw.
        if (quota == 3 && text.size() > 5 && text.substr(text.size() - 5) == " Spin") {
          EXPECT_EQ(text, "2 Spin");
        }
      }
    }
    const Json::Value& last = w.entries.back()["response"]["pickResult"];
    checkFreeGamesEnding(last, {"spin", "credit", "column", "multi"});
    EXPECT_EQ(last["scatter"]["gamesExCredit"], last["bonusResult"]["credit"]);
    EXPECT_EQ(last["scatter"]["gamesExMulti"], last["bonusResult"]["multi"]);
    // The session the reply names is open in room 11: its first free spin debits nothing.
    Reply free = server.spin(11, token, 20, 25, last["scatter"]["scatterId"].asString(),
                             last["scatter"]["scatterToken"].asString());
    ASSERT_TRUE(free.ok()) << free.body;
    EXPECT_EQ(free.r()["spinResult"]["special"]["scatter"]["scatterStatus"], "redeem");
    EXPECT_EQ(num(free.r()["balance"]), w.balance + num(free.r()["totalWin"]));
    // No completion: a later completion only repeats the zero total.
    Json::Value state = server.controlGet("player?instId=B1");
    bool completed = false;
    // The list can also hold the bonuses of earlier quotas, so the entry is found by gameId. If it
    // is missing, completed stays false and the test fails as well.
    for (const auto& b : state["bonuses"]) {
      if (b["gameId"] == w.bonus["gameId"]) completed = b["completed"].asBool();
    }
    EXPECT_TRUE(completed);
    // Finish the session so the next bonus can open its own.
    std::string id = last["scatter"]["scatterId"].asString();
    std::string tok = last["scatter"]["scatterToken"].asString();
    // The number left is read from each reply, not counted down here. It also goes into the last
    // argument with the quota, such as "4x3", to tell one spin from the next.
    for (int left =
             static_cast<int>(num(free.r()["spinResult"]["special"]["scatter"]["gamesLeft"]));
         left > 0;) {
      Reply more = server.spin(11, token, 20, 25, id, tok, "",
                               std::to_string(left) + "x" + std::to_string(quota));
      ASSERT_TRUE(more.ok());
      left = static_cast<int>(num(more.r()["spinResult"]["special"]["scatter"]["gamesLeft"]));
    }
  }
}

TEST_F(ServerBonusReplies, Game12BoardOpensFreeGamesWithTheLevelsPrize) {
  Json::Value params;
  params["level"] = 4;
  Won w = win(12, "bonus.g12", params);
  checkBoard(w);
  const Json::Value& info = w.entries[0]["response"]["bonusInfo"];
  int freeSpins = 0, multi = 0, symbols = 0;
  char a = 0, b = 0;
  // Reads three numbers parted by one character each, so "10x3x2" would give 10 free spins,
  // multiplier 3 and 2 symbols. A result of 5 means that every field was filled.
  ASSERT_EQ(
      std::sscanf(info["lv4"].asCString(), "%d%c%d%c%d", &freeSpins, &a, &multi, &b, &symbols), 5);
  const Json::Value& last = w.entries.back()["response"];
  checkFreeGamesEnding(last["pickResult"], {"spin", "credit", "column", "symbol", "multi"});
  EXPECT_EQ(last["pickResult"]["bonusResult"]["spin"], freeSpins);
  EXPECT_EQ(last["pickResult"]["bonusResult"]["multi"], multi);
  EXPECT_EQ(last["pickResult"]["bonusResult"]["symbol"], symbols);
  EXPECT_EQ(last["pickResult"]["scatter"]["gamesExSymbol"], symbols);
  // The prize is free games and not credits, so there is no total to pass to complete().
  EXPECT_EQ(last["totalWin"], "0");
}

TEST_F(ServerBonusReplies, PinballAndFailureVariants) {
  Won pin = win(3, "bonus.pinball");
  ASSERT_EQ(pin.entries.size(), 1u);
  EXPECT_FALSE(pin.entries[0]["response"]["bonusInfo"].empty());

  Json::Value params;
  params["quota"] = 2;
  server.script("B1", "slot.spin", 1, "bonus.entry-status0", params);
  // Spun directly and not through win(), which expects every entry to have status "1".
  Reply r = server.spin(1, token, 1, 20);
  std::vector<Json::Value> entries = decodeDetails(r.r()["spinResult"]["special"]["bonus"]);
  // A quota of 2 normally gives 3 entries, two picks and the wheels. Here a failed one comes in
  // front of them, making 4.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]["status"], "0");
  EXPECT_EQ(entries[1]["status"], "1");

  server.script("B1", "slot.spin", 1, "bonus.too-few", params);
  r = server.spin(1, token, 1, 20, "", "", "", "2");
  // One entry fewer than the 3 the quota needs.
  EXPECT_EQ(decodeDetails(r.r()["spinResult"]["special"]["bonus"]).size(), 2u);

  server.script("B1", "slot.spin", 1, "bonus.bad-details", params);
  r = server.spin(1, token, 1, 20, "", "", "", "3");
  std::string text;
  EXPECT_FALSE(base64Decode(r.r()["spinResult"]["special"]["bonus"]["details"].asString(), text));

  server.script("B1", "slot.spin", 1, "bonus.entry-garbage", params);
  r = server.spin(1, token, 1, 20, "", "", "", "4");
  std::vector<Json::Value> garbled = decodeDetails(r.r()["spinResult"]["special"]["bonus"]);
  ASSERT_EQ(garbled.size(), 3u);
  // The unreadable entry keeps its place as null, so the entries after it do not move up.
  EXPECT_TRUE(garbled[0].isNull());
}

// Two requests in turn get the first two recorded entries, compared whole. The picked index has no
// say in the outcome, since the reply was settled by the spin.
TEST_F(ServerBonusReplies, ReplayedPathsServeTheRecordedEntriesToTestPrograms) {
  Won w = win(10, "bonus.g10", Json::Value(Json::objectValue), 10);
  Reply info = server.post("__bonus.game.info.php", {{"instId", "B1"}});
  ASSERT_TRUE(info.ok()) << info.body;
  EXPECT_EQ(info.json, w.entries[0]);
  Reply pick =
      server.post("game10/bonus.pick.php", {{"token", token},
                                            {"bonusToken", w.bonus["bonusToken"].asString()},
                                            {"gameId", w.bonus["gameId"].asString()},
                                            {"idx", "4"}});
  ASSERT_TRUE(pick.ok());
  EXPECT_EQ(pick.json, w.entries[1]);
}

}  // namespace
}  // namespace marq::server::test

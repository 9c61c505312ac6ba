// Login, room info, spins and bonus completion over real HTTP: the keys and JSON types the client
// reads, the refusals it expects, and resend detection.
#include "ServerFixture.h"

namespace marq::server::test {
namespace {

// Shared check for every played spin. A failed ASSERT here returns from this helper only, not from
// the calling test, so the caller carries on to its next line. The fatal checks guard the reads
// that follow them: a value must be known to be an object or a string before its members or
// characters are looked at.
void expectSpinReply(const Reply& reply, int rows, int room) {
  ASSERT_TRUE(reply.ok()) << reply.body;
  ASSERT_TRUE(isDecimalString(reply.json, "timestamp"));
  const Json::Value& r = reply.r();
  expectAccountKeys(r);
  EXPECT_TRUE(isDecimalString(r, "totalWin"));
  ASSERT_TRUE(r["booster"].isObject());
  EXPECT_TRUE(isDecimalString(r["booster"], "xpBooster"));
  EXPECT_TRUE(isDecimalString(r["booster"], "winBooster"));
  EXPECT_TRUE(r["event"].isArray());
  ASSERT_TRUE(r["message"].isObject());
  EXPECT_TRUE(isDecimalString(r["message"], "msgRequestTS"));
  EXPECT_TRUE(r["message"]["data"].isArray());
  const Json::Value& sr = r["spinResult"];
  ASSERT_TRUE(sr.isObject());
  ASSERT_TRUE(isString(sr, "symbols"));
  std::string symbols = sr["symbols"].asString();
  // Five reels of one-character symbols with a comma between neighbours: three rows give 15
  // symbols and 14 commas, 29 characters; four rows give 20 and 19, so 39.
  ASSERT_EQ(symbols.size(), static_cast<std::size_t>(rows * 10 - 1));
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i % 2 == 1) {
      EXPECT_EQ(symbols[i], ',');
    } else {
      // Even positions hold the symbols, and find returns npos for a character outside the set.
      EXPECT_NE(std::string("123456789WSB").find(symbols[i]), std::string::npos) << symbols;
    }
  }
  ASSERT_TRUE(isString(sr, "maxInARow"));
  std::string max = sr["maxInARow"].asString();
  // A spin may leave this empty. Otherwise it is two single characters around a comma, as in
  // "5,5".
  EXPECT_TRUE(max.empty() || (max.size() == 3 && max[1] == ',')) << max;
  ASSERT_TRUE(sr["payLines"].isArray());
  std::int64_t lineSum = 0;
  for (const auto& line : sr["payLines"]) {
    EXPECT_TRUE(isInt(line, "line"));
    EXPECT_TRUE(isInt(line, "win"));
    ASSERT_TRUE(isString(line, "seq"));
    // One row digit for each of the five reels, so "11111" runs straight along the middle row.
    EXPECT_EQ(line["seq"].asString().size(), 5u);
    EXPECT_GE(line["line"].asInt(), 1);
    EXPECT_LE(line["line"].asInt(), 50);
    // A four-row room's lines are 26 to 50, and every row digit lies on the reels.
    if (rows == 4) {
      EXPECT_GE(line["line"].asInt(), 26);
    }
    // Row digits count from zero: three rows allow up to '2', four rows up to '3'.
    for (char c : line["seq"].asString()) EXPECT_LT(c - '0', rows);
    lineSum += line["win"].asInt64();
  }
  EXPECT_TRUE(sr["special"].isObject());
  const Json::Value& fx = sr["effects"];
  ASSERT_TRUE(fx.isObject());
  for (const char* k : {"wildCol", "wildExpandSeq", "speed"}) {
    ASSERT_TRUE(isString(fx, k));
    // These strings also carry one character per reel, so a shorter one would leave a reel without
    // its value.
    EXPECT_EQ(fx[k].asString().size(), 5u);
  }
  ASSERT_TRUE(fx["wildSym"].isArray());
  for (const auto& cell : fx["wildSym"]) EXPECT_TRUE(cell.isIntegral());
  // Only a lower bound, because the total of an arbitrary spin need not consist of line wins
  // alone. The test with the scripted grid asks for equality.
  EXPECT_GE(toInt(r["totalWin"].asString()), lineSum);
  // The jackpot block belongs to room 10. In other rooms the key itself has to be absent, not
  // merely empty.
  if (room == 10) {
    ASSERT_TRUE(r["progressiveJp"].isObject());
    for (const char* k : {"curValue", "maxValue", "delta"})
      EXPECT_TRUE(isDecimalString(r["progressiveJp"], k));
    EXPECT_TRUE(isString(r["progressiveJp"], "jpHit"));
  } else {
    EXPECT_FALSE(r.isMember("progressiveJp"));
  }
}

// An empty id asks the server for a new player, so the reply has to bring an id the server chose,
// along with a usable token.
TEST(ServerLogin, NewPlayerGetsEveryPartWithTheClientsTypes) {
  LocalServer server;
  Reply reply = server.login("");
  ASSERT_EQ(reply.status, 200);
  ASSERT_TRUE(reply.ok()) << reply.body;
  EXPECT_EQ(reply.json["error"], "");
  const Json::Value& r = reply.r();
  expectAccountKeys(r);
  // The starting balance, sent as a decimal string. The balance sums in the scripted grid test
  // start from this same figure.
  EXPECT_EQ(r["balance"], "250000");
  EXPECT_EQ(r["name"], "");
  EXPECT_EQ(r["avatar"], "");
  EXPECT_FALSE(r["instId"].asString().empty());
  EXPECT_TRUE(isString(r, "token"));
  EXPECT_FALSE(r["token"].asString().empty());
  for (const char* k : {"nextCollectTimeLeft", "nextCollectCredit", "collectCredit",
                        "nextCollectStep", "collectStep"})
    EXPECT_TRUE(isDecimalString(r["dailyBonus"], k));
  // Zero means no wait: a new player can collect the daily bonus and play the lotto straight away.
  EXPECT_EQ(r["dailyBonus"]["nextCollectTimeLeft"], "0");
  for (const char* k : {"each", "cnt", "extra"})
    EXPECT_TRUE(isDecimalString(r["dailyBonus"]["extraCredit"]["friendBonus"], k));
  EXPECT_EQ(r["dailyLotto"]["nextLottoTimeLeft"], "0");
  EXPECT_TRUE(r["booster"].isObject());
  EXPECT_EQ(r["appInfo"]["latestVersion"], "1.2.0");
  EXPECT_EQ(r["appInfo"]["forceUpdate"], "0");
  // Fatal, since the loop below indexes exactly twelve entries.
  ASSERT_EQ(r["gameRoom"].size(), 12u);
  for (Json::ArrayIndex i = 0; i < 12; ++i) {
    const Json::Value& room = r["gameRoom"][i];
    // Room ids count from one and travel as strings, while the array counts from zero: entry 5 is
    // room "6".
    EXPECT_EQ(room["gameRoomId"], std::to_string(i + 1));
    for (const char* k : {"minLevel", "minBet", "maxBet", "lines"})
      EXPECT_TRUE(isDecimalString(room, k));
    for (const char* k : {"resVer", "resSizeL", "resSizeH"}) EXPECT_TRUE(isInt(room, k));
    // Room 6 plays four rows, every other room three.
    EXPECT_EQ(room["mode"], i + 1 == 6 ? "5x4" : "5x3");
    EXPECT_TRUE(room["res"] == "int" || room["res"] == "ext");
    // This is how many lines a room plays, not the highest line number. Room 6 also stays within
    // 25, although its lines are numbered 26 to 50.
    EXPECT_LE(toInt(room["lines"].asString()), 25);
    // A room with external resources has to state a version and a high-resolution size above zero.
    // For "int" rooms only the integer type is checked.
    if (room["res"] == "ext") {
      EXPECT_GT(room["resVer"].asInt(), 0);
      EXPECT_GT(room["resSizeH"].asInt(), 0);
    }
  }
  EXPECT_TRUE(isDecimalString(r, "featureGame"));
  EXPECT_TRUE(r["event"].isArray());
  EXPECT_TRUE(isDecimalString(r["message"], "msgRequestTS"));
  ASSERT_GE(r["package"].size(), 5u);
  // Coin amounts are JSON integers here, unlike the decimal strings used for balances, and xp and
  // win are strings. The types are checked separately because the client reads them that way.
  for (const auto& pk : r["package"]) {
    EXPECT_TRUE(isString(pk, "sku"));
    for (const char* k : {"coins", "free", "total"}) EXPECT_TRUE(isInt(pk, k));
    EXPECT_TRUE(isString(pk, "xp"));
    EXPECT_TRUE(isString(pk, "win"));
  }
  for (const char* k : {"ssa", "ssa_offerwall", "revmob", "tapjoy_video", "tapjoy_offerwall",
                        "leadbolt", "leadbolt_exit", "admob_exit", "watch_to_unlock",
                        "crash_report", "watch_to_unlock_network"})
    EXPECT_TRUE(isString(r["config"], k)) << k;
}

// Both logins come before any token is used, so the first token is tested after the second login
// has replaced it. The identity fields must survive while the token changes.
TEST(ServerLogin, KnownPlayerKeepsIdentityAndGetsANewToken) {
  LocalServer server;
  Reply first = server.login("A1");
  Reply second = server.login("A1");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.r()["instId"], "A1");
  EXPECT_EQ(second.r()["stationId"], first.r()["stationId"]);
  EXPECT_NE(second.r()["token"], first.r()["token"]);
  // The old token no longer works.
  Reply stale = server.post("account.info.php", {{"token", first.r()["token"].asString()}});
  // A refusal is still a well-formed JSON reply, with status "0" and a message, rather than a
  // transport error.
  ASSERT_TRUE(stale.parsed);
  EXPECT_EQ(stale.json["status"], "0");
  EXPECT_EQ(stale.json["error"], "Session expired. Please log in again.");
  Reply fresh = server.post("account.info.php", {{"token", second.r()["token"].asString()}});
  EXPECT_TRUE(fresh.ok());
  // Logging in again must not grant the starting coins a second time.
  EXPECT_EQ(fresh.r()["balance"], "250000");
}

// One login serves all twelve rooms, as the token is not tied to a room. No spin has been played,
// so nothing can be pending.
TEST(ServerRoomInfo, GameInfoHasTwelvePayRowsFiveStripsAndPending) {
  LocalServer server;
  std::string token = server.login("A1").r()["token"].asString();
  for (int room = 1; room <= 12; ++room) {
    Reply reply = server.post("game" + std::to_string(room) + "/game.info.php",
                              {{"token", token}, {"paytable", "Y"}});
    ASSERT_TRUE(reply.ok()) << reply.body;
    const Json::Value& r = reply.r();
    expectAccountKeys(r);
    ASSERT_EQ(r["reelInfo"].size(), 5u);
    for (const auto& strip : r["reelInfo"]) {
      ASSERT_TRUE(strip.isString());
      for (char c : strip.asString())
        EXPECT_NE(std::string("123456789WBS").find(c), std::string::npos);
      // Room 6 has no bonus symbol on its strips, which agrees with the spin test, where its
      // replies never carry a bonus.
      if (room == 6) {
        EXPECT_EQ(strip.asString().find('B'), std::string::npos);
      }
    }
    // In room 2 the symbol 9 may appear on the middle reel only, index 2.
    if (room == 2) {
      for (Json::ArrayIndex reel = 0; reel < 5; ++reel) {
        if (reel != 2) {
          EXPECT_EQ(r["reelInfo"][reel].asString().find('9'), std::string::npos);
        }
      }
    }
    const Json::Value& info = r["payTableInfo"];
    for (const char* k : {"desc1", "desc2", "desc3", "desc4"}) EXPECT_TRUE(isString(info, k));
    ASSERT_EQ(info["payTable"].size(), 12u);
    // The pay rows have a fixed order: index 0 is "1", index 8 is "9", then W, B and S at 9, 10
    // and 11. Swapping two rows fails here even if all twelve are present.
    const std::string faces = "123456789WBS";
    for (Json::ArrayIndex k = 0; k < 12; ++k) {
      EXPECT_EQ(info["payTable"][k]["sym"], std::string(1, faces[k]));
      ASSERT_EQ(info["payTable"][k]["pay"].size(), 5u);
      for (const auto& pay : info["payTable"][k]["pay"]) EXPECT_TRUE(pay.isIntegral());
    }
    ASSERT_TRUE(r["pending"].isObject());
    EXPECT_TRUE(r["pending"]["scatter"].isObject());
    // With nothing pending the object is still sent, but empty.
    EXPECT_TRUE(r["pending"]["scatter"].empty());
    EXPECT_FALSE(r["welcomeText"].asString().empty());
    EXPECT_EQ(r.isMember("progressiveJp"), room == 10);
  }
  // The same request without the paytable parameter returns the account keys and leaves the pay
  // table out.
  Reply ssa = server.post("game3/game.info.php", {{"token", token}});
  ASSERT_TRUE(ssa.ok());
  expectAccountKeys(ssa.r());
  EXPECT_FALSE(ssa.r().isMember("payTableInfo"));
}

TEST(ServerSpin, ReplyCarriesEveryKeyWithTheClientsTypes) {
  LocalServer server(std::filesystem::path(), 7);
  std::string token = server.login("A1").r()["token"].asString();
  // The choice takes in the four-row room 6 and the jackpot room 10 beside ordinary three-row
  // rooms.
  for (int room : {1, 2, 6, 7, 10, 12}) {
    const Room& rm = server.game().catalogue().room(room);
    for (int i = 0; i < 5; ++i) {
      // The last argument is sent as lastMsgRequestTS. It differs from that of the spin just
      // before, so no spin passes for a resend and gets a cached reply.
      Reply reply = server.spin(room, token, rm.minBet, rm.lines, "", "", "", std::to_string(i));
      SCOPED_TRACE("room " + std::to_string(room));
      expectSpinReply(reply, rm.rows, room);
      if (room == 6) {
        EXPECT_FALSE(reply.r()["spinResult"]["special"].isMember("bonus"));
        EXPECT_TRUE(reply.r()["spinResult"]["effects"]["wildSym"].empty());
      }
    }
  }
}

TEST(ServerSpin, WinsFollowThePayTableOnThePaylines) {
  LocalServer server;
  std::string inst = "W1";
  std::string token = server.login(inst).r()["token"].asString();
  // Row 1 all 5s (line 1), rows 0 and 2 without any run.
  Json::Value params;
  // Cells run row by row from the top, five to a row, so the second group of five is row 1.
  params["symbols"] = "3,8,1,6,2,5,5,5,5,5,7,1,4,3,6";
  // The script has to be in place before the spin it shapes. It is tied to this player, this task
  // and room 7.
  server.script(inst, "slot.spin", 7, "spin.grid", params);
  Reply reply = server.spin(7, token, 10, 25);
  ASSERT_TRUE(reply.ok()) << reply.body;
  const Json::Value& sr = reply.r()["spinResult"];
  EXPECT_EQ(sr["symbols"], "3,8,1,6,2,5,5,5,5,5,7,1,4,3,6");
  ASSERT_GE(sr["payLines"].size(), 1u);
  EXPECT_EQ(sr["payLines"][0]["line"], 1);
  EXPECT_EQ(sr["payLines"][0]["seq"], "11111");
  EXPECT_EQ(sr["payLines"][0]["win"], 75 * 10);
  EXPECT_EQ(sr["maxInARow"], "5,5");
  std::int64_t sum = 0;
  for (const auto& l : sr["payLines"]) sum += l["win"].asInt64();
  EXPECT_EQ(reply.r()["totalWin"], std::to_string(sum));
  // The stake is bet times lines, 10 * 25 = 250, taken once before the wins are added.
  EXPECT_EQ(toInt(reply.r()["balance"].asString()), 250000 - 250 + sum);
}

TEST(ServerSpin, RefusesWhatTheClientCouldNotSendInPlay) {
  LocalServer server;
  std::string token = server.login("A1").r()["token"].asString();
  Reply badLines = server.spin(1, token, 1, 19);
  EXPECT_EQ(badLines.json["status"], "0");
  EXPECT_FALSE(badLines.json["error"].asString().empty());
  // The line count is the accepted 20 here, so the bet alone causes the refusal.
  Reply badBet = server.spin(1, token, 501, 20);
  EXPECT_EQ(badBet.json["status"], "0");
  Reply badRoom = server.spin(13, token, 1, 20);
  EXPECT_EQ(badRoom.json["status"], "0");
  Reply badToken = server.spin(1, "nope", 1, 20);
  EXPECT_EQ(badToken.json["error"], "Session expired. Please log in again.");
  Json::Value set;
  set["instId"] = "A1";
  // One coin short of the stake of 1 * 20. The balance is set after the other refusals, so they
  // cannot have failed for lack of coins.
  set["balance"] = 19;
  server.control("set", set);
  Reply poor = server.spin(1, token, 1, 20);
  EXPECT_EQ(poor.json["status"], "0");
  EXPECT_EQ(poor.json["error"], "Not enough coins.");
  // Read through the control interface: a refused spin must leave the balance as it was.
  EXPECT_EQ(server.controlGet("player?instId=A1")["balance"].asInt64(), 19);
}

TEST(ServerSpin, AResendIsAnsweredFromTheCacheWithoutASecondDebit) {
  LocalServer server;
  std::string token = server.login("A1").r()["token"].asString();
  Reply first = server.spin(1, token, 10, 20, "", "", "", "111");
  Reply again = server.spin(1, token, 10, 20, "", "", "", "111");
  ASSERT_TRUE(first.ok());
  // Whole bodies are compared, including the request stamp. A spin played anew would carry a later
  // stamp and differ.
  EXPECT_EQ(first.body, again.body);
  Reply next =
      server.spin(1, token, 10, 20, "", "", "", first.r()["message"]["msgRequestTS"].asString());
  ASSERT_TRUE(next.ok());
  EXPECT_NE(next.r()["message"]["msgRequestTS"], first.r()["message"]["msgRequestTS"]);
  // Compared as numbers, because as text "9" would sort after "10".
  EXPECT_GT(toInt(next.r()["message"]["msgRequestTS"].asString()),
            toInt(first.r()["message"]["msgRequestTS"].asString()));
}

TEST(ServerBonusComplete, CreditsTheRecordedTotalOnce) {
  LocalServer server;
  std::string token = server.login("A1").r()["token"].asString();
  Json::Value params;
  params["level"] = 1;
  // Forces a bonus on the next spin in room 4, so the test does not depend on luck.
  server.script("A1", "slot.spin", 4, "bonus.g4", params);
  Reply spin = server.spin(4, token, 100, 20);
  ASSERT_TRUE(spin.ok()) << spin.body;
  const Json::Value& bonus = spin.r()["spinResult"]["special"]["bonus"];
  ASSERT_TRUE(bonus.isObject());
  std::vector<Json::Value> entries = decodeDetails(bonus);
  ASSERT_EQ(entries.size(), 1u);
  std::string total = entries[0]["response"]["totalWin"].asString();
  EXPECT_GT(toInt(total), 0);
  // The spin reply's balance does not yet include the bonus, which is added on completion.
  std::int64_t before = toInt(spin.r()["balance"].asString());
  Reply done =
      server.post("game4/bonus.complete.php", {{"token", token},
                                               {"gameId", bonus["gameId"].asString()},
                                               {"bonusToken", bonus["bonusToken"].asString()}});
  ASSERT_TRUE(done.ok()) << done.body;
  EXPECT_EQ(done.r()["totalWin"], total);
  EXPECT_EQ(toInt(done.r()["balance"].asString()), before + toInt(total));
  // Repeating the completion returns the same total and the same balance, so a client that lost
  // the first reply can ask again without being paid twice.
  Reply repeat =
      server.post("game4/bonus.complete.php", {{"token", token},
                                               {"gameId", bonus["gameId"].asString()},
                                               {"bonusToken", bonus["bonusToken"].asString()}});
  ASSERT_TRUE(repeat.ok());
  EXPECT_EQ(repeat.r()["totalWin"], total);
  EXPECT_EQ(repeat.r()["balance"], done.r()["balance"]);
  Reply unknown = server.post("game4/bonus.complete.php",
                              {{"token", token}, {"gameId", "nope"}, {"bonusToken", "x"}});
  EXPECT_EQ(unknown.json["status"], "0");
}

TEST(ServerBonusComplete, AnOpenBonusIsCreditedAtTheNextLogin) {
  LocalServer server;
  std::string token = server.login("A1").r()["token"].asString();
  server.script("A1", "slot.spin", 5, "bonus.g5", Json::Value(Json::objectValue));
  Reply spin = server.spin(5, token, 10, 20);
  ASSERT_TRUE(spin.ok());
  std::vector<Json::Value> entries = decodeDetails(spin.r()["spinResult"]["special"]["bonus"]);
  ASSERT_FALSE(entries.empty());
  // The last entry holds the total that is credited, however many entries the bonus has.
  std::int64_t total = toInt(entries.back()["response"]["totalWin"].asString());
  // The bonus is deliberately left uncompleted. Logging in settles it, so the new balance is the
  // spin's balance plus that total.
  Reply again = server.login("A1");
  EXPECT_EQ(toInt(again.r()["balance"].asString()), toInt(spin.r()["balance"].asString()) + total);
}

}  // namespace
}  // namespace marq::server::test

// The remaining tasks: promotion picture, account refresh and offers, daily bonus, lotto, rankings,
// profile, purchases, the multi-player event, free games and the scripted spin outcomes.
#include "ServerFixture.h"

namespace marq::server::test {
namespace {

// Plays the requests of one player, T1, against a LocalServer and checks the fields of the
// replies, above all coins, waiting times and refusals. SetUp logs in and keeps the token that
// call() sends with each request; server.post is used directly where a request takes other
// credentials. Outcomes that would be random are fixed beforehand with server.script, which names
// the player, the task, the room and the scenario, so the script call must come before the request
// it shapes. Time passes only through advance(), which moves the server's clock. Later steps of a
// test often build on the balance or state left by earlier ones.
class ServerTasks : public ::testing::Test {
 protected:
  LocalServer server{std::filesystem::path(), 11};
  std::string token;
  void SetUp() override { token = server.login("T1").r()["token"].asString(); }
  Reply call(const std::string& path,
             std::vector<std::pair<std::string, std::string>> fields = {}) {
    // The list is taken by value, so putting the token in front leaves the caller's fields alone.
    fields.insert(fields.begin(), {"token", token});
    return server.post(path, fields);
  }
  // Moves the server's clock forward through the control call, so waits of an hour or a day cost
  // the test no real time.
  void advance(std::int64_t seconds) {
    Json::Value body;
    body["advance"] = static_cast<Json::Int64>(seconds);
    server.control("clock", body);
  }
};

// Replies send most amounts as decimal strings. asString() also turns a JSON integer into text, so
// both forms can be read.
std::int64_t num(const Json::Value& v) { return toInt(v.asString()); }

TEST_F(ServerTasks, PromotionIsAJpegOrNoContent) {
  Reply picture = server.post("promotion.get.php", {{"instId", "T1"}});
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.contentType, "image/jpeg");
  ASSERT_GT(picture.body.size(), 4u);
  // FF D8 are the first two bytes of every JPEG. The cast matters where char is signed, since 0xFF
  // would otherwise compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(picture.body[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(picture.body[1]), 0xD8);
  EXPECT_LT(picture.body.size(), 1024u * 1024u);
  server.script("T1", "promotion.get", 0, "promotion.none");
  Reply none = server.post("promotion.get.php", {{"instId", "T1"}});
  // 204 is the HTTP status for success without content, so the body has to be empty as well.
  EXPECT_EQ(none.status, 204);
  EXPECT_TRUE(none.body.empty());
}

TEST_F(ServerTasks, AnOfferPayoutShowsInTheNextBalance) {
  Json::Value credit;
  credit["instId"] = "T1";
  credit["coins"] = 5000;
  server.control("credit", credit);
  Reply lobby = call("account.info.php");
  ASSERT_TRUE(lobby.ok());
  // The starting 250000 plus the 5000 credited.
  EXPECT_EQ(lobby.r()["balance"], "255000");
  Reply slot = call("game3/game.info.php");
  ASSERT_TRUE(slot.ok());
  expectAccountKeys(slot.r());
  // The second request shows the same sum, so the credit was added once and not again with each
  // refresh.
  EXPECT_EQ(slot.r()["balance"], "255000");
}

TEST_F(ServerTasks, DailyBonusStepsThroughFiveAndCachesAResend) {
  Reply first = call("daily.bonus.collect.php");
  ASSERT_TRUE(first.ok()) << first.body;
  const Json::Value& d = first.r()["dailyBonus"];
  for (const char* k : {"nextCollectTimeLeft", "nextCollectCredit", "collectCredit",
                        "nextCollectStep", "collectStep"})
    EXPECT_TRUE(isDecimalString(d, k));
  EXPECT_EQ(d["collectStep"], "1");
  EXPECT_EQ(d["nextCollectStep"], "2");
  EXPECT_EQ(d["nextCollectTimeLeft"], "3600");
  // A new player starts with 250000 coins, and the reply's balance already includes the amount
  // collected.
  EXPECT_EQ(num(first.r()["balance"]), 250000 + num(d["collectCredit"]));
  Reply resend = call("daily.bonus.collect.php");
  // The clock has not been moved, so the repeat counts as a resend: it gets the first reply byte
  // for byte and no second credit.
  EXPECT_EQ(resend.body, first.body);
  // Two minutes on, a repeat is no longer answered from the cached reply, yet the hour's wait is
  // far from over, so the refusal shows.
  advance(120);
  Reply early = call("daily.bonus.collect.php");
  EXPECT_EQ(early.json["status"], "0");
  EXPECT_EQ(early.json["error"], "Your bonus is not ready yet.");
  // Steps 2 to 4 are collected an hour apart, which leaves step 5 for the scripted collect below.
  for (int step = 2; step <= 4; ++step) {
    advance(3600);
    Reply r = call("daily.bonus.collect.php");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.r()["dailyBonus"]["collectStep"], std::to_string(step));
  }
  advance(3600);
  server.script("T1", "daily.bonus.collect", 0, "daily.step5-wheel");
  Reply mega = call("daily.bonus.collect.php");
  ASSERT_TRUE(mega.ok());
  EXPECT_EQ(mega.r()["dailyBonus"]["collectStep"], "5");
  // After the fifth step the count starts again at 1.
  EXPECT_EQ(mega.r()["dailyBonus"]["nextCollectStep"], "1");
  const Json::Value& m = mega.r()["megaBonus"];
  ASSERT_EQ(m["giftPick"].size(), 3u);
  EXPECT_EQ(m["giftPick"][0], "WHEEL");
  // The pick must be a value that exists on the daily wheel in the catalogue, since the credit
  // checked next is the step 5 base multiplied by it.
  EXPECT_TRUE(server.game().catalogue().wheel("wheel_daily").hasValue(num(m["wheelPick"])));
  EXPECT_EQ(num(mega.r()["dailyBonus"]["collectCredit"]),
            Catalogue::kStep5Base * num(m["wheelPick"]));

  advance(3600);
  Json::Value friends;
  server.script("T1", "daily.bonus.collect", 0, "daily.friends");
  Reply withFriends = call("daily.bonus.collect.php");
  const Json::Value& fb = withFriends.r()["dailyBonus"]["extraCredit"]["friendBonus"];
  EXPECT_EQ(fb["each"], "100");
  EXPECT_EQ(fb["cnt"], "3");
  EXPECT_EQ(fb["extra"], "50");
  // Three friends at 100 each plus the extra 50 make 350. It comes on top of collectCredit, so the
  // balance grows by both.
  EXPECT_EQ(num(withFriends.r()["balance"]),
            num(mega.r()["balance"]) + num(withFriends.r()["dailyBonus"]["collectCredit"]) + 350);
}

TEST_F(ServerTasks, TheControlMakesABonusAndALottoDueNow) {
  // Both are collected first, so that each has a wait running for the control call to end.
  ASSERT_TRUE(call("daily.bonus.collect.php").ok());
  ASSERT_TRUE(call("daily.lotto.collect.php").ok());
  const std::int64_t before = server.controlGet("health")["now"].asInt64();
  Json::Value set;
  set["instId"] = "T1";
  // Makes the bonus due and sets its step together, which brings the test to the fifth step
  // without collecting the four before it.
  set["dailyDue"] = true;
  set["dailyStep"] = 5;
  set["lottoDue"] = true;
  ASSERT_TRUE(server.control("set", set)["ok"].asBool());
  EXPECT_EQ(server.controlGet("health")["now"].asInt64(), before);  // the clock stays
  EXPECT_EQ(server.login("T1").r()["dailyBonus"]["nextCollectTimeLeft"], "0");
  // This login is the last before the collects, so its token is the one they use.
  token = server.login("T1").r()["token"].asString();
  Reply mega = call("daily.bonus.collect.php");  // due at once, not the cached first collect
  ASSERT_TRUE(mega.ok()) << mega.body;
  // The step that was set is the one collected now, and it brings the mega bonus with it.
  EXPECT_EQ(mega.r()["dailyBonus"]["collectStep"], "5");
  EXPECT_EQ(mega.r()["megaBonus"]["giftPick"].size(), 3u);
  EXPECT_TRUE(call("daily.lotto.collect.php").ok());
}

TEST_F(ServerTasks, LottoRewardsAndRefusal) {
  Reply r = call("daily.lotto.collect.php");
  ASSERT_TRUE(r.ok()) << r.body;
  const Json::Value& l = r.r()["dailyLotto"];
  // 86400 seconds, a full day until the next one.
  EXPECT_EQ(l["nextLottoTimeLeft"], "86400");
  std::string type = l["rewardType"].asString();
  // This draw is not scripted, so any of the three reward types is accepted.
  EXPECT_TRUE(type == "unlock" || type == "exp" || type == "win");
  EXPECT_FALSE(l["rewardDescription"].asString().empty());
  Reply again = call("daily.lotto.collect.php");
  EXPECT_EQ(again.json["status"], "0");
  EXPECT_EQ(again.json["error"], "The daily lotto is not ready yet.");
  // The scripted lotto is granted although the clock has not moved since the refusal above. The
  // lambda is called on the spot to build the parameters inside the argument list.
  server.script("T1", "daily.lotto.collect", 0, "lotto.win", [] {
    Json::Value p;
    p["value"] = 50;
    return p;
  }());
  Reply win = call("daily.lotto.collect.php");
  ASSERT_TRUE(win.ok());
  EXPECT_EQ(win.r()["dailyLotto"]["rewardValue"], "50");
  Reply login = server.login("T1");
  // The reward lasts beyond its own reply: the next login reports the booster and names the reward
  // type again.
  EXPECT_EQ(login.r()["booster"]["winBooster"], "50");
  EXPECT_EQ(login.r()["dailyLotto"]["rewardType"], "win");
}

TEST_F(ServerTasks, RankingListsAndTheOwnRow) {
  Reply r = call("ranking.php", {{"type", "balance"}, {"top", "10"}});
  ASSERT_TRUE(r.ok());
  // Two lists come back although only "balance" was asked for: the first ranks balances and the
  // second levels.
  ASSERT_EQ(r.r()["rankInfo"].size(), 2u);
  for (const auto& entry : r.r()["rankInfo"]) {
    EXPECT_TRUE(isString(entry, "displayName"));
    EXPECT_LE(entry["rankList"].size(), 10u);
    ASSERT_EQ(entry["myRank"].size(), 1u);
    EXPECT_TRUE(isDecimalString(entry["myRank"][0], "rank"));
    for (const auto& row : entry["rankList"]) {
      // Every value in a row must be a string, the numbers included.
      for (const auto& key : row.getMemberNames()) EXPECT_TRUE(row[key].isString()) << key;
    }
  }
  EXPECT_TRUE(isDecimalString(r.r()["rankInfo"][0]["rankList"][0], "balance"));
  EXPECT_TRUE(isDecimalString(r.r()["rankInfo"][1]["rankList"][0], "level"));
  // Sets the player's own ranks. Both lie outside the ten rows asked for, and the own row must
  // still report them.
  server.script("T1", "ranking", 0, "ranking.outside", [] {
    Json::Value p;
    p["balanceRank"] = 1500;
    p["levelRank"] = 14;
    return p;
  }());
  Reply outside = call("ranking.php", {{"type", "balance"}, {"top", "10"}});
  EXPECT_EQ(outside.r()["rankInfo"][0]["myRank"][0]["rank"], "1500");
  EXPECT_EQ(outside.r()["rankInfo"][1]["myRank"][0]["rank"], "14");
  for (int room : {1, 4, 5, 6, 12}) {
    Reply g = call("ranking.game.php", {{"gameRoomId", std::to_string(room)}, {"top", "10"}});
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g.r()["rankInfo"].size(), 1u);
    const Json::Value& row = g.r()["rankInfo"][0]["rankList"][0];
    EXPECT_EQ(row["gameRoomId"], std::to_string(room));
    EXPECT_TRUE(isDecimalString(row, "win"));
    EXPECT_TRUE(isDecimalString(row, "bet"));
    // Rooms 1, 5 and 6 have a column of their own beside win and bet. For rooms 4 and 12 only the
    // shared columns are checked.
    if (room == 1) {
      EXPECT_TRUE(isDecimalString(row, "yellowSpin"));
    }
    if (room == 5) {
      EXPECT_TRUE(isDecimalString(row, "picks"));
    }
    if (room == 6) {
      EXPECT_TRUE(isDecimalString(row, "spins"));
    }
    // T1 has made no spin in this test, yet each room list still holds one row for the player.
    EXPECT_EQ(g.r()["rankInfo"][0]["myRank"].size(), 1u);
  }
}

TEST_F(ServerTasks, BonusRankIsTheRankTheRoomRankingShows) {
  Json::Value params;
  params["level"] = 3;
  server.script("T1", "slot.spin", 4, "bonus.g4", params);
  Reply spin = call("game4/slot.spin.php",
                    {{"b", "1000"}, {"l", "20"}, {"lastMsgId", ""}, {"lastMsgRequestTS", ""}});
  ASSERT_TRUE(spin.ok()) << spin.body;
  // The bonus arrives as encoded text. decodeDetails turns it into a list of entries, and the last
  // one carries the rank.
  std::vector<Json::Value> entries = decodeDetails(spin.r()["spinResult"]["special"]["bonus"]);
  std::string rank = entries.back()["response"]["bonusRank"].asString();
  Reply g = call("ranking.game.php", {{"gameRoomId", "4"}, {"top", "10"}});
  // Nothing is played between the two requests, so the rank told in the bonus and the one in the
  // room list must agree.
  EXPECT_EQ(g.r()["rankInfo"][0]["myRank"][0]["rank"], rank);
}

TEST_F(ServerTasks, NameAndAvatar) {
  Reply name = call("setName.php", {{"name", "Lucky"}});
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(name.r()["name"], "Lucky");
  // Twenty bytes cut inside a two-byte character: the broken tail is dropped.
  std::string cut = "abcdefghijklmnopqrs\xC3";
  Reply trimmed = call("setName.php", {{"name", cut}});
  ASSERT_TRUE(trimmed.ok());
  EXPECT_EQ(trimmed.r()["name"], "abcdefghijklmnopqrs");
  // A control character gets the whole name refused, where the broken tail above was only cut off.
  Reply bad = call("setName.php", {{"name", "tab\there"}});
  EXPECT_EQ(bad.json["status"], "0");
  EXPECT_EQ(bad.json["error"], "Please choose another name.");
  Reply avatar = call("setAvatar.php", {{"avatar", "1,3-2,5,2-4,1"}});
  ASSERT_TRUE(avatar.ok());
  EXPECT_EQ(avatar.r()["avatar"], "1,3-2,5,2-4,1");
  // This avatar is refused, and the login below shows that the one set before is kept.
  EXPECT_EQ(call("setAvatar.php", {{"avatar", "3,1"}}).json["status"], "0");
  Reply login = server.login("T1");
  // The stored name is the trimmed one, so the refused name did not replace it.
  EXPECT_EQ(login.r()["name"], "abcdefghijklmnopqrs");
  EXPECT_EQ(login.r()["avatar"], "1,3-2,5,2-4,1");
}

TEST_F(ServerTasks, PurchasesAreCreditedOnce) {
  std::string data =
      R"({"orderId":"GPA.1","productId":"coins_300k","developerPayload":"T1_0123456789"})";
  // Only the purchase data varies; the other receipt fields stay the same, so any difference in
  // the replies comes from the data.
  auto buy = [&](const std::string& d) {
    return call("receipt.verify.php",
                {{"platform", "android"}, {"gameRoomId", "-1"}, {"data", d}, {"sig", "c2ln"}});
  };
  Reply ok = buy(data);
  ASSERT_TRUE(ok.ok()) << ok.body;
  // 250000 at the start plus the 300000 bought.
  EXPECT_EQ(ok.r()["balance"], "550000");
  // The same order again is answered as a success, so a client that lost the reply can finish, but
  // the balance stays at 550000.
  Reply repeat = buy(data);
  ASSERT_TRUE(repeat.ok());
  EXPECT_EQ(repeat.r()["balance"], "550000");
  EXPECT_EQ(buy(R"({"orderId":"GPA.2","productId":"nothing"})").json["status"], "0");
  // The product is named like the valid one, but the payload starts with another player's id
  // instead of "T1", and the purchase is refused.
  EXPECT_EQ(buy(R"({"orderId":"GPA.3","productId":"coins_100k","developerPayload":"OTHER_1"})")
                .json["status"],
            "0");
  // Data that is no JSON at all gets an ordinary refusal too.
  EXPECT_EQ(buy("not json").json["status"], "0");
  EXPECT_EQ(server.login("T1").r()["booster"]["xpBooster"], "50");
}

TEST_F(ServerTasks, MultiPlayerEventFromSpinToResult) {
  // The same player goes through the whole event twice, once for each ending.
  for (const char* scenario : {"event.win", "event.lose"}) {
    SCOPED_TRACE(scenario);
    server.script("T1", "slot.spin", 7, scenario, [] {
      Json::Value p;
      p["nChoice"] = 5;
      return p;
    }());
    Reply spin =
        call("game7/slot.spin.php",
             {{"b", "10"}, {"l", "25"}, {"lastMsgId", ""}, {"lastMsgRequestTS", scenario}});
    ASSERT_TRUE(spin.ok()) << spin.body;
    const Json::Value& ev = spin.r()["bigEvent"];
    for (const char* k : {"bet", "line", "tmRegisterComplete"}) EXPECT_TRUE(isDecimalString(ev, k));
    for (const char* k : {"bigEventType", "bigEventId", "bigEventToken"})
      EXPECT_TRUE(isString(ev, k));
    // Registration stays open for 20 seconds after the spin's own timestamp.
    EXPECT_EQ(num(ev["tmRegisterComplete"]) - num(spin.json["timestamp"]), 20);
    // The event takes the place of the usual result, so the reply has no spin result, events or
    // messages.
    EXPECT_FALSE(spin.r().isMember("spinResult"));
    EXPECT_FALSE(spin.r().isMember("event"));
    EXPECT_FALSE(spin.r().isMember("message"));
    // Taken after the spin, so its cost is already in the figure and only the event's pay is
    // compared later.
    std::int64_t balance = num(spin.r()["balance"]);
    std::string id = ev["bigEventId"].asString();
    Reply info = server.post("bigevent/bigevent1.info.php", {{"id", id}});
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(isDecimalString(info.json, "timestamp"));
    const Json::Value& bi = info.r()["bigEvent"];
    EXPECT_EQ(bi["nChoice"], "5");
    // Twice the bet of 10 for each player: with 12 players the pool would be 240.
    EXPECT_EQ(num(bi["coinPool"]), 10 * num(bi["nPlayer"]) * 2);
    Reply pick = server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "3"}});
    EXPECT_TRUE(pick.ok());
    // A different second pick is refused, and the result below still reports the first, "3".
    EXPECT_EQ(server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "2"}})
                  .json["status"],
              "0");
    Reply result = server.post("bigevent/bigevent1.result.php", {{"id", id}, {"t", token}});
    ASSERT_TRUE(result.ok());
    const Json::Value& br = result.r()["bigEvent"];
    EXPECT_EQ(br["pick"], "3");
    std::string seq = br["answerSeq"].asString();
    // The sequence must end on the answer itself.
    EXPECT_EQ(seq.back(), br["answer"].asString()[0]);
    bool won = br["answer"] == "3";
    EXPECT_EQ(won, std::string(scenario) == "event.win");
    // The pool is shared among the winners by whole-number division, so a remainder is paid to
    // nobody.
    EXPECT_EQ(num(br["winPay"]), num(br["coinPool"]) / num(br["nWinner"]));
    // The share is multiplied by the bet of 10. A loser gets 0.
    EXPECT_EQ(num(br["totalWin"]), won ? num(br["winPay"]) * 10 : 0);
    EXPECT_EQ(num(result.r()["balance"]), balance + num(br["totalWin"]));
    Reply repeat = server.post("bigevent/bigevent1.result.php", {{"id", id}, {"t", token}});
    // Asking for the result again gives the same event data and the same balance, so the win is
    // paid only once.
    EXPECT_EQ(repeat.r()["bigEvent"], br);
    EXPECT_EQ(repeat.r()["balance"], result.r()["balance"]);
  }
  // An event id the server never gave out is refused.
  EXPECT_EQ(server.post("bigevent/bigevent1.info.php", {{"id", "nope"}}).json["status"], "0");
}

// A test shortens the event's windows and breaks its result through the script; the pick window
// still closes on the server's clock.
TEST_F(ServerTasks, EventWindowsAndBrokenResultsComeFromTheScript) {
  // Three choices, but the answer is forced to 12 and the sequence to "x7", so the reply holds
  // values that no proper draw would give.
  Json::Value p;
  p["registerSeconds"] = 2;
  p["pickSeconds"] = 4;
  p["nChoice"] = 3;
  p["nPlayer"] = 12;
  p["rawAnswer"] = 12;
  p["answerSeq"] = "x7";
  server.script("T1", "slot.spin", 7, "event.win", p);
  Reply spin = call("game7/slot.spin.php",
                    {{"b", "10"}, {"l", "25"}, {"lastMsgId", ""}, {"lastMsgRequestTS", "w"}});
  ASSERT_TRUE(spin.ok()) << spin.body;
  const Json::Value& ev = spin.r()["bigEvent"];
  // The 2 seconds from the script, in place of the usual 20.
  EXPECT_EQ(num(ev["tmRegisterComplete"]) - num(spin.json["timestamp"]), 2);
  const std::string id = ev["bigEventId"].asString();
  Reply info = server.post("bigevent/bigevent1.info.php", {{"id", id}});
  ASSERT_TRUE(info.ok());
  // The pick window opens where registration ends and runs for the scripted 4 seconds.
  EXPECT_EQ(num(info.r()["bigEvent"]["tmPickComplete"]), num(ev["tmRegisterComplete"]) + 4);
  EXPECT_EQ(info.r()["bigEvent"]["nPlayer"], "12");
  // The scripted 12 players give 10 * 12 * 2 = 240.
  EXPECT_EQ(num(info.r()["bigEvent"]["coinPool"]), 10 * 12 * 2);
  Reply pick = server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "2"}});
  EXPECT_TRUE(pick.ok());
  // The same pick again (a resend after a lost reply) is answered as taken.
  EXPECT_TRUE(
      server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "2"}}).ok());
  // Past the window and its 3 s of grace a pick is refused.
  advance(2 + 4 + 4);
  // Registration and picking take 6 seconds and the grace 3 more, so at 10 seconds the event is
  // closed.
  EXPECT_EQ(server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "1"}})
                .json["status"],
            "0");
  Reply result = server.post("bigevent/bigevent1.result.php", {{"id", id}, {"t", token}});
  ASSERT_TRUE(result.ok());
  const Json::Value& br = result.r()["bigEvent"];
  EXPECT_EQ(br["answer"], "12");
  EXPECT_EQ(br["answerSeq"], "x7");
  // The late pick of 1 was refused, so the earlier 2 still counts.
  EXPECT_EQ(br["pick"], "2");
  // The pay stays as drawn: "event.win" made the pick the answer before the script broke it.
  EXPECT_EQ(num(br["totalWin"]), num(br["winPay"]) * 10);
}

TEST_F(ServerTasks, FreeGamesNewRedeemMoreAndLast) {
  server.script("T1", "slot.spin", 5, "fg.new-extras");
  Reply start = call("game5/slot.spin.php",
                     {{"b", "5"}, {"l", "20"}, {"lastMsgId", ""}, {"lastMsgRequestTS", "a"}});
  ASSERT_TRUE(start.ok()) << start.body;
  const Json::Value& sc = start.r()["spinResult"]["special"]["scatter"];
  EXPECT_EQ(sc["scatterStatus"], "new");
  EXPECT_EQ(sc["gamesRewarded"], "10");
  EXPECT_EQ(sc["gamesLeft"], "10");
  EXPECT_EQ(sc["scatterBet"], "5");
  // The four session extras are JSON integers, unlike the counts above, which are strings.
  EXPECT_EQ(sc["gamesExCredit"], 10);
  EXPECT_EQ(sc["gamesExColumn"], 1);
  EXPECT_EQ(sc["gamesExSymbol"], 2);
  EXPECT_EQ(sc["gamesExMulti"], 2);
  int scatters = 0;
  // The symbols come as one string. Every S in it counts, and a new session needs at least three.
  for (char c : start.r()["spinResult"]["symbols"].asString()) scatters += c == 'S';
  EXPECT_GE(scatters, 3);
  std::string id = sc["scatterId"].asString();
  std::string st = sc["scatterToken"].asString();
  std::int64_t balance = num(start.r()["balance"]);
  Reply info = call("game5/game.info.php", {{"paytable", "Y"}});
  // The room's info lists the open session, so a client that restarts can pick it up again.
  EXPECT_EQ(info.r()["pending"]["scatter"]["gamesLeft"], "10");
  EXPECT_EQ(info.r()["pending"]["scatter"]["scatterId"], id);
  server.script("T1", "slot.spin", 5, "fg.more");
  // The session's id and token turn this spin into a free one.
  Reply more = call("game5/slot.spin.php", {{"b", "5"},
                                            {"l", "20"},
                                            {"scatterId", id},
                                            {"scatterToken", st},
                                            {"lastMsgId", ""},
                                            {"lastMsgRequestTS", "b"}});
  ASSERT_TRUE(more.ok());
  const Json::Value& m = more.r()["spinResult"]["special"]["scatter"];
  EXPECT_EQ(m["scatterStatus"], "more");
  EXPECT_EQ(m["extraGamesRewarded"], "5");
  // Ten games plus five extra make 15. One of them was just played, so 10 - 1 + 5 = 14 are left.
  EXPECT_EQ(m["gamesRewarded"], "15");
  EXPECT_EQ(m["gamesLeft"], "14");
  // Free spins carry the session's wild column and symbols.
  const Json::Value& fx = more.r()["spinResult"]["effects"];
  int columns = 0;
  // wildCol has a 1 for each wild column, and one column matches the gamesExColumn of 1 given at
  // the start.
  for (char c : fx["wildCol"].asString()) columns += c == '1';
  EXPECT_EQ(columns, 1);
  // Two wild symbols, as gamesExSymbol promised.
  EXPECT_EQ(fx["wildSym"].size(), 2u);
  // A free spin costs nothing, so the balance rises by exactly the win.
  EXPECT_EQ(num(more.r()["balance"]), balance + num(more.r()["totalWin"]));
  balance = num(more.r()["balance"]);
  // Ends the session early: 14 games were left, and the reply must say 0.
  server.script("T1", "slot.spin", 5, "fg.last");
  Reply last = call("game5/slot.spin.php", {{"b", "5"},
                                            {"l", "20"},
                                            {"scatterId", id},
                                            {"scatterToken", st},
                                            {"lastMsgId", ""},
                                            {"lastMsgRequestTS", "c"}});
  ASSERT_TRUE(last.ok());
  const Json::Value& l = last.r()["spinResult"]["special"]["scatter"];
  EXPECT_EQ(l["scatterStatus"], "redeem");
  EXPECT_EQ(l["gamesLeft"], "0");
  std::int64_t lineWins = 0;
  for (const auto& line : last.r()["spinResult"]["payLines"]) lineWins += line["win"].asInt64();
  // The last spin also pays the session's extra credit of 10. The check is a lower bound, as the
  // total may hold more than line wins.
  EXPECT_GE(num(last.r()["totalWin"]), lineWins + 10);
  EXPECT_EQ(num(last.r()["balance"]), balance + num(last.r()["totalWin"]));
  Reply after = call("game5/game.info.php", {{"paytable", "Y"}});
  // A finished session is no longer offered.
  EXPECT_TRUE(after.r()["pending"]["scatter"].empty());
}

TEST_F(ServerTasks, ScriptedSpinOutcomes) {
  // Scripts one outcome for a room and plays it at once, with the room's own lowest bet and line
  // count so that the spin is valid in any room. The scenario name fills lastMsgRequestTS, which
  // sets each spin apart from the one before.
  auto spinWith = [&](int room, const std::string& scenario,
                      const Json::Value& params = Json::Value(Json::objectValue)) {
    server.script("T1", "slot.spin", room, scenario, params);
    const Room& rm = server.game().catalogue().room(room);
    return call("game" + std::to_string(room) + "/slot.spin.php", {{"b", std::to_string(rm.minBet)},
                                                                   {"l", std::to_string(rm.lines)},
                                                                   {"lastMsgId", ""},
                                                                   {"lastMsgRequestTS", scenario}});
  };
  Reply lose = spinWith(1, "spin.lose");
  EXPECT_EQ(lose.r()["totalWin"], "0");
  EXPECT_TRUE(lose.r()["spinResult"]["payLines"].empty());
  EXPECT_EQ(lose.r()["spinResult"]["maxInARow"], "");
  Reply lines = spinWith(1, "spin.lines", [] {
    Json::Value p;
    p["count"] = 3;
    return p;
  }());
  EXPECT_EQ(lines.r()["spinResult"]["payLines"].size(), 3u);
  Reply big = spinWith(1, "spin.bigwin-1");
  // More than 25 * 20 = 500 coins.
  EXPECT_GT(num(big.r()["totalWin"]), 25 * 20);
  Reply five = spinWith(1, "spin.five");
  // The text is a symbol followed by a comma and a count. The symbol may vary, so it is cut off
  // before comparing.
  EXPECT_EQ(five.r()["spinResult"]["maxInARow"].asString().substr(1), ",5");
  Reply cols = spinWith(1, "spin.wild-columns");
  // One digit for each of the five columns: the second and fourth are wild.
  EXPECT_EQ(cols.r()["spinResult"]["effects"]["wildCol"], "01010");
  std::string g = cols.r()["spinResult"]["symbols"].asString();
  for (int r = 0; r < 3; ++r) {
    // Symbols and separators alternate, so a row of five takes ten characters. Column 1 is at
    // offset 2 and column 3 at offset 6; in the last row that is 22 and 26.
    EXPECT_EQ(g[static_cast<std::size_t>(r * 10 + 2)], 'W');
    EXPECT_EQ(g[static_cast<std::size_t>(r * 10 + 6)], 'W');
  }
  Reply syms = spinWith(1, "spin.wild-symbols");
  ASSERT_EQ(syms.r()["spinResult"]["effects"]["wildSym"].size(), 3u);
  std::string gs = syms.r()["spinResult"]["symbols"].asString();
  // Cells 2, 7 and 12 are the middle column of the three rows, found at characters 4, 14 and 24.
  for (int cell : {2, 7, 12}) EXPECT_EQ(gs[static_cast<std::size_t>(cell * 2)], 'W');
  Reply expand = spinWith(1, "spin.expand");
  EXPECT_EQ(expand.r()["spinResult"]["effects"]["wildExpandSeq"], "--2--");
  Reply anticipation = spinWith(1, "spin.anticipation");
  EXPECT_EQ(anticipation.r()["spinResult"]["effects"]["speed"], "--SSS");
  Reply pnw = spinWith(3, "pnw");
  const Json::Value& p = pnw.r()["spinResult"]["special"]["pickAndWin"];
  ASSERT_EQ(p["pickList"].size(), 3u);
  std::string seq = p["pickAndWinSeq"].asString();
  // Checked with ASSERT because the digits are used as indexes just below.
  ASSERT_EQ(seq.size(), 5u);
  std::string gp = pnw.r()["spinResult"]["symbols"].asString();
  // Each digit gives the row in which that column shows its 7. A 2 for column 1 points at
  // character 2 * 10 + 2 = 22. The last two characters of the sequence are not looked at.
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(gp[static_cast<std::size_t>((seq[static_cast<std::size_t>(c)] - '0') * 10 + c * 2)],
              '7');
  Reply level = spinWith(1, "spin.levelup-unlock");
  ASSERT_EQ(level.r()["event"].size(), 1u);
  const Json::Value& info = level.r()["event"][0]["info"];
  EXPECT_EQ(level.r()["event"][0]["eventType"], "levelUp");
  for (const char* k :
       {"newLevel", "bonus", "dailyBonus", "unlockGameRoomId", "enablePPE", "keyPPE"})
    EXPECT_TRUE(isString(info, k));
  // A room id other than 0 means the level really opened a room.
  EXPECT_NE(info["unlockGameRoomId"], "0");
  // The level in the reply is already the new one, matching the event.
  EXPECT_EQ(level.r()["level"]["level"], info["newLevel"]);
  Reply ppe = spinWith(1, "spin.levelup-ppe");
  EXPECT_EQ(ppe.r()["event"][0]["info"]["enablePPE"], "1");
  Reply ticker = spinWith(1, "spin.ticker", Json::Value(Json::objectValue));
  EXPECT_GE(ticker.r()["message"]["data"].size(), 3u);
  Reply step = spinWith(10, "jp.step");
  EXPECT_GT(num(step.r()["progressiveJp"]["delta"]), 0);
  Reply none = spinWith(1, "spin.no-result");
  // A reply without a spin result still counts as a success, so a client has to cope with the key
  // being absent.
  EXPECT_TRUE(none.ok());
  EXPECT_FALSE(none.r().isMember("spinResult"));
}

TEST_F(ServerTasks, LoginScenarios) {
  server.script("T1", "login", 0, "login.returning");
  Reply back = server.login("T1");
  ASSERT_EQ(back.r()["event"].size(), 1u);
  EXPECT_EQ(back.r()["event"][0]["eventType"], "general");
  EXPECT_GE(back.r()["message"]["data"].size(), 3u);
  EXPECT_EQ(back.r()["booster"]["xpBooster"], "50");
  // The outcome is used up by one login: the next has no events.
  EXPECT_TRUE(server.login("T1").r()["event"].empty());
  server.script("T1", "login", 0, "login.upgrade-forced");
  Reply upgrade = server.login("T1");
  EXPECT_NE(upgrade.r()["appInfo"]["latestVersion"], "1.2.0");
  EXPECT_EQ(upgrade.r()["appInfo"]["forceUpdate"], "1");
  server.script("T1", "login", 0, "login.instid-change");
  Reply moved = server.login("T1");
  std::string fresh = moved.r()["instId"].asString();
  EXPECT_NE(fresh, "T1");
  // The player gets a new instId but keeps the station id, which ties the two together.
  EXPECT_EQ(moved.r()["stationId"], back.r()["stationId"]);
  // Logging in with the new id leads back to the same station, so the change was stored and not
  // just reported.
  EXPECT_EQ(server.login(fresh).r()["stationId"], back.r()["stationId"]);
}

}  // namespace
}  // namespace marq::server::test

/*
 * Converts the server's state records to JSON and back, for the store. The toJson() methods and
 * extraJson() build a JsonCpp tree, and fromJson() or readExtra() picks the same keys out again,
 * so a member added to one side has to be added to the other. Three of the types also write the
 * text directly, appending members by hand in the sorted key order that a JsonCpp object uses;
 * those lists must stay in step with the tree versions too. Reading is lenient: an array or object
 * member that is absent or of another type becomes an empty one.
 */
#include "Model.h"

#include "Util.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace marq::server {

namespace {
// The cast names JsonCpp's own 64-bit type, so the choice among its integer constructors stays
// clear whatever built-in type int64_t is on the platform.
Json::Value i64(std::int64_t v) { return Json::Value(static_cast<Json::Int64>(v)); }
std::int64_t num(const Json::Value& v, const char* key) { return jsonInt(v, key, 0); }
std::string text(const Json::Value& v, const char* key) { return jsonStr(v, key); }
}  // namespace

// Covers only part of the player. Members such as instId, token, balance, level and dailyNextTime
// are not in this object, so whoever saves a player has to keep those separately.
Json::Value Player::extraJson() const {
  Json::Value v;
  v["dailyLastCollect"] = i64(dailyLastCollect);
  v["dailyLastCredit"] = i64(dailyLastCredit);
  v["dailyLastReply"] = dailyLastReply;
  v["lottoType"] = lottoType;
  v["lottoValue"] = lottoValue;
  v["lottoDesc"] = lottoDesc;
  v["xpPct"] = xp.pct;
  v["xpUntil"] = i64(xp.until);
  v["winPct"] = win.pct;
  v["winUntil"] = i64(win.until);
  v["pendingEvents"] = pendingEvents;
  v["unlocked"] = unlocked;
  v["offerCredit"] = i64(offerCredit);
  v["lastMsgTs"] = i64(lastMsgTs);
  v["latestVersion"] = latestVersion;
  v["forceUpdate"] = forceUpdate;
  v["featureGame"] = featureGame;
  v["rngCounter"] = Json::Value(static_cast<Json::UInt64>(rngCounter));
  // Made an object from the start, so that a player without any bests yields {} and not null.
  Json::Value b(Json::objectValue);
  for (const auto& [room, best] : bests) {
    Json::Value e;
    e["win"] = i64(best.win);
    e["bet"] = i64(best.bet);
    e["counts"] = best.counts;
    // JSON keys are text, so room 12 is kept under "12"; readExtra() turns the key back into a
    // number.
    b[std::to_string(room)] = e;
  }
  v["bests"] = b;
  return v;
}

std::string Player::extraText() const {
  std::string out;
  // Only a starting size that saves regrowth; longer texts still fit.
  out.reserve(512);
  extraText(out);
  return out;
}

void Player::extraText(std::string& out) const {
  // Members in key order, as extraJson() holds them.
  out.clear();
  // The nested writers below are closed innermost first: each room's object, then "bests", then
  // this one.
  JsonObjectText o(out);
  {
    // Room numbers as keys sort as text: "1", "10", "11", "12", "2", ...
    struct Key {
      // Twelve characters hold the longest 32-bit number, "-2147483648" with 11. to_chars() writes
      // no terminator, which is why the size is kept beside the digits.
      char digits[12];
      std::size_t size;
      const RoomBest* best;
      std::string_view text() const { return {digits, size}; }
    };
    std::vector<Key> rooms;
    // The keys hold pointers into the map, which stays unchanged while they are in use.
    rooms.reserve(bests.size());
    for (const auto& [room, best] : bests) {
      Key& key = rooms.emplace_back();
      key.size = static_cast<std::size_t>(
          std::to_chars(key.digits, key.digits + sizeof key.digits, room).ptr - key.digits);
      key.best = &best;
    }
    // The map runs in numeric order, 2 before 10, but as text "10" comes before "2". Without this
    // sort the text would differ from the tree's for players with rooms of different digit counts.
    std::sort(rooms.begin(), rooms.end(),
              [](const Key& a, const Key& b) { return a.text() < b.text(); });
    JsonObjectText b(o.member("bests"));
    for (const Key& key : rooms) {
      const RoomBest* best = key.best;
      JsonObjectText e(b.member(key.text()));
      e.number("bet", best->bet).value("counts", best->counts).number("win", best->win).close();
    }
    b.close();
  }
  // "bests" sorts before all of these, so it had to be written first. A new member belongs at its
  // alphabetical place, not at the end.
  o.number("dailyLastCollect", dailyLastCollect)
      .number("dailyLastCredit", dailyLastCredit)
      .text("dailyLastReply", dailyLastReply)
      .text("featureGame", featureGame)
      .text("forceUpdate", forceUpdate)
      .number("lastMsgTs", lastMsgTs)
      .text("latestVersion", latestVersion)
      .text("lottoDesc", lottoDesc)
      .text("lottoType", lottoType)
      .text("lottoValue", lottoValue)
      .number("offerCredit", offerCredit)
      .value("pendingEvents", pendingEvents)
      .value("rngCounter", Json::Value(static_cast<Json::UInt64>(rngCounter)))
      .value("unlocked", unlocked)
      .number("winPct", win.pct)
      .number("winUntil", win.until)
      .number("xpPct", xp.pct)
      .number("xpUntil", xp.until)
      .close();
}

// Overwrites every member that extraJson() writes and leaves the others alone, so it can fill a
// player whose remaining fields are already loaded. The value must be an object or null, because
// JsonCpp rejects a key lookup on other types.
void Player::readExtra(const Json::Value& v) {
  dailyLastCollect = num(v, "dailyLastCollect");
  dailyLastCredit = num(v, "dailyLastCredit");
  dailyLastReply = text(v, "dailyLastReply");
  lottoType = text(v, "lottoType");
  lottoValue = text(v, "lottoValue");
  lottoDesc = text(v, "lottoDesc");
  xp.pct = static_cast<int>(num(v, "xpPct"));
  xp.until = num(v, "xpUntil");
  win.pct = static_cast<int>(num(v, "winPct"));
  win.until = num(v, "winUntil");
  // A lookup on a const value gives null for a missing key, so old data without this member ends
  // up with an empty array, the same as a new player.
  pendingEvents = v["pendingEvents"].isArray() ? v["pendingEvents"] : Json::Value(Json::arrayValue);
  unlocked = v["unlocked"].isArray() ? v["unlocked"] : Json::Value(Json::arrayValue);
  offerCredit = num(v, "offerCredit");
  lastMsgTs = num(v, "lastMsgTs");
  latestVersion = text(v, "latestVersion");
  // These two fall back to "0", the default in the struct, where the other texts have no such
  // fallback given.
  forceUpdate = jsonStr(v, "forceUpdate", "0");
  featureGame = jsonStr(v, "featureGame", "0");
  // Read as unsigned to match how it is written; a missing or non-integral value starts the
  // counter at 0.
  rngCounter = v["rngCounter"].isIntegral() ? v["rngCounter"].asUInt64() : 0;
  // Emptied even when the data has no "bests", so that no room of an earlier content survives.
  bests.clear();
  if (v["bests"].isObject()) {
    for (const auto& key : v["bests"].getMemberNames()) {
      const Json::Value& e = v["bests"][key];
      RoomBest best;
      best.win = num(e, "win");
      best.bet = num(e, "bet");
      best.counts = e["counts"].isObject() ? e["counts"] : Json::Value(Json::objectValue);
      bests[static_cast<int>(toInt(key))] = best;
    }
  }
}

Json::Value FreeGamesSession::toJson() const {
  Json::Value v;
  v["scatterId"] = scatterId;
  v["scatterToken"] = scatterToken;
  v["instId"] = instId;
  v["room"] = room;
  v["bet"] = i64(bet);
  v["lines"] = lines;
  v["rewarded"] = rewarded;
  v["left"] = left;
  v["credit"] = credit;
  v["column"] = column;
  v["symbol"] = symbol;
  v["multi"] = multi;
  v["creditPaid"] = creditPaid;
  v["sessionWin"] = i64(sessionWin);
  v["played"] = played;
  v["origin"] = origin;
  v["open"] = open;
  return v;
}

// Has to list the same members as toJson(); a field added to only one of them makes the two forms
// disagree.
std::string FreeGamesSession::toText() const {
  // Members in key order, as toJson() holds them.
  std::string out;
  out.reserve(320);
  // The writer is a temporary that lives to the end of this statement, so close() must be part of
  // the same chain. Flags go through Json::Value to come out as JSON booleans, not as numbers.
  JsonObjectText(out)
      .number("bet", bet)
      .number("column", column)
      .number("credit", credit)
      .value("creditPaid", Json::Value(creditPaid))
      .text("instId", instId)
      .number("left", left)
      .number("lines", lines)
      .number("multi", multi)
      .value("open", Json::Value(open))
      .text("origin", origin)
      .number("played", played)
      .number("rewarded", rewarded)
      .number("room", room)
      .text("scatterId", scatterId)
      .text("scatterToken", scatterToken)
      .number("sessionWin", sessionWin)
      .number("symbol", symbol)
      .close();
  return out;
}

// Assigns every member, so the defaults in the struct do not show through for missing keys; what
// counts is the fallback given here.
FreeGamesSession FreeGamesSession::fromJson(const Json::Value& v) {
  FreeGamesSession s;
  s.scatterId = text(v, "scatterId");
  s.scatterToken = text(v, "scatterToken");
  s.instId = text(v, "instId");
  s.room = static_cast<int>(num(v, "room"));
  s.bet = num(v, "bet");
  s.lines = static_cast<int>(num(v, "lines"));
  s.rewarded = static_cast<int>(num(v, "rewarded"));
  s.left = static_cast<int>(num(v, "left"));
  s.credit = static_cast<int>(num(v, "credit"));
  s.column = static_cast<int>(num(v, "column"));
  s.symbol = static_cast<int>(num(v, "symbol"));
  // The fallback is 1 and not 0, since this is a factor on wins and 1 leaves them as they are.
  s.multi = static_cast<int>(jsonInt(v, "multi", 1));
  s.creditPaid = num(v, "creditPaid") != 0;
  s.sessionWin = num(v, "sessionWin");
  s.played = static_cast<int>(num(v, "played"));
  s.origin = text(v, "origin");
  // A missing key reads as 0 and therefore as closed, although a newly made session starts open.
  s.open = num(v, "open") != 0;
  return s;
}

Json::Value BonusSession::toJson() const {
  Json::Value v;
  v["gameId"] = gameId;
  v["bonusToken"] = bonusToken;
  v["instId"] = instId;
  v["room"] = room;
  v["game"] = game;
  v["bet"] = i64(bet);
  v["lines"] = lines;
  v["totalWin"] = i64(totalWin);
  v["rank"] = rank;
  v["completed"] = completed;
  v["balanceAfter"] = i64(balanceAfter);
  // The whole array is copied into the tree, so the cost of a save grows with the number of
  // recorded entries.
  v["entries"] = entries;
  v["served"] = served;
  return v;
}

BonusSession BonusSession::fromJson(const Json::Value& v) {
  BonusSession s;
  s.gameId = text(v, "gameId");
  s.bonusToken = text(v, "bonusToken");
  s.instId = text(v, "instId");
  s.room = static_cast<int>(num(v, "room"));
  s.game = static_cast<int>(num(v, "game"));
  s.bet = num(v, "bet");
  s.lines = static_cast<int>(num(v, "lines"));
  s.totalWin = num(v, "totalWin");
  s.rank = text(v, "rank");
  s.completed = num(v, "completed") != 0;
  s.balanceAfter = num(v, "balanceAfter");
  // Anything but an array is replaced, so code that walks the entries can count on the type.
  s.entries = v["entries"].isArray() ? v["entries"] : Json::Value(Json::arrayValue);
  s.served = static_cast<int>(num(v, "served"));
  return s;
}

Json::Value BigEvent::toJson() const {
  Json::Value v;
  v["id"] = id;
  v["token"] = token;
  v["instId"] = instId;
  v["room"] = room;
  v["bet"] = i64(bet);
  v["line"] = line;
  v["tmRegister"] = i64(tmRegister);
  v["tmPick"] = i64(tmPick);
  v["coinPool"] = i64(coinPool);
  v["nPlayer"] = nPlayer;
  v["nChoice"] = nChoice;
  v["pick"] = pick;
  v["decided"] = decided;
  v["answer"] = answer;
  v["answerSeq"] = answerSeq;
  v["nWinner"] = nWinner;
  v["winPay"] = i64(winPay);
  v["totalWin"] = i64(totalWin);
  v["paid"] = paid;
  // Copied as it is; the scenario parameters inside are not checked here or in fromJson().
  v["script"] = script;
  return v;
}

// The event's state is rebuilt from the stored fields alone; nothing is recomputed, so values that
// depend on each other must have been saved together.
BigEvent BigEvent::fromJson(const Json::Value& v) {
  BigEvent e;
  e.id = text(v, "id");
  e.token = text(v, "token");
  e.instId = text(v, "instId");
  e.room = static_cast<int>(num(v, "room"));
  e.bet = num(v, "bet");
  e.line = static_cast<int>(num(v, "line"));
  e.tmRegister = num(v, "tmRegister");
  e.tmPick = num(v, "tmPick");
  e.coinPool = num(v, "coinPool");
  e.nPlayer = static_cast<int>(num(v, "nPlayer"));
  e.nChoice = static_cast<int>(num(v, "nChoice"));
  e.pick = static_cast<int>(num(v, "pick"));
  e.decided = num(v, "decided") != 0;
  e.answer = static_cast<int>(num(v, "answer"));
  e.answerSeq = text(v, "answerSeq");
  e.nWinner = static_cast<int>(num(v, "nWinner"));
  e.winPay = num(v, "winPay");
  e.totalWin = num(v, "totalWin");
  e.paid = num(v, "paid") != 0;
  // Kept an object in all cases, so that later lookups by key are valid even if the stored member
  // was missing.
  e.script = v["script"].isObject() ? v["script"] : Json::Value(Json::objectValue);
  return e;
}

Json::Value TickerMessage::toJson() const {
  Json::Value v;
  v["msgId"] = i64(msgId);
  v["stationId"] = i64(stationId);
  v["room"] = room;
  v["text"] = text;
  v["avatar"] = avatar;
  v["createdMs"] = i64(createdMs);
  return v;
}

std::string TickerMessage::toText() const {
  // Members in key order, as toJson() holds them.
  std::string out;
  out.reserve(160);
  // Here the sorted order puts "avatar" first and "text" last, unlike the order of the assignments
  // in toJson().
  JsonObjectText(out)
      .text("avatar", avatar)
      .number("createdMs", createdMs)
      .number("msgId", msgId)
      .number("room", room)
      .number("stationId", stationId)
      .text("text", text)
      .close();
  return out;
}

TickerMessage TickerMessage::fromJson(const Json::Value& v) {
  TickerMessage m;
  m.msgId = num(v, "msgId");
  m.stationId = num(v, "stationId");
  m.room = static_cast<int>(num(v, "room"));
  // Calls jsonStr() directly because inside this struct the name text means the data member, which
  // hides the helper function of the same name.
  m.text = jsonStr(v, "text");
  m.avatar = jsonStr(v, "avatar");
  m.createdMs = num(v, "createdMs");
  return m;
}

}  // namespace marq::server

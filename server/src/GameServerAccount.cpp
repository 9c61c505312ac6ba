// Account-side tasks of GameServer: login, promotion picture, room info, account refresh, daily
// bonus, lotto, rankings, profile, purchases; and the reply parts they share.
#include "GameServer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

namespace marq::server {

namespace {

// Answers the account tasks from a player's kept state: a handler takes the scripted outcome
// queued for its task, if it supports one, changes the player in memory, saves it through the
// store and wraps a JSON tree in ok(), or returns fail(). Login gives out the token and pays open
// bonuses; the daily, lotto and purchase handlers change balance or boosters. The ticker, level
// and jackpot helpers build parts of those replies. Handlers share the player map, ticker and
// sessions without locking here, so they rely on running under the state's lock. Whoever changes a
// player must call savePlayer() after the last change.
std::int64_t wallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Puts a number into the reply as a decimal string, the form most numeric fields take; a few, such
// as resSizeH and a package's coins, go out as JSON numbers instead.
Json::Value s(std::int64_t v) { return Json::Value(std::to_string(v)); }

// A number as jsonInt() reads it back from the text s() writes (long ones lose their last digit).
std::int64_t readBack(std::int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars() has room for it and
  // its error code can go unread.
  char text[24];
  auto [last, ec] = std::to_chars(text, text + sizeof text, v);
  // to_chars() writes no terminator, so the length comes from the end pointer it returns.
  return toInt(std::string_view(text, static_cast<std::size_t>(last - text)));
}

}  // namespace

// ---- reply parts
// ----------------------------------------------------------------------------------

Json::Value GameServer::levelObject(const Player& p) const {
  // The current level spans from exp_begin up to exp_next, which is where level + 1 begins.
  Json::Value level;
  level["level"] = s(p.level);
  level["exp"] = s(p.exp);
  level["exp_begin"] = s(Catalogue::expBegin(p.level));
  level["exp_next"] = s(Catalogue::expBegin(p.level + 1));
  return level;
}

// Text twin of levelObject(). Its keys stand in alphabetical order, the order in which jsoncpp
// keeps an object's members, so a field added to one form belongs in the other at its sorted
// place.
void GameServer::levelText(const Player& p, std::string& out) {
  JsonObjectText(out)
      .digits("exp", p.exp)
      .digits("exp_begin", Catalogue::expBegin(p.level))
      .digits("exp_next", Catalogue::expBegin(p.level + 1))
      .digits("level", p.level)
      .close();
}

void GameServer::accountKeys(const Player& p, Json::Value& r) const {
  r["balance"] = s(p.balance);
  r["stationId"] = s(p.stationId);
  r["avatar"] = p.avatar;
  r["instId"] = p.instId;
  r["name"] = p.name;
  r["level"] = levelObject(p);
}

// A booster that has run out keeps its stored percentage but counts as 0 from the very second
// `until` is reached.
int GameServer::boosterPct(const Booster& b) const { return b.until > now() ? b.pct : 0; }

Json::Value GameServer::boosterObject(const Player& p) const {
  Json::Value b;
  b["xpBooster"] = s(boosterPct(p.xp));
  b["winBooster"] = s(boosterPct(p.win));
  return b;
}

// The pointers lead into messages_, so they must be used before the next addMessage(), which may
// drop the oldest entry.
std::vector<const TickerMessage*> GameServer::tickerFor(Player& p, const Params& params,
                                                        std::int64_t& cursor) {
  // The cursor rises with each call even when the clock is set back: after a cursor of 5000, a
  // clock reading 4990 gives 5001. clockOffset_ is in seconds, hence the factor.
  cursor = std::max(wallMillis() + clockOffset_ * 1000, p.lastMsgTs + 1);
  p.lastMsgTs = cursor;
  std::vector<const TickerMessage*> chosen;
  const std::string& lastId = param(params, "lastMsgId");
  const std::string& lastTs = param(params, "lastMsgRequestTS");
  // A message id wins over a timestamp when the client sends both.
  if (!lastId.empty()) {
    std::int64_t id = toInt(lastId);
    for (const auto& msg : messages_) {
      // The deque runs from oldest to newest, so a client far behind gets the oldest ten first and
      // the rest on later calls. With 5000 to 5020 kept, id 5003 brings 5004 to 5013, and id 5013
      // then brings 5014 to 5020.
      if (msg.msgId > id && chosen.size() < 10) chosen.push_back(&msg);
    }
  } else if (!lastTs.empty()) {
    std::int64_t since = toInt(lastTs);
    for (const auto& msg : messages_) {
      if (msg.createdMs > since && chosen.size() < 10) chosen.push_back(&msg);
    }
  } else {
    // The test keeps the unsigned subtraction from wrapping when fewer than five messages exist;
    // three messages start at index 0.
    std::size_t from = messages_.size() > 5 ? messages_.size() - 5 : 0;
    for (std::size_t i = from; i < messages_.size(); ++i) chosen.push_back(&messages_[i]);
  }
  return chosen;
}

Json::Value GameServer::messageObject(Player& p, const Params& params) {
  std::int64_t cursor = 0;
  Json::Value data(Json::arrayValue);
  for (const TickerMessage* msg : tickerFor(p, params, cursor)) {
    Json::Value e;
    e["msgId"] = s(msg->msgId);
    e["stationId"] = s(msg->stationId);
    e["gameRoomId"] = s(msg->room);
    e["text"] = msg->text;
    e["avatar"] = msg->avatar;
    data.append(std::move(e));
  }
  Json::Value m;
  // tickerFor() fills cursor in the loop's head, so it can be read only from there on.
  m["msgRequestTS"] = s(cursor);
  m["data"] = std::move(data);
  return m;
}

void GameServer::tickerText(Player& p, const Params& params, std::string& out) {
  std::int64_t cursor = 0;
  JsonObjectText m(out);
  std::string& data = m.member("data");
  data += '[';
  for (const TickerMessage* msg : tickerFor(p, params, cursor)) {
    // Until the first entry is written the text still ends in the opening bracket; after that it
    // ends in an entry's closing brace, so a comma is due.
    if (data.back() != '[') data += ',';
    JsonObjectText(data)
        .text("avatar", msg->avatar)
        .digits("gameRoomId", msg->room)
        .digits("msgId", msg->msgId)
        .digits("stationId", msg->stationId)
        .text("text", msg->text)
        .close();
  }
  data += ']';
  m.digits("msgRequestTS", cursor).close();
}

Json::Value GameServer::dailyBonusObject(const Player& p) const {
  Json::Value d;
  int step = std::clamp(p.dailyNextStep, 1, 5);
  // A due time in the past, or the 0 of a new player, shows as 0 seconds left.
  d["nextCollectTimeLeft"] = s(std::max<std::int64_t>(0, p.dailyNextTime - now()));
  d["nextCollectCredit"] = s(Catalogue::dailyCredit(step, p.level));
  d["collectCredit"] = s(p.dailyLastCredit);
  d["nextCollectStep"] = s(step);
  // The step before the next one, going round from 1 to 5: next step 2 gives 1, next step 5 gives
  // 4 and next step 1 gives 5.
  d["collectStep"] = s((step + 3) % 5 + 1);
  // The friend amounts belong to a single collection and are not kept on the player, so outside
  // dailyCollect() they show as zero.
  d["extraCredit"]["friendBonus"]["each"] = "0";
  d["extraCredit"]["friendBonus"]["cnt"] = "0";
  d["extraCredit"]["friendBonus"]["extra"] = "0";
  return d;
}

Json::Value GameServer::dailyLottoObject(const Player& p) const {
  Json::Value d;
  d["nextLottoTimeLeft"] = s(std::max<std::int64_t>(0, p.lottoNextTime - now()));
  // The reward shown is the one lottoCollect() last left on the player, not the next one.
  d["rewardType"] = p.lottoType;
  d["rewardValue"] = p.lottoValue;
  d["rewardDescription"] = p.lottoDesc;
  return d;
}

Json::Value GameServer::roomsArray() const {
  Json::Value rooms(Json::arrayValue);
  for (int id = 1; id <= kRoomCount; ++id) {
    const Room& r = catalogue_->room(id);
    Json::Value o;
    o["gameRoomId"] = s(id);
    o["minLevel"] = s(r.minLevel);
    o["minBet"] = s(r.minBet);
    o["maxBet"] = s(r.maxBet);
    o["lines"] = s(r.lines);
    o["mode"] = r.mode;
    o["res"] = r.ext ? "ext" : "int";
    // A room served from built-in resources reports version 0 and size 0; a pack room reports its
    // own version.
    o["resVer"] = r.ext ? r.resVer : 0;
    o["resSizeL"] = 0;
    auto size = packSizes_.find(id);
    // Looked up with find(), since operator[] would insert an entry and cannot be used in a const
    // method. A pack room whose size is not recorded reports 0.
    o["resSizeH"] = static_cast<Json::Int64>(r.ext && size != packSizes_.end() ? size->second : 0);
    rooms.append(o);
  }
  return rooms;
}

Json::Value GameServer::scatterObject(const FreeGamesSession& fs, const std::string& status,
                                      int extra, const std::string& seq) const {
  Json::Value o;
  // An empty status leaves the key out, as gameInfo() wants for a session that is merely pending.
  if (!status.empty()) o["scatterStatus"] = status;
  o["gamesRewarded"] = s(fs.rewarded);
  o["gamesLeft"] = s(fs.left);
  o["extraGamesRewarded"] = s(extra);
  o["scatterId"] = fs.scatterId;
  o["scatterToken"] = fs.scatterToken;
  o["scatterBet"] = s(fs.bet);
  o["scatterSeq"] = seq.empty() ? std::string("-----") : seq;
  o["gamesExCredit"] = fs.credit;
  o["gamesExColumn"] = fs.column;
  o["gamesExSymbol"] = fs.symbol;
  o["gamesExMulti"] = fs.multi;
  return o;
}

Json::Value GameServer::jackpotObject(int room, std::int64_t delta, bool hit) const {
  // at() throws for a room without a jackpot entry, so gameInfo() asks for this object only when
  // the room has a jackpot.
  const Jackpot& jp = jackpots_.at(room);
  Json::Value o;
  // On a hit the reply shows the maximum, whatever the running value is at that moment.
  o["curValue"] = s(hit ? jp.max : jp.cur);
  o["maxValue"] = s(jp.max);
  o["delta"] = s(delta);
  o["jpHit"] = hit ? "1" : "0";
  return o;
}

// ---- players
// ---------------------------------------------------------------------------------------

Player& GameServer::newPlayer(const std::string& requested) {
  // Keeps the requested id when it is non-empty and free, else draws ids until one is unused. The
  // player is put in the map but not saved here; login() does that once its own changes are made.
  std::string instId = requested;
  while (instId.empty() || players_.count(instId) != 0) instId = "i" + globalRng_.token(15);
  Player p;
  p.instId = instId;
  p.stationId = nextStationId_++;
  // The counter is stored along with the new player's request, so a restart does not hand out the
  // same station id twice.
  store_.setMeta("nextStationId", std::to_string(nextStationId_));
  p.balance = Catalogue::kStartBalance;
  p.dailyNextTime = 0;  // due at once
  p.lottoNextTime = 0;
  // References to std::map elements survive later insertions, so the caller may hold on to the one
  // returned.
  auto& slot = players_[instId];
  slot = p;
  return slot;
}

Rng GameServer::rngFor(Player& p) {
  // The counter gives each call a fresh stream, while the same seed, station and counter repeat
  // the same draws. Since the call changes the player, the player has to be saved afterwards for
  // the sequence to go on after a restart.
  return Rng(options_.seed, static_cast<std::uint64_t>(p.stationId), p.rngCounter++);
}

std::string GameServer::displayName(const Player& p) const {
  return p.name.empty() ? "Station " + std::to_string(p.stationId) : p.name;
}

void GameServer::addMessage(std::int64_t stationId, int room, const std::string& text,
                            const std::string& avatar) {
  TickerMessage m;
  m.msgId = nextMsgId_++;
  m.stationId = stationId;
  m.room = room;
  m.text = text;
  m.avatar = avatar;
  // Creation times strictly rise, which the timestamp cursor in tickerFor() compares against.
  // Three messages added within one millisecond t get t, t + 1 and t + 2.
  m.createdMs = std::max(wallMillis() + clockOffset_ * 1000,
                         messages_.empty() ? 0 : messages_.back().createdMs + 1);
  messages_.push_back(m);
  store_.saveMessage(m);
  store_.setMeta("nextMsgId", std::to_string(nextMsgId_));
  // One message comes in per call, so dropping one is enough to hold the list at 200.
  if (messages_.size() > 200) {
    messages_.pop_front();
    // Deletes the rows below the new front, so the database keeps the same window as the deque.
    store_.deleteMessagesBelow(messages_.front().msgId);
  }
}

void GameServer::addSimMessage(Rng& rng) {
  // The draws run in the order player, room, coins; changing that order changes what a given seed
  // produces.
  const SimPlayer& sim = rng.pick(catalogue_->simPlayers());
  int room = static_cast<int>(rng.range(1, kRoomCount));
  std::int64_t coins = 1000 * rng.range(5, 120);
  addMessage(sim.stationId, room,
             sim.name + " won " + grouped(coins) + " coins in room " + std::to_string(room) + "!",
             sim.avatar);
}

// Pays the full win of the player's unfinished bonuses and closes them. The completed flag makes a
// second call pay nothing. The bonuses are saved here but the player is not, so the caller must do
// it.
void GameServer::completeOpenBonuses(Player& p) {
  for (auto& [id, b] : bonuses_) {
    if (b.instId != p.instId || b.completed) continue;
    p.balance = addCoins(p.balance, b.totalWin);
    b.completed = true;
    // Holds the running balance after this bonus: from 1000, open wins of 200 and 300 leave 1200
    // and 1500.
    b.balanceAfter = p.balance;
    store_.saveBonus(b);
  }
}

// ---- login
// -----------------------------------------------------------------------------------------

HttpReply GameServer::login(const Params& params) {
  // An id that is unknown or empty makes a new player, so login does not fail for want of an
  // account.
  std::string requested = param(params, "instId");
  auto found = players_.find(requested);
  Player* player = found != players_.end() ? &found->second : &newPlayer(requested);
  auto script = takeScript(requested.empty() ? player->instId : requested, "login", 0);
  if (!script) script = takeScript(player->instId, "login", 0);
  if (script && script->scenario == "login.instid-change") {
    // A scripted id that is missing or already in use is replaced by a drawn one, so the move
    // cannot overwrite another player.
    std::string fresh = jsonStr(script->params, "instId");
    while (fresh.empty() || players_.count(fresh) != 0) fresh = "i" + globalRng_.token(15);
    // A copy is needed because `player` points into the map entry that is erased further down.
    Player moved = *player;
    std::string old = moved.instId;
    moved.instId = fresh;
    store_.renamePlayer(old, fresh);
    // Sessions, bonuses and queued scripts name their player by installation id, so they have to
    // follow the change or they would be lost to the player.
    for (auto& [id, sess] : sessions_) {
      if (sess.instId == old) sess.instId = fresh;
    }
    for (auto& [id, b] : bonuses_) {
      if (b.instId == old) b.instId = fresh;
    }
    if (scripts_.count(old) != 0) {
      scripts_[fresh] = scripts_[old];
      scripts_.erase(old);
    }
    players_.erase(old);
    // Points `player` at the new entry, since the old one is gone; the code below works on this
    // one.
    player = &(players_[fresh] = moved);
  }
  Player& p = *player;
  // The previous token stops working before a new one is issued, so a player has one valid token
  // at a time. After an id change the moved copy still carries the old token, so it is found here
  // too.
  if (!p.token.empty()) tokens_.erase(p.token);
  p.token = "tk" + globalRng_.token(14);
  tokens_[p.token] = p.instId;
  // Runs before accountKeys(), so the balance in the reply already includes the bonuses just paid.
  completeOpenBonuses(p);
  // A spin reply remembered from before this login must not answer a spin of the new session.
  spinCache_.erase(p.instId);

  if (script) {
    const std::string& sc = script->scenario;
    if (sc == "login.returning") {
      Json::Value e;
      e["eventType"] = "general";
      e["text"] = jsonStr(script->params, "text", "Welcome back! Your daily bonus is ready.");
      // Queued on the player and sent further down in this same reply, together with events that
      // were waiting from before.
      p.pendingEvents.append(e);
      Rng rng = rngFor(p);
      for (int i = 0; i < 3; ++i) addSimMessage(rng);
      // Both boosters run for two hours from now and replace whatever ran before.
      p.xp = {50, now() + 7200};
      p.win = {20, now() + 7200};
    } else if (sc == "login.upgrade" || sc == "login.upgrade-forced") {
      // Without a scripted version, ".1" is added to the client's own, so "1.2" is offered
      // "1.2.1". The value stays on the player for later logins until something such as
      // login.current changes it.
      p.latestVersion = jsonStr(script->params, "version", param(params, "appVer") + ".1");
      p.forceUpdate = sc == "login.upgrade-forced" ? "1" : "0";
    } else if (sc == "login.general" || sc == "general") {
      Json::Value e;
      e["eventType"] = "general";
      e["text"] = jsonStr(script->params, "text", "Hello from the server.");
      p.pendingEvents.append(e);
    } else if (sc == "login.current") {
      p.latestVersion.clear();
      p.forceUpdate = "0";
    } else if (sc == "login.featured") {
      p.featureGame = std::to_string(jsonInt(script->params, "room", 1));
    }
  }

  Json::Value r;
  accountKeys(p, r);
  r["token"] = p.token;
  r["dailyBonus"] = dailyBonusObject(p);
  r["dailyLotto"] = dailyLottoObject(p);
  r["booster"] = boosterObject(p);
  std::string appVer = param(params, "appVer");
  // With no version set, the client's own comes back, so it sees nothing newer to install.
  r["appInfo"]["latestVersion"] = p.latestVersion.empty() ? appVer : p.latestVersion;
  r["appInfo"]["desc"] = "A new version is available.";
  r["appInfo"]["forceUpdate"] = p.forceUpdate;
  r["appInfo"]["url"] = "";
  r["gameRoom"] = roomsArray();
  r["featureGame"] = p.featureGame;
  // Pending events are delivered once: they are copied into the reply and the queue is emptied on
  // the next step. The array test covers a player whose queue is not an array.
  r["event"] = p.pendingEvents.isArray() ? p.pendingEvents : Json::Value(Json::arrayValue);
  p.pendingEvents = Json::Value(Json::arrayValue);
  r["message"] = messageObject(p, params);
  Json::Value packages(Json::arrayValue);
  for (const Package& pk : catalogue_->packages()) {
    Json::Value o;
    o["sku"] = pk.sku;
    o["coins"] = static_cast<Json::Int64>(pk.coins);
    o["free"] = pk.free;
    o["total"] = static_cast<Json::Int64>(pk.total);
    o["xp"] = pk.xp;
    o["win"] = pk.win;
    packages.append(o);
  }
  r["package"] = packages;
  for (const char* key :
       {"ssa", "ssa_offerwall", "revmob", "tapjoy_video", "tapjoy_offerwall", "leadbolt",
        "leadbolt_exit", "admob_exit", "watch_to_unlock", "crash_report"})
    r["config"][key] = "0";
  r["config"]["watch_to_unlock_network"] = "";
  // Saved last, because the token, the emptied event queue and the ticker cursor all change while
  // the reply is built.
  savePlayer(p);
  return ok(std::move(r), false, now());
}

HttpReply GameServer::promotion(const Params& params) {
  bool enabled = promotionEnabled_;
  // A script outweighs the general switch in both directions: promotion.none hides the picture,
  // and another scenario shows it even while promotions are off.
  if (auto script = takeScript(param(params, "instId"), "promotion.get", 0))
    enabled = script->scenario != "promotion.none";
  HttpReply reply;
  // With no picture to send the answer is 204 with an empty body, not an error.
  if (!enabled || promotionJpeg_.empty()) {
    reply.status = 204;
    reply.contentType = "image/jpeg";
    return reply;
  }
  reply.contentType = "image/jpeg";
  reply.body = promotionJpeg_;
  return reply;
}

// ---- rooms
// -----------------------------------------------------------------------------------------

HttpReply GameServer::gameInfo(Player& p, int room, bool payTable) {
  Json::Value r;
  accountKeys(p, r);
  // The short form leaves before takeScript(), so a queued game.info script waits for a request
  // that wants the pay table.
  if (!payTable) return ok(std::move(r), false, now());
  const Room& rm = catalogue_->room(room);
  auto script = takeScript(p.instId, "game.info", room);
  if (script && script->scenario == "room.enter-jackpot" && rm.jackpot) {
    Jackpot& jp = jackpots_[room];
    // Multiplying before dividing keeps the whole-number percentage exact enough: a maximum of
    // 500000 at 45 percent gives 225000.
    jp.cur = jp.max * jsonInt(script->params, "percent", 45) / 100;
  }
  // An open session is left as it is; the script makes one only when the player has none in this
  // room. This comes before the pending part is built, so the reply already shows it.
  if (script && script->scenario == "room.resume" && openSession(p.instId, room) == nullptr) {
    FreeGamesSession& fs = createSession(p, room, rm.minBet, 10, rm.freeGames, "scatter");
    fs.left = static_cast<int>(jsonInt(script->params, "gamesLeft", 6));
    // Saved after creation because the number of games left has just been changed.
    store_.saveFreeGames(fs);
  }
  if (rm.jackpot) r["progressiveJp"] = jackpotObject(room, 0, false);
  Json::Value reels(Json::arrayValue);
  for (const auto& strip : rm.strips) reels.append(strip);
  r["reelInfo"] = reels;
  // The script leaves payTableInfo out altogether, while the rest of the reply stays the same.
  if (!(script && script->scenario == "room.no-paytable")) {
    Json::Value& info = r["payTableInfo"];
    for (int i = 0; i < 4; ++i)
      info["desc" + std::to_string(i + 1)] = rm.desc[static_cast<std::size_t>(i)];
    Json::Value table(Json::arrayValue);
    for (int f = 0; f < kFaceCount; ++f) {
      Json::Value row;
      row["sym"] = std::string(1, rowFace(f));
      Json::Value pay(Json::arrayValue);
      for (int n = 0; n < 5; ++n)
        pay.append(rm.pay[static_cast<std::size_t>(f)][static_cast<std::size_t>(n)]);
      row["pay"] = pay;
      table.append(row);
    }
    info["payTable"] = table;
  }
  Json::Value pending;
  // The scatter key is present either way; an empty object means there is nothing to resume.
  if (FreeGamesSession* fs = openSession(p.instId, room))
    pending["scatter"] = scatterObject(*fs, "", 0, "-----");
  else
    pending["scatter"] = Json::Value(Json::objectValue);
  r["pending"] = pending;
  r["welcomeText"] = rm.welcome;
  return ok(std::move(r), false, now());
}

HttpReply GameServer::accountInfo(Player& p) {
  Json::Value r;
  accountKeys(p, r);
  return ok(std::move(r), false, now());
}

// ---- daily bonus and lotto
// -------------------------------------------------------------------------

HttpReply GameServer::dailyCollect(Player& p) {
  // The clock is read once, so the due check, the new due time and the reply agree.
  std::int64_t t = now();
  auto script = takeScript(p.instId, "daily.bonus.collect", 0);
  // A script makes the bonus due at once, whatever its scenario is.
  bool due = t >= p.dailyNextTime || script.has_value();
  if (!due) {
    // A repeat within 60 seconds gets the stored reply again and pays nothing. After a collection
    // at 1000, a request at 1060 gets the copy, while one at 1061 is refused until the next is due
    // at 4600.
    if (!p.dailyLastReply.empty() && t - p.dailyLastCollect <= 60) {
      HttpReply cached;
      cached.body = p.dailyLastReply;
      return cached;
    }
    return fail("Your bonus is not ready yet.");
  }
  // Two days past the due time the steps start again.
  if (p.dailyNextTime > 0 && t > p.dailyNextTime + 48 * 3600) p.dailyNextStep = 1;
  int step = std::clamp(p.dailyNextStep, 1, 5);
  std::int64_t each = 0, cnt = 0, extra = 0;
  std::string gift;
  std::int64_t wheelPick = 0;
  Rng rng = rngFor(p);
  if (script) {
    const std::string& sc = script->scenario;
    if (sc == "daily.step")
      step =
          static_cast<int>(std::clamp<std::int64_t>(jsonInt(script->params, "step", step), 1, 5));
    if (sc == "daily.step5-coins" || sc == "daily.step5-wheel") step = 5;
    if (sc == "daily.step5-wheel") {
      gift = "WHEEL";
      wheelPick = jsonInt(script->params, "wheelPick", 0);
    }
    if (sc == "daily.step5-coins") gift = std::to_string(jsonInt(script->params, "coins", 20000));
    if (sc == "daily.friends") {
      each = jsonInt(script->params, "each", 100);
      cnt = jsonInt(script->params, "cnt", 3);
      extra = jsonInt(script->params, "extra", 50);
    }
  }
  Json::Value r;
  std::int64_t credit = Catalogue::dailyCredit(step, p.level);
  if (step == 5) {
    const Wheel& wheel = catalogue_->wheel("wheel_daily");
    // Without a script the gift is the wheel half of the time, else a multiple of 5000 coins.
    if (gift.empty()) gift = rng.chance(1, 2) ? "WHEEL" : std::to_string(5000 * rng.range(2, 8));
    if (gift == "WHEEL") {
      // A scripted pick that is not on the wheel gives way to a drawn one, as does the default 0
      // unless the wheel carries it.
      if (!wheel.hasValue(wheelPick)) wheelPick = wheel.values[rng.below(wheel.values.size())];
      // Step 5 replaces the ordinary step credit rather than adding to it.
      credit = Catalogue::kStep5Base * wheelPick;
      r["megaBonus"]["wheelPick"] = s(wheelPick);
    } else {
      credit = toInt(gift);
      // The wheel is not played for a coin gift, so its first value merely fills the field.
      r["megaBonus"]["wheelPick"] = s(wheel.values.front());
    }
    Json::Value picks(Json::arrayValue);
    // The first pick is what the player really gets; the other two are for show. A wheel gift is
    // paired with a coin amount and a coin gift with the wheel.
    picks.append(gift);
    picks.append(gift == "WHEEL" ? std::to_string(5000 * rng.range(2, 8)) : std::string("WHEEL"));
    picks.append(std::to_string(5000 * rng.range(1, 4)));
    r["megaBonus"]["giftPick"] = picks;
  }
  // The script's defaults give 100 * 3 + 50 = 350 coins; without daily.friends this is 0.
  std::int64_t friends = each * cnt + extra;
  // The friends' coins reach the balance but stay out of collectCredit and dailyLastCredit, which
  // report the step's credit alone.
  p.balance = addCoins(p.balance, addCoins(credit, friends));
  // Moves to the following step and from 5 back to 1.
  p.dailyNextStep = step % 5 + 1;
  // The hour counts from this collection, not from when the bonus fell due.
  p.dailyNextTime = t + 3600;
  p.dailyLastCollect = t;
  p.dailyLastCredit = credit;
  r["balance"] = s(p.balance);
  Json::Value& d = r["dailyBonus"];
  d["nextCollectTimeLeft"] = "3600";
  d["nextCollectCredit"] = s(Catalogue::dailyCredit(p.dailyNextStep, p.level));
  d["collectCredit"] = s(credit);
  d["nextCollectStep"] = s(p.dailyNextStep);
  d["collectStep"] = s(step);
  d["extraCredit"]["friendBonus"]["each"] = s(each);
  d["extraCredit"]["friendBonus"]["cnt"] = s(cnt);
  d["extraCredit"]["friendBonus"]["extra"] = s(extra);
  HttpReply reply = ok(std::move(r), false, t);
  // Kept before the save, so the player is stored with the reply that a repeat will receive.
  p.dailyLastReply = reply.body;
  savePlayer(p);
  return reply;
}

HttpReply GameServer::lottoCollect(Player& p) {
  std::int64_t t = now();
  auto script = takeScript(p.instId, "daily.lotto.collect", 0);
  // This scenario refuses even when the lotto is due; other scripts skip the waiting time instead.
  if (script && script->scenario == "lotto.not-ready")
    return fail("The daily lotto is not ready yet.");
  if (t < p.lottoNextTime && !script) return fail("The daily lotto is not ready yet.");
  Rng rng = rngFor(p);
  std::string kind;
  std::string value;
  if (script) {
    const std::string& sc = script->scenario;
    if (sc == "lotto.unlock-room") {
      kind = "unlock";
      value = std::to_string(jsonInt(script->params, "room", 0));
    } else if (sc == "lotto.unlock-all") {
      kind = "unlock";
      value = "all";
    } else if (sc == "lotto.exp" || sc == "lotto.win") {
      kind = sc == "lotto.exp" ? "exp" : "win";
      value = std::to_string(jsonInt(script->params, "value", 20));
    }
  }
  if (kind.empty()) {
    std::uint64_t roll = rng.below(10);
    // Of ten equally likely rolls, four unlock a room, three boost experience and three boost
    // wins.
    kind = roll < 4 ? "unlock" : roll < 7 ? "exp" : "win";
    value = kind == "unlock" ? "" : rng.pick(std::vector<std::string>{"10", "25", "50"});
  }
  // An unlock without a room, whether drawn or from a script that names none, picks a room whose
  // minimum level is above the player's. When there is no such room the value becomes "all".
  if (kind == "unlock" && (value.empty() || value == "0")) {
    std::vector<std::string> locked;
    for (int id = 1; id <= kRoomCount; ++id) {
      if (catalogue_->room(id).minLevel > p.level) locked.push_back(std::to_string(id));
    }
    value = locked.empty() ? "all" : rng.pick(locked);
  }
  std::int64_t until = t + 86400;
  std::string desc;
  if (kind == "unlock") {
    desc = value == "all" ? "All rooms are open for you until the next lotto!"
                          : "Room " + value + " is open for you until the next lotto!";
    p.unlocked.append(value);
  } else if (kind == "exp") {
    desc = "+" + value + "% experience until the next lotto!";
    // Replaces a running booster outright, even a stronger one, whereas receiptVerify() keeps the
    // higher percentage and extends the time.
    p.xp = {static_cast<int>(toInt(value)), until};
  } else {
    desc = "+" + value + "% wins until the next lotto!";
    p.win = {static_cast<int>(toInt(value)), until};
  }
  // The next lotto falls due at the moment when a booster won here ends.
  p.lottoNextTime = until;
  p.lottoType = kind;
  p.lottoValue = value;
  p.lottoDesc = desc;
  Json::Value r;
  r["dailyLotto"]["nextLottoTimeLeft"] = s(until - t);
  r["dailyLotto"]["rewardType"] = kind;
  r["dailyLotto"]["rewardValue"] = value;
  r["dailyLotto"]["rewardDescription"] = desc;
  r["booster"] = boosterObject(p);
  savePlayer(p);
  return ok(std::move(r), false, t);
}

// ---- rankings
// --------------------------------------------------------------------------------------

HttpReply GameServer::ranking(Player& p) {
  struct Row {
    std::string name, avatar, country;
    std::int64_t stationId, balance, exp;
    int level;
  };
  std::vector<Row> rows;
  for (const auto& [id, pl] : players_)
    rows.push_back({pl.name, pl.avatar, pl.country, pl.stationId, pl.balance, pl.exp, pl.level});
  for (const SimPlayer& sim : catalogue_->simPlayers())
    rows.push_back({sim.name, sim.avatar, sim.country, sim.stationId, sim.balance,
                    Catalogue::expBegin(sim.level) + 1000, sim.level});
  auto script = takeScript(p.instId, "ranking", 0);
  // A forced rank of 0 means that the true place is shown.
  std::int64_t forcedBalanceRank = script ? jsonInt(script->params, "balanceRank", 0) : 0;
  std::int64_t forcedLevelRank = script ? jsonInt(script->params, "levelRank", 0) : 0;
  Json::Value info(Json::arrayValue);
  for (int list = 0; list < 2; ++list) {
    // The same rows are sorted again for the second list: first by balance, then by level and
    // experience. The station id settles ties, so equal players do not swap places between calls.
    std::sort(rows.begin(), rows.end(), [list](const Row& a, const Row& b) {
      if (list == 0 && a.balance != b.balance) return a.balance > b.balance;
      if (list == 1 && a.level != b.level) return a.level > b.level;
      if (list == 1 && a.exp != b.exp) return a.exp > b.exp;
      return a.stationId < b.stationId;
    });
    auto rowJson = [list](const Row& row) {
      Json::Value o;
      o["name"] = row.name;
      o["stationId"] = s(row.stationId);
      o["avatar"] = row.avatar;
      o["country"] = row.country;
      if (list == 0) {
        o["balance"] = s(row.balance);
      } else {
        o["level"] = s(row.level);
        o["exp"] = s(row.exp);
      }
      return o;
    };
    std::int64_t forced = list == 0 ? forcedBalanceRank : forcedLevelRank;
    Json::Value entry;
    entry["displayName"] = list == 0 ? "Richest Players" : "Top Levels";
    Json::Value top(Json::arrayValue);
    Json::Value mine(Json::arrayValue);
    int shown = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool me = rows[i].stationId == p.stationId;
      if (me) {
        Json::Value own = rowJson(rows[i]);
        own["rank"] = s(forced > 0 ? forced : static_cast<std::int64_t>(i) + 1);
        mine.append(own);
        // A player forced past tenth place is also kept out of the top list, so both lists agree.
        // A player truly third and forced to 57 leaves the list with places 1, 2 and 4 to 11.
        if (forced > 10) continue;
      }
      // The loop goes on after ten rows are shown, since the player's own row may lie further
      // down.
      if (shown < 10) {
        top.append(rowJson(rows[i]));
        ++shown;
      }
    }
    entry["rankList"] = top;
    entry["myRank"] = mine;
    info.append(entry);
  }
  Json::Value r;
  r["rankInfo"] = info;
  return ok(std::move(r), false, now());
}

std::vector<Json::Value> GameServer::roomRows(int room) const {
  std::vector<Json::Value> rows;
  auto base = [room](const std::string& name, std::int64_t stationId, const std::string& avatar,
                     const std::string& country) {
    Json::Value o;
    o["gameRoomId"] = s(room);
    o["name"] = name;
    o["stationId"] = s(stationId);
    o["avatar"] = avatar;
    o["country"] = country;
    return o;
  };
  const auto& sims = catalogue_->simPlayers();
  for (std::size_t i = 0; i < sims.size(); ++i) {
    const SimPlayer& sim = sims[i];
    Json::Value o = base(sim.name, sim.stationId, sim.avatar, sim.country);
    // Gives simulated players fixed, spread-out results without storing them; k runs from 0 to 29.
    // For index 0 in room 1, k is 3, the bet 40 and the win 40 * 1820 = 72800. roomRank() repeats
    // this formula, so both must change together.
    std::int64_t k = static_cast<std::int64_t>((i * 7 + static_cast<std::size_t>(room) * 3) % 30);
    std::int64_t bet = 10 * (1 + k % 5);
    o["bet"] = s(bet);
    o["win"] = s(bet * (2000 - 60 * k));
    RankCounts counts = catalogue_->room(room).rankCounts;
    if (counts == RankCounts::Wheels) {
      o["blueSpin"] = s(50 * (1 + k % 10));
      o["redSpin"] = s(100 * (1 + k % 12));
      o["yellowSpin"] = s(1 + k % 5);
    } else if (counts == RankCounts::Picks) {
      o["picks"] = s(3 + k % 10);
    } else if (counts == RankCounts::Spins) {
      o["spins"] = s(10 + k % 20);
    }
    rows.push_back(o);
  }
  for (const auto& [id, pl] : players_) {
    auto best = pl.bests.find(room);
    if (best == pl.bests.end()) continue;
    Json::Value o = base(pl.name, pl.stationId, pl.avatar, pl.country);
    o["bet"] = s(best->second.bet);
    o["win"] = s(best->second.win);
    // Copied last, so a count named like one of the fields above replaces it. roomRank() looks for
    // such keys before it trusts its shortcut.
    for (const auto& key : best->second.counts.getMemberNames()) o[key] = best->second.counts[key];
    rows.push_back(o);
  }
  // Stable, so rows equal in both win and station id keep the order they were added in, simulated
  // players first.
  std::stable_sort(rows.begin(), rows.end(), [](const Json::Value& a, const Json::Value& b) {
    std::int64_t wa = jsonInt(a, "win", 0), wb = jsonInt(b, "win", 0);
    if (wa != wb) return wa > wb;
    return jsonInt(a, "stationId", 0) < jsonInt(b, "stationId", 0);
  });
  return rows;
}

int GameServer::roomRank(const Player& p, int room) const {
  // The place of the player's first row in roomRows(room), found without building the rows. They
  // sort stably by win (highest first), then station id, each as read back from its text; counts
  // that name either key replace it, and only then are the rows built.
  struct Row {
    std::int64_t win, stationId;
  };
  bool built = false;
  // Visits the rows in the order roomRows() adds them, without building JSON. It runs twice: once
  // to find the player's row, once to count those ahead of it.
  auto eachRow = [&](auto&& visit) {
    const auto& sims = catalogue_->simPlayers();
    for (std::size_t i = 0; i < sims.size(); ++i) {
      std::int64_t k = static_cast<std::int64_t>((i * 7 + static_cast<std::size_t>(room) * 3) % 30);
      std::int64_t bet = 10 * (1 + k % 5);
      visit(Row{readBack(bet * (2000 - 60 * k)), readBack(sims[i].stationId)});
    }
    for (const auto& [id, pl] : players_) {
      auto best = pl.bests.find(room);
      if (best == pl.bests.end()) continue;
      const Json::Value& counts = best->second.counts;
      built = built || counts.isMember("win") || counts.isMember("stationId");
      visit(Row{readBack(best->second.win), readBack(pl.stationId)});
    }
  };
  std::optional<Row> mine;  // the player's row that sorts first
  int count = 0;
  eachRow([&](const Row& row) {
    ++count;
    // Replaced only by a higher win, so among equal rows the first one stays.
    if (row.stationId == p.stationId && (!mine || row.win > mine->win)) mine = row;
  });
  if (built) {
    std::vector<Json::Value> rows = roomRows(room);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (jsonInt(rows[i], "stationId", 0) == p.stationId) return static_cast<int>(i) + 1;
    }
    // A player without a row ranks one past the last, the same place that rankingGame() gives.
    return static_cast<int>(rows.size()) + 1;
  }
  if (!mine) return count + 1;
  int before = 0;
  eachRow([&](const Row& row) {
    // Counts the rows that sort ahead. With wins of 500, 300 (station 2), 300 (the player, station
    // 5) and 100, two are ahead and the rank is 3.
    if (row.win > mine->win || (row.win == mine->win && row.stationId < mine->stationId)) ++before;
  });
  return before + 1;
}

int GameServer::updateBest(Player& p, int room, std::int64_t win, std::int64_t bet,
                           const Json::Value& counts) {
  RoomBest& best = p.bests[room];
  // A bet of 0 marks an entry just created by the lookup above, so a first result is kept even if
  // it won nothing. A later equal win does not replace the earlier one.
  if (win > best.win || best.bet == 0) {
    best.win = win;
    best.bet = bet;
    // Kept as an object in every case, because roomRows() lists its member names.
    best.counts = counts.isObject() ? counts : Json::Value(Json::objectValue);
  }
  // The rank belongs to the best result on record, which may not be the one just passed in. The
  // caller has to save the player.
  return roomRank(p, room);
}

HttpReply GameServer::rankingGame(Player& p, const Params& params) {
  int room = static_cast<int>(paramInt(params, "gameRoomId", 1));
  if (!Catalogue::validRoom(room)) return fail("Unknown game room.");
  std::vector<Json::Value> rows = roomRows(room);
  Json::Value entry;
  entry["displayName"] =
      "Room " + std::to_string(room) +
      (catalogue_->room(room).rankCounts == RankCounts::Spins ? " - Best Free Games Wins"
                                                              : " - Best Bonus Wins");
  Json::Value top(Json::arrayValue);
  Json::Value mine(Json::arrayValue);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < 10) top.append(rows[i]);
    // Compared for rows beyond the tenth as well, so a low-placed player still gets an own row.
    if (jsonInt(rows[i], "stationId", 0) == p.stationId) {
      Json::Value own = rows[i];
      own["rank"] = s(static_cast<std::int64_t>(i) + 1);
      mine.append(own);
    }
  }
  // A player with no result in this room gets a row of zeros, with the same count fields as the
  // room's other rows, placed after the last one.
  if (mine.empty()) {
    Json::Value own;
    own["gameRoomId"] = s(room);
    own["name"] = p.name;
    own["stationId"] = s(p.stationId);
    own["avatar"] = p.avatar;
    own["country"] = p.country;
    own["bet"] = "0";
    own["win"] = "0";
    RankCounts counts = catalogue_->room(room).rankCounts;
    if (counts == RankCounts::Wheels) {
      own["blueSpin"] = "0";
      own["redSpin"] = "0";
      own["yellowSpin"] = "0";
    } else if (counts == RankCounts::Picks) {
      own["picks"] = "0";
    } else if (counts == RankCounts::Spins) {
      own["spins"] = "0";
    }
    own["rank"] = s(static_cast<std::int64_t>(rows.size()) + 1);
    mine.append(own);
  }
  entry["rankList"] = top;
  entry["myRank"] = mine;
  Json::Value r;
  r["rankInfo"].append(entry);
  return ok(std::move(r), false, now());
}

// ---- profile and purchases
// -------------------------------------------------------------------------

HttpReply GameServer::setName(Player& p, const Params& params) {
  std::string name = param(params, "name");
  // The client cuts at 20 bytes, possibly inside a character: drop an incomplete sequence at the
  // end.
  std::size_t end = name.size();
  // After the loop below, lead - 1 is the index of the last byte that starts a character; the
  // continuation bytes after it have been stepped over.
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    unsigned char c = static_cast<unsigned char>(name[lead - 1]);
    // The first byte of a UTF-8 character tells how many bytes it should have.
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // For "ab" followed by E2 82 the start is at index 2, three bytes are needed and two are
    // there, so the name is cut back to "ab".
    if (need > 1 && end - (lead - 1) < need) name.resize(lead - 1);
  }
  // Counted in bytes and after the cut, so a name made up of nothing but a broken character is
  // refused as empty.
  bool valid = !name.empty() && name.size() <= 20;
  // Read as unsigned, so the bytes of non-ASCII characters are not mistaken for control characters
  // below 0x20.
  for (unsigned char c : name) valid = valid && c >= 0x20 && c != 0x7F;
  if (!valid) return fail("Please choose another name.");
  p.name = name;
  savePlayer(p);
  Json::Value r;
  r["name"] = p.name;
  return ok(std::move(r), false, now());
}

HttpReply GameServer::setAvatar(Player& p, const Params& params) {
  std::string avatar = param(params, "avatar");
  bool valid = !avatar.empty() && avatar.size() <= 64;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // Splits at the commas, and runs only for a text of acceptable length; otherwise `parts` stays
  // empty.
  while (valid) {
    std::size_t comma = avatar.find(',', pos);
    parts.push_back(
        avatar.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  // `valid` is tested first because parts[0] exists only if the split ran. A first part of "1" or
  // "2" may be followed by up to ten items.
  valid = valid && parts.size() <= 11 && (parts[0] == "1" || parts[0] == "2");
  for (std::size_t i = 1; valid && i < parts.size(); ++i) {
    const std::string& e = parts[i];
    std::size_t dash = e.find('-');
    std::string item = e.substr(0, dash);
    std::string colour = dash == std::string::npos ? "" : e.substr(dash + 1);
    auto digits = [](const std::string& t) {
      return !t.empty() && t.size() <= 3 && std::all_of(t.begin(), t.end(), ::isdigit);
    };
    // An item is one to three digits, with an optional dash and one to three more: "12" and "12-3"
    // pass, while "12-" fails because a dash must be followed by digits.
    valid = digits(item) && (dash == std::string::npos || digits(colour));
  }
  if (!valid) return fail("This avatar cannot be saved.");
  p.avatar = avatar;
  savePlayer(p);
  Json::Value r;
  r["avatar"] = p.avatar;
  return ok(std::move(r), false, now());
}

HttpReply GameServer::receiptVerify(Player& p, const Params& params) {
  std::string data = param(params, "data");
  Json::Value purchase;
  if (!parseJson(data, purchase) || !purchase.isObject())
    return fail("Purchase data could not be read.");
  const Package* pk = catalogue_->package(jsonStr(purchase, "productId"));
  if (pk == nullptr) return fail("Unknown product.");
  if (purchase.isMember("developerPayload")) {
    std::string payload = jsonStr(purchase, "developerPayload");
    // Searching backwards from position 0 tests for a prefix: the player "abc" needs a payload
    // that starts with "abc_".
    if (payload.rfind(p.instId + "_", 0) != 0)
      return fail("The purchase belongs to another player.");
  }
  std::string key = jsonStr(purchase, "orderId");
  // Without an order id the whole purchase text serves as the key, so the same text sent again is
  // still recognised.
  if (key.empty()) key = data;
  Json::Value r;
  bool credited = false;
  {
    DatabaseTurn turn(*this, ReadBack::Never);  // a purchase credited just before is stored first
    credited = store_.hasPurchase(key);
  }
  // A purchase already on record skips the credit and still gets a normal reply with the current
  // balance, so a client may send it again.
  if (!credited) {
    p.balance = addCoins(p.balance, pk->total);
    // Reads "percent,hours". With "20,24" and a 10 percent booster that has 5 hours left, the
    // result is 20 percent for 29 hours. A text without a comma, or with a value not above zero,
    // changes nothing.
    auto boost = [this](Booster& b, const std::string& spec) {
      std::size_t comma = spec.find(',');
      if (comma == std::string::npos) return;
      int pct = static_cast<int>(toInt(spec.substr(0, comma)));
      std::int64_t hours = toInt(spec.substr(comma + 1));
      if (pct <= 0 || hours <= 0) return;
      // Must come before `until` is moved: boosterPct() reads it, and an expired percentage would
      // count again once the time is extended.
      b.pct = std::max(boosterPct(b), pct);
      b.until = std::max(b.until, now()) + hours * 3600;
    };
    boost(p.xp, pk->xp);
    boost(p.win, pk->win);
    // The purchase record and the new balance are writes of the same request, so they are stored
    // together and a credited purchase is known the next time.
    store_.savePurchase(key, p.instId, now());
    savePlayer(p);
  }
  r["balance"] = s(p.balance);
  return ok(std::move(r), false, now());
}

}  // namespace marq::server

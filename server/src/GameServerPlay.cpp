// Play-side tasks of GameServer: the spin (line wins, free games, bonus recording, pick-and-win,
// jackpot, level-ups, events), the bonus completion, the multi-player event and the pack files.
#include "GameServer.h"

#include <algorithm>

namespace marq::server {

namespace fs = std::filesystem;

namespace {

// Numbers go into the reply trees as decimal strings: 25 becomes "25".
Json::Value s(std::int64_t v) { return Json::Value(std::to_string(v)); }

// With start position 0, rfind can match at the very beginning alone, so a miss does not scan the
// rest of the text.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A scenario translated for the spin stages. The plan steers the grid in playSpin; the flags and
// parameter objects are read by the stages around it. A default-constructed value stands for a
// spin without a script.
struct ScriptedSpin {
  SpinPlan plan;
  bool event = false;
  bool pinball = false;
  bool noResult = false;
  bool levelUp = false;
  bool unlock = false;
  bool ppe = false;
  bool ticker = false;
  bool jpStep = false;
  bool jpHit = false;
  // Makes the current game the session's last: spin sets the games left to 1 before
  // advanceFreeGames counts it down.
  bool last = false;
  Json::Value bonusParams{Json::objectValue};
  Json::Value fgParams{Json::objectValue};
  Json::Value pnwParams{Json::objectValue};
  Json::Value eventParams{Json::objectValue};
};

// Takes numbers or numeric strings as elements. Anything but an array gives nullopt, which callers
// can tell from an empty list: readScript fills in default wild positions for the first and leaves
// the second alone.
std::optional<std::vector<int>> intList(const Json::Value& v) {
  if (!v.isArray()) return std::nullopt;
  std::vector<int> out;
  for (const auto& e : v)
    out.push_back(static_cast<int>(e.isString() ? toInt(e.asString()) : e.asInt()));
  return out;
}

// Turns a scenario name and its parameters into a ScriptedSpin. Explicit grid parameters are read
// first and apply to every scenario; the branch for the name then adds its own settings. A name
// that matches no branch is not an error: the result holds just the explicit parameters.
ScriptedSpin readScript(const std::string& sc, const Json::Value& params) {
  ScriptedSpin r;
  SpinPlan& plan = r.plan;
  if (params.isMember("symbols")) plan.symbols = jsonStr(params, "symbols");
  if (params.isMember("wildCol")) plan.wildCol = jsonStr(params, "wildCol");
  if (params.isMember("wildSym")) plan.wildSym = intList(params["wildSym"]);
  if (params.isMember("wildExpandSeq")) plan.expandSeq = jsonStr(params, "wildExpandSeq");
  if (sc == "spin.lose") {
    plan.kind = SpinPlan::Kind::None;
    plan.lose = true;
  } else if (sc == "spin.lines") {
    plan.kind = SpinPlan::Kind::None;
    plan.lineCount = static_cast<int>(jsonInt(params, "count", 2));
  } else if (sc == "spin.bigwin-1" || sc == "spin.bigwin-2" || sc == "spin.bigwin-3") {
    plan.kind = SpinPlan::Kind::None;
    // The X100 fields count in hundredths, so 2500 asks for at least 25 times, 5000 for 50 times
    // and 10000 for 100 times. The last character of the name selects the tier.
    plan.minWinX100 = sc.back() == '1' ? 2500 : sc.back() == '2' ? 5000 : 10000;
  } else if (sc == "spin.exactly-25x") {
    plan.kind = SpinPlan::Kind::None;
    plan.exactWinX100 = 2500;
  } else if (sc == "spin.five") {
    plan.kind = SpinPlan::Kind::None;
    plan.five = true;
  } else if (sc == "spin.wild-columns" || sc == "spin.wild-symbols" || sc == "spin.wilds-both") {
    plan.kind = SpinPlan::Kind::None;
    // Values given by the test win over these defaults, and the effect not asked for is set to an
    // explicit blank. Without parameters, "spin.wild-columns" yields "01010" and an empty list,
    // "spin.wild-symbols" yields "00000" and {2, 7, 12}, and "spin.wilds-both" yields "01010" with
    // {2, 7, 12}.
    if (sc != "spin.wild-symbols" && !plan.wildCol) plan.wildCol = "01010";
    if (sc != "spin.wild-columns" && !plan.wildSym) plan.wildSym = std::vector<int>{2, 7, 12};
    if (!plan.wildCol) plan.wildCol = "00000";
    if (!plan.wildSym) plan.wildSym = std::vector<int>{};
  } else if (sc == "spin.expand") {
    plan.kind = SpinPlan::Kind::None;
    if (!plan.expandSeq) plan.expandSeq = "--2--";
    // Unlike the wild scenarios above, this one overwrites wild columns and symbols even when the
    // parameters gave them, so the expansion is the one wild effect in the plan.
    plan.wildCol = "00000";
    plan.wildSym = std::vector<int>{};
  } else if (sc == "spin.anticipation") {
    plan.kind = SpinPlan::Kind::None;
    plan.anticipation = true;
  } else if (startsWith(sc, "spin.levelup")) {
    // The prefix covers the plain level-up and both variants; the variants add one flag each and
    // still set levelUp.
    plan.kind = SpinPlan::Kind::None;
    r.levelUp = true;
    r.unlock = sc == "spin.levelup-unlock";
    r.ppe = sc == "spin.levelup-ppe";
  } else if (sc == "spin.ticker") {
    r.ticker = true;
  } else if (sc == "spin.no-result") {
    r.noResult = true;
  } else if (sc == "spin.grid") {
    plan.kind = SpinPlan::Kind::None;
  } else if (startsWith(sc, "fg.")) {
    // "fg.more" shares the free-games plan with "fg.new": whether the scatter opens a session or
    // extends the one being played is settled in advanceFreeGames, by whether the spin named a
    // session.
    if (sc == "fg.new" || sc == "fg.new-extras" || sc == "fg.more")
      plan.kind = SpinPlan::Kind::FreeGames;
    else
      plan.kind = SpinPlan::Kind::None;
    r.last = sc == "fg.last";
    r.fgParams = params;
    if (sc == "fg.new-extras") {
      // Each feature gets a non-zero default only where the test gave none, so a test can override
      // one of them and keep the rest.
      if (!r.fgParams.isMember("credit")) r.fgParams["credit"] = 10;
      if (!r.fgParams.isMember("column")) r.fgParams["column"] = 1;
      if (!r.fgParams.isMember("symbol")) r.fgParams["symbol"] = 2;
      if (!r.fgParams.isMember("multi")) r.fgParams["multi"] = 2;
    }
  } else if (sc == "pnw") {
    plan.kind = SpinPlan::Kind::PickAndWin;
    r.pnwParams = params;
  } else if (sc == "jp.step") {
    plan.kind = SpinPlan::Kind::None;
    r.jpStep = true;
  } else if (sc == "jp.hit") {
    // The bonus plan is needed for the hit to survive, since playGrid drops a hit whose grid shows
    // no bonus.
    plan.kind = SpinPlan::Kind::Bonus;
    r.jpHit = true;
    r.bonusParams = params;
  } else if (startsWith(sc, "event.")) {
    r.event = true;
    r.eventParams = params;
    if (sc == "event.win" && !params.isMember("answer")) r.eventParams["answer"] = "pick";
    if (sc == "event.lose" && !params.isMember("answer")) r.eventParams["answer"] = "other";
    // A negative delay puts the end of registration 5 seconds before the spin, so the event
    // arrives with its registration already over.
    if (sc == "event.late" && !params.isMember("registerSeconds"))
      r.eventParams["registerSeconds"] = -5;
    // The prefix is 14 characters long, so "event.choices-9" gives 9. The number is checked later,
    // in decideEventInfo, which draws one of its own when the value is not in its list.
    if (startsWith(sc, "event.choices-"))
      r.eventParams["nChoice"] = static_cast<int>(toInt(sc.substr(14)));
  } else if (startsWith(sc, "bonus.")) {
    plan.kind = SpinPlan::Kind::Bonus;
    r.bonusParams = params;
    r.pinball = sc == "bonus.pinball";
    // The params object given by the test stays in force; these lines add a member only where the
    // scenario name alone asks for it.
    if (sc == "bonus.entry-status0" && !params.isMember("entryStatus0"))
      r.bonusParams["entryStatus0"] = 0;
    if (sc == "bonus.entry-garbage" && !params.isMember("entryGarbage"))
      r.bonusParams["entryGarbage"] = 0;
    if (sc == "bonus.too-few") r.bonusParams["tooFew"] = true;
    if (sc == "bonus.bad-details") r.bonusParams["badDetails"] = true;
    if (sc == "bonus.empty-seq") r.bonusParams["emptyBonusSeq"] = true;
  } else if (sc == "spin") {
    // An absent or unknown kind leaves the plan's default kind in place, so a test can pass bonus
    // parameters without forcing a bonus.
    std::string kind = jsonStr(params, "kind");
    if (kind == "none") plan.kind = SpinPlan::Kind::None;
    if (kind == "bonus") plan.kind = SpinPlan::Kind::Bonus;
    if (kind == "fg") plan.kind = SpinPlan::Kind::FreeGames;
    if (kind == "pnw") plan.kind = SpinPlan::Kind::PickAndWin;
    r.bonusParams = params["bonus"].isObject() ? params["bonus"] : Json::Value(Json::objectValue);
  }
  return r;
}

}  // namespace

// Finds the player's open session in this room, or null. The pointer leads into sessions_, so
// changes through it alter the live session, and it must not be used after that entry is erased.
FreeGamesSession* GameServer::openSession(const std::string& instId, int room) {
  for (auto& [id, fs] : sessions_) {
    if (fs.open && fs.instId == instId && fs.room == room) return &fs;
  }
  return nullptr;
}

// Opens a session with the bet and features fixed for its whole life; later spins in it play at
// this bet whatever they ask for. It is stored before the reference into sessions_ is returned, so
// a caller that changes it must save it again.
FreeGamesSession& GameServer::createSession(Player& p, int room, std::int64_t bet, int games,
                                            const FreeGamesFeatures& f, const std::string& origin) {
  Rng rng = rngFor(p);
  FreeGamesSession fs;
  // Free games, bonuses and events draw from one counter and differ by prefix, for example "fg7",
  // "bg8", "ev9". The advanced counter is stored at once, together with the number's use.
  fs.scatterId = "fg" + std::to_string(nextSessionId_++);
  store_.setMeta("nextSessionId", std::to_string(nextSessionId_));
  fs.scatterToken = rng.token(6);
  fs.instId = p.instId;
  fs.room = room;
  fs.bet = bet;
  fs.lines = catalogue_->room(room).lines;
  fs.rewarded = games;
  fs.left = games;
  fs.credit = f.credit;
  fs.column = f.column;
  fs.symbol = f.symbol;
  // A multiplier below 1 is raised to 1, which means no multiplication.
  fs.multi = std::max(1, f.multi);
  fs.origin = origin;
  auto& slot = sessions_[fs.scatterId];
  slot = fs;
  store_.saveFreeGames(slot);
  return slot;
}

// Raises the level while the experience reaches the next level's start, paying a bonus and adding
// an event for each step, so one large spin can give several events. Experience is not reset, as
// the level bounds are cumulative. At kMaxLevel the loop ends however high the experience is.
void GameServer::levelUp(Player& p, Json::Value& events, bool ppe) {
  while (p.level < Catalogue::kMaxLevel && p.exp >= Catalogue::expBegin(p.level + 1)) {
    ++p.level;
    std::int64_t bonus = Catalogue::levelUpBonus(p.level);
    p.balance = addCoins(p.balance, bonus);
    int unlock = 0;
    // The first room whose minimum level equals the new level is reported; if two rooms share it,
    // the lower id wins. 0 means that nothing unlocks.
    for (int id = 1; id <= kRoomCount; ++id) {
      if (catalogue_->room(id).minLevel == p.level) {
        unlock = id;
        break;
      }
    }
    Json::Value e;
    e["eventType"] = "levelUp";
    e["info"]["newLevel"] = s(p.level);
    e["info"]["bonus"] = s(bonus);
    e["info"]["dailyBonus"] = s(Catalogue::dailyCredit(1, p.level));
    e["info"]["unlockGameRoomId"] = s(unlock);
    e["info"]["enablePPE"] = ppe ? "1" : "0";
    e["info"]["keyPPE"] = ppe ? "level" + std::to_string(p.level) : "";
    events.append(e);
  }
}

// One spin on its way through the stages below.
struct GameServer::SpinTurn {
  SpinTurn(Player& player, int roomId, const Room& roomData, const Params& request,
           const std::string& requestKey, SpinSpace& spinSpace, std::int64_t time)
      : p(player),
        room(roomId),
        rm(roomData),
        params(request),
        key(requestKey),
        space(spinSpace),
        t(time) {}

  Player& p;
  int room;
  const Room& rm;
  const Params& params;
  const std::string& key;  // the request as the resend check compares it
  SpinSpace& space;        // room for the reply's text and the player's row
  std::int64_t t;
  FreeGamesSession* fs = nullptr;  // the session this spin plays in, until it is closed
  // Stays true after advanceFreeGames has cleared fs, so that later stages such as gainExperience
  // still know the spin was free.
  bool freeSpin = false;
  std::int64_t lines = 0;
  std::int64_t bet = 0;  // per line, as asked
  std::int64_t b = 0;    // per line, as played (the session's bet in free games)
  // In free games this is the session's stake. It is not charged, but it still feeds the jackpot
  // and scales the prizes and the big-win limit.
  std::int64_t totalBet = 0;
  std::optional<Script> script;
  ScriptedSpin sc;
  Rng rng;
  // Null in a room without a jackpot; the later stages use this as their test.
  Jackpot* jp = nullptr;
  std::int64_t jpDelta = 0;
  bool jpHit = false;
  Outcome out;
  std::int64_t totalWin = 0;
  std::int64_t pnwPrize = 0;
  // Built only when a stage adds to them (null, they go out as an empty object and list).
  Json::Value special;
  Json::Value events;
  Json::Value jpReply;  // the jackpot as the reply shows it
};

// Runs one spin through its stages in a fixed order: resend, checks, script, stake, jackpot, grid,
// free games, pick-and-win, payment, experience, bonus, messages, reply. Later stages read what
// earlier ones left in the turn, so moving one changes its input.
HttpReply GameServer::spin(Player& p, int room, const Params& params, const std::string& key,
                           SpinSpace& space) {
  SpinTurn turn(p, room, catalogue_->room(room), params, key, space, now());
  // This must come before the checks: the first run has already taken the stake, so a resend could
  // otherwise be refused for lack of coins or be charged again.
  if (std::optional<HttpReply> resent = resentSpin(turn)) return *resent;
  if (std::optional<HttpReply> refused = checkSpin(turn)) return *refused;
  // Scripts are looked up after the checks, so a refused spin does not reach them.
  turn.script = takeScript(p.instId, "slot.spin", room);
  if (turn.script) turn.sc = readScript(turn.script->scenario, turn.script->params);
  turn.rng = rngFor(p);
  turn.b = turn.fs ? turn.fs->bet : turn.bet;
  turn.totalBet = turn.b * turn.lines;

  // The reply carries the account keys and no spin result. It leaves before the stake is taken, so
  // the balance is unchanged.
  if (turn.sc.noResult) {
    Json::Value r;
    accountKeys(p, r);
    return ok(std::move(r), true, turn.t);
  }
  // Free games are not interrupted by an event. Outside them a script can demand one; the random
  // chance of 1 in eventOneIn applies to unscripted spins in rooms where that value is above 0.
  if (turn.fs == nullptr &&
      (turn.sc.event || (turn.rm.eventOneIn > 0 && !turn.script &&
                         turn.rng.chance(1, static_cast<std::uint64_t>(turn.rm.eventOneIn)))))
    return startEvent(turn);

  if (turn.fs != nullptr && turn.sc.last) turn.fs->left = 1;
  // checkSpin has made sure the balance covers this, so it cannot go below zero here.
  if (turn.fs == nullptr) p.balance -= turn.totalBet;
  // The jackpot goes before the grid because a hit changes the plan to a bonus, and playGrid reads
  // that plan.
  stepJackpot(turn);
  playGrid(turn);
  turn.totalWin = turn.out.eval.totalWin;
  advanceFreeGames(turn);
  drawPickAndWin(turn);
  // The pick-and-win prize is paid beside totalWin and not added to it, so neither the reported
  // win nor the big-win message counts it.
  p.balance = addCoins(addCoins(p.balance, turn.totalWin), turn.pnwPrize);
  gainExperience(turn);
  // Recorded after the win and any level-up bonus are paid, because the bonus entries are written
  // with the balance of this moment.
  if (turn.out.feature == Feature::Bonus) recordBonus(turn);
  postSpinMessages(turn);
  return finishSpin(turn);
}

// A spin whose body equals the same player's previous spin body, with no other request of that
// player in between, is a resend: it gets the cached reply.
std::optional<HttpReply> GameServer::resentSpin(SpinTurn& turn) {
  const std::string& instId = turn.p.instId;
  auto cached = spinCache_.find(instId);
  if (cached == spinCache_.end()) return std::nullopt;
  SpinCache& cache = cached->second;
  // The sequence test is what tells a resend from a player who spins twice with the same bet: the
  // cached number must still be the player's latest request.
  if (cache.kept && cache.room == turn.room && cache.body == turn.key &&
      lastRequestSeq_[instId] == cache.seq) {
    HttpReply reply;
    reply.body = cache.reply;
    return reply;
  }
  // Clears the flag but keeps the strings, whose memory finishSpin reuses. If this spin is then
  // refused, no older reply is left to match.
  cache.kept = false;
  return std::nullopt;
}

// Lines, the free-games session the spin names, the bet and the balance.
std::optional<HttpReply> GameServer::checkSpin(SpinTurn& turn) {
  turn.lines = paramInt(turn.params, "l", 0);
  turn.bet = paramInt(turn.params, "b", 0);
  if (turn.lines != turn.rm.lines) return fail("Invalid number of lines.", true, turn.t);
  const std::string& sid = param(turn.params, "scatterId");
  // Id, owner, room, token and open state must all match. Otherwise fs stays null without an
  // error, and the spin goes on as a paid one that must pass the bet and balance checks below.
  if (!sid.empty()) {
    auto it = sessions_.find(sid);
    if (it != sessions_.end() && it->second.open && it->second.instId == turn.p.instId &&
        it->second.room == turn.room &&
        it->second.scatterToken == param(turn.params, "scatterToken"))
      turn.fs = &it->second;
  }
  turn.freeSpin = turn.fs != nullptr;
  if (turn.fs == nullptr) {
    // Both limits are inclusive. This test comes before the balance test, so the product there is
    // built from a bet within the room's range, and a negative bet cannot pass as affordable.
    if (turn.bet < turn.rm.minBet || turn.bet > turn.rm.maxBet)
      return fail("Invalid bet.", true, turn.t);
    if (turn.p.balance < turn.bet * turn.lines) return fail("Not enough coins.", true, turn.t);
  }
  return std::nullopt;
}

// The multi-player event takes the bet instead of a spin.
HttpReply GameServer::startEvent(SpinTurn& turn) {
  Player& p = turn.p;
  p.balance -= turn.totalBet;
  BigEvent e;
  e.id = "ev" + std::to_string(nextSessionId_++);
  store_.setMeta("nextSessionId", std::to_string(nextSessionId_));
  e.token = turn.rng.token(6);
  e.instId = p.instId;
  e.room = turn.room;
  e.bet = turn.b;
  e.line = static_cast<int>(turn.lines);
  e.tmRegister = turn.t + jsonInt(turn.sc.eventParams, "registerSeconds", 20);
  // The script's parameters travel with the event, since the key count, the answer and other
  // scripted values are needed by later requests.
  e.script = turn.sc.eventParams;
  events_[e.id] = e;
  store_.saveEvent(e);
  savePlayer(p);
  Json::Value r;
  accountKeys(p, r);
  Json::Value& big = r["bigEvent"];
  big["bet"] = s(e.bet);
  big["line"] = s(e.line);
  big["bigEventType"] = "1";
  big["bigEventId"] = e.id;
  big["bigEventToken"] = e.token;
  big["tmRegisterComplete"] = s(e.tmRegister);
  return ok(std::move(r), true, turn.t);
}

// Progressive jackpot: 1 % of every bet; a hit needs a bonus in the same spin.
void GameServer::stepJackpot(SpinTurn& turn) {
  if (!turn.rm.jackpot) return;
  Jackpot& jp = jackpots_[turn.room];
  turn.jp = &jp;
  ScriptedSpin& sc = turn.sc;
  // Whole-number division with a floor of 1: a stake of 1250 adds 12, and a stake of 50 adds 1
  // instead of 0.
  std::int64_t add = std::max<std::int64_t>(1, turn.totalBet / 100);
  jp.cur = std::min(jp.max, jp.cur + add);
  jp.sinceStep += add;
  // Three things cause a hit: the script, a full pot, or a scripted bonus of level 5. A hit
  // excludes the step below.
  if (sc.jpHit || jp.cur >= jp.max ||
      (sc.plan.kind == SpinPlan::Kind::Bonus && jsonInt(sc.bonusParams, "level", 0) == 5)) {
    turn.jpHit = true;
    sc.plan.kind = SpinPlan::Kind::Bonus;
  } else if (sc.jpStep || turn.rng.chance(1, 8)) {
    // A step reports everything added since the previous one. If three spins added 12 each without
    // a step, the third one's step shows 36.
    turn.jpDelta = std::max<std::int64_t>(1, jp.sinceStep);
    jp.sinceStep = 0;
  }
}

// The grid, its wild effects, its line wins and the feature it triggers.
void GameServer::playGrid(SpinTurn& turn) {
  const FreeGamesSession* fs = turn.fs;
  SpinContext ctx;
  ctx.room = &turn.rm;
  ctx.catalogue = catalogue_.get();
  ctx.bet = turn.b;
  ctx.multi = fs ? fs->multi : 1;
  ctx.boosterPct = boosterPct(turn.p.win);
  ctx.freeSpin = fs != nullptr;
  ctx.sessionColumns = fs ? fs->column : 0;
  ctx.sessionSymbols = fs ? fs->symbol : 0;
  // A bonus that opens free games is held back while the player has an open session in this room,
  // so that a second one is not created beside it. The pinball scenario overrides this.
  ctx.bonusAllowed = turn.rm.hasBonus && !(turn.rm.bonusOpensFreeGames() &&
                                           openSession(turn.p.instId, turn.room) != nullptr);
  if (turn.sc.pinball) ctx.bonusAllowed = true;
  turn.out = playSpin(ctx, turn.sc.plan, turn.rng);
  // Without a bonus there is nothing to show the hit in, so it is given up. The pot keeps its
  // amount; if it is full, stepJackpot tries again on the next spin.
  if (turn.jpHit && turn.out.feature != Feature::Bonus) turn.jpHit = false;
  if (!turn.out.planMet)
    std::fprintf(stderr, "spin: scenario %s not met in room %d, an ordinary spin was played\n",
                 turn.script ? turn.script->scenario.c_str() : "-", turn.room);
}

// Free games: a spin inside a session counts down (and may add games); a scatter outside one
// opens a session or adds to the open one.
void GameServer::advanceFreeGames(SpinTurn& turn) {
  const Outcome& out = turn.out;
  if (!turn.freeSpin) {
    if (out.feature == Feature::FreeGames) openFreeGames(turn);
    return;
  }
  FreeGamesSession& fs = *turn.fs;
  // The game is counted before any new ones are added. A scatter on the last game takes the count
  // from 1 to 0 and then to 5, so the session goes on.
  fs.left -= 1;
  fs.played += 1;
  int extra = 0;
  std::string status = "redeem";
  if (out.feature == Feature::FreeGames) {
    status = "more";
    extra = 5;
    fs.rewarded += 5;
    fs.left += 5;
  }
  if (fs.left <= 0) {
    fs.left = 0;
    // The session's credit is paid with its last game and joins that spin's win, so it also counts
    // in sessionWin and in the ranking. creditPaid keeps it to one payment.
    if (!fs.creditPaid) {
      turn.totalWin = addCoins(turn.totalWin, fs.credit);
      fs.creditPaid = true;
    }
  }
  fs.sessionWin = addCoins(fs.sessionWin, turn.totalWin);
  turn.special["scatter"] = scatterObject(fs, status, extra, out.eval.scatterSeq);
  if (fs.left == 0) {
    fs.open = false;
    if (turn.rm.freeGamesRanked) {
      Json::Value counts;
      if (turn.rm.rankCounts == RankCounts::Spins) counts["spins"] = s(fs.rewarded);
      updateBest(turn.p, turn.room, fs.sessionWin, fs.bet, counts);
    }
  }
  // The closed state is stored first, then the session leaves memory. From the erase on, the local
  // reference fs is dead as well, so everything that needs the session, such as the scatter
  // object, has to be built above.
  store_.saveFreeGames(fs);
  if (!fs.open) sessions_.erase(fs.scatterId);
  turn.fs = nullptr;  // erased sessions must not be reached again
}

void GameServer::openFreeGames(SpinTurn& turn) {
  const Json::Value& given = turn.sc.fgParams;
  // The room's features are the defaults and a script can replace each one. They take effect just
  // when a session is created; an open session gains games and keeps its own features and bet.
  FreeGamesFeatures f = turn.rm.freeGames;
  f.credit = static_cast<int>(jsonInt(given, "credit", f.credit));
  f.column = static_cast<int>(jsonInt(given, "column", f.column));
  f.symbol = static_cast<int>(jsonInt(given, "symbol", f.symbol));
  f.multi = static_cast<int>(jsonInt(given, "multi", f.multi));
  // Applies after the script, so a room without wild symbols drops a scripted value too.
  if (!turn.rm.wildSymbols) f.symbol = 0;
  int games = static_cast<int>(jsonInt(given, "games", 10));
  FreeGamesSession* open = openSession(turn.p.instId, turn.room);
  if (open != nullptr) {
    open->rewarded += games;
    open->left += games;
  } else {
    open = &createSession(turn.p, turn.room, turn.b, games, f, "scatter");
  }
  store_.saveFreeGames(*open);
  turn.special["scatter"] = scatterObject(*open, "new", 0, turn.out.eval.scatterSeq);
}

// Pick-and-win: the prize reaches the balance, not the spin's win.
void GameServer::drawPickAndWin(SpinTurn& turn) {
  if (turn.out.feature != Feature::PickAndWin) return;
  std::vector<std::int64_t> multiples = {2, 3, 4, 5, 8, 10};
  turn.rng.shuffle(multiples);
  Json::Value list(Json::arrayValue);
  const Json::Value& prizes = turn.sc.pnwParams["prizes"];
  for (int i = 0; i < 3; ++i) {
    std::int64_t v = 0;
    // Scripted prizes may be numbers or strings, and the list may be short. A missing entry, zero
    // or a negative one falls back to the stake times a shuffled multiple: with a stake of 500 and
    // multiples starting 4, 10, 2 the list is 2000, 5000, 1000.
    if (prizes.isArray() && prizes.size() > static_cast<Json::ArrayIndex>(i))
      v = prizes[i].isString() ? toInt(prizes[i].asString()) : prizes[i].asInt64();
    if (v <= 0) v = turn.totalBet * multiples[static_cast<std::size_t>(i)];
    list.append(s(v));
  }
  // The first entry is the prize paid; the other two are there for display.
  turn.pnwPrize = toInt(list[0].asString());
  Json::Value& pnw = turn.special["pickAndWin"];
  pnw["pickAndWinSeq"] = turn.out.pickAndWinSeq;
  pnw["pickList"] = list;
}

// Experience and level-ups (paid spins only).
void GameServer::gainExperience(SpinTurn& turn) {
  if (turn.freeSpin) return;
  Player& p = turn.p;
  const ScriptedSpin& sc = turn.sc;
  // The booster is a percentage on top: a stake of 1000 with a 50 % booster gives 1500.
  p.exp += turn.totalBet * (100 + boosterPct(p.xp)) / 100;
  if (sc.unlock) {
    // Finds the nearest room level above the player's. With the player at level 3 and rooms at 5
    // and 8 the target is 5: the level is set to 4 and the experience raised to at least the start
    // of 5, so levelUp takes the step that unlocks the room.
    int target = 0;
    for (int id = 1; id <= kRoomCount; ++id) {
      int lv = catalogue_->room(id).minLevel;
      if (lv > p.level && (target == 0 || lv < target)) target = lv;
    }
    if (target > 0) {
      p.level = target - 1;
      p.exp = std::max(p.exp, Catalogue::expBegin(target));
    }
  } else if (sc.levelUp && p.exp < Catalogue::expBegin(p.level + 1)) {
    p.exp = Catalogue::expBegin(p.level + 1);
  }
  levelUp(p, turn.events, sc.ppe);
}

// Bonus: every answer recorded now; its win reaches the balance at completion.
void GameServer::recordBonus(SpinTurn& turn) {
  Player& p = turn.p;
  const int room = turn.room;
  BonusInput in;
  in.game = turn.sc.pinball ? kPinballGame : room;
  in.room = room;
  in.bet = turn.b;
  in.lines = static_cast<int>(turn.lines);
  in.params = turn.sc.bonusParams;
  in.jackpotHit = turn.jpHit;
  // A hit pays the full maximum and not the current amount. The pot is reset later, in finishSpin.
  in.jackpotAmount = turn.jp ? (turn.jpHit ? turn.jp->max : turn.jp->cur) : 0;
  // In a jackpot room level 5 belongs to a hit, so a scripted 5 without one is lowered to 4.
  if (turn.rm.jackpot && !turn.jpHit && jsonInt(in.params, "level", 0) == 5) in.params["level"] = 4;
  BonusRecord rec = makeBonus(*catalogue_, in, turn.rng);
  BonusSession bs;
  bs.gameId = "bg" + std::to_string(nextSessionId_++);
  store_.setMeta("nextSessionId", std::to_string(nextSessionId_));
  bs.bonusToken = turn.rng.token(6);
  bs.instId = p.instId;
  bs.room = room;
  bs.game = rec.game;
  bs.bet = turn.b;
  bs.lines = static_cast<int>(turn.lines);
  bs.totalWin = rec.totalWin;
  // A bonus that opens free games enters the ranking when its session ends.
  if (rec.game != kPinballGame && !catalogue_->room(rec.game).bonusOpensFreeGames())
    bs.rank = std::to_string(updateBest(p, room, rec.totalWin, turn.b, rec.counts));
  if (rec.awardsFreeGames) {
    FreeGamesFeatures f;
    f.credit = rec.fgCredit;
    f.column = rec.fgColumn;
    f.symbol = rec.fgSymbol;
    f.multi = rec.fgMulti;
    // The session has to exist before the entries are turned into text, because its id and token
    // go into the pick result that announces the free games.
    FreeGamesSession& session =
        createSession(p, room, turn.b, rec.fgSpins, f, "bonus" + std::to_string(room));
    for (auto& entry : rec.entries) {
      Json::Value& pick = entry.response["pickResult"];
      if (pick.isObject() && pick.isMember("scatter"))
        pick["scatter"] = scatterObject(session, "", 0, "-----");
    }
  }
  // The rank is known only after updateBest, so entries that have a place for it are filled here,
  // before entryText freezes them.
  for (auto& entry : rec.entries) {
    if (entry.response.isMember("bonusRank")) entry.response["bonusRank"] = bs.rank;
  }
  std::vector<std::string> texts;
  // The same texts serve both ways of reading the bonus: packed into the spin reply's details, and
  // kept in the session for replayed to hand out one by one.
  for (const auto& entry : rec.entries) texts.push_back(entryText(entry, p.balance));
  for (const auto& text : texts) bs.entries.append(text);
  // A session marked completed here gets no payment from bonusComplete.
  bs.completed = rec.completesAtSpin;
  bs.balanceAfter = p.balance;
  bonuses_[bs.gameId] = bs;
  latestBonus_[p.instId] = bs.gameId;
  store_.saveBonus(bs);
  Json::Value& bonus = turn.special["bonus"];
  bonus["selectQuota"] = s(rec.selectQuota);
  bonus["gameId"] = bs.gameId;
  bonus["gameRoomId"] = s(room);
  bonus["bonusToken"] = bs.bonusToken;
  bonus["bonusBet"] = s(turn.b);
  bonus["bonusSeq"] = rec.emptyBonusSeq ? std::string() : turn.out.eval.bonusSeq;
  bonus["details"] = rec.badDetails ? std::string("!not*base64!") : packDetails(texts);
  bonus["jackpot"] = turn.rm.jackpot ? grouped(in.jackpotAmount) : std::string();
  if (rec.totalWin > 0)
    addMessage(p.stationId, room,
               displayName(p) + " won a bonus of " + grouped(rec.totalWin) + " coins in room " +
                   std::to_string(room) + "!",
               p.avatar);
}

// Ticker lines: a big win, a scripted set, or now and then a simulated player's win.
void GameServer::postSpinMessages(SpinTurn& turn) {
  const Player& p = turn.p;
  const std::string room = std::to_string(turn.room);
  // Strictly more than 25 times: with a stake of 100, a win of 2500 stays quiet and 2501 is
  // announced.
  if (turn.totalWin > 25 * turn.totalBet)
    addMessage(p.stationId, turn.room,
               displayName(p) + " won " + grouped(turn.totalWin) + " coins in room " + room + "!",
               p.avatar);
  if (turn.sc.ticker) {
    addMessage(2001, turn.room, "Mia hit 100% luck in room " + room + "!",
               catalogue_->simPlayers().front().avatar);
    addMessage(0, 0, "Server news: new rooms are coming soon.", "");
    addSimMessage(turn.rng);
  } else if (turn.rng.chance(1, 12)) {
    addSimMessage(turn.rng);
  }
}

// The reply, the jackpot's new state, the player saved and the reply kept for a resend.
HttpReply GameServer::finishSpin(SpinTurn& turn) {
  Player& p = turn.p;
  if (Jackpot* jp = turn.jp) {
    // Built before the reset below, so the reply describes the pot as this spin left it and not
    // the new seed.
    turn.jpReply = jackpotObject(turn.room, turn.jpHit ? 0 : turn.jpDelta, turn.jpHit);
    if (turn.jpHit) {
      jp->cur = jp->seed;
      jp->sinceStep = 0;
    }
    std::string saved;
    JsonObjectText(saved).number("cur", jp->cur).number("sinceStep", jp->sinceStep).close();
    store_.setMeta("jackpot" + std::to_string(turn.room), saved);
  }
  HttpReply reply;
  reply.body = spinReplyText(turn);  // moves the player's ticker cursor, so before the save
  store_.savePlayer(p, std::move(turn.space.extra));
  // Assigned in place, so the strings of the player's previous spin take the copies.
  SpinCache& cache = spinCache_[p.instId];
  cache.kept = true;
  cache.room = turn.room;
  cache.body = turn.key;
  cache.reply = reply.body;
  // resentSpin compares this number with the player's latest request; another request in between
  // makes them differ and ends the reply's reuse.
  cache.seq = requestSeq_;
  return reply;
}

// A new member has to be inserted at its alphabetical place. The nested writers append to the same
// string, so each object must be closed before its parent goes on.
std::string GameServer::spinReplyText(SpinTurn& turn) {
  // Written without a tree, every object's members in key order as the tree would hold them.
  const Player& p = turn.p;
  const Outcome& out = turn.out;
  // Takes over the text buffer from the spin space; clear drops the old content before writing
  // starts.
  std::string body = std::move(turn.space.reply);
  body.clear();
  JsonObjectText envelope(body);
  envelope.text("error", "");
  JsonObjectText r(envelope.member("response"));
  r.text("avatar", p.avatar).digits("balance", p.balance);
  JsonObjectText(r.member("booster"))
      .digits("winBooster", boosterPct(p.win))
      .digits("xpBooster", boosterPct(p.xp))
      .close();
  if (turn.events.isNull())
    r.member("event") += "[]";
  else
    r.value("event", turn.events);
  r.text("instId", p.instId);
  levelText(p, r.member("level"));
  tickerText(turn.p, turn.params, r.member("message"));
  r.text("name", p.name);
  if (turn.jp) r.value("progressiveJp", turn.jpReply);
  {
    JsonObjectText result(r.member("spinResult"));
    JsonObjectText(result.member("effects"))
        .text("speed", out.speed)
        .text("wildCol", out.wildCol)
        .text("wildExpandSeq", out.expandSeq)
        .numbers("wildSym", out.wildSym)
        .close();
    result.text("maxInARow", out.eval.maxInARow);
    std::string& lines = result.member("payLines");
    lines += '[';
    for (const LineWin& line : out.eval.lines) {
      // lines is the whole reply so far. Its last character is the opening bracket before the
      // first win and a closing brace afterwards, which decides the comma.
      if (lines.back() != '[') lines += ',';
      JsonObjectText(lines)
          .number("line", line.line)
          .text("seq", line.seq)
          .number("win", line.win)
          .close();
    }
    lines += ']';
    if (turn.special.isNull())
      result.member("special") += "{}";
    else
      result.value("special", turn.special);
    result.text("symbols", out.grid.text()).close();
  }
  r.digits("stationId", p.stationId).digits("totalWin", turn.totalWin);
  r.close();
  envelope.text("status", "1").digits("timestamp", turn.t).close();
  return body;
}

// Pays a recorded bonus once. A repeated call finds it completed, changes nothing and reports the
// same win with the player's present balance. The id, token and owner must all match.
HttpReply GameServer::bonusComplete(Player& p, const Params& params) {
  auto it = bonuses_.find(param(params, "gameId"));
  if (it == bonuses_.end() || it->second.bonusToken != param(params, "bonusToken") ||
      it->second.instId != p.instId)
    return fail("Unknown bonus session.");
  BonusSession& b = it->second;
  if (!b.completed) {
    p.balance = addCoins(p.balance, b.totalWin);
    b.completed = true;
    b.balanceAfter = p.balance;
    store_.saveBonus(b);
    savePlayer(p);
  }
  Json::Value r;
  r["balance"] = s(p.balance);
  r["totalWin"] = s(b.totalWin);
  return ok(std::move(r), false, now());
}

HttpReply GameServer::replayed(const std::string& task, const Params& params) {
  // The client answers these from the spin reply; test programs may ask the server for the same
  // entries.
  BonusSession* b = nullptr;
  // The info task names just the player and gets the latest bonus; the other tasks must give the
  // session's id and token.
  if (task == "bonus.game.info") {
    auto latest = latestBonus_.find(param(params, "instId"));
    if (latest != latestBonus_.end()) b = &bonuses_[latest->second];
  } else {
    auto it = bonuses_.find(param(params, "gameId"));
    if (it != bonuses_.end() && it->second.bonusToken == param(params, "bonusToken"))
      b = &it->second;
  }
  if (b == nullptr) return fail("Unknown bonus session.");
  if (b->served >= static_cast<int>(b->entries.size())) return fail("No recorded reply left.");
  HttpReply reply;
  // Each call hands out the next entry, whichever task asks. The advanced position is stored, and
  // once it reaches the end the check above refuses.
  reply.body = b->entries[b->served++].asString();
  store_.saveBonus(*b);
  return reply;
}

// With needToken the request must carry the current token of the player who owns the event, so a
// pick or result for someone else's event looks like an unknown one. eventInfo asks without it.
BigEvent* GameServer::eventFor(const Params& params, bool needToken) {
  auto it = events_.find(param(params, "id"));
  if (it == events_.end()) return nullptr;
  if (needToken) {
    auto owner = players_.find(it->second.instId);
    if (owner == players_.end() || owner->second.token != param(params, "t")) return nullptr;
  }
  return &it->second;
}

// Fixes the key count, player count, pool and pick deadline on the first call. A non-zero nChoice
// marks them as decided, so later calls leave them alone. Callers save the event afterwards.
void GameServer::decideEventInfo(BigEvent& e, Rng& rng) {
  if (e.nChoice != 0) return;
  static const std::vector<int> choices = {2, 3, 4, 5, 9};
  // A scripted count is accepted if it is in the list: 9 is used, while 7 or an absent value leads
  // to a random choice.
  int wanted = static_cast<int>(jsonInt(e.script, "nChoice", 0));
  e.nChoice = std::find(choices.begin(), choices.end(), wanted) != choices.end()
                  ? wanted
                  : rng.pick(choices);
  e.nPlayer = static_cast<int>(jsonInt(e.script, "nPlayer", rng.range(10, 60)));
  // For example, a bet of 50 with 30 players makes a pool of 3000.
  e.coinPool = e.bet * e.nPlayer * 2;
  // The pick time runs from the later of now and the end of registration. With registration ending
  // at 1000, asking at 990 gives 1015 and asking at 1010 gives 1025.
  e.tmPick = std::max(now(), e.tmRegister) + jsonInt(e.script, "pickSeconds", 15);
}

HttpReply GameServer::eventInfo(const Params& params) {
  std::int64_t t = now();
  BigEvent* e = eventFor(params, false);
  if (e == nullptr) return fail("Unknown event.", true, t);
  // Seeded from the number in the event's id, 17 for "ev17", and with the same constant as in
  // eventPick, so both draw the same details whichever comes first.
  Rng rng(options_.seed, 0xE7E7, static_cast<std::uint64_t>(toInt(e->id.substr(2))));
  decideEventInfo(*e, rng);
  store_.saveEvent(*e);
  Json::Value r;
  r["bigEvent"]["coinPool"] = s(e->coinPool);
  r["bigEvent"]["nPlayer"] = s(e->nPlayer);
  r["bigEvent"]["nChoice"] = s(e->nChoice);
  r["bigEvent"]["tmPickComplete"] = s(e->tmPick);
  return ok(std::move(r), true, t);
}

HttpReply GameServer::eventPick(const Params& params) {
  std::int64_t t = now();
  BigEvent* e = eventFor(params, true);
  if (e == nullptr) return fail("Unknown event.", true, t);
  Rng rng(options_.seed, 0xE7E7, static_cast<std::uint64_t>(toInt(e->id.substr(2))));
  decideEventInfo(*e, rng);
  std::int64_t p = paramInt(params, "p", 0);
  // A resend of the pick taken (its reply was lost) is answered as that pick was.
  if (e->pick != 0 && e->pick == p) return ok(Json::Value(Json::objectValue), true, t);
  if (e->pick != 0) return fail("You have already picked.", true, t);
  // Three seconds of grace: with a deadline of 1015 a pick is taken up to and including 1018. Once
  // the result is decided, no new pick is taken.
  if (e->decided || t > e->tmPick + 3) return fail("The pick time is over.", true, t);
  if (p < 1 || p > e->nChoice) return fail("There is no such key.", true, t);
  e->pick = static_cast<int>(p);
  store_.saveEvent(*e);
  return ok(Json::Value(Json::objectValue), true, t);
}

// A test's broken result, sent as scripted: "rawAnswer" (any number, also one of no key) and
// "answerSeq" (any text) replace what was drawn; the pay stays as drawn.
void GameServer::forceBadResult(BigEvent& e) {
  // Testing for the member and not for a non-zero value lets a scripted 0 through.
  if (e.script.isMember("rawAnswer"))
    e.answer = static_cast<int>(jsonInt(e.script, "rawAnswer", 0));
  if (e.script["answerSeq"].isString()) e.answerSeq = e.script["answerSeq"].asString();
}

// The first call decides the event, and later calls repeat that result. Deciding and paying have
// separate flags, both stored, so asking again neither redraws nor pays twice.
HttpReply GameServer::eventResult(const Params& params) {
  std::int64_t t = now();
  BigEvent* e = eventFor(params, true);
  if (e == nullptr) return fail("Unknown event.", true, t);
  Player& p = players_[e->instId];
  Rng rng(options_.seed, 0xE7E8, static_cast<std::uint64_t>(toInt(e->id.substr(2))));
  decideEventInfo(*e, rng);
  if (!e->decided) {
    std::string wanted = jsonStr(e->script, "answer");
    // Drawn even when a script then replaces it, so the draws that follow start from the same
    // generator state.
    int answer = static_cast<int>(rng.range(1, e->nChoice));
    if (wanted == "pick" && e->pick > 0)
      answer = e->pick;
    else if (wanted == "other")
      answer = e->pick > 0 ? e->pick % e->nChoice + 1 : answer;
    else if (!wanted.empty() && toInt(wanted) >= 1 && toInt(wanted) <= e->nChoice)
      answer = static_cast<int>(toInt(wanted));
    e->answer = answer;
    std::vector<int> others;
    for (int k = 1; k <= e->nChoice; ++k) {
      if (k != answer) others.push_back(k);
    }
    rng.shuffle(others);
    // Between 0 and nChoice - 1 wrong keys come before the answer, which is exactly as many as
    // others can hold. With 4 keys, answer 3, others shuffled to 4, 1, 2 and two tried, the
    // sequence is "413". One digit per key is enough, since the largest count is 9.
    int tried = static_cast<int>(rng.below(static_cast<std::uint64_t>(e->nChoice)));
    e->answerSeq.clear();
    for (int i = 0; i < tried; ++i)
      e->answerSeq += std::to_string(others[static_cast<std::size_t>(i)]);
    e->answerSeq += std::to_string(answer);
    int winners = 0;
    // Each simulated player wins with a chance of 1 in nChoice; the real player is added below.
    for (int i = 0; i < e->nPlayer; ++i)
      winners += rng.chance(1, static_cast<std::uint64_t>(e->nChoice)) ? 1 : 0;
    // Judged against the drawn answer, before forceBadResult may replace it. A missing pick is 0
    // and cannot match, as answers start at 1.
    bool right = e->pick == answer;
    // At least one winner is counted, even if nobody was right, which also keeps the division
    // below from dividing by zero. A pool of 3000 with 7 winners gives 428 each, rounded down.
    e->nWinner = std::max(1, winners + (right ? 1 : 0));
    e->winPay = e->coinPool / e->nWinner;
    e->totalWin = right ? e->winPay * e->bet : 0;
    e->decided = true;
    forceBadResult(*e);
  }
  if (!e->paid) {
    p.balance = addCoins(p.balance, e->totalWin);
    e->paid = true;
    savePlayer(p);
  }
  store_.saveEvent(*e);
  Json::Value r;
  r["balance"] = s(p.balance);
  Json::Value& ev = r["bigEvent"];
  ev["answer"] = s(e->answer);
  ev["answerSeq"] = e->answerSeq;
  ev["coinPool"] = s(e->coinPool);
  ev["nWinner"] = s(e->nWinner);
  ev["pick"] = s(e->pick);
  ev["totalWin"] = s(e->totalWin);
  ev["winPay"] = s(e->winPay);
  return ok(std::move(r), true, t);
}

// The path must name the room's current version. With room 10 at version 3,
// "resource/high/v3/game10.zip" is served and the v2 path gets 404. The reply names the file
// instead of loading it into the body.
HttpReply GameServer::pack(const std::string& path) {
  for (const auto& [room, file] : packFiles_) {
    const Room& r = catalogue_->room(room);
    std::string expected =
        "resource/high/v" + std::to_string(r.resVer) + "/game" + std::to_string(room) + ".zip";
    if (path == expected) {
      HttpReply reply;
      reply.contentType = "application/zip";
      reply.file = file;
      return reply;
    }
  }
  HttpReply reply;
  reply.status = 404;
  reply.contentType = "text/plain";
  reply.body = "no such pack\n";
  return reply;
}

}  // namespace marq::server

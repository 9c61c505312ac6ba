// The test control of GameServer (paths under "/control/"): scripted outcomes, faults, offer
// credits, the server clock, player state, the request log and a few switches.
#include "GameServer.h"

#include "Packs.h"

#include <algorithm>
#include <chrono>

namespace marq::server {

namespace {

HttpReply jsonReply(const Json::Value& v, int status = 200) {
  HttpReply r;
  r.status = status;
  r.body = toJson(v);
  return r;
}

HttpReply error(const std::string& text) {
  Json::Value v;
  v["ok"] = false;
  v["error"] = text;
  return jsonReply(v, 400);
}

HttpReply done() {
  Json::Value v;
  v["ok"] = true;
  return jsonReply(v);
}

}  // namespace

// Every control call: its path, whether only POST reaches it, and its handler.
const GameServer::ControlCall GameServer::kControlCalls[] = {
    {"health", false, &GameServer::controlHealth},
    {"script", true, &GameServer::controlScript},
    {"fault", true, &GameServer::controlFault},
    {"clear", true, &GameServer::controlClear},
    {"credit", true, &GameServer::controlCredit},
    {"clock", true, &GameServer::controlClock},
    {"set", true, &GameServer::controlSet},
    {"player", false, &GameServer::controlPlayer},
    {"requests", false, &GameServer::controlRequests},
    {"pack", true, &GameServer::controlPack},
    {"promotion", true, &GameServer::controlPromotion},
    {"jackpot", true, &GameServer::controlJackpot},
    {"message", true, &GameServer::controlMessage},
    {"event", true, &GameServer::controlEvent},
};

HttpReply GameServer::control(const std::string& method, const std::string& path,
                              const std::string& body, const Params& query) {
  std::lock_guard lock(mutex_);
  lastActivity_ = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  Json::Value in(Json::objectValue);
  if (method == "POST" && !body.empty() && !parseJson(body, in))
    return error("the body is not JSON");
  if (!in.isObject()) return error("the body is not a JSON object");
  for (const ControlCall& call : kControlCalls) {
    if (path != call.path || (call.postOnly && method != "POST")) continue;
    DatabaseTurn turn(*this, ReadBack::IfFailed);
    store_.begin();
    HttpReply reply = (this->*call.handler)(in, query);
    bool kept = store_.apply(store_.endRequest());
    if (!store_.commit() || !kept) {
      std::fprintf(stderr,
                   "marq_server: control %s not stored (%s); the state is read back from the "
                   "database\n",
                   path.c_str(), store_.failure().c_str());
      loadState();
      reply = error("the change could not be stored");
      reply.status = 500;
    }
    return reply;
  }
  return error("unknown control path " + path);
}

// Liveness and the server clock.
HttpReply GameServer::controlHealth(const Json::Value&, const Params&) {
  Json::Value v;
  v["ok"] = true;
  v["now"] = static_cast<Json::Int64>(now());
  return jsonReply(v);
}

// The next matching request of a player gets a scenario.
HttpReply GameServer::controlScript(const Json::Value& in, const Params&) {
  Script s;
  std::string instId = jsonStr(in, "instId");
  s.task = jsonStr(in, "task", "slot.spin");
  s.room = static_cast<int>(jsonInt(in, "room", 0));
  s.scenario = jsonStr(in, "scenario");
  s.params = in["params"].isObject() ? in["params"] : Json::Value(Json::objectValue);
  if (instId.empty() || s.scenario.empty()) return error("script needs instId and scenario");
  scripts_[instId].push_back(s);
  return done();
}

// The next requests of a task or path get a fault.
HttpReply GameServer::controlFault(const Json::Value& in, const Params&) {
  Fault f;
  f.task = jsonStr(in, "task");
  f.instId = jsonStr(in, "instId");
  f.kind = jsonStr(in, "kind");
  f.count = static_cast<int>(jsonInt(in, "count", 1));
  f.status = static_cast<int>(jsonInt(in, "status", 500));
  f.seconds = static_cast<int>(jsonInt(in, "seconds", 16));
  f.error = jsonStr(in, "error");
  if (f.task.empty() || f.kind.empty() || f.count < 1)
    return error("fault needs task, kind and a count of 1 or more");
  faults_.push_back(f);
  return done();
}

// Forgets every fault and script.
HttpReply GameServer::controlClear(const Json::Value&, const Params&) {
  faults_.clear();
  scripts_.clear();
  return done();
}

// An offer payout, reported by the next balance.
HttpReply GameServer::controlCredit(const Json::Value& in, const Params&) {
  auto p = players_.find(jsonStr(in, "instId"));
  if (p == players_.end()) return error("unknown player");
  std::int64_t coins = jsonInt(in, "coins", 0);
  if (coins < 0) return error("coins must not be negative");
  p->second.balance = addCoins(p->second.balance, coins);
  p->second.offerCredit = addCoins(p->second.offerCredit, coins);
  store_.savePlayer(p->second);
  return done();
}

// Moves the server clock.
HttpReply GameServer::controlClock(const Json::Value& in, const Params&) {
  clockOffset_ += jsonInt(in, "advance", 0);
  store_.setMeta("clockOffset", std::to_string(clockOffset_));
  Json::Value v;
  v["ok"] = true;
  v["now"] = static_cast<Json::Int64>(now());
  return jsonReply(v);
}

// Player values for a test, kept within their bounds.
HttpReply GameServer::controlSet(const Json::Value& in, const Params&) {
  auto p = players_.find(jsonStr(in, "instId"));
  if (p == players_.end()) return error("unknown player");
  Player& pl = p->second;
  if (in.isMember("balance"))
    pl.balance = std::max<std::int64_t>(0, jsonInt(in, "balance", pl.balance));
  if (in.isMember("level")) {
    pl.level = static_cast<int>(
        std::clamp<std::int64_t>(jsonInt(in, "level", pl.level), 1, Catalogue::kMaxLevel));
  }
  if (in.isMember("exp")) pl.exp = jsonInt(in, "exp", pl.exp);
  // Keep the reported bounds true: exp_begin <= exp < exp_next.
  pl.exp = std::clamp(pl.exp, Catalogue::expBegin(pl.level), Catalogue::expBegin(pl.level + 1) - 1);
  if (in.isMember("name")) pl.name = jsonStr(in, "name");
  if (in.isMember("country")) pl.country = jsonStr(in, "country");
  // A daily bonus or lotto due now, without moving the clock (and so without passing any other
  // deadline); "dailyStep" picks the step that collect pays.
  if (in["dailyDue"].asBool()) {
    pl.dailyNextTime = now();
    pl.dailyLastReply.clear();
  }
  if (in.isMember("dailyStep"))
    pl.dailyNextStep =
        static_cast<int>(std::clamp<std::int64_t>(jsonInt(in, "dailyStep", 1), 1, 5));
  if (in["lottoDue"].asBool()) pl.lottoNextTime = now();
  store_.savePlayer(pl);
  return done();
}

// A player's state, open free games and bonus sessions.
HttpReply GameServer::controlPlayer(const Json::Value& in, const Params& query) {
  std::string instId = query.count("instId") ? query.at("instId") : jsonStr(in, "instId");
  auto p = players_.find(instId);
  if (p == players_.end()) return error("unknown player");
  const Player& pl = p->second;
  Json::Value v;
  v["instId"] = pl.instId;
  v["stationId"] = static_cast<Json::Int64>(pl.stationId);
  v["token"] = pl.token;
  v["balance"] = static_cast<Json::Int64>(pl.balance);
  v["level"] = pl.level;
  v["exp"] = static_cast<Json::Int64>(pl.exp);
  v["name"] = pl.name;
  v["avatar"] = pl.avatar;
  v["extra"] = pl.extraJson();
  Json::Value fg(Json::arrayValue);
  for (const auto& [id, s] : sessions_) {
    if (s.instId == pl.instId && s.open) fg.append(s.toJson());
  }
  v["freeGames"] = fg;
  Json::Value bonuses(Json::arrayValue);
  for (const auto& [id, b] : bonuses_) {
    if (b.instId != pl.instId) continue;
    Json::Value o = b.toJson();
    o.removeMember("entries");
    bonuses.append(o);
  }
  v["bonuses"] = bonuses;
  return jsonReply(v);
}

// The request log from a sequence number on.
HttpReply GameServer::controlRequests(const Json::Value&, const Params& query) {
  std::uint64_t since =
      query.count("since") ? static_cast<std::uint64_t>(toInt(query.at("since"))) : 0;
  Json::Value v;
  Json::Value list(Json::arrayValue);
  for (const auto& entry : requestLog_) {
    if (entry->seq >= since) list.append(entry->toJson());
  }
  v["requests"] = list;
  v["next"] = static_cast<Json::UInt64>(requestLogBase_ + requestLog_.size());
  return jsonReply(v);
}

// A new pack version, announced by the next login; installed copies become missing.
HttpReply GameServer::controlPack(const Json::Value& in, const Params&) {
  int room = static_cast<int>(jsonInt(in, "room", 10));
  if (!Catalogue::validRoom(room) || !catalogue_->room(room).ext)
    return error("the room is not a downloaded room");
  Room& r = catalogue_->mutableRoom(room);
  int version = static_cast<int>(jsonInt(in, "resVer", r.resVer + 1));
  if (version < 1) return error("resVer must be 1 or more");
  // A version asked for is built as it is or not at all; otherwise the next free one is taken.
  PackResult result;
  std::string packError;
  if (!buildRoomPack(room, version, in.isMember("resVer"), result, packError))
    return error(packError);
  version = r.resVer;
  Json::Value v;
  v["ok"] = true;
  v["resVer"] = version;
  v["resSizeH"] = static_cast<Json::Int64>(result.size);
  return jsonReply(v);
}

// With 0 the promotion answers 204.
HttpReply GameServer::controlPromotion(const Json::Value& in, const Params&) {
  promotionEnabled_ = jsonInt(in, "enabled", 1) != 0;
  return done();
}

// Sets a progressive jackpot.
HttpReply GameServer::controlJackpot(const Json::Value& in, const Params&) {
  int room = static_cast<int>(jsonInt(in, "room", 10));
  auto jp = jackpots_.find(room);
  if (jp == jackpots_.end()) return error("the room has no jackpot");
  if (in.isMember("value"))
    jp->second.cur =
        std::clamp<std::int64_t>(jsonInt(in, "value", jp->second.cur), 0, jp->second.max);
  if (in.isMember("percent"))
    jp->second.cur =
        jp->second.max * std::clamp<std::int64_t>(jsonInt(in, "percent", 0), 0, 100) / 100;
  return done();
}

// A ticker message.
HttpReply GameServer::controlMessage(const Json::Value& in, const Params&) {
  addMessage(jsonInt(in, "stationId", 0), static_cast<int>(jsonInt(in, "room", 0)),
             jsonStr(in, "text", "Hello!"), jsonStr(in, "avatar"));
  return done();
}

// A general event for the next login.
HttpReply GameServer::controlEvent(const Json::Value& in, const Params&) {
  auto p = players_.find(jsonStr(in, "instId"));
  if (p == players_.end()) return error("unknown player");
  Json::Value e;
  e["eventType"] = "general";
  e["text"] = jsonStr(in, "text", "Hello from the server.");
  p->second.pendingEvents.append(e);
  store_.savePlayer(p->second);
  return done();
}

}  // namespace marq::server

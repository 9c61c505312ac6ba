/*
 * Plays a whole bonus round in advance and records it as the ordered replies the client will get,
 * one per step. makeBonus chooses a generator by the room's bonus kind; the generator draws from
 * the shared Rng, fills the BonusRecord with entries, total win and any free games, and
 * applyFailures then alters the finished list on request. Later entryText turns one entry into
 * response text with the balance of that moment, and packDetails bundles such texts. Values in the
 * input's params override the random choices, which lets tests fix an outcome.
 */
#include "BonusGames.h"

#include <algorithm>

namespace marq::server {

namespace {

// Leaves room below the signed 32-bit limit of 2147483647 for the other wins that boxPick adds to
// the same total.
constexpr std::int64_t kMaxRecordedWin = 1000000000;

// Most numbers in the replies travel as decimal strings, not as JSON numbers.
Json::Value jstr(std::int64_t v) { return Json::Value(std::to_string(v)); }

// A random fallback is drawn by the caller before this runs, so naming the parameter does not by
// itself skip that draw and shift the ones after it.
std::int64_t paramOr(const Json::Value& params, const char* key, std::int64_t fallback) {
  return jsonInt(params, key, fallback);
}

// Accepts a JSON boolean or a number, where non-zero means true. The fallback applies only when
// the key is absent.
bool flag(const Json::Value& params, const char* key, bool fallback) {
  if (!params.isObject() || !params.isMember(key)) return fallback;
  const Json::Value& v = params[key];
  if (v.isBool()) return v.asBool();
  return jsonInt(params, key, 0) != 0;
}

BonusEntry reply(Json::Value response) {
  BonusEntry e;
  e.response = std::move(response);
  return e;
}

// Games 1 to 3: envelope picks, then the three wheels.
void envelopeAndWheels(const Catalogue& cat, const BonusInput& in, Rng& rng, BonusRecord& out) {
  // Nine is the most that can be picked with no colour taken more than three times, which both
  // ways of building the answer below insist on.
  int quota = static_cast<int>(
      std::clamp<std::int64_t>(paramOr(in.params, "quota", rng.range(2, 6)), 1, 9));
  std::string picked = jsonStr(in.params, "colours");
  std::string answer;
  if (!picked.empty()) {
    // A test names the picked colours; the rest of the twelve envelopes hold what is left of 4 + 4
    // + 4.
    std::string kept;
    // Letters other than B, R and Y are skipped, and so is a colour's fourth pick. "BBBBR" becomes
    // "BBBR": the quota is then 4, and the rest is one B, three R and four Y, twelve envelopes in
    // all.
    int count[3] = {0, 0, 0};
    for (char c : picked) {
      int k = c == 'B' ? 0 : c == 'R' ? 1 : c == 'Y' ? 2 : -1;
      if (k < 0 || count[k] >= 3 || kept.size() >= 9) continue;
      ++count[k];
      kept.push_back(c);
    }
    // With no usable letter the answer stays empty, so the random layout below is used with the
    // quota drawn above.
    if (!kept.empty()) {
      quota = static_cast<int>(kept.size());
      std::vector<char> rest;
      const char letters[3] = {'B', 'R', 'Y'};
      for (int k = 0; k < 3; ++k) {
        for (int n = count[k]; n < 4; ++n) rest.push_back(letters[k]);
      }
      rng.shuffle(rest);
      answer = kept + std::string(rest.begin(), rest.end());
    }
  }
  if (answer.empty()) {
    std::vector<char> letters = {'B', 'B', 'B', 'B', 'R', 'R', 'R', 'R', 'Y', 'Y', 'Y', 'Y'};
    // Shuffles again until the first quota envelopes hold at most three of each colour. The
    // attempt limit keeps the loop finite; a quota of 3 or less passes at the first try.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      rng.shuffle(letters);
      int count[3] = {0, 0, 0};
      for (int i = 0; i < quota; ++i)
        ++count[letters[static_cast<std::size_t>(i)] == 'B'   ? 0
                : letters[static_cast<std::size_t>(i)] == 'R' ? 1
                                                              : 2];
      if (count[0] <= 3 && count[1] <= 3 && count[2] <= 3) break;
    }
    answer.assign(letters.begin(), letters.end());
  }
  out.selectQuota = quota;
  // Each reply carries the full answer, picked envelopes first, while selectLeft counts down from
  // quota - 1 to 0.
  for (int k = 0; k < quota; ++k) {
    Json::Value r;
    r["bonusGameInfo"]["result"] = std::string(1, answer[static_cast<std::size_t>(k)]);
    r["bonusGameInfo"]["selectLeft"] = jstr(quota - 1 - k);
    r["bonusGameInfo"]["answer"] = answer;
    out.entries.push_back(reply(r));
  }
  Json::Value spin;
  spin["spinResult"] = Json::Value(Json::arrayValue);
  std::int64_t values[3] = {0, 0, 0};
  const char* names[3] = {"blue", "red", "yellow"};
  const char letters[3] = {'B', 'R', 'Y'};
  for (int k = 0; k < 3; ++k) {
    // A wheel turns only if its colour is among the picked envelopes; otherwise it is still
    // listed, at position 0 with value 0.
    bool has =
        answer.substr(0, static_cast<std::size_t>(quota)).find(letters[k]) != std::string::npos;
    int pos = 0;
    if (has) {
      const Wheel& wheel = cat.wheel(std::string("wheel_") + names[k]);
      // A requested position is clamped to the wheel's sectors, so the wheel must have at least
      // one.
      pos = static_cast<int>(std::clamp<std::int64_t>(
          paramOr(in.params, names[k], static_cast<std::int64_t>(rng.below(wheel.values.size()))),
          0, static_cast<std::int64_t>(wheel.values.size()) - 1));
      values[k] = wheel.values[static_cast<std::size_t>(pos)];
    }
    Json::Value w;
    w["wheel"] = names[k];
    w["pos"] = jstr(pos);
    w["value"] = jstr(values[k]);
    spin["spinResult"].append(w);
  }
  // Blue and red add up, yellow multiplies, and a yellow below 1 counts as 1. With 10, 5 and 3 at
  // bet 100 the win is 15 * 3 * 100 = 4500; without yellow it is 1500.
  out.totalWin = (values[0] + values[1]) * (values[2] >= 1 ? values[2] : 1) * in.bet;
  spin["totalWin"] = jstr(out.totalWin);
  spin["bonusRank"] = "";
  // Only a placeholder: entryText puts the real balance in wherever this key exists.
  spin["balance"] = "0";
  out.entries.push_back(reply(spin));
  out.counts["blueSpin"] = jstr(values[0]);
  out.counts["redSpin"] = jstr(values[1]);
  out.counts["yellowSpin"] = jstr(values[2]);
}

// Picks at random among the sectors whose value is zero, or among those whose value is not. A
// wheel without such a sector gives any of its sectors instead of failing.
int sectorWhere(const Wheel& wheel, Rng& rng, bool zero) {
  std::vector<int> options;
  for (std::size_t i = 0; i < wheel.values.size(); ++i) {
    if ((wheel.values[i] == 0) == zero) options.push_back(static_cast<int>(i));
  }
  if (options.empty()) return static_cast<int>(rng.below(wheel.values.size()));
  return rng.pick(options);
}

// Game 4: three wheels turned in order until one pays.
void threeLevels(const Catalogue& cat, const BonusInput& in, Rng& rng, BonusRecord& out) {
  // Below 0, the default, leaves every wheel to chance; 0 aims all three at zero sectors; 2 aims
  // level 1 at a zero sector and levels 2 and 3 at non-zero ones.
  int paying = static_cast<int>(paramOr(in.params, "level", -1));
  Json::Value spin;
  spin["spinResult"] = Json::Value(Json::arrayValue);
  std::int64_t first = 0;
  // All three wheels are drawn and listed even after one has paid, but only the first positive
  // value counts: 0, 4, 7 at bet 100 wins 400.
  for (int level = 1; level <= 3; ++level) {
    const Wheel& wheel = cat.wheel("wheel_lv" + std::to_string(level));
    int pos;
    if (paying < 0)
      pos = static_cast<int>(rng.below(wheel.values.size()));
    else if (paying == 0 || level < paying)
      pos = sectorWhere(wheel, rng, true);
    else
      pos = sectorWhere(wheel, rng, false);
    std::int64_t value = std::max<std::int64_t>(0, wheel.values[static_cast<std::size_t>(pos)]);
    if (first == 0 && value >= 1) first = value;
    Json::Value w;
    w["wheel"] = "Lv" + std::to_string(level);
    w["pos"] = jstr(pos);
    w["value"] = jstr(value);
    spin["spinResult"].append(w);
  }
  out.totalWin = first * in.bet;
  spin["totalWin"] = jstr(out.totalWin);
  spin["bonusRank"] = "";
  spin["balance"] = "0";
  out.entries.push_back(reply(spin));
}

Json::Value tv(const std::string& t, const std::string& v) {
  Json::Value e;
  e["t"] = t;
  e["v"] = v;
  return e;
}

// Games 5 and 7: gifts picked until the break.
void giftPick(const Catalogue& cat, const BonusInput& in, Rng& rng, BonusRecord& out) {
  const Wheel& wheel = cat.wheel(cat.room(in.game).bonusWheel);
  static const std::int64_t coins[] = {5, 10, 15, 20, 25, 30, 40, 50};
  auto coin = [&]() { return in.bet * coins[rng.below(8)]; };
  // Length of an unforced game, counting the closing break: it grows by one until the chance hits,
  // up to 14 of the 15 gifts.
  int natural = 1;
  while (natural < 14 && !rng.chance(1, 4)) ++natural;
  int picks =
      static_cast<int>(std::clamp<std::int64_t>(paramOr(in.params, "picks", natural), 1, 14));
  if (flag(in.params, "firstBreak", false)) picks = 1;
  struct Gift {
    char t;
    std::int64_t v;
  };
  std::vector<Gift> picked;
  int wheelGifts = 0;
  // Makes picks - 1 gifts, since the break takes the last pick. The first is a coin gift, so a
  // multiplier has a total to work on, and at most two are multipliers.
  for (int i = 0; i + 1 < picks; ++i) {
    bool wheelGift = i > 0 && wheelGifts < 2 && rng.chance(1, 4);
    // Asked for: the first pick that may hold one (never the first pick) is a wheel gift.
    if (i == 1 && flag(in.params, "wheelGift", false) && wheelGifts == 0) wheelGift = true;
    if (wheelGift) {
      picked.push_back({'x', wheel.values[rng.below(wheel.values.size())]});
      ++wheelGifts;
    } else {
      picked.push_back({'+', coin()});
    }
  }
  picked.push_back({'-', 0});
  std::vector<Gift> rest;
  // Fills the board up to 15 gifts: two breaks, then two multipliers, then coins. After 4 picks
  // the 11 left are 2, 2 and 7; after 14 picks the only one left is a break.
  int left = 15 - picks;
  for (int i = 0; i < left; ++i) {
    if (i < 2)
      rest.push_back({'-', 0});
    else if (i < 4)
      rest.push_back({'x', wheel.values[rng.below(wheel.values.size())]});
    else
      rest.push_back({'+', coin()});
  }
  rng.shuffle(rest);
  std::int64_t total = 0;
  Json::Value answer(Json::arrayValue);
  // The picked gifts come first, in pick order, followed by the shuffled unpicked ones.
  for (const Gift& g : picked)
    answer.append(tv(std::string(1, g.t), g.t == '-' ? "" : std::to_string(g.v)));
  for (const Gift& g : rest)
    answer.append(tv(std::string(1, g.t), g.t == '-' ? "" : std::to_string(g.v)));
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const Gift& g = picked[i];
    // A multiplier acts on everything won so far. At bet 100, +500, x3, +1000 and the break give
    // totals of 500, 1500, 2500 and 2500.
    if (g.t == '+') total += g.v;
    if (g.t == 'x') total *= g.v;
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["type"] = std::string(1, g.t);
    // A multiplier reads "x3" here but plain "3" in the answer list, where the type stands beside
    // it.
    p["value"] = g.t == '+' ? std::to_string(g.v) : g.t == 'x' ? "x" + std::to_string(g.v) : "";
    p["total"] = jstr(total);
    bool end = i + 1 == picked.size();
    p["gameEnd"] = end ? "1" : "0";
    if (end) {
      p["answer"] = answer;
      r["totalWin"] = jstr(total);
      r["bonusRank"] = "";
      r["balance"] = "0";
    }
    out.entries.push_back(reply(r));
  }
  out.totalWin = total;
  out.counts["picks"] = jstr(picks);
}

// Game 8: box pick with multiplier rounds, pick saver and jackpot wheel.
void boxPick(const Catalogue& cat, const BonusInput& in, Rng& rng, BonusRecord& out) {
  const Wheel& jpWheel = cat.wheel(cat.room(in.game).bonusWheel);
  bool mult = flag(in.params, "mult", rng.chance(1, 2));
  bool jackpot = flag(in.params, "jackpot", rng.chance(1, 3));
  bool saved = flag(in.params, "saved", rng.chance(1, 3));
  // An end that is missing or unknown becomes one of the two random endings, so opening all 38
  // boxes happens only on request.
  std::string end = jsonStr(in.params, "end");
  if (end != "pooper" && end != "saver" && end != "all38")
    end = rng.chance(1, 2) ? "pooper" : "saver";
  static const std::int64_t coins[] = {1, 2, 3, 4, 5, 6, 8, 10};
  auto coin = [&]() { return in.bet * coins[rng.below(8)]; };

  struct Box {
    std::string t;
    std::int64_t v;
    bool star;
  };
  std::vector<Box> opened;
  std::int64_t total = 0;
  int stars = 0;
  Json::Value last;
  // Opens one box and appends its reply. Only "+" adds to the total; an "x" box just announces the
  // multiplier and the number of picks it covers, so callers pass coin values already multiplied.
  // The total and giftLeft are taken after the box is counted.
  auto pick = [&](const std::string& state, const std::string& type, std::int64_t value,
                  int picksOfRound, bool star) {
    opened.push_back({type, value, star});
    if (type == "+") total += value;
    if (star) ++stars;
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["state"] = state;
    p["type"] = type;
    p["value"] = type == "-" ? "" : std::to_string(value);
    p["pick"] = jstr(type == "x" ? picksOfRound : 0);
    p["star"] = star ? "1" : "0";
    p["total"] = jstr(total);
    p["giftLeft"] = jstr(38 - static_cast<std::int64_t>(opened.size()));
    p["gameEnd"] = "0";
    out.entries.push_back(reply(r));
  };
  // Stops at 37 opened boxes so that one is left for the ending. With starFirst only the first box
  // of the run carries a star.
  auto plain = [&](int n, bool starFirst) {
    for (int i = 0; i < n && opened.size() < 37; ++i)
      pick("pick", "+", coin(), 0, starFirst && i == 0);
  };
  plain(static_cast<int>(rng.range(1, 3)), jackpot);
  if (mult) {
    // The round has n paying picks at multiplier m. With the announcing box and the one kicked
    // away it opens n + 2 boxes.
    int n = static_cast<int>(rng.range(3, 5));
    int m = static_cast<int>(rng.range(2, 5));
    pick("pickMult", "x", m, n, false);
    int kickAt = static_cast<int>(rng.below(static_cast<std::uint64_t>(n)));
    for (int i = 0; i < n; ++i) {
      if (i == kickAt) pick("pickMult", "-", 0, 0, false);  // kicked away, uses no pick
      // The multiplied amount is what gets recorded: a coin of 200 at m = 3 is stored, shown and
      // added as 600.
      pick("pickMult", "+", coin() * m, 0, false);
    }
  }
  plain(static_cast<int>(rng.range(1, 2)), jackpot);
  // The jackpot wheel follows the third star. Each plain run above was asked for one, the loop
  // makes up any shortfall to two, and the pickJackpot box brings the third.
  if (jackpot) {
    while (stars < 2) plain(1, true);
    pick("pickJackpot", "+", coin(), 0, true);
    // The client counts wins in 32 bits: keep value x bet well inside that when the layout allows.
    std::vector<std::int64_t> fitting;
    for (std::int64_t v : jpWheel.values) {
      if (v > 0 && v * in.bet <= kMaxRecordedWin) fitting.push_back(v);
    }
    // If no positive value keeps within the limit at this bet, the smallest value on the wheel is
    // taken, even though it may exceed the limit.
    std::int64_t value = fitting.empty()
                             ? *std::min_element(jpWheel.values.begin(), jpWheel.values.end())
                             : rng.pick(fitting);
    // The wheel's win is not a box, so it bypasses pick(): opened does not grow and giftLeft
    // repeats the previous number.
    total += value * in.bet;
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["state"] = "pick";
    p["giftLeft"] = jstr(38 - static_cast<std::int64_t>(opened.size()));
    p["gameEnd"] = "0";
    p["value"] = jstr(value);
    p["total"] = jstr(total);
    out.entries.push_back(reply(r));
  }
  // Lists the opened boxes in order, then invents the closed ones up to 38. Each call draws new
  // random boxes, so a game calls it once, at its end.
  auto closedAnswer = [&]() {
    Json::Value answer(Json::arrayValue);
    for (const Box& b : opened) {
      Json::Value e = tv(b.t, b.t == "-" ? "" : std::to_string(b.v));
      e["s"] = b.star ? "1" : "0";
      answer.append(e);
    }
    while (answer.size() < 38) {
      // Of ten rolls two give a break, one a multiplier and seven a coin; only coins may show a
      // star.
      std::uint64_t roll = rng.below(10);
      Json::Value e = roll < 2   ? tv("-", "")
                      : roll < 3 ? tv("x", std::to_string(rng.range(2, 5)))
                                 : tv("+", std::to_string(coin()));
      e["s"] = (roll >= 3 && rng.chance(1, 6)) ? "1" : "0";
      answer.append(e);
    }
    return answer;
  };
  // Writes two replies: the "-" box, which leaves the game open, then the saver's outcome. A
  // failed saver ends the game, so its second reply also carries the full board and the total.
  auto saver = [&](bool saves) {
    pick("pickSaver", "-", 0, 0, false);
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["gameEnd"] = saves ? "0" : "1";
    p["giftLeft"] = jstr(38 - static_cast<std::int64_t>(opened.size()));
    p["saverAnswer"] = saves ? "1" : "0";
    if (!saves) {
      p["partyAnswer"] = closedAnswer();
      r["totalWin"] = jstr(total);
      r["bonusRank"] = "";
      r["balance"] = "0";
    }
    out.entries.push_back(reply(r));
  };
  if (saved) {
    saver(true);
    plain(static_cast<int>(rng.range(1, 2)), false);
  }
  // The last box's reply is changed afterwards into the closing one. No answer list is added, as
  // every box is already open.
  if (end == "all38") {
    while (opened.size() < 38) pick("pick", "+", coin(), 0, false);
    Json::Value& r = out.entries.back().response;
    r["pickResult"]["gameEnd"] = "1";
    r["totalWin"] = jstr(total);
    r["bonusRank"] = "";
    r["balance"] = "0";
  } else if (end == "saver") {
    saver(false);
  } else {
    pick("pick", "-", 0, 0, false);
    // The reference stays valid because closedAnswer draws numbers but appends nothing to
    // out.entries.
    Json::Value& r = out.entries.back().response;
    r["pickResult"]["gameEnd"] = "1";
    r["pickResult"]["answer"] = closedAnswer();
    r["totalWin"] = jstr(total);
    r["bonusRank"] = "";
    r["balance"] = "0";
  }
  out.totalWin = total;
  out.counts["picks"] = jstr(static_cast<std::int64_t>(opened.size()));
}

// Game 9: one stone per level until game over or the level-5 pick.
void fiveLevels(const BonusInput& in, Rng& rng, BonusRecord& out) {
  // 1 to 5 scripts the whole game; any other value leaves the stones to chance, apart from a
  // requested collect on level 1.
  int endLevel = static_cast<int>(paramOr(in.params, "endLevel", 0));
  int collectAt = flag(in.params, "collectAll", false) ? 1 : 0;
  if (endLevel == 1 && collectAt) collectAt = 0;
  std::int64_t total = 0;
  for (int level = 1; level <= 5; ++level) {
    // Levels 1 to 5 offer 7, 6, 5, 4 and 3 stones. One is always the "-" that ends the game, and
    // levels 1 to 4 also hold one "a"; the rest are coins, worth bet * level * 5 to 30, so 1500 to
    // 9000 on level 3 at bet 100.
    int count = level < 5 ? 8 - level : 3;
    struct Stone {
      char t;
      std::int64_t v;
    };
    std::vector<Stone> stones;
    stones.push_back({'-', 0});
    if (level < 5) stones.push_back({'a', 0});
    while (static_cast<int>(stones.size()) < count)
      stones.push_back({'+', in.bet * level * (5 + 5 * static_cast<std::int64_t>(rng.below(6)))});
    rng.shuffle(stones);
    // Sum of the level's coin stones, which is what the "a" stone pays.
    std::int64_t allPlus = 0;
    for (const Stone& s : stones) allPlus += s.t == '+' ? s.v : 0;
    std::size_t chosen;
    auto find = [&](char t) {
      for (std::size_t i = 0; i < stones.size(); ++i) {
        if (stones[i].t == t) return i;
      }
      return std::size_t{0};
    };
    // On the way to endLevel each level takes a coin stone, except a requested collect. For
    // endLevel 5 no "-" is chosen, since level 5 ends the game with any stone.
    if (endLevel >= 1 && endLevel <= 5) {
      if (level == endLevel && level < 5)
        chosen = find('-');
      else if (level == collectAt)
        chosen = find('a');
      else
        chosen = find('+');
    } else {
      // Drawn even when the collect replaces it, so later draws stay the same.
      chosen = static_cast<std::size_t>(rng.below(stones.size()));
      if (collectAt == level) chosen = find('a');
    }
    const Stone& s = stones[chosen];
    std::int64_t gained = s.t == '+' ? s.v : s.t == 'a' ? allPlus : 0;
    total += gained;
    bool ends = s.t == '-' || level == 5;
    Json::Value answer(Json::arrayValue);
    // The chosen stone goes first; the others follow in board order. An "a" stone has an empty
    // value here, while pickResult shows the amount it paid.
    answer.append(tv(std::string(1, s.t), s.t == '+' ? std::to_string(s.v) : ""));
    for (std::size_t i = 0; i < stones.size(); ++i) {
      if (i != chosen)
        answer.append(
            tv(std::string(1, stones[i].t), stones[i].t == '+' ? std::to_string(stones[i].v) : ""));
    }
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["type"] = std::string(1, s.t);
    p["value"] = s.t == '-' ? "" : std::to_string(gained);
    p["total"] = jstr(total);
    p["gameEnd"] = ends ? "1" : "0";
    p["answer"] = answer;
    p["stage"] = jstr(level);
    if (ends) {
      r["totalWin"] = jstr(total);
      r["bonusRank"] = "";
      r["balance"] = "0";
    }
    out.entries.push_back(reply(r));
    if (ends) break;
  }
  out.totalWin = total;
}

// Picks of a gem board: no level reaches three gems before the last pick, which gives the winner
// its third.
std::vector<int> boardPicks(Rng& rng, int winner, int extraParam) {
  // The winner starts with two gems and each other level gets 0 to 2, so with the final gem added
  // a board takes 3 to 11 picks.
  std::vector<int> prior = {winner, winner};
  for (int level = 1; level <= 5; ++level) {
    if (level == winner) continue;
    int n = static_cast<int>(rng.below(3));
    for (int i = 0; i < n; ++i) prior.push_back(level);
  }
  if (extraParam >= 0) {
    // A test asks for an exact count of picks (3 to 11): trim or top up the other levels.
    int wanted = std::clamp(extraParam, 3, 11) - 1;
    // wanted leaves out the final gem. For 5 picks it is 4: the winner's two plus two drawn from a
    // shuffled pool of two gems per other level, so none of those can reach three.
    std::vector<int> others;
    for (int level = 1; level <= 5; ++level) {
      if (level != winner) others.insert(others.end(), {level, level});
    }
    prior = {winner, winner};
    rng.shuffle(others);
    for (int i = 0; static_cast<int>(prior.size()) < wanted && i < static_cast<int>(others.size());
         ++i)
      prior.push_back(others[static_cast<std::size_t>(i)]);
    while (static_cast<int>(prior.size()) > wanted) prior.pop_back();
    if (wanted < 2) prior = {winner, winner};
  }
  // Shuffle first, then add the last gem; the other way round the winner could be complete before
  // the end.
  rng.shuffle(prior);
  prior.push_back(winner);
  return prior;
}

// Levels 1 to 4 come up in 4, 3, 2 and 1 of ten rolls. Level 5 is never returned, so it needs a
// jackpot hit or a request.
int weightedLevel(Rng& rng) {
  std::uint64_t roll = rng.below(10);
  return roll < 4 ? 1 : roll < 7 ? 2 : roll < 9 ? 3 : 4;
}

// Game 10: gem board, level 5 the progressive jackpot.
void gemBoard(const BonusInput& in, Rng& rng, BonusRecord& out) {
  static const std::int64_t multiples[4] = {25, 50, 100, 250};
  // A requested level outranks jackpotHit, and asking for 5 wins the jackpot just the same.
  int winner =
      static_cast<int>(paramOr(in.params, "level", in.jackpotHit ? 5 : weightedLevel(rng)));
  winner = std::clamp(winner, 1, 5);
  std::string prize[6];
  for (int level = 1; level <= 4; ++level) prize[level] = grouped(in.bet * multiples[level - 1]);
  prize[5] = "JACKPOT";
  Json::Value info;
  for (int level = 1; level <= 5; ++level)
    info["bonusInfo"]["lv" + std::to_string(level)] = prize[level];
  // The board with its prizes is an entry of its own, so the list is one longer than the picks.
  out.entries.push_back(reply(info));
  std::vector<int> picks =
      boardPicks(rng, winner, static_cast<int>(paramOr(in.params, "picks", -1)));
  for (std::size_t i = 0; i < picks.size(); ++i) {
    Json::Value r;
    r["pickResult"]["sym"] = jstr(picks[i]);
    r["pickResult"]["value"] = prize[picks[i]];
    bool end = i + 1 == picks.size();
    r["pickResult"]["gameEnd"] = end ? "1" : "0";
    if (end) {
      // The jackpot is paid as given, not multiplied by the bet; level 3 at bet 100 pays 100 * 100
      // = 10000.
      out.totalWin = winner == 5 ? in.jackpotAmount : in.bet * multiples[winner - 1];
      r["totalWin"] = jstr(out.totalWin);
      r["bonusRank"] = "";
    }
    out.entries.push_back(reply(r));
  }
  out.jackpotWon = winner == 5;
}

// Game 12: prize board into free games.
void prizeBoard(const BonusInput& in, Rng& rng, BonusRecord& out) {
  // The three tables run in parallel, indexed by level - 1; level 1 is sent as "8,1,0". Level 5 is
  // reached only through the "level" parameter.
  static const int spins[5] = {8, 10, 15, 20, 25};
  static const int multi[5] = {1, 2, 2, 3, 5};
  static const int symbols[5] = {0, 0, 2, 3, 5};
  int winner = std::clamp(static_cast<int>(paramOr(in.params, "level", weightedLevel(rng))), 1, 5);
  Json::Value info;
  for (int level = 1; level <= 5; ++level) {
    info["bonusInfo"]["lv" + std::to_string(level)] = std::to_string(spins[level - 1]) + "," +
                                                      std::to_string(multi[level - 1]) + "," +
                                                      std::to_string(symbols[level - 1]);
  }
  out.entries.push_back(reply(info));
  std::vector<int> picks =
      boardPicks(rng, winner, static_cast<int>(paramOr(in.params, "picks", -1)));
  // The prize is the free games themselves, so the closing reply reports a totalWin of "0".
  out.awardsFreeGames = true;
  out.fgSpins = spins[winner - 1];
  out.fgMulti = multi[winner - 1];
  out.fgSymbol = symbols[winner - 1];
  for (std::size_t i = 0; i < picks.size(); ++i) {
    Json::Value r;
    r["pickResult"]["sym"] = jstr(picks[i]);
    r["pickResult"]["value"] = "";
    bool end = i + 1 == picks.size();
    r["pickResult"]["gameEnd"] = end ? "1" : "0";
    if (end) {
      Json::Value result;
      result["spin"] = out.fgSpins;
      result["credit"] = 0;
      result["column"] = 0;
      result["symbol"] = out.fgSymbol;
      result["multi"] = out.fgMulti;
      r["pickResult"]["bonusResult"] = result;
      r["pickResult"]["scatter"] = Json::Value(Json::objectValue);  // filled by the server
      r["totalWin"] = "0";
      r["bonusRank"] = "";
    }
    out.entries.push_back(reply(r));
  }
  out.counts["spins"] = jstr(out.fgSpins);
}

// Game 11: one box per stage into free games.
void stagePick(const BonusInput& in, Rng& rng, BonusRecord& out) {
  // The quota is 3 to 5 stages; "stages" may end the round earlier but never beyond the quota.
  int quota = static_cast<int>(
      std::clamp<std::int64_t>(paramOr(in.params, "quota", rng.range(3, 5)), 3, 5));
  int stages =
      static_cast<int>(std::clamp<std::int64_t>(paramOr(in.params, "stages", quota), 1, quota));
  out.selectQuota = quota;
  const Json::Value& types = in.params["types"];
  // Draws a prize for a kind. Any name other than the first three comes back as "Multi", and
  // callers go by the returned name, so an unknown requested type counts as a multiplier.
  auto prizeOf = [&](const std::string& type) -> std::pair<std::string, int> {
    if (type == "Spin") {
      // A test may fix every free-spins prize ("spinValue") to keep the free games short.
      const int fixed =
          static_cast<int>(std::clamp<std::int64_t>(paramOr(in.params, "spinValue", 0), 0, 50));
      return {type, fixed > 0 ? fixed : static_cast<int>(rng.pick(std::vector<int>{3, 5, 8, 10}))};
    }
    if (type == "Credit")
      return {type, static_cast<int>(in.bet * rng.pick(std::vector<std::int64_t>{10, 20, 50}))};
    if (type == "Column") return {type, 1};
    return {"Multi", static_cast<int>(rng.range(2, 3))};
  };
  static const std::vector<std::string> kinds = {"Spin", "Credit", "Column", "Multi"};
  int spin = 0;
  int credit = 0;
  int column = 0;
  int multi = 1;
  for (int stage = 1; stage <= stages; ++stage) {
    std::string type;
    if (types.isArray() && types.size() >= static_cast<Json::ArrayIndex>(stage) &&
        types[stage - 1].isString())
      type = types[stage - 1].asString();
    // Stage 1 is forced to spins, whatever was requested, so the free games never start with none.
    if (stage == 1) type = "Spin";
    if (type.empty()) type = rng.pick(kinds);
    // At most two columns are awarded; a third turns into spins.
    if (type == "Column" && column >= 2) type = "Spin";
    auto picked = prizeOf(type);
    // Spins, credit and columns add up while multipliers compound: 2 and then 3 make 6.
    if (picked.first == "Spin") spin += picked.second;
    if (picked.first == "Credit") credit += picked.second;
    if (picked.first == "Column") column += picked.second;
    if (picked.first == "Multi") multi *= picked.second;
    Json::Value list(Json::arrayValue);
    list.append(std::to_string(picked.second) + " " + picked.first);
    // Two unpicked prizes for display only; they are not added to the award, and the picked one
    // stays first in the list.
    for (int k = 0; k < 2; ++k) {
      auto other = prizeOf(rng.pick(kinds));
      list.append(std::to_string(other.second) + " " + other.first);
    }
    Json::Value r;
    Json::Value& p = r["pickResult"];
    p["type"] = picked.first;
    p["value"] = std::to_string(picked.second);
    // The running total covers credit alone; spins, columns and the multiplier appear together in
    // the last stage's bonusResult.
    p["total"] = jstr(credit);
    bool end = stage == stages;
    p["gameEnd"] = end ? "1" : "0";
    p["pickList"] = list;
    if (end) {
      Json::Value result;
      result["spin"] = spin;
      result["credit"] = credit;
      result["column"] = column;
      result["multi"] = multi;
      p["bonusResult"] = result;
      p["scatter"] = Json::Value(Json::objectValue);  // filled by the server
    }
    out.entries.push_back(reply(r));
  }
  out.awardsFreeGames = true;
  out.fgSpins = spin;
  out.fgCredit = credit;
  out.fgColumn = column;
  out.fgMulti = multi;
  out.counts["spins"] = jstr(spin);
}

// The steps work on the list as the step before left it. With 4 entries, entryStatus0 = 1 inserts
// a refusal at index 1 and moves the rest up, so entryGarbage = 2 then hits the original second
// entry. An index outside the list changes nothing, and tooFew drops the last entry at the end.
void applyFailures(const Json::Value& params, BonusRecord& out) {
  std::int64_t status0 = jsonInt(params, "entryStatus0", -1);
  if (status0 >= 0 && status0 <= static_cast<std::int64_t>(out.entries.size())) {
    BonusEntry e;
    e.kind = BonusEntry::Kind::Status0;
    out.entries.insert(out.entries.begin() + status0, e);
  }
  std::int64_t garbage = jsonInt(params, "entryGarbage", -1);
  if (garbage >= 0 && garbage < static_cast<std::int64_t>(out.entries.size()))
    out.entries[static_cast<std::size_t>(garbage)].kind = BonusEntry::Kind::Garbage;
  if (flag(params, "tooFew", false) && !out.entries.empty()) out.entries.pop_back();
  out.badDetails = flag(params, "badDetails", false);
  out.emptyBonusSeq = flag(params, "emptyBonusSeq", false);
}

}  // namespace

// Builds the complete record for one bonus. The room is looked up only after its number is
// checked; an invalid one is treated as a room without a bonus and gets the pinball table.
BonusRecord makeBonus(const Catalogue& catalogue, const BonusInput& input, Rng& rng) {
  BonusRecord out;
  out.game = input.game;
  BonusKind kind =
      Catalogue::validRoom(input.game) ? catalogue.room(input.game).bonus : BonusKind::None;
  switch (kind) {
    case BonusKind::EnvelopeAndWheels:
      envelopeAndWheels(catalogue, input, rng, out);
      break;
    case BonusKind::ThreeLevels:
      threeLevels(catalogue, input, rng, out);
      break;
    case BonusKind::GiftPick:
      giftPick(catalogue, input, rng, out);
      break;
    case BonusKind::BoxPick:
      boxPick(catalogue, input, rng, out);
      break;
    case BonusKind::FiveLevels:
      fiveLevels(input, rng, out);
      break;
    case BonusKind::GemBoard:
      gemBoard(input, rng, out);
      break;
    case BonusKind::StagePick:
      stagePick(input, rng, out);
      out.completesAtSpin = true;
      break;
    case BonusKind::PrizeBoard:
      prizeBoard(input, rng, out);
      out.completesAtSpin = true;
      break;
    case BonusKind::None: {
      // The pinball table, played on request in any room.
      out.game = kPinballGame;
      Json::Value r;
      r["bonusInfo"]["table"] = "1";
      out.entries.push_back(reply(r));
      out.completesAtSpin = true;
      break;
    }
  }
  // Runs last because its indexes refer to the finished entry list.
  applyFailures(input.params, out);
  return out;
}

// Builds the text from a copy of the stored response, so the same entry can be written again with
// another balance. Garbage is deliberately not JSON, and a refusal has status "0" with an empty
// response.
std::string entryText(const BonusEntry& entry, std::int64_t balance) {
  if (entry.kind == BonusEntry::Kind::Garbage) return "<html>Bad Gateway</html>";
  Json::Value envelope;
  if (entry.kind == BonusEntry::Kind::Status0) {
    envelope["status"] = "0";
    envelope["error"] = "Pick not accepted, please pick again.";
    envelope["response"] = Json::Value(Json::objectValue);
    return toJson(envelope);
  }
  envelope["status"] = "1";
  envelope["error"] = "";
  envelope["response"] = entry.response;
  // Replies without the key, such as those in the middle of a game, get no balance added.
  if (envelope["response"].isMember("balance"))
    envelope["response"]["balance"] = std::to_string(balance);
  return toJson(envelope);
}

// Encodes twice: each text on its own inside a JSON list, then the whole list. The reader has to
// decode in the reverse order, and the entries keep their sequence.
std::string packDetails(const std::vector<std::string>& entryTexts) {
  Json::Value list(Json::arrayValue);
  for (const std::string& text : entryTexts) {
    Json::Value e;
    e["res"] = base64Encode(text);
    list.append(e);
  }
  return base64Encode(toJson(list));
}

}  // namespace marq::server

// The server's fixed data: the twelve rooms (bets, lines, reel strips, pay tables, feature
// chances), the payline table, the wheel layouts, the coin packages, the level table and the
// simulated players. Built once at start-up from built-in tables, with "lines.dat" and the wheel
// layouts of the game's asset tree taking precedence when they exist; read-only afterwards, so any
// thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace marq::server {

constexpr int kRoomCount = 12;
constexpr int kFaceCount = 12;  // '1'..'9', 'W', 'B', 'S' in pay-table order
constexpr int kMaxLines = 50;

// Pay-table row of a face, or -1 for a character that is no face.
int faceRow(char face);
char rowFace(int row);

struct FreeGamesFeatures {
  int credit = 0;
  int column = 0;
  int symbol = 0;
  int multi = 1;
};

// The bonus game a room's three bonus symbols open.
enum class BonusKind {
  None,               // the room has no bonus symbol
  EnvelopeAndWheels,  // envelope picks, then the blue, red and yellow wheels
  ThreeLevels,        // the three-level wheel
  GiftPick,           // picks on a prize wheel's values
  BoxPick,
  FiveLevels,  // one stone per level
  GemBoard,    // the board whose level 5 pays the progressive jackpot
  StagePick,   // a pick that opens free games
  PrizeBoard,  // a board that opens free games
};

// What a room's ranking rows count beside bet and win.
enum class RankCounts {
  None,
  Wheels,  // blueSpin, redSpin, yellowSpin
  Picks,
  Spins,  // the free games of the best session
};

struct Room {
  int id = 0;
  int minLevel = 1;
  std::int64_t minBet = 1;
  std::int64_t maxBet = 500;
  int lines = 20;
  int rows = 3;
  std::string mode = "5x3";
  bool ext = false;  // served as a downloaded pack
  int resVer = 0;
  std::array<std::string, 5> strips;
  std::array<std::array<int, 5>, kFaceCount> pay{};
  std::array<std::string, 4> desc;
  std::string welcome;
  bool jackpot = false;  // a progressive jackpot, paid by the bonus's level 5
  bool hasBonus = true;
  BonusKind bonus = BonusKind::EnvelopeAndWheels;
  std::string bonusWheel;  // wheel layout of a pick bonus ("xmas_wheel"), or empty
  RankCounts rankCounts = RankCounts::None;
  bool wildSymbols = true;       // false: never wild cells, even in free games
  bool nineDoubles = false;      // a 9 on a winning line doubles its win
  bool freeGamesRanked = false;  // a finished free-games session enters the ranking
  // Chances per spin outside free games, as 1 in N (0 = never).
  int wildColumnOneIn = 0;
  int wildSymbolOneIn = 0;
  int pickAndWinOneIn = 0;
  int eventOneIn = 0;
  FreeGamesFeatures freeGames;
  // First payline number of the room: 1 for three rows, 26 for four.
  int firstLine() const { return rows == 4 ? 26 : 1; }
  // The bonus hands over to a free-games session, so no bonus lands while one is open.
  bool bonusOpensFreeGames() const {
    return bonus == BonusKind::StagePick || bonus == BonusKind::PrizeBoard;
  }
};

struct Wheel {
  std::vector<std::int64_t> values;
  bool hasValue(std::int64_t v) const;
  // Index of a sector holding v, or -1.
  int indexOf(std::int64_t v) const;
};

struct Package {
  std::string sku;
  std::int64_t coins = 0;
  int free = 0;
  std::int64_t total = 0;
  std::string xp;   // "percent,hours"
  std::string win;  // "percent,hours"
};

struct SimPlayer {
  std::string name;
  std::int64_t stationId = 0;
  std::string avatar;
  std::string country;
  std::int64_t balance = 0;
  int level = 1;
};

class Catalogue {
 public:
  // assetsRoot may be empty; "<assetsRoot>/high/..." files override the built-in tables.
  explicit Catalogue(const std::filesystem::path& assetsRoot = {});

  const Room& room(int id) const { return rooms_.at(static_cast<std::size_t>(id - 1)); }
  Room& mutableRoom(int id) { return rooms_.at(static_cast<std::size_t>(id - 1)); }
  static bool validRoom(int id) { return id >= 1 && id <= kRoomCount; }

  // Rows (0 = top) of the five reels of a payline 1..50.
  const std::array<int, 5>& lineRows(int line) const {
    return lines_.at(static_cast<std::size_t>(line - 1));
  }

  // Layout by stem: "wheel_blue", "wheel_red", "wheel_yellow", "wheel_lv1".."wheel_lv3",
  // "wheel_daily", "xmas_wheel" (game 5), "easter_wheel" (room 7), "jp_wheel" (room 8).
  const Wheel& wheel(const std::string& stem) const { return wheels_.at(stem); }

  const std::vector<Package>& packages() const { return packages_; }
  const Package* package(const std::string& sku) const;
  const std::vector<SimPlayer>& simPlayers() const { return sims_; }

  // Level table: experience at which a level begins, bonus coins of a level-up, daily credits.
  static std::int64_t expBegin(int level);
  static int levelForExp(std::int64_t exp);
  static std::int64_t levelUpBonus(int level) { return 1000 * static_cast<std::int64_t>(level); }
  static std::int64_t dailyCredit(int step, int level);
  static constexpr int kMaxLevel = 200;
  static constexpr std::int64_t kStartBalance = 250000;
  static constexpr std::int64_t kStep5Base = 5000;

  // Where each value came from, for the start-up log.
  const std::vector<std::string>& sources() const { return sources_; }
  const std::filesystem::path& assetsRoot() const { return assetsRoot_; }

 private:
  void buildRooms();
  void buildLines();
  void buildWheels();
  void loadLinesFile(const std::filesystem::path& file);
  void loadWheelFile(const std::string& stem, const std::filesystem::path& file);

  std::filesystem::path assetsRoot_;
  std::vector<Room> rooms_;
  std::vector<std::array<int, 5>> lines_;
  std::map<std::string, Wheel> wheels_;
  std::vector<Package> packages_;
  std::vector<SimPlayer> sims_;
  std::vector<std::string> sources_;
};

}  // namespace marq::server

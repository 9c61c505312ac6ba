/*
 * Fills the fixed tables in one pass of the constructor: rooms from a static table, then paylines,
 * then wheels, followed by the packages and simulated players. For paylines and wheels the
 * built-in values go in first and asset files replace them entry by entry, so a file that is
 * missing or fails to parse leaves usable data behind. Along the way sources_ collects one note
 * per decision, and the payline loader rewrites the latest note, which ties it to its place in the
 * sequence. The lookups and level formulas only read what is given or built here.
 */
#include "Catalogue.h"

#include "Util.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace marq::server {

namespace fs = std::filesystem;

// The digits come first, so '1' to '9' give rows 0 to 8. The order must match rowFace and the rows
// of basePay, since the result serves as a table index; test for -1 before indexing.
int faceRow(char face) {
  if (face >= '1' && face <= '9') return face - '1';
  if (face == 'W') return 9;
  if (face == 'B') return 10;
  if (face == 'S') return 11;
  return -1;
}

// Inverse of faceRow: row 9 gives 'W'. A row outside 0 to 11 gives '?', which faceRow maps back to
// -1.
char rowFace(int row) {
  static const char* faces = "123456789WBS";
  return row >= 0 && row < kFaceCount ? faces[row] : '?';
}

bool Wheel::hasValue(std::int64_t v) const { return indexOf(v) >= 0; }

// With duplicate values the first sector wins: on the built-in yellow wheel the value 1 stands at
// 0, 4, 7 and 11, and the answer is 0.
int Wheel::indexOf(std::int64_t v) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == v) return static_cast<int>(i);
  }
  return -1;
}

Catalogue::Catalogue(const fs::path& assetsRoot) : assetsRoot_(assetsRoot) {
  buildRooms();
  buildLines();
  buildWheels();
  // The total is stored, not computed, so keep it in step by hand: coins plus the free percentage.
  // For the second package, 250000 plus 20 percent is 300000.
  packages_ = {
      {"coins_100k", 100000, 0, 100000, "50,2", "20,2"},
      {"coins_300k", 250000, 20, 300000, "50,6", "20,6"},
      {"coins_700k", 500000, 40, 700000, "50,12", "20,12"},
      {"coins_1500k", 1000000, 50, 1500000, "100,24", "30,24"},
      {"coins_4000k", 2500000, 60, 4000000, "100,48", "50,48"},
  };
  static const char* names[] = {"Mia",  "Leo",  "Ava",  "Noah", "Zoe",  "Liam", "Ivy",  "Max",
                                "Ella", "Finn", "Ruby", "Jack", "Luna", "Owen", "Nora", "Eli",
                                "Maya", "Sam",  "Iris", "Theo", "Jade", "Kai",  "Lily", "Ben",
                                "Cleo", "Dan",  "Emma", "Hugo", "Rosa", "Tom"};
  static const char* countries[] = {"us", "gb", "de", "fr", "it", "es", "ca", "au", "br", "jp"};
  // The count must not exceed the 30 names. Everything derives from i, so the same players appear
  // at each start, with balances falling from 9800000 to 810000.
  for (int i = 0; i < 30; ++i) {
    SimPlayer sim;
    sim.name = names[i];
    sim.stationId = 2001 + i * 43;
    // For i = 0 this builds "1,1-1,1,1-5,1-9".
    sim.avatar = std::string(i % 2 ? "2" : "1") + ",1-" + std::to_string(1 + i % 4) + "," +
                 std::to_string(1 + i % 6) + ",1-" + std::to_string(5 + i % 4) + "," +
                 std::to_string(1 + i % 6) + "-" + std::to_string(9 + i % 4);
    sim.country = countries[i % 10];
    sim.balance = 9800000 - static_cast<std::int64_t>(i) * 310000;
    sim.level = 58 - i * 2;
    sims_.push_back(sim);
  }
}

// Going from level L to L + 1 costs 1000 * L, so levels 2, 3 and 4 begin at 1000, 3000 and 6000.
// The LL constant makes the product 64-bit.
std::int64_t Catalogue::expBegin(int level) {
  if (level <= 1) return 0;
  return 500LL * level * (level - 1);
}

// Climbs while the next level's threshold is reached: 2999 gives level 2, 3000 gives level 3.
// Negative experience stays at 1, and the climb stops at kMaxLevel.
int Catalogue::levelForExp(std::int64_t exp) {
  int level = 1;
  while (level < kMaxLevel && exp >= expBegin(level + 1)) ++level;
  return level;
}

// Steps 1 to 4 grow by 100 per level above the first, while step 5 pays a flat kStep5Base. Step 3
// at level 4 gives 1500 + 300 = 1800. A step out of range counts as step 1.
std::int64_t Catalogue::dailyCredit(int step, int level) {
  static const std::int64_t base[] = {500, 1000, 1500, 2000, kStep5Base};
  if (step < 1 || step > 5) step = 1;
  return base[step - 1] + (step < 5 ? 100LL * (level - 1) : 0);
}

// The pointer refers into packages_, so it lives no longer than the catalogue; an unknown sku
// gives nullptr.
const Package* Catalogue::package(const std::string& sku) const {
  for (const auto& p : packages_) {
    if (p.sku == sku) return &p;
  }
  return nullptr;
}

namespace {

// Everything that sets one room apart from the others, one row per room.
struct RoomRow {
  // Rows are initialised by position, so a field added or moved here means editing each row of
  // kRoomTable in the same place.
  const char* theme;
  int minLevel;
  std::int64_t minBet, maxBet;
  int lines;
  bool ext;      // served as a downloaded pack (the command line may choose others)
  bool jackpot;  // progressive jackpot
  BonusKind bonus;
  const char* bonusText;
  // Must be a stem that buildWheels registers, or empty: Catalogue::wheel throws for an unknown
  // one.
  const char* bonusWheel;  // the wheel layout a pick bonus draws its values from
  RankCounts rankCounts;
  bool freeGamesRanked;
  bool wildSymbols;
  bool nineDoubles;  // its 9 stands on the middle reel only, twice, and doubles a line's win
  int wildColumnOneIn, wildSymbolOneIn, pickAndWinOneIn, eventOneIn;
  FreeGamesFeatures freeGames;  // credit, column, symbol, multi
  // Last on purpose: a row that leaves it out gets 3, and just the four-row room spells it out.
  int rows = 3;                 // reel height: 3 ("5x3") or 4 ("5x4", lines 26 to 50)
};

// The opening words "3 Bonus" are what bonusDescription tests to recognise a complete sentence;
// reword them and the pick prefix would be put in front as well.
constexpr const char* kWheelsText =
    "3 Bonus symbols on reels 1, 3 and 5 open the envelope pick and the three wheels.";
constexpr const char* kPickText = "3 Bonus symbols on reels 1, 3 and 5 open the ";

using B = BonusKind;
using R = RankCounts;
// clang-format off
const RoomRow kRoomTable[kRoomCount] = {
  // theme, level, bets, lines, ext, jackpot, bonus, its text, its wheel,
  //   ranking counts, free games ranked, wild cells, 9 doubles, wild column/cells, pick-and-win,
  //   event (1 in N), free-games features {credit, column, symbol, multi}
  {"Fruit Classic", 1, 1, 500, 20, false, false, B::EnvelopeAndWheels, kWheelsText, "",
     R::Wheels, false, true, false, 0, 25, 0, 0, {0, 0, 0, 1}},
  {"Diamonds", 1, 1, 500, 20, false, false, B::EnvelopeAndWheels, kWheelsText, "",
     R::Wheels, false, true, true, 0, 0, 0, 0, {0, 0, 0, 1}},
  {"Lucky Sevens", 2, 1, 1000, 20, false, false, B::EnvelopeAndWheels, kWheelsText, "",
     R::Wheels, false, true, false, 30, 0, 1, 200, {0, 0, 0, 2}},
  {"Wheel of Levels", 3, 2, 1000, 20, false, false, B::ThreeLevels,
     "3 Bonus symbols on reels 1, 3 and 5 spin the three-level wheel.", "",
     R::None, false, true, false, 0, 0, 0, 200, {0, 0, 0, 1}},
  {"Winter", 4, 5, 2000, 20, false, false, B::GiftPick, "gift pick.", "xmas_wheel",
     R::Picks, false, true, false, 0, 25, 0, 200, {10 * 20, 0, 0, 1}},
  {"Speed Cars", 5, 5, 2000, 25, false, false, B::None, "", "",
     R::Spins, true, false, false, 30, 0, 0, 200, {0, 0, 0, 1}, 4},
  {"Easter", 6, 10, 2000, 25, false, false, B::GiftPick, "egg pick.", "easter_wheel",
     R::Picks, false, true, false, 0, 0, 1, 200, {0, 1, 0, 1}},
  {"Circus Boxes", 7, 10, 5000, 25, false, false, B::BoxPick, "box pick.", "jp_wheel",
     R::Picks, false, true, false, 0, 0, 0, 200, {0, 0, 0, 1}},
  {"Temple Stones", 8, 10, 5000, 25, false, false, B::FiveLevels, "five-level stone pick.", "",
     R::None, false, true, false, 30, 25, 1, 200, {0, 0, 2, 1}},
  {"Gems", 9, 10, 5000, 25, true, true, B::GemBoard, "gem board.", "",
     R::None, false, true, false, 0, 0, 0, 200, {0, 0, 0, 1}},
  {"Thunder", 10, 20, 5000, 25, false, false, B::StagePick, "stage pick into free games.", "",
     R::Spins, true, true, false, 0, 0, 0, 200, {0, 0, 0, 1}},
  {"Forest Mushrooms", 12, 20, 5000, 25, false, false, B::PrizeBoard,
     "prize board into free games.", "",
     R::None, true, true, false, 30, 0, 0, 200, {0, 0, 0, 1}},
};
// clang-format on

// The bonus line of a room's help: a pick's text completes the common start.
std::string bonusDescription(const RoomRow& row) {
  // Three cases: empty text stays empty for the room without a bonus, a full sentence passes
  // unchanged, and a fragment is completed, so "gift pick." ends up as "3 Bonus symbols on reels
  // 1, 3 and 5 open the gift pick."
  std::string text = row.bonusText;
  if (text.empty() || text.rfind("3 Bonus", 0) == 0) return text;
  return kPickText + text;
}

}  // namespace

// A room's id is its row position plus one, and room() relies on that by indexing with id - 1.
// Moving a row therefore renumbers rooms and also changes their strips, whose shuffle seed
// contains the id.
void Catalogue::buildRooms() {
  // Rows follow faceRow's order and are shared by all rooms. The 'B' row is all zeros, so bonus
  // symbols have no line pay of their own.
  static const int basePay[kFaceCount][5] = {
      {0, 0, 5, 10, 25},    {0, 0, 5, 15, 30},       {0, 0, 10, 20, 40},  {0, 0, 10, 25, 50},
      {0, 0, 15, 30, 75},   {0, 0, 20, 40, 100},     {0, 0, 25, 50, 150}, {0, 2, 30, 100, 250},
      {0, 5, 50, 200, 500}, {0, 10, 100, 500, 2000}, {0, 0, 0, 0, 0},     {0, 0, 2, 10, 50},
  };
  // Face counts on a strip: low faces often, high faces rarely, one wild, one scatter, one bonus.
  static const int counts[9] = {3, 3, 3, 2, 2, 2, 2, 1, 1};

  rooms_.clear();
  for (int i = 0; i < kRoomCount; ++i) {
    const RoomRow& row = kRoomTable[i];
    Room r;
    r.id = i + 1;
    r.minLevel = row.minLevel;
    r.minBet = row.minBet;
    r.maxBet = row.maxBet;
    r.lines = row.lines;
    r.rows = row.rows;
    r.mode = row.rows == 4 ? "5x4" : "5x3";
    for (int f = 0; f < kFaceCount; ++f) {
      for (int n = 0; n < 5; ++n)
        r.pay[static_cast<std::size_t>(f)][static_cast<std::size_t>(n)] = basePay[f][n];
    }
    r.bonus = row.bonus;
    r.bonusWheel = row.bonusWheel;
    r.hasBonus = row.bonus != BonusKind::None;
    r.jackpot = row.jackpot;
    r.ext = row.ext;
    // Derived from ext: downloaded packs carry resource version 3, the others 0.
    r.resVer = r.ext ? 3 : 0;
    r.rankCounts = row.rankCounts;
    r.freeGamesRanked = row.freeGamesRanked;
    r.wildSymbols = row.wildSymbols;
    r.nineDoubles = row.nineDoubles;
    r.wildColumnOneIn = row.wildColumnOneIn;
    r.wildSymbolOneIn = row.wildSymbolOneIn;
    r.pickAndWinOneIn = row.pickAndWinOneIn;
    r.eventOneIn = row.eventOneIn;
    r.freeGames = row.freeGames;
    // An ordinary reel holds 19 digit faces plus one 'W' and one 'S', 21 in all, and 22 where a
    // 'B' is added.
    for (int reel = 0; reel < 5; ++reel) {
      std::vector<char> faces;
      for (int f = 0; f < 9; ++f) {
        char face = static_cast<char>('1' + f);
        bool nine = r.nineDoubles && face == '9';
        // With nineDoubles the 9 is left off the outer reels and gets one extra copy on the middle
        // one, so that strip has 23 faces and reels 2 and 4 have 20.
        if (nine && reel != 2) continue;
        int n = counts[f] + (nine ? 1 : 0);
        for (int k = 0; k < n; ++k) faces.push_back(face);
      }
      faces.push_back('W');
      faces.push_back('S');
      // One 'B' each on the first, third and fifth reels, matching the help text; a room without a
      // bonus gets none.
      if (r.hasBonus && (reel == 0 || reel == 2 || reel == 4)) faces.push_back('B');
      // Fixed per room and reel, independent of the server's seed, so "game.info" never changes.
      Rng order(0x5EED0000ULL + static_cast<std::uint64_t>(r.id) * 16 +
                static_cast<std::uint64_t>(reel));
      // Multiplying the id by 16 leaves room for the reel number, so no two strips share a seed:
      // room 3, reel index 2 adds 50 to the base. The shuffle also depends on the order in which
      // faces were pushed, so reordering those pushes changes the strips.
      order.shuffle(faces);
      r.strips[static_cast<std::size_t>(reel)] = std::string(faces.begin(), faces.end());
    }
    r.desc[0] = "Wild substitutes for all symbols except Scatter and Bonus.";
    r.desc[1] = "3 or more Scatters anywhere award 10 free spins.";
    r.desc[2] = bonusDescription(row);
    r.desc[3] = r.nineDoubles
                    ? "All wins pay left to right on active paylines, times the bet per line. "
                      "A 9 on a winning line doubles its win."
                    : "All wins pay left to right on active paylines, times the bet per line.";
    r.welcome = std::string("Welcome to room ") + std::to_string(r.id) + ", " + row.theme + "!";
    rooms_.push_back(r);
  }
}

void Catalogue::buildLines() {
  static const char* three[25] = {"11111", "00000", "22222", "01210", "21012", "00122", "22100",
                                  "10001", "12221", "10101", "12121", "01010", "21212", "11011",
                                  "11211", "01110", "21112", "02020", "20202", "02220", "20002",
                                  "00200", "22022", "10201", "12021"};
  static const char* four[25] = {"11111", "22222", "00000", "33333", "01210", "32123", "00123",
                                 "33210", "12321", "21012", "01010", "32323", "10101", "23232",
                                 "12121", "21212", "00100", "33233", "11011", "22322", "01232",
                                 "32101", "10001", "23332", "30003"};
  // Sizes the table before it is indexed; the 25 + 25 lines copied below overwrite each
  // placeholder.
  lines_.assign(kMaxLines, {1, 1, 1, 1, 1});
  for (int i = 0; i < 25; ++i) {
    for (int c = 0; c < 5; ++c) {
      lines_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = three[i][c] - '0';
      lines_[static_cast<std::size_t>(25 + i)][static_cast<std::size_t>(c)] = four[i][c] - '0';
    }
  }
  // Must be the newest note when loadLinesFile runs, because a successful load overwrites
  // sources_.back().
  sources_.push_back("paylines: built-in table");
  if (!assetsRoot_.empty()) {
    fs::path file = assetsRoot_ / "high" / "lines.dat";
    if (fs::exists(file)) loadLinesFile(file);
  }
}

// Turns drawn polylines back into row numbers: for each reel it takes the vertex nearest the
// reel's centre and matches its height to a row. A line that fits neither row pitch keeps its
// built-in shape.
void Catalogue::loadLinesFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value doc;
  if (!parseJson(text.str(), doc) || !doc["lines"].isArray()) {
    sources_.push_back("paylines: " + file.string() + " unreadable, built-in table kept");
    return;
  }
  // Row centres from the top row down, so y grows upwards. Pitches are 146 and 110, and with the
  // tolerance of 6 used below no height matches both tables, so a line can fit one of them at
  // most.
  static const int y3[3] = {365, 219, 73};
  static const int y4[4] = {385, 275, 165, 55};
  int taken = 0;
  const Json::Value& lines = doc["lines"];
  // Position in the file decides the line number, so a skipped entry does not shift the ones after
  // it. Entries past kMaxLines are ignored.
  for (Json::ArrayIndex k = 0; k < lines.size() && k < kMaxLines; ++k) {
    const Json::Value& vertex = lines[k]["vertex"];
    if (!vertex.isArray()) continue;
    std::array<int, 5> rows3{};
    std::array<int, 5> rows4{};
    bool fits3 = true;
    bool fits4 = true;
    for (int c = 0; c < 5; ++c) {
      // Reel centres lie at 80, 240, 400, 560 and 720.
      int cx = 80 + 160 * c;
      const Json::Value* best = nullptr;
      int bestDx = 1 << 30;
      for (const auto& v : vertex) {
        int dx = std::abs(static_cast<int>(jsonInt(v, "x", -10000)) - cx);
        // The strict comparison keeps the first of two equally near vertices. The -10000 fallback
        // puts a vertex without x far outside the limit of 40.
        if (dx < bestDx) {
          bestDx = dx;
          best = &v;
        }
      }
      // An empty vertex list or a reel with no vertex within 40 rejects the line for both pitches,
      // so the partly filled rows are not stored.
      if (best == nullptr || bestDx > 40) {
        fits3 = fits4 = false;
        break;
      }
      int y = static_cast<int>(jsonInt(*best, "y", -10000));
      int r3 = -1;
      for (int r = 0; r < 3; ++r) {
        // A height of 370 is 5 from 365 and gives row 0 here, but it is 15 from 385 and so gives
        // no four-row match.
        if (std::abs(y - y3[r]) <= 6) r3 = r;
      }
      int r4 = -1;
      for (int r = 0; r < 4; ++r) {
        if (std::abs(y - y4[r]) <= 6) r4 = r;
      }
      if (r3 < 0) fits3 = false;
      if (r4 < 0) fits4 = false;
      rows3[static_cast<std::size_t>(c)] = r3;
      rows4[static_cast<std::size_t>(c)] = r4;
    }
    // Lines 26 to 50 belong to four-row rooms when the file draws them on the four-row pitch.
    if (k >= 25 && fits4) {
      lines_[k] = rows4;
      ++taken;
    } else if (fits3) {
      lines_[k] = rows3;
      ++taken;
    } else if (fits4) {
      lines_[k] = rows4;
      ++taken;
    }
  }
  // Replaces the built-in note instead of adding one; the count shows how many lines came from the
  // file, and the rest are still built-in.
  sources_.back() = "paylines: " + file.string() + " (" + std::to_string(taken) + " lines)";
}

void Catalogue::buildWheels() {
  // Registers the stem as well as its values, so wheel() finds all ten layouts whatever the files
  // hold.
  auto set = [this](const std::string& stem, std::vector<std::int64_t> values) {
    wheels_[stem].values = std::move(values);
  };
  set("wheel_blue", {50, 100, 150, 200, 250, 300, 400, 500, 600, 750, 800, 1000});
  set("wheel_red", {100, 200, 300, 400, 500, 600, 800, 1000, 1200, 1500, 1800, 2000});
  set("wheel_yellow", {1, 2, 3, 5, 1, 2, 10, 1, 3, 2, 5, 1});
  set("wheel_lv1", {0, 5, 10, 0, 20, 5, 50, 0, 10, 25, 5, 15});
  set("wheel_lv2", {0, 25, 50, 0, 100, 25, 25, 0, 50, 75, 30, 40});
  set("wheel_lv3", {100, 150, 200, 300, 500, 100, 250, 1000, 0, 200, 400, 100});
  set("wheel_daily", {10, 20, 50, 100, 10, 30, 50, 20, 100, 40, 10, 200});
  set("xmas_wheel", {2, 3, 5, 2, 4, 10, 2, 3, 5, 2, 4, 3});
  set("easter_wheel", {2, 3, 5, 2, 4, 10, 2, 3, 5, 2, 4, 3});
  set("jp_wheel", {10, 20, 50, 100, 25, 50, 200, 10, 30, 50, 20, 500});
  if (assetsRoot_.empty()) {
    sources_.push_back("wheels: built-in layouts");
    return;
  }
  fs::path high = assetsRoot_ / "high";
  // The stems must repeat those set above; a misspelt one would load into a separate wheel and
  // leave the intended one at its built-in layout.
  const std::pair<const char*, fs::path> files[] = {
      {"wheel_blue", high / "wheel_blue.dat"},
      {"wheel_red", high / "wheel_red.dat"},
      {"wheel_yellow", high / "wheel_yellow.dat"},
      {"wheel_lv1", high / "wheel_lv1.dat"},
      {"wheel_lv2", high / "wheel_lv2.dat"},
      {"wheel_lv3", high / "wheel_lv3.dat"},
      {"wheel_daily", high / "wheel_daily.dat"},
      {"xmas_wheel", high / "game5" / "xmas_wheel.dat"},
      {"easter_wheel", high / "game7" / "easter_wheel.dat"},
      {"jp_wheel", high / "game8" / "jp_wheel.dat"},
  };
  for (const auto& [stem, file] : files) {
    if (fs::exists(file))
      loadWheelFile(stem, file);
    else
      sources_.push_back(std::string("wheel ") + stem + ": built-in (no " + file.string() + ")");
  }
}

// Replaces the whole layout, so the sector count follows the file and need not be 12. File order
// is kept, as indexOf reports positions in it.
void Catalogue::loadWheelFile(const std::string& stem, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value doc;
  // An empty array is refused too, since accepting it would leave a wheel without sectors.
  if (!parseJson(text.str(), doc) || !doc["wheel"].isArray() || doc["wheel"].empty()) {
    sources_.push_back("wheel " + stem + ": " + file.string() + " unreadable, built-in kept");
    return;
  }
  std::vector<std::int64_t> values;
  // A sector without a "value" still takes its place, as 0, so later sectors keep their index.
  for (const auto& sector : doc["wheel"]) values.push_back(jsonInt(sector, "value", 0));
  wheels_[stem].values = std::move(values);
  sources_.push_back("wheel " + stem + ": " + file.string());
}

}  // namespace marq::server

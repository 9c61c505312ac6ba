// One spin's outcome: the grid drawn from a room's reel strips, the wild effects applied to it, the
// payline and scatter wins evaluated on it, and the feature it triggers (bonus, free games,
// pick-and-win). Pure: it reads the catalogue and the generator it is given, and keeps no state.
#pragma once

#include "Catalogue.h"
#include "Util.h"

#include <optional>
#include <string>
#include <vector>

namespace marq::server {

struct Grid {
  int rows = 3;
  std::vector<char> cells;  // row-major, five per row

  char at(int row, int reel) const { return cells[static_cast<std::size_t>(row * 5 + reel)]; }
  char& at(int row, int reel) { return cells[static_cast<std::size_t>(row * 5 + reel)]; }
  // "3,8,1,W,6,5,..." as the client reads it.
  std::string text() const;
  // Accepts the client's form or the faces alone ("38 1W6..." without commas); false when
  // malformed.
  static bool parse(const std::string& text, int rows, Grid& out);
};

struct LineWin {
  int line = 0;
  std::int64_t win = 0;
  std::string seq;
  char symbol = 0;
  int length = 0;
};

enum class Feature { None, Bonus, FreeGames, PickAndWin };

struct Evaluation {
  std::vector<LineWin> lines;
  std::int64_t lineWin = 0;
  int scatterCount = 0;
  std::int64_t scatterWin = 0;
  std::int64_t totalWin = 0;
  std::string maxInARow;  // "X,n" or ""
  bool bonusTrigger = false;
  bool freeGamesTrigger = false;
  int sevenRow = -1;  // row holding '7' on reels 0 to 2, or -1
  std::string bonusSeq;
  std::string scatterSeq;
};

// What a scripted spin asks for; empty fields leave the server's own rules in charge.
struct SpinPlan {
  enum class Kind { Natural, None, Bonus, FreeGames, PickAndWin };
  Kind kind = Kind::Natural;
  std::optional<std::string> symbols;
  std::optional<std::string> wildCol;
  std::optional<std::vector<int>> wildSym;
  std::optional<std::string> expandSeq;
  // Search conditions on the evaluated spin (each -1 when unused).
  bool lose = false;
  int lineCount = -1;
  std::int64_t minWinX100 = -1;  // total win above this many hundredths of the total bet
  std::int64_t exactWinX100 = -1;
  bool five = false;
  // Two scatters on reels 0 and 1 and no other: the reels after them slow down.
  bool anticipation = false;
};

struct Outcome {
  Grid grid;
  std::string wildCol = "00000";
  std::vector<int> wildSym;
  std::string expandSeq = "-----";
  std::string speed = "-----";
  Evaluation eval;
  Feature feature = Feature::None;
  std::string pickAndWinSeq;
  bool planMet = true;
};

struct SpinContext {
  const Room* room = nullptr;
  const Catalogue* catalogue = nullptr;
  std::int64_t bet = 1;  // per line
  int multi = 1;         // free-games win multiplier
  int boosterPct = 0;    // win booster
  bool freeSpin = false;
  int sessionColumns = 0;  // wild columns of a free-games session
  int sessionSymbols = 0;  // wild symbols of a free-games session
  bool bonusAllowed = true;
  bool pickAndWinAllowed = true;
};

Grid sampleGrid(const Room& room, Rng& rng);
Evaluation evaluate(const SpinContext& ctx, const Grid& grid);
std::string speedMarks(const Grid& grid);
Outcome playSpin(const SpinContext& ctx, const SpinPlan& plan, Rng& rng);

}  // namespace marq::server

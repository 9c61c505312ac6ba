/*
 * Works out one spin on five reels: the grid, its wild effects, the line and scatter wins and at
 * most one feature. playSpin() is the entry and either takes the grid given by the plan or samples
 * one from the reel strips, chooses wilds, arranges the feature's faces and has finish() evaluate
 * the result. A plan with win conditions repeats this until meets() accepts an outcome or the
 * tries run out. Cells are numbered row * 5 + reel, and wilds stay in a separate mask until they
 * are applied. Random choices come from the caller's Rng, so adding or moving a draw changes what
 * later draws decide.
 */
#include "SpinEngine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace marq::server {

namespace {

// Bounds the search for a plan that no grid of the room can satisfy; playSpin() then returns the
// last attempt with planMet false.
constexpr int kSearchTries = 400000;

// '7' is among these, so sevens that start pick-and-win can pay on a line as well.
bool isLine(char face) { return face >= '1' && face <= '9'; }

// Gives '1' to '6', never '7', 'B', 'S' or 'W', so a replacement cannot complete another feature.
char lowFace(Rng& rng) { return static_cast<char>('1' + rng.below(6)); }

// Takes the topmost copy on each reel, '-' where there is none: a 'B' in row 2 of reel 0 and in
// row 0 of reel 4 gives "2---0".
std::string seqOf(const Grid& grid, char face) {
  std::string seq(5, '-');
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < grid.rows; ++r) {
      if (grid.at(r, c) == face) {
        seq[static_cast<std::size_t>(c)] = static_cast<char>('0' + r);
        break;
      }
    }
  }
  return seq;
}

// Replaces every copy of face on a reel by a low face, except at keepRow.
void clearFace(Grid& grid, int reel, char face, int keepRow, Rng& rng) {
  // A keepRow of -1 matches no row and so clears the whole reel.
  for (int r = 0; r < grid.rows; ++r) {
    if (r != keepRow && grid.at(r, reel) == face) grid.at(r, reel) = lowFace(rng);
  }
}

// Three kinds of wild that may overlap: whole columns flagged '1' in cols, single cells by number,
// and expanding reels where expand is not '-'. Both strings are indexed without a check and must
// stay five characters long.
struct WildMask {
  std::string cols = "00000";
  std::vector<int> cells;
  std::string expand = "-----";
  bool covers(int row, int reel) const {
    if (cols[static_cast<std::size_t>(reel)] == '1' ||
        expand[static_cast<std::size_t>(reel)] != '-')
      return true;
    // Row 2 on reel 3 is cell 13.
    return std::find(cells.begin(), cells.end(), row * 5 + reel) != cells.end();
  }
  bool coversReel(int reel) const {
    return cols[static_cast<std::size_t>(reel)] == '1' ||
           expand[static_cast<std::size_t>(reel)] != '-';
  }
  void apply(Grid& grid) const {
    for (int c = 0; c < 5; ++c) {
      if (coversReel(c)) {
        for (int r = 0; r < grid.rows; ++r) grid.at(r, c) = 'W';
      }
    }
    for (int cell : cells) {
      // Cell numbers can come straight from a plan, so those outside the grid are skipped.
      if (cell >= 0 && cell < grid.rows * 5) grid.cells[static_cast<std::size_t>(cell)] = 'W';
    }
  }
};

WildMask chooseWilds(const SpinContext& ctx, const SpinPlan& plan, Rng& rng) {
  WildMask mask;
  const Room& room = *ctx.room;
  int rows = room.rows;
  int columns = 0;
  int symbols = 0;
  // Free spins take the counts fixed for their session. Otherwise each kind is rolled by the
  // room's odds, giving 1 or 2 columns and 2 to 4 single cells; odds of 0 turn the kind off.
  if (ctx.freeSpin) {
    columns = ctx.sessionColumns;
    symbols = ctx.sessionSymbols;
  } else {
    if (room.wildColumnOneIn > 0 && rng.chance(1, static_cast<std::uint64_t>(room.wildColumnOneIn)))
      columns = 1 + static_cast<int>(rng.below(2));
    if (room.wildSymbolOneIn > 0 && rng.chance(1, static_cast<std::uint64_t>(room.wildSymbolOneIn)))
      symbols = 2 + static_cast<int>(rng.below(3));
  }
  if (!room.wildSymbols) symbols = 0;  // its variant has no wild-symbol animation that ends
  // At most four, so that one reel at least is not a wild column.
  columns = std::clamp(columns, 0, 4);
  std::array<int, 5> reels = {0, 1, 2, 3, 4};
  // Shuffling all five and taking the first few gives different reels without redrawing.
  rng.shuffle(reels.data(), reels.size());
  for (int i = 0; i < columns; ++i)
    mask.cols[static_cast<std::size_t>(reels[static_cast<std::size_t>(i)])] = '1';
  // The cells outside the wild columns, on the stack (reels are 3 or 4 rows high).
  std::array<int, 40> stacked;
  std::vector<int> heap;
  int* cells = stacked.data();
  // The fixed array covers up to 8 rows; taller grids use the vector.
  if (rows * 5 > static_cast<int>(stacked.size())) {
    heap.resize(static_cast<std::size_t>(rows * 5));
    cells = heap.data();
  }
  std::size_t count = 0;
  for (int cell = 0; cell < rows * 5; ++cell) {
    if (mask.cols[static_cast<std::size_t>(cell % 5)] != '1') cells[count++] = cell;
  }
  rng.shuffle(cells, count);
  // There may be fewer cells than wanted: four wild columns on 3 rows leave only 3.
  for (int i = 0; i < symbols && i < static_cast<int>(count); ++i)
    mask.cells.push_back(cells[static_cast<std::size_t>(i)]);
  std::sort(mask.cells.begin(), mask.cells.end());
  // The plan's values replace the drawn ones only now, so the draws above happen with or without
  // them.
  if (plan.wildCol) mask.cols = *plan.wildCol;
  if (plan.wildSym) mask.cells = *plan.wildSym;
  if (plan.expandSeq) mask.expand = *plan.expandSeq;
  // A string of the wrong length from the plan is dropped, which keeps the indexing in WildMask
  // valid.
  if (mask.cols.size() != 5) mask.cols = "00000";
  if (mask.expand.size() != 5) mask.expand = "-----";
  // Repeats the room's rule because the plan may just have put cells back.
  if (!room.wildSymbols) mask.cells.clear();
  return mask;
}

// Keeps at most one feature and the faces that name it where the client expects them.
void placeFeature(const SpinContext& ctx, SpinPlan::Kind kind, Grid& grid, WildMask& mask,
                  Rng& rng) {
  // The grid has no wilds in it yet. A face placed in a covered cell would later be overwritten by
  // 'W', so the placements below look for uncovered cells or take the wild away.
  int rows = grid.rows;
  // Picks an uncovered row at random, or gives -1 when wilds cover the whole reel.
  auto freeRow = [&](int reel) {
    std::vector<int> options;
    for (int r = 0; r < rows; ++r) {
      if (!mask.covers(r, reel)) options.push_back(r);
    }
    return options.empty() ? -1 : rng.pick(options);
  };
  auto dropBonus = [&]() {
    // Without a 'B' on reel 4 no bonus triggers.
    for (int r = 0; r < rows; ++r) {
      if (grid.at(r, 4) == 'B') grid.at(r, 4) = lowFace(rng);
    }
  };
  auto dropScatters = [&]() {
    // The first two scatters stay, counted reel by reel from the top; later ones are replaced,
    // since three start free games.
    int seen = 0;
    for (int c = 0; c < 5; ++c) {
      for (int r = 0; r < rows; ++r) {
        if (grid.at(r, c) == 'S') {
          if (seen >= 2)
            grid.at(r, c) = lowFace(rng);
          else
            ++seen;
        }
      }
    }
  };
  switch (kind) {
    case SpinPlan::Kind::Bonus: {
      // These are the reels that must all show a 'B', so column and expanding wilds are taken off
      // them.
      for (int reel : {0, 2, 4}) {
        mask.cols[static_cast<std::size_t>(reel)] = '0';
        mask.expand[static_cast<std::size_t>(reel)] = '-';
        int row = freeRow(reel);
        // Single wild cells alone can fill a reel. Then all of them on this reel are removed to
        // make room.
        if (row < 0) {
          mask.cells.erase(std::remove_if(mask.cells.begin(), mask.cells.end(),
                                          [&](int cell) { return cell % 5 == reel; }),
                           mask.cells.end());
          row = static_cast<int>(rng.below(static_cast<std::uint64_t>(rows)));
        }
        clearFace(grid, reel, 'B', row, rng);
        grid.at(row, reel) = 'B';
      }
      for (int reel : {1, 3}) clearFace(grid, reel, 'B', -1, rng);
      dropScatters();
      break;
    }
    case SpinPlan::Kind::FreeGames: {
      // Reels that are wild from top to bottom cannot show a scatter and are left out.
      std::vector<int> reels;
      for (int c = 0; c < 5; ++c) {
        if (!mask.coversReel(c)) reels.push_back(c);
      }
      rng.shuffle(reels);
      int placed = 0;
      // Scatters that a wild will hide are not counted, because evaluate() will not see them.
      for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < rows; ++r) {
          if (grid.at(r, c) == 'S' && !mask.covers(r, c)) ++placed;
        }
      }
      // Adds at most one scatter to a reel. With too few open reels the count can stay below 3,
      // and finish() then awards no free games.
      for (std::size_t i = 0; i < reels.size() && placed < 3; ++i) {
        int reel = reels[i];
        bool has = false;
        for (int r = 0; r < rows; ++r) has = has || grid.at(r, reel) == 'S';
        if (has) continue;
        int row = freeRow(reel);
        if (row < 0) continue;
        grid.at(row, reel) = 'S';
        ++placed;
      }
      // Needed because finish() looks at the bonus first and would choose it over the free games.
      dropBonus();
      break;
    }
    case SpinPlan::Kind::PickAndWin: {
      // finish() grants pick-and-win only without expanding reels, so they are cleared along with
      // wild columns on the first three reels.
      mask.expand = "-----";
      for (int reel : {0, 1, 2}) mask.cols[static_cast<std::size_t>(reel)] = '0';
      int row = static_cast<int>(rng.below(static_cast<std::uint64_t>(rows)));
      // Only wilds on the chosen row's first three cells go; those elsewhere stay.
      mask.cells.erase(std::remove_if(mask.cells.begin(), mask.cells.end(),
                                      [&](int cell) { return cell / 5 == row && cell % 5 < 3; }),
                       mask.cells.end());
      for (int reel : {0, 1, 2}) grid.at(row, reel) = '7';
      dropBonus();
      dropScatters();
      break;
    }
    case SpinPlan::Kind::None:
      // Sevens may remain, as finish() does not award pick-and-win for this kind.
      dropBonus();
      dropScatters();
      break;
    case SpinPlan::Kind::Natural:
      break;
  }
  if (!ctx.bonusAllowed && kind != SpinPlan::Kind::Bonus) dropBonus();
}

// `probed`: a grid evaluated before (with its evaluation, taken when the grid is the same).
Outcome finish(const SpinContext& ctx, Grid grid, const WildMask& mask, SpinPlan::Kind kind,
               bool forcedGrid, const Grid* probed = nullptr, Evaluation* probedEval = nullptr) {
  Outcome out;
  // For a forced grid playSpin() has already applied the wilds.
  if (!forcedGrid) mask.apply(grid);
  out.grid = std::move(grid);
  out.wildCol = mask.cols;
  out.wildSym = mask.cells;
  out.expandSeq = mask.expand;
  // The evaluation depends on the grid alone, so an unchanged grid keeps the one it had.
  if (probed != nullptr && probed->rows == out.grid.rows && probed->cells == out.grid.cells)
    out.eval = std::move(*probedEval);
  else
    out.eval = evaluate(ctx, out.grid);
  out.speed = speedMarks(out.grid);
  const Evaluation& e = out.eval;
  bool pnwPossible = e.sevenRow >= 0 && ctx.pickAndWinAllowed && mask.expand == "-----";
  // The order sets the priority: bonus, free games, pick-and-win. A bonus that is not allowed, or
  // that the room lacks, falls through to the next test.
  if (e.bonusTrigger && ctx.bonusAllowed && ctx.room->hasBonus) {
    out.feature = Feature::Bonus;
  } else if (e.freeGamesTrigger) {
    out.feature = Feature::FreeGames;
  } else if (pnwPossible && (kind == SpinPlan::Kind::PickAndWin ||
                             (kind == SpinPlan::Kind::Natural && ctx.room->pickAndWinOneIn > 0))) {
    out.feature = Feature::PickAndWin;
  }
  if (out.feature == Feature::PickAndWin) {
    // Sevens in row 1 give "111--".
    out.pickAndWinSeq = "-----";
    for (int c = 0; c < 3; ++c)
      out.pickAndWinSeq[static_cast<std::size_t>(c)] = static_cast<char>('0' + e.sevenRow);
  }
  return out;
}

// Checks every condition that is set; negative numbers mean unset. The factors are hundredths of
// the total bet, which is the line bet times the lines.
bool meets(const SpinContext& ctx, const SpinPlan& plan, const Outcome& out) {
  const Evaluation& e = out.eval;
  std::int64_t totalBet = ctx.bet * ctx.room->lines;
  if (plan.lose && e.totalWin != 0) return false;
  if (plan.lineCount >= 0 && static_cast<int>(e.lines.size()) != plan.lineCount) return false;
  // The win must be greater, not equal: with 1000 and a total bet of 20, a win of 200 is refused
  // and 201 passes.
  if (plan.minWinX100 >= 0 && e.totalWin * 100 <= plan.minWinX100 * totalBet) return false;
  if (plan.exactWinX100 >= 0 && e.totalWin * 100 != plan.exactWinX100 * totalBet) return false;
  // The text looks like "3,5", so index 2 is the length. It is empty when no line wins, which the
  // size test catches first.
  if (plan.five && (e.maxInARow.size() != 3 || e.maxInARow[2] != '5')) return false;
  return true;
}

// Has to name every condition that meets() checks. One left out here would be tried only once when
// set alone, and its failure would go unnoticed.
bool searching(const SpinPlan& plan) {
  return plan.lose || plan.lineCount >= 0 || plan.minWinX100 >= 0 || plan.exactWinX100 >= 0 ||
         plan.five;
}

}  // namespace

std::string Grid::text() const {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.push_back(cells[i]);
  }
  return out;
}

// Separators are optional, so "1,2,3" and "123" read alike. On failure out is already partly
// overwritten and should not be used.
bool Grid::parse(const std::string& text, int rows, Grid& out) {
  out.rows = rows;
  out.cells.clear();
  for (char c : text) {
    if (c == ',' || c == ' ') continue;
    if (faceRow(c) < 0) return false;
    out.cells.push_back(c);
  }
  return static_cast<int>(out.cells.size()) == rows * 5;
}

Grid sampleGrid(const Room& room, Rng& rng) {
  Grid grid;
  grid.rows = room.rows;
  grid.cells.assign(static_cast<std::size_t>(room.rows * 5), '1');
  for (int c = 0; c < 5; ++c) {
    const std::string& strip = room.strips[static_cast<std::size_t>(c)];
    // One stop per reel, with the rows read downwards from it and wrapping at the end: on a strip
    // of 30, stop 29 shows positions 29, 0 and 1. An empty strip is not allowed, as its size is
    // the divisor.
    std::size_t stop = static_cast<std::size_t>(rng.below(strip.size()));
    for (int r = 0; r < room.rows; ++r)
      grid.at(r, c) = strip[(stop + static_cast<std::size_t>(r)) % strip.size()];
  }
  return grid;
}

// Draws nothing at random and changes neither argument, so finish() can reuse an earlier result
// for an equal grid.
Evaluation evaluate(const SpinContext& ctx, const Grid& grid) {
  const Room& room = *ctx.room;
  Evaluation e;
  int bestLen = 0;
  std::int64_t bestPay = 0;
  char bestSym = 0;
  for (int n = 0; n < room.lines; ++n) {
    int line = room.firstLine() + n;
    const auto& rows = ctx.catalogue->lineRows(line);
    char cells[5];
    // A line that names a row below the grid uses the last row, so row 3 becomes row 2 on three
    // rows.
    for (int c = 0; c < 5; ++c)
      cells[c] = grid.at(std::min(rows[static_cast<std::size_t>(c)], grid.rows - 1), c);
    int lead = 0;
    while (lead < 5 && cells[lead] == 'W') ++lead;
    // Row 9 of the pay table is for wilds, and columns are length minus one: four leading wilds
    // read pay[9][3].
    std::int64_t wildPay = lead > 0 ? room.pay[9][static_cast<std::size_t>(lead - 1)] : 0;
    std::int64_t symPay = 0;
    int symLen = 0;
    char sym = lead < 5 ? cells[lead] : 0;
    if (lead < 5 && isLine(sym)) {
      // Leading wilds count towards the symbol after them. For W W 3 W 1 lead is 2 and the run of
      // '3' is 4 long.
      symLen = lead;
      while (symLen < 5 && (cells[symLen] == sym || cells[symLen] == 'W')) ++symLen;
      symPay =
          room.pay[static_cast<std::size_t>(faceRow(sym))][static_cast<std::size_t>(symLen - 1)];
    }
    std::int64_t pay = 0;
    LineWin win;
    win.line = line;
    // A line pays once, the better of the symbol and the pure wild run, with ties going to the
    // symbol. The doubling for '9' comes after this comparison and does not influence it.
    if (symPay > 0 && symPay >= wildPay) {
      pay = symPay;
      win.symbol = sym;
      win.length = symLen;
      if (room.nineDoubles && sym == '9') pay *= 2;
    } else if (wildPay > 0) {
      pay = wildPay;
      win.symbol = 'W';
      win.length = lead;
    }
    if (pay <= 0) continue;
    std::int64_t amount = pay * ctx.bet * std::max(1, ctx.multi);
    // Whole-number division rounds down for each line: 15 with a booster of 10 gives 1650 / 100 =
    // 16.
    amount = amount * (100 + ctx.boosterPct) / 100;
    win.win = amount;
    for (int c = 0; c < 5; ++c)
      win.seq.push_back(static_cast<char>('0' + rows[static_cast<std::size_t>(c)]));
    e.lines.push_back(win);
    e.lineWin += amount;
    // The longest run wins, and among equal lengths the higher table pay, before bet and
    // multiplier.
    if (win.length > bestLen || (win.length == bestLen && pay > bestPay)) {
      bestLen = win.length;
      bestPay = pay;
      bestSym = win.symbol;
    }
  }
  if (bestLen > 0) e.maxInARow = std::string(1, bestSym) + "," + std::to_string(bestLen);
  // Counts cells anywhere on the grid, so two scatters on one reel count twice.
  for (char c : grid.cells) e.scatterCount += c == 'S' ? 1 : 0;
  if (e.scatterCount > 0) {
    // The table ends at five, so six or more pay the same as five. Unlike line wins, the amount is
    // not raised by ctx.multi.
    std::int64_t pay = room.pay[11][static_cast<std::size_t>(std::min(e.scatterCount, 5) - 1)];
    e.scatterWin = pay * ctx.bet * (100 + ctx.boosterPct) / 100;
  }
  e.totalWin = e.lineWin + e.scatterWin;
  e.bonusSeq = seqOf(grid, 'B');
  e.scatterSeq = seqOf(grid, 'S');
  e.bonusTrigger = e.bonusSeq[0] != '-' && e.bonusSeq[2] != '-' && e.bonusSeq[4] != '-';
  e.freeGamesTrigger = e.scatterCount >= 3;
  // Stops at the topmost row that fits. A wild does not stand in for a seven here.
  for (int r = 0; r < grid.rows && e.sevenRow < 0; ++r) {
    if (grid.at(r, 0) == '7' && grid.at(r, 1) == '7' && grid.at(r, 2) == '7') e.sevenRow = r;
  }
  return e;
}

std::string speedMarks(const Grid& grid) {
  std::string speed(5, '-');
  int scatters = 0;
  int bonuses = 0;
  for (int c = 0; c < 5; ++c) {
    // Tested before the reel's own faces are counted, so a mark depends only on reels to its left.
    // Scatters on reels 0 and 1 give "--SSS"; bonuses on reels 0 and 2 give "---SS".
    bool slow = (scatters >= 2) || (bonuses >= 2 && c == 4) || (bonuses >= 2 && c == 3);
    if (slow && c > 0) speed[static_cast<std::size_t>(c)] = 'S';
    for (int r = 0; r < grid.rows; ++r) {
      if (grid.at(r, c) == 'S') {
        ++scatters;
        break;
      }
    }
    // A bonus needs reels 0, 2 and 4: two of them seen with reel 4 still to come.
    if (c == 0 || c == 2) {
      for (int r = 0; r < grid.rows; ++r) {
        if (grid.at(r, c) == 'B') {
          ++bonuses;
          break;
        }
      }
    }
  }
  return speed;
}

Outcome playSpin(const SpinContext& ctx, const SpinPlan& plan, Rng& rng) {
  const Room& room = *ctx.room;
  // A grid text that does not parse is passed over and the spin is drawn at random instead.
  if (plan.symbols) {
    Grid grid;
    if (Grid::parse(*plan.symbols, room.rows, grid)) {
      WildMask mask;
      if (plan.wildCol && plan.wildCol->size() == 5) mask.cols = *plan.wildCol;
      if (plan.wildSym) mask.cells = *plan.wildSym;
      if (plan.expandSeq && plan.expandSeq->size() == 5) mask.expand = *plan.expandSeq;
      // The effects must agree with the grid, so the cells they name become wild.
      mask.apply(grid);
      return finish(ctx, std::move(grid), mask, plan.kind, true);
    }
  }
  Outcome out;
  // Without conditions the first attempt is final.
  int tries = searching(plan) ? kSearchTries : 1;
  for (int attempt = 0; attempt < tries; ++attempt) {
    Grid grid = sampleGrid(room, rng);
    WildMask mask = chooseWilds(ctx, plan, rng);
    SpinPlan::Kind kind = plan.kind;
    Grid probe;
    Evaluation e;
    bool probed = false;
    if (kind == SpinPlan::Kind::Natural) {
      // The grid decides, but at most one feature per spin, with the bonus first.
      probe = grid;
      mask.apply(probe);
      e = evaluate(ctx, probe);
      probed = true;
      // The pick-and-win roll is the last test, so a draw is used only when sevens are in place
      // and the feature is allowed.
      if (e.bonusTrigger && ctx.bonusAllowed && room.hasBonus)
        kind = SpinPlan::Kind::Bonus;
      else if (e.freeGamesTrigger)
        kind = SpinPlan::Kind::FreeGames;
      else if (e.sevenRow >= 0 && room.pickAndWinOneIn > 0 && ctx.pickAndWinAllowed &&
               rng.chance(1, static_cast<std::uint64_t>(room.pickAndWinOneIn)))
        kind = SpinPlan::Kind::PickAndWin;
      else
        kind = SpinPlan::Kind::None;
    }
    // A search for a certain win keeps features out unless the plan names one, so they do not mix
    // with the result wanted.
    if (searching(plan) && plan.kind == SpinPlan::Kind::Natural) kind = SpinPlan::Kind::None;
    placeFeature(ctx, kind, grid, mask, rng);
    if (plan.anticipation) {
      // Clears every scatter and puts back one on each of reels 0 and 1, uncovered by wilds. Two
      // are enough for speedMarks() to slow the last three reels, and too few for free games.
      for (int c = 0; c < 5; ++c) clearFace(grid, c, 'S', -1, rng);
      for (int reel : {0, 1}) {
        mask.cols[static_cast<std::size_t>(reel)] = '0';
        mask.expand[static_cast<std::size_t>(reel)] = '-';
        mask.cells.erase(std::remove_if(mask.cells.begin(), mask.cells.end(),
                                        [&](int cell) { return cell % 5 == reel; }),
                         mask.cells.end());
        grid.at(static_cast<int>(rng.below(static_cast<std::uint64_t>(grid.rows))), reel) = 'S';
      }
    }
    // The probe's evaluation is taken over only if placing the feature changed nothing; otherwise
    // the grid is evaluated again.
    out = finish(ctx, std::move(grid), mask, kind, false, probed ? &probe : nullptr, &e);
    if (!searching(plan) || meets(ctx, plan, out)) {
      out.planMet = true;
      return out;
    }
  }
  out.planMet = false;
  return out;
}

}  // namespace marq::server

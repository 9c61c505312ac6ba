/*
 * Turns the JSON result of a spin into a SpinReply and refuses it at the first value that does not
 * fit. SpinReply::read clears the output, checks the reel height and then runs the grid, run,
 * payline and effects readers in turn; they share the output and the error text, and the first
 * failure ends the chain. A failed read can leave earlier parts already filled in, so the output
 * counts only when read returns true.
 */
#include "slot/SpinReply.h"

#include <cctype>

#include "foundation/JsonReader.h"

namespace {

constexpr int kColumns = 5;
constexpr int kMaxLine = 50;

bool fail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// Empty, or at least five characters of which the first five are all in `allowed`; the first five
// are kept.
bool readMarks(const Json::Value& effects, const char* key, const std::string& allowed,
               std::string& out) {
  const std::string text = JsonReader::text(effects, key);
  // Empty text leaves `out` untouched, so the field keeps the default it got from SpinReply, such
  // as "-----" for speed.
  if (text.empty()) return true;
  if (text.size() < kColumns) return false;
  for (int i = 0; i < kColumns; ++i) {
    // The match is case-sensitive, unlike the grid's: with "-S" allowed, "--S--" passes and
    // "--s--" fails.
    if (allowed.find(text[static_cast<size_t>(i)]) == std::string::npos) return false;
  }
  out = text.substr(0, kColumns);
  return true;
}

bool readGrid(const Json::Value& spinResult, int rows, SpinReply& out, std::string& why) {
  std::string grid = JsonReader::text(spinResult, "symbols");
  // Faces sit at even positions with commas between them, so three rows need 5 * 3 * 2 - 1 = 29
  // characters: 15 faces and 14 commas.
  const size_t expected = static_cast<size_t>(kColumns * rows * 2 - 1);
  if (grid.size() != expected) return fail(why, "the grid does not fit the reels");
  for (size_t i = 0; i < grid.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(grid[i])));
    if (i % 2 == 1 ? c != ',' : !SpinReply::isFace(c)) return fail(why, "a grid face is unknown");
    grid[i] = c;
  }
  out.symbols = grid;
  return true;
}

bool readRun(const Json::Value& spinResult, SpinReply& out, std::string& why) {
  const std::string run = JsonReader::text(spinResult, "maxInARow");
  if (run.empty()) return true;
  const char symbol = static_cast<char>(std::toupper(static_cast<unsigned char>(run[0])));
  // The size test comes first, so run[1] and run[2] are read only when they exist. "w,4" passes
  // and is stored as "W,4" with runSymbol 'W' and runLength 4.
  if (run.size() != 3 || run[1] != ',' || !SpinReply::isFace(symbol) || run[2] < '0' ||
      run[2] > '5') {
    return fail(why, "the longest run is malformed");
  }
  out.maxInARow = run;
  out.maxInARow[0] = symbol;
  out.runSymbol = symbol;
  out.runLength = run[2] - '0';
  return true;
}

bool readLines(const Json::Value& spinResult, int rows, SpinReply& out, std::string& why) {
  const Json::Value& lines = JsonReader::member(spinResult, "payLines");
  if (!lines.isNull() && !lines.isArray()) return fail(why, "the paylines are not a list");
  const Json::ArrayIndex count = JsonReader::size(lines);
  // The same limit of 50 bounds the length of the list and each line number; a number that occurs
  // twice is not refused.
  if (count > kMaxLine) return fail(why, "too many paylines");
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& l = JsonReader::element(lines, i);
    SpinReply::Line line{JsonReader::integer(l, "line"), JsonReader::integer(l, "win"),
                         JsonReader::text(l, "seq")};
    if (line.line < 1 || line.line > kMaxLine) return fail(why, "a payline number is out of range");
    if (line.win < 0) return fail(why, "a payline wins less than nothing");
    if (line.seq.size() != kColumns) return fail(why, "a payline's rows are not five");
    for (char c : line.seq) {
      // With three rows the digits '0' to '2' pass and '3' is already off the reels.
      if (c < '0' || c >= '0' + rows) return fail(why, "a payline row is off the reels");
    }
    out.payLines.push_back(line);
  }
  return true;
}

bool readEffects(const Json::Value& spinResult, int rows, SpinReply& out, std::string& why) {
  const Json::Value& effects = JsonReader::member(spinResult, "effects");
  // hasEffects stays false on this path and the marks keep their defaults.
  if (JsonReader::isEmpty(effects)) return true;
  if (!effects.isObject()) return fail(why, "the effects are not an object");
  out.hasEffects = true;
  if (!readMarks(effects, "wildCol", "01", out.wildCol)) return fail(why, "bad wild columns");
  if (!readMarks(effects, "wildExpandSeq", "-012", out.wildExpandSeq))
    return fail(why, "bad expanding wilds");
  if (!readMarks(effects, "speed", "-S", out.speed)) return fail(why, "bad speed marks");
  const Json::Value& cells = JsonReader::member(effects, "wildSym");
  if (!cells.isNull() && !cells.isArray()) return fail(why, "the wild cells are not a list");
  const Json::ArrayIndex count = JsonReader::size(cells);
  if (count > static_cast<Json::ArrayIndex>(kColumns * rows))
    return fail(why, "too many wild cells");
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& cell = JsonReader::element(cells, i);
    if (!cell.isIntegral()) return fail(why, "a wild cell is not a number");
    const int32_t b = JsonReader::asInt(cell);
    // Cells are numbered from 0, so with three rows 14 is the last one accepted.
    if (b < 0 || b >= kColumns * rows) return fail(why, "a wild cell is off the reels");
    out.wildSym.push_back(b);
  }
  return true;
}

}  // namespace

bool SpinReply::isFace(char c) {
  return (c >= '1' && c <= '9') || c == 'W' || c == 'S' || c == 'B';
}

bool SpinReply::read(const Json::Value& spinResult, int rows, SpinReply& out, std::string& why) {
  out = SpinReply{};
  if (!spinResult.isObject() || JsonReader::isEmpty(spinResult))
    return fail(why, "the reply has no spin result");
  // Checked before the readers run, because they derive sizes and limits from it: with 0 rows the
  // expected grid length would be -1 turned into a huge unsigned number.
  if (rows < 1 || rows > 4) return fail(why, "the reels have no such height");
  if (!readGrid(spinResult, rows, out, why) || !readRun(spinResult, out, why) ||
      !readLines(spinResult, rows, out, why) || !readEffects(spinResult, rows, out, why)) {
    return false;
  }
  const Json::Value& special = JsonReader::member(spinResult, "special");
  // The special parts are copied as raw JSON with their contents unchecked, so code that uses them
  // must do its own checks.
  out.bonus = JsonReader::member(special, "bonus");
  out.scatter = JsonReader::member(special, "scatter");
  out.pickAndWin = JsonReader::member(special, "pickAndWin");
  return true;
}

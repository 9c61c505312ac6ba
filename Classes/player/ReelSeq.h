// Reading the per-reel cell texts of a spin reply ("scatterSeq", "bonusSeq", "pickAndWinSeq"): five
// characters, one per reel, each the row digit of that reel's feature cell ('0' top) or '-'. The
// texts come from the server as they are; whoever turns one into a grid cell asks here, so a short
// text, a letter or a row the grid does not have never indexes past the grid. No state; any thread.
#pragma once

#include <string>

// The row of reel `reel`'s marked cell in a grid of `rows` rows, or -1 when that reel has none:
// '-', any other character, a row outside [0, rows), a reel outside [0, 5) or past the end of the
// text.
inline int reelSeqRow(const std::string& seq, int reel, int rows) {
  if (reel < 0 || reel >= 5 || static_cast<size_t>(reel) >= seq.size()) return -1;
  const char c = seq[static_cast<size_t>(reel)];
  if (c < '0' || c > '9') return -1;
  const int row = c - '0';
  return row < rows ? row : -1;
}

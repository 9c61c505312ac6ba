// SpinReply: the "spinResult" object of a "slot.spin" reply read and checked as a whole before the
// slot scene applies any of it. Every index the scene and the reel set will use (grid faces, wild
// columns and cells, expanding-wild kinds, speed marks, payline numbers and rows, the run's symbol)
// is checked against the room's reel height; one bad value makes the whole reply invalid. Pure
// data, no engine calls; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

struct SpinReply {
  struct Line {
    int32_t line = 0;
    int32_t win = 0;
    std::string seq;
  };

  std::string symbols;    // "f,f,f,f,f,..." five per row, row-major, faces upper-cased
  std::string maxInARow;  // "X,n" or empty
  char runSymbol = 0;     // X of maxInARow, 0 when none
  int runLength = 0;      // n of maxInARow
  std::vector<Line> payLines;
  bool hasEffects = false;  // the reply carried an "effects" object
  std::string wildCol = "00000";
  std::vector<int32_t> wildSym;
  std::string wildExpandSeq = "-----";
  std::string speed = "-----";
  Json::Value bonus;       // "special"."bonus", null when absent
  Json::Value scatter;     // "special"."scatter"
  Json::Value pickAndWin;  // "special"."pickAndWin"

  // Reads `spinResult` for a grid of `rows` rows (3 or 4). False, with `why` set, when anything
  // is missing or out of range.
  static bool read(const Json::Value& spinResult, int rows, SpinReply& out, std::string& why);

  static bool isFace(char c);
};

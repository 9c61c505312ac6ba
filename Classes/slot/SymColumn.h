// SymColumn: one reel of the slot machine, a conveyor of rows + 1 cells that scrolls down while it
// spins, recycles the cell leaving the bottom to the top with a new face, feeds in the server's
// faces once told to stop, and posts "column_settled" with itself when it comes to rest. It also
// carries the reel's wild effects (wild-column sweep, wild symbol, expanding wild) and the
// slow-down flash. Engine thread only; the reel set drives it every frame. It never decides a
// result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "scene/Node.h"

namespace eng {
class Layer;
}
class AccountManager;
class Sym;

class SymColumn : public eng::Node {
 public:
  static constexpr int kMaxRows = 4;
  static constexpr int kMaxCells = kMaxRows + 1;
  enum class ReelState : int32_t { Idle = 0, Spinning = 1, Stopping = 5, Settled = 6 };
  static constexpr int kTagFlash = 1001;
  static constexpr int kTagWildFire = 1099;
  static constexpr int kTagJackpot = 1107;
  static constexpr int kZCell = 5;
  static constexpr int kZFlash = 5;
  static constexpr int kZEffects = 10;
  static constexpr int kZWildFire = 10;
  static constexpr int kZWild = 99;
  static constexpr int kStartSpeed = 400;
  static constexpr const char* kDefaultStrip = "123456789WBS";
  static constexpr const char* kSymbols = "123456789WBS";

  // Null when the reel cannot be built: rows outside 1 to 4, no height per row, or a face of its
  // strip missing from the frame cache (logged).
  static SymColumn* create(const std::string& folder, int columnIndex, int width, int height,
                           int inset, int rows);
  ~SymColumn() override;
  using eng::Node::init;
  virtual bool init(const std::string& folder, int columnIndex, int width, int height, int inset,
                    int rows);

  // One frame of scrolling; the reel set calls it from its own frame step.
  void update(float dt) override;
  void rollStart();
  // The server's faces of this reel, row 0 first. Missing entries have no face (the cell keeps the
  // face it shows); missing marks are false.
  void setFinalSym(const std::string& faces, const std::vector<bool>& marks);
  void rollStop();
  // The cell of row `row` (0 top) of a settled reel; null otherwise or outside the rows.
  Sym* getFinalSym(int row) const;
  void fireSettled();
  void slowDownFlash(int newSpeed);
  void setWild(bool on);
  // Null outside the rows or when the wild face cannot be made.
  Sym* setWildSym(int row);
  void setExpandableWild(int kind);
  void removeSymAnimation();
  void removeEffects();

  static int getOffsetAdjustmentX(int columnIndex);
  static bool isReelSymbol(char c);
  int pitch() const { return rows > 0 ? reelHeight / rows : 0; }
  // The cell `placesAbove` places above the lowest one.
  Sym* cellAbove(int placesAbove) const;
  const char* typeName() const override { return "SymColumn"; }

  AccountManager* accountManager = nullptr;
  std::array<Sym*, kMaxCells> syms{};  // retained; entries rows + 1 on stay null
  std::array<char, kMaxRows> finalFaces{};
  std::array<bool, kMaxRows> jackpotMarks{};
  ReelState reelState = ReelState::Idle;
  int32_t reelWidth = 0;
  int32_t reelHeight = 0;
  int32_t faceInset = 0;
  int32_t speed = kStartSpeed;
  int32_t nextFinal = 0;
  int32_t bottomIndex = 0;
  eng::Layer* effectLayer = nullptr;
  int32_t columnIndex = 0;
  std::string faceAlphabet;
  std::string reelStrip;
  std::string gameFolder;
  int32_t rows = 0;

 protected:
  SymColumn() = default;
  Sym* createRandomSym(eng::Size size, int inset);
  Sym* createSpecificSym(char face, eng::Size size, int inset);
  void updateRandomSym(Sym* cell);
  void updateFinalSym(Sym* cell, char face, bool mark);
  void rollStartWild();
  void onEffectFinish1();
  void onEffectFinish2();

 private:
  int cellCount() const { return rows + 1; }
  void recycleLowest();
  void placeCells(float dy);
  void addFireTo(eng::Node* parent);
};

// SymManager: the reel set of a slot machine. It builds the reel area (backdrop, the room's symbol
// sheet, five reels, frame picture, logo and a layer for paylines and effects), starts the reels
// together, stops them one after another on the anticipation schedule, plays the landing sounds as
// they settle and posts "slot_settled" once all five rest, then shows the winning paylines or the
// special-symbol effects. Engine thread only. It never decides a result: the faces and lines are
// the server's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Containers.h"
#include "base/Geometry.h"
#include "scene/Node.h"
#include "slot/LineLayer.h"
#include "slot/SlotTypes.h"
#include "slot/SymColumn.h"

namespace eng {
class ColorLayer;
class Layer;
class Sprite;
}  // namespace eng
class AccountManager;
class Sym;

class SymManager : public eng::Node {
 public:
  static constexpr int kColumns = 5;
  static constexpr int kMaxRows = 4;
  static constexpr int kTagOverlay = 1105;
  static constexpr int kTagPanel = 1106;
  static constexpr float kScheduleInterval = 0.5f;
  static constexpr float kSlowInterval = 3.0f;
  static constexpr float kPaylineInterval = 3.0f;

  static SymManager* create();
  ~SymManager() override;
  bool init() override;
  // Builds the reel area. False when a reel cannot be built (the room's symbol sheet is missing):
  // such a reel set would never post "slot_settled". A null parent keeps the frame overlay on the
  // reel set itself.
  bool initManager(eng::Node* parent, eng::Size areaSize, int gap, const std::string& folder,
                   int lineCount, eng::Color4B backdrop, int effect, const SFX_FILES& sounds,
                   int columnCount, int rowCount);

  void update(float dt) override;
  void rollStart();
  void setFinalSym(const std::string& symbols, const std::string& mask,
                   const eng::Array<PayLine>* payLines, const std::string& maxInARow);
  void setReelSpeed(const std::string& marks);
  void setBonusInfo(bool awarded, const std::string& seq = "");
  void setScatterInfo(bool awarded, const std::string& seq = "");
  void setPickAndWinInfo(bool awarded, const std::string& seq = "");
  void rollScheduleStop();
  void rollStop();
  void showResult();
  void showSpecialSymbols();
  void stopAllPostSpinEffects();
  void removeAllSymAnimation();
  void changeTheme(bool special);
  void showLogo(bool visible);
  eng::Point getColumnPos(int c) const;
  Sym* setWildSym(int c, int row);
  void setWildColumn(int c, bool on);
  void showExpandableWild(int c, int kind);
  SymColumn* reel(int c) const;
  const char* typeName() const override { return "SymManager"; }

  AccountManager* accountManager = nullptr;
  eng::Node* parentScene = nullptr;
  eng::ColorLayer* linesNode = nullptr;
  eng::Sprite* logoSprite = nullptr;
  eng::RefPtr<LineLayer> lineLayer;
  int32_t spinning = 0;
  char finalGrid[kColumns][kMaxRows] = {};
  bool jackpotGrid[kColumns][kMaxRows] = {};
  SFX_FILES sfxFiles;
  eng::Size reelAreaSize;
  float cellWidth = 0;
  float cellHeight = 0;
  int32_t columnGap = 0;
  std::string folder;
  int32_t columns = kColumns;
  int32_t rows = 3;
  int32_t settledCount = 0;
  std::array<eng::RefPtr<SymColumn>, kColumns> reelColumns{};
  eng::RefPtr<eng::Array<PayLine>> paylines;  // the last reply's, in reply order
  int32_t paylineIndex = 0;
  int32_t spinSpeed = 1600;
  std::string speedMarks;
  int32_t inARowCount = 0;
  char inARowSymbol = 0;
  bool bonusAwarded = false;
  bool scatterAwarded = false;
  bool pickAndWinAwarded = false;
  std::string bonusSeq;
  std::string scatterSeq;
  std::string pickAndWinSeq;
  int32_t bonusLanded = 0;
  int32_t scatterLanded = 0;
  int32_t effectType = 1;
  int32_t stopNext = 0;
  float stopGathered = 0;
  float stopInterval = kScheduleInterval;

 protected:
  SymManager() = default;
  void onNotifyColumnSettled(eng::Ref* column);
  void onSettlingSchedule(float dt);
  void onShowWinningPayline(float dt);
  void playSpecialSymEffect();
  eng::Node* createEffect(eng::Point at);

 private:
  void resetStopSchedule();
  char markAt(int i) const;
  std::string sheetPath_;
  bool sheetLoaded_ = false;
};

// PayTableManager: the pay table (descriptions and one row of pays per symbol) and the five reel
// strips of the room entered last, copied from the room-info reply. It decides no win: the server
// computes every spin. Engine thread only; one instance, never freed (a test reset empties it).
// Symbol codes from the server are checked: only '1' to '9', 'W', 'B' and 'S' are ever stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "base/Containers.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"

// One pay-table row: `pay[k]` is what k + 1 of `sym` in a row pay.
class SymPay : public eng::Ref {
 public:
  static SymPay* create();  // autoreleased, every field 0

  // (count in a row, pay) of each non-zero pay, from five symbols down to one: the help lines.
  std::vector<std::pair<int, int32_t>> nonZeroPaysFromFive() const;

  char sym = 0;  // 0 when the row's "sym" is empty or not a reel symbol
  std::array<int32_t, 5> pay{};

 private:
  SymPay() = default;
};

class PayTableManager : public eng::Ref {
 public:
  static constexpr int kReelCount = 5;
  // Rows are addressed by position: 0 to 8 are '1' to '9', then 'W', 'B' and 'S'.
  static constexpr int kRowCount = 12;
  static constexpr int kWildRow = 9, kBonusRow = 10, kScatterRow = 11;
  static constexpr const char* kBuiltInStrip = "123456789WBS";

  static PayTableManager* sharedPayTableManager();

  // The "payTableInfo" object: replaces the descriptions and every row. False, changing nothing,
  // when it is not an object.
  bool initSymPayInfo(const Json::Value& payTableInfo);
  // The "reelInfo" array: strip i := element i for the first five elements; strips it does not
  // reach keep their texts. A strip holding anything but reel symbols, or no plain symbol '1' to
  // '9' at all, reads as empty (the reel then uses its built-in strip). False, changing nothing,
  // when it is not an array.
  bool initReelInfo(const Json::Value& reelInfo);

  // The row at a position, or null when the server's table does not reach it.
  SymPay* getSymPay(int position) const;
  // True for the characters a reel can show.
  static bool isReelSymbol(char c);

  std::string desc1;  // the wild box of the help popup
  std::string desc2;  // the scatter box ("Free Spins")
  std::string desc3;  // the bonus box ("Bonus Picks")
  std::string desc4;  // the text above the symbol rows
  eng::RefPtr<eng::Array<SymPay>> symPays{eng::Array<SymPay>::create()};  // in server order
  std::array<std::string, kReelCount> reels;

 private:
  friend class SharedInstance<PayTableManager>;
  PayTableManager() = default;
};

/*
 * Copies the room reply's pay table and reel strips into memory and answers lookups by row
 * position. Both loaders check the outer JSON type before touching stored data, so a refused reply
 * leaves the previous values whole. isReelSymbol is the shared filter: it decides which row
 * symbols are kept and takes part in accepting a strip.
 */
#include "player/PayTableManager.h"

#include <algorithm>
#include <cstring>

#include "Engine.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"

SymPay* SymPay::create() { return eng::autoreleased(new SymPay()); }

std::vector<std::pair<int, int32_t>> SymPay::nonZeroPaysFromFive() const {
  std::vector<std::pair<int, int32_t>> lines;
  // Pays of {0, 0, 5, 20, 100} give (5, 100), (4, 20), (3, 5).
  for (int count = static_cast<int>(pay.size()); count >= 1; --count) {
    if (pay[static_cast<size_t>(count - 1)] != 0)
      lines.emplace_back(count, pay[static_cast<size_t>(count - 1)]);
  }
  return lines;
}

PayTableManager* PayTableManager::sharedPayTableManager() {
  return SharedInstance<PayTableManager>::get();
}

bool PayTableManager::isReelSymbol(char c) {
  // strchr also finds the terminating zero, so without the first test a zero character would count
  // as a symbol.
  return c != 0 && std::strchr(kBuiltInStrip, c) != nullptr;
}

bool PayTableManager::initSymPayInfo(const Json::Value& payTableInfo) {
  if (!payTableInfo.isObject()) {
    eng::log("PayTableManager: the pay table is not an object; the previous one stays");
    return false;
  }
  symPays->removeAll();
  desc1 = JsonReader::text(payTableInfo, "desc1");
  desc2 = JsonReader::text(payTableInfo, "desc2");
  desc3 = JsonReader::text(payTableInfo, "desc3");
  desc4 = JsonReader::text(payTableInfo, "desc4");
  const Json::Value& rows = JsonReader::member(payTableInfo, "payTable");
  const Json::ArrayIndex rowCount = rows.isArray() ? rows.size() : 0;
  for (Json::ArrayIndex i = 0; i < rowCount; ++i) {
    const Json::Value& row = JsonReader::element(rows, i);
    SymPay* symPay = SymPay::create();
    const std::string sym = JsonReader::text(row, "sym");
    // Only the first character is read. A row without a reel symbol is still added, with sym 0, so
    // the rows after it keep their positions.
    if (!sym.empty() && isReelSymbol(sym[0])) {
      symPay->sym = sym[0];
    } else if (!sym.empty()) {
      eng::log("PayTableManager: row %u names no reel symbol", i);
    }
    const Json::Value& pays = JsonReader::member(row, "pay");
    for (Json::ArrayIndex k = 0; k < symPay->pay.size(); ++k)
      symPay->pay[k] = JsonReader::asInt(JsonReader::element(pays, k));
    symPays->add(symPay);
  }
  return true;
}

bool PayTableManager::initReelInfo(const Json::Value& reelInfo) {
  if (!reelInfo.isArray()) {
    eng::log("PayTableManager: the reel strips are not an array; the previous ones stay");
    return false;
  }
  for (Json::ArrayIndex i = 0; i < kReelCount && i < reelInfo.size(); ++i) {
    std::string strip = JsonReader::asText(JsonReader::element(reelInfo, i));
    const bool known = std::all_of(strip.begin(), strip.end(), isReelSymbol);
    // A reel starts on faces drawn from the strip's plain symbols, so a strip needs at least one.
    const bool hasFace =
        std::any_of(strip.begin(), strip.end(), [](char c) { return c >= '1' && c <= '9'; });
    // An empty strip has no face either; testing for emptiness first keeps it out of the log.
    if (!strip.empty() && (!known || !hasFace)) {
      eng::log(
          "PayTableManager: strip %u is not a strip of reel symbols; the built-in strip stands in",
          i);
      strip.clear();
    }
    reels[i] = std::move(strip);
  }
  return true;
}

SymPay* PayTableManager::getSymPay(int position) const {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  return position < 0 ? nullptr : symPays->at(static_cast<size_t>(position));
}

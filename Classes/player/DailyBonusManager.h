// DailyBonusManager: what the server said about the three recurring rewards: the daily bonus (steps
// 1 to 5, the fifth a mega bonus with its gift bags and wheel value) and the daily lottery with its
// reward. The server's seconds-left are kept with the device time at which they arrived, so the
// lobby can count down on the device clock. One instance per process, engine thread only; it sends
// nothing and a reply it cannot use changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/Ref.h"
#include "foundation/SharedInstance.h"

class DailyBonusManager : public eng::Ref {
 public:
  // Created on first use and never freed; a test reset puts it back to its creation values.
  static DailyBonusManager* sharedDailyBonusManager();

  // A "dailyBonus" object (login or collect reply). False, changing nothing, for one without
  // members. Keys it leaves out keep what was stored; a step is taken only when it is 1 to 5.
  bool setDailyBonusInfo(const Json::Value& dailyBonus);
  // A "megaBonus" object: the three bag prizes only when "giftPick" has exactly three entries.
  bool setMegaBonusInfo(const Json::Value& megaBonus);
  // A "dailyLotto" object. The reward belongs to this object alone: a type or value it leaves out,
  // or one that is not a plain name (letters, digits, "_", "-"; it names pictures), reads as none.
  bool setDailyLottoInfo(const Json::Value& dailyLotto);
  // The lottery reward still holds: the next lottery is not yet due and the reward has a type and a
  // value.
  bool isDailyLottoStillValid() const;

  // Seconds from now on the device clock until the next collection or lottery; 0 or less means due.
  int64_t secondsToNextCollect() const;
  int64_t secondsToNextLotto() const;

  int64_t receivedAt = 0;  // device time at which "nextCollectTimeLeft" arrived
  int nextCollectTimeLeft = 0;
  std::string nextCollectCredit;
  int nextCollectStep = 0;
  std::string collectCredit;
  int collectStep = 0;
  std::array<std::string, 3> giftPick;
  std::string giftPrize;  // always giftPick[0]: the bag the player opens
  std::string wheelPick;
  std::string friendBonusTotal;
  std::string each;
  std::string cnt;
  std::string extra;
  int64_t lottoReceivedAt = 0;  // device time at which "nextLottoTimeLeft" arrived
  int nextLottoTimeLeft = 0;
  std::string rewardType;
  std::string rewardValue;
  std::string rewardDescription;

 private:
  friend class SharedInstance<DailyBonusManager>;
  DailyBonusManager() = default;
};

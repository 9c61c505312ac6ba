#include "HostCallCases.h"

namespace marq::test {

const std::vector<HostCallCase>& hostCallCases() {
  static const std::vector<HostCallCase> cases = {
      {[] { platformDependent_getNotificationId(); }, {"getNotificationId", {}}},
      {[] { platformDependent_iabGetProducts(); }, {"iabGetProducts", {}}},
      {[] { platformDependent_iabBuyProduct("coins_" + kEmoji, "A1_0123456789"); },
       {"iabBuyProduct", {"coins_" + kEmoji, "A1_0123456789"}}},
      {[] { platformDependent_showAd("tapjoy_video"); }, {"showAd", {"tapjoy_video"}}},
      {[] { platformDependent_loginCompleted("{\"instId\":\"" + kAccents + "\"}"); },
       {"loginCompleted", {"{\"instId\":\"" + kAccents + "\"}"}}},
      {[] { platformDependent_rateUs(); }, {"rateUs", {}}},
      {[] { platformDependent_crossPromotion(); }, {"crossPromotion", {}}},
      {[] { platformDependent_upgrade("https://store.example/app?id=1"); }, {"upgrade", {}}},
      {[] { platformDependent_setPPECompleted("lv_" + kEmoji); }, {"setPPECompleted", {"lv_" + kEmoji}}},
      {[] { platformDependent_goURL(""); }, {"goURL", {""}}},
      {[] { platformDependent_facebookFanPage(); }, {"facebookFanPage", {}}},
      {[] { platformDependent_setupLocalNotification(2, -86400, kAccents + kEmoji); },
       {"setupLocalNotification", {"2", "-86400", kAccents + kEmoji}}},
      {[] { platformDependent_sendEmail("a@b.example", kAccents, "line 1\nline 2 " + kEmoji); },
       {"sendEmail", {"a@b.example", kAccents, "line 1\nline 2 " + kEmoji}}},
      {[] { platformDependent_saveToCameraRoll("/w/big win.png", "big win.png"); },
       {"saveToCameraRoll", {"/w/big win.png", "big win.png"}}},
      {[] { platformDependent_showRewardedVideo("ssa", "unlock 5"); },
       {"showRewardedVideo", {"ssa", "unlock 5"}}},
  };
  return cases;
}

}  // namespace marq::test

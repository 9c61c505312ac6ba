// CCSlotBase: the mix-in that screens and popups carry as a second base beside eng::Layer or
// CCLayerEx. It builds the top panel (balance, level bar, buy and back buttons, XP booster), the
// loading overlay, the win booster, the coins-rewarded popup, the big-win snapshot with its share
// popup and the bonus-rank badge, and groups numbers by commas. Everything it builds lives in the
// owner's node tree; its node fields only borrow those nodes. Engine thread only; no virtual
// functions and no base class.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "eng.h"

namespace eng {
class BitmapFontLabel;
class Menu;
class Sprite;
}  // namespace eng

class CCSlotBase {
 public:
  static constexpr int kLoadingTag = 4001;
  static constexpr int kBuyButtonTag = 130;
  static constexpr int kBackButtonTag = 100;
  static constexpr int kCoinsRewardedTag = 1009;
  static constexpr int kCoinsRewardedCloseTag = 20001;
  static constexpr int kLoadingZOrder = 1000;
  static constexpr int kTopPanelZOrder = 8;
  static constexpr int kWinBoosterZOrder = 9;
  static constexpr int kCoinsRewardedZOrder = 10;
  static constexpr int kSharePopupZOrder = 100;
  static constexpr float kBalanceScale = 0.85f;
  static constexpr float kBalanceMaxWidth = 215;

  CCSlotBase();
  CCSlotBase(const CCSlotBase&) = delete;
  CCSlotBase& operator=(const CCSlotBase&) = delete;
  ~CCSlotBase() = default;

  // The node moment snapshots capture and the share popup is added to; owners pass themselves.
  void setNode(eng::Node* node) { snapshotNode = node; }

  // The loading overlay: a plain layer (it takes no touches; owners ignore clicks while isLoading).
  // A show while the overlay is up does nothing, so one hide always clears it.
  static bool isLoading(eng::Node* layer);
  static void showLoading(eng::Node* layer);
  static void hideLoading(eng::Node* layer);

  // Groups the digits by three from the right (a leading "-" stays in front), then appends
  // `suffix`.
  static std::string formatNumberWithComma(const std::string& text, const std::string& suffix = "");
  static std::string formatNumberWithComma(int64_t number, const std::string& suffix = "");

  // Builds the top panel on `layer`; the buy and back buttons go into `topMenu` (set it first) and
  // call `handler` on `target`. Missing pictures or fonts leave their part out (logged).
  void drawTopPanel(eng::Node* layer, eng::Ref* target, eng::MenuHandler handler);
  // Shows `balanceText`, squeezed to 215 points wide when it has more than 9 characters.
  void updateBalance();
  // Balance, level, experience and level bar from the account.
  void updateTopPanel();
  // Builds the hidden win booster badge on `node`.
  void drawWinBooster(eng::Node* node);
  // Shows ("+<value>%") or hides a badge; nothing when that badge was never built.
  void showXPBooster(bool show, const std::string& value);
  void showWinBooster(bool show, const std::string& value);

  // A modal popup on `layer` showing `picture` and, above 0, `amount` counted up from 0; its close
  // button appears once the count is over.
  void showCoinsRewardedPopup(eng::Node* layer, const std::string& picture, int64_t amount);

  // Hands the moment, with a file name from the local time and the player's avatar, to the share
  // manager, which pictures it when the win is big enough.
  void momentTakeSnapShot(int64_t totalBet, int64_t win, const std::string& rank,
                          const std::string& gameRoomId, const std::string& gameId,
                          const std::string& title);
  // Opens the share popup on the snapshot node while the share manager holds a picture.
  void momentShare();

  // The medal of a bonus rank ("share/rank1.png" to "share/rank3.png", above 3 "share/rank100.png"
  // with the number) at `position` in `parent`, with the sound "sfx/bump.mp3". An empty text, a
  // rank of 0 or below (what a non-number reads as) or a missing picture shows nothing and plays
  // nothing.
  static void popBonusRank(const std::string& rankText, eng::Node* parent, eng::Point position,
                           int zOrder);

  // The file name of a moment captured at local time `t`.
  static std::string momentFileName(const std::tm& t);

  eng::Size winSize;
  eng::BitmapFontLabel* balanceLabel = nullptr;
  eng::BitmapFontLabel* levelLabel = nullptr;
  eng::BitmapFontLabel* expLabel = nullptr;
  eng::Sprite* levelBar = nullptr;
  eng::Node* xpBoosterNode = nullptr;
  eng::BitmapFontLabel* xpBoosterLabel = nullptr;
  eng::Node* winBoosterNode = nullptr;
  eng::BitmapFontLabel* winBoosterLabel = nullptr;
  eng::Menu* topMenu = nullptr;  // the owner's; set before drawTopPanel
  std::string balanceText;  // undecorated decimal digits; owners may change it, then updateBalance
  eng::Node* snapshotNode = nullptr;
};

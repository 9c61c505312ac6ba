// SlotScene: the one layer behind all twelve slot machines. Built from the current game room, it
// draws the machine (backgrounds, top and bottom panels, buttons, labels, the reel set and the
// optional jackpot bar), steps the bet, sends "slot.spin" and hands the reply to the managers and
// the reel set in a fixed order, counts the win up, celebrates big wins and five in a row, runs
// free games, pick-and-win, the jackpot and the wild effects, hands over to bonus games and the
// multi-player event through the scene registry, and goes back to the lobby. A game variant
// (GameNSlotScene) names its room and look and may replace the virtual steps. Engine thread only.
// It owns its children and its reel set; it never decides an outcome (the server's reply does), and
// a reply that fails validation changes nothing but ends the spin in the data-error popup.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/Containers.h"
#include "eng.h"
#include "player/CCSlotBase.h"
#include "slot/SlotTypes.h"
#include "slot/SpinReply.h"

class AccountManager;
class CCLayerEx;
class CCServerTask;
class GameRoomObject;
class HelpPopup;
class SymManager;
class UserTrackerManager;

namespace eng {
class BitmapFontLabel;
class MenuItem;
class Sprite;
}  // namespace eng

class SlotScene : public eng::Layer, public CCSlotBase {
 public:
  // Spin states.
  static constexpr int kIdle = 0;
  static constexpr int kSpinning = 1;
  static constexpr int kCounting = 2;
  static constexpr int kSkipCount = 3;
  static constexpr int kCountDone = 4;

  // Tags of the scene's children.
  static constexpr int kJackpotBarTag = 133;
  static constexpr int kJackpotIconTag = 134;
  static constexpr int kFrontPictureTag = 501;
  static constexpr int kBackPictureTag = 502;
  static constexpr int kBonusTransitionTag = 1000;
  static constexpr int kFreeGamesPanelTag = 1001;
  static constexpr int kInputBlockerTag = 1002;
  static constexpr int kFreeGamesOverlayTag = 1003;
  static constexpr int kGamesLeftLabelTag = 122;
  static constexpr int kWildEffectsTag = 1004;
  static constexpr int kBigWinTag = 1005;
  static constexpr int kCoinFountainTag = 132;
  static constexpr int kPayTableTag = 1006;
  static constexpr int kCoinShopTag = 1007;
  static constexpr int kFiveInARowTag = 1008;
  static constexpr int kInsufficientBalanceTag = 1009;
  static constexpr int kTickerTag = 1012;
  static constexpr int kJackpotReachTag = 1014;
  static constexpr int kJackpotBannerTag = 1015;

  // Menu item tags.
  static constexpr int kBackTag = 100;
  static constexpr int kSpinTag = 110;
  static constexpr int kPayTableButtonTag = 111;
  static constexpr int kLinesTag = 112;
  static constexpr int kBetTag = 113;
  static constexpr int kStartFreeGamesTag = 121;
  static constexpr int kBuyCoinsTag = 130;
  static constexpr int kStopTag = 131;

  static constexpr int kBigWinFactor = 25;
  static constexpr const char* kDataErrorText =
      "There is a problem with server data. Please try again.\nIf situation continues, please "
      "contact system support";

  ~SlotScene() override;

  // Engine hooks.
  bool init() override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  const char* typeName() const override { return "SlotScene"; }

  // Variant steps.
  virtual void menuClickCallback(eng::Ref* sender);
  virtual void gotoBonus(float dt);
  virtual void showTransitionBonus(float dt);
  virtual void showWildColumnAnimation();
  virtual void showWildSymbolAnimation();
  virtual void playWildSymSound();
  virtual void formatPayTableLayout(HelpPopup* popup);
  virtual void preShowSpinResults();
  virtual void showTransitionPickAndWin(float dt);
  virtual void applySettings(const GameRoomObject* room);

  // Pay-table pieces the layouts share: the wild box when description 1 has a text, and the symbol
  // rows at the foot (symbols `upperFirst` down to "5" above, "4" to "1" below, `step` apart from x
  // 70, both rows 30 lower to make room for description 4, written at `descriptionY`).
  static void drawPayTableWildBox(HelpPopup* popup);
  static void drawPayTableRows(HelpPopup* popup, char upperFirst, float step, float upper,
                               float lower, float descriptionY);

  // Set-up, bet and hand-over.
  void changeBet();
  void showPayTable();
  void showBuyCoins();
  void showInsufficientBalance();
  bool checkBalance() const;
  void gotoLobby();
  void updateBoosterUI();
  void preloadMedia();
  void getGameInfo(const std::string& taskName);
  void onGetGameInfoCompleted(int status, CCServerTask* task);
  void onNotifySlotSettled(eng::Ref* object);
  void onNotifyPurchaseSuccess(eng::Ref* object);
  void onNotifyPurchaseFail(eng::Ref* object);
  void onNotifyCriticalError(eng::Ref* object);
  void onNotifySsaOfferCompleted(eng::Ref* object);
  void onNotifyMomentShareCompleted(eng::Ref* object);
  void onNotifyPickAndWinCompleted(eng::Ref* object);

  // The spin.
  void onClickedSpin();
  void rollStart();
  void showWinMarkSettle();
  void getSpinResult();
  void onGetSpinCompleted(int status, CCServerTask* task);
  void showCriticalError(const std::string& taskName, const std::string& text);
  void EnableInput(bool enable);
  void showLevelUpMessagePopup(eng::Node* layer, int newLevel, int bonus, int dailyBonus,
                               int unlockGameRoomId);
  void preSpinEffects(float dt);
  void preSpinEffectsComplete(float dt);
  // What every wild effect ends with: preSpinEffectsComplete once, `delay` seconds on. While one is
  // already pending its time stands, so two effects of one reply stop the reels once.
  void schedulePreSpinEffectsComplete(float delay);

  // The win display.
  void showSpinResults(float dt);
  void calcIncrementValue(int bet);
  // The start of a win's display once totalWin is known: the big win above 25 times the total bet
  // (or while one is up), else five in a row when asked and the reels show one, else the count.
  void startWinDisplay(bool snapshot, bool fiveInARow);
  void showWinningCredits(int64_t value);
  void showBigWin(bool snapshot);
  void showBigWinSub1();
  void stopBigWinFontain();
  void show5InARow(char symbol);
  void removeEffectsOverlay();
  void postSpinEffects();
  void postSpinEffects2();
  void postSpinEffects3(float dt);

  // Free games, pick-and-win and the jackpot.
  void showTransitionScatter(float dt);
  void showButtonToStartFreeGames();
  void onClickedScatterResume();
  void gotoFreeGames();
  void changeTheme();
  void setTopMostStopEnabled(bool enable);
  void rollStartFreeGames(float dt);
  void onClickedStop();
  void showTransitionScatterFinish(float dt);
  void scatterFinishSub();
  void showIncompleteScatter();
  void setJackpotProgress(int percent, bool animate);
  void showTransitionProgressiveJackpot_Step(float dt);
  void showTransitionProgressiveJackpot_StepSub();
  void showTransitionProgressiveJackpot_Reach(float dt);
  void showTransitionProgressiveJackpot_ReachSub();
  void showTransitionProgressiveJackpot_ReachSub_Sound1();

  // Wild effects, bonus and event.
  void showExpandableWildAnimation();
  void postBonusEffects();
  void gotoBigEvent();
  void forceStopSpin();

  // Free-games mode: games left, or the last game just played.
  static bool inFreeGames();

  // Pieces the machines build their transitions and wild animations from.
  // The bonus transition layer (tag 1000, z-order 10): it swallows every touch until gotoBonus
  // removes it. Null when it cannot be made.
  CCLayerEx* addBonusTransitionLayer(eng::Color4B color, eng::Size size, eng::Point at);
  // An empty node with a centred anchor in the middle of `layer`, at z-order 2 and `scale`: what
  // travels together in a transition.
  static eng::Node* addTransitionHolder(eng::Node* layer, float scale);
  // The virtual gotoBonus once, `delay` seconds on.
  void scheduleGotoBonus(float delay);
  // The columns marked '1' in wildColumns turn wild; the pre-spin step ends 3 s on.
  void turnColumnsWild();
  // The layer the wild animations draw on (the scene itself when it is missing).
  eng::Node* wildEffectsLayer();
  // The centre of the wild symbol `sym` of reel `column` in design coordinates.
  eng::Point wildCellCentre(int column, const eng::Node* sym) const;

  // Fields.
  int32_t spinState = kIdle;
  SymManager* symManager = nullptr;  // retained
  AccountManager* accountManager = nullptr;
  UserTrackerManager* userTracker = nullptr;
  eng::BitmapFontLabel* betLabel = nullptr;
  eng::BitmapFontLabel* linesLabel = nullptr;
  eng::BitmapFontLabel* totalBetLabel = nullptr;
  eng::BitmapFontLabel* winLabel = nullptr;
  eng::Sprite* totalBetCaption = nullptr;
  eng::Sprite* winCaption = nullptr;
  eng::Size reelAreaSize{800, 440};
  eng::RefPtr<eng::Array<CCIntVal>> betSteps;
  int32_t betPerLine = 1;
  int32_t lines = 20;
  int32_t totalBet = 20;
  int64_t countValue = 0;
  int64_t totalWin = 0;
  int64_t freeGamesWin = 0;
  int64_t countIncrement = 0;
  bool bonusPending = false;
  bool scatterPending = false;
  bool pickAndWinPending = false;
  bool jackpotReached = false;
  bool jackpotStep = false;
  bool hasJackpotBar = false;
  float blinkPeriod = 0;
  eng::Color4B reelColor{0, 0, 0, 80};
  int32_t effectKind = 2;
  bool criticalError = false;
  bool hasWildColumns = false;
  std::string wildColumns = "00000";
  bool hasWildSymbols = false;
  eng::RefPtr<eng::Array<CCIntVal>> wildCells;
  std::string wildExpandSeq = "-----";
  bool bigWinShown = false;
  eng::BitmapFontLabel* bigWinLabel = nullptr;
  int32_t minBet = 1;
  int32_t maxBet = 5000;
  int32_t maxLines = 20;
  eng::Menu* topMostMenu = nullptr;
  eng::MenuItem* stopButton = nullptr;
  std::string gameFolder;
  std::string title;
  int32_t gameRoomId = 0;
  int32_t reelMode = 0;
  SFX_FILES sfxFiles;

 protected:
  SlotScene() = default;
  // The first half of every bonus hand-over: the transition layer goes and input comes back.
  void beginBonusHandOver();
  // The second half: `bonus` is pushed; with none (its library not built, or its entry failed)
  // the bonus ends as failed and the machine stays idle and playable.
  void pushBonusScene(eng::Scene* bonus);
  // A bonus that will not be played: no win, no overlay, the scene idle with the input free.
  void endBonusAsFailed();

 private:
  // Named steps of the larger operations.
  bool buildMachine();
  void drawPictures(const std::string& jpg, const std::string& png);
  void drawButtons();
  void drawLabels();
  bool drawReels();
  void drawJackpotBar();
  void fillDefaultSounds();
  void buildBetSteps();
  void addObservers();
  void dispatchHandOver(const std::string& action, int value);
  void applySpinReply(const Json::Value& response, const SpinReply& reply);
  void applySpecials(const SpinReply& reply);
  void applyEffects(const SpinReply& reply);
  void continueChain(float delay);
  void scheduleTransition(const char* key, float delay, void (SlotScene::*step)(float));
  bool transitionScheduled() const;
  void addFlowerHolder(eng::Node* holder, float imageScale, const char* text, eng::Point textAt,
                       float textScale);
  void addFires(eng::Node* parent, int count, int particles);
  void countFrame();
  void setWinText(int64_t value);
  void setBigWinText();
  void swapBackgrounds(const std::string& jpg, const std::string& png);
  eng::Node* createScatterSpecialFeatureAction(CCLayerEx* panel, int64_t value, char prefix,
                                               const std::string& picture, const std::string& text);
  int rows() const { return reelMode == 0 ? 3 : 4; }
  // Removes the child with `tag` when there is one.
  void removeTagged(int tag);

  size_t shownWinLength = 0;
  eng::WeakRef<eng::Sprite> jackpotGlow;
  eng::WeakRef<eng::Node> levelUpPopup;
  eng::Point jackpotIconAt;
};

// Fills the scene registry's entries of the twelve slot scenes and, for the scenes the slot scene
// hands over to that no library has registered yet, stand-ins that log and come straight back.
// Call after the other libraries' registration so real entries win.
void registerSlotScenes();

// Bonus3PickScene: the bonus of game 5. Fifteen wrapped gifts, picked one at a time until one
// breaks; each pick asks the replayed "bonus.pick.spin", whose answer makes the gift a prize, a
// wheel gift (a popup wheel lands on the multiplier the answer names) or the break. A running
// total counts up in the win box after every pick. The answer that ends the game lists every
// gift's contents: the unpicked gifts are revealed one every half second, the result popup counts
// the total up, the rank badge follows, and "bonus.complete" settles the bonus before the scene
// pops itself with ("bonus", 1) and the total, or ("bonus", 0) on any failure (a pick answer that
// does not parse, has no result, an unknown type or a multiplier the wheel lacks shows the
// data-error popup first). Owns only its children. Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "eng.h"
#include "player/CCSlotBase.h"

class CCLayerEx;
class CCServerTask;
class WheelObject;

namespace eng {
class BitmapFontLabel;
class Menu;
class Sprite;
}  // namespace eng

class Bonus3PickScene : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kGifts = 15;
  static constexpr int kFirstGiftTag = 5000;
  static constexpr int kResultPopupTag = 21001;
  static constexpr const char* kPickTask = "bonus.pick.spin";
  static constexpr const char* kTitle = "Winter Gifts Bonus";
  static constexpr const char* kWheelStem = "game5/xmas_wheel";
  static constexpr const char* kValueFont = "spicy_rice_60.fnt";

  // A new scene holding a new gift pick (empty when the layer could not be built).
  static eng::Scene* scene();
  static Bonus3PickScene* create();
  ~Bonus3PickScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  const char* typeName() const override { return "Bonus3PickScene"; }

  bool loadGameCfg();
  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int position);
  void onSendPickCompleted(int status, CCServerTask* task);
  // False (nothing shown) when a wheel gift's multiplier is on no sector of the wheel.
  bool showSelectedBox(int position, const std::string& type, const std::string& value,
                       const std::string& total);
  void showSelectedBoxSub();
  // False when the wheel cannot be built or lacks the value.
  bool createSantaWheelPopup(int value);
  void onNotifyWheelFinish(eng::Ref* wheel);
  void onDismissSantaWheelPopup(float dt);
  void updateWin();
  void showBoxAnswers();
  void scheduleShowAnswer(float dt);
  void onShowAnswerCompleted(float dt);
  void showResult();
  void onShowBonusRank(float dt);
  void showResultCompleted();
  void sendCompleteBonus();
  void onCompleteBonus(int status, CCServerTask* task);
  void returnToGame(bool won);
  // Object: the "critical_error" text, read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);

  // max(1, (total - from) / 60): the count-up's step per frame.
  static int64_t countStepFor(int64_t from, int64_t total);
  // The text an answer entry shows: "x" and the value for "x", "-" for "-", else the value.
  static std::string answerText(const std::string& type, const std::string& value);
  // The gift button at `position`, or null.
  eng::Node* gift(int position) const;

  int pickLocked = 0;
  eng::Menu* giftMenu = nullptr;  // children
  eng::BitmapFontLabel* winLabel = nullptr;
  eng::Sprite* background = nullptr;
  int64_t shownWin = 0;
  int64_t targetWin = 0;
  int64_t countStep = 0;
  std::string totalWinText;
  CCLayerEx* wheelPopup = nullptr;  // a child while shown; cleared as it leaves
  WheelObject* popupWheel = nullptr;
  std::array<bool, kGifts> picked{};
  std::array<std::string, kGifts> answers;
  int revealIndex = -1;
  int revealCount = 0;
  int pickCount = 0;
  std::string pickSound;
  std::string rankText;
  int lastPickIndex = 0;
  int replyCount = 0;
  std::string bonusToken;
  std::string gameId;
  std::string gameRoomId;

 private:
  Bonus3PickScene() = default;
  void buildBoard();
  void addWinBox();
  void addGifts();
  eng::Sprite* contentPicture(const std::string& type, eng::Point where);
  void revealGift(int position, const std::string& text);
  void dataError();
  int revealsDue() const { return kGifts - pickCount; }

  bool boardBuilt = false;
  bool gameEnded = false;
  bool returned = false;
};

// Bonus5PickScene: the gift pick bonus of game 7. Fifteen rocking gifts in rows of 6, 5 and 4; each
// touch sends one replayed "bonus.pick.spin" whose answer opens the gift as credits, a broken gift,
// or a wheel gift whose popup wheel ("easter_wheel") lands on the reply's multiplier. The reply
// that ends the game lists all fifteen gifts: the unpicked ones are revealed a quarter second
// apart, a banner crosses the screen and the result panel counts the total up before the frame
// completes the bonus. Replies are validated before use: an unknown type, an empty pick result or
// an answer list that is not a list takes the data-error path. Engine thread only; owns only its
// children.
#pragma once

#include <array>
#include <string>

#include "bonus/BonusSceneFrame.h"

class WheelObject;

namespace eng {
class Menu;
class Sprite;
}  // namespace eng

class Bonus5PickScene : public BonusSceneFrame {
 public:
  static constexpr int kGifts = 15;
  static constexpr int kFirstGiftTag = 5000;
  static constexpr int kRowSizes[3] = {6, 5, 4};
  static constexpr const char* kPickTask = "bonus.pick.spin";
  static constexpr const char* kTitle = "Easter Egg Bonus";
  static constexpr float kRevealDelay = 5;
  static constexpr float kRevealInterval = 0.25f;
  static constexpr float kBannerDelay = 2;

  static eng::Scene* scene() { return sceneOf<Bonus5PickScene>(); }
  static Bonus5PickScene* create() { return createOf<Bonus5PickScene>(); }

  bool init() override;
  void onEnter() override;
  const char* typeName() const override { return "Bonus5PickScene"; }

  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int index);
  void onSendPickCompleted(int status, CCServerTask* task);
  void showSelectedBox(int n, const std::string& type, const std::string& value,
                       const std::string& total);
  void showSelectedBoxSub();
  void createWheelPopup(int v);
  void onNotifyWheelFinish(eng::Ref* object);
  void onDismissWheelPopup(float dt);
  void showBoxAnswers();
  void scheduleShowAnswer(float dt);
  void onShowAnswerCompleted(float dt);
  void showResult();

  // Gift n's place on the background before its random offset.
  static eng::Point giftPlace(int n);

  eng::Menu* boxMenu = nullptr;       // a child of the background
  eng::Sprite* background = nullptr;  // a child
  CCLayerEx* wheelPopup = nullptr;    // a child while shown
  WheelObject* wheel = nullptr;       // a child of the popup's picture
  std::array<bool, kGifts> boxOpened{};
  std::array<std::string, kGifts> boxAnswers{};
  int revealIndex = -1;
  int openedCount = 0;
  std::string pickSound;
  int pickReplyCount = 0;
  int revealCount = 0;

 protected:
  friend class BonusSceneFrame;
  Bonus5PickScene();

 private:
  eng::Node* gift(int n) const;
  void addGifts();
  eng::Node* prizePicture(const std::string& type, const std::string& value);
  void dropWheelPopup();
  void addRevealed(int n, const std::string& answer);
  int revealsDue() const { return kGifts - openedCount; }
};

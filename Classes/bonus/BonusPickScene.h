// BonusPickScene: the first half of the bonus of games 1 to 3. Twelve envelopes, of which the
// player opens as many as the bonus session allows; each replayed "bonus.pick" reply names the
// colour of a diamond that flies to its panel and becomes one pointer of that colour's wheel. After
// the last pick the unopened envelopes are revealed from the last reply's "answer", and the scene
// replaces itself with the three-wheel scene, handing it the three counts. A data error on a pick
// pops it with the next action ("bonus", 0). Reads the bonus session; owns only its children.
// Engine thread only.
#pragma once

#include <array>
#include <string>

#include "bonus/BonusFlow.h"
#include "eng.h"

class CCServerTask;

namespace eng {
class BitmapFontLabel;
class Menu;
class Sprite;
}  // namespace eng

class BonusPickScene : public eng::Layer {
 public:
  static constexpr int kEnvelopes = 12;
  static constexpr int kFirstEnvelopeTag = 5000;
  static constexpr int kHeaderTag = 1101;
  static constexpr int kFirstCountLabelTag = 1001;  // blue, red, yellow
  static constexpr const char* kPickTask = "bonus.pick";
  static constexpr const char* kDataErrorText = bonusflow::kDataErrorText;

  // A new scene holding a new pick scene (empty when the layer could not be built).
  static eng::Scene* scene();
  static BonusPickScene* create();
  ~BonusPickScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  const char* typeName() const override { return "BonusPickScene"; }

  bool loadGameCfg();
  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int idx);
  void onSendPickCompleted(int status, CCServerTask* task);
  void showSelectedBox(const std::string& idxText, const std::string& letter);
  void onDiamondMovedEnded(eng::Node* diamond);
  void onEmitterMovedEnded(eng::Node* particles);
  void showBoxAnswers();
  void scheduleShowAnswer(float dt);
  void onShowAnswerCompleted(float dt);
  // 0 "-", 1 "1 Pointer", 2 and 3 "<n> Pointers", else "".
  static std::string getPanelText(int n);
  // Object: the "critical_error" text, read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);

  // 0 blue, 1 red, 2 yellow for "B", "R", "Y"; -1 for anything else.
  static int colourIndex(char letter);

  int pickInFlight = 0;
  eng::Menu* envelopeMenu = nullptr;  // children
  eng::BitmapFontLabel* picksLeftLabel = nullptr;
  int picksMade = 0;
  std::array<int, 3> diamondCounts{};
  std::array<bool, kEnvelopes> picked{};
  std::string answerLetters;  // the colours of all twelve envelopes, from the last pick's reply
  int lastRevealed = -1;
  int revealCount = 0;
  std::array<eng::Sprite*, 3> colourPanels{};
  std::string bonusToken;
  std::string gameId;
  std::string gameRoomId;
  int selectQuota = 0;
  int currentIdx = 0;

 private:
  BonusPickScene() = default;
  void addPanels();
  void addEnvelopes();
  void showDataError();
  void leaveAsFailed();
  int revealsDue() const { return kEnvelopes - selectQuota; }
};

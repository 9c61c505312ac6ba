// Bonus12PickScene: the prize board bonus of game 12, on the gem board of game 10. Each level's
// text is a free-games prize (spins, multiplier, wild symbols) drawn on a roll beside its panel.
// The ending reply's free-games session is stored (its "bonusResult" overriding the counts), a
// summary of the free games won is shown, and the scene hands over "bonus" 2 without
// "bonus.complete"; a session the free-games manager refused returns as a failed bonus instead.
// Engine thread only; owns only its children.
#pragma once

#include <string>

#include "bonus/GemBoardScene.h"

class Bonus12PickScene : public GemBoardScene {
 public:
  static constexpr const char* kFont = "dalek_text_50.fnt";

  static eng::Scene* scene() { return sceneOf<Bonus12PickScene>(); }
  static Bonus12PickScene* create() { return createOf<Bonus12PickScene>(); }
  const char* typeName() const override { return "Bonus12PickScene"; }

  // A prize "<spins><c><multiplier><c><wild symbols>": any one character separates, a number
  // that cannot be read is 0 and the values are 0 before reading. Always true.
  static bool parseDelimitedValues(const std::string& text, int& spins, int& multiplier,
                                   int& wilds);
  void drawSelectedGift(eng::Node* roll, const std::string& prize);
  void drawSelectedGiftSub(eng::Node* roll, const std::string& picture, eng::Point picturePlace,
                           const std::string& text, eng::Point textPlace);
  void parseBonusResult(const Json::Value& bonusResult);
  void showResult() override;

 protected:
  friend class BonusSceneFrame;
  Bonus12PickScene();

  const char* boxPicture() const override { return "mushroom1.png"; }
  float boxScale() const override { return 0.38f; }
  void decorateLevel(int level, eng::Sprite* panel) override;
  std::vector<const char*> revealPictures() const override {
    return {"bonus-pick-backlight.png", "popup_frame.png", "bonus_text_result_title.png"};
  }
  void revealBox(eng::Node* box, eng::Sprite* symbol, int level, const std::string& value) override;
  void readGameEnd(const Json::Value& pickResult) override;
};

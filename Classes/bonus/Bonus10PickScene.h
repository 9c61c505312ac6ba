// Bonus10PickScene: the gem board bonus of game 10. Boxes hold gems of five levels whose panels
// show the server's level texts; the first level with three lit lamps wins, level 5 the jackpot
// ("JP" on its symbols, the jackpot sound and a longer wait). The result panel shows the total win
// as received, then the frame completes the bonus with "bonus.complete" and hands over "bonus" 1.
// Engine thread only; owns only its children.
#pragma once

#include <string>

#include "bonus/GemBoardScene.h"

class Bonus10PickScene : public GemBoardScene {
 public:
  static constexpr const char* kJackpotText = "JP";

  static eng::Scene* scene() { return sceneOf<Bonus10PickScene>(); }
  static Bonus10PickScene* create() { return createOf<Bonus10PickScene>(); }
  const char* typeName() const override { return "Bonus10PickScene"; }

  void showResult() override;

 protected:
  friend class BonusSceneFrame;
  Bonus10PickScene();

  const char* boxPicture() const override { return "box.png"; }
  float boxScale() const override { return 1; }
  void addBoardExtras() override;
  std::vector<const char*> revealPictures() const override { return {"frame.png"}; }
  void decorateLevel(int level, eng::Sprite* panel) override;
  void revealBox(eng::Node* box, eng::Sprite* symbol, int level, const std::string& value) override;
};

// ScratchPopup: the scratch card of the daily lotto. The reward the server chose
// (DailyBonusManager's rewardType, rewardValue and rewardDescription) is drawn on the card,
// flattened into one picture, and shows only through a mask that every rub of the finger opens
// further (50-point squares stamped into the mask's alpha). Once the nine checkpoints of the card
// have been rubbed the reward is presented for 4 s; then "daily_lotto_completed" is posted (object:
// the popup, still alive) and the popup removes itself. A reward value is drawn only in its
// expected form ("all" or a decimal room for an unlock, a decimal number for experience and win
// boosters); anything else shows no icon. Sends no request. Owns its children, its answer picture,
// its mask and its render texture, all released when it leaves the stage. Engine thread only.
#pragma once

#include <vector>

#include "foundation/CCLayerEx.h"

namespace eng {
class RenderTexture;
class Sprite;
}  // namespace eng

class ScratchPopup : public CCLayerEx {
 public:
  static constexpr int kRevealedTag = 6001;
  static constexpr float kBrushSize = 50;
  static constexpr int kCheckpointCount = 9;
  static constexpr const char* kCompletedNotice = "daily_lotto_completed";
  static constexpr const char* kDescriptionFont = "rockwell_text_40.fnt";

  // Not attached: the lobby adds it at depth 10; it sizes and places itself (1280x720 at (0, 0)).
  static ScratchPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~ScratchPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  void onTouchMoved(eng::Touch* touch, eng::Event* event) override;

  // Removes the first checkpoint inside the brush square at `origin` (card coordinates, edges
  // included), at most one; true when none is left.
  bool completionTest(eng::Point origin);
  // Stamps the pending brush squares into the mask, all in one pass.
  void updateMask();
  // The answer seen through the mask, drawn into the popup's one render texture.
  eng::Sprite* maskedSpriteWithSprite(eng::Sprite* answer, eng::Sprite* mask, float dx, float dy);
  // The sprite with its children as one picture (a new sprite, autoreleased).
  static eng::Sprite* flattenSprite(eng::Sprite* sprite);
  void constructScratchCardAnswer();
  // The reward's pictures on `node`, centred on its width; none for a reward not in its form.
  static void constructScratchCardAnswerIcon(eng::Node* node);
  void showRewardAnimation();
  // Posts "daily_lotto_completed", then removes the popup; only the first call does anything.
  void onShowRewardCompleted();

  bool isScratchCompleted() const { return scratchCompleted; }
  const std::vector<eng::Point>& getCheckpoints() const { return checkpoints; }
  eng::Point getCardOrigin() const;  // the card's lower-left corner in the popup
  eng::Size getCardSize() const { return cardSize; }
  eng::Sprite* getMask() const { return mask.get(); }
  const char* typeName() const override { return "ScratchPopup"; }

  ScratchPopup() = default;

 private:
  void resetCheckpoints();
  eng::RenderTexture* cardTexture() const;

  bool scratchCompleted = false;
  std::vector<eng::Point> pending;
  std::vector<eng::Point> checkpoints;
  eng::RefPtr<eng::RenderTexture> maskTexture;
  eng::RefPtr<eng::Sprite> answer;
  eng::Point cardPosition{644, 272};
  eng::Size cardSize;
  eng::RefPtr<eng::Sprite> mask;
  bool completed = false;
};

/*
 * Fills in the parts of the shared gem board that look different in this bonus: the jackpot text
 * on the board, the corner texts of the level panels, the opening of a picked box and the result
 * panel. Corner texts go through addCornerText, which takes its place from the size of the node it
 * is given. A reveal ends in onShowSymbolCompleted two seconds after it starts, with or without a
 * symbol, so the board is told in both cases.
 */
#include "bonus/Bonus10PickScene.h"

#include "bonus/BonusFlow.h"
#include "foundation/CCLayerEx.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{"Bonus10PickScene",
                            {bonusflow::kGameInfoTask, GemBoardScene::kPickTask, nullptr},
                            GemBoardScene::kTitle,
                            2,
                            {1035, 470},
                            true,
                            1};

constexpr const char* kTextFont = "rockwell_text_60.fnt";
constexpr eng::Color3B kYellow{255, 255, 0};

// A yellow text at 0.6 scale whose bottom-right corner sits on the node's bottom-right corner.
void addCornerText(eng::Node* node, const std::string& text) {
  if (!node) return;
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kTextFont);
  if (!label) return;
  label->setColor(kYellow);
  label->setScale(0.6f);
  label->setAnchorPoint(eng::Point{1, 0});
  label->setPosition(node->getContentSize().width, 0);
  node->addChild(label);
}

}  // namespace

Bonus10PickScene::Bonus10PickScene() : GemBoardScene(kFrame) {}

void Bonus10PickScene::addBoardExtras() {
  // The text is taken once and the label is not kept, so a jackpot that changes later does not
  // show here.
  eng::BitmapFontLabel* jackpot =
      eng::BitmapFontLabel::create(BonusManager::sharedBonusManager()->jackpot, kTextFont);
  if (!jackpot) return;
  jackpot->setPosition(1134, 626);
  jackpot->setScale(0.5f);
  addChild(jackpot);
}

void Bonus10PickScene::decorateLevel(int level, eng::Sprite* panel) {
  // level indexes the texts directly, with no check here; callers must pass one that levelTexts
  // holds.
  addCornerText(panel, levelTexts[static_cast<size_t>(level)]);
}

void Bonus10PickScene::revealBox(eng::Node* box, eng::Sprite* symbol, int level,
                                 const std::string& value) {
  if (box)
    box->runAction(eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 1.1f),
                                             eng::ScaleTo::create(0.5f, 0.01f)));
  if (!symbol) {
    // Without its picture the spark still leaves on the symbol's clock.
    scheduleOnce([this, level](float) { onShowSymbolCompleted(nullptr, level); },
                 "Bonus10PickScene.spark" + std::to_string(picksMade), 2);
    return;
  }
  // The box has shrunk away after 0.7 s; the symbol waits 1 s, grows for 0.5 s and holds for 0.5
  // s, which adds up to the 2 s of the timer above.
  symbol->setScale(0.01f);
  addCornerText(symbol, level == kLevels ? kJackpotText : value);
  symbol->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::ScaleTo::create(0.5f, 1), eng::DelayTime::create(0.5f),
      eng::CallFuncN::create(
          [this, level](eng::Node* node) { onShowSymbolCompleted(node, level); })));
}

void Bonus10PickScene::showResult() {
  CCLayerEx* panel = makeResultPanel(kResultDepth, eng::Size{1280, 720});
  if (panel) {
    if (eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("frame.png"))) {
      frame->setPosition(640, 360);
      frame->setScale(0.9f);
      panel->addChild(frame);
    }
    if (eng::BitmapFontLabel* total = eng::BitmapFontLabel::create(totalWin, "stencil.fnt")) {
      total->setColor(kYellow);
      total->setScale(1.75f);
      total->setPosition(640, 260);
      panel->addChild(total);
    }
  }
  // Called for a null panel too, so it has to stay outside the check above.
  startResultPanel(panel, 0, nullptr);
}

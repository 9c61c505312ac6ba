#include "bonus/Bonus12PickScene.h"

#include <climits>
#include <cstdlib>

#include "bonus/BonusFlow.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const BonusFrameSpec kFrame{"Bonus12PickScene",
                            {bonusflow::kGameInfoTask, GemBoardScene::kPickTask, nullptr},
                            GemBoardScene::kTitle,
                            -1,
                            {0, 0},
                            false,
                            2};

constexpr float kRowStep = 50;
constexpr float kSummaryStep = 65;

// One decimal integer at `at` (leading blanks and a sign allowed, out-of-range values clamped);
// `at` moves past it. 0 when there is none.
int readNumber(const char*& at) {
  char* end = nullptr;
  const long value = std::strtol(at, &end, 10);
  if (end == at) return 0;
  at = end;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

Bonus12PickScene::Bonus12PickScene() : GemBoardScene(kFrame) {}

bool Bonus12PickScene::parseDelimitedValues(const std::string& text, int& spins, int& multiplier,
                                            int& wilds) {
  spins = multiplier = wilds = 0;
  const char* at = text.c_str();
  int* values[3] = {&spins, &multiplier, &wilds};
  for (int i = 0; i < 3; ++i) {
    const char* before = at;
    *values[i] = readNumber(at);
    if (at == before || *at == '\0') break;  // nothing more can be read
    ++at;                                    // the separator, any one character
  }
  return true;
}

void Bonus12PickScene::decorateLevel(int level, eng::Sprite* /*panel*/) {
  eng::Sprite* roll = eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_roll.png"));
  if (!roll) return;
  roll->setPosition(1070, panelPlace(level).y);
  roll->setScale(0.7f);
  addChild(roll);
  drawSelectedGift(roll, levelTexts[static_cast<size_t>(level)]);
}

void Bonus12PickScene::drawSelectedGift(eng::Node* roll, const std::string& prize) {
  int spins = 0;
  int multiplier = 0;
  int wilds = 0;
  parseDelimitedValues(prize, spins, multiplier, wilds);
  float height = 100;
  if (spins > 0) {
    drawSelectedGiftSub(roll, "bonus_rolltext_spin.png", {0, height}, std::to_string(spins),
                        {100, height});
    height = 50;
  }
  if (wilds > 0) {
    drawSelectedGiftSub(roll, "bonus_rolltext_wildsym.png", {0, height}, std::to_string(wilds),
                        {100, height});
    height -= kRowStep;
  }
  if (multiplier > 0)
    drawSelectedGiftSub(roll, "bonus_rolltext_multi.png", {0, height},
                        "x" + std::to_string(multiplier), {100, height});
}

void Bonus12PickScene::drawSelectedGiftSub(eng::Node* roll, const std::string& picture,
                                           eng::Point picturePlace, const std::string& text,
                                           eng::Point textPlace) {
  if (!roll) return;
  if (eng::Sprite* caption = eng::Sprite::create(account->getCurrGameRoomImagePath(picture))) {
    caption->setAnchorPoint(eng::Point{0, 0.5f});
    caption->setPosition(picturePlace);
    roll->addChild(caption);
  }
  if (eng::BitmapFontLabel* number =
          eng::BitmapFontLabel::create(text, kFont, 80, eng::TextAlign::Center)) {
    number->setAnchorPoint(eng::Point{0, 0.5f});
    number->setPosition(textPlace);
    roll->addChild(number);
  }
}

void Bonus12PickScene::revealBox(eng::Node* box, eng::Sprite* symbol, int level,
                                 const std::string& /*value*/) {
  const eng::Point place = box ? box->getPosition() : eng::Point{};
  if (eng::Sprite* glow =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus-pick-backlight.png"))) {
    glow->setPosition(place);
    glow->setOpacity(0);
    addChild(glow, 2);
    glow->runAction(eng::Sequence::createWith(eng::FadeIn::create(1), eng::DelayTime::create(0.25f),
                                              eng::FadeOut::create(0.5f)));
  }
  if (box)
    box->runAction(
        eng::Sequence::createWith(eng::DelayTime::create(1.25f), eng::FadeOut::create(0.5f)));
  if (!symbol) {
    scheduleOnce([this, level](float) { onShowSymbolCompleted(nullptr, level); },
                 "Bonus12PickScene.spark" + std::to_string(picksMade), 2.25f);
    return;
  }
  symbol->setOpacity(0);
  symbol->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1.25f), eng::FadeIn::create(0.5f), eng::DelayTime::create(0.5f),
      eng::CallFuncN::create(
          [this, level](eng::Node* node) { onShowSymbolCompleted(node, level); })));
}

void Bonus12PickScene::readGameEnd(const Json::Value& pickResult) {
  // The counts of a refused session are not written over a session held from before.
  if (!saveFreeGames(JsonReader::member(pickResult, "scatter"))) return;
  const Json::Value& result = JsonReader::member(pickResult, "bonusResult");
  if (!JsonReader::isEmpty(result)) parseBonusResult(result);
}

void Bonus12PickScene::parseBonusResult(const Json::Value& bonusResult) {
  ScatterManager* scatter = ScatterManager::sharedScatterManager();
  scatter->gamesRewarded = JsonReader::integer(bonusResult, "spin");
  scatter->gamesExCredit = JsonReader::int64(bonusResult, "credit");
  scatter->gamesExColumn = JsonReader::integer(bonusResult, "column");
  scatter->gamesExSymbol = JsonReader::integer(bonusResult, "symbol");
  scatter->gamesExMulti = JsonReader::integer(bonusResult, "multi");
}

void Bonus12PickScene::showResult() {
  if (!freeGamesSaved) {
    // Nothing was won that could be played: no summary of a session held from before.
    returnToGame(false);
    return;
  }
  if (CCLayerEx* dimmer = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 200}, -10)) {
    dimmer->setPosition(0, 0);
    addChild(dimmer, kResultDepth);
  }
  eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("popup_frame.png"));
  if (frame) {
    frame->setPosition(640, 360);
    frame->setScale(1, 0.1f);
    addChild(frame, kResultDepth);
  }
  CCLayerEx* cover = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -100);
  if (cover) {
    cover->setPosition(0, 0);
    addChild(cover, kCoverDepth);
  }
  if (frame) {
    if (eng::Sprite* title =
            eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_text_result_title.png"))) {
      title->setPosition(391, 400);
      frame->addChild(title);
    }
    const ScatterManager* scatter = ScatterManager::sharedScatterManager();
    float height = 400;
    const struct {
      const char* caption;
      int64_t value;
      bool shown;
    } rows[] = {{"Free Spins", scatter->gamesRewarded, scatter->gamesRewarded >= 0},
                {"Wild Symbol", scatter->gamesExSymbol, scatter->gamesExSymbol > 0},
                {"Winnings", scatter->gamesExMulti, scatter->gamesExMulti > 1}};
    for (const auto& row : rows) {
      if (!row.shown) continue;
      height -= kSummaryStep;
      addSummaryRow(frame, row.caption, row.value, height);
    }
  }
  eng::FiniteTimeAction* fadeCover =
      cover ? static_cast<eng::FiniteTimeAction*>(
                  eng::TargetedAction::create(cover, eng::FadeTo::create(kSummaryFade, 255)))
            : eng::DelayTime::create(kSummaryFade);
  runAction(eng::Sequence::createWith(
      eng::DelayTime::create(kSummaryGrow + kSummaryHold),
      eng::Spawn::createWith(CCFadeMusic::create(kSummaryFade, 0, true), fadeCover),
      eng::CallFunc::create([this] { showResultCompleted(); })));
  if (frame) frame->runAction(eng::ScaleTo::create(kSummaryGrow, 1));
}

void Bonus12PickScene::addSummaryRow(eng::Node* frame, const char* caption, int64_t value,
                                     float height) {
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(caption, kFont)) {
    label->setAnchorPoint(eng::Point{0, 0.5f});
    label->setPosition(100, height);
    frame->addChild(label);
  }
  if (CCRunningLabelBMFont* count = CCRunningLabelBMFont::create("", kFont, false, 0, value, 2)) {
    count->setColor(eng::Color3B{255, 255, 0});
    count->setPosition(650, height);
    frame->addChild(count);
    count->start();
  }
}

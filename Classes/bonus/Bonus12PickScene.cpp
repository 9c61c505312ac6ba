/*
 * Shows the gem board's prizes as rows of pictures and numbers on rolls and, at the end, a
 * free-games summary. A level's text is split by parseDelimitedValues into spins, multiplier and
 * wilds, and drawSelectedGift turns the counts above zero into rows. revealBox opens a picked box
 * on a fixed clock and reports to onShowSymbolCompleted. readGameEnd has to save the free-games
 * session before it applies the bonus result, and showResult takes its rows from freeGamesRows.
 */
#include "bonus/Bonus12PickScene.h"

#include <climits>
#include <cstdlib>

#include "bonus/BonusFlow.h"
#include "foundation/JsonReader.h"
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

// One decimal integer at `at` (leading blanks and a sign allowed, out-of-range values clamped);
// `at` moves past it. 0 when there is none.
int readNumber(const char*& at) {
  char* end = nullptr;
  const long value = std::strtol(at, &end, 10);
  // strtol leaves end at the start when it finds no digits; at then stays put, which is how the
  // caller sees that nothing was read.
  if (end == at) return 0;
  at = end;
  // Needed where long is wider than int; where both have the same range, strtol itself has already
  // clamped.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

Bonus12PickScene::Bonus12PickScene() : GemBoardScene(kFrame) {}

bool Bonus12PickScene::parseDelimitedValues(const std::string& text, int& spins, int& multiplier,
                                            int& wilds) {
  // "10|2|1" gives 10 spins, multiplier 2 and 1 wild; "10" leaves the other two at 0, and so does
  // "10||3", since the missing second number ends the reading. The result is true in each case.
  spins = multiplier = wilds = 0;
  const char* at = text.c_str();
  int* values[3] = {&spins, &multiplier, &wilds};
  for (int i = 0; i < 3; ++i) {
    const char* before = at;
    *values[i] = readNumber(at);
    // Testing for the end here keeps the step below from moving past the terminator.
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
  // A child of the scene, not of the panel; only its height follows the panel's place.
  addChild(roll);
  drawSelectedGift(roll, levelTexts[static_cast<size_t>(level)]);
}

void Bonus12PickScene::drawSelectedGift(eng::Node* roll, const std::string& prize) {
  int spins = 0;
  int multiplier = 0;
  int wilds = 0;
  parseDelimitedValues(prize, spins, multiplier, wilds);
  // Rows close up over missing prizes, in the order spins, wilds, multiplier, which is not the
  // text's order. All three together sit at 100, 50 and 0; without spins the wilds take 100 and
  // the multiplier 50.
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
  // The timer matches the symbol's steps below: 1.25 + 0.5 + 0.5 = 2.25 s. The symbol fades in
  // while the box fades out, both from 1.25 to 1.75 s.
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
  applyBonusResult(bonusResult, true);
}

void Bonus12PickScene::showResult() { showFreeGamesSummary(freeGamesRows()); }

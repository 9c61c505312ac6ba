/*
 * Shows a set of bonus numbers one after another and then closes itself without input. onEnter
 * reads DailyBonusManager, makes the hidden lines in reveal order through addTextLine, and starts
 * revealChain on the first. Each link of that chain waits, shows its line, starts its count and
 * hands over to the next line; the last one ends in onShowDailyBonusCompleted. The chain finds its
 * lines by index, so the list must be complete before it is built.
 */
#include "lobby/DailyBonusCollectPopup.h"

#include <cinttypes>
#include <cstdlib>

#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/DailyBonusManager.h"
#include "render/Sprite.h"

namespace {

constexpr float kLineDelay = 2;
constexpr float kEndDelay = 4;  // after the total appears, in two waits of 2 s
constexpr float kCountTime = 1;

// Reads the leading number of the text; text without one counts as 0.
int64_t valueOf(const std::string& text) { return std::atoll(text.c_str()); }

}  // namespace

DailyBonusCollectPopup* DailyBonusCollectPopup::create(eng::Node* parent, const eng::Color4B& color,
                                                       int touchPriority) {
  return createAs<DailyBonusCollectPopup>(parent, color, touchPriority);
}

DailyBonusCollectPopup::~DailyBonusCollectPopup() = default;

bool DailyBonusCollectPopup::init(int priority) { return CCLayerEx::init(priority); }

void DailyBonusCollectPopup::onEnter() {
  CCLayerEx::onEnter();
  if (eng::Sprite* background = eng::Sprite::create("daily_bonus_collect.png")) {
    background->setAnchorPoint(eng::Point{0, 0});
    background->setPosition(0, 0);
    addChild(background);
  }
  const DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  const int64_t total = valueOf(daily->friendBonusTotal) + valueOf(daily->collectCredit);
  const struct {
    std::string value;
    eng::Point position;
    float scale;
  } table[kLineCount] = {
      {daily->collectCredit, {636, 531}, 1},
      {daily->each, {621, 441}, 1},
      {daily->cnt, {820, 441}, 1},
      {daily->extra, {636, 351}, 1},
      {eng::formatString("%" PRId64, total), {847, 240}, 1.5f},
  };
  lines.clear();
  for (const auto& line : table)
    addTextLine(lines, this, kFont, line.value, line.scale, line.position, nullptr);
  // A line that could not be made is absent from the list, so the sizes are compared before the
  // chain relies on positions.
  if (lines.size() == kLineCount) lines.front()->runAction(revealChain(0));
}

void DailyBonusCollectPopup::onExit() { CCLayerEx::onExit(); }

void DailyBonusCollectPopup::menuClickCallback(eng::Ref* sender) {
  CCLayerEx::menuClickCallback(sender);
}

CCRunningLabelBMFont* DailyBonusCollectPopup::addTextLine(std::vector<CCRunningLabelBMFont*>& out,
                                                          eng::Node* layer, const std::string& font,
                                                          const std::string& value, float scale,
                                                          eng::Point position, void* userData) {
  CCRunningLabelBMFont* line = CCRunningLabelBMFont::create(value, font, true);
  if (!line) return nullptr;  // the font did not load (logged)
  // The range is set here; the count itself is started later, in revealChain.
  line->setRange(0, valueOf(value), kCountTime);
  line->setAnchorPoint(eng::Point{0.5f, 0.5f});
  line->setPosition(position);
  line->setScale(scale);
  line->setVisible(false);
  line->setUserData(userData);
  layer->addChild(line);
  out.push_back(line);
  return line;
}

// The actions of line `index` and, through a targeted action, of every line after it.
eng::FiniteTimeAction* DailyBonusCollectPopup::revealChain(size_t index) {
  // Builds from the given line to the last by recursion, so index must be below lines.size(). With
  // 2 s before each show, the five lines appear at 2, 4, 6, 8 and 10 s.
  CCRunningLabelBMFont* line = lines[index];
  const bool last = index + 1 == lines.size();
  auto count = eng::CallFunc::create([line, last] {
    if (!last && line->getTo() == 0) return;  // nothing to count: no count, no sound
    line->start();
    playBumpSound();
  });
  if (last) {
    return eng::Sequence::createWith(
        eng::DelayTime::create(kLineDelay), eng::Show::create(), count,
        eng::DelayTime::create(kEndDelay / 2), eng::DelayTime::create(kEndDelay / 2),
        eng::CallFunc::create([this] { onShowDailyBonusCompleted(); }));
  }
  // The whole chain runs on the first line; the targeted action makes its inner steps act on the
  // next line instead.
  return eng::Sequence::createWith(
      eng::DelayTime::create(kLineDelay), eng::Show::create(), count,
      eng::TargetedAction::create(lines[index + 1], revealChain(index + 1)));
}

void DailyBonusCollectPopup::onShowDailyBonusCompleted() {
  if (completed) return;
  // Set before the removal and the notice, so a call made from either one returns at once.
  completed = true;
  // Removal may drop the last reference to the popup; this one keeps it alive until the notice is
  // posted.
  eng::RefPtr<DailyBonusCollectPopup> keep(this);
  removeFromParent();
  eng::NotificationCenter::shared()->post(kCompletedNotice);
}

void DailyBonusCollectPopup::playBumpSound() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/coins.mp3");
}

/*
 * Builds the server requests of a bonus round, reads its closing reply and carries the outcome
 * back to the scene below. A scene takes a task from sessionTask or pickTask, hands it to the
 * server client itself and gets the answer in its own handler. readCompleteReply yields the total
 * as text, the form in which takeSnapshot and handBack take it. sessionTask reads the round's
 * identifiers from the shared BonusManager at the moment of the call, while pickTask relies on
 * those its caller passes in. addTextLine and revealLines work as a pair over a vector the caller
 * owns: one fills it, the other walks it.
 */
#include "bonus/BonusFlow.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/CCLayerEx.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/CCSlotBase.h"
#include "player/GameRoomObject.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace bonusflow {

CCServerTask* sessionTask(eng::Node* target, const char* name, const char* script, int retries,
                          ServerTaskHandler handler, bool replay) {
  const BonusManager* bonus = BonusManager::sharedBonusManager();
  CCServerTask* task = CCServerTask::create();
  task->taskName = name;
  task->urlPath = "game" + bonus->gameRoomId + "/" + script;
  // The token is percent-encoded so that a reserved character such as "&" or "+" in it cannot
  // split or change the parameters. getBonusPara() is appended as it comes, so it has to be a
  // ready-made parameter string.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
                 "&" + bonus->getBonusPara();
  task->responseMode = 1;
  task->isReplay = replay;
  task->setRetryPolicy(retries, true, target);
  task->setTarget(target, handler);
  return task;
}

CCServerTask* pickTask(eng::Node* target, const char* name, const std::string& gameRoomId,
                       const std::string& bonusToken, const std::string& gameId, int idx,
                       ServerTaskHandler handler) {
  CCServerTask* task = CCServerTask::create();
  task->taskName = name;
  task->urlPath = "game" + gameRoomId + "/bonus.pick.php";
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
                 "&bonusToken=" + eng::percentEncode(bonusToken) +
                 "&gameId=" + eng::percentEncode(gameId) + "&idx=" + decimal(idx);
  task->responseMode = 1;
  task->isReplay = true;
  task->setRetryPolicy(1, true, target);
  task->setTarget(target, handler);
  return task;
}

bool readCompleteReply(const CCServerTask& task, const char* who, std::string& totalWinText) {
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task.responseText, reply, errors)) {
    eng::log("%s - %s", who, errors.c_str());
    return false;
  }
  // The status is compared as text. Both failure exits come before the first write, so a false
  // result leaves the caller's total and the account balance as they were.
  if (JsonReader::text(reply, "status") != "1") return false;
  const Json::Value& response = JsonReader::member(reply, "response");
  const std::string total = JsonReader::text(response, "totalWin");
  if (!total.empty()) totalWinText = total;
  AccountManager::sharedAccountManager()->updateAccountBalance(
      JsonReader::text(response, "balance"));
  return true;
}

void takeSnapshot(CCSlotBase& base, const std::string& totalWinText, const std::string& rankText,
                  const char* title) {
  const BonusManager* bonus = BonusManager::sharedBonusManager();
  const GameRoomObject* room =
      AccountManager::sharedAccountManager()->getGameRoomInfo(std::atoi(bonus->gameRoomId.c_str()));
  if (!room) return;
  // Both factors are 64-bit, so the product is not cut to int: a bonusBet of "5" on "20" lines
  // gives 100. atoll reads text without leading digits as 0, which makes the bet 0.
  const int64_t totalBet = std::atoll(bonus->bonusBet.c_str()) * std::atoll(room->lines.c_str());
  base.momentTakeSnapShot(totalBet, std::atoll(totalWinText.c_str()), rankText, bonus->gameRoomId,
                          bonus->gameId, title);
}

void showDataError(eng::Node* layer, const char* task) {
  MessagePopup::sharedMessagePopup()->showErrorMessagePopupWithReturn(layer, task, kDataErrorText);
}

bool isOwnCriticalError(const eng::Ref* object, std::initializer_list<const char*> names) {
  const std::string text = eng::notifyText(object);
  // Without a "|" find returns npos and substr keeps the whole text, so a bare task name matches
  // too. The comparison is exact: "bonus.pick|x" matches "bonus.pick", but "bonus.picks|x" does
  // not.
  const std::string name = text.substr(0, text.find('|'));
  for (const char* own : names)
    if (name == own) return true;
  return false;
}

void handBack(bool won, const std::string& totalWinText, bool stopMusic, int wonAction) {
  if (stopMusic) SimpleAudioEngineEx::sharedEngine()->stopBackgroundMusic();
  // The next action and the result are stored before popScene, so they are already in place when
  // the scene below takes over. On a loss both `totalWinText` and `wonAction` are ignored.
  AccountManager::sharedAccountManager()->requestNextAction("bonus", won ? wonAction : 0);
  BonusManager::sharedBonusManager()->bonusResult = won ? totalWinText : "0";
  eng::Director::shared()->popScene();
}

CCLayerEx* addStartLayer(eng::Node* owner, eng::Ref* target, eng::MenuHandler handler, int layerTag,
                         int buttonTag) {
  CCLayerEx* start = CCLayerEx::create(owner, eng::Color4B{128, 128, 128, 128}, -10);
  if (!start) return nullptr;
  start->setTag(layerTag);
  owner->addChild(start, 100);
  const eng::Size s = start->getContentSize();
  const eng::Point centre{s.width / 2, s.height / 2};
  if (eng::Sprite* border = eng::Sprite::create("wheel_button_border.png")) {
    border->setPosition(centre);
    border->setScale(0.8f);
    start->addChild(border);
  }
  if (eng::Sprite* turning = eng::Sprite::create("wheel_button.png")) {
    turning->setPosition(centre);
    turning->setScale(0.8f);
    start->addChild(turning);
    turning->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 360)));
  }
  if (eng::MenuItemImage* button =
          eng::MenuItemImage::create("wheel_button_text.png", "wheel_button_text.png",
                                     "wheel_button_text.png", target, handler)) {
    button->setPosition(centre);
    button->setScale(0.8f);
    button->setTag(buttonTag);
    if (eng::Menu* menu = start->getMenu()) menu->addChild(button);
    // ScaleBy is relative to the current scale, and its reverse divides by the same factor. The
    // button therefore swings from 0.8 to 0.88 and back in one second, without drifting as the
    // pair repeats.
    eng::ScaleBy* pulse = eng::ScaleBy::create(0.5f, 1.1f);
    button->runAction(eng::RepeatForever::create(
        eng::Sequence::createWith(pulse, static_cast<eng::FiniteTimeAction*>(pulse->reverse()))));
  }
  return start;
}

eng::BitmapFontLabel* addTextLine(std::vector<eng::BitmapFontLabel*>& lines, eng::Node* layer,
                                  const std::string& font, const std::string& text, float scale,
                                  eng::Point point, eng::Point anchor, int kind) {
  eng::BitmapFontLabel* line = eng::BitmapFontLabel::create(text, font);
  // A line that could not be made is not pushed, so `lines` holds no null from here and
  // revealLines can use its entries unchecked. The order of the calls is the order of the reveal.
  if (!line) return nullptr;
  line->setAnchorPoint(anchor);
  line->setPosition(point);
  if (font == "rockwell_text.fnt")
    line->setScale(scale, 1.2f * scale);
  else
    line->setScale(scale);
  line->setVisible(false);
  line->setTag(kind);
  layer->addChild(line);
  lines.push_back(line);
  return line;
}

void revealLines(const std::vector<eng::BitmapFontLabel*>& lines, size_t index) {
  // This ends the chain, and makes an empty list a no-op. Each call shows one line and starts the
  // next from its call-back, so three lines appear after 1, 2 and 3 seconds. The vector is
  // captured by reference: it must stay alive, at the same place, until the last line is shown.
  if (index >= lines.size()) return;
  eng::BitmapFontLabel* line = lines[index];
  // The lines live as long as their layer, which outlives its own actions.
  line->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::Show::create(), eng::CallFunc::create([&lines, line, index] {
        SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
        if (line->getTag() == 1) sound->playEffect("sfx/bump.mp3");
        if (line->getTag() == 2) sound->playEffect("sfx/bonus_result.mp3");
        revealLines(lines, index + 1);
      })));
}

std::string decimal(int64_t value, const char* pattern) {
  char text[64];
  // The value is passed as long long, so the pattern needs an "ll" conversion: 7 with "%03lld"
  // gives "007". Text beyond 63 characters is cut off.
  std::snprintf(text, sizeof text, pattern, static_cast<long long>(value));
  return text;
}

}  // namespace bonusflow

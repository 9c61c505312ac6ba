/*
 * Runs a loop of messages driven by its own action: popMsg takes one, slides it across and, after
 * the pause, onMsgComplete clears the band and calls popMsg again. The loop stops when the queue
 * is empty, and showMsg starts it again. tickerBusy keeps a second run from starting over the
 * first.
 */
#include "lobby/TickerCtrl.h"

#include "lobby/Avatar.h"
#include "player/MessageManager.h"
#include "render/BitmapFontLabel.h"

TickerCtrl* TickerCtrl::create(eng::Node* parent, const eng::Color4B& color, float crossSeconds,
                               float pauseSeconds) {
  TickerCtrl* ticker = CCLayerEx::createAs<TickerCtrl>(parent, color, 0);
  if (!ticker) return nullptr;
  ticker->crossSeconds = crossSeconds;
  ticker->pauseSeconds = pauseSeconds;
  ticker->tickerBusy = false;
  return ticker;
}

void TickerCtrl::onEnter() {
  CCLayerEx::onEnter();
  popMsg();
}

void TickerCtrl::onExit() { CCLayerEx::onExit(); }

void TickerCtrl::menuClickCallback(eng::Ref* sender) { CCLayerEx::menuClickCallback(sender); }

void TickerCtrl::showMsg() {
  if (!tickerBusy) popMsg();
}

void TickerCtrl::popMsg() {
  if (tickerBusy) return;
  // Handed out retained: the band holds it for this run and lets it go at the end.
  MessageObject* taken = MessageManager::sharedMessageManager()->popMessage();
  // Takes its own reference before the handed-out one is released; the other way round the message
  // could be freed while still needed.
  const eng::RefPtr<MessageObject> message(taken);
  if (taken) taken->release();
  if (!message) {
    setOpacity(0);
    return;
  }
  tickerBusy = true;
  setOpacity(kBusyOpacity);

  const eng::Size band = getContentSize();
  eng::Node* holder = eng::Node::create();
  holder->setPosition(band.width, band.height / 2);
  addChild(holder);

  float width = 0;
  // The text is shown as it stands: never used as a format.
  if (eng::BitmapFontLabel* label =
          eng::BitmapFontLabel::create(message->text, "rockwell_text_40.fnt")) {
    if (message->type == MessageManager::kSystemMessage) label->setColor(eng::Color3B{255, 255, 0});
    label->setAnchorPoint(eng::Point{0, 0.5f});
    label->setPosition(0, 0);
    holder->addChild(label);
    width = label->getContentSize().width;
  }
  float extra = 0;
  if (message->stationId >= 1) {
    if (Avatar* thumb = Avatar::create(true)) {
      thumb->setAvatarString(message->avatar, {0, 0});
      thumb->setAnchorPoint(eng::Point{0.5f, 0.5f});
      thumb->setPosition(width + kAvatarGap, 4);
      holder->addChild(thumb);
    }
    // Added even if the thumbnail could not be made.
    extra = kAvatarLength;
  }
  // With a band 600 wide, text of 400 and an avatar, the holder goes from 600 to -450. The time is
  // fixed, so longer messages move faster.
  holder->runAction(eng::Sequence::createWith(
      eng::MoveTo::create(crossSeconds, eng::Point{-width - extra, band.height / 2}),
      eng::DelayTime::create(pauseSeconds), eng::CallFunc::create([this] { onMsgComplete(); })));
}

void TickerCtrl::onMsgComplete() {
  removeAllChildren();
  // Must be cleared before popMsg, which returns at once while the band is busy.
  tickerBusy = false;
  popMsg();
}

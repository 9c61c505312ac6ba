/*
 * Builds the rating prompt anew on entry and sends clicks on the tick box, rate button and close
 * button through one callback that tells them apart by tag. A tick only flips boxTicked; the flag
 * matters later, when the close button uses it to choose the delay. Rating and closing set the
 * next check and return without the base handler, while a tick goes on to it.
 */
#include "lobby/RateUsPopup.h"

#include "foundation/HostBridge.h"
#include "player/RateUsManager.h"
#include "render/Sprite.h"

RateUsPopup* RateUsPopup::create(eng::Node* parent, const eng::Color4B& color, int touchPriority) {
  return createAs<RateUsPopup>(parent, color, touchPriority);
}

RateUsPopup::~RateUsPopup() = default;

bool RateUsPopup::init(int priority) { return CCLayerEx::init(priority); }

void RateUsPopup::onEnter() {
  CCLayerEx::onEnter();
  // Matches the tick picture, which addTickBox creates hidden, so flag and picture agree at the
  // start.
  boxTicked = false;
  setBorder("system_frame.png", 7, 0);
  if (eng::MenuItem* close = setCloseButton(50, 50, kCloseButtonTag, this,
                                            eng::menuSelector(&RateUsPopup::menuClickCallback)))
    close->setScale(0.5f);
  const eng::Size s = getContentSize();
  eng::Menu* items = eng::Menu::create();
  items->setTouchPriority(-100);
  items->setPosition(0, 0);
  addChild(items, 10);
  if (eng::Sprite* text = eng::Sprite::create("rateus_text.png")) {
    text->setPosition(s.width / 2, s.height - 52);
    addChild(text);
  }
  if (eng::Sprite* caption = eng::Sprite::create("rateus_text2.png")) {
    caption->setAnchorPoint(eng::Point{0, 0.5f});
    caption->setPosition(113, 30);
    addChild(caption);
  }
  addTickBox(items);
  addRateButton(items);
}

void RateUsPopup::addTickBox(eng::Menu* items) {
  eng::MenuItemImage* box =
      eng::MenuItemImage::create("rateus_checkbox.png", "rateus_checkbox.png", this,
                                 eng::menuSelector(&RateUsPopup::menuClickCallback));
  if (!box) return;
  box->setPosition(94, 30);
  box->setTag(kTickBoxTag);
  items->addChild(box);
  // If the picture fails to load, tickMark is null; the click handler tests for that, and the box
  // still counts as ticked.
  if ((tickMark = eng::Sprite::create("rateus_checkbox_tick.png"))) {
    tickMark->setPosition(11, 11);
    tickMark->setVisible(false);
    box->addChild(tickMark);
  }
}

void RateUsPopup::addRateButton(eng::Menu* items) {
  eng::MenuItemImage* rate =
      eng::MenuItemImage::create("rateus_button_d.png", "rateus_button_h.png", this,
                                 eng::menuSelector(&RateUsPopup::menuClickCallback));
  if (!rate) return;
  rate->setPosition(getContentSize().width / 2, 105);
  rate->setScale(0.9f);
  rate->setTag(kRateTag);
  items->addChild(rate);
  // Grows from 0.9 to 0.91, shrinks back and rests, a cycle of 0.9 seconds. It ends at the scale
  // set above, so repeats don't jump.
  rate->runAction(eng::RepeatForever::create(
      eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 0.91f), eng::ScaleTo::create(0.2f, 0.9f),
                                eng::DelayTime::create(0.5f))));
}

void RateUsPopup::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

void RateUsPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  RateUsManager* rating = RateUsManager::sharedRateUsManager();
  switch (item->getTag()) {
    case kTickBoxTag:
      boxTicked = !boxTicked;
      if (tickMark) tickMark->setVisible(boxTicked);
      break;
    case kRateTag:
      // Stored before the removal, which may destroy this popup; the case therefore returns at
      // once and touches no member afterwards.
      rating->setNextCheck(kDaysAfterRating);
      platformDependent_rateUs();
      removeFromParent(true);
      return;
    case kCloseButtonTag:
      // The layer removed the popup and calls back once; passing the close on would call back
      // again without end.
      rating->setNextCheck(boxTicked ? kDaysAfterTickedClose : kDaysAfterClose);
      return;
    default:
      break;
  }
  CCLayerEx::menuClickCallback(sender);
}

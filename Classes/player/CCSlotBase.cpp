/*
 * Builds pieces of screen into a node tree the caller owns and keeps raw pointers to the parts
 * that change later. drawTopPanel fills the panel and those pointers, and updateTopPanel and
 * updateBalance then rewrite the same labels; both accept missing ones, so they may run before the
 * panel exists. The balance goes through balanceText, a copy the labels are drawn from, not
 * straight from the account. Badges are built hidden and only shown by a later call. For a bonus
 * moment, momentTakeSnapShot hands the capture to the share manager, and momentShare opens a popup
 * only once that manager holds a picture.
 */
#include "CCSlotBase.h"

#include <cstdlib>

#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/CommonUtils.h"
#include "foundation/SceneRegistry.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

const char* const kTextFont = "rockwell_text.fnt";

std::string experienceText(const AccountManager* account) {
  return account->exp + " / " + account->expNext;
}

// The flame and the empty percentage label of a booster badge, on `badge`.
eng::BitmapFontLabel* fillBoosterBadge(eng::Node* badge) {
  if (eng::Sprite* fire = eng::Sprite::create("fire.png")) {
    fire->setAnchorPoint(eng::Point{0.5f, 0});
    fire->setPosition(0, 0);
    badge->addChild(fire, 8);
    // The flame swells to 0.85 by 1.1 of its size in 0.5 seconds, rests 0.15, then takes the
    // reverse back, so one round lasts 1.15 seconds. The scaling is relative: without the reverse
    // step each round would start from the last one's end and the flame would keep changing shape.
    auto* grow = eng::ScaleBy::create(0.5f, 0.85f, 1.1f);
    auto* shrink = dynamic_cast<eng::FiniteTimeAction*>(grow->reverse());
    fire->runAction(eng::RepeatForever::create(
        eng::Sequence::createWith(grow, eng::DelayTime::create(0.15f), shrink)));
  }
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create("", kTextFont);
  if (label) {
    label->setPosition(0, 17);
    label->setScaleX(0.5f);
    label->setScaleY(0.6f);
    badge->addChild(label, 8);
  }
  return label;
}

void showBooster(eng::Node* badge, eng::BitmapFontLabel* label, bool show,
                 const std::string& value) {
  // The badge is null until its draw method has run, and the label can be missing on its own when
  // the font did not load. A value of "15" reads "+15%"; hiding leaves the old text in place.
  if (!badge) return;
  badge->setVisible(show);
  if (show && label) label->setString("+" + value + "%");
}

}  // namespace

CCSlotBase::CCSlotBase() : winSize(eng::Director::shared()->getWinSize()) {}

bool CCSlotBase::isLoading(eng::Node* layer) {
  // The overlay's presence in the tree is the only record of loading, so there is no flag that
  // could disagree with what is on screen.
  return layer && layer->getChildByTag(kLoadingTag) != nullptr;
}

void CCSlotBase::showLoading(eng::Node* layer) {
  // One overlay at most: a second would outlive the one hide that follows and block clicks for
  // ever.
  if (!layer || isLoading(layer)) return;
  eng::Layer* overlay = eng::Layer::create();
  overlay->setTag(kLoadingTag);
  if (eng::Sprite* wheel = eng::Sprite::create("loading_wheel.png")) {
    wheel->setAnchorPoint(eng::Point{0.5f, 0.5f});
    wheel->setPosition(100, 80);
    wheel->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 360)));
    overlay->addChild(wheel);
  }
  if (eng::BitmapFontLabel* text = eng::BitmapFontLabel::create("Loading...", kTextFont)) {
    text->setScale(0.8f);
    text->setPosition(100, 80);
    overlay->addChild(text);
  }
  layer->addChild(overlay, kLoadingZOrder);
}

void CCSlotBase::hideLoading(eng::Node* layer) {
  if (layer) layer->removeChildByTag(kLoadingTag, true);
}

std::string CCSlotBase::formatNumberWithComma(const std::string& text, const std::string& suffix) {
  return CommonUtils::formatNumberWithComma(text) + suffix;
}

std::string CCSlotBase::formatNumberWithComma(int64_t number, const std::string& suffix) {
  return CommonUtils::formatNumberWithComma(number) + suffix;
}

void CCSlotBase::drawTopPanel(eng::Node* layer, eng::Ref* target, eng::MenuHandler handler) {
  if (!layer) return;
  AccountManager* account = AccountManager::sharedAccountManager();
  // updateBalance reads this copy, so it has to be filled before the call further down.
  balanceText = account->balance;

  // Without its picture the panel is an empty sprite, so the labels and the badge still exist.
  eng::Sprite* panel = eng::Sprite::create("panel-top2.png");
  if (!panel) panel = eng::Sprite::create();
  // Anchored at its top edge and placed 14 points above the window's height, so the uppermost 14
  // points of the picture lie off screen.
  panel->setAnchorPoint(eng::Point{0.5f, 1});
  panel->setPosition(winSize.width / 2, winSize.height + 14);
  layer->addChild(panel, kTopPanelZOrder);
  const float ph = panel->getContentSize().height;

  balanceLabel = eng::BitmapFontLabel::create("", kTextFont);
  if (balanceLabel) {
    balanceLabel->setAnchorPoint(eng::Point{0, 0.5f});
    balanceLabel->setPosition(150, 54);
    balanceLabel->setScale(kBalanceScale);
    panel->addChild(balanceLabel);
  }
  updateBalance();

  if (!topMenu) eng::log("CCSlotBase - no top menu for the buy and back buttons");
  struct Button {
    const char* normal;
    const char* pressed;
    float x;
    int tag;
  };
  for (const Button& b : {Button{"btn-buy-d.png", "btn-buy-h.png", 380, kBuyButtonTag},
                          Button{"btn-back-d.png", "btn-back-h.png", 1066, kBackButtonTag}}) {
    if (!topMenu) break;
    // Both buttons share one target and handler and are told apart by their tags. They hang in
    // topMenu, not in the panel, so their x and the 669 are menu coordinates. A missing picture
    // skips that button alone.
    eng::MenuItemImage* item = eng::MenuItemImage::create(b.normal, b.pressed, target, handler);
    if (!item) continue;
    item->setAnchorPoint(eng::Point{0, 0});
    item->setPosition(b.x, 669);
    item->setTag(b.tag);
    topMenu->addChild(item);
  }

  const eng::Point barAt{600, ph - 10};
  // Cleared first, so that a missing bar picture cannot leave the pointer on a bar from an earlier
  // panel.
  levelBar = nullptr;
  // The three pictures share one top left corner, and the list order is the order they are added
  // in: background, bar, then mask. Only the middle one is kept, as it alone is resized later.
  for (const char* file : {"level-bar-bg.png", "level-bar.png", "level-bar-mask2.png"}) {
    eng::Sprite* part = eng::Sprite::create(file);
    if (!part) continue;
    part->setAnchorPoint(eng::Point{0, 1});
    part->setPosition(barAt);
    part->setScaleY(0.8f);
    panel->addChild(part);
    if (std::string(file) == "level-bar.png") levelBar = part;
  }

  levelLabel = eng::BitmapFontLabel::create(account->level, "rockwell_sm.fnt");
  if (levelLabel) {
    // Right-aligned at x 600, where the bar begins, so a longer level number grows to the left and
    // does not run into the bar.
    levelLabel->setAnchorPoint(eng::Point{1, 0.5f});
    levelLabel->setPosition(600, ph / 2 + 5);
    panel->addChild(levelLabel);
  }
  expLabel = eng::BitmapFontLabel::create(experienceText(account), kTextFont);
  if (expLabel) {
    expLabel->setAnchorPoint(eng::Point{0.5f, 0.5f});
    expLabel->setPosition(790, ph / 2 + 4);
    expLabel->setScale(0.6f);
    panel->addChild(expLabel);
  }
  // The bar is anchored at its left edge, so scaling x moves only its right end. The account's
  // value is used directly as the scale: 0.5 would fill half of the width.
  if (levelBar) levelBar->setScaleX(account->getLevelBarPercentage());

  xpBoosterNode = eng::Node::create();
  xpBoosterNode->setPosition(1005, ph - 65);
  panel->addChild(xpBoosterNode, 8);
  xpBoosterLabel = fillBoosterBadge(xpBoosterNode);
  xpBoosterNode->setVisible(false);
}

void CCSlotBase::updateBalance() {
  if (!balanceLabel) return;
  balanceLabel->setString(formatNumberWithComma(balanceText, ""));
  // Measured at the drawn scale every time: a width taken at an earlier squeeze would squeeze a
  // longer balance too little and leave a shorter one too small.
  balanceLabel->setScaleX(kBalanceScale);
  // The count is of plain digits, before commas: "123456789" has 9 and is drawn at the normal
  // scale without being measured.
  if (balanceText.size() <= 9) return;
  const float w = balanceLabel->boundingBox().size.width;
  // The width was measured with the scale of 0.85 already in it, so the new scale is in proportion
  // to it. A width of 258 gives 0.85 * 215 / 258, about 0.71, which draws 215 wide. Only x
  // changes; the digits keep their height.
  if (w - kBalanceMaxWidth > 0.01f) balanceLabel->setScaleX(kBalanceScale * kBalanceMaxWidth / w);
}

void CCSlotBase::updateTopPanel() {
  AccountManager* account = AccountManager::sharedAccountManager();
  // Replaces whatever an owner had put into balanceText with the account's balance.
  balanceText = account->balance;
  updateBalance();
  if (levelLabel) levelLabel->setString(account->level);
  if (expLabel) expLabel->setString(experienceText(account));
  if (levelBar) levelBar->setScaleX(account->getLevelBarPercentage());
}

void CCSlotBase::drawWinBooster(eng::Node* node) {
  if (!node) return;
  winBoosterNode = eng::Node::create();
  winBoosterNode->setPosition(1010, 15);
  node->addChild(winBoosterNode, kWinBoosterZOrder);
  winBoosterLabel = fillBoosterBadge(winBoosterNode);
  winBoosterNode->setVisible(false);
}

void CCSlotBase::showXPBooster(bool show, const std::string& value) {
  showBooster(xpBoosterNode, xpBoosterLabel, show, value);
}

void CCSlotBase::showWinBooster(bool show, const std::string& value) {
  showBooster(winBoosterNode, winBoosterLabel, show, value);
}

void CCSlotBase::showCoinsRewardedPopup(eng::Node* layer, const std::string& picture,
                                        int64_t amount) {
  if (!layer) return;
  CCLayerEx* popup = CCLayerEx::create(layer, eng::Color4B{80, 80, 80, 0}, -100);
  if (!popup) return;
  popup->setContentSize(eng::Size{1117, 385});
  popup->setPosition((winSize.width - 1117) / 2, 160);
  popup->dimBackground(150);
  popup->setTag(kCoinsRewardedTag);
  popup->setBorder("coins_frame.png", 34, 7);
  // Held weakly because the delayed call below may run when the button is gone; lock() then gives
  // null and the call does nothing. The same check covers a popup that got no button.
  eng::WeakRef<eng::MenuItem> close(
      popup->setCloseButton(35, 43, kCoinsRewardedCloseTag, nullptr, nullptr));
  if (eng::MenuItem* button = close.lock()) button->setVisible(false);
  auto showClose = eng::CallFunc::create([close] {
    if (eng::MenuItem* button = close.lock()) button->setVisible(true);
  });

  const float w = popup->getContentSize().width, h = popup->getContentSize().height;
  if (eng::Sprite* paggie = eng::Sprite::create("coins_frame_paggie.png")) {
    paggie->setPosition(w / 2 + 10, h / 2 + 172);
    popup->addChild(paggie);
  }
  if (eng::Sprite* shown = eng::Sprite::create(picture)) {
    shown->setPosition(w / 2, h / 2 + 59);
    popup->addChild(shown);
  }

  CCRunningLabelBMFont* count =
      amount > 0 ? CCRunningLabelBMFont::create("", "spicy_rice_100.fnt", true, 0, amount, 1.0f)
                 : nullptr;
  if (count) {
    count->setPosition(w / 2, 110);
    count->setScale(1.2f);
    // Must follow setScale, which sets both axes and would overwrite the 1.25.
    count->setScaleY(1.25f);
    count->setRollingSound("sfx/coins.mp3");
    popup->addChild(count);
    // The label runs its own start, so it is alive when the call comes.
    auto start = eng::CallFunc::create([count] { count->start(); });
    // The count starts after 0.5 seconds and the close button shows 1.0 second later, so 1.5
    // seconds after the sequence begins. A change to the count's duration above needs the second
    // delay changed with it.
    count->runAction(eng::Sequence::createWith(eng::DelayTime::create(0.5f), start,
                                               eng::DelayTime::create(1.0f), showClose));
  } else {
    // Also when the count's font is missing: the popup can still be closed.
    popup->runAction(eng::Sequence::createWith(eng::DelayTime::create(0.5f), showClose));
  }
  layer->addChild(popup, kCoinsRewardedZOrder);
}

std::string CCSlotBase::momentFileName(const std::tm& t) {
  char name[64];
  // With a four-digit year the name has 30 characters, well inside the buffer. strftime returns 0
  // when the text does not fit, and building the string from that length gives an empty name
  // instead of reading an undefined buffer.
  const size_t n = std::strftime(name, sizeof name, "Dovrelline_%Y%m%d_%H%M%S.jpg", &t);
  return std::string(name, n);
}

void CCSlotBase::momentTakeSnapShot(int64_t totalBet, int64_t win, const std::string& rank,
                                    const std::string& gameRoomId, const std::string& gameId,
                                    const std::string& title) {
  if (!snapshotNode) return;
  CaptureInfoObject* info = CaptureInfoObject::create();
  info->fileName = momentFileName(eng::DeviceClock::localNow());
  info->bet = totalBet;
  info->win = win;
  info->rank = rank;
  info->gameRoomId = gameRoomId;
  info->gameId = gameId;
  info->title = title;
  info->avatar = AccountManager::sharedAccountManager()->getAvatarString();
  ShareManager::sharedShareManager()->captureBonusMoment(snapshotNode, info);
}

void CCSlotBase::momentShare() {
  // lastCapture is the link to momentTakeSnapShot: until a capture has left a picture there,
  // sharing does nothing and logs nothing.
  if (!snapshotNode || !ShareManager::sharedShareManager()->lastCapture) return;
  // The popup is made by name through the registry, so this code needs no header of the popup's
  // class. The template arguments spell out the result and the argument types; the Facebook state
  // is the one at the moment of opening.
  eng::Node* popup =
      SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, bool>(
          scene_names::kSharePopup, snapshotNode, eng::Color4B{30, 30, 30, 200}, -100,
          AccountManager::isFacebookConnected());
  if (!popup) {
    eng::log("CCSlotBase - the share popup could not be made");
    return;
  }
  snapshotNode->addChild(popup, kSharePopupZOrder);
}

void CCSlotBase::popBonusRank(const std::string& rankText, eng::Node* parent, eng::Point position,
                              int zOrder) {
  if (rankText.empty() || !parent) return;
  // atoi reads leading digits and stops at the first other character, so "12th" counts as 12 and
  // "abc" as 0. An empty text has already left silently, while an unusable one is logged.
  const int rank = std::atoi(rankText.c_str());
  if (rank <= 0) {
    eng::log("CCSlotBase - no rank badge for rank \"%s\"", rankText.c_str());
    return;
  }
  // Rank 2 picks "share/rank2.png"; rank 57 picks "share/rank100.png" and gets its number drawn on
  // it below.
  eng::Sprite* badge = eng::Sprite::create(rank > 3 ? std::string("share/rank100.png")
                                                    : "share/rank" + std::to_string(rank) + ".png");
  if (!badge) return;
  badge->setScale(2);
  badge->setPosition(position);
  // A zOrder of 0 means none was asked for and takes the addChild overload without one. The badge
  // and the number inside it go through the same choice.
  auto add = [zOrder](eng::Node* to, eng::Node* child) {
    if (zOrder != 0) {
      to->addChild(child, zOrder);
    } else {
      to->addChild(child);
    }
  };
  add(parent, badge);
  if (rank > 3) {
    if (eng::BitmapFontLabel* number =
            eng::BitmapFontLabel::create(rankText, "spicy_rice_60w.fnt")) {
      // Position and scale are relative to the badge, which is itself doubled: an x scale of 0.35
      // is drawn at 0.7.
      number->setPosition(39, 67);
      number->setScaleX(0.35f);
      number->setScaleY(0.5f);
      add(badge, number);
    }
  }
  // Reached only when a badge was added, so the sound never plays without a medal.
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/bump.mp3");
}

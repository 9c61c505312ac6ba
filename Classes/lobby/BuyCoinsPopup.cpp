/*
 * Builds a list of product rows and a buy button, and sends the chosen product to PurchaseManager.
 * onEnter draws once the product list has something in it; drawShop then makes the menu and the
 * label node that drawRow and drawLabels fill. A row click goes through menuClickCallback to
 * select, which stores the row and its SKU, and buy looks the product up again by that SKU. The
 * mark sprite on a row is the visible side of that selection, so selectedItem and the marks must
 * change together.
 */
#include "lobby/BuyCoinsPopup.h"

#include <string>
#include <vector>

#include "foundation/CommonUtils.h"
#include "foundation/HostBridge.h"
#include "foundation/MessagePopup.h"
#include "input/Menu.h"
#include "lobby/PopupParts.h"
#include "player/PurchaseManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kBorderInset = 45;
// Rows rise from here: row 0 is centred at y 158, row 4 at 158 + 4 * 74 = 454.
constexpr float kFirstRow = 158;
constexpr float kRowStep = 74;
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr eng::Color3B kMagenta{255, 0, 255};

void colour(eng::BitmapFontLabel* label, eng::Color3B c) {
  if (label) label->setColor(c);
}

}  // namespace

BuyCoinsPopup* BuyCoinsPopup::create(eng::Node* parent, const eng::Color4B& color,
                                     int touchPriority) {
  return createAs<BuyCoinsPopup>(parent, color, touchPriority);
}

// Repeats the removal done in onExit, so a popup destroyed without leaving the stage is not left
// registered as an observer.
BuyCoinsPopup::~BuyCoinsPopup() { eng::NotificationCenter::shared()->removeAllObservers(this); }

bool BuyCoinsPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  selectedItem = nullptr;
  // Set again here, so a room given before init is lost; setGameRoomId has to come after it.
  gameRoomId = -1;
  return true;
}

std::string BuyCoinsPopup::boosterText(const std::string& booster, const char* kind) {
  const size_t comma = booster.find(',');
  if (comma == std::string::npos) return {};
  // Both parts are copied as text and not checked as numbers: "50,12" with " WIN" becomes "50% WIN
  // (12 hr)".
  const std::string percent = booster.substr(0, comma);
  const std::string hours = booster.substr(comma + 1);
  if (percent.empty() || hours.empty()) return {};
  return percent + "%" + kind + " (" + hours + " hr)";
}

void BuyCoinsPopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&BuyCoinsPopup::onNotifyCriticalError), "critical_error");
  setBorder("freegames_frame.png", kBorderInset, 0);
  if (PurchaseManager::sharedPurchaseManager()->products->count() == 0) {
    // Asks the host for the list, so a later opening may find products; this one does not wait for
    // the answer.
    platformDependent_iabGetProducts();
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kNoProducts);
    // The engine keeps a node that leaves its parent inside its own onEnter until the pass is over.
    removeFromParent();
    return;
  }
  drawShop();
}

void BuyCoinsPopup::drawShop() {
  const eng::Size size = getContentSize();
  const float w = size.width;
  const float h = size.height;
  if (eng::Sprite* stripe = popup_parts::addPicture(this, "light-stripe.png", {w / 2, h / 2})) {
    stripe->setScale(2);
    stripe->setOpacity(50);
    stripe->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5f, 10)));
  }
  // Made before the rows, since drawRow and the buy button both add their items to it.
  eng::Menu* buttons = popup_parts::addMenu(this);
  popup_parts::addPicture(this, "coins_buy_title.png", {w / 2, h - 90});
  if (eng::Sprite* figure = popup_parts::addPicture(this, "coins_buy_paggie.png", {w - 50, -44}))
    figure->setAnchorPoint(eng::Point{0.5f, 0});
  popup_parts::addPicture(this, "coins_buy_table.png", {w / 2, h / 2 - 10});
  // The texts stand above the row items, whose pictures would hide them.
  labels = eng::Node::create();
  labels->setPosition(0, 0);
  addChild(labels, kLabelsZOrder);
  for (int i = 0; i < kRows; ++i) drawRow(buttons, i);
  if (eng::MenuItemImage* buyButton =
          eng::MenuItemImage::create("btn-buy-big2-d.png", "btn-buy-big2-h.png", this,
                                     eng::menuSelector(&BuyCoinsPopup::menuClickCallback))) {
    buyButton->setPosition(w / 2, 60);
    buyButton->setScale(0.9f);
    buyButton->setTag(kBuyTag);
    buttons->addChild(buyButton);
    popup_parts::pulse(buyButton);
  }
}

void BuyCoinsPopup::drawRow(eng::Menu* rows, int index) {
  const float y = kFirstRow + kRowStep * static_cast<float>(index);
  CCProductObject* product = PurchaseManager::sharedPurchaseManager()->getProductByIndex(index);
  eng::MenuItemImage* item =
      eng::MenuItemImage::create("coins_buy_option_long.png", "coins_buy_option_long.png", this,
                                 eng::menuSelector(&BuyCoinsPopup::menuClickCallback));
  if (!item) return;
  item->setAnchorPoint(eng::Point{0, 0.5f});
  item->setPosition(33, y);
  item->setTag(kRowTag);
  // select reads the product back from here. A position without a product still gets its row, but
  // a click on it leaves the earlier selection and its mark as they were.
  item->setUserObject(product);
  rows->addChild(item);
  if (eng::Sprite* mark = popup_parts::addPicture(item, "coins_buy_selection.png", {35, 25})) {
    mark->setTag(kMarkTag);
    mark->setVisible(false);
  }
  // No texts for a missing product or one worth 0 coins, so the row shows its bare picture.
  if (product && product->coins != 0) drawLabels(product, y);
}

void BuyCoinsPopup::drawLabels(const CCProductObject* product, float y) {
  using popup_parts::addLabel;
  using popup_parts::kText40;
  const eng::Point left{0, 0.5f};
  const eng::Point centre{0.5f, 0.5f};
  addLabel(labels, CommonUtils::formatNumberWithComma(product->coins), kText40, left, {118, y});
  colour(addLabel(labels, std::to_string(product->free) + "%", kText40, centre, {337, y}), kYellow);

  std::vector<std::string> boosters;
  for (const std::string& text :
       {boosterText(product->xp, " XP"), boosterText(product->win, " WIN")})
    if (!text.empty()) boosters.push_back(text);
  // Two boosters share the row at half scale, 12 above and 12 below its middle; a single one is
  // centred and slightly larger, and with none a dash fills the column.
  if (boosters.size() == 2) {
    colour(addLabel(labels, boosters[0], kText40, centre, {508, y + 12}, 0.5f), kYellow);
    colour(addLabel(labels, boosters[1], kText40, centre, {508, y - 12}, 0.5f), kYellow);
  } else {
    const std::string text = boosters.empty() ? "-" : boosters[0];
    colour(addLabel(labels, text, kText40, centre, {508, y}, 0.575f), kYellow);
  }
  addLabel(labels, CommonUtils::formatNumberWithComma(product->total), kText40, left, {675, y});
  colour(addLabel(labels, product->price, kText40, centre, {978, y}), kMagenta);
}

void BuyCoinsPopup::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

void BuyCoinsPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::MenuItem*>(sender);
  if (item && item->getTag() == kRowTag) select(item);
  if (item && item->getTag() == kBuyTag) buy();
  CCLayerEx::menuClickCallback(sender);
}

void BuyCoinsPopup::select(eng::MenuItem* item) {
  auto* product = dynamic_cast<CCProductObject*>(item->getUserObject());
  if (!product) return;
  // The old mark is hidden before the new one is shown, so clicking the selected row again leaves
  // it marked.
  if (selectedItem) {
    if (eng::Node* mark = selectedItem->getChildByTag(kMarkTag)) mark->setVisible(false);
  }
  if (eng::Node* mark = item->getChildByTag(kMarkTag)) mark->setVisible(true);
  selectedSku = product->sku;
  selectedItem = item;
}

void BuyCoinsPopup::buy() {
  PurchaseManager* purchases = PurchaseManager::sharedPurchaseManager();
  // Looked up afresh by SKU rather than kept as a pointer; with no product under it the click buys
  // nothing.
  CCProductObject* product = purchases->getProduct(selectedSku);
  if (!product) return;
  purchases->buyProduct(this, product->sku, eng::KeyValueStore::shared()->getString("instId"),
                        gameRoomId);
}

void BuyCoinsPopup::onNotifyCriticalError(eng::Ref* object) {
  popup_parts::answerReceiptFailure(this, object);
}

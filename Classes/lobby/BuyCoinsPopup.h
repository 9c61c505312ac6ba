// BuyCoinsPopup: the coin shop. Five rows, bottom up, show the packages at shop positions 0 to 4
// (coins, free share, boosters, total, store price); a click selects a row and the buy button
// starts the store purchase through PurchaseManager. How the purchase ends is the opener's to show
// ("purchase_success" / "purchase_fail" remove the shop by its tag 1007); the shop itself answers
// only a receipt check that never reached the server. With no products at all it asks the host for
// them again, says so and removes itself. Owns its children; the row items hold their packages.
// Engine thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"
#include "player/CCSlotBase.h"

class CCProductObject;

class BuyCoinsPopup : public CCLayerEx, public CCSlotBase {
 public:
  static constexpr int kRowTag = 80001;
  static constexpr int kBuyTag = 80002;
  static constexpr int kMarkTag = 80003;
  static constexpr int kRows = 5;
  static constexpr int kLabelsZOrder = 11;  // above the menu of row items (10)
  static constexpr const char* kNoProducts =
      "Cannot retrieve product information. Please try again later";

  // Not attached: the opener sets the room, sizes, dims, tags and adds it.
  static BuyCoinsPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~BuyCoinsPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);
  void onNotifyCriticalError(eng::Ref* object);

  // -1 in the lobby, the current room in a slot scene; it reaches the receipt check.
  void setGameRoomId(int roomId) { gameRoomId = roomId; }

  // A booster text "percent,hours" as its label ("100% XP (24 hr)" for "100,24" and " XP"), split
  // at the first comma; empty for a text without a comma or with an empty part.
  static std::string boosterText(const std::string& booster, const char* kind);

  const char* typeName() const override { return "BuyCoinsPopup"; }

  BuyCoinsPopup() = default;

  int gameRoomId = -1;
  std::string selectedSku;
  eng::MenuItem* selectedItem = nullptr;  // a child of the shop's menu
  eng::Node* labels = nullptr;            // a child holding the rows' texts

 private:
  void drawShop();
  void drawRow(eng::Menu* rows, int index);
  void drawLabels(const CCProductObject* product, float y);
  void select(eng::MenuItem* item);
  void buy();
};

// PurchaseManager: the coin shop's side of in-app billing. It joins the store's products and prices
// (asked of the host) with the coin packages the login reply describes, starts purchases through
// the host and has the game server verify the store's receipt, posting "purchase_success" or
// "purchase_fail". One instance per process, engine thread only. It never logs a receipt, a
// signature or a request body, and never keeps the shop that started a purchase alive.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/Containers.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"

namespace eng {
class Node;
}
class CCServerTask;

// One coin package as the shop shows it: the store's id and price, completed by the server's
// package.
class CCProductObject : public eng::Ref {
 public:
  static constexpr int32_t kNoShopPosition = 99;

  static CCProductObject* create();  // autoreleased

  std::string sku;                         // the store's product id
  std::string price;                       // the store's formatted price
  int64_t coins = 0;                       // coins of the package
  int64_t total = 0;                       // coins credited in all, shown after a purchase
  int32_t free = 0;                        // extra coins in percent
  std::string xp;                          // experience booster "percent,hours"; empty for none
  std::string win;                         // win booster, same form
  int32_t displayIndex = kNoShopPosition;  // shop position, from the server's package order

 private:
  CCProductObject() = default;
};

class PurchaseManager : public eng::Ref {
 public:
  static constexpr const char* kReceiptTask = "receipt.verify";

  // Made on first use, never freed; it installs itself as the host's product and purchase handler.
  // A test reset empties it.
  static PurchaseManager* sharedPurchaseManager();
  bool init();

  // Asks the host for the store's product list; it arrives through the products callback. Always
  // true.
  bool initProducts();
  // The host's product list text {"products": [{"product", "price"} ...]}. Posts
  // "get_price_complete" exactly once, whatever the text.
  void iabGetProductsCallback(const std::string& json);
  // Replaces the products with the host's array, then applies the last package list again.
  void initProductInfo(const Json::Value& products);
  void removeAllProducts();
  // The login reply's "package" array, in shop order; kept so a later product list gets it too. A
  // value that is not an array (the key left out) keeps the stored list.
  void setProductDesc(const Json::Value& packages);

  CCProductObject* getProduct(const std::string& sku) const;  // null for "" and unknown ids
  CCProductObject* getProductByIndex(int position) const;     // the product at that shop position
  CCProductObject* getLastPurchaseSKU() const;                // null before any purchase

  // Starts a purchase through the host; false (changing nothing) while there are no products.
  // `context` is watched, not kept: the receipt's connection-error popup goes over it while it
  // lives.
  bool buyProduct(eng::Node* context, const std::string& sku, const std::string& instId, int room);
  // The installation id, "_" and ten random decimal digits.
  static std::string createPayLoad(const std::string& instId);
  int getGameRoomId() const { return gameRoomId; }

  // The store's purchase data and signature after a purchase: sends "receipt.verify".
  void iabBuyProductCallback(const std::string& data, const std::string& signature);
  void onVerifyReceiptCompleted(int status, CCServerTask* task);

  eng::WeakRef<eng::Node> context;
  eng::RefPtr<eng::Array<CCProductObject>> products{eng::Array<CCProductObject>::create()};
  int32_t gameRoomId = 0;  // -1 for the lobby
  std::string lastSku;

 private:
  friend class SharedInstance<PurchaseManager>;
  PurchaseManager() = default;
  void applyPackages();

  Json::Value packages_{Json::arrayValue};  // the last login's package list
};

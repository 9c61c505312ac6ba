/*
 * Joins the store's products with the server's packages by sku and carries a purchase from the
 * host to the updated balance. The two lists may arrive in either order, since the arrival of each
 * runs applyPackages. buyProduct records the room, the screen and the sku and calls the host; the
 * host's answer enters iabBuyProductCallback, which sends the receipt, and
 * onVerifyReceiptCompleted turns the server's reply into a balance and a notification. init has to
 * install the handlers before the host's answers can get here.
 */
#include "player/PurchaseManager.h"

#include <curl/curl.h>

#include <cstdio>

#include "Engine.h"
#include "base/Device.h"
#include "base/Log.h"
#include "foundation/HostBridge.h"
#include "foundation/HostCallbacks.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "player/AccountManager.h"
#include "scene/Director.h"
#include "services/KeyValueStore.h"
#include "services/NotificationCenter.h"

namespace {

// Makes a value fit for a form body: '+' becomes %2B, for instance, where a form decoder would
// read a bare '+' as a space. A failed escape gives an empty string.
std::string percentEncode(const std::string& value) {
  // libcurl ignores the handle for escaping; null keeps this free of a connection.
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

void post(const char* name) { eng::NotificationCenter::shared()->post(name); }

}  // namespace

CCProductObject* CCProductObject::create() { return eng::autoreleased(new CCProductObject()); }

PurchaseManager* PurchaseManager::sharedPurchaseManager() {
  return SharedInstance<PurchaseManager>::get();
}

bool PurchaseManager::init() {
  // The handlers capture nothing and look the instance up on each call, so they hold no pointer of
  // their own.
  setIabGetProductsHandler(
      [](const std::string& json) { sharedPurchaseManager()->iabGetProductsCallback(json); });
  setIabBuyProductHandler([](const std::string& data, const std::string& signature) {
    sharedPurchaseManager()->iabBuyProductCallback(data, signature);
  });
  return true;
}

bool PurchaseManager::initProducts() {
  platformDependent_iabGetProducts();
  return true;
}

void PurchaseManager::iabGetProductsCallback(const std::string& json) {
  if (json.empty()) {
    eng::log("iabGetProductsCallback response empty ");
    post("get_price_complete");
    return;
  }
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(json, root, errors)) {
    eng::log("iabGetProductsCallback parse error: %s - [%s]", errors.c_str(), json.c_str());
    post("get_price_complete");
    return;
  }
  const Json::Value& list = JsonReader::member(root, "products");
  // A missing or empty list leaves the present products in place; only a filled array replaces
  // them.
  if (list.isArray() && !list.empty()) initProductInfo(list);
  post("get_price_complete");
}

void PurchaseManager::initProductInfo(const Json::Value& list) {
  // The old objects leave the list here, so whoever holds a product pointer across a refresh must
  // have retained it. The new ones have no coins and position 99 until applyPackages fills them.
  removeAllProducts();
  for (Json::ArrayIndex i = 0; i < JsonReader::size(list); ++i) {
    const Json::Value& element = JsonReader::element(list, i);
    CCProductObject* product = CCProductObject::create();
    product->price = JsonReader::text(element, "price");
    product->sku = JsonReader::text(element, "product");
    products->add(product);
  }
  // A list the host delivers after the login would otherwise leave the shop without rows.
  applyPackages();
}

void PurchaseManager::removeAllProducts() { products->removeAll(); }

// A reply that leaves the table out (or sends something else than a list) keeps the stored one; an
// empty list empties it.
void PurchaseManager::setProductDesc(const Json::Value& packages) {
  if (!packages.isArray()) return;
  packages_ = packages;
  applyPackages();
}

void PurchaseManager::applyPackages() {
  // The server's order sets the shop position: package 0 gives its product displayIndex 0,
  // whatever place the store's list gave it. A package whose sku the store did not list is
  // skipped, and when two share a sku the later one overwrites the earlier.
  for (Json::ArrayIndex i = 0; i < packages_.size(); ++i) {
    const Json::Value& package = packages_[i];
    CCProductObject* product = getProduct(JsonReader::text(package, "sku"));
    if (!product) continue;
    product->coins = JsonReader::int64(package, "coins");
    product->free = JsonReader::integer(package, "free");
    product->total = JsonReader::int64(package, "total");
    product->xp = JsonReader::text(package, "xp");
    product->win = JsonReader::text(package, "win");
    product->displayIndex = static_cast<int32_t>(i);
  }
}

CCProductObject* PurchaseManager::getProduct(const std::string& sku) const {
  if (sku.empty()) return nullptr;
  for (CCProductObject* product : products->items()) {
    if (product->sku == sku) return product;
  }
  return nullptr;
}

CCProductObject* PurchaseManager::getProductByIndex(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= products->count()) return nullptr;
  for (CCProductObject* product : products->items()) {
    // Compares the shop position, not the place in the array, which follows the host's order.
    if (product->displayIndex == position) return product;
  }
  return nullptr;
}

CCProductObject* PurchaseManager::getLastPurchaseSKU() const {
  // lastSku is set when a purchase starts, so this can name one that failed or is still pending.
  // It gives null once a refreshed list no longer has that sku.
  return lastSku.empty() ? nullptr : getProduct(lastSku);
}

bool PurchaseManager::buyProduct(eng::Node* node, const std::string& sku, const std::string& instId,
                                 int room) {
  if (products->count() == 0) return false;
  // Room, context and sku are written before the host is called: iabBuyProductCallback reads the
  // first two and must find this purchase's values even if the host answers at once.
  gameRoomId = room;
  context.reset(node);
  const std::string payload = createPayLoad(instId);
  lastSku = sku;
  platformDependent_iabBuyProduct(sku, payload);
  return true;
}

std::string PurchaseManager::createPayLoad(const std::string& instId) {
  char digits[11];
  for (int i = 0; i < 10; ++i) digits[i] = static_cast<char>('0' + eng::CoreRandom::next() % 10);
  digits[10] = '\0';
  return instId + "_" + digits;
}

void PurchaseManager::iabBuyProductCallback(const std::string& data, const std::string& signature) {
  eng::KeyValueStore* store = eng::KeyValueStore::shared();
  const std::string token = store->getString("token");
  const std::string platform = store->getString("platform");

  // Each value is encoded once: the server must get the store's text back unchanged.
  std::string params = "platform=" + percentEncode(platform) + "&token=" + percentEncode(token) +
                       "&gameRoomId=" + std::to_string(gameRoomId) +
                       "&data=" + percentEncode(data) + "&sig=" + percentEncode(signature);

  // The shop may have closed while the store was busy; the popup then goes over the running screen.
  eng::Node* popupContext = context.lock();
  if (!popupContext) popupContext = eng::Director::shared()->getRunningScene();

  CCServerTask* task = CCServerTask::create();
  task->taskName = kReceiptTask;
  task->urlPath = "receipt.verify.php";
  task->params = std::move(params);
  task->isPost = true;
  task->responseMode = 1;
  task->setRetryPolicy(2, true, popupContext);
  task->setTarget(this, serverTaskSelector(&PurchaseManager::onVerifyReceiptCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

// The status argument is ignored and the reply body alone decides. Once there is a task, each path
// posts exactly one of purchase_success and purchase_fail.
void PurchaseManager::onVerifyReceiptCompleted(int, CCServerTask* task) {
  if (!task) return;
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("receipt.verify - reply parse error: %s", errors.c_str());
    post("purchase_fail");
    return;
  }
  if (JsonReader::text(root, "status") != "1") {
    post("purchase_fail");
    return;
  }
  const Json::Value& response = JsonReader::member(root, "response");
  if (!response.isObject() || response.empty()) {
    // Nothing says the coins were credited, and a shop waiting for an answer must get one.
    eng::log("receipt.verify - accepted without a balance, reported as failed");
    post("purchase_fail");
    return;
  }
  // The balance is updated before the notification, so a listener that reads the account sees the
  // new amount.
  AccountManager::sharedAccountManager()->updateAccountBalance(
      JsonReader::text(response, "balance"));
  post("purchase_success");
}

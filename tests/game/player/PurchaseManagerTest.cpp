// Coin products and purchases: the store's product list from the host's text joined with the
// login's packages, purchases started through the recording host and answered through the host
// callbacks, and receipts verified by the local game server on a loopback port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "Harness.h"
#include "RecordingHost.h"
#include "ServerFixture.h"
#include "StateReplies.h"
#include "foundation/HostCallbacks.h"
#include "foundation/ServerManager.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/PurchaseManager.h"

namespace {

using eng::RefPtr;

// `prefix` followed by exactly ten decimal digits.
bool isPrefixAndTenDigits(const std::string& text, const std::string& prefix) {
  // The exact length is checked first, so the digit test below covers ten characters and no more:
  // "A1_" needs a text of 13. An empty prefix asks for ten digits alone.
  if (text.size() != prefix.size() + 10 || text.compare(0, prefix.size(), prefix) != 0)
    return false;
  // isdigit is undefined for negative values, which a plain char can hold, hence the unsigned char
  // parameter.
  return std::all_of(text.begin() + static_cast<long>(prefix.size()), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The tests return to this list as a known starting point. Its order matters, because the expected
// product lists are compared in order.
constexpr const char* kStoreList =
    R"({"products":[{"product":"A","price":"$0.99"},{"product":"B","price":"$1.99"},{"product":"C","price":"$4.99"}]})";

// Counts the posts of the purchase notifications.
struct Posts {
  // The node serves as the key under which the three callbacks are registered. The reference keeps
  // it alive until the destructor has removed them.
  RefPtr<eng::Node> observer{eng::Node::create()};
  int priceComplete = 0, success = 0, fail = 0;
  // Counting starts at construction, so a test creates this object after any setup whose posts
  // should not count.
  Posts() {
    auto* nc = eng::NotificationCenter::shared();
    nc->addObserver(
        observer.get(), [this](eng::Ref*) { ++priceComplete; }, "get_price_complete");
    nc->addObserver(
        observer.get(), [this](eng::Ref*) { ++success; }, "purchase_success");
    nc->addObserver(
        observer.get(), [this](eng::Ref*) { ++fail; }, "purchase_fail");
  }
  // The callbacks hold a pointer to this object, so they must be gone before it is; otherwise a
  // later post would write to dead memory.
  ~Posts() { eng::NotificationCenter::shared()->removeAllObservers(observer.get()); }
  // A copy's counters would never move, since the callbacks point at the original, and its
  // destructor would unregister the original's observer.
  Posts(const Posts&) = delete;
  Posts& operator=(const Posts&) = delete;
};

class PurchaseManagerTest : public eng::test::EngineTest {
 protected:
  PurchaseManager* pm() { return PurchaseManager::sharedPurchaseManager(); }
  // Returns "sku=price" in list order, so one comparison checks the contents, the order and the
  // number of products.
  std::vector<std::string> skus() {
    std::vector<std::string> out;
    for (CCProductObject* p : pm()->products->items()) out.push_back(p->sku + "=" + p->price);
    return out;
  }
  static Json::Value packages(const std::string& text) { return state_test::reply(text); }
};

TEST_F(PurchaseManagerTest, HostProductListReplacesProductsOnlyWhenItHoldsSomeAndAlwaysPostsOnce) {
  struct Case {
    const char* text;
    std::vector<std::string> after;
    // A null log means that the row makes no claim about what is logged.
    const char* log;
  };
  const std::vector<std::string> abc{"A=$0.99", "B=$1.99", "C=$4.99"};
  const Case cases[] = {
      {kStoreList, abc, nullptr},
      {R"({"products":[{"product":"D","price":"$9"}]})", {"D=$9"}, nullptr},
      {"", abc, "iabGetProductsCallback response empty "},
      {"{\"products\": [", abc, "iabGetProductsCallback parse error: "},
      {"not json", abc, "- [not json]"},  // the reader's message, then the text
      {R"({"products":[]})", abc, nullptr},
      {R"({"other":1})", abc, nullptr},
      {R"({"products":{"product":"Z","price":"$1"}})", abc, nullptr},
      {R"([{"product":"Z"}])", abc, nullptr},
      {R"("products")", abc, nullptr},
      // Missing keys and wrong types read as "" and decimal text; an element that is no object is
      // empty.
      {R"({"products":[{"price":"$1"},{"product":"E"},{"product":7,"price":[1]},5]})",
       {"=$1", "E=", "7=", "="},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from A, B and C again, so a reply that should change nothing is recognised
    // by the same three entries. The counter and the cleared log come afterwards, so that they see
    // the host callback alone.
    pm()->iabGetProductsCallback(kStoreList);
    Posts posts;
    logs->clear();
    XP_iabGetProductsCallback(c.text);  // through the host callback, as the host answers
    EXPECT_EQ(posts.priceComplete, 1);
    EXPECT_EQ(skus(), c.after);
    if (c.log) {
      EXPECT_TRUE(logs->contains(c.log));
    }
    // The store's text supplies just sku and price. With no login packages set, the remaining
    // fields keep their defaults, and a displayIndex of 99 marks a product without a shop
    // position.
    for (CCProductObject* p : pm()->products->items()) {
      EXPECT_EQ(p->displayIndex, 99);
      EXPECT_EQ(p->coins, 0);
      EXPECT_EQ(p->total, 0);
      EXPECT_EQ(p->free, 0);
      EXPECT_EQ(p->xp, "");
    }
  }
}

TEST_F(PurchaseManagerTest, PackagesGiveShopPositionsInTheirOrderAndSurviveALateProductList) {
  pm()->iabGetProductsCallback(kStoreList);
  EXPECT_EQ(pm()->getProductByIndex(0), nullptr) << "no position before the login";
  pm()->setProductDesc(packages(R"([
      {"sku":"C","coins":250000,"free":20,"total":300000,"xp":"50,6","win":"20,6"},
      {"sku":"X","coins":1,"free":1,"total":1,"xp":"1,1","win":"1,1"},
      {"sku":"A","coins":"100000","free":0,"total":100000,"xp":"50,2","win":"20,2"}])"));

  CCProductObject* a = pm()->getProduct("A");
  CCProductObject* b = pm()->getProduct("B");
  CCProductObject* c = pm()->getProduct("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(c->displayIndex, 0);
  EXPECT_EQ(a->displayIndex, 2) << "the index in the package array, the unknown X included";
  EXPECT_EQ(b->displayIndex, 99);
  EXPECT_EQ(c->coins, 250000);
  EXPECT_EQ(c->total, 300000);
  EXPECT_EQ(c->free, 20);
  EXPECT_EQ(c->xp, "50,6");
  EXPECT_EQ(c->win, "20,6");
  EXPECT_EQ(a->coins, 100000) << "a number sent as text reads as atol would";
  EXPECT_EQ(pm()->getProduct("X"), nullptr) << "a package the store did not return is ignored";

  // The lookup goes by displayIndex, not by place in the store's list: C is third there but first
  // in the packages. Position 1 belongs to the unknown X and stays a gap instead of being closed
  // up.
  EXPECT_EQ(pm()->getProductByIndex(0), c);
  EXPECT_EQ(pm()->getProductByIndex(1), nullptr);
  EXPECT_EQ(pm()->getProductByIndex(2), a);
  // 99 is B's own displayIndex, yet asking for it finds nothing, so a product without a package
  // cannot turn up at a shop position.
  for (int p : {-1, 3, 99}) EXPECT_EQ(pm()->getProductByIndex(p), nullptr) << p;

  // The shop asks the host again later: the fresh products get the login's packages again.
  XP_iabGetProductsCallback(
      R"({"products":[{"product":"A","price":"1,09 €"},{"product":"C","price":"5,49 €"}]})");
  // From here the products are looked up again by position, because a, b and c came from the list
  // that has just been replaced. A keeps position 2, which the two remaining products no longer
  // reach.
  ASSERT_EQ(pm()->products->count(), 2u);
  EXPECT_EQ(pm()->getProductByIndex(0)->sku, "C");
  EXPECT_EQ(pm()->getProductByIndex(0)->price, "5,49 €");
  EXPECT_EQ(pm()->getProductByIndex(0)->total, 300000);
  EXPECT_EQ(pm()->getProductByIndex(1), nullptr) << "position 2 is past the two products";

  // A reply without a package list (absent, or not a list) keeps the stored one, also for a later
  // product list; a list without usable packages describes nothing.
  for (const char* text : {"null", R"({"sku":"A"})", "7"}) {
    SCOPED_TRACE(text);
    pm()->setProductDesc(packages(text));
    // A new product list makes the stored packages apply again. Without it, the check could pass
    // on values already present in the old products.
    XP_iabGetProductsCallback(kStoreList);
    ASSERT_TRUE(pm()->getProductByIndex(0));
    EXPECT_EQ(pm()->getProductByIndex(0)->sku, "C");
    EXPECT_EQ(pm()->getProductByIndex(0)->coins, 250000);
  }
  // Both texts are real arrays, so they replace the stored packages even though no element is an
  // object with a sku. Afterwards the store's products have no positions.
  for (const char* text : {"[]", R"(["A", 5, {"coins":5}])"}) {
    SCOPED_TRACE(text);
    pm()->setProductDesc(packages(text));
    XP_iabGetProductsCallback(kStoreList);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(pm()->getProductByIndex(p), nullptr);
  }
}

TEST_F(PurchaseManagerTest, PayloadIsTheInstallationIdAnUnderscoreAndTenDigits) {
  for (const std::string& id :
       {std::string(), std::string("A1"), std::string("a_b-c"), std::string(200, 'z')}) {
    const std::string payload = PurchaseManager::createPayLoad(id);
    SCOPED_TRACE(payload);
    // The 11 extra characters are the underscore and ten digits. An empty id still gets its
    // underscore, and the 200-character id shows that nothing is cut off.
    ASSERT_EQ(payload.size(), id.size() + 11);
    EXPECT_EQ(payload.substr(0, id.size() + 1), id + "_");
    EXPECT_TRUE(isPrefixAndTenDigits(payload.substr(id.size() + 1), ""));
  }
  // The digits come from the C library's random source.
  eng::CoreRandom::seed(7);
  std::string expected = "P_";
  // One number is drawn per digit and reduced modulo 10, first draw first. Seeding with 7 again
  // rewinds the source, so the payload must use the same ten draws; an extra draw inside
  // createPayLoad would break the match.
  for (int i = 0; i < 10; ++i) expected += static_cast<char>('0' + eng::CoreRandom::next() % 10);
  eng::CoreRandom::seed(7);
  EXPECT_EQ(PurchaseManager::createPayLoad("P"), expected);
}

TEST_F(PurchaseManagerTest, BuyingNeedsProductsAndHandsTheHostTheSkuAndPayload) {
  auto host = marq::test::RecordingHost::install();
  EXPECT_EQ(pm()->getLastPurchaseSKU(), nullptr);
  eng::Node* shop = eng::Node::create();
  scene()->addChild(shop);

  // With no products loaded the purchase is refused before anything is recorded: the host is not
  // called, and the room, the sku and the shop stay unset.
  EXPECT_FALSE(pm()->buyProduct(shop, "A", "A1", 4));
  EXPECT_TRUE(host->calls().empty());
  EXPECT_EQ(pm()->getGameRoomId(), 0);
  EXPECT_EQ(pm()->lastSku, "");
  EXPECT_EQ(pm()->context.lock(), nullptr);

  // This merely asks the host. The products arrive later through the callback, and until then
  // buying would still be refused.
  EXPECT_TRUE(pm()->initProducts());
  EXPECT_EQ(host->callNames(), std::vector<std::string>{"iabGetProducts"});
  XP_iabGetProductsCallback(kStoreList);
  // Drops the product request from the record, so that the purchase is call 0 below.
  host->clear();

  EXPECT_TRUE(pm()->buyProduct(shop, "B", "A1", 4));
  ASSERT_EQ(host->calls().size(), 1u);
  EXPECT_EQ(host->calls()[0].name, "iabBuyProduct");
  ASSERT_EQ(host->calls()[0].args.size(), 2u);
  EXPECT_EQ(host->calls()[0].args[0], "B");
  EXPECT_TRUE(isPrefixAndTenDigits(host->calls()[0].args[1], "A1_"));
  EXPECT_EQ(pm()->getGameRoomId(), 4);
  EXPECT_EQ(pm()->context.lock(), shop);
  EXPECT_EQ(pm()->getLastPurchaseSKU(), pm()->getProduct("B"));
  // After create() the scene holds the lasting reference to the shop. Removing it and stepping a
  // frame destroys the node, and the weak context then reads as null.
  shop->removeFromParent();
  h().stepFrame();  // the pool lets go of it
  EXPECT_EQ(pm()->context.lock(), nullptr) << "the shop is watched, not kept";
}

// The handler's reading of "receipt.verify" replies, as the server client hands them over.
TEST_F(PurchaseManagerTest, ReceiptRepliesCreditOnlyAnAcceptedPurchaseWithABalance) {
  AccountManager* account = AccountManager::sharedAccountManager();
  struct Case {
    const char* reply;
    int success, fail;
    int64_t balance;
  };
  // Success needs status 1, as text or number, and a balance in the response. A status of 0 fails
  // even when a balance of 9 comes with it. The last row is accepted because a balance is present,
  // but "lots" is no number, so the account stays at 1000.
  const Case cases[] = {
      {R"({"status":"1","error":"","response":{"balance":"350000"}})", 1, 0, 350000},
      {R"({"status":"0","error":"Unknown product.","response":{}})", 0, 1, 1000},
      {R"({"status":"0","error":"","response":{"balance":"9"}})", 0, 1, 1000},
      {R"({"status":1,"response":{"balance":351000}})", 1, 0, 351000},
      {"<html>busy</html>", 0, 1, 1000},
      {"", 0, 1, 1000},
      {R"({"status":"1","error":"","response":{}})", 0, 1, 1000},
      {R"({"status":"1","error":"","response":"x"})", 0, 1, 1000},
      {R"({"status":"1","error":""})", 0, 1, 1000},
      {R"({"status":"1","response":{"balance":"lots"}})", 1, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Resets the balance, so that 1000 afterwards means this reply credited nothing.
    account->updateAccountBalance("1000");
    Posts posts;
    RefPtr<CCServerTask> task(CCServerTask::create());
    task->responseText = c.reply;
    // The handler is called directly with a task that holds nothing but the reply text, so no
    // request is sent.
    pm()->onVerifyReceiptCompleted(200, task.get());
    EXPECT_EQ(posts.success, c.success);
    EXPECT_EQ(posts.fail, c.fail);
    EXPECT_EQ(account->getBalance(), c.balance);
  }
  Posts posts;
  // Without a task neither success nor failure is posted.
  pm()->onVerifyReceiptCompleted(200, nullptr);
  EXPECT_EQ(posts.success + posts.fail, 0);
  // The log is not cleared between cases, so these two lines may come from any of the replies
  // above.
  EXPECT_TRUE(logs->contains("receipt.verify - reply parse error"));
  EXPECT_TRUE(logs->contains("receipt.verify - accepted without a balance"));
}

// Runs a purchase through its whole path: buyProduct asks the host, the host's answer reaches the
// manager through the callback, the manager sends the receipt to the local server, and the reply
// ends in a success or failure post. The player is A1 on the server and in the payload.
class PurchaseServerTest : public PurchaseManagerTest {
 protected:
  void SetUp() override {
    PurchaseManagerTest::SetUp();
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();  // it reads the base URL when set up
    const marq::server::test::Reply login = server->login("A1");
    ASSERT_TRUE(login.ok());
    token = login.r()["token"].asString();
    // The receipt request carries this token and platform, which the first test below reads back
    // from the server's record.
    eng::KeyValueStore::shared()->setString("token", token);
    eng::KeyValueStore::shared()->setString("platform", "android");
    AccountManager::sharedAccountManager()->updateAccountBalance(login.r()["balance"].asString());

    // The host answers a product request with the store's list and a purchase with the store's
    // data.
    host = marq::test::RecordingHost::install();
    // The handler plays the store. It echoes the payload it was given and reports the requested
    // sku, unless productId names another. The order id stays the same until a test changes it, so
    // buying twice repeats one order.
    host->onCall = [this](const marq::test::HostCall& call) {
      if (call.name == "iabGetProducts") {
        XP_iabGetProductsCallback(
            R"({"products":[{"product":"coins_100k","price":"$1.99"},{"product":"coins_300k","price":"$4.99"}]})");
      } else if (call.name == "iabBuyProduct") {
        Json::Value purchase;
        purchase["orderId"] = orderId;
        purchase["productId"] = productId.empty() ? call.args[0] : productId;
        purchase["developerPayload"] = call.args[1];
        // The exact text is kept, so that a test can compare it with what the server received.
        purchaseData = Json::FastWriter().write(purchase);
        XP_iabBuyProductCallback(purchaseData, kSignature);
      }
    };
    // The handler above must be in place first, because it is what answers this request with the
    // product list.
    pm()->initProducts();
    pm()->setProductDesc(login.r()["package"]);
    shop = eng::Node::create();
    scene()->addChild(shop);
  }
  void TearDown() override {
    setConfigServerPrefix("");
    PurchaseManagerTest::TearDown();
    // The server goes last, after the base class has torn down the engine that was talking to it.
    server.reset();
  }

  // Reads the balance from the server's own record, independently of the one the client's
  // AccountManager holds.
  int64_t serverBalance() { return server->controlGet("player?instId=A1")["balance"].asInt64(); }
  // Buys from the lobby and steps frames until the receipt's answer is posted.
  void buy(Posts& posts, const std::string& sku) {
    ASSERT_TRUE(pm()->buyProduct(shop, sku, "A1", -1));
    eng::HttpClient* client = eng::HttpClient::shared();
    // Each round waits for the HTTP client to go idle and then steps a frame, stopping at the
    // first post. The limit of 20 turns an answer that never comes into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 20 && posts.success + posts.fail == 0; ++i) {
      ASSERT_TRUE(client->waitIdle());
      h().stepFrame();
    }
    ASSERT_EQ(posts.success + posts.fail, 1) << ::testing::PrintToString(logs->lines());
  }

  // The characters +, /, = and & have a meaning of their own in a form body, so the value arrives
  // intact only if it is encoded properly. Unencoded, "&x=1" would become a separate parameter.
  static constexpr const char* kSignature = "dGVzdA+/sig==&x=1";
  marq::server::test::TempDir data;
  std::unique_ptr<marq::server::test::LocalServer> server;
  std::shared_ptr<marq::test::RecordingHost> host;
  // A plain pointer that is valid only while the scene holds the node.
  eng::Node* shop = nullptr;
  std::string token, orderId = "GPA.1234-5678", productId, purchaseData;
};

TEST_F(PurchaseServerTest, AVerifiedPurchaseCreditsThePackageOnceAndPostsSuccess) {
  ASSERT_EQ(pm()->getProductByIndex(1)->sku, "coins_300k");
  const int64_t before = serverBalance();
  // Marks the current place in the server's request record, so that the query after the purchase
  // leaves out the earlier login.
  const Json::Value seq = server->controlGet("requests?since=0")["next"];

  Posts posts;
  buy(posts, "coins_300k");
  EXPECT_EQ(posts.success, 1);
  EXPECT_EQ(posts.fail, 0);
  EXPECT_EQ(serverBalance(), before + 300000);
  EXPECT_EQ(AccountManager::sharedAccountManager()->getBalance(), before + 300000);
  EXPECT_EQ(pm()->getLastPurchaseSKU()->total, 300000) << "what the coins popup shows";

  // The server got every value back exactly once encoded.
  const Json::Value requests =
      server->controlGet("requests?since=" + std::to_string(seq.asUInt64()))["requests"];
  // One purchase must lead to exactly one request, with no repeat after a successful reply.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"].asString(), "receipt.verify.php");
  const Json::Value& params = requests[0]["params"];
  EXPECT_EQ(params["platform"].asString(), "android");
  EXPECT_EQ(params["token"].asString(), token);
  EXPECT_EQ(params["gameRoomId"].asString(), "-1");
  EXPECT_EQ(params["data"].asString(), purchaseData);
  EXPECT_EQ(params["sig"].asString(), kSignature);
  const std::string body = requests[0]["body"].asString();
  EXPECT_EQ(body.rfind("platform=android&token=", 0), 0u) << body;
  // %7B is the opening brace of the purchase data encoded once; encoded twice it would read %257B.
  EXPECT_NE(body.find("&gameRoomId=-1&data=%7B"), std::string::npos) << body;

  // The same purchase again: accepted without a second credit.
  Posts again;
  // The order id is unchanged, so the server recognises the order although the payload is a new
  // one. The client still sees success, while the balance stays at one credit of 300000.
  buy(again, "coins_300k");
  EXPECT_EQ(again.success, 1);
  EXPECT_EQ(serverBalance(), before + 300000);

  // Neither the login token nor the order id or signature may appear in the log, and a
  // recognisable beginning of the latter two is enough to find them.
  for (const std::string& line : logs->lines()) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(line.find("GPA.1234"), std::string::npos) << line;
    EXPECT_EQ(line.find("dGVzdA"), std::string::npos) << line;
  }
}

TEST_F(PurchaseServerTest, RejectedOrUnreadableReceiptsPostFailAndKeepTheBalance) {
  const int64_t before = serverBalance();
  {
    productId = "coins_nothing";  // the store sold something the server does not know
    Posts posts;
    buy(posts, "coins_100k");
    EXPECT_EQ(posts.fail, 1);
    EXPECT_EQ(posts.success, 0);
  }
  {
    // Back to reporting the requested sku under a new order id, so that the garbled reply is the
    // one thing wrong with this purchase.
    productId.clear();
    orderId = "GPA.2";
    Json::Value fault;
    fault["task"] = "receipt.verify";
    fault["kind"] = "garbage";
    fault["count"] = 1;
    server->control("fault", fault);
    Posts posts;
    buy(posts, "coins_100k");
    EXPECT_EQ(posts.fail, 1);
    EXPECT_EQ(posts.success, 0);
  }
  // Checked after both failures, on the server and on the client, so a credit on just one side
  // would show.
  EXPECT_EQ(serverBalance(), before);
  EXPECT_EQ(AccountManager::sharedAccountManager()->getBalance(), before);
}

TEST_F(PurchaseServerTest, AfterTheShopClosedTheReceiptsConnectionErrorGoesOverTheRunningScreen) {
  host->onCall = nullptr;  // the store answers only once the shop has gone
  ASSERT_TRUE(pm()->buyProduct(shop, "coins_100k", "A1", 2));
  // With no handler to echo it, the payload is taken from the recorded call and put into the
  // store's late answer.
  const std::string payload = host->calls().back().args[1];
  shop->removeFromParent();
  h().stepFrame();
  ASSERT_EQ(pm()->context.lock(), nullptr);

  Json::Value fault;
  fault["task"] = "receipt.verify";
  fault["kind"] = "drop";
  fault["count"] = 3;  // the request and both retries
  // The fault has to be set before the callback below, which is what sends the receipt.
  server->control("fault", fault);
  XP_iabBuyProductCallback(
      R"({"orderId":"GPA.9","productId":"coins_100k","developerPayload":")" + payload + "\"}",
      kSignature);
  eng::HttpClient* client = eng::HttpClient::shared();
  eng::Node* popup = nullptr;
  for (int i = 0; i < 20 && !popup; ++i) {
    ASSERT_TRUE(client->waitIdle());
    h().stepFrame();
    // The popup is looked for in the running scene, since the shop that started the purchase no
    // longer exists.
    popup = eng::test::findByTag(scene(), ServerManager::kConnectionErrorPopupTag);
  }
  ASSERT_TRUE(popup) << ::testing::PrintToString(logs->lines());
  EXPECT_TRUE(logs->contains("receipt.verify - Server retry left (0)"));
  // The task stays registered after the last retry has failed, so the receipt can be sent again
  // and the purchase is not lost with the connection.
  EXPECT_NE(ServerManager::sharedServerManager()->getTask("receipt.verify"), nullptr)
      << "waits for Retry";
}

}  // namespace

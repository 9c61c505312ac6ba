// The host seam without a JVM: host calls reach the installed host with their exact arguments, the
// desktop host keeps its installation id across a store reload and logs its missing services, and
// the host callbacks post, complete and forward what they are given.
#include <gtest/gtest.h>
#include <json/json.h>

#include "Harness.h"
#include "HostCallCases.h"
#include "RecordingHost.h"
#include "foundation/HostBridge.h"
#include "foundation/HostCallbacks.h"
#include "foundation/ServerManager.h"

namespace {

using eng::test::EngineTest;
using marq::test::HostCall;
using marq::test::kEmoji;
using marq::test::RecordingHost;

// Adds nothing to the shared engine fixture; it gives these tests their own suite name.
class HostBridgeTest : public EngineTest {};

TEST_F(HostBridgeTest, EveryHostCallReachesTheInstalledHostWithItsArguments) {
  auto host = RecordingHost::install();
  for (const auto& c : marq::test::hostCallCases()) {
    // Without this, calls from earlier cases would pile up and the one-element comparison below
    // would fail from the second case on.
    host->clear();
    c.call();
    // Comparing the whole list also catches a call that is forwarded twice or brings a second host
    // call with it.
    EXPECT_EQ(host->calls(), std::vector<HostCall>{c.expected});
  }

  host->clear();
  // The emoji needs several bytes in UTF-8, so an id that is cut or re-encoded on its way back
  // would show.
  host->installationId = "inst-" + kEmoji;
  host->appInfo = "{\"appVer\":\"1.2.0\"}";
  EXPECT_EQ(platformDependent_getInstallationId(), "inst-" + kEmoji);
  EXPECT_EQ(platformDependent_getAppInfo(), "{\"appVer\":\"1.2.0\"}");
  EXPECT_EQ(host->callNames(), (std::vector<std::string>{"getInstallationId", "getAppInfo"}));
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(HostBridgeTest, ARecordingHostCanAnswerLikeTheHostThroughTheCallbacks) {
  auto host = RecordingHost::install();
  marq::test::CallbackProbe probe(scene());
  // The push callback completes a waiting task, so the wait has to be set up before the host
  // answers.
  probe.awaitPushId();
  // The answers are given from inside the host call itself. No frame is stepped before the probe
  // is read, so both must be delivered synchronously.
  host->onCall = [](const HostCall& call) {
    if (call.name == "getNotificationId") XP_pushNotificationCallback("reg-1");
    if (call.name == "iabGetProducts") XP_iabGetProductsCallback("{\"products\":[]}");
  };
  platformDependent_getNotificationId();
  platformDependent_iabGetProducts();
  platformDependent_rateUs();
  EXPECT_EQ(host->callNames(),
            (std::vector<std::string>{"getNotificationId", "iabGetProducts", "rateUs"}));
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"push 0 reg-1", "products {\"products\":[]}"}));
}

TEST_F(HostBridgeTest, TheDesktopHostIsTheDefaultAndComesBackAfterAReset) {
  // The pointer form of dynamic_cast yields null for another host type, where the reference form
  // would throw.
  EXPECT_NE(dynamic_cast<DesktopHost*>(&hostBridge()), nullptr);
  auto host = RecordingHost::install();
  EXPECT_EQ(&hostBridge(), host.get());
  // The reset drops the installed host, but the local shared pointer keeps the recorder alive. Its
  // call list can then show that the later rateUs call did not reach it.
  eng::resetAllForTests();
  EXPECT_NE(dynamic_cast<DesktopHost*>(&hostBridge()), nullptr);
  platformDependent_rateUs();
  EXPECT_TRUE(host->calls().empty());
  setHostBridge(host);
  // Passing null brings the desktop host back, so hostBridge() still has a host to refer to.
  setHostBridge(nullptr);
  EXPECT_NE(dynamic_cast<DesktopHost*>(&hostBridge()), nullptr);
}

TEST_F(HostBridgeTest, DesktopInstallationIdIsMadeOnceAndSurvivesAStoreReload) {
  const std::string id = platformDependent_getInstallationId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(platformDependent_getInstallationId(), id);

  eng::KeyValueStore::shared()->reload();  // as a new process reads the file
  // A fresh host carries over nothing the first one may have held, so together with the reload the
  // id can only come from the stored file.
  setHostBridge(std::make_shared<DesktopHost>());
  EXPECT_EQ(platformDependent_getInstallationId(), id);
  EXPECT_EQ(eng::KeyValueStore::shared()->getString(DesktopHost::kInstallationIdKey), id);

  // The host stays the same while the key goes. A different id afterwards shows that the store
  // decides, and not a copy kept in the host.
  eng::KeyValueStore::shared()->remove(DesktopHost::kInstallationIdKey);
  EXPECT_NE(platformDependent_getInstallationId(), id);
}

TEST_F(HostBridgeTest, DesktopAppInfoIsTheBuildsAndItsServicesAreNotAvailable) {
  Json::Value info;
  Json::CharReaderBuilder reader;
  std::string errors;
  const std::string text = platformDependent_getAppInfo();
  std::unique_ptr<Json::CharReader> parser(reader.newCharReader());
  ASSERT_TRUE(parser->parse(text.data(), text.data() + text.size(), &info, &errors)) << text;
  EXPECT_EQ(info["platform"].asString(), "desktop");
  EXPECT_EQ(info["appVer"].asString(), MARQ_APP_VERSION);
  EXPECT_FALSE(info["device"].asString().empty());
  EXPECT_EQ(info["indMode"].asString(), "0");
  EXPECT_EQ(info["gameLogoId"].asString(), "0");
  // Only the presence of these two keys is required; their values are left open.
  EXPECT_TRUE(info.isMember("indGameRoomId") && info.isMember("userEmail"));
  // App info is a service the desktop host does provide, so asking for it must not log the "not
  // available" line expected from the calls below.
  EXPECT_TRUE(logs->lines().empty());

  for (const auto& c : marq::test::hostCallCases()) {
    logs->clear();
    c.call();
    // The expected line is built from the recorded call name, so a new entry in the shared case
    // list is covered here too and must log exactly this one line.
    EXPECT_EQ(logs->lines(), std::vector<std::string>{"host: " + c.expected.name +
                                                      " is not available on the desktop"});
  }
}

TEST_F(HostBridgeTest, PushIdCompletesThePlaceholderTaskOnce) {
  marq::test::CallbackProbe probe(scene());
  probe.awaitPushId();
  XP_pushNotificationCallback("reg-" + kEmoji);
  EXPECT_EQ(probe.heard, std::vector<std::string>{"push 0 reg-" + kEmoji});
  // Completing the task also takes it off the server manager's list, which is why the second
  // callback below finds nothing to complete.
  EXPECT_EQ(ServerManager::sharedServerManager()->getTask("getNotId"), nullptr);
  EXPECT_TRUE(logs->lines().empty());

  // A repeated answer is dropped with a log line, and the listener is not told again.
  XP_pushNotificationCallback("late");
  EXPECT_EQ(probe.heard.size(), 1u);
  EXPECT_EQ(logs->lines(),
            std::vector<std::string>{
                "CCServerTask missing - platformDependent_pushNotificationCallback"});
}

// Some arguments do not reach the listeners: the 3 of the finished ad and the "x" and "y" of the
// video callbacks are absent from what the probe hears, while the reward text passes through
// unchanged.
TEST_F(HostBridgeTest, CallbacksPostTheirNotifications) {
  marq::test::CallbackProbe probe(scene());
  XP_receiveNotificationCallback("Bonus " + kEmoji);
  XP_SsaInitSuccessCallback(-7);
  XP_SsaAdFinishedCallback(3);
  XP_RewardedVideoFinishedCallback("x", "unlock 5");
  XP_RewardedVideoFailedCallback("x", "download 12", "y");
  EXPECT_EQ(probe.heard,
            (std::vector<std::string>{"notification [] Bonus " + kEmoji, "init -7", "ad done",
                                      "video done unlock 5", "video failed download 12"}));
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(HostBridgeTest, StoreAnswersGoToTheInstalledPurchaseHandlersOnly) {
  XP_iabGetProductsCallback("{\"products\":[]}");
  XP_iabBuyProductCallback("secret-receipt", "secret-signature");
  // The exact comparison also keeps purchase data out of the log: a line that included the receipt
  // or signature would fail here.
  EXPECT_EQ(logs->lines(),
            (std::vector<std::string>{
                "XP_iabGetProductsCallback: no purchase handler installed, product list dropped",
                "XP_iabBuyProductCallback: no purchase handler installed, purchase dropped"}));

  std::vector<std::string> got;
  setIabGetProductsHandler([&](const std::string& json) {
    got.push_back("products " + json);
    // This replaces the stored function while it is still running, so the callback has to keep the
    // handler alive until it returns, for example by calling a copy.
    setIabGetProductsHandler(nullptr);  // a handler may uninstall itself
  });
  setIabBuyProductHandler(
      [&](const std::string& data, const std::string& sig) { got.push_back(data + "|" + sig); });
  logs->clear();
  XP_iabGetProductsCallback("{\"products\":[]}");
  XP_iabBuyProductCallback("r" + kEmoji, "s");
  // The handler refers to the local list, so it must be uninstalled before this test returns and
  // the list is destroyed.
  setIabBuyProductHandler(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"products {\"products\":[]}", "r" + kEmoji + "|s"}));
  EXPECT_TRUE(logs->lines().empty());
  // The products handler removed itself during its first call, so this answer takes the dropped
  // path again and logs one line.
  XP_iabGetProductsCallback("{}");
  EXPECT_EQ(logs->lines().size(), 1u);
}

}  // namespace

/*
 * Pairs host calls with the name and arguments the host must receive, and turns what comes back
 * from the host into lines of text. The table holds closures, so nothing is called until a test
 * runs an entry. The probe puts an observer node under the given parent, subscribes it to the
 * notifications and installs the purchase handlers; they and the push task append to the one
 * `heard` list.
 */
#include "HostCallCases.h"

#include "foundation/HostCallbacks.h"
#include "foundation/ServerManager.h"

namespace marq::test {

const std::vector<HostCallCase>& hostCallCases() {
  // Built on the first call and kept, so the reference stays valid. The expected arguments are
  // what reaches the host, not always what was passed: numbers become text (-86400 is "-86400"),
  // and the address given to upgrade is not expected at all.
  static const std::vector<HostCallCase> cases = {
      {[] { platformDependent_getNotificationId(); }, {"getNotificationId", {}}},
      {[] { platformDependent_iabGetProducts(); }, {"iabGetProducts", {}}},
      {[] { platformDependent_iabBuyProduct("coins_" + kEmoji, "A1_0123456789"); },
       {"iabBuyProduct", {"coins_" + kEmoji, "A1_0123456789"}}},
      {[] { platformDependent_showAd("tapjoy_video"); }, {"showAd", {"tapjoy_video"}}},
      {[] { platformDependent_loginCompleted("{\"instId\":\"" + kAccents + "\"}"); },
       {"loginCompleted", {"{\"instId\":\"" + kAccents + "\"}"}}},
      {[] { platformDependent_rateUs(); }, {"rateUs", {}}},
      {[] { platformDependent_crossPromotion(); }, {"crossPromotion", {}}},
      {[] { platformDependent_upgrade("https://store.example/app?id=1"); }, {"upgrade", {}}},
      {[] { platformDependent_setPPECompleted("lv_" + kEmoji); },
       {"setPPECompleted", {"lv_" + kEmoji}}},
      {[] { platformDependent_goURL(""); }, {"goURL", {""}}},
      {[] { platformDependent_facebookFanPage(); }, {"facebookFanPage", {}}},
      {[] { platformDependent_setupLocalNotification(2, -86400, kAccents + kEmoji); },
       {"setupLocalNotification", {"2", "-86400", kAccents + kEmoji}}},
      {[] { platformDependent_sendEmail("a@b.example", kAccents, "line 1\nline 2 " + kEmoji); },
       {"sendEmail", {"a@b.example", kAccents, "line 1\nline 2 " + kEmoji}}},
      {[] { platformDependent_saveToCameraRoll("/w/big win.png", "big win.png"); },
       {"saveToCameraRoll", {"/w/big win.png", "big win.png"}}},
      {[] { platformDependent_showRewardedVideo("ssa", "unlock 5"); },
       {"showRewardedVideo", {"ssa", "unlock 5"}}},
  };
  return cases;
}

namespace {

// A server task calls back a method of a target object, so the probe needs a node of its own for
// that; it writes into the probe's list through a pointer.
class ProbeNode : public eng::Node {
 public:
  explicit ProbeNode(std::vector<std::string>* heard) : heard_(heard) {}
  void onNotificationCallback(int status, CCServerTask* task) {
    heard_->push_back("push " + std::to_string(status) + " " + task->responseText);
  }
  const char* typeName() const override { return "ProbeNode"; }

 private:
  std::vector<std::string>* heard_;
};

}  // namespace

CallbackProbe::CallbackProbe(eng::Node* parent)
    : observer_(eng::autoreleased(new ProbeNode(&heard))) {
  // `heard` is declared before `observer_`, so it already exists when the node is given its
  // address.
  parent->addChild(observer_);
  auto* center = eng::NotificationCenter::shared();
  center->addObserver(
      observer_,
      [this](eng::Ref* o) {
        // The cast gives null for a missing object and for one of another type, so both are heard
        // as "notification without object".
        auto* n = dynamic_cast<CCNotificationObject*>(o);
        heard.push_back(n ? "notification [" + n->title + "] " + n->message
                          : "notification without object");
      },
      "notification");
  center->addObserver(
      observer_,
      [this](eng::Ref* o) { heard.push_back("init " + std::to_string(eng::notifyInt(o))); },
      "ssa_offer_init");
  center->addObserver(
      observer_, [this](eng::Ref* o) { heard.push_back(o ? "ad done with object" : "ad done"); },
      "ssa_offer_complete");
  center->addObserver(
      observer_, [this](eng::Ref* o) { heard.push_back("video done " + eng::notifyText(o)); },
      "rewarded_video_completed");
  center->addObserver(
      observer_, [this](eng::Ref* o) { heard.push_back("video failed " + eng::notifyText(o)); },
      "rewarded_video_failed");
  setIabGetProductsHandler(
      [this](const std::string& json) { heard.push_back("products " + json); });
  setIabBuyProductHandler([this](const std::string& data, const std::string& signature) {
    heard.push_back("bought " + data + " / " + signature);
  });
}

CallbackProbe::~CallbackProbe() {
  // The installed handlers capture `this`, so they must be gone before the probe is.
  setIabGetProductsHandler(nullptr);
  setIabBuyProductHandler(nullptr);
}

void CallbackProbe::awaitPushId() {
  CCServerTask* task = CCServerTask::create();
  task->taskName = "getNotId";
  task->setTarget(observer_, serverTaskSelector(&ProbeNode::onNotificationCallback));
  ServerManager::sharedServerManager()->addTask(task);
}

}  // namespace marq::test

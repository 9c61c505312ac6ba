/*
 * Stands in for the host behind the HostBridge interface. The overrides hand their name and
 * arguments to record(), which appends them to one list and then runs the test's onCall hook on
 * the calling thread, before the override returns. Tests read the list back through calls() or
 * callNames().
 */
#include "RecordingHost.h"

namespace marq::test {

// Prints a call as source-like text, for example setupLocalNotification("7", "60", "Hi"). Quotes
// inside an argument are not escaped.
std::ostream& operator<<(std::ostream& out, const HostCall& call) {
  out << call.name << "(";
  for (size_t i = 0; i < call.args.size(); ++i)
    out << (i ? ", " : "") << '"' << call.args[i] << '"';
  return out << ")";
}

// The bridge and the caller get the same object, so a test can script answers and read calls after
// the engine has started using it.
std::shared_ptr<RecordingHost> RecordingHost::install() {
  auto host = std::make_shared<RecordingHost>();
  setHostBridge(host);
  return host;
}

std::vector<std::string> RecordingHost::callNames() const {
  std::vector<std::string> names;
  for (const HostCall& call : calls_) names.push_back(call.name);
  return names;
}

void RecordingHost::record(std::string name, std::vector<std::string> args) {
  calls_.push_back({std::move(name), std::move(args)});
  // An empty std::function throws when called, so the hook is optional. Calls made from inside the
  // hook land in the list after the one being answered.
  if (onCall) {
    const HostCall call = calls_.back();  // a copy: the answer may make further calls
    onCall(call);
  }
}

// Recording comes before the answer is read, so onCall may still set installationId for this very
// call. getAppInfo() keeps the same order.
std::string RecordingHost::getInstallationId() {
  record("getInstallationId");
  return installationId;
}
void RecordingHost::getNotificationId() { record("getNotificationId"); }
std::string RecordingHost::getAppInfo() {
  record("getAppInfo");
  return appInfo;
}
void RecordingHost::iabGetProducts() { record("iabGetProducts"); }
void RecordingHost::iabBuyProduct(const std::string& sku, const std::string& payload) {
  record("iabBuyProduct", {sku, payload});
}
void RecordingHost::showAd(const std::string& name) { record("showAd", {name}); }
void RecordingHost::loginCompleted(const std::string& json) { record("loginCompleted", {json}); }
void RecordingHost::rateUs() { record("rateUs"); }
void RecordingHost::crossPromotion() { record("crossPromotion"); }
void RecordingHost::upgrade() { record("upgrade"); }
void RecordingHost::setPPECompleted(const std::string& key) { record("setPPECompleted", {key}); }
void RecordingHost::goURL(const std::string& address) { record("goURL", {address}); }
void RecordingHost::facebookFanPage() { record("facebookFanPage"); }
void RecordingHost::setupLocalNotification(int id, int seconds, const std::string& text) {
  record("setupLocalNotification", {std::to_string(id), std::to_string(seconds), text});
}
void RecordingHost::sendEmail(const std::string& address, const std::string& subject,
                              const std::string& body) {
  record("sendEmail", {address, subject, body});
}
void RecordingHost::saveToCameraRoll(const std::string& path, const std::string& name) {
  record("saveToCameraRoll", {path, name});
}
void RecordingHost::showRewardedVideo(const std::string& network, const std::string& data) {
  record("showRewardedVideo", {network, data});
}

}  // namespace marq::test

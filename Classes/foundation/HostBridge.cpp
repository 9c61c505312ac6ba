/*
 * Routes the core's platform requests to one replaceable host object held in a shared slot. A free
 * function such as platformDependent_showAd asks current() for the host, which fills an empty slot
 * with a DesktopHost, and then forwards its arguments to the matching virtual method. A platform
 * or a test therefore has to call setHostBridge before the first request it wants to receive;
 * earlier ones go to the desktop host. DesktopHost answers the id and app info requests itself and
 * turns the others into a log line.
 */
#include "HostBridge.h"

#include <json/json.h>

#include <random>

#include "eng.h"

#ifndef MARQ_APP_VERSION
// A fallback: a version defined by the build takes precedence, and getAppInfo reports whichever
// value results.
#define MARQ_APP_VERSION "1.0.0"
#endif

namespace {

// Returns the slot by reference, so current(), setHostBridge and the reset hook all change the
// same pointer. The slot is created on first use, which makes a call during static initialisation
// work too.
std::shared_ptr<HostBridge>& installed() {
  static std::shared_ptr<HostBridge> host;
  static bool hooked = false;
  if (!hooked) {
    // Set before the hook is registered, because the hook itself calls installed() and must find
    // the registration already done.
    hooked = true;
    eng::addResetHook([] { installed().reset(); });
  }
  return host;
}

// Takes the method name alone, so the arguments of a refused call cannot reach the log.
void notAvailable(const char* call) { eng::log("host: %s is not available on the desktop", call); }

// 128 random bits as 32 hex digits: an id no other installation shares.
std::string newInstallationId() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = device();
    // Takes four bits at a time from the low end, so a draw of 0x1234ABCD is written as
    // "DCBA4321". Four draws of eight digits make the 32, and leading zeros are kept because the
    // loop counts digits, not value.
    for (int j = 0; j < 8; ++j, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

// Held for the length of a call, so a host replaced during its own call lives until it returns.
std::shared_ptr<HostBridge> current() {
  // A reference, not a copy: the default host made on the next line must land in the slot, or each
  // call would build a new one.
  auto& host = installed();
  if (!host) host = std::make_shared<DesktopHost>();
  return host;
}

}  // namespace

// The temporary shared_ptr is gone when this returns, so the reference is valid just as long as
// the slot or another owner keeps the host. Don't hold it across setHostBridge or a reset; the
// functions below keep ownership for the whole call instead.
HostBridge& hostBridge() { return *current(); }

// Null simply empties the slot; the default host is built later, by the next call that goes
// through current().
void setHostBridge(std::shared_ptr<HostBridge> host) { installed() = std::move(host); }

std::string DesktopHost::getInstallationId() {
  auto* store = eng::KeyValueStore::shared();
  std::string id = store->getString(kInstallationIdKey);
  // An absent id and a stored empty text are treated alike: both lead to a new id, written back
  // before it is returned so that the next call reads the same one.
  if (id.empty()) {
    id = newInstallationId();
    store->setString(kInstallationIdKey, id);
  }
  return id;
}

// No callback follows, so this host leaves a pending "getNotId" task uncompleted.
void DesktopHost::getNotificationId() { notAvailable("getNotificationId"); }

std::string DesktopHost::getAppInfo() {
  Json::Value info(Json::objectValue);
  info["platform"] = kPlatform;
  info["appVer"] = MARQ_APP_VERSION;
  info["device"] = "desktop";
  // The numeric-looking fields are JSON texts, "0" and not 0, so a reader has to accept strings
  // here.
  info["indMode"] = "0";
  info["indGameRoomId"] = "0";
  info["gameLogoId"] = "0";
  info["userEmail"] = "";
  Json::StreamWriterBuilder writer;
  // An empty indentation makes jsoncpp write the object on a single line, without line breaks
  // between members.
  writer["indentation"] = "";
  return Json::writeString(writer, info);
}

void DesktopHost::iabGetProducts() { notAvailable("iabGetProducts"); }
void DesktopHost::iabBuyProduct(const std::string&, const std::string&) {
  notAvailable("iabBuyProduct");
}
void DesktopHost::showAd(const std::string&) { notAvailable("showAd"); }
void DesktopHost::loginCompleted(const std::string&) { notAvailable("loginCompleted"); }
void DesktopHost::rateUs() { notAvailable("rateUs"); }
void DesktopHost::crossPromotion() { notAvailable("crossPromotion"); }
void DesktopHost::upgrade() { notAvailable("upgrade"); }
void DesktopHost::setPPECompleted(const std::string&) { notAvailable("setPPECompleted"); }
void DesktopHost::goURL(const std::string&) { notAvailable("goURL"); }
void DesktopHost::facebookFanPage() { notAvailable("facebookFanPage"); }
void DesktopHost::setupLocalNotification(int, int, const std::string&) {
  notAvailable("setupLocalNotification");
}
void DesktopHost::sendEmail(const std::string&, const std::string&, const std::string&) {
  notAvailable("sendEmail");
}
void DesktopHost::saveToCameraRoll(const std::string&, const std::string&) {
  notAvailable("saveToCameraRoll");
}
// Neither rewarded-video callback follows from here, so a caller must not wait for a completion or
// failure on the desktop.
void DesktopHost::showRewardedVideo(const std::string&, const std::string&) {
  notAvailable("showRewardedVideo");
}

// In this and the forwarders below, the shared_ptr from current() lives until the end of the full
// expression, so the result is built before a replaced host can be destroyed.
std::string platformDependent_getInstallationId() { return current()->getInstallationId(); }
void platformDependent_getNotificationId() { current()->getNotificationId(); }
std::string platformDependent_getAppInfo() { return current()->getAppInfo(); }
void platformDependent_iabGetProducts() { current()->iabGetProducts(); }
void platformDependent_iabBuyProduct(const std::string& sku, const std::string& payload) {
  current()->iabBuyProduct(sku, payload);
}
void platformDependent_showAd(const std::string& name) { current()->showAd(name); }
void platformDependent_loginCompleted(const std::string& json) { current()->loginCompleted(json); }
void platformDependent_rateUs() { current()->rateUs(); }
void platformDependent_crossPromotion() { current()->crossPromotion(); }
void platformDependent_upgrade(const std::string&) { current()->upgrade(); }
void platformDependent_setPPECompleted(const std::string& key) { current()->setPPECompleted(key); }
void platformDependent_goURL(const std::string& address) { current()->goURL(address); }
void platformDependent_facebookFanPage() { current()->facebookFanPage(); }
void platformDependent_setupLocalNotification(int id, int seconds, const std::string& text) {
  current()->setupLocalNotification(id, seconds, text);
}
void platformDependent_sendEmail(const std::string& address, const std::string& subject,
                                 const std::string& body) {
  current()->sendEmail(address, subject, body);
}
void platformDependent_saveToCameraRoll(const std::string& path, const std::string& name) {
  current()->saveToCameraRoll(path, name);
}
void platformDependent_showRewardedVideo(const std::string& network, const std::string& data) {
  current()->showRewardedVideo(network, data);
}

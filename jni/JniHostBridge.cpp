/*
 * Turns each host call into one static Java method call. Every override goes through callVoid or
 * callString, which add the class name held in hostClass_, so an override supplies only the method
 * name, its JNI signature and the arguments. The compiler does not compare the signature text with
 * the arguments, so the two have to be changed together, along with the Java method.
 */
#include "JniHostBridge.h"

#include <memory>

#include "jni/Jni.h"

namespace {
// JNI descriptors: argument types stand inside the parentheses without separators, the return type
// after them; V is void.
constexpr const char* kVoid = "()V";
constexpr const char* kString = "()Ljava/lang/String;";
constexpr const char* kText = "(Ljava/lang/String;)V";
constexpr const char* kTwoTexts = "(Ljava/lang/String;Ljava/lang/String;)V";
}  // namespace

// Can be defined here rather than in the header because it is private and used only by the
// overrides below. The result is dropped, so a caller cannot tell whether the Java method ran.
template <class... Args>
void JniHostBridge::callVoid(const char* method, const char* signature, const Args&... args) {
  (void)eng::Jni::callStaticVoid(hostClass_.c_str(), method, signature, args...);
}

std::string JniHostBridge::callString(const char* method, const char* signature) {
  return eng::Jni::callStaticString(hostClass_.c_str(), method, signature);
}

std::string JniHostBridge::getInstallationId() { return callString("getInstallationId", kString); }
void JniHostBridge::getNotificationId() { callVoid("getNotificationId", kVoid); }
std::string JniHostBridge::getAppInfo() { return callString("getAppInfo", kString); }
void JniHostBridge::iabGetProducts() { callVoid("iabGetProducts", kVoid); }
void JniHostBridge::iabBuyProduct(const std::string& sku, const std::string& payload) {
  callVoid("iabBuyProduct", kTwoTexts, sku, payload);
}
void JniHostBridge::showAd(const std::string& name) { callVoid("showAd", kText, name); }
void JniHostBridge::loginCompleted(const std::string& json) {
  callVoid("loginCompleted", kText, json);
}
void JniHostBridge::rateUs() { callVoid("rateUs", kVoid); }
void JniHostBridge::crossPromotion() { callVoid("crossPromotion", kVoid); }
void JniHostBridge::upgrade() { callVoid("upgrade", kVoid); }
void JniHostBridge::setPPECompleted(const std::string& key) {
  callVoid("setPPECompleted", kText, key);
}
void JniHostBridge::goURL(const std::string& address) { callVoid("goURL", kText, address); }
void JniHostBridge::facebookFanPage() { callVoid("facebookFanPage", kVoid); }
// The two I's in the descriptor are id and seconds, in that order; swapping them would still match
// the signature.
void JniHostBridge::setupLocalNotification(int id, int seconds, const std::string& text) {
  callVoid("setupLocalNotification", "(IILjava/lang/String;)V", id, seconds, text);
}
void JniHostBridge::sendEmail(const std::string& address, const std::string& subject,
                              const std::string& body) {
  callVoid("sendEmail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", address,
           subject, body);
}
void JniHostBridge::saveToCameraRoll(const std::string& path, const std::string& name) {
  callVoid("saveToCameraRoll", kTwoTexts, path, name);
}
void JniHostBridge::showRewardedVideo(const std::string& network, const std::string& data) {
  callVoid("showRewardedVideo", kTwoTexts, network, data);
}

void installJniHostBridge() { setHostBridge(std::make_shared<JniHostBridge>()); }

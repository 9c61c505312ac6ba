// The Java host over JNI: each host call looks up the host class's static method by name and
// signature at the time of the call, passes texts as new Java strings (through UTF-16) and converts
// a String result. A missing class or method makes no call (one log line, "" for a String result).
// Engine thread only (the host's GL thread); keeps no Java reference beyond a call.
#pragma once

#include <string>

#include "foundation/HostBridge.h"

class JniHostBridge : public HostBridge {
 public:
  static constexpr const char* kHostClass = "com/plindarow/marquetto2/Marquetto";

  // Another class name only for tests of a host that lacks methods.
  explicit JniHostBridge(std::string hostClass = kHostClass) : hostClass_(std::move(hostClass)) {}

  std::string getInstallationId() override;
  void getNotificationId() override;
  std::string getAppInfo() override;
  void iabGetProducts() override;
  void iabBuyProduct(const std::string& sku, const std::string& payload) override;
  void showAd(const std::string& name) override;
  void loginCompleted(const std::string& json) override;
  void rateUs() override;
  void crossPromotion() override;
  void upgrade() override;
  void setPPECompleted(const std::string& key) override;
  void goURL(const std::string& address) override;
  void facebookFanPage() override;
  void setupLocalNotification(int id, int seconds, const std::string& text) override;
  void sendEmail(const std::string& address, const std::string& subject,
                 const std::string& body) override;
  void saveToCameraRoll(const std::string& path, const std::string& name) override;
  void showRewardedVideo(const std::string& network, const std::string& data) override;

 private:
  template <class... Args>
  void callVoid(const char* method, const char* signature, const Args&... args);
  std::string callString(const char* method, const char* signature);

  std::string hostClass_;
};

// Makes the Java host the installed host (the library's load hook does this).
void installJniHostBridge();

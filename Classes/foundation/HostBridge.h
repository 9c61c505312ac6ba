// The core's calls into the platform host (ids, app info, billing, ads, local notifications,
// e-mail, photo saving, store and web pages) through one installed implementation: the Java host
// over JNI on a device, the desktop host below in the desktop runner, a recording host in tests.
// Results that take time come back later through the host callbacks (HostCallbacks.h). Engine
// thread only; a host call never blocks on the host and never logs what it hands over (payloads,
// e-mail bodies, settings).
#pragma once

#include <memory>
#include <string>

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  virtual std::string getInstallationId() = 0;
  virtual void getNotificationId() = 0;
  virtual std::string getAppInfo() = 0;
  virtual void iabGetProducts() = 0;
  virtual void iabBuyProduct(const std::string& sku, const std::string& payload) = 0;
  virtual void showAd(const std::string& name) = 0;
  virtual void loginCompleted(const std::string& json) = 0;
  virtual void rateUs() = 0;
  virtual void crossPromotion() = 0;
  virtual void upgrade() = 0;
  virtual void setPPECompleted(const std::string& key) = 0;
  virtual void goURL(const std::string& address) = 0;
  virtual void facebookFanPage() = 0;
  virtual void setupLocalNotification(int id, int seconds, const std::string& text) = 0;
  virtual void sendEmail(const std::string& address, const std::string& subject,
                         const std::string& body) = 0;
  virtual void saveToCameraRoll(const std::string& path, const std::string& name) = 0;
  virtual void showRewardedVideo(const std::string& network, const std::string& data) = 0;
};

// The host of the desktop runner: an installation id made once and kept in the key-value store, the
// app info of this build, and "not available" (one log line, nothing else) for every store, ad,
// video, notification and page service. The push id never arrives, as on a device without push.
class DesktopHost : public HostBridge {
 public:
  static constexpr const char* kInstallationIdKey = "desktopInstallationId";
  static constexpr const char* kPlatform = "desktop";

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
};

// The installed host; the desktop host until another is installed. Null restores the default, and
// so does the engine's test reset.
HostBridge& hostBridge();
void setHostBridge(std::shared_ptr<HostBridge> host);

// The core's host calls. Texts are UTF-8.
std::string platformDependent_getInstallationId();
void platformDependent_getNotificationId();
std::string platformDependent_getAppInfo();
void platformDependent_iabGetProducts();
void platformDependent_iabBuyProduct(const std::string& sku, const std::string& payload);
void platformDependent_showAd(const std::string& name);
void platformDependent_loginCompleted(const std::string& json);
void platformDependent_rateUs();
void platformDependent_crossPromotion();
// The host opens its own store page: the address is not handed over.
void platformDependent_upgrade(const std::string& address);
void platformDependent_setPPECompleted(const std::string& key);
void platformDependent_goURL(const std::string& address);
void platformDependent_facebookFanPage();
// id 1: daily bonus, 2: daily lottery.
void platformDependent_setupLocalNotification(int id, int seconds, const std::string& text);
void platformDependent_sendEmail(const std::string& address, const std::string& subject,
                                 const std::string& body);
void platformDependent_saveToCameraRoll(const std::string& path, const std::string& name);
// data: "unlock <room>" or "download <room>"; it comes back with the video's completion or failure.
void platformDependent_showRewardedVideo(const std::string& network, const std::string& data);

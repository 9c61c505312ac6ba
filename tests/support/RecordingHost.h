// The host for game tests: records every host call with its arguments (integers as decimal text) in
// call order, and answers the installation id and the app info with scripted texts. install() puts
// a new one in place until the engine's test reset restores the desktop host.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/HostBridge.h"

namespace marq::test {

// One host call as the host's method sees it: its name and its arguments.
struct HostCall {
  std::string name;
  std::vector<std::string> args;
  bool operator==(const HostCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const HostCall& call);

class RecordingHost : public HostBridge {
 public:
  static std::shared_ptr<RecordingHost> install();

  std::string installationId;  // scripted answers
  std::string appInfo;
  // Runs after each call is recorded, so a test can answer as the host would later (a push id after
  // getNotificationId, a product list after iabGetProducts) through the host callbacks.
  std::function<void(const HostCall&)> onCall;

  const std::vector<HostCall>& calls() const { return calls_; }
  std::vector<std::string> callNames() const;
  void clear() { calls_.clear(); }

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
  void record(std::string name, std::vector<std::string> args = {});
  std::vector<HostCall> calls_;
};

}  // namespace marq::test

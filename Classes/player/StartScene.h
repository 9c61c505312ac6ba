// StartScene: the title screen the app opens on and the lobby's back button returns to. On the
// first start of a process (and whenever no session token is held) it gathers what the login needs
// from the host (app info, installation and push ids), empties the session token and asks for the
// promotion picture; Play sends the login, whose reply fills the account and its managers and then
// offers an upgrade or hands over to the lobby. Engine thread only. The session token it stores
// lives in memory only, and no log line of this screen prints a request body or the token.
#pragma once

#include <functional>
#include <string>

#include <json/value.h>

#include "eng.h"
#include "player/CCSlotBase.h"

class AccountManager;
class CCServerTask;

namespace eng {
class MenuItem;
}

class StartScene : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kPlayTag = 10001;
  static constexpr int kExitTag = 10003;
  static constexpr int kDownloadTag = 10005;
  static constexpr int kUpgradeCloseTag = 10006;
  static constexpr int kPrivacyTag = 10008;
  static constexpr float kPlayDelay = 8.0f;
  static constexpr const char* kServerErrorText = "Server error. Please try again later.";

  // A new scene holding a new start scene layer (the scene stays empty when the layer fails).
  static eng::Scene* scene();
  static StartScene* create();
  ~StartScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  const char* typeName() const override { return "StartScene"; }

  void onAppStart();
  void showUI();
  void drawLogo();
  void drawRollingLightFrame();
  void downloadPromotionImage();
  void onDownloadPromotionImageCompleted(int status, CCServerTask* task);
  void getNotificationId();
  void onNotificationCallback(int status, CCServerTask* task);
  void onGetPriceTimeout(float elapsed);
  void menuClickCallback(eng::Ref* sender);
  // Object: the "critical_error" text "<task name>|<message>", read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);
  void showUpgradePopup(const std::string& text, bool forced);

  void loginServer(bool unused);
  void onLoginServerCompleted(int status, CCServerTask* task);
  void gotoLobby();
  // The login body from the stored ids, the app info, the render test and the ticker cursor.
  static std::string getLoginPara();

  // True once a first-start sequence of this process ran to its end.
  static bool isAppStarted();

  // The address the privacy link opens.
  static void setPrivacyPolicyUrl(const std::string& address);
  static std::string privacyPolicyUrl();

  AccountManager* accountManager = nullptr;
  eng::Size windowSize;
  eng::MenuItem* playButton = nullptr;  // children of the menu
  eng::MenuItem* exitButton = nullptr;

 private:
  StartScene() = default;
  // Takes the parts of a login "response" in the fixed order of the login reply.
  void applyLoginResponse(const Json::Value& response, const std::string& storedInstId);
  void failLogin(const std::string& message);
};

// Fills the registry's start scene (unless a test set a stand-in).
void registerPlayerScenes();

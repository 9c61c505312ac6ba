// SettingsPopup: the lobby's settings page. Six buttons (rate, invite friends, support mail, log
// off Facebook, local notifications and sound on or off) and a line telling whether fast texture
// rendering is in use. The two switches belong to the account (local notifications) and the sound
// wrapper (sound); the popup reads them on entry and changes them only by clicks. None of the
// actions closes it. Owns only its children. Engine thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"

namespace eng {
class BitmapFontLabel;
class Sprite;
}  // namespace eng

class SettingsPopup : public CCLayerEx {
 public:
  static constexpr int kRateTag = 10001;
  static constexpr int kInviteTag = 10002;
  static constexpr int kSupportTag = 10003;
  static constexpr int kNotificationTag = 10004;
  static constexpr int kLogoffTag = 10005;
  static constexpr int kSoundTag = 10006;
  static constexpr const char* kConnectFirstText = "Please connect facebook first.";

  // Not attached: the lobby sizes it (window minus 200x100), places it at (100, 50), gives it its
  // close button and adds it at depth 10.
  static SettingsPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~SettingsPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  void contactSupport();
  void toggleLocalNotification();
  void toggleSound();
  void facebookInviteFriends();
  void logoffFacebook();

  // The address the support mail goes to.
  static void setSupportAddress(const std::string& address);
  static std::string supportAddress();
  // "App Version: <version>\nStation number: <station>\n\n".
  static std::string supportMailBody(const std::string& version, const std::string& station);

  const char* typeName() const override { return "SettingsPopup"; }

  SettingsPopup() = default;

  eng::BitmapFontLabel* notificationLabel = nullptr;  // children of their buttons
  eng::BitmapFontLabel* soundLabel = nullptr;
  eng::Sprite* notificationStop = nullptr;
  eng::Sprite* soundStop = nullptr;

 private:
  eng::MenuItem* addOption(int tag, bool left, float y, const char* icon, const std::string& text);
  void showNotificationState(bool on);
  void showSoundState(bool on);
};

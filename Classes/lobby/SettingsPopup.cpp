/*
 * Lays out a two-column table of settings buttons and dispatches their clicks by tag. The
 * notification and sound labels start empty and get their text from the two show methods, which
 * onEnter calls once the label and stop-sign pointers are set. A toggle reads the current value
 * from its owner, writes back the opposite and then refreshes the button, so the popup keeps no
 * copy of either switch. The support address is one string shared by the whole process.
 */
#include "lobby/SettingsPopup.h"

#include "foundation/HostBridge.h"
#include "foundation/MessagePopup.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr const char* kFont = "rockwell_text_40.fnt";
constexpr const char* kDefaultSupportAddress = "support@marquetto.example";

// The first call creates the string and registers a hook that restores the default. The hook
// enters this function again, so it must not run before that first call has returned. Handing out
// a reference lets the setter and the hook change the same string.
std::string& supportAddressSetting() {
  static std::string address = [] {
    eng::addResetHook([] { supportAddressSetting() = kDefaultSupportAddress; });
    return std::string(kDefaultSupportAddress);
  }();
  return address;
}

}  // namespace

SettingsPopup* SettingsPopup::create(eng::Node* parent, const eng::Color4B& color,
                                     int touchPriority) {
  return createAs<SettingsPopup>(parent, color, touchPriority);
}

SettingsPopup::~SettingsPopup() = default;

bool SettingsPopup::init(int priority) { return CCLayerEx::init(priority); }

void SettingsPopup::setSupportAddress(const std::string& address) {
  supportAddressSetting() = address;
}

std::string SettingsPopup::supportAddress() { return supportAddressSetting(); }

std::string SettingsPopup::supportMailBody(const std::string& version, const std::string& station) {
  return "App Version: " + version + "\nStation number: " + station + "\n\n";
}

void SettingsPopup::onEnter() {
  CCLayerEx::onEnter();
  dimBackground(150);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  setBorder("system_frame.png", 45, 0);
  const float w = getContentSize().width;
  if (eng::Sprite* title = eng::Sprite::create("settings_text.png")) {
    title->setPosition(w / 2, 510);
    addChild(title);
  }
  // Column and height come from the arguments, so the order of these calls doesn't affect the
  // layout: each column has rows at 350, 250 and 150.
  addOption(kRateTag, true, 350, "icon_rateus.png", "Rate Us");
  addOption(kInviteTag, true, 250, "icon_tellafrd.png", "Invite Friends");
  addOption(kSupportTag, true, 150, "icon_support.png", "Contact Support");
  // addOption returns only the button, so its icon is looked up again through the tag the two
  // share.
  if (eng::MenuItem* logoff =
          addOption(kLogoffTag, false, 350, "icon_logoff.png", "Logoff Facebook"))
    if (eng::Node* icon = logoff->getChildByTag(kLogoffTag)) icon->setScale(1.2f);
  // The text is left empty here and filled by showNotificationState below; the sound button works
  // the same way.
  eng::MenuItem* notifications =
      addOption(kNotificationTag, false, 250, "icon_notification.png", "");
  eng::MenuItem* sound = addOption(kSoundTag, false, 150, "icon_sound.png", "");
  if (notifications) {
    // The cast gives null for anything that isn't a label, and showNotificationState then skips
    // the text.
    notificationLabel = dynamic_cast<eng::BitmapFontLabel*>(notifications->getChildByTag(0));
    if ((notificationStop = eng::Sprite::create("icon_stop.png"))) {
      notificationStop->setPosition(58, 58);
      notificationStop->setScale(0.5f);
      notifications->addChild(notificationStop, 2);
    }
  }
  if (sound) {
    soundLabel = dynamic_cast<eng::BitmapFontLabel*>(sound->getChildByTag(0));
    if ((soundStop = eng::Sprite::create("icon_stop.png"))) {
      soundStop->setPosition(58, 58);
      soundStop->setScale(0.5f);
      sound->addChild(soundStop, 2);
    }
  }
  // These two calls must come after the pointers above are set, or the labels would stay blank and
  // both stop signs would show whatever the state.
  showNotificationState(AccountManager::sharedAccountManager()->allowLocalNotification());
  showSoundState(SimpleAudioEngineEx::sharedEngine()->allowSound());
  // Read once for this line; no click refreshes it.
  const bool fast = AccountManager::sharedAccountManager()->textureRenderOk;
  if (eng::BitmapFontLabel* line = eng::BitmapFontLabel::create(
          std::string("Fast texture render [") + (fast ? "On" : "Off") + "]", kFont)) {
    line->setAnchorPoint(eng::Point{1, 0});
    line->setPosition(w - 50, 25);
    line->setScale(0.75f);
    addChild(line);
  }
}

// A button of the table: the icon carries the button's tag, the label tag 0.
eng::MenuItem* SettingsPopup::addOption(int tag, bool left, float y, const char* icon,
                                        const std::string& text) {
  // The buttons live in the layer's menu. Without one nothing is built, so callers that use the
  // result must test it for null.
  if (!menu) return nullptr;
  eng::MenuItemImage* button =
      eng::MenuItemImage::create("settings_option_d.png", "settings_option_h.png", this,
                                 eng::menuSelector(&SettingsPopup::menuClickCallback));
  if (!button) return nullptr;
  const float w = getContentSize().width;
  // The left column is anchored by its right edge and the right column by its left edge. With a
  // width of 1000 those edges lie at 490 and 510, a gap of 20 whatever the button's width.
  button->setAnchorPoint(left ? eng::Point{1, 0.5f} : eng::Point{0, 0.5f});
  button->setPosition(left ? w / 2 - 10 : w / 2 + 10, y);
  button->setTag(tag);
  menu->addChild(button);
  if (eng::Sprite* picture = eng::Sprite::create(icon)) {
    picture->setPosition(58, 58);
    picture->setTag(tag);
    button->addChild(picture);
  }
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kFont)) {
    label->setAnchorPoint(eng::Point{0, 0.5f});
    label->setPosition(98, 56);
    label->setTag(0);
    button->addChild(label, 1);
  }
  return button;
}

// The stop sign shows exactly when the switch is off. Label and sign are tested apart because
// either may have failed to load.
void SettingsPopup::showNotificationState(bool on) {
  if (notificationLabel)
    notificationLabel->setString(on ? "Notification [On]" : "Notification [Off]");
  if (notificationStop) notificationStop->setVisible(!on);
}

void SettingsPopup::showSoundState(bool on) {
  if (soundLabel) soundLabel->setString(on ? "Sound [On]" : "Sound [Off]");
  if (soundStop) soundStop->setVisible(!on);
}

void SettingsPopup::onExit() { CCLayerEx::onExit(); }

void SettingsPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // A sender that isn't a node counts as tag 0, which matches no case, and still reaches the base
  // handler.
  switch (item ? item->getTag() : 0) {
    case kRateTag:
      platformDependent_upgrade(AccountManager::sharedAccountManager()->upgradeUrl);
      break;
    case kInviteTag:
      facebookInviteFriends();
      break;
    case kSupportTag:
      contactSupport();
      break;
    case kLogoffTag:
      logoffFacebook();
      break;
    case kNotificationTag:
      toggleLocalNotification();
      break;
    case kSoundTag:
      toggleSound();
      break;
    default:
      break;
  }
  CCLayerEx::menuClickCallback(sender);
}

void SettingsPopup::contactSupport() {
  const AccountManager* account = AccountManager::sharedAccountManager();
  platformDependent_sendEmail(supportAddress(), "Contact Support",
                              supportMailBody(account->currentAppVersion, account->stationId));
}

void SettingsPopup::toggleLocalNotification() {
  // The new value is derived from the account, not from the label, so the button can't drift from
  // the stored setting.
  AccountManager* account = AccountManager::sharedAccountManager();
  const bool on = !account->allowLocalNotification();
  account->updateLocalNotification(on);
  showNotificationState(on);
}

void SettingsPopup::toggleSound() {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  const bool on = !sound->allowSound();
  // Changed before the music call below, so that playback starts with sound already allowed.
  // Switching off stops effects as well as music.
  sound->updateAllowSound(on);
  showSoundState(on);
  if (on) {
    sound->playBackgroundMusic("sfx/bgm.mp3", true);
  } else {
    sound->stopAllEffects();
    sound->stopBackgroundMusic();
  }
}

void SettingsPopup::facebookInviteFriends() {
  if (!AccountManager::isFacebookConnected())
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kConnectFirstText);
}

void SettingsPopup::logoffFacebook() {
  if (!AccountManager::isFacebookConnected())
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kConnectFirstText);
}

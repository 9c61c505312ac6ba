/*
 * Shows the share manager's last capture on a full-screen layer and, when the Facebook flag is
 * off, adds a save button and a hint. The picture belongs to the manager and is only borrowed as a
 * child while the popup is up. Both a click on close and a completed share end in onExit, which
 * discards the capture before announcing that the popup is done.
 */
#include "lobby/SharePopup.h"

#include <string>

#include "foundation/HostBridge.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "services/FileUtils.h"

namespace {

constexpr eng::Color4B kPanelColor{255, 255, 255, 200};
constexpr eng::Color4B kMatColor{0, 0, 0, 255};
constexpr int kInnerPriority = -10;
constexpr eng::Color3B kHintColor{200, 200, 0};

}  // namespace

SharePopup* SharePopup::create(eng::Node* parent, const eng::Color4B& color, int touchPriority) {
  return createAs<SharePopup>(parent, color, touchPriority);
}

SharePopup::~SharePopup() = default;

bool SharePopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  // Cleared during creation, so setFacebookConnected has to be called after create and before the
  // popup enters; a later call doesn't add or remove the save button.
  facebookConnected = false;
  setContentSize(eng::Size{1280, 720});
  setPosition(0, 0);
  return true;
}

void SharePopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&SharePopup::onNotifyShareCompleted), "facebook_share_complete",
      nullptr);
  setContentSize(eng::Size{1280, 720});
  setPosition(0, 0);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  addPanels();
  if (eng::Sprite* picture = ShareManager::sharedShareManager()->lastCapture.get()) {
    // A node can have only one parent, so the picture is detached from an earlier one before it is
    // added here.
    if (picture->getParent()) picture->removeFromParent();
    picture->setPosition(640, 349);
    picture->setScale(eng::Director::shared()->getContentScaleFactor());
    addChild(picture);
  }
  if (!facebookConnected) addSaveButton();
}

void SharePopup::addPanels() {
  // Centred on the 1280x720 layer: 140 + 1000 + 140 across and 60 + 600 + 60 up.
  if (CCLayerEx* panel = CCLayerEx::create(this, kPanelColor, kInnerPriority)) {
    panel->setContentSize(eng::Size{1000, 600});
    panel->setPosition(140, 60);
    panel->setBorder("frame4.png", 34, 9);
    addChild(panel, 0);
  }
  if (eng::Sprite* title = eng::Sprite::create("share/share_title.png")) {
    title->setPosition(640, 590);
    addChild(title);
  }
  if (CCLayerEx* mat = CCLayerEx::create(this, kMatColor, kInnerPriority)) {
    mat->setContentSize(eng::Size{642, 351});
    mat->setPosition(319, 179);
    addChild(mat);
  }
}

void SharePopup::addSaveButton() {
  if (menu) {
    if (eng::MenuItemImage* save =
            eng::MenuItemImage::create("btn_save_d.png", "btn_save_d.png", this,
                                       eng::menuSelector(&SharePopup::menuClickCallback))) {
      save->setAnchorPoint(eng::Point{0.5f, 0});
      save->setPosition(640, 95);
      save->setScale(0.7f);
      save->setTag(kSaveTag);
      menu->addChild(save);
    }
  }
  // Outside the menu test, so the hint appears even when there is no menu to hold the button.
  if (eng::BitmapFontLabel* hint = eng::BitmapFontLabel::create(
          "Connect facebook to enable the share feature", "rockwell_text_20.fnt")) {
    hint->setColor(kHintColor);
    hint->setAnchorPoint(eng::Point{0.5f, 0});
    hint->setPosition(640, 70);
    addChild(hint);
  }
}

void SharePopup::onExit() {
  // The order matters: by the time the notice goes out, the capture has been cleared and this
  // popup no longer observes anything, so listeners see a finished state.
  ShareManager::sharedShareManager()->clearLastCapture();
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::NotificationCenter::shared()->post(kCompleteNotice);
  CCLayerEx::onExit();
}

void SharePopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (item && item->getTag() == kSaveTag) saveImageToCameraRoll();
  CCLayerEx::menuClickCallback(sender);
}

void SharePopup::saveImageToCameraRoll() {
  const CaptureInfoObject* info = ShareManager::sharedShareManager()->captureInfo.get();
  // With no capture or no file name, a click on save does nothing.
  if (!info || info->fileName.empty()) return;
  const std::string path = eng::FileUtils::shared()->getWritablePath() + info->fileName;
  platformDependent_saveToCameraRoll(path, info->fileName);
}

void SharePopup::onNotifyShareCompleted(eng::Ref* /*object*/) { removeFromParent(); }

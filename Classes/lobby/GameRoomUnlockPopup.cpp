/*
 * Builds the offer from the room id it was given, then turns a click on its button into a notice
 * and takes itself off the stage. The id must be set between create and entering the stage,
 * because onEnter derives the picture, the button and the posted word from it. Critical errors are
 * listened for from onEnter until onExit.
 */
#include "lobby/GameRoomUnlockPopup.h"

#include <string>

#include "foundation/MessagePopup.h"
#include "lobby/PopupParts.h"
#include "player/AccountManager.h"
#include "player/PurchaseManager.h"
#include "render/Sprite.h"

namespace {

constexpr int kDim = 150;
constexpr float kBorderInset = 45;
constexpr float kButtonScale = 0.5f;

}  // namespace

GameRoomUnlockPopup* GameRoomUnlockPopup::create(eng::Node* parent, const eng::Color4B& color,
                                                 int touchPriority) {
  return createAs<GameRoomUnlockPopup>(parent, color, touchPriority);
}

GameRoomUnlockPopup::~GameRoomUnlockPopup() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
}

bool GameRoomUnlockPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  // No room yet; onEnter would look for a picture and a room under this id if setGameRoomId were
  // not called first.
  gameRoomId = -1;
  return true;
}

void GameRoomUnlockPopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&GameRoomUnlockPopup::onNotifyCriticalError), "critical_error");
  setContentSize(eng::Size{kWidth, kHeight});
  // Centred in the window: at 1280x720 the popup's origin is (180, 100).
  setPosition((winSize.width - kWidth) / 2, (winSize.height - kHeight) / 2);
  dimBackground(kDim);
  setCloseButton(40, 40, kCloseButtonTag, nullptr, nullptr);
  setBorder("freegames_frame.png", kBorderInset, 0);

  popup_parts::addPicture(this, "lobby-unlock-title.png", {kWidth / 2, 425});
  popup_parts::addPicture(this, eng::formatString("game%d/game%d.png", gameRoomId, gameRoomId),
                          {kWidth / 2, 255});
  eng::Menu* buttons = popup_parts::addMenu(this);

  GameRoomObject* room = AccountManager::sharedAccountManager()->getGameRoomInfo(gameRoomId);
  // An id the account can't resolve counts as not present and gets the download offer.
  const bool present = room && room->isGameRoomAvailable();
  unlockAction = present ? "unlock" : "download";
  const char* normal = present ? "lobby-unlock-button-d.png" : "lobby-unlock-button2-d.png";
  const char* pressed = present ? "lobby-unlock-button-h.png" : "lobby-unlock-button2-h.png";
  if (eng::MenuItemImage* button = eng::MenuItemImage::create(
          normal, pressed, this, eng::menuSelector(&GameRoomUnlockPopup::menuClickCallback))) {
    button->setPosition(kWidth / 2, 77);
    button->setScale(kButtonScale);
    button->setTag(kVideoButtonTag);
    buttons->addChild(button);
    popup_parts::pulse(button);
  }
}

void GameRoomUnlockPopup::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

void GameRoomUnlockPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (item && item->getTag() == kVideoButtonTag) {
    // Held until the click is over: removing the popup may free it otherwise.
    eng::RefPtr<GameRoomUnlockPopup> self(this);
    // For room 7 the text is "unlock 7" or "download 7". LobbyScene::parseVideoData splits such a
    // text at the first blank and takes only digits as the id, so the word must hold no blank, and
    // an id left at -1 would be refused.
    eng::NotificationCenter::shared()->postText(
        kWatchNotice, eng::formatString("%s %d", unlockAction.c_str(), gameRoomId));
    removeFromParent();
    return;
  }
  CCLayerEx::menuClickCallback(sender);
}

void GameRoomUnlockPopup::onNotifyCriticalError(eng::Ref* object) {
  popup_parts::answerReceiptFailure(this, object);
}

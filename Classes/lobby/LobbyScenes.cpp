/*
 * Publishes the lobby scene, the player's figure and the lobby's popups as factories under
 * registry names, so a screen can open one knowing only its name and argument types. A single call
 * makes all the registrations; each object is built inside its lambda, when that entry is invoked.
 * The popup factories share their first three arguments, parent, colour and touch priority, and
 * pass them to the popup's create. Data a popup needs beyond those is set straight after creation,
 * before the caller sees it. The lambdas capture nothing, so the entries share no state.
 */
#include "lobby/LobbyScenes.h"

#include <string>

#include "foundation/SceneRegistry.h"
#include "lobby/Avatar.h"
#include "lobby/BuyCoinsPopup.h"
#include "lobby/DailyBonusCollectPopup.h"
#include "lobby/DailyBonusPopup.h"
#include "lobby/EditAvatarPopup.h"
#include "lobby/EditProfilePopup.h"
#include "lobby/FreeCoinsPopup.h"
#include "lobby/FriendsPopup.h"
#include "lobby/GameRoomUnlockPopup.h"
#include "lobby/LevelUpPopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/PromotionPopup.h"
#include "lobby/RankingPopup.h"
#include "lobby/RateUsPopup.h"
#include "lobby/SettingsPopup.h"
#include "lobby/SharePopup.h"

namespace {

// A popup made unattached on its parent with its colour and touch priority.
template <class Popup>
void fillPopup(SceneRegistry* registry, const char* name) {
  // The explicit return type turns each concrete popup pointer into eng::Node*, so all popups
  // filled here have one signature and callers need no popup header.
  registry->fill<eng::Node*, eng::Color4B, int>(
      name, [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return Popup::create(parent, color, priority);
      });
}

}  // namespace

void registerLobbyScenes() {
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  registry->fill<>(scene_names::kLobbyScene, [] { return LobbyScene::scene(); });
  registry->fill<std::string>(scene_names::kAvatarFigure, [](std::string avatar) -> eng::Node* {
    Avatar* figure = Avatar::create(false);
    if (figure) figure->setAvatarString(avatar, {0, 0});
    return figure;
  });
  registry->fill<eng::Node*, eng::Color4B, int, bool>(
      scene_names::kSharePopup,
      [](eng::Node* parent, eng::Color4B color, int priority, bool facebook) -> eng::Node* {
        SharePopup* popup = SharePopup::create(parent, color, priority);
        if (popup) popup->setFacebookConnected(facebook);
        return popup;
      });
  // The last four arguments are level, coins, daily and room, in that order. All are plain ints,
  // so swapping two of them compiles and only shows as wrong numbers in the popup.
  registry->fill<eng::Node*, eng::Color4B, int, int, int, int, int>(
      scene_names::kLevelUpPopup,
      [](eng::Node* parent, eng::Color4B color, int priority, int level, int coins, int daily,
         int room) -> eng::Node* {
        LevelUpPopup* popup = LevelUpPopup::create(parent, color, priority);
        if (popup) popup->setData(level, coins, daily, room);
        return popup;
      });
  fillPopup<RateUsPopup>(registry, scene_names::kRateUsPopup);
  fillPopup<SettingsPopup>(registry, scene_names::kSettingsPopup);
  registry->fill<eng::Node*, eng::Color4B, int, int>(
      scene_names::kBuyCoinsPopup,
      [](eng::Node* parent, eng::Color4B color, int priority, int room) -> eng::Node* {
        BuyCoinsPopup* shop = BuyCoinsPopup::create(parent, color, priority);
        if (shop) shop->setGameRoomId(room);
        return shop;
      });
  // This signature equals the coin shop's, so the types cannot reveal a mix-up of the two names.
  registry->fill<eng::Node*, eng::Color4B, int, int>(
      scene_names::kGameRoomUnlockPopup,
      [](eng::Node* parent, eng::Color4B color, int priority, int room) -> eng::Node* {
        GameRoomUnlockPopup* popup = GameRoomUnlockPopup::create(parent, color, priority);
        if (popup) popup->setGameRoomId(room);
        return popup;
      });
  registry->fill<eng::Node*, eng::Color4B, int, Json::Value>(
      scene_names::kRankingPopup,
      [](eng::Node* parent, eng::Color4B color, int priority, Json::Value rankInfo) -> eng::Node* {
        RankingPopup* popup = RankingPopup::create(parent, color, priority);
        // Rank data that initRankingInfo rejects gives the caller the same null as a failed
        // create, so a half-filled ranking is not handed out.
        return popup && popup->initRankingInfo(rankInfo) ? popup : nullptr;
      });
  fillPopup<EditProfilePopup>(registry, scene_names::kEditProfilePopup);
  fillPopup<EditAvatarPopup>(registry, scene_names::kEditAvatarPopup);
  fillPopup<FriendsPopup>(registry, scene_names::kFriendsPopup);
  fillPopup<FreeCoinsPopup>(registry, scene_names::kFreeCoinsPopup);
  fillPopup<DailyBonusCollectPopup>(registry, scene_names::kDailyBonusCollectPopup);
  fillPopup<DailyBonusPopup>(registry, scene_names::kDailyBonusPopup);
  fillPopup<PromotionPopup>(registry, scene_names::kPromotionPopup);
}

#include "lobby/LobbyScenes.h"

#include <string>

#include "foundation/SceneRegistry.h"
#include "lobby/Avatar.h"

void registerLobbyScenes() {
  SceneRegistry::sharedSceneRegistry()->fill<std::string>(
      scene_names::kAvatarFigure, [](std::string avatar) -> eng::Node* {
        Avatar* figure = Avatar::create(false);
        if (figure) figure->setAvatarString(avatar, {0, 0});
        return figure;
      });
}

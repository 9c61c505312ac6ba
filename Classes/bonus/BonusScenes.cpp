#include "bonus/BonusScenes.h"

#include "bonus/BonusPickScene.h"
#include "bonus/BonusScene.h"
#include "bonus/PickAndWinPopup.h"
#include "foundation/SceneRegistry.h"

void registerBonusScenes() {
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  registry->fill<>(scene_names::kBonusPickScene, [] { return BonusPickScene::create(); });
  registry->fill<int, int, int>(scene_names::kBonusScene, [](int blue, int red, int yellow) {
    return BonusScene::create(blue, red, yellow);
  });
  registry->fill<eng::Node*, eng::Color4B, int>(
      scene_names::kPickAndWinPopup,
      [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return PickAndWinPopup::create(parent, color, priority);
      });
}

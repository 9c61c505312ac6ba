#include "bonus/BonusScenes.h"

#include "bonus/PickAndWinPopup.h"
#include "foundation/SceneRegistry.h"

void registerBonusScenes() {
  SceneRegistry::sharedSceneRegistry()->fill<eng::Node*, eng::Color4B, int>(
      scene_names::kPickAndWinPopup,
      [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return PickAndWinPopup::create(parent, color, priority);
      });
}

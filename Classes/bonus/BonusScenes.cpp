/*
 * Ties registry names to small factory lambdas that make the bonus scenes and popups. Registering
 * builds nothing: a scene or popup is created when its lambda is called, from the arguments given
 * then. The types listed on each fill call are the parameter types of its lambda, so the two lists
 * must change together.
 */
#include "bonus/BonusScenes.h"

#include "bonus/BigEvent1Scene.h"
#include "bonus/Bonus10PickScene.h"
#include "bonus/Bonus11PickScene.h"
#include "bonus/Bonus12PickScene.h"
#include "bonus/Bonus13Scene.h"
#include "bonus/Bonus2Scene.h"
#include "bonus/Bonus3PickScene.h"
#include "bonus/Bonus4PickScene.h"
#include "bonus/Bonus5PickScene.h"
#include "bonus/Bonus6PickScene.h"
#include "bonus/BonusPickScene.h"
#include "bonus/BonusScene.h"
#include "bonus/MegaBonusPopup.h"
#include "bonus/PickAndWinPopup.h"
#include "bonus/ScratchPopup.h"
#include "foundation/SceneRegistry.h"

void registerBonusScenes() {
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  registry->fill<>(scene_names::kBonusPickScene, [] { return BonusPickScene::create(); });
  // All three values are ints handed on by position, so exchanging two of them still compiles and
  // would open the scene with the wrong values. The same holds for the next entry's three levels.
  registry->fill<int, int, int>(scene_names::kBonusScene, [](int blue, int red, int yellow) {
    return BonusScene::create(blue, red, yellow);
  });
  registry->fill<int, int, int>(scene_names::kBonus2Scene, [](int level1, int level2, int level3) {
    return Bonus2Scene::create(level1, level2, level3);
  });
  registry->fill<>(scene_names::kBonus3PickScene, [] { return Bonus3PickScene::create(); });
  registry->fill<>(scene_names::kBonus4PickScene, [] { return Bonus4PickScene::create(); });
  registry->fill<>(scene_names::kBonus5PickScene, [] { return Bonus5PickScene::create(); });
  registry->fill<>(scene_names::kBonus6PickScene, [] { return Bonus6PickScene::create(); });
  registry->fill<>(scene_names::kBonus10PickScene, [] { return Bonus10PickScene::create(); });
  registry->fill<>(scene_names::kBonus11PickScene, [] { return Bonus11PickScene::create(); });
  registry->fill<>(scene_names::kBonus12PickScene, [] { return Bonus12PickScene::create(); });
  registry->fill<>(scene_names::kBigEvent1Scene, [] { return BigEvent1Scene::scene(); });
  registry->fill<>(scene_names::kBonus13Scene, [] { return Bonus13Scene::create(); });
  // The declared Node return type turns the concrete popup pointer into the base type, so a caller
  // can hold it without knowing the popup's class. The two popup entries below repeat this
  // signature for the same reason.
  registry->fill<eng::Node*, eng::Color4B, int>(
      scene_names::kPickAndWinPopup,
      [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return PickAndWinPopup::create(parent, color, priority);
      });
  registry->fill<eng::Node*, eng::Color4B, int>(
      scene_names::kMegaBonusPopup,
      [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return MegaBonusPopup::create(parent, color, priority);
      });
  registry->fill<eng::Node*, eng::Color4B, int>(
      scene_names::kScratchPopup,
      [](eng::Node* parent, eng::Color4B color, int priority) -> eng::Node* {
        return ScratchPopup::create(parent, color, priority);
      });
}

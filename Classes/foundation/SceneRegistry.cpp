/*
 * Names the slot scenes and holds the registry's non-template half, which make() and makeScene()
 * call for the failed lookup and the scene wrapping.
 */
#include "foundation/SceneRegistry.h"

#include <cstdio>

std::string scene_names::slotScene(int room) {
  char name[32];
  std::snprintf(name, sizeof name, "Game%dSlotScene", room);
  return name;
}

SceneRegistry* SceneRegistry::sharedSceneRegistry() { return SharedInstance<SceneRegistry>::get(); }

void SceneRegistry::clear() {
  entries_.clear();
  reported_.clear();
}

eng::Node* SceneRegistry::missing(const std::string& name, const char* why) {
  if (reported_.insert(name).second) eng::log("SceneRegistry: no %s (%s)", name.c_str(), why);
  return nullptr;
}

// A node that already is a scene comes back as it is, and null from a failed make() stays null.
eng::Scene* SceneRegistry::asScene(eng::Node* node) {
  if (!node) return nullptr;
  if (auto* scene = dynamic_cast<eng::Scene*>(node)) return scene;
  eng::Scene* scene = eng::Scene::create();
  if (!scene) return nullptr;
  scene->addChild(node);
  return scene;
}

/*
 * Puts the process-wide singletons back to a starting state between tests, running the registered
 * hooks right after the director's own reset and draining the autorelease pool last.
 */
#include "Engine.h"

#include <vector>

#include "base/Device.h"
#include "base/Ref.h"
#include "scene/Director.h"
#include "services/FileUtils.h"
#include "services/KeyValueStore.h"
#include "services/NotificationCenter.h"

namespace eng {

namespace {
// A function-local static is built on first use, so a hook can be registered even while other
// static objects are being initialised.
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void addResetHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void resetAllForTests() {
  Director::shared()->resetForTests();
  for (auto& hook : hooks()) hook();
  NotificationCenter::shared()->resetForTests();
  KeyValueStore::shared()->resetForTests();
  FileUtils::shared()->resetForTests();
  DeviceClock::setForTests(0);
  CoreRandom::seed(1);
  setBlockingSleepHook(nullptr);
  AutoreleasePool::drain();
}

}  // namespace eng

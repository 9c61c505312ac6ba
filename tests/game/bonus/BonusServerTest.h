// The fixture of the bonus scene tests: the harness, rooms 1, 4, 5 and 7 to 12 in the account, a
// recording audio backend and the in-process local game server (reading the wheel layouts the game
// ships) with player "P1" logged in; the bonus scenes registered as the application registers them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"

class AccountManager;

namespace eng {
class RecordingAudioBackend;
}

class BonusServerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Logs `instId` in (a new player when new) and plays as it from now on.
  void playAs(const std::string& instId);
  // A spin of `room` at `bet` per line that wins its bonus with the scenario's parameters, stored
  // as the slot scene stores it, with the room number written as the room's slot scene writes it.
  // Returns the recorded replies, decoded.
  std::vector<Json::Value> winBonus(int room, const Json::Value& params, int64_t bet = 10);
  // The same with a scenario of the catalogue named by its id (for "bonus.pinball").
  std::vector<Json::Value> winScenario(int room, const std::string& scenario,
                                       const Json::Value& params, int64_t bet = 10);
  // Replaces the recorded replies by these bodies, answered in this order.
  void recordReplies(const std::vector<std::string>& bodies);
  // Pushes the registry's scene `name` over the harness scene and finds its layer.
  template <class T, class... Args>
  T* push(const char* name, Args... args);
  bool backHome();
  // The data-error popup's way back on the running scene, or null.
  eng::Node* dataErrorBack();
  // "bonus.complete" is on its way (or already answered and the scene gone).
  bool completeSent();
  // Waits for "bonus.complete" to be answered, then for the pop it asks for.
  void settle();
  void expectHandOver(int next, const std::string& result);
  void expectServerBalance();
  // An effect or music of that file was played.
  bool played(const std::string& file) const;

  std::unique_ptr<marq::server::test::LocalServer> server;
  AccountManager* account = nullptr;
  eng::RecordingAudioBackend* audio = nullptr;
  std::string playerId;
  std::string token;
};

#include "foundation/SceneRegistry.h"

template <class T, class... Args>
T* BonusServerTest::push(const char* name, Args... args) {
  eng::Scene* bonus = SceneRegistry::sharedSceneRegistry()->makeScene<Args...>(name, args...);
  EXPECT_NE(bonus, nullptr);
  if (!bonus) return nullptr;
  eng::Director::shared()->pushScene(bonus);
  h().stepFrame();
  return eng::test::findFirstOfType<T>(bonus);
}

// The journey's fixture: the whole application, headless, against the real local game server run
// as a child process on a free port, with the real HTTP client and download workers. Each step of
// the script saves a picture of the screen under <build>/journey/ for a person to look at, and
// asserts on what the screen holds (tags, texts), never on pixels. The script lives in
// JourneyTest.cpp; longer stretches of it are member functions of this fixture in their own files,
// called from the script in order.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Harness.h"
#include "InputHarness.h"
#include "PackFixtures.h"
#include "RecordingHost.h"
#include "app/AppDelegate.h"
#include "bonus/BigEvent1Scene.h"
#include "bonus/MegaBonusPopup.h"
#include "bonus/ScratchPopup.h"
#include "bonus/WheelObject.h"
#include "foundation/CCFileUtilsEx.h"
#include "foundation/CCLayerEx.h"
#include "foundation/HostCallbacks.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/MenuItem.h"
#include "lobby/Avatar.h"
#include "lobby/BuyCoinsPopup.h"
#include "lobby/DailyBonusCollectPopup.h"
#include "lobby/EditAvatarPopup.h"
#include "lobby/EditProfilePopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/PromotionPopup.h"
#include "lobby/RankingPopup.h"
#include "lobby/SettingsPopup.h"
#include "lobby/SharePopup.h"
#include "lobby/TickerCtrl.h"
#include "player/AccountManager.h"
#include "player/AvatarManager.h"
#include "player/CCSlotBase.h"
#include "player/PayTableManager.h"
#include "player/StartScene.h"
#include "render/BitmapFontLabel.h"
#include "render/Screenshot.h"
#include "slot/SlotScene.h"

namespace marq::journey {

namespace fs = std::filesystem;
using eng::test::findAllOfType;
using eng::test::findByTag;
using eng::test::findFirstOfType;

constexpr const char* kInstId = "journey-1";
constexpr const char* kAppInfo =
    R"({"platform":"android","appVer":"1.2.0","device":"Tab 7","indMode":"0","indGameRoomId":"0",)"
    R"("gameLogoId":"0","userEmail":""})";
constexpr int kPackRoom = 10;

class Journey : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    startServer();
    eng::FileUtils::shared()->setResourceRoot(MARQ_ASSET_DIR);
    setConfigServerPrefix(serverUrl());
    host = marq::test::RecordingHost::install();
    host->installationId = kInstId;
    host->appInfo = kAppInfo;
    fs::create_directories(MARQ_JOURNEY_DIR);
  }
  void TearDown() override {
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
    eng::test::removeTree(dir);
  }

  void startServer() {
    dir = eng::test::makeTempDir("marq-journey");
    eng::test::GameServerChild child =
        eng::test::startGameServer(MARQ_SERVER_EXE, dir + "server", MARQ_ASSET_DIR);
    server = std::move(child.process);
    port = child.port;
    ASSERT_GT(port, 0);
  }
  std::string serverUrl() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/marquetto/v54a2/core/";
  }
  Json::Value control(const std::string& path, const Json::Value& body) {
    httplib::Client client("127.0.0.1", port);
    auto reply =
        client.Post("/control/" + path, Json::writeString(Json::StreamWriterBuilder(), body),
                    "application/json");
    Json::Value out;
    if (reply) std::istringstream(reply->body) >> out;
    return out;
  }
  // The task names the server received, in order.
  std::vector<std::string> tasksReceived() {
    httplib::Client client("127.0.0.1", port);
    auto reply = client.Get("/control/requests?since=0");
    std::vector<std::string> tasks;
    Json::Value root;
    if (!reply) return tasks;
    std::istringstream(reply->body) >> root;
    for (const Json::Value& r : root["requests"]) tasks.push_back(r["task"].asString());
    return tasks;
  }

  // ---- the script's small helpers

  // Names the step in failure messages and saves the screen as <build>/journey/NN-name.png.
  void screen(const std::string& name) {
    ++screenNumber;
    char file[16];
    std::snprintf(file, sizeof file, "%02d-", screenNumber);
    const std::string path = std::string(MARQ_JOURNEY_DIR) + "/" + file + name + ".png";
    EXPECT_TRUE(eng::saveScreenshot(path)) << path;
  }
  // Frames until `done` holds, at most `maxFrames`; network replies and download workers run
  // meanwhile on their own threads.
  bool waitUntil(const std::function<bool()>& done, int maxFrames = 64 * 30) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      h().stepFrame();
      if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  static eng::Scene* running() { return eng::Director::shared()->getRunningScene(); }
  template <class T>
  static T* shown() {
    return findFirstOfType<T>(running());
  }
  static bool hasText(eng::Node* root, const std::string& text) {
    for (auto* label : findAllOfType<eng::BitmapFontLabel>(root))
      if (label->getString() == text) return true;
    return false;
  }
  void tapTag(eng::Node* root, int tag) {
    eng::Node* node = findByTag(root, tag);
    ASSERT_TRUE(node) << "no node with tag " << tag;
    h().tapNode(node);
  }
  // The promotion picture the title fetched opens over the lobby on every entry; its close button
  // leaves it. A screen of it is saved under `name` unless that is empty.
  void closePromotion(LobbyScene* lobby, const std::string& name) {
    auto* promotion =
        dynamic_cast<PromotionPopup*>(lobby->getChildByTag(LobbyScene::kPromotionPopupTag));
    if (!promotion) return;
    if (!name.empty()) screen(name);
    tapTag(promotion->getMenu(), CCLayerEx::kCloseButtonTag);
    h().stepFrames(2);
    EXPECT_FALSE(lobby->getChildByTag(LobbyScene::kPromotionPopupTag));
  }

  // Scripts the next "slot.spin" of `room` on the server to play `scenario` with `params`.
  void forceSpin(int room, const std::string& scenario,
                 const Json::Value& params = Json::Value(Json::objectValue)) {
    Json::Value body;
    body["instId"] = kInstId;
    body["task"] = "slot.spin";
    body["room"] = room;
    body["scenario"] = scenario;
    body["params"] = params;
    control("script", body);
  }

  // ---- rooms, and the longer stretches in their own files

  // From the lobby on any page: the room's page, its pack installed when it ships as one, a click,
  // and its slot scene shown (null, with a failure, when it does not open).
  SlotScene* enterRoom(int room);
  // The slot scene's back button, then the lobby with its promotion closed.
  LobbyScene* backToLobby(SlotScene* slot);
  // The machine waits for the player: no spin, count, blocker or free-games panel.
  static bool resting(SlotScene* slot);
  // The player's balance on the server.
  int64_t serverBalance();
  void visitTheTwelveMachines();  // JourneyMachines.cpp
  // Back on `slot` after its bonus: the win handed back is `total`, credited once on top of the
  // balance after the spin as on the server, and counted up on the machine (saved as `picture`).
  void expectBonusHandedBack(SlotScene* slot, const std::string& total, int64_t afterSpin,
                             const std::string& picture);
  void playTheBonusRounds();   // JourneyBonuses.cpp
  void playStagePickBonus();   // JourneyStagePick.cpp
  void playTheBoxPickBonus();  // JourneyBoxPick.cpp
  // From the title: room 12, the pinball bonus opened over it and kicked to a target, the lobby.
  void playThePinball();  // JourneyPinball.cpp
  // A treasure event forced on the next spin of `slot`, from its registration through a winning
  // pick to the win screen and back into the room.
  void playTreasureEvent(SlotScene* slot);  // JourneyTreasure.cpp
  friend struct BonusSteps;
  // JourneyGemBoards.cpp: a forced bonus of `room` at `level` from its machine, its scene shown.
  template <class Board>
  Board* forceBonus(SlotScene* slot, int room, int level);
  void playTheGemBoards();

  std::shared_ptr<marq::test::RecordingHost> host;
  std::unique_ptr<eng::test::ChildProcess> server;
  std::string dir;
  int port = 0;
  int screenNumber = 0;
};

}  // namespace marq::journey

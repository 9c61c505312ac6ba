#include "BonusServerTest.h"

#include "SlotRoom.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/BonusScenes.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/ServerManager.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"

void BonusServerTest::SetUp() {
  EngineTest::SetUp();
  account = slottest::useRoom1(MARQ_TEST_ASSET_DIR);
  ASSERT_NE(account, nullptr);
  Json::Value rooms;
  ASSERT_TRUE(JsonReader::parse(R"([
      {"gameRoomId":"1","minLevel":"1","minBet":"1","maxBet":"500","lines":"20","mode":"5x3"},
      {"gameRoomId":"4","minLevel":"1","minBet":"5","maxBet":"2000","lines":"20","mode":"5x3"},
      {"gameRoomId":"5","minLevel":"1","minBet":"5","maxBet":"2000","lines":"20","mode":"5x3"},
      {"gameRoomId":"7","minLevel":"1","minBet":"10","maxBet":"2000","lines":"25","mode":"5x3","res":"int"},
      {"gameRoomId":"8","minLevel":"1","minBet":"10","maxBet":"5000","lines":"25","mode":"5x3","res":"int"},
      {"gameRoomId":"9","minLevel":"1","minBet":"10","maxBet":"5000","lines":"25","mode":"5x3","res":"int"},
      {"gameRoomId":"10","minLevel":"1","minBet":"10","maxBet":"5000","lines":"25","mode":"5x3","res":"int"},
      {"gameRoomId":"11","minLevel":"1","minBet":"20","maxBet":"5000","lines":"25","mode":"5x3","res":"int"},
      {"gameRoomId":"12","minLevel":"1","minBet":"20","maxBet":"5000","lines":"25","mode":"5x3","res":"int"}])",
                                rooms));
  account->setGameRoomInfo(rooms);
  account->setCurrGameRoom(1);
  audio = eng::AudioEngine::shared()->installRecordingBackend();
  // The server reads the wheel layouts the game ships, so sectors and values agree.
  server = std::make_unique<marq::server::test::LocalServer>(std::filesystem::path{}, 42,
                                                             MARQ_ASSET_ROOT);
  // The port is known only once the server exists, so the client is pointed at it here, before
  // playAs logs in.
  setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                        marq::server::kBasePath);
  ServerManager::sharedServerManager()->init();
  eng::KeyValueStore::shared()->markVolatile("token");
  playAs("P1");
  registerBonusScenes();
}

// The server is destroyed last, so it still exists while the engine is torn down.
void BonusServerTest::TearDown() {
  setConfigServerPrefix("");
  EngineTest::TearDown();
  server.reset();
}

// The token is kept twice: the member for spins made directly on the server, the stored "token"
// for the client side.
void BonusServerTest::playAs(const std::string& instId) {
  playerId = instId;
  token = server->login(playerId).r()["token"].asString();
  eng::KeyValueStore::shared()->setString("token", token);
}

std::vector<Json::Value> BonusServerTest::winBonus(int room, const Json::Value& params,
                                                   int64_t bet) {
  return winScenario(room, "bonus.g" + std::to_string(room), params, bet);
}

// The script must be placed before the spin it decides. The line count comes from the server's own
// catalogue, and failed expectations here are recorded without stopping the test.
std::vector<Json::Value> BonusServerTest::winScenario(int room, const std::string& scenario,
                                                      const Json::Value& params, int64_t bet) {
  server->script(playerId, "slot.spin", room, scenario, params);
  auto reply = server->spin(room, token, bet, server->game().catalogue().room(room).lines);
  EXPECT_TRUE(reply.ok()) << reply.body;
  const Json::Value& bonus = reply.r()["spinResult"]["special"]["bonus"];
  BonusManager* session = BonusManager::sharedBonusManager();
  EXPECT_TRUE(session->saveBonusInfo(bonus));
  // Rooms 1 to 3 keep the id that saveBonusInfo left; for room 7 it becomes "7".
  if (room >= 4) session->gameRoomId = std::to_string(room);
  return marq::server::test::decodeDetails(bonus);
}

void BonusServerTest::recordReplies(const std::vector<std::string>& bodies) {
  ServerManager* client = ServerManager::sharedServerManager();
  client->clearCacheResponses();
  // Added back to front, since the reply added last is answered first: for bodies A, B the calls
  // add B, then A, and A answers first.
  for (auto body = bodies.rbegin(); body != bodies.rend(); ++body)
    client->addCacheResponse(
        base64_encode(reinterpret_cast<const unsigned char*>(body->data()), body->size()));
}

bool BonusServerTest::backHome() { return eng::Director::shared()->getRunningScene() == scene(); }

eng::Node* BonusServerTest::dataErrorBack() {
  return eng::test::findByTag(eng::Director::shared()->getRunningScene(),
                              MessagePopup::kBackToLobbyTag);
}

// Covers a queued task, a transfer in flight and a scene already popped, so a poll cannot miss a
// quick reply. Any task or transfer counts, whatever its name.
bool BonusServerTest::completeSent() {
  return ServerManager::sharedServerManager()->taskCount() > 0 ||
         eng::HttpClient::shared()->pendingCount() > 0 || backHome();
}

void BonusServerTest::settle() {
  ASSERT_TRUE(eng::HttpClient::shared()->waitIdle());
  // The first frame handles the reply, the second carries out the pop that the handler asked for.
  h().stepFrame();
  h().stepFrame();
}

// A paid bonus hands over 1 with its total, such as "350"; a failed one hands over 0 with "0".
void BonusServerTest::expectHandOver(int next, const std::string& result) {
  EXPECT_TRUE(backHome());
  EXPECT_EQ(account->nextAction, "bonus");
  EXPECT_EQ(account->nextActionValue, next);
  EXPECT_EQ(BonusManager::sharedBonusManager()->bonusResult, result);
}

void BonusServerTest::expectServerBalance() {
  const Json::Value state = server->controlGet("player?instId=" + playerId);
  EXPECT_EQ(account->balance, std::to_string(state["balance"].asInt64()));
}

// Searches the whole recording, so a test that loops over cases must clear the calls between
// rounds or an earlier round's sound will match.
bool BonusServerTest::played(const std::string& file) const {
  for (const eng::AudioCall& call : audio->calls())
    if (call.file == file && (call.op == "playEffect" || call.op == "playMusic")) return true;
  return false;
}

// The journey's pinball: nothing in play opens the bonus, so the stretch wins its session with a
// spin of room 12 scripted on the server, opens the scene over that machine, kicks the ball until
// it reaches a jackpot target, and follows the result panel back to the machine, which starts no
// free games with the hand-over ("bonus", 2) since the pinball saved no session.
#include "Journey.h"
#include "bonus/Bonus13Scene.h"
#include "net/CurlTransport.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"

namespace marq::journey {

namespace {

constexpr int kPinballRoom = 12;  // the room whose pictures the table shows
constexpr int kKickPause = 32;    // frames between two kicks at least

}  // namespace

void Journey::playThePinball() {
  // From the title to the machine whose pictures the table shows.
  h().tapNode(shown<StartScene>()->playButton);
  ASSERT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(8);
  closePromotion(shown<LobbyScene>(), "");
  SlotScene* slot = enterRoom(kPinballRoom);
  ASSERT_TRUE(slot);
  AccountManager* account = AccountManager::sharedAccountManager();
  const GameRoomObject* room = account->getGameRoomInfo(kPinballRoom);
  ASSERT_TRUE(room);

  // The session: a spin scripted to win the pinball, sent as the machine sends its spins.
  forceSpin(kPinballRoom, "bonus.pinball");
  httplib::Client client("127.0.0.1", port);
  const std::string body =
      "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
      "&b=" + room->minBet + "&l=" + room->lines + "&lastMsgId=&lastMsgRequestTS=";
  auto reply = client.Post("/marquetto/v54a2/core/game12/slot.spin.php", body,
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  Json::Value spin;
  std::istringstream(reply->body) >> spin;
  ASSERT_TRUE(BonusManager::sharedBonusManager()->saveBonusInfo(
      spin["response"]["spinResult"]["special"]["bonus"]))
      << reply->body;

  eng::Scene* under = running();
  eng::Director::shared()->pushScene(
      SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kBonus13Scene));
  ASSERT_TRUE(waitUntil([] { return shown<Bonus13Scene>() != nullptr; }, 8));
  Bonus13Scene* pinball = shown<Bonus13Scene>();
  ASSERT_TRUE(pinball->world) << "the recorded game info built no table";
  h().stepFrames(8);
  screen("pinball-table");

  // Kicks: a touch whenever the ball climbs back through the middle, until a target ends it.
  int sinceKick = kKickPause;
  int kicks = 0;
  for (int frame = 0; frame < 64 * 40 && !pinball->finished; ++frame, ++sinceKick) {
    const b2Vec2 v = pinball->ball->GetLinearVelocity();
    const float y = pinball->ball->GetPosition().y * Bonus13Scene::kPixelsPerMetre;
    if (sinceKick >= kKickPause && v.y >= 0 && y <= 360) {
      h().tap({200, 200});
      sinceKick = 0;
      if (++kicks == 1) screen("pinball-kicked");
      continue;
    }
    h().stepFrame();
    if (frame == 64 * 3) screen("pinball-playing");
  }
  ASSERT_TRUE(pinball->finished) << kicks << " kicks, score " << pinball->score;
  ASSERT_TRUE(pinball->getChildByTag(BonusSceneFrame::kResultPanelTag))
      << "the ball ended in \"out\"";
  h().advance(1);
  screen("pinball-result");
  ASSERT_TRUE(waitUntil([under] { return running() == under; }, 64 * 8));
  // "bonus" 2 with no free-games session saved: the machine starts nothing and waits.
  h().stepFrames(8);
  EXPECT_TRUE(resting(slot));
  EXPECT_FALSE(slot->scatterPending);
  EXPECT_FALSE(slot->criticalError);
  screen("pinball-back");
  ASSERT_TRUE(backToLobby(slot));
}

}  // namespace marq::journey

// The journey's treasure event: a spin of the room the server scripts to open an event, the event
// scene pushed over the machine, its short registration and pick windows counted down from the
// server's seconds, a pick of the key the server then names the answer, the key tries, the open
// chest with its pool, the winners, the win screen, and the machine again with the paid balance.
#include "Journey.h"
#include "player/BigEventManager.h"

namespace marq::journey {

void Journey::playTreasureEvent(SlotScene* slot) {
  SCOPED_TRACE("treasure event");
  Json::Value params;
  params["registerSeconds"] = 3;
  params["pickSeconds"] = 4;
  params["nChoice"] = 5;
  params["nPlayer"] = 24;
  forceSpin(1, "event.win", params);
  tapTag(slot->topMenu, SlotScene::kSpinTag);
  ASSERT_TRUE(waitUntil([] { return shown<BigEvent1Scene>() != nullptr; }));
  BigEvent1Scene* event = shown<BigEvent1Scene>();
  h().stepFrames(16);
  screen("event-register");

  ASSERT_TRUE(
      waitUntil([event] { return event->eventState == BigEvent1Scene::kPickOpen; }, 64 * 10));
  h().stepFrames(8);
  screen("event-pick");
  ASSERT_TRUE(event->keyNode(2));
  h().tapNode(event->keyNode(2));
  ASSERT_TRUE(waitUntil(
      [event] { return event->keyNode(2)->getChildByTag(BigEvent1Scene::kMarkerTag) != nullptr; }));
  screen("event-picked");

  ASSERT_TRUE(waitUntil([event] { return event->keysTried >= 1; }, 64 * 20));
  h().stepFrames(64);  // the first key on its way into the chest
  screen("event-key-try");
  ASSERT_TRUE(
      waitUntil([event] { return event->eventState == BigEvent1Scene::kPoolCounting; }, 64 * 60));
  h().stepFrames(90);
  screen("event-chest-open");
  ASSERT_TRUE(waitUntil(
      [event] { return event->eventLayer()->getChildByTag(BigEvent1Scene::kWinnersPopupTag); },
      64 * 5));
  h().stepFrames(64 * 2);
  screen("event-winners");
  ASSERT_TRUE(waitUntil(
      [event] {
        return event->showsWin() && !event->eventLayer()->getChildByTag(BigEvent1Scene::kChestTag);
      },
      64 * 10));
  h().stepFrames(32);
  BigEventManager* state = BigEventManager::sharedBigEventManager();
  EXPECT_TRUE(hasText(event->eventLayer(), "X " + std::to_string(state->bet)));
  EXPECT_TRUE(hasText(event->eventLayer(), state->totalWin));
  screen("event-win");

  ASSERT_TRUE(waitUntil([slot] { return shown<SlotScene>() == slot; }, 64 * 10));
  h().stepFrames(8);
  AccountManager* account = AccountManager::sharedAccountManager();
  EXPECT_EQ(account->nextAction, "");
  EXPECT_EQ(slot->balanceText, account->balance);
  EXPECT_FALSE(slot->criticalError);
  screen("event-back-in-room");
}

}  // namespace marq::journey

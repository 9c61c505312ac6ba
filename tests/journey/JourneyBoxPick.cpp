// The journey's box pick of machine 8: from the lobby into room 8, a spin the server forces to win
// the bonus, the bonus played to its end by touches (boxes from the lowest closed one, the third
// balloon of each pick saver, the jackpot wheel's stop button) and back on the slot scene with the
// win the server credited; then the lobby.
#include "Journey.h"
#include "bonus/Bonus4PickScene.h"

namespace marq::journey {

namespace {

constexpr int kBoxRoom = 8;

int firstClosed(const Bonus4PickScene* s) {
  int i = 0;
  while (i < Bonus4PickScene::kBoxes && s->boxOpened[static_cast<size_t>(i)]) ++i;
  return i;
}

eng::Node* thirdBalloon(Bonus4PickScene* s) {
  eng::Node* panel = s->getChildByTag(Bonus4PickScene::kCenterPanelTag);
  return panel ? findByTag(panel, Bonus4PickScene::kFirstBalloonTag + 3) : nullptr;
}

}  // namespace

void Journey::playTheBoxPickBonus() {
  AccountManager* account = AccountManager::sharedAccountManager();
  SlotScene* slot = enterRoom(kBoxRoom);
  ASSERT_TRUE(slot);
  // The catalogue's session: a multiplier round with a kicked pooper, three stars and the wheel, a
  // pick saver that saves and one that does not.
  Json::Value params;
  params["mult"] = true;
  params["jackpot"] = true;
  params["saved"] = true;
  params["end"] = "saver";
  forceSpin(kBoxRoom, "bonus.g8", params);
  tapTag(slot->topMenu, SlotScene::kSpinTag);
  ASSERT_TRUE(waitUntil([slot] { return slot->bonusPending || shown<SlotScene>() != slot; }));
  const int64_t afterSpin = account->getBalance();
  ASSERT_TRUE(waitUntil([] { return shown<Bonus4PickScene>() != nullptr; }, 64 * 40));
  const eng::RefPtr<Bonus4PickScene> held(shown<Bonus4PickScene>());
  Bonus4PickScene* boxes = held.get();
  h().stepFrames(8);
  screen("bonus-8-boxes");

  bool wheelSeen = false;
  bool roundSeen = false;
  int savers = 0;
  for (int frame = 0; frame < 64 * 400; ++frame) {
    if (boxes->getChildByTag(BonusSceneFrame::kResultPanelTag)) break;
    if (eng::Node* balloon = thirdBalloon(boxes);
        balloon && balloon->isVisible() && boxes->pickBusy == 0) {
      if (savers++ == 0) screen("bonus-8-pick-saver");
      h().tapNode(balloon);
      continue;
    }
    if (eng::Node* stop = boxes->getChildByTag(Bonus4PickScene::kStopPanelTag)) {
      h().advance(1);  // the wheel has its speed
      if (!wheelSeen) screen("bonus-8-jackpot-wheel");
      wheelSeen = true;
      tapTag(stop, Bonus4PickScene::kStopButtonTag);
      continue;
    }
    if (boxes->pickBusy == 0 && !boxes->jackpotPending && !boxes->bonusEnded &&
        !boxes->getChildByTag(Bonus4PickScene::kSaverMaskTag)) {
      if (!roundSeen && boxes->getChildByTag(Bonus4PickScene::kCenterPanelTag) &&
          boxes->multiplierPicks > 0 && boxes->multiplierPicksLeft < boxes->multiplierPicks) {
        screen("bonus-8-multiplier-round");
        roundSeen = true;
      }
      h().tapNode(boxes->box(firstClosed(boxes)));
      continue;
    }
    h().stepFrame();
  }
  ASSERT_TRUE(boxes->getChildByTag(BonusSceneFrame::kResultPanelTag));
  EXPECT_TRUE(wheelSeen);
  EXPECT_TRUE(roundSeen);
  EXPECT_EQ(savers, 2);
  EXPECT_EQ(boxes->starCount, 3);
  EXPECT_EQ(boxes->revealCount, Bonus4PickScene::kBoxes - boxes->openedCount);
  const std::string total = boxes->totalWinText;
  h().stepFrames(64);
  screen("bonus-8-result");

  // The completion goes to the server; the slot scene counts the credited total in.
  expectBonusHandedBack(slot, total, afterSpin, "bonus-8-back");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(slot->criticalError);
  ASSERT_TRUE(backToLobby(slot));
}

}  // namespace marq::journey

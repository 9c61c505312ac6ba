// The journey's stage pick: machine 11 wins its bonus, the stages are picked by touches in a
// scripted order, the summary leads back to the machine, and the free games the bonus stored are
// played to their total before the lobby.
#include "Journey.h"
#include "bonus/Bonus11PickScene.h"
#include "player/ScatterManager.h"

namespace marq::journey {

namespace {

constexpr int kStageRoom = 11;

}  // namespace

// From the lobby back to it. Four open stages with a prize of each type; the boxes picked are the
// middle, lowest, highest and middle one. The free games are few (every free-spins prize is 2) to
// keep the stretch short.
void Journey::playStagePickBonus() {
  SlotScene* slot = enterRoom(kStageRoom);
  ASSERT_TRUE(slot);
  Json::Value params;
  params["quota"] = 4;
  params["spinValue"] = 2;
  for (const char* type : {"Spin", "Credit", "Column", "Multi"}) params["types"].append(type);
  forceSpin(kStageRoom, "bonus.g11", params);
  tapTag(slot->topMenu, SlotScene::kSpinTag);
  Bonus11PickScene* bonus = nullptr;
  ASSERT_TRUE(waitUntil(
      [&bonus] {
        bonus = shown<Bonus11PickScene>();
        return bonus != nullptr;
      },
      64 * 40));
  eng::RefPtr<Bonus11PickScene> keep(bonus);
  EXPECT_EQ(bonus->gameRoomId, "11");
  EXPECT_EQ(bonus->openStages, 4);
  h().stepFrames(48);
  screen("stage-pick-welcome");

  const int picks[] = {2, 1, 3, 2};
  for (int stage = 1; stage <= 4; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    eng::MenuItem* box = bonus->box(stage, picks[stage - 1]);
    ASSERT_TRUE(box);
    ASSERT_TRUE(waitUntil([box] { return box->isEnabled(); }, 64 * 8));
    if (stage == 1) screen("stage-pick-board");
    h().tapNode(box);
    EXPECT_EQ(bonus->pickBusy, 1);
    ASSERT_TRUE(waitUntil([&bonus] { return bonus->pickBusy == 0; }, 64 * 4));
  }
  EXPECT_TRUE(bonus->bonusEnded);
  screen("stage-pick-revealed");
  ASSERT_TRUE(waitUntil(
      [&bonus] { return bonus->getChildByTag(BonusSceneFrame::kResultPanelTag) != nullptr; },
      64 * 4));
  h().advance(2.6f);  // grown, and the rows have counted up
  EXPECT_TRUE(hasText(bonus, "Free Spins"));
  screen("stage-pick-summary");

  // Back on the machine, the award of the stored session; its start button plays the free games.
  ASSERT_TRUE(waitUntil([slot] { return shown<SlotScene>() == slot; }, 64 * 6));
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  EXPECT_EQ(scatter->scatterState, ScatterState::Won);
  EXPECT_FALSE(scatter->scatterId.empty());
  EXPECT_EQ(AccountManager::sharedAccountManager()->nextAction, "");
  ASSERT_TRUE(waitUntil(
      [slot] { return findByTag(slot, SlotScene::kStartFreeGamesTag) != nullptr; }, 64 * 40));
  screen("stage-pick-free-games-award");
  tapTag(slot, SlotScene::kStartFreeGamesTag);
  ASSERT_TRUE(waitUntil([slot] { return slot->spinState == SlotScene::kSpinning; }, 64 * 4));
  EXPECT_TRUE(slot->getChildByTag(SlotScene::kFreeGamesOverlayTag));
  h().stepFrames(64);
  screen("stage-pick-free-games");
  ASSERT_TRUE(waitUntil(
      [slot] { return slot->getChildByTag(SlotScene::kFreeGamesPanelTag) != nullptr; }, 64 * 90));
  h().stepFrames(64 * 3);
  screen("stage-pick-free-games-total");
  ASSERT_TRUE(waitUntil([slot] { return resting(slot); }, 64 * 30)) << eng::test::dumpTree(slot);
  EXPECT_EQ(scatter->gamesLeft, 0);
  EXPECT_EQ(AccountManager::sharedAccountManager()->getBalance(), serverBalance());
  EXPECT_FALSE(slot->criticalError);
  ASSERT_TRUE(backToLobby(slot));
}

}  // namespace marq::journey

// Game 12's bonus from its own slot scene against the in-process local game server: a forced bonus
// spin pushes the prize board, the boxes are opened by touches, and the "bonus" 2 hand-over starts
// the free games of the session the bonus stored, each free spin carrying it to the server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "SlotSession.h"
#include "bonus/Bonus12PickScene.h"
#include "bonus/BonusScenes.h"
#include "foundation/SceneRegistry.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "player/AccountManager.h"
#include "player/ScatterManager.h"
#include "slot/SlotScene.h"

namespace {

using eng::test::findByTag;

class PrizeBoardFreeGamesTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    session = std::make_unique<slottest::SlotSession>(h(), MARQ_TEST_ASSET_DIR);
    ASSERT_TRUE(session->login());
    registerSlotScenes();
    registerBonusScenes();
  }
  void TearDown() override {
    session.reset();
    EngineTest::TearDown();
  }
  static eng::Scene* running() { return eng::Director::shared()->getRunningScene(); }

  std::unique_ptr<slottest::SlotSession> session;
};

TEST_F(PrizeBoardFreeGamesTest, ABonusSpinEndsInTheFreeGamesItsSessionStored) {
  SlotScene* slot = session->open(12);
  ASSERT_NE(slot, nullptr);
  Json::Value params;
  params["level"] = 4;
  session->script("bonus.g12", 12, params);
  slot->menuClickCallback(findByTag(slot, SlotScene::kSpinTag));
  session->settle();
  ASSERT_TRUE(h().runUntil(
      [] { return eng::test::findFirstOfType<Bonus12PickScene>(running()) != nullptr; }, 40));
  Bonus12PickScene* bonus = eng::test::findFirstOfType<Bonus12PickScene>(running());
  for (int index = 0; index < GemBoardScene::kBoxes && !bonus->gameEnded; ++index)
    h().tapNode(bonus->boxMenu->getChildByTag(GemBoardScene::kFirstBoxTag + index));
  ASSERT_TRUE(bonus->gameEnded);
  ASSERT_TRUE(bonus->freeGamesSaved);
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  const std::string sessionId = scatter->scatterId;
  EXPECT_EQ(scatter->gamesRewarded, 20);  // level 4's prize: 20 spins, multiplier 3, 3 wilds
  EXPECT_EQ(scatter->gamesExMulti, 3);
  EXPECT_EQ(scatter->gamesExSymbol, 3);

  ASSERT_TRUE(h().runUntil([slot] { return running() == slot->getParent(); }, 15));
  EXPECT_EQ(AccountManager::sharedAccountManager()->nextAction, "");  // read on entering
  ASSERT_TRUE(h().runUntil(
      [slot] { return findByTag(slot, SlotScene::kStartFreeGamesTag) != nullptr; }, 10));
  EXPECT_EQ(scatter->scatterState, ScatterState::Won);
  slot->menuClickCallback(findByTag(slot, SlotScene::kStartFreeGamesTag));
  ASSERT_TRUE(h().runUntil([slot] { return slot->spinState == SlotScene::kSpinning; }, 5));
  session->settle();
  const std::vector<std::string> spins = session->bodies("slot.spin");
  ASSERT_GE(spins.size(), 2u);
  EXPECT_NE(spins.back().find("&scatterId=" + sessionId), std::string::npos) << spins.back();
  EXPECT_EQ(scatter->gamesLeft, 19);
}

}  // namespace

// The journey's gem boards: a forced bonus of machine 10 and one of machine 12 from their slot
// scenes, the boxes opened by touches until the ending reply, the result, and back to the machine:
// 10 with the credited win, 12 into the free games its bonus stored, played to their total.
#include "Journey.h"
#include "bonus/Bonus10PickScene.h"
#include "bonus/Bonus12PickScene.h"
#include "player/ScatterManager.h"

namespace marq::journey {

namespace {

// Touches the boxes in board order until the ending reply has come; answers how many it opened.
int openUntilTheEnd(eng::test::Harness& harness, GemBoardScene* board) {
  int opened = 0;
  for (int index = 0; index < GemBoardScene::kBoxes && !board->gameEnded; ++index) {
    harness.tapNode(board->boxMenu->getChildByTag(GemBoardScene::kFirstBoxTag + index));
    harness.stepFrames(16);
    ++opened;
  }
  return opened;
}

}  // namespace

template <class Board>
Board* Journey::forceBonus(SlotScene* slot, int room, int level) {
  Json::Value params;
  params["level"] = level;
  forceSpin(room, "bonus.g" + std::to_string(room), params);
  tapTag(slot->topMenu, SlotScene::kSpinTag);
  EXPECT_TRUE(waitUntil([] { return shown<Board>() != nullptr; }, 64 * 30))
      << eng::test::dumpTree(slot);
  h().stepFrames(8);
  return shown<Board>();
}

void Journey::playTheGemBoards() {
  AccountManager* account = AccountManager::sharedAccountManager();

  // Machine 10: level 2 wins; the result, "bonus.complete" and the win counted in on the machine.
  SlotScene* slot = enterRoom(10);
  ASSERT_TRUE(slot);
  auto* gems = forceBonus<Bonus10PickScene>(slot, 10, 2);
  ASSERT_TRUE(gems);
  ASSERT_TRUE(gems->boxMenu);
  screen("gem-board-10");
  EXPECT_GE(openUntilTheEnd(h(), gems), 3);
  ASSERT_TRUE(waitUntil([gems] { return gems->winLevel != 0; }, 64 * 4));
  EXPECT_EQ(gems->winLevel, 2);
  screen("gem-board-10-lamps");
  ASSERT_TRUE(waitUntil(
      [gems] { return gems->getChildByTag(BonusSceneFrame::kResultPanelTag) != nullptr; }, 64 * 5));
  h().stepFrames(32);
  screen("gem-board-10-result");
  const std::string won = gems->totalWin;
  ASSERT_TRUE(waitUntil([slot] { return shown<SlotScene>() == slot; }, 64 * 10));
  ASSERT_TRUE(waitUntil([slot] { return resting(slot); }, 64 * 20)) << eng::test::dumpTree(slot);
  EXPECT_EQ(std::to_string(slot->totalWin), won);
  EXPECT_EQ(account->getBalance(), serverBalance());
  screen("gem-board-10-back");
  ASSERT_TRUE(backToLobby(slot));

  // Machine 12: level 1 wins eight free games; the summary, then the machine plays them.
  slot = enterRoom(12);
  ASSERT_TRUE(slot);
  auto* prizes = forceBonus<Bonus12PickScene>(slot, 12, 1);
  ASSERT_TRUE(prizes);
  ASSERT_TRUE(prizes->boxMenu);
  screen("prize-board-12");
  EXPECT_GE(openUntilTheEnd(h(), prizes), 3);
  EXPECT_TRUE(prizes->freeGamesSaved);
  ASSERT_TRUE(waitUntil([prizes] { return prizes->winLevel != 0; }, 64 * 4));
  screen("prize-board-12-lamps");
  ASSERT_TRUE(waitUntil([prizes] { return hasText(prizes, "Free Spins"); }, 64 * 4));
  h().stepFrames(64 * 2);
  screen("prize-board-12-summary");
  ASSERT_TRUE(waitUntil([slot] { return shown<SlotScene>() == slot; }, 64 * 6));
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  EXPECT_EQ(scatter->gamesRewarded, 8);
  ASSERT_TRUE(waitUntil(
      [slot] { return findByTag(slot, SlotScene::kStartFreeGamesTag) != nullptr; }, 64 * 10));
  screen("prize-board-12-free-games-award");
  tapTag(slot, SlotScene::kStartFreeGamesTag);
  ASSERT_TRUE(waitUntil([slot] { return slot->spinState == SlotScene::kSpinning; }, 64 * 5));
  h().stepFrames(64);
  screen("prize-board-12-free-games");
  // The free spins play by themselves (a "more" panel or a big win's picture may come between);
  // the total panel follows the last one.
  bool totalSeen = false;
  ASSERT_TRUE(waitUntil(
      [&] {
        if (SharePopup* share = findFirstOfType<SharePopup>(slot)) {
          if (eng::Node* close = findByTag(share, 20001)) h().tapNode(close);
        }
        if (!totalSeen && scatter->gamesLeft == 0 &&
            slot->getChildByTag(SlotScene::kFreeGamesPanelTag)) {
          totalSeen = true;
          h().stepFrames(64 * 2);
          screen("prize-board-12-free-games-total");
        }
        return totalSeen && resting(slot);
      },
      64 * 240))
      << eng::test::dumpTree(slot);
  EXPECT_EQ(scatter->gamesLeft, 0);
  EXPECT_EQ(account->getBalance(), serverBalance());
  EXPECT_FALSE(slot->criticalError);
  ASSERT_TRUE(backToLobby(slot));
}

}  // namespace marq::journey

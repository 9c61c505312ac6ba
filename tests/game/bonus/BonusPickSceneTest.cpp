// The bonus of games 1 to 3 against the local game server: a won session's recorded replies answer
// the envelope picks and the wheel spin, "bonus.complete" goes to the server for real, and the
// player returns to the scene that pushed the bonus with its result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "bonus/BonusPickScene.h"
#include "bonus/BonusScene.h"
#include "bonus/BonusScenes.h"
#include "bonus/WheelObject.h"
#include "foundation/CommonUtils.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"

namespace {

class BonusPickSceneTest : public BonusServerTest {
 protected:
  // A spin of room 1 at 1 per line that wins the bonus with the given scenario parameters.
  void winBonus(const Json::Value& params) { BonusServerTest::winBonus(1, params, 1); }
  // Pushed over the harness scene, as the slot scene pushes it.
  BonusPickScene* push() {
    return BonusServerTest::push<BonusPickScene>(scene_names::kBonusPickScene);
  }
  eng::Node* envelope(BonusPickScene* s, int i) {
    return s->envelopeMenu->getChildByTag(BonusPickScene::kFirstEnvelopeTag + i);
  }
  std::string countLabel(BonusPickScene* s, int colour) {
    auto* label = dynamic_cast<eng::BitmapFontLabel*>(
        s->getChildByTag(BonusPickScene::kFirstCountLabelTag + colour));
    return label ? label->getString() : "?";
  }
};

TEST_F(BonusPickSceneTest, ThreePicksRevealTheRestAndTheWheelsPayWhatTheServerCredits) {
  Json::Value params;
  params["quota"] = 3;
  params["colours"] = "BBR";
  params["blue"] = 2;
  params["red"] = 1;
  winBonus(params);
  BonusPickScene* pick = push();
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->picksLeftLabel->getString(), "3");

  const int taps[3] = {0, 4, 8};
  const char* left[3] = {"2", "1", ""};
  for (int k = 0; k < 3; ++k) {
    h().tapNode(envelope(pick, taps[k]));
    EXPECT_EQ(pick->picksMade, k + 1);
    if (k < 2) {
      EXPECT_EQ(pick->picksLeftLabel->getString(), left[k]);
    }
  }
  EXPECT_FALSE(pick->picksLeftLabel->isVisible());
  EXPECT_FALSE(pick->getChildByTag(BonusPickScene::kHeaderTag)->isVisible());
  // A tap after the last pick only disables that envelope.
  h().tapNode(envelope(pick, 1));
  EXPECT_EQ(pick->picksMade, 3);
  EXPECT_FALSE(static_cast<eng::MenuItem*>(envelope(pick, 1))->isEnabled());

  const double lastPick = eng::EngineClock::now();
  const auto since = [lastPick] { return eng::EngineClock::now() - lastPick; };

  // The counts change as each diamond's particles reach their panel (3.5 s after its pick).
  h().advance(3.6f);
  EXPECT_EQ(countLabel(pick, 0), "2 Pointers");
  EXPECT_EQ(countLabel(pick, 1), "1 Pointer");
  EXPECT_EQ(countLabel(pick, 2), "-");

  // Nine reveals from 5 s to 9 s after the last pick, every unopened envelope in index order.
  ASSERT_TRUE(h().runUntil([pick] { return pick->revealCount == 1; }, 2));
  EXPECT_NEAR(since(), 5.0, 0.05);
  EXPECT_EQ(pick->lastRevealed, 1);
  ASSERT_TRUE(h().runUntil([pick] { return pick->revealCount == 9; }, 5));
  EXPECT_NEAR(since(), 9.0, 0.05);
  EXPECT_EQ(pick->lastRevealed, 11);
  EXPECT_EQ(envelope(pick, 11), nullptr);  // revealed envelopes leave the menu

  // Two seconds after the last reveal the wheels replace the pick, with its counts.
  ASSERT_TRUE(h().runUntil(
      [] {
        return eng::test::findFirstOfType<BonusScene>(eng::Director::shared()->getRunningScene());
      },
      2.2f));
  EXPECT_NEAR(since(), 11.0, 0.05);
  BonusScene* wheels =
      eng::test::findFirstOfType<BonusScene>(eng::Director::shared()->getRunningScene());
  EXPECT_EQ(wheels->pointerCounts, (std::array<int, 3>{2, 1, 0}));

  eng::Node* start = eng::test::findByTag(wheels, BonusScene::kStartButtonTag);
  ASSERT_NE(start, nullptr);
  h().tapNode(start);
  EXPECT_EQ(wheels->getChildByTag(BonusScene::kStartLayerTag), nullptr);

  // Blue and red stop on the server's sectors, yellow has no pointer; then the result screen and
  // "bonus.complete", after which the player is back where the bonus was pushed.
  eng::HttpClient* http = eng::HttpClient::shared();
  ASSERT_TRUE(h().runUntil([http] { return http->pendingCount() > 0; }, 120))
      << ::testing::PrintToString(logs->lines());
  EXPECT_NE(wheels->getChildByTag(BonusScene::kResultLayerTag), nullptr);
  EXPECT_EQ(wheels->colourWheels[0]->getResult(), 150);  // sector 2 of the blue layout
  std::vector<std::string> lines;
  for (eng::Node* child : wheels->getChildByTag(BonusScene::kResultLayerTag)->getChildren())
    if (auto* line = dynamic_cast<eng::BitmapFontLabel*>(child); line && line->isVisible())
      lines.push_back(line->getString());
  // Blue, red, the multiplier of a pointer-less yellow wheel, the bet unformatted, the total.
  EXPECT_EQ(lines, (std::vector<std::string>{"150", "200", "-", "1", "350", "2 Pointers",
                                             "1 Pointer", "-"}));
  ASSERT_TRUE(http->waitIdle());
  h().stepFrame();
  h().stepFrame();  // the pop asked for by the handler
  ASSERT_TRUE(backHome());
  BonusManager* bonus = BonusManager::sharedBonusManager();
  EXPECT_EQ(account->nextAction, "bonus");
  EXPECT_EQ(account->nextActionValue, 1);
  const Json::Value player = server->controlGet("player?instId=P1");
  EXPECT_EQ(bonus->bonusResult, "350");
  EXPECT_EQ(account->balance, std::to_string(player["balance"].asInt64()));
}

// A session whose recorded pick reply is not JSON: the data-error popup's way back returns the
// bonus as failed to the scene that pushed it.
TEST_F(BonusPickSceneTest, APickReplyThatDoesNotParseReturnsTheBonusAsFailed) {
  Json::Value params;
  params["quota"] = 2;
  winBonus(params);
  // The recorded replies are replaced by one that is not JSON.
  ServerManager* client = ServerManager::sharedServerManager();
  client->clearCacheResponses();
  const std::string garbage = "not json";
  client->addCacheResponse(
      base64_encode(reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()));
  BonusPickScene* pick = push();
  ASSERT_NE(pick, nullptr);
  h().tapNode(envelope(pick, 3));
  EXPECT_EQ(pick->picksMade, 0);
  eng::Node* back = eng::test::findByTag(eng::Director::shared()->getRunningScene(),
                                         MessagePopup::kBackToLobbyTag);
  ASSERT_NE(back, nullptr);
  h().tapNode(back);
  h().stepFrame();
  EXPECT_TRUE(backHome());
  EXPECT_EQ(account->nextAction, "bonus");
  EXPECT_EQ(account->nextActionValue, 0);
  EXPECT_EQ(BonusManager::sharedBonusManager()->bonusResult, "0");
}

TEST_F(BonusPickSceneTest, ASessionWithNothingToRevealOrNothingToPickIsADataError) {
  for (int quota : {0, 12}) {
    SCOPED_TRACE(quota);
    BonusManager::sharedBonusManager()->selectQuota = quota;
    BonusPickScene* pick = push();
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(eng::test::findByTag(eng::Director::shared()->getRunningScene(),
                                   MessagePopup::kBackToLobbyTag),
              nullptr);
    eng::NotificationCenter::shared()->postText("critical_error", "bonus.pick|Server data error");
    h().stepFrame();
    EXPECT_TRUE(backHome());
  }
}

TEST(BonusPickPanelTest, CountTextsCoverNoneToThreeDiamonds) {
  const std::pair<int, const char*> cases[] = {
      {0, "-"}, {1, "1 Pointer"}, {2, "2 Pointers"}, {3, "3 Pointers"}, {4, ""}, {-1, ""}};
  for (const auto& [n, text] : cases) EXPECT_EQ(BonusPickScene::getPanelText(n), text) << n;
}

}  // namespace

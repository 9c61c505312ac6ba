// The journey: one script of steps from the title screen on, through the lobby, the rooms and
// their features, the lobby's popups and back to the title.
#include "Journey.h"

namespace marq::journey {
namespace {

TEST_F(Journey, TitleToLobbyToAnInstalledRoom) {
  // The server makes room 10 this player's featured room, so its level lets the player in.
  Json::Value featured;
  featured["instId"] = kInstId;
  featured["task"] = "login";
  featured["scenario"] = "login.featured";
  featured["params"]["room"] = kPackRoom;
  control("script", featured);

  // Title: the application launches on its start screen; Play shows after its wait.
  appRendererInit(1280, 720);
  ASSERT_TRUE(waitUntil([] {
    StartScene* start = shown<StartScene>();
    return start && start->playButton && start->playButton->isVisible();
  }));
  screen("title");

  // Lobby: Play logs in and the lobby replaces the title.
  h().tapNode(shown<StartScene>()->playButton);
  ASSERT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(8);
  LobbyScene* lobby = shown<LobbyScene>();
  closePromotion(lobby, "lobby-promotion");
  screen("lobby");
  for (int room : {1, 2, 3}) EXPECT_TRUE(findByTag(lobby->pageMenu, 1000 + room)) << room;
  EXPECT_TRUE(hasText(lobby, "Station " + AccountManager::sharedAccountManager()->stationId));
  EXPECT_TRUE(findByTag(lobby->topMenu, LobbyScene::kFeaturedTag));
  EXPECT_TRUE(shown<TickerCtrl>());
  ASSERT_FALSE(host->calls().empty());
  EXPECT_EQ(host->callNames().back(), "loginCompleted");

  // Profile: a new player has no name, so the lobby opens the profile editor at once. The avatar
  // editor above it dresses the figure (a body colour and item, a top) and saves it.
  AccountManager* account = AccountManager::sharedAccountManager();
  auto* profile = findFirstOfType<EditProfilePopup>(lobby);
  ASSERT_TRUE(profile);
  ASSERT_TRUE(eng::test::typeInto(h(), profile->nameBox, "Journey Jo"));
  ASSERT_TRUE(eng::test::pressReturn(h()));
  tapTag(profile, EditProfilePopup::kEditTag);
  auto* editor = findFirstOfType<EditAvatarPopup>(profile);
  ASSERT_TRUE(editor);
  tapTag(editor, EditAvatarPopup::kColorTag + 2);  // body in its third colour
  tapTag(editor, EditAvatarPopup::kItemTag + 2);
  tapTag(editor, EditAvatarPopup::kGroupTag + 2);
  tapTag(editor, EditAvatarPopup::kItemTag + 3);  // the group's first part: the top
  const std::string avatar = editor->avatarFigure->getAvatarString();
  EXPECT_NE(avatar, AvatarManager::sharedAvatarManager()->getDefaultAvatarString(1));
  screen("avatar-editor");
  tapTag(editor, EditAvatarPopup::kSaveTag);
  ASSERT_TRUE(waitUntil([profile] { return !findFirstOfType<EditAvatarPopup>(profile); }));
  EXPECT_EQ(account->getAvatarString(), avatar);
  EXPECT_EQ(lobby->avatarFigure->getAvatarString(), avatar);
  tapTag(profile, EditProfilePopup::kConfirmTag);
  ASSERT_TRUE(waitUntil([lobby] { return !findFirstOfType<EditProfilePopup>(lobby); }));
  EXPECT_EQ(account->name, "Journey Jo");
  EXPECT_EQ(lobby->nameLabel->getString(), "Journey Jo");
  screen("lobby-profile-set");

  // Room 10's page: its pack is not installed yet.
  for (int page = 1; page < 4; ++page) tapTag(lobby->topMenu, LobbyScene::kRightArrowTag);
  EXPECT_EQ(lobby->currentPage, 4);
  eng::Node* item = findByTag(lobby->pageMenu, 1000 + kPackRoom);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->getOpacity(), 127);
  screen("lobby-pack-missing");

  // The pack: a click downloads it, the poll checks its size and unpacks it.
  h().tapNode(item);
  EXPECT_TRUE(findByTag(item, LobbyScene::kProgressBarTag));
  screen("lobby-pack-downloading");
  GameRoomObject* room = AccountManager::sharedAccountManager()->getGameRoomInfo(kPackRoom);
  ASSERT_TRUE(waitUntil([room] { return room->isGameRoomAvailable(); }));
  h().stepFrames(4);
  item = findByTag(lobby->pageMenu, 1000 + kPackRoom);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->getOpacity(), 255);
  EXPECT_FALSE(findByTag(item, LobbyScene::kProgressBarTag));
  EXPECT_TRUE(CCFileUtilsEx::isFileExist("resource_ext/high/game10/version"));
  screen("lobby-pack-installed");

  // A room clicked: "game.info" fills the managers and the room's slot scene follows, once one is
  // registered; until then the lobby stays, its overlay gone.
  // (The overlay is not checked right after the tap: a loopback reply may already have taken it
  // down within the tap's own frames.)
  h().tapNode(item);
  ASSERT_TRUE(waitUntil([] {
    LobbyScene* l = shown<LobbyScene>();
    return !l || !CCSlotBase::isLoading(l);
  }));
  h().stepFrames(2);
  const std::vector<std::string> tasks = tasksReceived();
  EXPECT_NE(std::find(tasks.begin(), tasks.end(), "game.info"), tasks.end());
  if (SceneRegistry::sharedSceneRegistry()->has(scene_names::slotScene(kPackRoom))) {
    // The slot scene read the hand-over ("lobby", 3) as it entered and cleared it.
    EXPECT_FALSE(shown<LobbyScene>());
    ASSERT_TRUE(shown<SlotScene>());
    EXPECT_EQ(AccountManager::sharedAccountManager()->nextAction, "");
    EXPECT_TRUE(shown<SlotScene>()->hasJackpotBar);
  } else {
    EXPECT_EQ(AccountManager::sharedAccountManager()->nextAction, "lobby");
    ASSERT_TRUE(shown<LobbyScene>());
    EXPECT_FALSE(CCSlotBase::isLoading(shown<LobbyScene>()));
  }
  screen("room-clicked");

  // Back to the lobby, then room 1 on the first page.
  tapTag(shown<SlotScene>(), SlotScene::kBackTag);
  ASSERT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(4);
  closePromotion(shown<LobbyScene>(), "");
  for (int page = 1; page < 4; ++page)
    tapTag(shown<LobbyScene>()->topMenu, LobbyScene::kLeftArrowTag);
  tapTag(shown<LobbyScene>()->pageMenu, 1000 + 1);
  ASSERT_TRUE(waitUntil([] { return shown<SlotScene>() != nullptr; }));
  h().stepFrames(4);
  SlotScene* slot = shown<SlotScene>();
  screen("room-1");

  // Ten spins: plain ones, a forced big win, a pick-and-win and a free-games award played out.
  const std::vector<const char*> plan = {"", "spin.bigwin-1", "", "pnw", "", "fg.new", "", "", "",
                                         ""};
  for (size_t i = 0; i < plan.size(); ++i) {
    SCOPED_TRACE("spin " + std::to_string(i + 1));
    const std::string scenario = plan[i];
    Json::Value params(Json::objectValue);
    if (scenario == "fg.new") params["games"] = 2;
    if (scenario == "pnw") params["prizes"] = Json::Value(Json::arrayValue);
    if (scenario == "pnw") {
      for (const char* prize : {"100", "50", "20"}) params["prizes"].append(prize);
    }
    if (!scenario.empty()) forceSpin(1, scenario, params);
    tapTag(slot->topMenu, SlotScene::kSpinTag);
    ASSERT_EQ(slot->spinState, SlotScene::kSpinning);
    if (scenario == "spin.bigwin-1") {
      ASSERT_TRUE(waitUntil([&] { return slot->getChildByTag(SlotScene::kBigWinTag) != nullptr; }));
      h().stepFrames(64 * 4);
      screen("room-1-big-win");
    }
    if (scenario == "pnw") {
      ASSERT_TRUE(waitUntil([&] { return findByTag(slot, 6001) != nullptr; }));
      h().stepFrames(32);
      screen("room-1-pick-and-win");
      tapTag(slot, 6002);
      ASSERT_TRUE(waitUntil([&] { return findByTag(slot, 6001) == nullptr; }));
    }
    if (scenario == "fg.new") {
      ASSERT_TRUE(waitUntil(
          [&] { return findByTag(slot, SlotScene::kStartFreeGamesTag) != nullptr; }, 64 * 40));
      screen("room-1-free-games-award");
      tapTag(slot, SlotScene::kStartFreeGamesTag);
      ASSERT_TRUE(waitUntil([&] { return slot->spinState == SlotScene::kSpinning; }));
      h().stepFrames(64);
      screen("room-1-free-games");
      ASSERT_TRUE(waitUntil(
          [&] { return slot->getChildByTag(SlotScene::kFreeGamesPanelTag) != nullptr; }, 64 * 60));
      h().stepFrames(64 * 3);
      screen("room-1-free-games-total");
    }
    // A big win's picture popup, when one opens, is looked at and closed to go on.
    bool shareSeen = false;
    ASSERT_TRUE(waitUntil(
        [&] {
          if (SharePopup* share = findFirstOfType<SharePopup>(slot)) {
            if (!shareSeen) screen("room-1-big-win-picture");
            shareSeen = true;
            if (eng::Node* close = findByTag(share, 20001)) h().tapNode(close);
          }
          return resting(slot);
        },
        64 * 90))
        << eng::test::dumpTree(slot);
  }
  EXPECT_FALSE(slot->criticalError);
  screen("room-1-after-ten-spins");
  playTreasureEvent(slot);

  // And back to the lobby.
  tapTag(slot->topMenu, SlotScene::kBackTag);
  ASSERT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(8);
  closePromotion(shown<LobbyScene>(), "");
  screen("lobby-again");
  visitTheTwelveMachines();  // from the lobby back to it, as the stretches below
  playTheBonusRounds();
  playStagePickBonus();  // machine 11's bonus into its free games
  playTheBoxPickBonus();
  playTheGemBoards();

  // Ranking: the lobby's "ranking" reply opens the balance tab; the arrows lead through the level
  // tab to room 1's list, which the popup asks for itself.
  lobby = shown<LobbyScene>();
  ASSERT_TRUE(lobby);
  tapTag(lobby->topMenu, LobbyScene::kRankingTag);
  ASSERT_TRUE(waitUntil([lobby] { return findFirstOfType<RankingPopup>(lobby) != nullptr; }));
  RankingPopup* ranking = findFirstOfType<RankingPopup>(lobby);
  h().stepFrames(4);
  EXPECT_EQ(ranking->titleLabel->getString(), "Richest Players");
  EXPECT_GE(ranking->balanceRanks->count(), 10u);
  screen("ranking");
  tapTag(ranking, RankingPopup::kRightArrowTag);
  tapTag(ranking, RankingPopup::kRightArrowTag);
  ASSERT_TRUE(waitUntil([ranking] { return !CCSlotBase::isLoading(ranking); }));
  h().stepFrames(4);
  EXPECT_EQ(ranking->currentTab, 3);
  EXPECT_EQ(ranking->titleLabel->getString(), "Room 1 - Best Bonus Wins");
  screen("ranking-room-1");
  tapTag(ranking, CCLayerEx::kCloseButtonTag);
  EXPECT_FALSE(findFirstOfType<RankingPopup>(lobby));

  // Shop: the store's product list arrives for the server's five packages.
  Json::Value products(Json::arrayValue);
  for (const char* sku : {"coins_100k", "coins_300k", "coins_700k", "coins_1500k", "coins_4000k"}) {
    Json::Value product;
    product["product"] = sku;
    product["price"] = "$" + std::to_string(products.size() * 5 + 1) + ".99";
    products.append(product);
  }
  Json::Value list;
  list["products"] = products;
  XP_iabGetProductsCallback(Json::writeString(Json::StreamWriterBuilder(), list));
  tapTag(lobby->topMenu, CCSlotBase::kBuyButtonTag);
  auto* shop = dynamic_cast<BuyCoinsPopup*>(lobby->getChildByTag(LobbyScene::kCoinShopTag));
  ASSERT_TRUE(shop);
  h().stepFrames(8);
  const std::vector<eng::Node*> rows =
      eng::test::findAll(shop, [](eng::Node* n) { return n->getTag() == BuyCoinsPopup::kRowTag; });
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(hasText(shop, "1,500,000"));
  EXPECT_TRUE(hasText(shop, "100% XP (24 hr)"));
  screen("shop");

  // A purchase: the store answers through the host, the local server verifies the receipt and
  // credits the package, and the lobby shows the coins and closes the shop.
  host->onCall = [](const marq::test::HostCall& call) {
    if (call.name != "iabBuyProduct") return;
    Json::Value purchase;
    purchase["productId"] = call.args[0];
    purchase["orderId"] = "journey-order-1";
    purchase["developerPayload"] = call.args[1];
    XP_iabBuyProductCallback(Json::writeString(Json::StreamWriterBuilder(), purchase), "sig");
  };
  const int64_t before = account->getBalance();
  h().tapNode(rows[3]);
  tapTag(shop, BuyCoinsPopup::kBuyTag);
  ASSERT_TRUE(waitUntil([lobby] { return !lobby->getChildByTag(LobbyScene::kCoinShopTag); }));
  host->onCall = nullptr;
  const std::vector<std::string> shopTasks = tasksReceived();
  EXPECT_NE(std::find(shopTasks.begin(), shopTasks.end(), "receipt.verify"), shopTasks.end());
  EXPECT_EQ(account->getBalance(), before + 1500000);
  eng::Node* rewarded = lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag);
  ASSERT_TRUE(rewarded);
  h().stepFrames(64 * 2);
  screen("purchase-verified");
  ASSERT_TRUE(waitUntil([rewarded] { return findByTag(rewarded, 20001) != nullptr; }));
  tapTag(rewarded, 20001);

  // Settings, opened and closed again.
  tapTag(lobby->topMenu, LobbyScene::kSettingsTag);
  ASSERT_TRUE(waitUntil([lobby] { return findFirstOfType<SettingsPopup>(lobby) != nullptr; }));
  h().stepFrames(4);
  screen("settings");
  tapTag(findFirstOfType<SettingsPopup>(lobby), CCLayerEx::kCloseButtonTag);
  EXPECT_FALSE(findFirstOfType<SettingsPopup>(lobby));

  // Back to the title: the start screen replaces the lobby and offers Play again.
  tapTag(lobby->topMenu, CCSlotBase::kBackButtonTag);
  ASSERT_TRUE(waitUntil([] {
    StartScene* start = shown<StartScene>();
    return start && start->playButton && start->playButton->isVisible();
  }));
  EXPECT_FALSE(shown<LobbyScene>());
  screen("title-again");
  playThePinball();  // from the title to room 12, the pinball opened over it, and the lobby

  // Every picture the screens so far asked for exists.
  for (const std::string& line : logs->lines()) {
    EXPECT_EQ(line.find("Image: cannot open"), std::string::npos) << line;
    EXPECT_EQ(line.find("no sprite frame"), std::string::npos) << line;
  }
}

TEST_F(Journey, TheDailyBonusThroughTheMegaBonusWheelThenTheLotto) {
  appRendererInit(1280, 720);
  ASSERT_TRUE(waitUntil([] {
    StartScene* start = shown<StartScene>();
    return start && start->playButton && start->playButton->isVisible();
  }));
  h().tapNode(shown<StartScene>()->playButton);
  ASSERT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(8);
  LobbyScene* lobby = shown<LobbyScene>();
  closePromotion(lobby, "");
  // A new player names itself first: the lobby opened the profile editor.
  if (auto* profile = findFirstOfType<EditProfilePopup>(lobby)) {
    ASSERT_TRUE(eng::test::typeInto(h(), profile->nameBox, "Daily Dee"));
    ASSERT_TRUE(eng::test::pressReturn(h()));
    tapTag(profile, EditProfilePopup::kConfirmTag);
    ASSERT_TRUE(waitUntil([lobby] { return !findFirstOfType<EditProfilePopup>(lobby); }));
  }
  // A new player's bonus is due at once; this collect pays the mega bonus and its wheel.
  Json::Value set;
  set["instId"] = kInstId;
  set["dailyStep"] = 5;
  control("set", set);
  Json::Value wheel;
  wheel["instId"] = kInstId;
  wheel["task"] = "daily.bonus.collect";
  wheel["scenario"] = "daily.step5-wheel";
  wheel["params"]["wheelPick"] = 100;
  control("script", wheel);
  screen("daily-lobby-collect");
  tapTag(lobby->topMenu, LobbyScene::kCollectTag);
  ASSERT_TRUE(waitUntil([] { return shown<MegaBonusPopup>() != nullptr; }));
  MegaBonusPopup* mega = shown<MegaBonusPopup>();
  h().stepFrames(2);
  screen("daily-mega-bags");
  tapTag(mega->getMenu(), MegaBonusPopup::kFirstBagTag + 1);
  ASSERT_TRUE(waitUntil([mega] { return mega->getWheel() != nullptr; }, 64 * 8));
  WheelObject* disc = mega->getWheel();
  h().stepFrames(30);
  screen("daily-mega-wheel-spinning");
  tapTag(mega->getStopMenu(), MegaBonusPopup::kStopTag);
  ASSERT_TRUE(waitUntil([disc] { return disc->getState() == WheelState::Finished; }));
  EXPECT_EQ(disc->getSectors()[disc->getTargetIndex()]->value, 100);
  h().stepFrames(8);
  screen("daily-mega-wheel-banner");
  ASSERT_TRUE(waitUntil([] { return shown<DailyBonusCollectPopup>() != nullptr; }, 64 * 4));
  h().advance(11);
  screen("daily-collect-lines");
  ASSERT_TRUE(waitUntil([] { return !shown<DailyBonusCollectPopup>(); }, 64 * 6));
  h().advance(1);
  screen("daily-coin-shower");
  h().advance(1.5f);
  EXPECT_EQ(lobby->balanceText, AccountManager::sharedAccountManager()->balance);

  // The lotto: its card scratched to all nine checkpoints by touches.
  tapTag(lobby->topMenu, LobbyScene::kDailyLottoTag);
  ASSERT_TRUE(waitUntil([] { return shown<ScratchPopup>() != nullptr; }));
  ScratchPopup* card = shown<ScratchPopup>();
  h().stepFrames(2);
  screen("daily-lotto-card");
  const eng::Point origin = card->getCardOrigin();
  const std::vector<eng::Point> points = card->getCheckpoints();
  h().touchDown(0, origin + points[0]);
  for (size_t i = 0; i < points.size(); ++i) {
    h().touchMove(0, origin + points[i]);
    if (i == 4) screen("daily-lotto-half-scratched");
  }
  h().touchUp(0, origin + points.back());
  EXPECT_TRUE(card->isScratchCompleted());
  h().advance(1.6f);
  screen("daily-lotto-reward");
  ASSERT_TRUE(waitUntil([] { return !shown<ScratchPopup>(); }, 64 * 6));
  h().stepFrames(2);
  screen("daily-lobby-after");
  for (const std::string& line : logs->lines()) {
    EXPECT_EQ(line.find("Image: cannot open"), std::string::npos) << line;
    EXPECT_EQ(line.find("no sprite frame"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace marq::journey

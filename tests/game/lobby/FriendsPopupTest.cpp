// The friends popup over the account's friend list (the walk through getNextFriend: players only,
// at most ten, the rest invite slots) and the free-coins frame, both opened through their registry
// entries the way a screen would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "InputHarness.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/SceneRegistry.h"
#include "lobby/Avatar.h"
#include "lobby/FreeCoinsPopup.h"
#include "lobby/FriendsPopup.h"
#include "lobby/LobbyScenes.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

using eng::test::findAllOfType;
using eng::test::findByTag;

class FriendsPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    registerLobbyScenes();
    account = AccountManager::sharedAccountManager();
  }
  // Returns null, with a failure recorded, when the registry does not give a CCLayerEx, so callers
  // check the result before going on.
  CCLayerEx* open(const char* name, eng::Color4B colour, int priority, eng::Size size,
                  eng::Point at) {
    auto* popup = dynamic_cast<CCLayerEx*>(
        SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
            name, scene(), colour, priority));
    EXPECT_TRUE(popup);
    if (!popup) return nullptr;
    popup->setContentSize(size);
    popup->setPosition(at);
    scene()->addChild(popup, 10);
    return popup;
  }
  // A failed open passes through as null, since a dynamic cast of a null pointer is null.
  FriendsPopup* openFriends() {
    return dynamic_cast<FriendsPopup*>(
        open(scene_names::kFriendsPopup, {0, 0, 0, 200}, -100, {1080, 650}, {100, 35}));
  }
  // `plays` in list order; friend i is named "Friend <i>" with balance 1234567 * i and level i.
  void friends(const std::vector<bool>& plays) {
    // The list belongs to the shared account, so it is emptied first. The new friends then get
    // list indexes from 0, which the cases use as positions.
    account->friends.removeAll();
    for (size_t i = 0; i < plays.size(); ++i) {
      FBFriendObject* buddy = FBFriendObject::create();
      buddy->fbName = "Friend " + std::to_string(i);
      buddy->avatar = "1,2-3";
      buddy->level = static_cast<int>(i);
      buddy->balance = 1234567LL * static_cast<int64_t>(i);
      buddy->plays = plays[i];
      account->addFriend(buddy);
    }
  }
  // Picks the labels whose text begins with "Friend ", in the order the tree search finds them,
  // and the test expects that to be the slot order. Searching backwards from position 0 matches at
  // the start of the text alone.
  static std::vector<std::string> namesShown(eng::Node* popup) {
    std::vector<std::string> names;
    for (auto* label : findAllOfType<eng::BitmapFontLabel>(popup))
      if (label->getString().rfind("Friend ", 0) == 0) names.push_back(label->getString());
    return names;
  }
  static size_t invites(eng::Node* popup) {
    size_t n = 0;
    // Looks at the direct children of the popup's menu and adds 1 for each one with the invite
    // tag. The cast is not checked, so the popup must be a CCLayerEx.
    for (eng::Node* child : dynamic_cast<CCLayerEx*>(popup)->getMenu()->getChildren())
      n += child->getTag() == FriendsPopup::kInviteTag;
    return n;
  }

  AccountManager* account = nullptr;
};

TEST_F(FriendsPopupTest, TheSlotsShowTheNextFriendsWhoPlayThenInvite) {
  struct Case {
    const char* what;
    std::vector<bool> plays;
    std::vector<int> shown;  // list positions, in slot order
  };
  const std::vector<bool> twelve(12, true);
  const std::vector<Case> cases = {
      {"no friends", {}, {}},
      {"no friend who plays", {false, false, false}, {}},
      {"those who do not play are skipped", {false, true, false, false, true, true}, {1, 4, 5}},
      {"twelve players: the first ten", twelve, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    friends(c.plays);
    // The walk itself.
    std::vector<int> walk;
    // Starts before the first friend with -1 and goes on from the index of the one just found,
    // until there is no further player.
    for (FBFriendObject* f = account->getNextFriend(-1); f;
         f = account->getNextFriend(f->listIndex))
      walk.push_back(f->listIndex);
    // The limit of ten belongs to the popup and not to the walk: with twelve players the walk
    // finds all twelve, so its first ten are compared.
    EXPECT_EQ(walk.size() > 10 ? std::vector<int>(walk.begin(), walk.begin() + 10) : walk, c.shown);

    FriendsPopup* popup = openFriends();
    ASSERT_TRUE(popup);
    std::vector<std::string> want;
    for (int i : c.shown) want.push_back("Friend " + std::to_string(i));
    EXPECT_EQ(namesShown(popup), want);
    EXPECT_EQ(findAllOfType<Avatar>(popup).size(), c.shown.size());
    // The slots always add up to ten, so three friends who play leave seven invites.
    EXPECT_EQ(invites(popup), 10 - c.shown.size());
    // Looks for the last friend shown, whose balance and level differ from those of the others:
    // friend 5 has 1234567 * 5, shown as "6,172,835", and "Lv5". With nobody shown there is no
    // last entry to read, so the check is skipped.
    if (!c.shown.empty()) {
      const int last = c.shown.back();
      bool balance = false, level = false;
      for (auto* label : findAllOfType<eng::BitmapFontLabel>(popup)) {
        balance = balance || label->getString() == CommonUtils::formatNumberWithComma(
                                                       static_cast<int64_t>(1234567LL * last));
        level = level || label->getString() == "Lv" + std::to_string(last);
      }
      EXPECT_TRUE(balance);
      EXPECT_TRUE(level);
    }
    // Takes this case's popup off the scene before the next case opens its own.
    popup->removeFromParent(true);
  }
}

TEST_F(FriendsPopupTest, NamesShowTwentyCharactersAndInvitingAsksForAConnection) {
  account->friends.removeAll();
  FBFriendObject* buddy = FBFriendObject::create();
  // One accented letter that takes two bytes in UTF-8. The name has 22 letters in 44 bytes, and
  // the label must show 20 letters in 40 bytes; a limit counted in bytes would stop after ten
  // letters.
  const std::string e = "\xC3\xA9";
  for (int i = 0; i < 22; ++i) buddy->fbName += e;
  buddy->plays = true;
  account->addFriend(buddy);
  FriendsPopup* popup = openFriends();
  ASSERT_TRUE(popup);
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += e;
  bool found = false;
  for (auto* label : findAllOfType<eng::BitmapFontLabel>(popup))
    found = found || label->getString() == twenty;
  EXPECT_TRUE(found);

  // One friend who plays leaves nine invite slots, all with the same tag, so any of them will do
  // for the click.
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), popup, FriendsPopup::kInviteTag));
  // The message is looked for under the scene, not under the popup, and the popup must still be
  // open behind it.
  eng::Node* message = findByTag(scene(), 1009);
  ASSERT_TRUE(message);
  bool asks = false;
  for (auto* label : findAllOfType<eng::BitmapFontLabel>(message))
    asks = asks || label->getString() == "Please connect facebook first.";
  EXPECT_TRUE(asks);
  EXPECT_TRUE(popup->getParent());
}

TEST_F(FriendsPopupTest, FreeCoinsFramesItsPictureAndCloses) {
  CCLayerEx* popup =
      open(scene_names::kFreeCoinsPopup, {128, 128, 128, 255}, -10, {800, 400}, {240, 160});
  ASSERT_TRUE(dynamic_cast<FreeCoinsPopup*>(popup));
  eng::Sprite* picture = nullptr;
  // The search goes through the whole tree, so sprites deeper down, such as those inside buttons,
  // are passed over. The picture is the one sitting directly on the popup.
  for (auto* sprite : findAllOfType<eng::Sprite>(popup))
    if (sprite->getParent() == popup) picture = sprite;
  ASSERT_TRUE(picture);
  // The picture is scaled to 45 less than the popup each way, 800 - 45 = 755 and 400 - 45 = 355,
  // and sits at its middle, (400, 200). The scales are read separately, as width and height may be
  // stretched differently.
  EXPECT_NEAR(picture->getContentSize().width * picture->getScaleX(), 755, 0.01);
  EXPECT_NEAR(picture->getContentSize().height * picture->getScaleY(), 355, 0.01);
  EXPECT_EQ(picture->getPosition(), eng::Point(400, 200));
  eng::RefPtr<CCLayerEx> kept(popup);  // readable after its close freed it
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), popup, CCLayerEx::kCloseButtonTag));
  EXPECT_FALSE(popup->getParent());
}

}  // namespace

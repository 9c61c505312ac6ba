// The profile and avatar editors on the headless harness, opened from the lobby, against the
// in-process local game server: the nickname typed into the edit box and confirmed with "set.name",
// the lobby asking for a name on entry, every part and colour of the figure edited and saved with
// "set.avatar" (the string the server stores, the figures redrawn), the gender change, the grid and
// the trim box, and the ways a save fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"
#include "InputHarness.h"
#include "ServerFixture.h"
#include "Settle.h"
#include "foundation/ServerManager.h"
#include "input/MenuItem.h"
#include "lobby/Avatar.h"
#include "lobby/EditAvatarPopup.h"
#include "lobby/EditProfilePopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/LobbyScenes.h"
#include "player/AccountManager.h"
#include "player/AvatarManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/Sprite.h"

namespace {

using eng::test::clickMenuItemByTag;
using eng::test::findByTag;
using eng::test::findFirstOfType;
using eng::test::findMenuItemByTag;

// Gives each test its own temporary data directory, a local server on that directory and a
// logged-in player P1. The client managers are shared singletons, so SetUp points them at this
// server and fills them from the login reply before a scene is opened.
class ProfilePopupTest : public eng::test::EngineTest {
 protected:
  // The server must be running before the prefix is set, since the address contains its port, and
  // the prefix is in place before ServerManager is initialised. A failed ASSERT here makes gtest
  // skip the test body, but TearDown still runs.
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
    const marq::server::test::Reply login = server->login("P1");  // a new player: no name
    ASSERT_TRUE(login.ok());
    account = AccountManager::sharedAccountManager();
    // Account and room data come from the login reply, as the lobby is built from them. The reply
    // has no name, which is what makes the first lobby entry open the profile editor.
    account->setAccountInfo(login.r());
    ASSERT_TRUE(account->setGameRoomInfo(login.r()["gameRoom"]));
    eng::KeyValueStore::shared()->markVolatile("token");
    // Requests carry this token; the first test compares the one the server received with this
    // stored value.
    eng::KeyValueStore::shared()->setString("token", login.r()["token"].asString());
    registerLobbyScenes();
  }
  // Outstanding requests are settled while the server can still answer them, and the server goes
  // last, after the engine teardown.
  void TearDown() override {
    settle();
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
  }
  void settle() { eng::test::settleRequests(h()); }
  // The new scene is running only after a frame has been stepped, so the search comes after
  // stepFrame. Each call replaces the scene: pointers into the lobby of an earlier call must be
  // fetched again.
  LobbyScene* enterLobby() {
    eng::Director::shared()->replaceScene(LobbyScene::scene());
    h().stepFrame();
    return findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene());
  }
  // The profile editor the lobby shows (opened by the profile button when none is open).
  EditProfilePopup* profileOn(LobbyScene* lobby) {
    // A lobby entered without a name already shows the popup, so the button is tapped only when
    // the search finds none. Callers get the same popup on either path.
    if (!findFirstOfType<EditProfilePopup>(lobby))
      h().tapNode(lobby->topMenu->getChildByTag(LobbyScene::kProfileTag));
    return findFirstOfType<EditProfilePopup>(lobby);
  }
  // The editor is added as a child of the profile popup, so the search starts there. EXPECT is
  // used because gtest's ASSERT macros need a function that returns void; callers check the
  // pointer.
  EditAvatarPopup* openEditor(EditProfilePopup* profile) {
    EXPECT_TRUE(clickMenuItemByTag(h(), profile, EditProfilePopup::kEditTag));
    return findFirstOfType<EditAvatarPopup>(profile);
  }
  // The ASSERT leaves this helper only. A missing button fails the test, yet the calling test goes
  // on with its next line.
  void click(eng::Node* root, int tag) {
    ASSERT_TRUE(clickMenuItemByTag(h(), root, tag)) << "no button " << tag;
  }
  // Tells the server to make a task fail in the given way. It has to be called before the click
  // that sends the request.
  void fault(const char* task, const char* kind, int count) {
    Json::Value body;
    body["task"] = task;
    body["kind"] = kind;
    body["count"] = count;
    server->control("fault", body);
  }
  // The decoded parameters of the last request of `task` the server received.
  Json::Value lastParams(const std::string& task) {
    // Stays null when no request of that task is in the log, which is how the first test shows
    // that nothing was sent. A later match overwrites an earlier one, so the log is taken as
    // oldest first.
    Json::Value last;
    const Json::Value log = server->controlGet("requests?since=0");
    for (const Json::Value& r : log["requests"])
      if (r["task"].asString() == task) last = r["params"];
    return last;
  }
  // Asks the server for its stored record on each call, independent of the client's copy in
  // AccountManager.
  Json::Value player() { return server->controlGet("player?instId=P1"); }
  // The part pictures a figure of `text` draws.
  static size_t layersOf(const std::string& text) {
    // Counts the entries whose picture has a name and exists as a file; an entry without one adds
    // no layer. Entries are indexed from 0 but part ids start at 1, hence k + 1. The result is
    // compared with the child count of a figure's picture.
    auto* cat = AvatarManager::sharedAvatarManager();
    const AvatarSpec spec = cat->parseAvatarString(text);
    size_t n = 0;
    for (size_t k = 0; k < spec.entries.size(); ++k) {
      const std::string name =
          cat->getPictureName(spec.gender, static_cast<int>(k + 1), spec.entries[k], false);
      if (!name.empty() && eng::FileUtils::shared()->isFileExist(name)) ++n;
    }
    return n;
  }
  // Both bounds are included. The tags are copied and sorted, so back() is the highest one, and a
  // caller can click buttons that rebuild the menu while it walks the list. No match gives an
  // empty vector.
  static std::vector<int> tagsIn(eng::Node* menu, int first, int last) {
    std::vector<int> tags;
    for (eng::Node* child : menu->getChildren())
      if (child->getTag() >= first && child->getTag() <= last) tags.push_back(child->getTag());
    std::sort(tags.begin(), tags.end());
    return tags;
  }

  // Declared before the server that works in this directory, so the directory is destroyed after
  // it.
  marq::server::test::TempDir data;
  std::unique_ptr<marq::server::test::LocalServer> server;
  AccountManager* account = nullptr;
};

// ---- the nickname

TEST_F(ProfilePopupTest, ALobbyEntryWithoutANameAsksForOneAndTheTypedNameIsSet) {
  LobbyScene* lobby = enterLobby();
  ASSERT_TRUE(lobby);
  auto* profile = findFirstOfType<EditProfilePopup>(lobby);
  ASSERT_TRUE(profile) << "no profile editor on entry with an empty name";
  EXPECT_EQ(profile->getParent(), lobby);
  EXPECT_EQ(profile->getContentSize(), eng::Size(1200, 435));
  // This is the centre of a 1280 by 720 screen: (1280 - 1200) / 2 = 40 and (720 - 435) / 2 =
  // 142.5.
  EXPECT_EQ(profile->getPosition(), eng::Point(40, 142.5f));
  EXPECT_EQ(profile->getZOrder(), 10);
  ASSERT_TRUE(profile->nameBox);
  EXPECT_EQ(profile->nameBox->getText(), "");

  // Nothing is sent for an empty name.
  click(profile, EditProfilePopup::kConfirmTag);
  settle();
  EXPECT_TRUE(lastParams("set.name").isNull());
  EXPECT_TRUE(findFirstOfType<EditProfilePopup>(lobby));

  // "&" and blanks reach the server whole.
  ASSERT_TRUE(eng::test::typeInto(h(), profile->nameBox, "Lucky & Me"));
  // Return ends the editing, and the typed text is expected in nickname before the confirm button
  // is pressed.
  ASSERT_TRUE(eng::test::pressReturn(h()));
  EXPECT_EQ(profile->nickname, "Lucky & Me");
  click(profile, EditProfilePopup::kConfirmTag);
  settle();
  // An unescaped "&" would end the parameter in a form-encoded request and leave "Lucky ". The
  // lines from here follow the name through the request, the server's record, the client's account
  // and the lobby label.
  EXPECT_EQ(lastParams("set.name")["name"].asString(), "Lucky & Me");
  EXPECT_EQ(player()["name"].asString(), "Lucky & Me");
  EXPECT_EQ(account->name, "Lucky & Me");
  EXPECT_EQ(lobby->nameLabel->getString(), "Lucky & Me");
  EXPECT_FALSE(findFirstOfType<EditProfilePopup>(lobby));

  // The next entry asks no more; the profile button opens the box filled, and confirming at once
  // sends the stored name.
  lobby = enterLobby();
  // The first lobby and its popup belong to the replaced scene, so both pointers are taken anew
  // from here.
  EXPECT_FALSE(findFirstOfType<EditProfilePopup>(lobby));
  profile = profileOn(lobby);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->nameBox->getText(), "Lucky & Me");
  click(profile, EditProfilePopup::kConfirmTag);
  settle();
  EXPECT_EQ(lastParams("set.name")["name"].asString(), "Lucky & Me");
  EXPECT_EQ(lastParams("set.name")["token"].asString(),
            eng::KeyValueStore::shared()->getString("token"));
  EXPECT_FALSE(findFirstOfType<EditProfilePopup>(lobby));
}

// The limit is twenty bytes of UTF-8, not twenty characters, and a cut may not split a character.
TEST_F(ProfilePopupTest, NamesKeepToTheServersRulesAndAreCutBetweenCharacters) {
  const std::string e = "\xC3\xA9";  // one character in two bytes
  struct Case {
    const char* what;
    std::string typed;
    std::string kept;  // what the box shows and the server stores
  };
  // Nineteen letters and a two-byte character make 21 bytes: cutting at 20 would leave half a
  // character, so nineteen letters remain. The row with empty strings is filled in by the loop. In
  // the last row the literal is split before "b", because \x7Fb would be read as one hex escape.
  const std::vector<Case> cases = {
      {"twenty characters stay whole", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"twenty-one are cut to twenty", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRST"},
      {"a two-byte character across byte 20 goes whole", "ABCDEFGHIJKLMNOPQRS" + e,
       "ABCDEFGHIJKLMNOPQRS"},
      {"ten two-byte characters fill the twenty bytes", std::string(), std::string()},
      {"control characters are dropped",
       "Ann\tBo\x7F"
       "b",
       "AnnBob"},
  };
  LobbyScene* lobby = enterLobby();
  // The case is copied, not referenced, because the loop may fill in its strings.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // Eleven characters are 22 bytes, and ten of them are exactly the 20 that fit.
    if (c.typed.empty()) {
      for (int i = 0; i < 11; ++i) c.typed += e;
      for (int i = 0; i < 10; ++i) c.kept += e;
    }
    EditProfilePopup* profile = profileOn(lobby);
    ASSERT_TRUE(profile);
    // From the second round on, the popup was reopened and shows the name saved before; without
    // clearing it, the new text would be added to the old.
    profile->nameBox->setText("");
    ASSERT_TRUE(eng::test::typeInto(h(), profile->nameBox, c.typed));
    ASSERT_TRUE(eng::test::pressReturn(h()));
    EXPECT_EQ(profile->nameBox->getText(), c.kept);
    EXPECT_EQ(profile->nickname, c.kept);
    click(profile, EditProfilePopup::kConfirmTag);
    settle();
    EXPECT_EQ(player()["name"].asString(), c.kept);
    EXPECT_EQ(account->name, c.kept);
  }
}

// ---- the avatar editor

TEST_F(ProfilePopupTest, EveryPartAndColourIsEditedSavedAndDrawnByEveryFigure) {
  auto* cat = AvatarManager::sharedAvatarManager();
  LobbyScene* lobby = enterLobby();
  EditProfilePopup* profile = profileOn(lobby);
  ASSERT_TRUE(profile);
  // The girl's round follows the boy's in the same lobby and profile popup, since a save closes
  // the avatar editor alone. It therefore starts from the boy's avatar just saved.
  for (int gender : {1, 2}) {
    SCOPED_TRACE(gender);
    EditAvatarPopup* editor = openEditor(profile);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getParent(), profile);
    EXPECT_EQ(editor->getZOrder(), 100);
    EXPECT_EQ(editor->getContentSize(), eng::Size(1200, 680));
    // The position is relative to the profile popup and centres the editor on it: (435 - 680) / 2
    // = -122.5, and 0 across because both are 1200 wide.
    EXPECT_EQ(editor->getPosition(), eng::Point(0, -122.5f));
    EXPECT_EQ(editor->getTouchPriority(), -1000);
    if (gender == 1) {
      // An empty account avatar starts from the boy's default.
      EXPECT_EQ(editor->avatarFigure->getAvatarString(), cat->getDefaultAvatarString(1));
    } else {
      // The confirmation layer exists only after the girl button is clicked, so the two clicks
      // cannot be swapped or the layer looked up earlier.
      click(editor, EditAvatarPopup::kGirlTag);
      click(editor->getChildByTag(EditAvatarPopup::kConfirmationTag),
            EditAvatarPopup::kConfirmGenderTag);
    }
    ASSERT_EQ(editor->currentGender, gender);

    eng::Menu* menu = editor->getMenu();
    // One slot per part at index partId - 1. A slot still empty after both groups means that no
    // button led to that part.
    std::vector<std::string> entries(static_cast<size_t>(cat->getAvatarPartCount(gender)));
    for (int group : {1, 2}) {
      // The menu shows the part buttons of one group at a time, so the part tags are read after
      // this click.
      click(editor, EditAvatarPopup::kGroupTag + group);
      for (int tag : tagsIn(menu, EditAvatarPopup::kPartTag, EditAvatarPopup::kPartTag + 9)) {
        // Part tags start at kPartTag for part 1, so kPartTag + 5 is part 6.
        const int partId = tag - EditAvatarPopup::kPartTag + 1;
        SCOPED_TRACE("part " + std::to_string(partId));
        AvatarPart* part = cat->getAvatarPartByPartId(gender, partId);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->group, group);
        click(editor, tag);
        EXPECT_EQ(editor->currentPartId, partId);
        // Every colour in turn: the items change colour, the figure does not.
        const std::vector<int> colours =
            tagsIn(menu, EditAvatarPopup::kColorTag, EditAvatarPopup::kColorTag + 14);
        // A part without colours has no colour buttons, and the loop below is then skipped.
        EXPECT_EQ(colours.size(), static_cast<size_t>(part->getColorOptionCount()));
        for (int colour : colours) {
          const std::string before = editor->avatarFigure->getAvatarString();
          click(editor, colour);
          // A colour tag holds the position in the part's list, not the colour id; the two can
          // differ, so the id is looked up.
          EXPECT_EQ(editor->currentColorId,
                    part->getColorOption(colour - EditAvatarPopup::kColorTag)->colorId);
          EXPECT_EQ(editor->avatarFigure->getAvatarString(), before);
        }
        // Read after the colour loop, because the items on show belong to the colour chosen last.
        // Item tags start one above kItemTag.
        const std::vector<int> items =
            tagsIn(menu, EditAvatarPopup::kItemTag + 1, EditAvatarPopup::kItemTag + 15);
        ASSERT_FALSE(items.empty());
        click(editor, items.back());
        const int item = items.back() - EditAvatarPopup::kItemTag;
        // An entry is the item number alone, or item and colour joined by a dash: item 3 in colour
        // 2 becomes "3-2".
        entries[static_cast<size_t>(partId - 1)] =
            colours.empty() ? std::to_string(item)
                            : std::to_string(item) + "-" + std::to_string(editor->currentColorId);
      }
    }
    // The avatar string is the gender followed by one entry per part in part order, for example
    // "1,3-2,4" for a boy's first two parts.
    std::string expected = std::to_string(gender);
    for (const std::string& entry : entries) {
      ASSERT_FALSE(entry.empty()) << "a part without a button";
      expected += "," + entry;
    }
    EXPECT_EQ(editor->avatarFigure->getAvatarString(), expected);
    // Guards the checks that follow: if the picks matched the default, a save that ignored them
    // could pass.
    EXPECT_NE(expected, cat->getDefaultAvatarString(gender));

    click(editor, EditAvatarPopup::kSaveTag);
    settle();
    EXPECT_EQ(lastParams("set.avatar")["avatar"].asString(), expected);
    EXPECT_EQ(player()["avatar"].asString(), expected);
    EXPECT_EQ(account->getAvatarString(), expected);
    EXPECT_FALSE(findFirstOfType<EditAvatarPopup>(profile));
    EXPECT_EQ(findFirstOfType<EditProfilePopup>(lobby), profile);  // the profile editor stays
    for (Avatar* figure : {lobby->avatarFigure, profile->avatarFigure}) {
      EXPECT_EQ(figure->getAvatarString(), expected);
      ASSERT_TRUE(figure->getPicture());
      // One child is drawn per existing part picture, so a figure that kept its old layers or
      // added new ones on top would show a different count.
      EXPECT_EQ(figure->getPicture()->getChildrenCount(), layersOf(expected));
    }
  }
}

TEST_F(ProfilePopupTest, AGenderChangeAsksFirstAndStartsFromThatGendersDefault) {
  auto* cat = AvatarManager::sharedAvatarManager();
  EditAvatarPopup* editor = openEditor(profileOn(enterLobby()));
  ASSERT_TRUE(editor);
  const std::string start = editor->avatarFigure->getAvatarString();

  click(editor, EditAvatarPopup::kBoyTag);  // already a boy
  EXPECT_FALSE(editor->getChildByTag(EditAvatarPopup::kConfirmationTag));

  click(editor, EditAvatarPopup::kGirlTag);
  auto* confirm =
      dynamic_cast<CCLayerEx*>(editor->getChildByTag(EditAvatarPopup::kConfirmationTag));
  // The cast gives null both for a missing child and for one of another type, so this covers both.
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->getContentSize(), eng::Size(800, 300));
  // The confirmation takes every touch: a part button under it does nothing.
  h().tapNode(findMenuItemByTag(editor, EditAvatarPopup::kItemTag + 2));
  EXPECT_EQ(editor->avatarFigure->getAvatarString(), start);
  click(confirm, EditAvatarPopup::kCancelGenderTag);
  // Cancelling removes the question and leaves gender and figure as they were; the second attempt
  // below starts from that state.
  EXPECT_FALSE(editor->getChildByTag(EditAvatarPopup::kConfirmationTag));
  EXPECT_EQ(editor->currentGender, 1);
  EXPECT_EQ(editor->avatarFigure->getAvatarString(), start);

  click(editor, EditAvatarPopup::kGirlTag);
  click(editor->getChildByTag(EditAvatarPopup::kConfirmationTag),
        EditAvatarPopup::kConfirmGenderTag);
  EXPECT_FALSE(editor->getChildByTag(EditAvatarPopup::kConfirmationTag));
  EXPECT_EQ(editor->currentGender, 2);
  // Confirming returns to the first group and its first part. A part with colours starts in colour
  // 1 here, while 0 stands for a part that has none.
  EXPECT_EQ(editor->currentGroup, 1);
  EXPECT_EQ(editor->avatarFigure->getAvatarString(), cat->getDefaultAvatarString(2));
  EXPECT_TRUE(editor->girlTheme->isVisible());
  EXPECT_FALSE(editor->boyTheme->isVisible());
  AvatarPart* first = cat->getFirstAvatarPartByGroup(2, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(editor->currentPartId, first->partId);
  EXPECT_EQ(editor->currentColorId, first->getColorOptionCount() > 0 ? 1 : 0);
  // The label goes with parts that have colours; the grid test expects it hidden for a part
  // without them.
  EXPECT_TRUE(editor->colorsLabel->isVisible());
}

TEST_F(ProfilePopupTest, TheGridHoldsFiveCellsARowAndTrimmedCellsCentreTheirPicture) {
  auto* cat = AvatarManager::sharedAvatarManager();
  EditAvatarPopup* editor = openEditor(profileOn(enterLobby()));
  ASSERT_TRUE(editor);
  eng::Menu* menu = editor->getMenu();
  // A plain part of six items: five cells, then one on the next row.
  editor->showItemsByPart(2, 0, EditAvatarPopup::kCellScale, true);
  AvatarPart* face = cat->getAvatarPartByPartId(1, 2);
  // These checks on the avatar data come first, so a change in the data fails here and not as a
  // puzzling position further down.
  ASSERT_TRUE(face && !face->smartZoom && face->getColorOptionCount() == 0);
  ASSERT_EQ(tagsIn(menu, 15101, 15115),
            (std::vector<int>{15101, 15102, 15103, 15104, 15105, 15106}));
  eng::Node* one = menu->getChildByTag(15101);
  const eng::Size cell = one->getContentSize();
  EXPECT_EQ(one->getPosition(), eng::Point(435, 415));
  // The fifth cell lies four steps right of the first. A cell 300 wide gives a step of 300 * 0.4 +
  // 25 = 145 and puts it at 435 + 580 = 1015. The sixth returns to x 435, one row lower.
  EXPECT_NEAR(menu->getChildByTag(15105)->getPosition().x, 435 + 4 * (cell.width * 0.4f + 25),
              0.01);
  EXPECT_NEAR(menu->getChildByTag(15106)->getPosition().x, 435, 0.01);
  EXPECT_NEAR(menu->getChildByTag(15106)->getPosition().y, 415 - cell.height * 0.4f, 0.01);
  EXPECT_FALSE(editor->colorsLabel->isVisible());
  // A smart-zoom part: cells 145 apart, the first one the remove picture, each picture fitted into
  // 120 by 120 and centred on its cell.
  AvatarPart* hat = cat->getAvatarPartByPartId(1, 6);
  ASSERT_TRUE(hat && hat->smartZoom && hat->optional);
  editor->showItemsByPart(6, 0, EditAvatarPopup::kCellScale, true);
  const std::vector<int> cells = tagsIn(menu, 15101, 15115);
  ASSERT_EQ(cells.size(), 4u);
  for (int tag : cells) {
    SCOPED_TRACE(tag);
    eng::Node* c = menu->getChildByTag(tag);
    // The step is the 120 box plus a gap of 25, whatever the picture size: tag 15103 is at 435 + 2
    // * 145 = 725.
    EXPECT_NEAR(c->getPosition().x, 435 + (tag - 15101) * 145.0f, 0.01);
    EXPECT_EQ(c->getPosition().y, 415);
    auto* sprite = findFirstOfType<eng::Sprite>(c->getChildren().back());
    ASSERT_TRUE(sprite);
    // 60 is the middle of the 120 wide box, and a scale of at most 1 means that small pictures are
    // not enlarged.
    EXPECT_NEAR(sprite->getPosition().x, 60, 0.01);
    EXPECT_LE(sprite->getScaleX(), 1);
  }
  // A part without colour 1 opens in its first colour, so its items are there to choose.
  click(editor, EditAvatarPopup::kGroupTag + 2);
  AvatarPart* top = cat->getFirstAvatarPartByGroup(1, 2);
  // The case needs a part whose first colour is not 1. Opening it in colour 1 would leave the grid
  // without items, so the six items below show that its own first colour was used.
  ASSERT_TRUE(top && top->getColorOptionCount() > 0 && top->getColorOption(0)->colorId != 1);
  EXPECT_EQ(editor->currentPartId, top->partId);
  EXPECT_EQ(editor->currentColorId, top->getColorOption(0)->colorId);
  EXPECT_EQ(tagsIn(menu, 15101, 15115).size(), 6u);
  // Goes back to part 6, whose button has tag 15051 + 5 = 15056, the one expected to be disabled.
  editor->showItemsByPart(6, 0, EditAvatarPopup::kCellScale, true);
  // The part buttons: the one shown is disabled.
  for (int tag : tagsIn(menu, 15051, 15060))
    EXPECT_EQ(dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag))->isEnabled(), tag != 15056);
}

// Across, the wider side sets both margins, so the box stays centred on the picture; up and down,
// each side is trimmed on its own.
TEST_F(ProfilePopupTest, TheTrimBoxKeepsTwentyPixelsAndIsSymmetricAcross) {
  struct Case {
    const char* what;
    int w, h;
    int col0, col1, row0, row1;  // the visible pixels; col0 < 0: none
    int left, right, top, bottom;
  };
  // In the first row left is the smaller of 50 - 20 = 30 and 200 - (120 + 20) = 60, so 30, and
  // right is 200 - 30 = 170. Top and bottom are the visible rows widened by 20 and kept within 0
  // and height - 1: rows 30 to 89 of 100 give 10 and 99.
  const Case cases[] = {
      {"visible columns 50 to 120 of 200", 200, 100, 50, 120, 40, 60, 30, 170, 20, 80},
      {"first visible row 15", 100, 100, 40, 60, 15, 50, 20, 80, 0, 70},
      {"first visible row 45", 100, 100, 40, 60, 45, 50, 20, 80, 25, 70},
      {"last visible row 10 above the bottom edge", 100, 100, 40, 60, 30, 89, 20, 80, 10, 99},
      {"touching the left edge", 100, 50, 0, 10, 0, 49, 0, 100, 0, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::RefPtr<eng::Image> image(eng::Image::createBlank(c.w, c.h));
    for (int row = c.row0; row <= c.row1; ++row)
      for (int x = c.col0; x <= c.col1; ++x) image->setPixel(x, row, eng::Color4B{255, 0, 0, 255});
    // One file per case: the texture cache keeps a picture by its name.
    const std::string file = h().writableDir() + "trim-" + std::to_string(&c - cases) + ".png";
    ASSERT_TRUE(image->saveToFile(file));
    // Starting at -1 makes an output that was never written show up in the comparisons.
    int l = -1, r = -1, t = -1, b = -1;
    ASSERT_TRUE(EditAvatarPopup::getSpriteTrimPara(file.c_str(), l, r, t, b));
    EXPECT_EQ(l, c.left);
    EXPECT_EQ(r, c.right);
    EXPECT_EQ(t, c.top);
    EXPECT_EQ(b, c.bottom);
    float scale = 0;
    eng::RefPtr<eng::Sprite> sprite(
        EditAvatarPopup::createAutoScaleSprite2(file.c_str(), {120, 120}, scale));
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 60);  // centred across
    // Rows count downwards and y upwards, so a picture whose visible part sits high is moved down.
    // With first visible row 15, t is 0, b is 70 and the scale is 1: 60 + (0 - 30) / 2 = 45.
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 60 + scale * (t - (c.h - b)) / 2.0f);
  }
  // Nothing visible, and no picture at all.
  eng::RefPtr<eng::Image> empty(eng::Image::createBlank(30, 30));
  const std::string file = h().writableDir() + "empty.png";
  ASSERT_TRUE(empty->saveToFile(file));
  int l, r, t, b;
  // An image with no visible pixel still counts as read; false is for a file that cannot be
  // loaded. The four values are not looked at in either call.
  EXPECT_TRUE(EditAvatarPopup::getSpriteTrimPara(file.c_str(), l, r, t, b));
  EXPECT_FALSE(
      EditAvatarPopup::getSpriteTrimPara((h().writableDir() + "none.png").c_str(), l, r, t, b));
  float scale = 0;
  EXPECT_FALSE(EditAvatarPopup::createAutoScaleSprite2("none.png", {120, 120}, scale));

  // The fit scale never enlarges.
  struct Fit {
    eng::Size size, box;
    float scale;
  };
  // The scale is the smallest of 1, box width / width and box height / height: 240 by 480 gives
  // min(1, 0.5, 0.25) = 0.25. A size of zero gives 1, not a division by zero.
  for (const Fit& f : {Fit{{100, 100}, {120, 120}, 1}, Fit{{240, 120}, {120, 120}, 0.5f},
                       Fit{{60, 240}, {120, 120}, 0.5f}, Fit{{240, 480}, {120, 120}, 0.25f},
                       Fit{{0, 0}, {120, 120}, 1}})
    EXPECT_FLOAT_EQ(EditAvatarPopup::getScaleFactorForBoundingBox2(f.size, f.box), f.scale);
}

TEST_F(ProfilePopupTest, AFailedSaveLeavesTheAccountAsItWas) {
  struct Case {
    const char* what;
    const char* fault;
    int count;
    bool editorStays;
    bool connectionPopup;
  };
  const Case cases[] = {
      {"status 0 closes the editor", "status0", 1, false, false},
      {"a reply that is not JSON keeps it open", "garbage", 1, true, false},
      {"no connection: the popup is reached once the editor closes", "http500", 2, true, true},
  };
  LobbyScene* lobby = enterLobby();
  EditProfilePopup* profile = profileOn(lobby);
  ASSERT_TRUE(profile);
  std::vector<std::string> errors;
  eng::RefPtr<eng::Node> listener(eng::Node::create());
  // Collects the text of each "critical_error" notice. The callback writes to errors by reference,
  // so the vector has to live as long as notices can arrive.
  eng::NotificationCenter::shared()->addObserver(
      listener.get(), [&errors](eng::Ref* o) { errors.push_back(eng::notifyText(o)); },
      "critical_error");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    EditAvatarPopup* editor = openEditor(profile);
    ASSERT_TRUE(editor);
    const std::vector<int> items = tagsIn(editor->getMenu(), 15101, 15115);
    ASSERT_FALSE(items.empty());
    // Picks another item so that there is an edit which could wrongly reach the account.
    click(editor, items.back());
    fault("set.avatar", c.fault, c.count);
    click(editor, EditAvatarPopup::kSaveTag);
    settle();
    EXPECT_EQ(account->getAvatarString(), "");
    EXPECT_EQ(lobby->avatarFigure->getAvatarString(), "");
    // The pointer is compared and not followed, because the editor is gone when the save closed
    // it. In that case the search gives null.
    EXPECT_EQ(findFirstOfType<EditAvatarPopup>(profile) == editor, c.editorStays);
    eng::Node* popup = findByTag(lobby, ServerManager::kConnectionErrorPopupTag);
    EXPECT_EQ(popup != nullptr, c.connectionPopup);
    if (popup) {
      // Under the editor the popup's buttons are out of reach.
      h().tapNode(findMenuItemByTag(popup, ServerManager::kCancelTag));
      EXPECT_TRUE(findByTag(lobby, ServerManager::kConnectionErrorPopupTag));
      // The popup hangs under the lobby below the editor, so its cancel button can be reached only
      // after the editor is closed.
      click(editor, CCLayerEx::kCloseButtonTag);
      EXPECT_FALSE(findFirstOfType<EditAvatarPopup>(profile));
      h().tapNode(findMenuItemByTag(popup, ServerManager::kCancelTag));
      EXPECT_FALSE(findByTag(lobby, ServerManager::kConnectionErrorPopupTag));
      // The notice is sent once, when the popup is cancelled. Its text begins with the task name,
      // which ends at the first "|".
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].substr(0, errors[0].find('|')), "set.avatar");
    } else if (c.editorStays) {
      // The next round opens a new editor and finds it by type, so one left open would be taken
      // for it.
      click(editor, CCLayerEx::kCloseButtonTag);
    }
    EXPECT_EQ(player()["avatar"].asString(), "");
  }
}

TEST_F(ProfilePopupTest, AvatarStringsAreRebuiltFromNumbers) {
  auto* cat = AvatarManager::sharedAvatarManager();
  const int parts = cat->getAvatarPartCount(1);
  std::string zeros;
  // Every part adds the two characters ",0", which the expected strings below rely on.
  for (int k = 0; k < parts; ++k) zeros += ",0";
  struct Case {
    std::string text;
    std::string rebuilt;
  };
  // In the third row "x" and "../a" become 0 and "7-" loses its dash. Four entries are written out
  // there, so substr(8) skips four ",0" pairs and leaves zeros for the remaining parts.
  const std::vector<Case> cases = {
      {cat->getDefaultAvatarString(1), cat->getDefaultAvatarString(1)},
      {"1", "1" + zeros},
      {"1,3-2,x,../a,7-", "1,3-2,0,0,7" + zeros.substr(8)},
      {"3,1,1", ""},  // no such gender
      {"", ""},
      {"1" + zeros + ",5,5,5", "1" + zeros},  // entries past the parts are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EditAvatarPopup::rebuildAvatarString(c.text), c.rebuilt);
    EXPECT_LE(EditAvatarPopup::rebuildAvatarString(c.text).size(), Avatar::kMaxAvatarString);
  }
  // Numbers too long to fit the string's 49 characters give nothing.
  std::string wide = "1";
  // Each entry adds 11 characters, so six parts already make 1 + 66 = 67. The result is an empty
  // string, not one cut short, which could end in the middle of a number.
  for (int k = 0; k < parts; ++k) wide += ",999999-999";
  EXPECT_EQ(EditAvatarPopup::rebuildAvatarString(wide), "");
}

}  // namespace

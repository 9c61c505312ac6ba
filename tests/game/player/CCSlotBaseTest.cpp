// The scene mix-in on the harness (1/64 s frames): the top panel's layout, tags and texts from a
// real account reply, the panel following the account, the balance squeeze, the loading overlay and
// its pairing, the booster badges, the coins-rewarded popup, the rank badge, the moment handed to
// the share manager and its popup, and missing pictures. Pictures and fonts are generated at exact
// sizes; one test builds everything from the game's generated assets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "FoundationAssets.h"
#include "Harness.h"
#include "RenderAssets.h"
#include "TestJson.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SceneRegistry.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "player/CCSlotBase.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

using eng::test::findByTag;

// A screen carrying the mix-in the way the lobby and the slot scene do: its own menu as the top
// menu, clicks ignored while loading.
class PanelOwner : public eng::Layer, public CCSlotBase {
 public:
  static PanelOwner* create() {
    auto* owner = new PanelOwner();
    owner->init();
    return eng::autoreleased(owner);
  }
  // The menu has to exist before drawTopPanel, which puts its buttons into it. At z 9 it lies
  // above the panel's 8. setNode gives the mix-in the node that snapshots and sharing work on;
  // without one they do nothing.
  bool init() override {
    if (!eng::Layer::init()) return false;
    topMenu = eng::Menu::create();
    topMenu->setPosition(0, 0);
    // Lower numbers get a touch first, so these buttons come before the test button at 0 and after
    // the coins popup at -100.
    topMenu->setTouchPriority(-10);
    addChild(topMenu, 9);
    setNode(this);
    return true;
  }
  // The loading overlay does not take touches itself, so the owner has to ask isLoading first.
  // Ignored clicks are counted, which lets a test tell a blocked click from one that never
  // arrived.
  void menuClickCallback(eng::Ref* sender) {
    if (isLoading(this)) {
      ++ignored;
      return;
    }
    clicks.push_back(dynamic_cast<eng::Node*>(sender)->getTag());
  }
  std::vector<int> clicks;
  int ignored = 0;
};

// Broken replies are fed on purpose: they read as null, as the handlers see them.
Json::Value parse(const std::string& text) { return marq::test::jsonOrNull(text); }

// The account keys of a room or offer reply, shaped as the server sends them.
const char* const kAccountReply =
    R"({"balance":"1234567","stationId":"1001","instId":"A1","name":"Lucky","avatar":"1,3-2,5,2-4,1",)"
    R"("level":{"level":"9","exp":"31000","exp_begin":"30000","exp_next":"42000"}})";

// Height of the generated panel picture. Expected positions are written in terms of it because the
// layout is measured from the panel's edges.
constexpr int kPanelH = 100;
constexpr int kAdvanceWide = 30;  // every glyph of the balance font

class SlotBaseTest : public eng::test::EngineTest {
 protected:
  // Order matters here: pictures and fonts must be on disk before a panel loads them, the
  // recording audio must be in place before a sound plays, and the account must be filled before a
  // panel shows it.
  void SetUp() override {
    EngineTest::SetUp();
    folder = h().writableDir() + "res/";
    eng::FileUtils::shared()->createDirectories(folder + "share/");
    // The pictures need exact sizes because positions are derived from them; the 78-point medal,
    // for instance, puts its number at x 39.
    ASSERT_TRUE(eng::test::writeTestPictures(folder, {
                                                         {"panel-top2.png", {1280, kPanelH}},
                                                         {"btn-buy-d.png", {120, 60}},
                                                         {"btn-buy-h.png", {120, 60}},
                                                         {"btn-back-d.png", {100, 60}},
                                                         {"btn-back-h.png", {100, 60}},
                                                         {"level-bar-bg.png", {380, 90}},
                                                         {"level-bar.png", {380, 90}},
                                                         {"level-bar-mask2.png", {380, 90}},
                                                         {"loading_wheel.png", {120, 120}},
                                                         {"fire.png", {40, 60}},
                                                         {"coins_frame.png", {100, 100}},
                                                         {"coins_frame_paggie.png", {200, 100}},
                                                         {"coins_frame_text2.png", {300, 80}},
                                                         {"close.png", {40, 40}},
                                                         {"close-h.png", {40, 40}},
                                                         {"button.png", {100, 30}},
                                                         {"button_h.png", {100, 30}},
                                                         {"share/rank100.png", {78, 100}},
                                                         {"share/rank1.png", {78, 100}},
                                                         {"share/rank2.png", {78, 100}},
                                                         {"share/rank3.png", {78, 100}},
                                                     }));
    for (const char* font : {"rockwell_sm", "spicy_rice_100", "spicy_rice_60w"})
      eng::test::writeSyntheticFont(folder, font);
    // The balance font is three times as wide, so ten-digit balances overflow their 215 points.
    const std::string fnt = eng::test::writeSyntheticFont(folder, "rockwell_text");
    std::ifstream in(folder + "rockwell_text.fnt");
    std::stringstream text;
    text << in.rdbuf();
    std::string wide = text.str();
    // Every search string is 12 characters with its trailing space, which keeps a value such as
    // 100 from matching. Searching again from the same place cannot loop, because the replaced
    // text reads 30 and no longer matches.
    for (size_t at = wide.find("xadvance=10 "); at != std::string::npos;
         at = wide.find("xadvance=10 ", at))
      wide.replace(at, 12, "xadvance=" + std::to_string(kAdvanceWide) + " ");
    // The reader is closed before the same file is written again. The temporary writer below
    // closes and flushes at the end of its statement, so the font is complete before anything
    // loads it.
    in.close();
    std::ofstream(folder + "rockwell_text.fnt") << wide;
    (void)fnt;
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    account()->setAccountInfo(parse(kAccountReply));
  }

  static AccountManager* account() { return AccountManager::sharedAccountManager(); }

  // An owner with its menu but no panel: the mix-in's labels and badges are still null, which some
  // tests rely on.
  PanelOwner* makeOwner() {
    PanelOwner* owner = PanelOwner::create();
    scene()->addChild(owner);
    return owner;
  }
  // The owner is passed together with its menuClickCallback, so taps on the panel's buttons end up
  // in its clicks and ignored members.
  PanelOwner* ownerWithPanel() {
    PanelOwner* owner = makeOwner();
    owner->drawTopPanel(owner, owner, eng::menuSelector(&PanelOwner::menuClickCallback));
    return owner;
  }
  // Gives the path below "res/", such as "share/rank1.png". A node that is no sprite, or a sprite
  // without a texture, gives an empty string, so callers can run it over mixed children.
  static std::string picture(eng::Node* node) {
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "";
    const std::string& path = sprite->getTexture()->getPath();
    const size_t res = path.find("res/");
    return res == std::string::npos ? path : path.substr(res + 4);
  }
  // Counts the plays recorded for one file since the audio calls were last cleared; other files
  // and other audio calls do not count.
  int effectsPlayed(const std::string& file) const {
    int n = 0;
    for (const eng::AudioCall& call : audio->calls())
      if (call.op == "playEffect" && call.file == file) ++n;
    return n;
  }
  static void expectPoint(eng::Point p, float x, float y, const std::string& what) {
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
  }

  std::string folder;
  eng::RecordingAudioBackend* audio = nullptr;
};

// The expected values come from kAccountReply and from the picture sizes above. The panel is drawn
// once, with no update after it, so drawing alone has to fill in the texts.
TEST_F(SlotBaseTest, TopPanelLaysOutTheAccountWithItsTagsAndTexts) {
  PanelOwner* owner = ownerWithPanel();
  ASSERT_NE(owner->balanceLabel, nullptr);
  // The panel is reached through its balance label, which also proves that the label hangs on the
  // panel and moves with it.
  eng::Node* panel = owner->balanceLabel->getParent();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getParent(), owner);
  EXPECT_EQ(picture(panel), "panel-top2.png");
  EXPECT_EQ(panel->getZOrder(), 8);
  expectPoint(panel->getAnchorPoint(), 0.5f, 1, "panel anchor");
  // The panel hangs by its top centre: being 1280 wide, x 640 makes it run from 0 to 1280, and its
  // height of 100 takes it from y 734 down to 634.
  expectPoint(panel->getPosition(), 640, 734, "panel");

  // The raw digits stay in balanceText and only the label gets the commas, so the owner can go on
  // working with the plain text.
  EXPECT_EQ(owner->balanceText, "1234567");
  EXPECT_EQ(owner->balanceLabel->getString(), "1,234,567");
  expectPoint(owner->balanceLabel->getAnchorPoint(), 0, 0.5f, "balance anchor");
  expectPoint(owner->balanceLabel->getPosition(), 150, 54, "balance");
  EXPECT_FLOAT_EQ(owner->balanceLabel->getScaleX(), 0.85f);
  EXPECT_FLOAT_EQ(owner->balanceLabel->getScaleY(), 0.85f);

  struct ButtonCase {
    int tag;
    const char* normal;
    float x;
  };
  for (const ButtonCase& b :
       {ButtonCase{130, "btn-buy-d.png", 380}, ButtonCase{100, "btn-back-d.png", 1066}}) {
    auto* item = dynamic_cast<eng::MenuItemImage*>(owner->topMenu->getChildByTag(b.tag));
    ASSERT_NE(item, nullptr) << b.tag;
    expectPoint(item->getAnchorPoint(), 0, 0, b.normal);
    expectPoint(item->getPosition(), b.x, 669, b.normal);
    // Checked first because front() on an empty list is undefined. The first child of the item is
    // its normal picture.
    ASSERT_FALSE(item->getChildren().empty());
    EXPECT_EQ(picture(item->getChildren().front()), b.normal);
  }

  // Background, bar and mask, in that order, at (600, ph - 10).
  std::vector<std::string> bar;
  for (eng::Node* child : panel->getChildren()) {
    const std::string name = picture(child);
    // Searching backwards from position 0 tests the start of the name and nothing else. Labels and
    // other nodes give an empty name and are skipped.
    if (name.rfind("level-bar", 0) != 0) continue;
    bar.push_back(name);
    expectPoint(child->getAnchorPoint(), 0, 1, name);
    expectPoint(child->getPosition(), 600, kPanelH - 10, name);
    EXPECT_FLOAT_EQ(child->getScaleY(), 0.8f) << name;
  }
  EXPECT_EQ(bar,
            (std::vector<std::string>{"level-bar-bg.png", "level-bar.png", "level-bar-mask2.png"}));
  ASSERT_NE(owner->levelBar, nullptr);
  EXPECT_EQ(picture(owner->levelBar), "level-bar.png");
  // The bar shows the share of the current level that is done: (31000 - 30000) / (42000 - 30000) =
  // 1000 / 12000, about 0.083. Horizontal scale does this, so the bar keeps its height.
  EXPECT_FLOAT_EQ(owner->levelBar->getScaleX(), 1000.0f / 12000.0f);

  ASSERT_NE(owner->levelLabel, nullptr);
  EXPECT_EQ(owner->levelLabel->getString(), "9");
  expectPoint(owner->levelLabel->getAnchorPoint(), 1, 0.5f, "level anchor");
  expectPoint(owner->levelLabel->getPosition(), 600, kPanelH / 2 + 5, "level");
  ASSERT_NE(owner->expLabel, nullptr);
  // The text shows the total experience and the next level's threshold, not the amounts within the
  // level that the bar uses.
  EXPECT_EQ(owner->expLabel->getString(), "31000 / 42000");
  expectPoint(owner->expLabel->getPosition(), 790, kPanelH / 2 + 4, "experience");
  EXPECT_FLOAT_EQ(owner->expLabel->getScale(), 0.6f);

  ASSERT_NE(owner->xpBoosterNode, nullptr);
  EXPECT_EQ(owner->xpBoosterNode->getParent(), panel);
  EXPECT_EQ(owner->xpBoosterNode->getZOrder(), 8);
  expectPoint(owner->xpBoosterNode->getPosition(), 1005, kPanelH - 65, "XP booster");
  // The badge is built together with the panel but stays hidden until showXPBooster is called with
  // true.
  EXPECT_FALSE(owner->xpBoosterNode->isVisible());

  h().tapNode(owner->topMenu->getChildByTag(130));
  h().tapNode(owner->topMenu->getChildByTag(100));
  EXPECT_EQ(owner->clicks, (std::vector<int>{130, 100}));
}

// The account is changed in two separate steps, and the second reply has a level but no balance.
// The balance from the first step must therefore survive it.
TEST_F(SlotBaseTest, PanelFollowsTheAccountAndKeepsWhatARepliesLeavesOut) {
  PanelOwner* owner = ownerWithPanel();
  account()->updateAccountBalance("987654321");
  account()->setAccountInfo(
      parse(R"({"level":{"level":"10","exp":"45000","exp_begin":"42000","exp_next":"54000"}})"));
  // Copies the account into the labels and the bar; the panel built earlier is reused, not drawn
  // again.
  owner->updateTopPanel();
  EXPECT_EQ(owner->balanceText, "987654321");
  EXPECT_EQ(owner->balanceLabel->getString(), "987,654,321");
  EXPECT_EQ(owner->levelLabel->getString(), "10");
  EXPECT_EQ(owner->expLabel->getString(), "45000 / 54000");
  // (45000 - 42000) / (54000 - 42000) = 3000 / 12000 = 0.25.
  EXPECT_FLOAT_EQ(owner->levelBar->getScaleX(), 0.25f);

  // Malformed replies change nothing the panel shows.
  for (const char* reply :
       {R"({"balance":"12abc"})", R"({"balance":["1"]})", "not json", R"({"level":"11"})", "[]"}) {
    // The bad replies pile up on the same account, and each pass expects the same values: digits
    // mixed with letters, a list as balance, text that is no JSON, a level that is no object, and
    // a list as the whole reply.
    account()->setAccountInfo(parse(reply));
    // An empty balance is ignored as well, so the last good one stays.
    account()->updateAccountBalance("");
    owner->updateTopPanel();
    EXPECT_EQ(owner->balanceLabel->getString(), "987,654,321") << reply;
    EXPECT_EQ(owner->levelLabel->getString(), "10") << reply;
    EXPECT_FLOAT_EQ(owner->levelBar->getScaleX(), 0.25f) << reply;
  }

  // The owner's own shown balance (a bet taken off before the reply) goes through updateBalance.
  owner->balanceText = "-1500";
  // Shows the text the owner has set without fetching the account's balance again, which would
  // overwrite it. The minus sign is not counted as a digit when the commas are placed.
  owner->updateBalance();
  EXPECT_EQ(owner->balanceLabel->getString(), "-1,500");
}

// All cases run on one label, so a squeeze worked out from an already squeezed width would show up
// as a wrong scale in the second or fourth case.
TEST_F(SlotBaseTest, LongBalancesAreSqueezedToTheirRoomEveryTime) {
  PanelOwner* owner = ownerWithPanel();
  struct Case {
    const char* balance;
    int glyphs;  // grouped characters
    bool squeezed;
  };
  // In this order: first squeeze, a longer one after a squeeze, back to nine digits, and a
  // ten-digit negative balance that still fits.
  const std::vector<Case> cases = {
      {"1234567890", 13, true},
      {"123456789012", 15, true},
      {"123456789", 11, false},
      {"1234567890", 13, true},
  };
  for (const Case& c : cases) {
    owner->balanceText = c.balance;
    owner->updateBalance();
    // Width before scaling, commas included: "1,234,567,890" has 13 glyphs of 30 points, so 390.
    const float natural = static_cast<float>(c.glyphs * kAdvanceWide);
    // For those 390 points the normal width is 0.85 * 390 = 331.5. Scaling that down to 215 gives
    // 0.85 * 215 / 331.5, about 0.551, and 390 * 0.551 is 215 again.
    const float expected = c.squeezed ? 0.85f * 215 / (0.85f * natural) : 0.85f;
    EXPECT_NEAR(owner->balanceLabel->getScaleX(), expected, 1e-5) << c.balance;
    // The squeeze is horizontal only, so the digits keep their height.
    EXPECT_FLOAT_EQ(owner->balanceLabel->getScaleY(), 0.85f) << c.balance;
    if (c.squeezed) {
      EXPECT_NEAR(owner->balanceLabel->boundingBox().size.width, 215, 0.01) << c.balance;
    } else {
      // Nine digits are never squeezed, however wide they are drawn (11 glyphs: 280.5 points).
      EXPECT_FLOAT_EQ(owner->balanceLabel->boundingBox().size.width, 280.5f) << c.balance;
    }
  }
}

// Groups are counted from the right, so three digits get no comma and six digits get one. A minus
// sign never gets a comma behind it: "-123456" becomes "-123,456". The suffix is added even when
// the number text is empty.
TEST_F(SlotBaseTest, CommaGroupingWithSuffix) {
  struct Case {
    std::string text;
    std::string suffix;
    std::string grouped;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"", " coins", " coins"},
      {"123", "", "123"},
      {"1234", "", "1,234"},
      {"123456", "", "123,456"},
      {"1234567", "", "1,234,567"},
      {"-123456", "", "-123,456"},
      {"1000", " coins", "1,000 coins"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCSlotBase::formatNumberWithComma(c.text, c.suffix), c.grouped) << c.text;
  EXPECT_EQ(CCSlotBase::formatNumberWithComma(int64_t{2500000000}, ""), "2,500,000,000");
  // The smallest 64-bit value has no positive counterpart in its type, so an implementation that
  // simply negates it would overflow. The check pins all 19 digits.
  EXPECT_EQ(CCSlotBase::formatNumberWithComma(INT64_MIN, "!"), "-9,223,372,036,854,775,808!");
}

TEST_F(SlotBaseTest, LoadingOverlayIsShownOnceAndOwnersIgnoreClicksUnderIt) {
  PanelOwner* owner = ownerWithPanel();
  int under = 0;
  // This button lies under the overlay and counts its touches, which shows later whether the
  // overlay lets them through.
  eng::test::addTestButton(owner, 100, 80, 0, [&under](eng::Ref*) { ++under; });
  EXPECT_FALSE(CCSlotBase::isLoading(owner));

  CCSlotBase::showLoading(owner);
  eng::Node* overlay = owner->getChildByTag(4001);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->getZOrder(), 1000);
  auto* plain = dynamic_cast<eng::Layer*>(overlay);
  ASSERT_NE(plain, nullptr);
  // With touch disabled the overlay blocks nothing by itself. Keeping clicks out is the job of the
  // owner's isLoading check.
  EXPECT_FALSE(plain->isTouchEnabled());
  ASSERT_EQ(overlay->getChildrenCount(), 2u);
  // The wheel is the first child and the text the second, so the text is drawn over the wheel.
  eng::Node* wheel = overlay->getChildren()[0];
  EXPECT_EQ(picture(wheel), "loading_wheel.png");
  expectPoint(wheel->getPosition(), 100, 80, "wheel");
  auto* text = dynamic_cast<eng::BitmapFontLabel*>(overlay->getChildren()[1]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), "Loading...");
  EXPECT_FLOAT_EQ(text->getScale(), 0.8f);
  expectPoint(text->getPosition(), 100, 80, "loading text");
  // A quarter of a second turns the wheel by 90 degrees, which makes one full turn a second.
  h().advance(0.25f);
  EXPECT_NEAR(wheel->getRotation(), 90, 0.01);

  // The owner's buttons are ignored while it loads; what lies under the overlay still gets its
  // touch.
  h().tapNode(owner->topMenu->getChildByTag(130));
  // The tap did reach the callback and was turned away there: ignored went up while clicks stayed
  // empty.
  EXPECT_EQ(owner->ignored, 1);
  EXPECT_TRUE(owner->clicks.empty());
  h().tap(eng::Point{100, 80});
  EXPECT_EQ(under, 1);

  // A second show while it is up adds nothing, so the one hide that follows clears it.
  CCSlotBase::showLoading(owner);
  // The whole tree is searched, so a second overlay would be found wherever it was attached.
  EXPECT_EQ(eng::test::findAll(owner, [](eng::Node* n) { return n->getTag() == 4001; }).size(), 1u);
  CCSlotBase::hideLoading(owner);
  EXPECT_FALSE(CCSlotBase::isLoading(owner));
  CCSlotBase::hideLoading(owner);  // one hide too many changes nothing
  EXPECT_FALSE(CCSlotBase::isLoading(owner));
  // The same tap as before the hide now counts as a click, so nothing of the loading state is left
  // behind.
  h().tapNode(owner->topMenu->getChildByTag(130));
  EXPECT_EQ(owner->clicks, (std::vector<int>{130}));
}

// The XP badge comes with the panel, while the win badge is attached to a node the caller
// supplies, here a bare one standing in for a bottom bar.
TEST_F(SlotBaseTest, BoosterBadgesShowTheirPercentAndPulse) {
  PanelOwner* owner = ownerWithPanel();
  eng::Node* bottom = eng::Node::create();
  owner->addChild(bottom);
  owner->drawWinBooster(bottom);
  ASSERT_NE(owner->winBoosterNode, nullptr);
  EXPECT_EQ(owner->winBoosterNode->getParent(), bottom);
  EXPECT_EQ(owner->winBoosterNode->getZOrder(), 9);
  expectPoint(owner->winBoosterNode->getPosition(), 1010, 15, "win booster");
  EXPECT_FALSE(owner->winBoosterNode->isVisible());

  // Holds the node, the label and the show method of one badge, so that both badges go through the
  // same checks; the method is called through its member pointer.
  struct Badge {
    eng::Node* node;
    eng::BitmapFontLabel* label;
    void (CCSlotBase::*show)(bool, const std::string&);
  };
  for (const Badge& b :
       {Badge{owner->xpBoosterNode, owner->xpBoosterLabel, &CCSlotBase::showXPBooster},
        Badge{owner->winBoosterNode, owner->winBoosterLabel, &CCSlotBase::showWinBooster}}) {
    ASSERT_NE(b.label, nullptr);
    EXPECT_EQ(b.label->getParent(), b.node);
    EXPECT_EQ(b.label->getZOrder(), 8);
    expectPoint(b.label->getPosition(), 0, 17, "booster label");
    EXPECT_FLOAT_EQ(b.label->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(b.label->getScaleY(), 0.6f);
    (owner->*b.show)(true, "50");
    EXPECT_TRUE(b.node->isVisible());
    EXPECT_EQ(b.label->getString(), "+50%");
    (owner->*b.show)(false, "70");
    EXPECT_FALSE(b.node->isVisible());
    // Hiding with "70" leaves "+50%" in place: the text is set only when the badge is shown.
    EXPECT_EQ(b.label->getString(), "+50%");
  }

  // The flame grows over 0.5 s, rests 0.15 s and shrinks back, for ever.
  (owner->*(&CCSlotBase::showXPBooster))(true, "25");
  eng::Node* fire = owner->xpBoosterNode->getChildren().front();
  EXPECT_EQ(picture(fire), "fire.png");
  expectPoint(fire->getAnchorPoint(), 0.5f, 0, "fire anchor");
  EXPECT_EQ(fire->getZOrder(), 8);
  // At the end of the growth the flame is narrower and taller, 0.85 by 1.1, starting from 1 by 1.
  h().advance(0.5f);
  EXPECT_NEAR(fire->getScaleX(), 0.85f, 1e-4);
  EXPECT_NEAR(fire->getScaleY(), 1.1f, 1e-4);
  // Now 0.625 s into the cycle, which is inside the rest between 0.5 and 0.65 s, so the scale must
  // not have moved.
  h().advance(0.125f);
  EXPECT_NEAR(fire->getScaleX(), 0.85f, 1e-4);
  // The total is 1.15625 s and one cycle lasts 0.5 + 0.15 + 0.5 = 1.15 s. The flame is back near
  // its natural size, and the tolerance covers the little it has already grown again.
  h().advance(0.53125f);  // 1/160 s into the next grow
  EXPECT_NEAR(fire->getScaleX(), 1, 3e-3);
  EXPECT_NEAR(fire->getScaleY(), 1, 3e-3);
  // The badge has been shown twice by now and the flame still runs a single action, so repeated
  // shows do not stack pulses.
  EXPECT_EQ(fire->numberOfRunningActions(), 1u);
}

// Without a panel the labels and badges are null, and each of these calls has to cope with that.
// updateTopPanel still takes the balance text from the account, so balanceText is filled although
// nothing displays it.
TEST_F(SlotBaseTest, BadgesThatWereNeverBuiltIgnoreShows) {
  PanelOwner* owner = makeOwner();
  owner->showXPBooster(true, "50");
  owner->showWinBooster(true, "50");
  owner->updateBalance();
  owner->updateTopPanel();
  EXPECT_EQ(owner->xpBoosterNode, nullptr);
  EXPECT_EQ(owner->winBoosterNode, nullptr);
  EXPECT_EQ(owner->balanceText, "1234567");
  EXPECT_EQ(owner->getChildrenCount(), 1u);  // its menu only
}

// Follows the popup through its stages: a wait of half a second, a count of about one second with
// the coin sound, and then the close button. Times are multiples of 1/64 s, chosen just before and
// just after each change.
TEST_F(SlotBaseTest, CoinsRewardedPopupCountsTheAmountThenOffersItsClose) {
  PanelOwner* owner = ownerWithPanel();
  owner->showCoinsRewardedPopup(owner, "coins_frame_text2.png", 1000);
  auto* popup = dynamic_cast<CCLayerEx*>(owner->getChildByTag(1009));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getZOrder(), 10);
  // Lower than the top menu's -10, so the popup is offered a touch first.
  EXPECT_EQ(popup->getTouchPriority(), -100);
  EXPECT_EQ(popup->getColor().r, 80);
  EXPECT_EQ(popup->getOpacity(), 0);
  // Centred across the 1280-point screen: (1280 - 1117) / 2 = 81.5.
  expectPoint(popup->getPosition(), (1280 - 1117) / 2.0f, 160, "popup");
  EXPECT_FLOAT_EQ(popup->getContentSize().width, 1117);
  EXPECT_FLOAT_EQ(popup->getContentSize().height, 385);
  ASSERT_NE(popup->getBorderFrame(), nullptr);
  eng::Node* close = popup->getMenu()->getChildByTag(20001);
  ASSERT_NE(close, nullptr);
  // The button exists from the start and is merely hidden, so the popup cannot be closed before
  // the count is done.
  EXPECT_FALSE(close->isVisible());

  std::vector<std::string> pictures;
  CCRunningLabelBMFont* count = nullptr;
  for (eng::Node* child : popup->getChildren()) {
    // The count label is no sprite, so it is picked up by type, while the pictures are collected
    // by name in the order they were added.
    if (auto* label = dynamic_cast<CCRunningLabelBMFont*>(child)) count = label;
    const std::string name = picture(child);
    if (name == "coins_frame_paggie.png")
      expectPoint(child->getPosition(), 1117 / 2.0f + 10, 385 / 2.0f + 172, name);
    if (name == "coins_frame_text2.png")
      expectPoint(child->getPosition(), 1117 / 2.0f, 385 / 2.0f + 59, name);
    if (!name.empty()) pictures.push_back(name);
  }
  EXPECT_EQ(pictures,
            (std::vector<std::string>{"coins_frame_paggie.png", "coins_frame_text2.png"}));
  ASSERT_NE(count, nullptr);
  expectPoint(count->getPosition(), 1117 / 2.0f, 110, "count");
  EXPECT_FLOAT_EQ(count->getScaleX(), 1.2f);
  EXPECT_FLOAT_EQ(count->getScaleY(), 1.25f);
  EXPECT_EQ(count->getString(), "");

  // 30 frames, just short of the half second: no counting and no sound yet.
  h().advance(0.46875f);
  EXPECT_FALSE(count->isRunning());
  EXPECT_EQ(effectsPlayed("sfx/coins.mp3"), 0);
  // Three more frames make 0.515625 s, past the wait. The sound starts together with the count and
  // plays once.
  h().advance(0.046875f);
  EXPECT_TRUE(count->isRunning());
  EXPECT_EQ(effectsPlayed("sfx/coins.mp3"), 1);
  // 1.453125 s in all, still within the count, so the close button has to stay hidden.
  h().advance(0.9375f);
  EXPECT_FALSE(close->isVisible());
  h().advance(0.0625f);
  // The label ends on the exact amount, grouped, with a trailing space that belongs to its text.
  EXPECT_EQ(count->getString(), "1,000 ");
  EXPECT_TRUE(close->isVisible());

  // The popup takes every touch: the panel's buttons under it get none.
  h().tapNode(owner->topMenu->getChildByTag(130));
  EXPECT_TRUE(owner->clicks.empty());
  // Closing removes the popup from its owner, not just from view.
  h().tapNode(close);
  EXPECT_EQ(owner->getChildByTag(1009), nullptr);
}

// Zero and a negative amount both skip the count: there is no running label and no coin sound, and
// the close button appears after the wait alone. The missing picture must not get in the way of
// this.
TEST_F(SlotBaseTest, CoinsRewardedPopupWithoutAmountOnlyWaitsHalfASecond) {
  for (int64_t amount : {int64_t{0}, int64_t{-500}}) {
    PanelOwner* owner = makeOwner();
    owner->showCoinsRewardedPopup(owner, "coins_frame_text3.png",
                                  amount);  // a picture that is missing
    auto* popup = dynamic_cast<CCLayerEx*>(owner->getChildByTag(1009));
    ASSERT_NE(popup, nullptr) << amount;
    EXPECT_TRUE(eng::test::findAllOfType<CCRunningLabelBMFont>(popup).empty()) << amount;
    eng::Node* close = popup->getMenu()->getChildByTag(20001);
    ASSERT_NE(close, nullptr);
    // 31 frames are just under half a second, and the two frames added below take the time just
    // past it.
    h().advance(0.484375f);
    EXPECT_FALSE(close->isVisible()) << amount;
    h().advance(0.03125f);
    EXPECT_TRUE(close->isVisible()) << amount;
    EXPECT_EQ(effectsPlayed("sfx/coins.mp3"), 0) << amount;
    // The owner goes, and its popup with it, before the next amount is tried, so the second pass
    // does not run beside the first one's popup.
    owner->removeFromParent();
  }
}

TEST_F(SlotBaseTest, RankBadgeShowsTheMedalOrTheNumberedOne) {
  struct Case {
    const char* rank;
    const char* picture;  // "" for no badge
    const char* number;   // the label on the numbered medal, "" for none
  };
  // Ranks 1 to 3 have medals of their own, and from 4 up the shared picture carries the number.
  // Empty, zero, negative and non-numeric ranks give no badge and no sound.
  const std::vector<Case> cases = {
      {"12", "share/rank100.png", "12"},
      {"4", "share/rank100.png", "4"},
      {"3", "share/rank3.png", ""},
      {"2", "share/rank2.png", ""},
      {"1", "share/rank1.png", ""},
      {"", "", ""},
      {"0", "", ""},
      {"abc", "", ""},
      {"-3", "", ""},
  };
  for (const Case& c : cases) {
    // Run with two z values to show that the caller's z reaches both the badge and the number on
    // it.
    for (int z : {0, 7}) {
      SCOPED_TRACE(std::string("rank \"") + c.rank + "\" z " + std::to_string(z));
      eng::Node* parent = eng::Node::create();
      scene()->addChild(parent);
      // Cleared for each case, so the count of 1 or 0 belongs to this badge alone.
      audio->clearCalls();
      CCSlotBase::popBonusRank(c.rank, parent, eng::Point{300, 200}, z);
      if (*c.picture == 0) {
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        EXPECT_EQ(effectsPlayed("sfx/bump.mp3"), 0);
        continue;
      }
      ASSERT_EQ(parent->getChildrenCount(), 1u);
      eng::Node* badge = parent->getChildren().front();
      EXPECT_EQ(picture(badge), c.picture);
      // No frame has been stepped since the call, so this is the scale the badge starts with.
      EXPECT_FLOAT_EQ(badge->getScale(), 2);
      expectPoint(badge->getPosition(), 300, 200, "badge");
      EXPECT_EQ(badge->getZOrder(), z);
      EXPECT_EQ(effectsPlayed("sfx/bump.mp3"), 1);
      if (*c.number == 0) {
        EXPECT_EQ(badge->getChildrenCount(), 0u);
        continue;
      }
      ASSERT_EQ(badge->getChildrenCount(), 1u);
      auto* label = dynamic_cast<eng::BitmapFontLabel*>(badge->getChildren().front());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->getString(), c.number);
      // x 39 is the middle of the 78-point medal picture.
      expectPoint(label->getPosition(), 39, 67, "rank number");
      EXPECT_FLOAT_EQ(label->getScaleX(), 0.35f);
      EXPECT_FLOAT_EQ(label->getScaleY(), 0.5f);
      EXPECT_EQ(label->getZOrder(), z);
    }
  }
}

// Records what the share popup is made with and makes a plain modal layer in its place.
struct SharePopupProbe {
  // One entry per request for a popup, holding the connected flag it was given; the size therefore
  // also tells how often a popup was asked for.
  std::vector<bool> connected;
  bool fail = false;
  // The registered function keeps a pointer to this probe, so the probe has to outlive the last
  // share that can reach it. Tests hold it as a local for that reason.
  void install() {
    SceneRegistry::sharedSceneRegistry()->set<eng::Node*, eng::Color4B, int, bool>(
        scene_names::kSharePopup,
        [this](eng::Node* parent, eng::Color4B color, int priority, bool facebook) -> eng::Node* {
          EXPECT_EQ(color.r, 30);
          EXPECT_EQ(color.a, 200);
          EXPECT_EQ(priority, -100);
          connected.push_back(facebook);
          if (fail) return nullptr;
          CCLayerEx* popup = CCLayerEx::create(parent, color, priority);
          popup->setTag(777);
          return popup;
        });
  }
};

// Walks through the cases in turn: no node, a win too small to picture, no picture held, a picture
// without a Facebook login, and a picture with one.
TEST_F(SlotBaseTest, MomentSnapshotHandsTheShareManagerItsRecord) {
  SharePopupProbe probe;
  probe.install();
  ShareManager* share = ShareManager::sharedShareManager();

  // No snapshot node yet: nothing is taken or shared.
  PanelOwner* owner = makeOwner();
  // Undoes what the owner's init set. A picture is held on the next line, so the missing node is
  // the one thing that can stop the share.
  owner->setNode(nullptr);
  share->lastCapture = eng::Sprite::create("fire.png");
  owner->momentTakeSnapShot(100, 5000, "4", "7", "b123", "Bonus");
  owner->momentShare();
  EXPECT_EQ(share->captureInfo->fileName, "");
  EXPECT_TRUE(probe.connected.empty());

  std::tm when{};
  // tm counts years from 1900 and months from 0, so these fields mean 5 March 2024, 06:07:08,
  // which is the stamp expected in the file name.
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 6;
  when.tm_min = 7;
  when.tm_sec = 8;
  // Lets mktime work out daylight saving by itself, so the local time stays 06:07:08 in whatever
  // zone the test runs.
  when.tm_isdst = -1;
  eng::DeviceClock::setForTests(std::mktime(&when));
  owner->setNode(owner);
  // Three times the bet is too small to picture, but the manager keeps the description.
  owner->momentTakeSnapShot(int64_t{3000000000}, int64_t{9000000000}, "4", "7", "b123", "Bonus");
  const CaptureInfoObject& r = *share->captureInfo;
  EXPECT_EQ(r.fileName, "Dovrelline_20240305_060708.jpg");
  // Both amounts are beyond the 32-bit range, so a narrower type anywhere on the way would change
  // them.
  EXPECT_EQ(r.bet, 3000000000);
  EXPECT_EQ(r.win, 9000000000);
  EXPECT_EQ(r.rank, "4");
  EXPECT_EQ(r.gameRoomId, "7");
  EXPECT_EQ(r.gameId, "b123");
  EXPECT_EQ(r.title, "Bonus");
  // The avatar is not among the arguments; it is taken from the account filled in SetUp.
  EXPECT_EQ(r.avatar, "1,3-2,5,2-4,1");
  // The picture set earlier is gone, so an old picture cannot be shared under the new description.
  EXPECT_FALSE(share->lastCapture);

  owner->momentShare();  // no picture held
  EXPECT_TRUE(probe.connected.empty());
  EXPECT_EQ(owner->getChildByTag(777), nullptr);

  share->lastCapture = eng::Sprite::create("fire.png");
  owner->momentShare();
  eng::Node* popup = owner->getChildByTag(777);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getZOrder(), 100);
  // With both the id and the token stored, the next share reports a connected account. The first
  // share ran without them, hence false and then true.
  eng::KeyValueStore::shared()->setString("fbId", "f1");
  eng::KeyValueStore::shared()->setString("fbToken", "t1");
  owner->momentShare();
  EXPECT_EQ(probe.connected, (std::vector<bool>{false, true}));
}

// First no popup is registered, then one is registered but returns null. In both cases a picture
// is held, so the share gets as far as asking for the popup, and the owner keeps its menu as its
// single child.
TEST_F(SlotBaseTest, ShareWithoutItsPopupDoesNothing) {
  PanelOwner* owner = makeOwner();
  ShareManager::sharedShareManager()->lastCapture = eng::Sprite::create("fire.png");
  owner->momentShare();
  EXPECT_TRUE(logs->contains("SceneRegistry: no SharePopup (nothing is registered)"));
  EXPECT_EQ(owner->getChildrenCount(), 1u);

  // A share popup that cannot be made leaves the screen as it was.
  SharePopupProbe probe;
  probe.fail = true;
  probe.install();
  owner->momentShare();
  EXPECT_EQ(probe.connected.size(), 1u);
  EXPECT_TRUE(logs->contains("share popup could not be made"));
  EXPECT_EQ(owner->getChildrenCount(), 1u);

  // A test reset forgets the stand-in.
  eng::resetAllForTests();
  // The registry is emptied by the reset, so a function pointing at this test's probe does not
  // stay behind for a later test.
  EXPECT_FALSE(SceneRegistry::sharedSceneRegistry()->has(scene_names::kSharePopup));
}

TEST_F(SlotBaseTest, MissingPicturesAndFontsNeverCrash) {
  // The files from SetUp still exist, but lookups now go to a folder that was never created. The
  // cache is purged as well, so paths found earlier are not used again.
  eng::FileUtils::shared()->setResourceRoot(h().writableDir() + "nothing-here/");
  eng::FileUtils::shared()->purgeCache();
  PanelOwner* owner = makeOwner();
  owner->drawTopPanel(owner, owner, eng::menuSelector(&PanelOwner::menuClickCallback));
  owner->drawWinBooster(owner);
  owner->updateTopPanel();
  owner->showXPBooster(true, "50");
  owner->showWinBooster(true, "50");
  // The balance text comes from the account and not from a picture, so it is filled even though
  // the level bar and the buttons could not be made.
  EXPECT_EQ(owner->balanceText, "1234567");
  EXPECT_EQ(owner->levelBar, nullptr);
  EXPECT_TRUE(owner->topMenu->getChildren().empty());
  CCSlotBase::showLoading(owner);
  // The overlay node is made even when its wheel and font are missing, so the loading state and
  // its hide still work.
  EXPECT_TRUE(CCSlotBase::isLoading(owner));
  CCSlotBase::hideLoading(owner);
  owner->showCoinsRewardedPopup(owner, "coins_frame_text2.png", 1000);
  ASSERT_NE(owner->getChildByTag(1009), nullptr);
  CCSlotBase::popBonusRank("2", owner, eng::Point{0, 0}, 0);
  CCSlotBase::popBonusRank("40", owner, eng::Point{0, 0}, 0);
  // Without a medal picture there is no badge, and the sound goes with the badge, so nothing is
  // played.
  EXPECT_EQ(effectsPlayed("sfx/bump.mp3"), 0);
  // Two seconds take the popup past its wait and its count, so the delayed steps also run with
  // their parts missing.
  h().advance(2);
  EXPECT_FALSE(logs->lines().empty());

  // Nothing to build on: each call does nothing.
  CCSlotBase::showLoading(nullptr);
  CCSlotBase::hideLoading(nullptr);
  EXPECT_FALSE(CCSlotBase::isLoading(nullptr));
  CCSlotBase::popBonusRank("2", nullptr, eng::Point{0, 0}, 0);
  owner->drawTopPanel(nullptr, nullptr, nullptr);
  owner->drawWinBooster(nullptr);
  owner->showCoinsRewardedPopup(nullptr, "coins_frame_text2.png", 10);
}

#ifdef MARQ_TEST_ASSET_DIR
TEST_F(SlotBaseTest, GeneratedAssetsBuildEveryPart) {
  // Replaces the folder of generated test pictures. Both caches are purged after it because the
  // two sets share file names, and a cached path or font would hide the change.
  eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
  eng::FileUtils::shared()->purgeCache();
  eng::BitmapFont::purgeCache();
  // Cleared before anything is built, because the test's main check is that the log is still empty
  // after all parts are made.
  logs->clear();
  PanelOwner* owner = ownerWithPanel();
  owner->drawWinBooster(owner);
  CCSlotBase::showLoading(owner);
  owner->showCoinsRewardedPopup(owner, "coins_frame_text2.png", 250000);
  for (const char* rank : {"1", "2", "3", "57"})
    CCSlotBase::popBonusRank(rank, owner, eng::Point{640, 360}, 0);
  // Enough time for the popup's half-second wait and its count, so the label has reached its final
  // text by the check below.
  h().advance(2);
  // The streamed front() is evaluated only if the check fails, and then there is at least one line
  // to show.
  EXPECT_TRUE(logs->lines().empty()) << logs->lines().front();
  EXPECT_NE(owner->levelBar, nullptr);
  EXPECT_NE(owner->levelLabel, nullptr);
  EXPECT_NE(owner->expLabel, nullptr);
  EXPECT_NE(owner->xpBoosterLabel, nullptr);
  EXPECT_NE(owner->winBoosterLabel, nullptr);
  EXPECT_EQ(owner->balanceLabel->getString(), "1,234,567");
  EXPECT_NE(owner->topMenu->getChildByTag(130), nullptr);
  EXPECT_NE(owner->topMenu->getChildByTag(100), nullptr);
  EXPECT_EQ(eng::test::findAllOfType<CCRunningLabelBMFont>(owner).front()->getString(), "250,000 ");

  // A big win is pictured into its file and can then be shared.
  SharePopupProbe probe;
  probe.install();
  // A win of 50 times the bet is large enough to be pictured, unlike the threefold win in the
  // earlier test. The share that follows relies on the picture this leaves in lastCapture.
  owner->momentTakeSnapShot(100, 5000, "57", "7", "b1", "Bonus");
  ShareManager* share = ShareManager::sharedShareManager();
  ASSERT_TRUE(share->lastCapture);
  EXPECT_TRUE(
      eng::FileUtils::shared()->isFileExist(h().writableDir() + share->captureInfo->fileName));
  owner->momentShare();
  EXPECT_NE(owner->getChildByTag(777), nullptr);
  // No Facebook id or token is stored in this test, so the popup is asked for once, with false.
  EXPECT_EQ(probe.connected, (std::vector<bool>{false}));
}
#endif

}  // namespace

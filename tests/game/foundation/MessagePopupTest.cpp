// The error and data-error popups: sizes fitted to the message, places, tags, the Back To Lobby
// notification, and closing only the popup that was pressed. The synthetic font advances every
// glyph by 10 points and has lines 16 points high.
#include <gtest/gtest.h>

#include "FoundationAssets.h"
#include "Harness.h"
#include "InputHarness.h"
#include "foundation/CCLayerEx.h"
#include "foundation/MessagePopup.h"
#include "render/BitmapFontLabel.h"

namespace {

using eng::test::FoundationAssetSizes;

// Newlines go between the rows and not after the last, so lines(2, 3) is "aaa\naaa". With the
// synthetic font, lines(5, 20) measures 200 by 80 points.
std::string lines(int count, int length) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "\n" : "") + std::string(length, 'a');
  return text;
}

// Looks at direct children only, so the label inside the Back To Lobby button is not mistaken for
// the message. Gives null when the popup has no label of its own.
eng::BitmapFontLabel* messageLabel(CCLayerEx* popup) {
  for (eng::Node* child : popup->getChildren()) {
    if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child)) return label;
  }
  return nullptr;
}

// Builds scene, screen, middle, deep, one inside the other, and collects the text of each
// "critical_error" notification in posted. Tests hand deep to the popups to see that they climb to
// the screen.
class MessagePopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The popups draw with these pictures and fonts, so they must be on disk before the first
    // popup is made.
    ASSERT_TRUE(eng::test::writeFoundationAssets(h().writableDir() + "res/"));
    screen = eng::Layer::create();
    scene()->addChild(screen);
    deep = eng::Node::create();
    eng::Node* middle = eng::Node::create();
    middle->addChild(deep);
    screen->addChild(middle);
    eng::NotificationCenter::shared()->addObserver(
        screen, [this](eng::Ref* o) { posted.push_back(eng::notifyText(o)); }, "critical_error");
    h().stepFrame();
  }
  eng::Layer* screen = nullptr;
  eng::Node* deep = nullptr;
  std::vector<std::string> posted;
};

TEST_F(MessagePopupTest, TheTopMostContextIsTheChildOfTheSceneThatHoldsTheNode) {
  EXPECT_EQ(MessagePopup::getTopMostContext(nullptr), nullptr);
  // This node has no parent to hold it, so the RefPtr keeps it alive; without a scene above it,
  // the node is its own top-most context.
  eng::RefPtr<eng::Node> loose(eng::Node::create());
  EXPECT_EQ(MessagePopup::getTopMostContext(loose.get()), loose.get());
  EXPECT_EQ(MessagePopup::getTopMostContext(scene()), scene());
  EXPECT_EQ(MessagePopup::getTopMostContext(screen), screen);
  EXPECT_EQ(MessagePopup::getTopMostContext(deep), screen);
}

// size is the expected content size of the popup without its border; withReturn picks the
// data-error popup with the lobby button over the plain one with a close button.
struct SizeCase {
  const char* what;
  std::string message;
  bool withReturn;
  eng::Size size;
  float labelScale;
};

TEST_F(MessagePopupTest, ThePopupShrinksToItsMessageWithinItsLimits) {
  const SizeCase cases[] = {
      {"one short line", lines(1, 10), false, {640, 180}, 1},
      {"one short line, data error", lines(1, 10), true, {640, 180}, 1},
      {"a line wider than 560", lines(1, 60), false, {680, 180}, 1},
      {"five lines", lines(5, 20), false, {640, 200}, 1},
      {"five lines, data error", lines(5, 20), true, {640, 240}, 1},
      {"thirty lines, data error", lines(30, 20), true, {640, 640}, 1},
      {"forty lines keep the full height", lines(40, 20), false, {640, 680}, 1},
      {"a line wider than 1020 is scaled down", lines(1, 110), false, {1100, 180}, 1020.0f / 1100},
  };
  MessagePopup* mp = MessagePopup::sharedMessagePopup();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCLayerEx* popup = c.withReturn
                           ? mp->showErrorMessagePopupWithReturn(deep, "slot.spin", c.message)
                           : mp->showErrorMessagePopup(deep, c.message);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getContentSize(), c.size);
    // The popup is centred on a 1280 by 720 screen; one of 640 by 180 sits at (320, 270).
    EXPECT_EQ(popup->getPosition(),
              (eng::Point{(1280 - c.size.width) / 2, (720 - c.size.height) / 2}));
    EXPECT_EQ(popup->getParent(), screen) << "on the top-most context of the node";
    EXPECT_EQ(popup->getZOrder(), 100);
    EXPECT_EQ(popup->getTag(), 1009);
    EXPECT_EQ(popup->getTouchPriority(), -100);
    EXPECT_EQ(popup->getColor(), (eng::Color3B{80, 80, 80}));
    EXPECT_EQ(popup->getOpacity(), 230);
    eng::BitmapFontLabel* label = messageLabel(popup);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), c.message);
    EXPECT_EQ(label->getAnchorPoint(), (eng::Point{0, 1}));
    // The label is anchored at its top left corner, so this puts the text 40 points in from the
    // left and upper edges whatever its size.
    EXPECT_EQ(label->getPosition(), (eng::Point{40, c.size.height - 40}));
    EXPECT_FLOAT_EQ(label->getScaleX(), c.labelScale);
    ASSERT_NE(popup->getBorderFrame(), nullptr);
    // The border is 14 points wider and higher than the popup it frames.
    EXPECT_EQ(popup->getBorderFrame()->getPreferredSize(),
              (eng::Size{c.size.width + 14, c.size.height + 14}));
    // The corners of the frame picture, 34 points each way, keep their size, and what is left
    // between them stretches.
    const float inset = 34;
    const float f = FoundationAssetSizes::kSystemFrame;
    EXPECT_EQ(popup->getBorderFrame()->getCapInsets(),
              (eng::Rect{inset, inset, f - 2 * inset, f - 2 * inset}));
    // The two kinds of popup differ in their button: tag 20001 closes, tag 100 goes back to the
    // lobby. Each kind must have its own button and not the other.
    eng::MenuItem* close = eng::test::findMenuItemByTag(popup, 20001);
    eng::MenuItem* back = eng::test::findMenuItemByTag(popup, 100);
    if (c.withReturn) {
      EXPECT_EQ(close, nullptr);
      ASSERT_NE(back, nullptr);
      // The anchor is the middle of the lower edge, so the button stands 40 points above the
      // bottom and is centred across.
      EXPECT_EQ(back->getPosition(), (eng::Point{c.size.width / 2, 40}));
      EXPECT_EQ(back->getAnchorPoint(), (eng::Point{0.5f, 0}));
      EXPECT_FLOAT_EQ(back->getScaleX(), 2.5f);
      EXPECT_FLOAT_EQ(back->getScaleY(), 2);
      auto* text = eng::test::findFirstOfType<eng::BitmapFontLabel>(back);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->getString(), "Back To Lobby");
      EXPECT_EQ(text->getPosition(), (eng::Point{FoundationAssetSizes::kButtonW / 2.0f,
                                                 FoundationAssetSizes::kButtonH / 2.0f}));
      // The button's own scale applies to its label as well: 0.35 * 2.5 is 0.875 across and 0.45 *
      // 2 is 0.9 upwards, which nearly undoes the button's uneven stretch.
      EXPECT_FLOAT_EQ(text->getScaleX(), 0.35f);
      EXPECT_FLOAT_EQ(text->getScaleY(), 0.45f);
    } else {
      EXPECT_EQ(back, nullptr);
      ASSERT_NE(close, nullptr);
      // The button lies 17 points in from the right and upper edges: (623, 163) for a popup of 640
      // by 180.
      EXPECT_EQ(close->getPosition(),
                (eng::Point{c.size.width - 57 + 40, c.size.height - 57 + 40}));
    }
    // The popup goes before the next case, so that popups do not pile up on the shared screen.
    popup->removeFromParent();
  }
}

TEST_F(MessagePopupTest, TouchesUnderThePopupAreBlocked) {
  int clicks = 0;
  // The button has priority -10 and the popup -100; the lower number is asked first, so the popup
  // gets the touch before the button under it.
  ASSERT_NE(eng::test::addTestButton(screen, 640, 360, -10, [&clicks](eng::Ref*) { ++clicks; }),
            nullptr);
  h().stepFrame();
  h().tap({640, 360});
  // The button has to work without a popup first, or the unchanged count below would prove
  // nothing.
  ASSERT_EQ(clicks, 1);
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(
      screen, "Server error. Please try again later.");
  h().stepFrame();
  h().tap({640, 360});
  h().tap({10, 10});
  EXPECT_EQ(clicks, 1);
}

TEST_F(MessagePopupTest, TheCloseButtonRemovesOnlyItsOwnPopup) {
  // Something else on the same screen carries the popups' tag.
  eng::Node* other = eng::Node::create();
  // Removing by tag 1009 could take this node or the first popup, so the close button has to find
  // its popup in another way.
  screen->addChild(other, 0, 1009);
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(deep, "first");
  // Closing takes the popup from its parent; the reference keeps it alive so that getParent can
  // still be asked afterwards.
  eng::RefPtr<CCLayerEx> second(
      MessagePopup::sharedMessagePopup()->showErrorMessagePopup(deep, "second"));
  h().stepFrame();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), second.get(), 20001));
  EXPECT_EQ(second->getParent(), nullptr);
  ASSERT_EQ(eng::test::findAllOfType<CCLayerEx>(screen).size(), 1u);
  EXPECT_EQ(messageLabel(eng::test::findAllOfType<CCLayerEx>(screen)[0])->getString(), "first");
  EXPECT_EQ(other->getParent(), screen);
  EXPECT_TRUE(posted.empty()) << "closing an error popup tells nobody";
}

TEST_F(MessagePopupTest, BackToLobbyPostsThePressedPopupsTaskOnceAndRemovesThatPopup) {
  MessagePopup* mp = MessagePopup::sharedMessagePopup();
  eng::RefPtr<CCLayerEx> first(mp->showErrorMessagePopupWithReturn(
      deep, "slot.spin", "There is a problem with server data."));
  eng::Layer* otherScreen = eng::Layer::create();
  scene()->addChild(otherScreen);
  eng::RefPtr<CCLayerEx> second(
      mp->showErrorMessagePopupWithReturn(otherScreen, "bigevent1.info", "Again."));
  // The shared object remembers only the last popup shown. The first popup's task is no longer in
  // it, so each popup must carry its own.
  EXPECT_EQ(mp->getTaskName(), "bigevent1.info");
  EXPECT_EQ(mp->getContext(), otherScreen);
  h().stepFrame();

  // The second one lies on top; its button answers first.
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), second.get(), 100));
  // The post is the task name, a bar and a fixed reason; the message shown in the popup, "Again.",
  // is not part of it.
  EXPECT_EQ(posted, std::vector<std::string>{"bigevent1.info|Server data error"});
  EXPECT_EQ(second->getParent(), nullptr);
  EXPECT_EQ(first->getParent(), screen);

  // The first one still reports its own task and removes itself, not what the last one remembered.
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), first.get(), 100));
  EXPECT_EQ(posted, (std::vector<std::string>{"bigevent1.info|Server data error",
                                              "slot.spin|Server data error"}));
  EXPECT_EQ(first->getParent(), nullptr);
}

TEST_F(MessagePopupTest, AnObserverThatTearsTheScreenDownDuringThePostIsSafe) {
  // A second observer of the same notification removes the whole screen, and the popup with it,
  // while the popup's button is still handling the press. The handler must cope with its popup
  // having left the scene before it gets to remove it.
  eng::NotificationCenter::shared()->addObserver(
      scene(), [this](eng::Ref*) { screen->removeFromParent(); }, "critical_error");
  MessagePopup::sharedMessagePopup()->showErrorMessagePopupWithReturn(deep, "slot.spin",
                                                                      "Bad data");
  h().stepFrame();
  // The search starts from the scene because the test keeps no pointer to the popup, which does
  // not outlive the click.
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 100));
  EXPECT_EQ(posted, std::vector<std::string>{"slot.spin|Server data error"});
  EXPECT_EQ(eng::test::findFirstOfType<CCLayerEx>(scene()), nullptr);
}

TEST_F(MessagePopupTest, AMessageIsShownAsGivenNeverAsAFormat) {
  // Were the message used as a format string, %s and %n would consume arguments that do not exist;
  // the label must show them letter for letter.
  CCLayerEx* popup =
      MessagePopup::sharedMessagePopup()->showErrorMessagePopup(deep, "100%s done %n");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(messageLabel(popup)->getString(), "100%s done %n");
  // Without a node there is no screen to put the popup on, so none is made and the caller gets
  // null.
  EXPECT_EQ(MessagePopup::sharedMessagePopup()->showErrorMessagePopup(nullptr, "nowhere"), nullptr);
}

}  // namespace

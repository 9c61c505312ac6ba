// Menus through the real dispatcher: who answers a click when popups cover a scene, which items can
// be hit, the select/follow/activate/cancel cycle, handlers that remove what holds them, and the
// items.
#include <gmock/gmock.h>

#include "InputHarness.h"
#include "RenderAssets.h"
#include "TouchProbe.h"
#include "input/MenuItemImage.h"
#include "render/BitmapFontLabel.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using MenuTouch = EngineTest;

// A 100x50 item at `at` (its centre) that writes its name when activated.
MenuItem* button(int tag, Point at, const std::string& name, std::vector<std::string>* journal) {
  // The journal is captured as a pointer and the name as a copy, so only the journal has to
  // outlive the item.
  MenuItem* item = MenuItem::create([journal, name](Ref*) { journal->push_back(name); });
  item->setContentSize({100, 50});
  item->setPosition(at);
  item->setTag(tag);
  return item;
}

// The menu is moved to the origin so that item positions are also scene positions, and taps can
// use the same numbers. A new menu would otherwise sit at (640, 360).
Menu* menuAt(int priority, std::vector<MenuItem*> items) {
  Menu* menu = Menu::createWithItems(items);
  menu->setPosition(Point{0, 0});
  menu->setTouchPriority(priority);
  return menu;
}

// A popup the way the game builds one: a layer that claims every touch at its priority, with its
// own menu at the same priority added after it.
Layer* modalPopup(int priority, Menu* ownMenu) {
  Layer* popup = ColorLayer::create({0, 0, 0, 128});
  popup->setTouchPriority(priority);
  popup->setTouchEnabled(true);
  // At equal priorities the delegate registered last is served first, and a layer registers before
  // its children. This menu is therefore offered each touch before the layer swallows it.
  popup->addChild(ownMenu, 100);
  return popup;
}

TEST_F(MenuTouch, AModalLayerWithItsOwnMenuOnlyLetsItsOwnButtonsAnswer) {
  scene()->addChild(menuAt(
      -10, {button(1, {200, 200}, "scene", &journal), button(3, {600, 600}, "scene3", &journal)}));
  scene()->addChild(modalPopup(-100, menuAt(-100, {button(2, {400, 400}, "popup", &journal)})), 10);
  // The click helper returns true because it found the item and tapped it, even though the popup
  // keeps the item's handler from running.
  ASSERT_TRUE(clickMenuItemByTag(h(), scene(), 1));
  ASSERT_TRUE(clickMenuItemByTag(h(), scene(), 3));
  // A tap away from every button is swallowed by the popup as well.
  h().tap({50, 700});
  EXPECT_THAT(journal, IsEmpty());
  ASSERT_TRUE(clickMenuItemByTag(h(), scene(), 2));
  EXPECT_THAT(journal, ElementsAre("popup"));
}

TEST_F(MenuTouch, AtEqualPrioritiesTheNewerLayerWins) {
  scene()->addChild(menuAt(-10, {button(1, {200, 200}, "scene", &journal)}));
  // The insufficient-balance case: a popup at the scene menu's own priority, added later.
  scene()->addChild(modalPopup(-10, menuAt(-10, {button(2, {640, 360}, "popup", &journal)})));
  // The tap at (200, 200) misses the popup's button, and the popup layer, newer at the same
  // priority, swallows it before the scene's menu is asked.
  clickMenuItemByTag(h(), scene(), 1);
  clickMenuItemByTag(h(), scene(), 2);
  // Two menus at one priority with overlapping items: the later one answers.
  Scene* other = Scene::create();
  other->addChild(menuAt(-10, {button(5, {300, 300}, "older", &journal)}));
  other->addChild(menuAt(-10, {button(6, {300, 300}, "newer", &journal)}));
  Director::shared()->replaceScene(other);
  // A frame is stepped so the new scene is running before it is tapped.
  h().stepFrame();
  h().tap({300, 300});
  EXPECT_THAT(journal, ElementsAre("popup", "newer"));
}

TEST_F(MenuTouch, AMenuClaimsOnlyOverAVisibleEnabledItemOfAVisibleMenu) {
  struct Case {
    const char* what;
    // Gets the three levels at which a menu can be switched off: the parent node, the menu and the
    // item.
    std::function<void(Node* holder, Menu* menu, MenuItem* item)> setup;
    bool menuAnswers;
  };
  const std::vector<Case> cases = {
      {"plain", [](Node*, Menu*, MenuItem*) {}, true},
      {"item hidden", [](Node*, Menu*, MenuItem* i) { i->setVisible(false); }, false},
      {"item disabled", [](Node*, Menu*, MenuItem* i) { i->setEnabled(false); }, false},
      {"menu hidden", [](Node*, Menu* m, MenuItem*) { m->setVisible(false); }, false},
      {"menu disabled", [](Node*, Menu* m, MenuItem*) { m->setEnabled(false); }, false},
      {"ancestor hidden", [](Node* holder, Menu*, MenuItem*) { holder->setVisible(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    Node* holder = Node::create();
    scene()->addChild(holder);
    MenuItem* item = button(1, {200, 200}, "item", &journal);
    Menu* menu = menuAt(-10, {item});
    holder->addChild(menu);
    // Behind the menu: hears whatever the menu does not claim.
    TouchProbe* behind = TouchProbe::create("behind", &journal, {.priority = 0});
    scene()->addChild(behind);
    // The change is made with everything already on stage, so the menu has to look at the current
    // state when the touch arrives.
    c.setup(holder, menu, item);
    h().tap({200, 200});
    if (c.menuAnswers) {
      EXPECT_THAT(journal, ElementsAre("item"));
    } else {
      // The probe's priority 0 comes after the menu's -10, so it hears the touch only because the
      // menu declined it.
      EXPECT_THAT(journal, ElementsAre("behind:began@0", "behind:ended@0"));
    }
    // Both are taken out so that this round's nodes cannot answer the next round's tap.
    holder->removeFromParent();
    behind->removeFromParent();
  }
  // A touch beside every item is not claimed either.
  journal.clear();
  scene()->addChild(menuAt(-10, {button(1, {200, 200}, "item", &journal)}));
  scene()->addChild(TouchProbe::create("behind", &journal, {.priority = 0}));
  // The item is 100 wide about x 200, so it ends at 250 and this tap falls 10 beyond it.
  h().tap({260, 200});
  EXPECT_THAT(journal, ElementsAre("behind:began@0", "behind:ended@0"));
}

TEST_F(MenuTouch, SelectOnBeganFollowTheFingerActivateOnEndedOverTheSelectedItem) {
  MenuItem* a = button(1, {100, 100}, "a", &journal);
  MenuItem* b = button(2, {300, 100}, "b", &journal);
  scene()->addChild(menuAt(-10, {a, b}));
  // Pressing selects the item but does not activate it.
  h().touchDown(0, {100, 100});
  EXPECT_TRUE(a->isSelected());
  // Crossing to another item moves the selection with the finger, so at no point are both
  // selected.
  h().touchMove(0, {300, 100});
  EXPECT_FALSE(a->isSelected());
  EXPECT_TRUE(b->isSelected());
  // Over neither item: the selection is dropped, though the menu still follows this touch.
  h().touchMove(0, {200, 300});
  EXPECT_FALSE(b->isSelected());
  h().touchUp(0, {200, 300});
  EXPECT_THAT(journal, IsEmpty());  // ended over nothing

  // Pressed on a and released on b: the item under the finger at the end is the one that fires,
  // not the one first pressed.
  h().touchDown(0, {100, 100});
  h().touchMove(0, {300, 100});
  h().touchUp(0, {300, 100});
  EXPECT_THAT(journal, ElementsAre("b"));
  EXPECT_FALSE(b->isSelected());

  h().touchDown(0, {100, 100});
  // A cancel clears the selection without activating, so the journal keeps its single entry.
  h().touchCancel(0, {100, 100});
  EXPECT_FALSE(a->isSelected());
  EXPECT_THAT(journal, ElementsAre("b"));
}

TEST_F(MenuTouch, ScaledItemsAreHitOnTheirScaledArea) {
  MenuItem* item = button(1, {400, 400}, "big", &journal);
  item->setScale(2);  // 200x100 about its centre
  scene()->addChild(menuAt(-10, {item}));
  // The scaled area spans x 300 to 500 and y 350 to 450, so this point is inside. The unscaled one
  // would stop at x 450 and y 425.
  h().tap({490, 440});
  // 10 beyond the scaled right edge, so it must miss.
  h().tap({510, 400});
  EXPECT_THAT(journal, ElementsAre("big"));
}

// A popup whose close button removes the popup (its last owner) from inside the click handler.
TEST_F(MenuTouch, AHandlerRemovingItsOwnPopupLeavesTheNextTouchToWhatIsLeft) {
  scene()->addChild(menuAt(-10, {button(1, {400, 400}, "scene", &journal)}));
  // Starts empty because the close item's handler needs the popup and menu references, which must
  // exist before the item does.
  Menu* popupMenu = menuAt(-100, {});
  // Weak references leave the scene as the popup's only lasting owner. It is added to the scene
  // before any frame is stepped, so it does not expire first.
  WeakRef<Layer> popup(modalPopup(-100, popupMenu));
  WeakRef<Menu> menuAlive(popupMenu);
  MenuItem* close = MenuItem::create([&](Ref* sender) {
    // Runs while the menu is still handling the touch, so the dispatch itself has to keep the
    // popup's nodes alive until it is done.
    popup.lock()->removeFromParent(true);
    // The sender and its menu are still usable after the removal.
    auto* item = static_cast<MenuItem*>(sender);
    journal.push_back("closed " + std::to_string(item->getTag()) +
                      (menuAlive.expired() ? " menu gone" : ""));
  });
  close->setContentSize({100, 50});
  close->setPosition(Point{400, 400});
  close->setTag(20001);
  popupMenu->addChild(close);
  scene()->addChild(popup.lock(), 10);

  ASSERT_TRUE(clickMenuItemByTag(h(), scene(), 20001));
  // Lets the references that outlast the click be released; after that both popup and menu must be
  // gone.
  h().stepFrame();
  EXPECT_TRUE(popup.expired());
  EXPECT_TRUE(menuAlive.expired());
  // The same spot as the close button: with the popup gone, the scene's button underneath answers.
  h().tap({400, 400});
  EXPECT_THAT(journal, ElementsAre("closed 20001", "scene"));
}

// A handler target that is not a node, used to test the member-function form. It does not own the
// journal it writes to.
class Receiver : public Ref {
 public:
  static Receiver* create(std::vector<std::string>* journal) {
    auto* r = new Receiver();
    r->journal_ = journal;
    return autoreleased(r);
  }
  void clicked(Ref* sender) {
    // The cast is valid because the sender is the clicked item; its tag in the journal shows that
    // the right object was passed.
    journal_->push_back("tag " + std::to_string(static_cast<Node*>(sender)->getTag()));
  }

 private:
  std::vector<std::string>* journal_ = nullptr;
};

TEST_F(MenuTouch, MemberFunctionHandlersGetTheSenderAndAGoneTargetIsNotCalled) {
  RefPtr<Receiver> receiver(Receiver::create(&journal));
  MenuItem* item = MenuItem::create(receiver.get(), menuSelector(&Receiver::clicked));
  item->setContentSize({100, 50});
  item->setPosition(Point{200, 200});
  item->setTag(42);
  scene()->addChild(menuAt(-10, {item}));
  h().tap({200, 200});
  // Gives up the test's own reference. The second tap adds no entry, so the item neither keeps its
  // target alive nor calls it once it is gone.
  receiver = nullptr;
  h().stepFrame();
  h().tap({200, 200});
  EXPECT_THAT(journal, ElementsAre("tag 42"));
}

TEST_F(MenuTouch, ClickByTagFindsNothingAndTapsNothingForAnUnknownTag) {
  scene()->addChild(menuAt(-10, {button(1, {200, 200}, "a", &journal)}));
  // The frame count is compared to prove that an unknown tag causes no tap at all, not merely one
  // that hits nothing.
  const uint64_t frames = Director::shared()->getTotalFrames();
  EXPECT_FALSE(clickMenuItemByTag(h(), scene(), 99));
  EXPECT_EQ(Director::shared()->getTotalFrames(), frames);
  EXPECT_EQ(findMenuItemByTag(scene(), 1)->getTag(), 1);
}

// ---------- items ----------

using MenuItems = EngineTest;

// A bare node with a size is enough here, since the items look only at the size, visibility,
// colour and scale of what they show.
Node* look(float w, float h) {
  Node* n = Node::create();
  n->setContentSize({w, h});
  return n;
}

TEST_F(MenuItems, ASpriteItemShowsOneLookForItsStateAndTakesTheNormalSize) {
  Node* normal = look(80, 40);
  Node* selected = look(90, 45);
  Node* disabled = look(70, 35);
  MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled, [](Ref*) {});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getContentSize(), Size(80, 40));
  // Reads visibility in the order normal, selected, disabled, so each check also proves that
  // exactly one look is shown.
  auto shown = [&] {
    return std::vector<bool>{normal->isVisible(), selected->isVisible(), disabled->isVisible()};
  };
  EXPECT_THAT(shown(), ElementsAre(true, false, false));
  item->selected();
  EXPECT_THAT(shown(), ElementsAre(false, true, false));
  // Unselected first, so the next check sees the effect of disabling alone.
  item->unselected();
  item->setEnabled(false);
  EXPECT_THAT(shown(), ElementsAre(false, false, true));
  item->setEnabled(true);
  EXPECT_THAT(shown(), ElementsAre(true, false, false));

  Node* only = look(10, 10);
  MenuItemSprite* plain = MenuItemSprite::create(only, nullptr);
  plain->selected();
  EXPECT_TRUE(only->isVisible());  // no selected look: the normal one stays
  // Without a normal look there is nothing to show or to size by, so no item is made.
  EXPECT_EQ(MenuItemSprite::create(nullptr, nullptr), nullptr);
}

TEST_F(MenuItems, ALabelItemFollowsItsLabelsSizeGrowsWhenSelectedAndGreysWhenDisabled) {
  Node* label = look(120, 30);
  // An uncommon colour, so that a restore to plain white would be noticed.
  label->setColor({10, 20, 30});
  MenuItemLabel* item = MenuItemLabel::create(label, [](Ref*) {});
  item->setScale(0.5f);
  // The content size is the label's own and leaves out the item's scale of 0.5.
  EXPECT_EQ(item->getContentSize(), Size(120, 30));
  label->setContentSize({200, 30});  // as when its text changes
  EXPECT_EQ(item->getContentSize(), Size(200, 30));
  item->selected();
  // Selecting multiplies the current scale by 1.2, so 0.5 becomes 0.6.
  EXPECT_FLOAT_EQ(item->getScale(), 0.6f);
  item->unselected();
  // Back to the scale it had before the selection, not to 1.
  EXPECT_FLOAT_EQ(item->getScale(), 0.5f);
  item->setEnabled(false);
  EXPECT_EQ(label->getColor(), (Color3B{126, 126, 126}));
  item->setEnabled(true);
  // Enabling brings back the label's own colour, so that colour must be remembered when the grey
  // is applied.
  EXPECT_EQ(label->getColor(), (Color3B{10, 20, 30}));
}

TEST_F(MenuItems, ALabelItemOnABitmapFontLabelGrowsWithItsText) {
  writeSyntheticFont(h().writableDir(), "font");
  BitmapFontLabel* label = BitmapFontLabel::create("AB", h().writableDir() + "font.fnt");
  ASSERT_NE(label, nullptr);
  MenuItemLabel* item = MenuItemLabel::create(label, [this](Ref*) { journal.push_back("label"); });
  // Measured before the text changes: the item must take its size from the label as it is now, not
  // as it was at creation.
  const float narrow = item->getContentSize().width;
  label->setString("ABCDEF");
  EXPECT_GT(item->getContentSize().width, narrow);
  item->setPosition(Point{300, 300});
  scene()->addChild(menuAt(-10, {item}));
  // The right end of the longer text answers: the hit area follows the text.
  h().tap({300 + item->getContentSize().width / 2 - 2, 300});
  EXPECT_THAT(journal, ElementsAre("label"));
}

TEST_F(MenuItems, AToggleAdvancesBeforeCallingAndADisabledToggleStays) {
  auto sub = [] {
    MenuItem* i = MenuItem::create();
    i->setContentSize({30, 20});
    return i;
  };
  std::vector<size_t> seen;
  // The handler reads the index from the sender, so what it records shows whether the toggle had
  // already moved on when it was called.
  MenuItemToggle* toggle = MenuItemToggle::create({sub(), sub(), sub()}, [&seen](Ref* sender) {
    seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
  });
  EXPECT_EQ(toggle->getContentSize(), Size(30, 20));
  toggle->setPosition(Point{500, 500});
  scene()->addChild(menuAt(-10, {toggle}));
  // With three sub-items the index starts at 0 and goes 1, 2 and back to 0.
  for (int i = 0; i < 3; ++i) h().tap({500, 500});
  EXPECT_THAT(seen, ElementsAre(1u, 2u, 0u));
  EXPECT_EQ(toggle->getSelectedItem(), toggle->getSubItems()[0].get());
  // Only the sub-item being shown is a child of the toggle; the others are kept in its list.
  EXPECT_EQ(toggle->getChildrenCount(), 1u);
  toggle->setEnabled(false);
  // Called directly, because a tap would be declined by the menu before it reached the toggle's
  // own check.
  toggle->activate();
  EXPECT_EQ(toggle->getSelectedIndex(), 0u);
  // Disabling reaches the sub-items that are not on show as well, so this one will not look
  // enabled when its turn comes.
  EXPECT_FALSE(toggle->getSubItems()[2]->isEnabled());
}

TEST_F(MenuItems, AlignmentStacksItemsAboutTheMenuOrigin) {
  Menu* menu = Menu::create();
  MenuItem* a = MenuItem::create();
  MenuItem* b = MenuItem::create();
  MenuItem* c = MenuItem::create();
  a->setContentSize({10, 10});
  b->setContentSize({10, 10});
  b->setScale(2);
  c->setContentSize({30, 30});
  menu->addChild(a);
  menu->addChild(b);
  menu->addChild(c);
  // Scaled heights are 10, 20 and 30, and two gaps of 5 make 70, so the stack runs from 35 down to
  // -35. a is centred at 30; b spans 20 to 0, centre 10; c spans -5 to -35, centre -20.
  menu->alignItemsVertically(5);
  EXPECT_EQ(a->getPosition(), Point(0, 30));
  EXPECT_EQ(b->getPosition(), Point(0, 10));
  EXPECT_EQ(c->getPosition(), Point(0, -20));
  // The same sizes laid from left to right, starting at -35: a is centred at -30, b spans -20 to
  // 0, and c spans 5 to 35. The earlier y values are reset to 0.
  menu->alignItemsHorizontally(5);
  EXPECT_EQ(a->getPosition(), Point(-30, 0));
  EXPECT_EQ(b->getPosition(), Point(-10, 0));
  EXPECT_EQ(c->getPosition(), Point(20, 0));
  EXPECT_EQ(Menu::create()->getPosition(), Point(640, 360));
  EXPECT_EQ(Menu::create()->getTouchPriority(), kMenuDefaultTouchPriority);
}

TEST_F(MenuItems, AnImageItemIsNullWhenANamedPictureIsMissing) {
  const std::string dir = h().writableDir();
  writePng(dir + "close.png", 47, 47, Color4B{255, 0, 0, 255});
  writePng(dir + "close-h.png", 47, 47, Color4B{0, 255, 0, 255});
  MenuItemImage* item =
      MenuItemImage::create(dir + "close.png", dir + "close-h.png", [this](Ref* sender) {
        journal.push_back("clicked " + std::to_string(static_cast<Node*>(sender)->getTag()));
      });
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getContentSize(), Size(47, 47));
  // No disabled picture was named, which is allowed; null comes only from a name that cannot be
  // loaded.
  EXPECT_EQ(item->getDisabledImage(), nullptr);
  item->setTag(20001);
  item->setPosition(Point{600, 300});
  scene()->addChild(menuAt(-100, {item}));
  ASSERT_TRUE(clickMenuItemByTag(h(), scene(), 20001));
  EXPECT_THAT(journal, ElementsAre("clicked 20001"));

  // Each of the three pictures is tried in turn as the missing one, and any of them is enough to
  // refuse the item.
  EXPECT_EQ(MenuItemImage::create(dir + "nope.png", dir + "close-h.png"), nullptr);
  EXPECT_EQ(MenuItemImage::create(dir + "close.png", dir + "nope-h.png"), nullptr);
  EXPECT_EQ(MenuItemImage::create(dir + "close.png", dir + "close-h.png", dir + "nope-d.png",
                                  nullptr, nullptr),
            nullptr);
  EXPECT_EQ(MenuItemImage::create("", dir + "close-h.png"), nullptr);
  EXPECT_NE(MenuItemImage::create(dir + "close.png", ""), nullptr);
  EXPECT_TRUE(logs->contains("nope.png"));
}

}  // namespace
}  // namespace eng::test

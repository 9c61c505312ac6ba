// The item list on the engine's table view: taps post the item's id and drags do not, the arrows
// follow the offset, cells are recycled with the right picture and caption, the table swallows what
// it claims, and entering the stage again keeps a single table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "RenderAssets.h"
#include "foundation/CCItemListViewCtrl.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"

namespace {

using eng::Point;

// Ten cells of 110 are 1100 wide against a table of 330, so there is plenty to scroll and cells
// must be reused.
constexpr int kItems = 10;
// A 340 x 110 control at (100, 200) with a margin of 5: the table is 330 x 100 at (105, 205) and
// shows three cells of 110.
constexpr Point kOrigin{100, 200};

// Holds ten items with synthetic art and collects the ids the list posts, in the order they
// arrive.
class ItemListTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::string dir = h().writableDir();
    font = eng::test::writeSyntheticFont(dir, "caption");
    arrowL = eng::test::writePng(dir + "arrow-l.png", 12, 30, eng::Color4B{255, 0, 0, 255});
    arrowR = eng::test::writePng(dir + "arrow-r.png", 12, 30, eng::Color4B{0, 255, 0, 255});
    frame = eng::test::writePng(dir + "frame.png", 30, 30, eng::Color4B{0, 0, 255, 255});
    // Item 6 has no picture and item 4 no caption. A cell that is reused for one of them must lose
    // what it showed before, which the recycling test relies on.
    for (int i = 0; i < kItems; ++i) {
      const std::string image =
          i == 6 ? ""
                 : eng::test::writePng(dir + "icon" + std::to_string(i) + ".png", 20, 20,
                                       eng::Color4B{static_cast<uint8_t>(20 * i), 0, 0, 255});
      const std::string text = i == 4 ? "" : "Room " + std::to_string(i);
      auto* item = CCItemObject::create(image, {0, 50}, 1, text, {25, 20}, 0.5f, 0,
                                        "room" + std::to_string(i));
      // The vector holds a reference to each item, so the tests can compare against the items
      // however the list treats its own.
      items.push_back(item);
    }
    eng::NotificationCenter::shared()->addObserver(
        scene(), [this](eng::Ref* object) { posted.push_back(eng::notifyText(object)); },
        "list_item_selected");
  }

  // The display info is set before addChild, because entering the stage is what loads the table. A
  // direction of 0 lays the cells out sideways and 1 from top to bottom.
  CCItemListViewCtrl* makeList(int direction = 0, int priority = -100) {
    auto* list = eng::Array<CCItemObject>::create();
    for (auto& item : items) list->add(item.get());
    auto* control =
        CCItemListViewCtrl::create(list, scene(), {340, 110}, 5, {110, 100}, direction, priority);
    EXPECT_NE(control, nullptr);
    control->setDisplayInfo(frame, arrowL, arrowR, font);
    control->setPosition(kOrigin);
    scene()->addChild(control);
    return control;
  }
  // The world centre of cell k at the table's current offset.
  static Point cellCentre(CCItemListViewCtrl* control, int k) {
    const float x = control->getTableView()->getContentOffset().x;
    return {kOrigin.x + 5 + 110.0f * k + 55 + x, kOrigin.y + 5 + 50};
  }

  std::string font, arrowL, arrowR, frame;
  std::vector<eng::RefPtr<CCItemObject>> items;
  std::vector<std::string> posted;
};

TEST_F(ItemListTest, ATapPostsTheItemsIdEachTimeAndADragPostsNothing) {
  auto* control = makeList();
  ASSERT_NE(control->getTableView(), nullptr);
  h().tap(cellCentre(control, 1));
  EXPECT_EQ(posted, std::vector<std::string>{"room1"});
  EXPECT_EQ(control->getSelectedId(), "room1");
  EXPECT_TRUE(logs->contains("ItemId (room1) selected"));
  // Tapping the selected item once more posts again: the selection is neither a toggle nor a
  // filter.
  h().tap(cellCentre(control, 1));
  h().tap(cellCentre(control, 2));
  EXPECT_EQ(posted, (std::vector<std::string>{"room1", "room1", "room2"}));

  // The finger goes down on a cell and moves 150 to the left, so a list that chose its item on
  // touch down would post here.
  const Point from = cellCentre(control, 2);
  h().drag(from, {from.x - 150, from.y}, 6);
  h().advance(1.0f);  // let the glide end
  EXPECT_EQ(posted.size(), 3u);
  EXPECT_LT(control->getTableView()->getContentOffset().x, -100.0f);
  // Scrolling leaves the earlier selection as it was.
  EXPECT_EQ(control->getSelectedId(), "room2");
}

TEST_F(ItemListTest, TheArrowsShowWhileItemsLieBeyondEitherEdge) {
  auto* control = makeList();
  auto* table = control->getTableView();
  ASSERT_TRUE(table && control->getLeftArrow() && control->getRightArrow());
  // The arrows sit one margin in from the sides, at 5 and 340 - 5 = 335, and at half the height of
  // 110.
  EXPECT_EQ(control->getLeftArrow()->getPosition(), (Point{5, 55}));
  EXPECT_EQ(control->getRightArrow()->getPosition(), (Point{335, 55}));
  EXPECT_EQ(control->getLeftArrow()->getZOrder(), 201);
  EXPECT_EQ(table->getZOrder(), 102);
  EXPECT_EQ(table->getPosition(), (Point{5, 5}));
  EXPECT_EQ(table->getViewSize(), (eng::Size{330, 100}));
  // The furthest scroll is 330 - 1100 = -770, where the last cell touches the right edge.
  EXPECT_FLOAT_EQ(table->minContainerOffset().x, 330.0f - 110.0f * kItems);
  auto backgrounds = eng::test::findAllOfType<eng::NineSliceSprite>(control);
  ASSERT_EQ(backgrounds.size(), 1u);
  EXPECT_EQ(backgrounds[0]->getZOrder(), 101);
  EXPECT_EQ(backgrounds[0]->getPreferredSize(), (eng::Size{340, 110}));
  // The frame picture is 30 wide and high, so a border of 5 on each side leaves a stretchable
  // middle of 20.
  EXPECT_EQ(backgrounds[0]->getCapInsets(), (eng::Rect{5, 5, 20, 20}));
  EXPECT_EQ(backgrounds[0]->getAnchorPoint(), (Point{0, 0}));

  struct Case {
    float offsetX;
    bool left, right;
  };
  // An offset of -0.05 still counts as the left edge, so a rounding error after a scroll does not
  // bring up the left arrow.
  const std::vector<Case> cases = {{0, false, true},
                                   {-300, true, true},
                                   {table->minContainerOffset().x, true, false},
                                   {-0.05f, false, true}};
  for (const auto& c : cases) {
    table->setContentOffset({c.offsetX, 0});
    // No frame is stepped in between, so the arrows must follow the offset change itself.
    EXPECT_EQ(control->getLeftArrow()->isVisible(), c.left) << c.offsetX;
    EXPECT_EQ(control->getRightArrow()->isVisible(), c.right) << c.offsetX;
  }
}

TEST_F(ItemListTest, AVerticalListHasNoArrowsAndTallCells) {
  auto* control = makeList(1);
  EXPECT_EQ(control->getLeftArrow(), nullptr);
  EXPECT_EQ(control->getRightArrow(), nullptr);
  // A vertical cell takes the full table width of 330 and keeps the height of 100 it was given.
  EXPECT_EQ(control->cellSizeForTable(control->getTableView()), (eng::Size{330, 100}));
  EXPECT_TRUE(eng::test::findAllOfType<eng::Sprite>(control).size() >= 1);  // the pictures only
  for (eng::Sprite* s : eng::test::findAllOfType<eng::Sprite>(control)) {
    EXPECT_EQ(s->getTag(), CCItemListViewCtrl::kPictureTag);
  }
}

TEST_F(ItemListTest, NewCellsCarryTheirPictureCaptionAndObjectId) {
  auto* control = makeList();
  auto* table = control->getTableView();
  for (size_t k = 0; k < 3; ++k) {
    eng::TableViewCell* cell = table->cellAtIndex(k);
    ASSERT_NE(cell, nullptr) << k;
    // Each item points back to the cell that shows it, and the recycling test checks that this
    // follows when cells change hands.
    EXPECT_EQ(items[k]->cell, cell);
    auto* picture =
        dynamic_cast<eng::Sprite*>(cell->getChildByTag(CCItemListViewCtrl::kPictureTag));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getAnchorPoint(), (Point{0, 0.5f}));
    EXPECT_EQ(picture->getPosition(), (Point{0, 50}));
    auto* caption =
        dynamic_cast<eng::BitmapFontLabel*>(cell->getChildByTag(CCItemListViewCtrl::kCaptionTag));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), items[k]->text);
    EXPECT_FLOAT_EQ(caption->getScale(), 0.5f);
    EXPECT_EQ(caption->getPosition(), (Point{25, 20}));
  }
  // Nothing has been tapped yet, so the selected id is an empty text.
  EXPECT_EQ(control->getSelectedId(), "");
}

TEST_F(ItemListTest, RecycledCellsShowTheItemsNowInView) {
  auto* control = makeList();
  auto* table = control->getTableView();
  std::set<eng::TableViewCell*> before;
  for (size_t k = 0; k < 3; ++k) before.insert(table->cellAtIndex(k));

  // Scroll by steps through the whole list and back, checking every shown cell against its item.
  int reused = 0;
  // The stops include -770, the far end, and go back to 0, so cells are handed on in both
  // directions.
  for (float x : {-120.0f, -250.0f, -440.0f, -600.0f, -770.0f, -330.0f, 0.0f}) {
    table->setContentOffset({x, 0});
    ASSERT_GE(table->visibleCellCount(), 3u);
    for (size_t k = 0; k < static_cast<size_t>(kItems); ++k) {
      eng::TableViewCell* cell = table->cellAtIndex(k);
      // Items out of view have no cell, which is expected and not an error.
      if (!cell) continue;
      const CCItemObject* item = items[k].get();
      EXPECT_EQ(item->cell, cell);
      // A cell gets its object id, the item index plus 200, when it is made and keeps it. A cell
      // from the first view that now shows an item with another index has therefore been reused:
      // one made for item 0 carries 200, and under item 3 it differs from 203.
      if (before.count(cell) && cell->getObjectID() != static_cast<int>(k) + 200) ++reused;
      auto* picture =
          dynamic_cast<eng::Sprite*>(cell->getChildByTag(CCItemListViewCtrl::kPictureTag));
      if (item->image.empty()) {
        EXPECT_EQ(picture, nullptr) << "item " << k << " at " << x;
      } else {
        ASSERT_NE(picture, nullptr) << "item " << k << " at " << x;
        EXPECT_EQ(picture->getTexture()->getPath(), item->image) << "item " << k << " at " << x;
      }
      auto* caption =
          dynamic_cast<eng::BitmapFontLabel*>(cell->getChildByTag(CCItemListViewCtrl::kCaptionTag));
      // A cell without a caption may either lack the label or hold an empty one. Both pass, but
      // text left over from an earlier item does not.
      if (caption) {
        EXPECT_EQ(caption->getString(), item->text) << "item " << k << " at " << x;
      } else {
        EXPECT_TRUE(item->text.empty()) << "item " << k << " at " << x;
      }
    }
  }
  EXPECT_GE(reused, 3);
  // Never more cells than fit in view plus the ones waiting in the queue.
  EXPECT_LE(table->visibleCellCount() + table->queuedCellCount(), 6u);
}

TEST_F(ItemListTest, ACaptionComesBackOnACellThatLastShowedNone) {
  // Every cell is first made for items without captions; item 5 gets its caption back before it
  // scrolls into view on a recycled cell. One cell fits in view.
  auto* list = eng::Array<CCItemObject>::create();
  list->add(items[4].get());
  list->add(items[5].get());
  // Emptied before the control is built, so that no cell made for either item starts out with a
  // caption label.
  items[5]->text = "";
  // The table is 120 - 2 * 5 = 110 wide, exactly one cell.
  auto* control = CCItemListViewCtrl::create(list, scene(), {120, 110}, 5, {110, 100}, 0, -100);
  control->setDisplayInfo("", arrowL, arrowR, font);
  scene()->addChild(control);
  auto* table = control->getTableView();
  const size_t cells = table->visibleCellCount() + table->queuedCellCount();
  items[5]->text = "Room 5";
  // This is 110 - 220 = -110, which brings the second item into view.
  table->setContentOffset(table->minContainerOffset());
  EXPECT_EQ(table->visibleCellCount() + table->queuedCellCount(), cells);  // no new cell
  eng::TableViewCell* shown = table->cellAtIndex(1);
  ASSERT_NE(shown, nullptr);
  auto* caption =
      dynamic_cast<eng::BitmapFontLabel*>(shown->getChildByTag(CCItemListViewCtrl::kCaptionTag));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getString(), "Room 5");
  EXPECT_EQ(caption->getPosition(), (Point{25, 20}));
}

// Claims each touch that reaches it and counts them, which shows whether the list let a touch
// through.
class TouchCounter : public eng::Layer {
 public:
  static TouchCounter* create() {
    auto* layer = new TouchCounter();
    layer->init();
    layer->setTouchEnabled(true);
    return eng::autoreleased(layer);
  }
  bool onTouchBegan(eng::Touch*, eng::Event*) override {
    // Counted on touch down, so a tap adds one however it ends.
    ++began;
    return true;
  }
  int began = 0;
};

TEST_F(ItemListTest, TheTableSwallowsTheTouchesItClaims) {
  auto* below = TouchCounter::create();
  scene()->addChild(below);
  auto* control = makeList();
  h().tap(cellCentre(control, 0));
  EXPECT_EQ(below->began, 0);
  EXPECT_EQ(posted.size(), 1u);
  // The point is left of and below the control, which starts at (100, 200). The layer gets it, so
  // the list holds back only the touches on its own table.
  h().tap({50, 50});  // outside the list
  EXPECT_EQ(below->began, 1);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(ItemListTest, EnteringTheStageAgainKeepsOneTableAndOnePostPerTap) {
  auto* control = makeList();
  // Leaving the parent gives up the scene's reference, and this one keeps the control alive until
  // it is added again.
  eng::RefPtr<CCItemListViewCtrl> keep(control);
  CCTableViewEx* table = control->getTableView();
  table->setContentOffset({-300, 0});
  control->removeFromParent(false);
  h().stepFrame();
  scene()->addChild(control);
  EXPECT_EQ(eng::test::findAllOfType<CCTableViewEx>(scene()).size(), 1u);
  // The same table object is kept and not replaced by a new one.
  EXPECT_EQ(control->getTableView(), table);
  EXPECT_EQ(table->getContentOffset().x, 0.0f);  // loaded again from the start
  h().tap(cellCentre(control, 2));
  // A single post shows that the second entry did not connect the table twice.
  EXPECT_EQ(posted, std::vector<std::string>{"room2"});
}

TEST_F(ItemListTest, AnEmptyListShowsNothingAndATapOutsideAnyCellPostsNothing) {
  // A null list is accepted and behaves like one with no items.
  auto* control = CCItemListViewCtrl::create(nullptr, scene(), {340, 110}, 5, {110, 100}, 0, -100);
  ASSERT_NE(control, nullptr);
  control->setDisplayInfo("", arrowL, arrowR, font);
  control->setPosition(kOrigin);
  scene()->addChild(control);
  EXPECT_EQ(control->numberOfCells(control->getTableView()), 0u);
  EXPECT_EQ(control->getTableView()->visibleCellCount(), 0u);
  // This is (160, 255), where the centre of the first cell would be if there were one.
  h().tap({kOrigin.x + 60, kOrigin.y + 55});
  EXPECT_TRUE(posted.empty());
}

}  // namespace

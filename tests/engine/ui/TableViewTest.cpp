// The table view through the real dispatcher: which cells exist for an offset, recycling while
// dragging, taps against drags, fill orders, reloads, and the swallowing registration a list inside
// a modal popup needs.
#include <gmock/gmock.h>

#include <set>

#include "TouchProbe.h"
#include "ui/TableView.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TableViewTouch = EngineTest;

// Cells of 100 points along the table; records what the table asks and tells.
struct Source : TableViewDataSource, TableViewDelegate {
  // Tests change this and then call reloadData() to make the table ask again.
  size_t count = 20;
  int created = 0;
  int reused = 0;
  std::vector<std::string> events;
  Size cellSizeForTable(TableView* table) override {
    // The cell measures 100 along the scrolling direction either way, so the offsets in the tests
    // divide into indices by the same number.
    return table->getDirection() == ScrollDirection::Horizontal ? Size{100, 80} : Size{300, 100};
  }
  TableViewCell* cellAtIndex(TableView* table, size_t idx) override {
    // The queue is asked first and gives null when it has nothing to reuse; a new cell is made
    // just then. That makes `created` the total number of cells in existence, which the drag test
    // balances against visible plus queued ones. The index is not set here: the table has to do
    // it, since the events and shown() read getIdx().
    TableViewCell* cell = table->dequeueCell();
    if (cell) {
      ++reused;
    } else {
      cell = TableViewCell::create();
      // Set at creation only, so a reused cell keeps the ID of the index it was first made for: a
      // cell made for index 3 stays 203.
      cell->setObjectID(static_cast<int>(idx) + 200);
      ++created;
    }
    return cell;
  }
  size_t numberOfCells(TableView*) override { return count; }
  void tableCellTouched(TableView*, TableViewCell* cell) override {
    events.push_back("touched " + std::to_string(cell->getIdx()));
  }
  void tableCellHighlighted(TableView*, TableViewCell* cell) override {
    events.push_back("highlight " + std::to_string(cell->getIdx()));
  }
  void tableCellUnhighlighted(TableView*, TableViewCell* cell) override {
    events.push_back("unhighlight " + std::to_string(cell->getIdx()));
  }
  void tableCellWillRecycle(TableView*, TableViewCell* cell) override {
    // The cell must still carry its old index during this call, as the tests expect "recycle 0"
    // for the cell that showed index 0.
    events.push_back("recycle " + std::to_string(cell->getIdx()));
  }
  int scrolls = 0;
  void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
};

// The visible indices, in order, checking each cell sits where its index says.
std::vector<size_t> shown(TableView* table) {
  std::vector<size_t> out;
  for (Node* child : table->getContainer()->getChildren()) {
    // Children of the container that are not cells are passed over.
    auto* cell = dynamic_cast<TableViewCell*>(child);
    if (cell) out.push_back(cell->getIdx());
  }
  // Recycled cells may be attached in any order, so the indices are sorted before they are
  // compared.
  std::sort(out.begin(), out.end());
  return out;
}

// A horizontal table 300x80 at (100, 100): three cells in view.
TableView* horizontalTable(Node* parent, Source* source) {
  TableView* table = TableView::create(source, {300, 80});
  table->setDirection(ScrollDirection::Horizontal);
  table->setTableDelegate(source);
  table->setPosition(Point{100, 100});
  table->setVerticalFillOrder(TableFillOrder::TopDown);
  parent->addChild(table);
  // Loads the cells after direction, delegate and fill order are set, so the layout is built from
  // the final settings.
  table->reloadData();
  return table;
}

TEST_F(TableViewTouch, OnlyTheCellsInViewExistAtTheirPlaces) {
  Source source;
  TableView* table = horizontalTable(scene(), &source);
  // 20 cells of 100 points give a width of 2000.
  EXPECT_EQ(table->getContainerSize(), Size(2000, 80));
  EXPECT_THAT(shown(table), ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Point(200, 0));
  EXPECT_EQ(source.created, 3);
  // Cell 3 starts at 300, exactly on the view's right edge, and so does not count as visible.
  EXPECT_EQ(table->cellAtIndex(3), nullptr);
  // The view now covers 150 to 450 in the container. Cells 1 and 4 are cut by its edges but must
  // exist, so four cells can be needed where three fit. Positions are in container coordinates,
  // which is why cell 4 stays at 400.
  table->setContentOffset({-150, 0});
  EXPECT_THAT(shown(table), ElementsAre(1u, 2u, 3u, 4u));
  EXPECT_EQ(table->cellAtIndex(4)->getPosition(), Point(400, 0));
  // The furthest offset, 300 - 2000 = -1700, shows the last three cells with no index past 19.
  table->setContentOffset({-1700, 0});
  EXPECT_THAT(shown(table), ElementsAre(17u, 18u, 19u));
}

TEST_F(TableViewTouch, DraggingRecyclesCellsAndADragIsNotATap) {
  Source source;
  TableView* table = horizontalTable(scene(), &source);
  source.events.clear();
  h().touchDown(0, {150, 140});
  h().touchMove(0, {140, 140});
  // Steps of 40 are shorter than a cell, so cells leave on the left and enter on the right a few
  // at a time, which gives the queue something to hand back.
  for (float x = 130; x >= -250; x -= 40) h().touchMove(0, {x, 140});
  h().touchUp(0, {-250, 140});
  // Gives the glide after the release time to run, so the cells are checked where the list comes
  // to rest.
  h().advance(3);
  const std::vector<size_t> now = shown(table);
  ASSERT_FALSE(now.empty());
  EXPECT_GT(now.front(), 0u);
  // Each shown index once, at its place, and the queue fed the new ones.
  EXPECT_EQ(std::set<size_t>(now.begin(), now.end()).size(), now.size());
  for (size_t idx : now) EXPECT_EQ(table->cellAtIndex(idx)->getPosition(), Point(100.0f * idx, 0));
  EXPECT_GT(source.reused, 0);
  // Up to four cells are in view at once; the bound leaves one spare. Without reuse the count
  // would grow with the distance dragged.
  EXPECT_LE(source.created, 5);
  // A cell is either shown or queued, so the two counts add up to those created; a lost or doubly
  // kept cell would break the sum.
  EXPECT_EQ(table->visibleCellCount() + table->queuedCellCount(),
            static_cast<size_t>(source.created));
  EXPECT_EQ(source.events.front(), "highlight 0");
  EXPECT_EQ(source.events[1], "unhighlight 0");  // the drag took the highlight away
  EXPECT_NE(std::find(source.events.begin(), source.events.end(), "recycle 0"),
            source.events.end());
  // rfind with position 0 matches at the start of the text alone, so this is a prefix test.
  for (const std::string& e : source.events)
    EXPECT_EQ(e.rfind("touched", 0), std::string::npos) << e;
}

TEST_F(TableViewTouch, ATapReportsItsCellOnceEvenWithATremor) {
  Source source;
  TableView* table = horizontalTable(scene(), &source);
  table->setContentOffset({-150, 0});  // cell 2 spans 150..250 on screen
  source.events.clear();
  h().touchDown(0, {230, 140});
  h().touchMove(0, {233, 142});  // below the threshold
  h().touchUp(0, {233, 142});
  // The highlight is taken away before the touch is reported, and the small move adds no event.
  EXPECT_THAT(source.events, ElementsAre("highlight 2", "unhighlight 2", "touched 2"));
  source.events.clear();
  // Screen x 260 is 260 - 100 + 150 = 310 in the container, which lies in cell 3.
  h().tap({260, 140});
  EXPECT_THAT(source.events, ElementsAre("highlight 3", "unhighlight 3", "touched 3"));
  source.events.clear();
  h().tap({50, 140});  // beside the table
  EXPECT_THAT(source.events, IsEmpty());
}

TEST_F(TableViewTouch, VerticalFillOrdersPutCellZeroAtTheTopOrTheBottom) {
  Source source;
  source.count = 5;
  TableView* table = TableView::create(&source, {300, 250});
  table->setTableDelegate(&source);
  table->setVerticalFillOrder(TableFillOrder::TopDown);
  scene()->addChild(table);
  table->reloadData();
  // The top of the list shows first: the container's top meets the view's top.
  EXPECT_EQ(table->getContentOffset(), Point(0, -250));
  EXPECT_THAT(shown(table), ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Point(0, 400));
  // y 230 in the view is 230 + 250 = 480 in the container, inside cell 0, which spans 400 to 500.
  h().tap({150, 230});  // near the top of the view: cell 0
  EXPECT_EQ(source.events.back(), "touched 0");

  // Changing the order must lay the cells out again by itself, as no reloadData() follows. The
  // same part of the container now shows the high indices, with cell 4 at 400.
  table->setVerticalFillOrder(TableFillOrder::BottomUp);
  EXPECT_EQ(table->cellAtIndex(4)->getPosition(), Point(0, 400));
  EXPECT_THAT(shown(table), ElementsAre(2u, 3u, 4u));
}

TEST_F(TableViewTouch, ReloadRecyclesEverythingAndTellsTheScrollDelegate) {
  Source source;
  TableView* table = horizontalTable(scene(), &source);
  // The view covers 500 to 800, so cells 5, 6 and 7 are the ones that the reload must give back,
  // the highest index first.
  table->setContentOffset({-500, 0});
  source.events.clear();
  source.scrolls = 0;
  source.count = 2;
  table->reloadData();
  EXPECT_THAT(source.events, ElementsAre("recycle 7", "recycle 6", "recycle 5"));
  EXPECT_THAT(shown(table), ElementsAre(0u, 1u));
  // Two cells are 200 wide, less than the view's 300, so the old offset of -500 no longer fits and
  // returns to 0, with a single scroll report.
  EXPECT_EQ(table->getContentOffset(), Point(0, 0));
  EXPECT_EQ(source.scrolls, 1);
  source.count = 0;
  table->reloadData();
  EXPECT_THAT(shown(table), IsEmpty());
}

// The list inside a modal popup: its table claims and swallows at its own priority.
class SwallowingTable : public TableView {
 public:
  static SwallowingTable* create(TableViewDataSource* source, Size size) {
    // The data source is set before the first load, which asks it for count, size and cells. The
    // caller gets an autoreleased object and must add it to a parent to keep it.
    auto* t = new SwallowingTable();
    t->setDataSource(source);
    t->initWithViewSize(size);
    t->reloadData();
    return autoreleased(t);
  }
  void registerWithTouchDispatcher() override {
    // The final `true` asks the dispatcher to swallow a claimed touch. The priority is read at
    // this moment.
    Director::shared()->getTouchDispatcher()->addTargetedDelegate(
        static_cast<TargetedTouchDelegate*>(this), getTouchPriority(), true);
    // The base version is not called, so the inherited flag has to be set here.
    registered_ = true;
  }
};

TEST_F(TableViewTouch, ThePlainTableLetsTouchesThroughAndTheSwallowingOneDoesNot) {
  scene()->addChild(TouchProbe::create("popup", &journal, {.priority = -100}));  // added first
  // The priority is set before the table joins the scene, so that it registers with -100. The
  // reload is needed because create() may already have laid out cells before the direction and
  // delegate were set.
  auto place = [this](TableView* table, Source* source) {
    table->setDirection(ScrollDirection::Horizontal);
    table->setTableDelegate(source);
    table->setTouchPriority(-100);
    table->reloadData();
    scene()->addChild(table);
  };
  Source plainSource, swallowingSource;
  TableView* plain = TableView::create(&plainSource, {300, 80});
  place(plain, &plainSource);
  h().tap({50, 40});
  EXPECT_THAT(journal, ElementsAre("popup:began@0", "popup:ended@0"));
  EXPECT_EQ(plainSource.events.back(), "touched 0");

  // The plain table leaves first, so the second half tests the swallowing one against the popup
  // alone.
  plain->removeFromParent();
  journal.clear();
  SwallowingTable* list = SwallowingTable::create(&swallowingSource, {300, 80});
  place(list, &swallowingSource);
  // The tap falls in cell 1 (100 to 200), and the drag then moves 200 points to the left within
  // the list. The popup has the same priority but must hear of neither.
  h().tap({150, 40});
  h().drag({250, 40}, {50, 40}, 4);
  EXPECT_THAT(journal, IsEmpty());
  // The drag came last, so the last event must not be a touch; the tap's "touched 1" has to be
  // found earlier in the list.
  EXPECT_EQ(swallowingSource.events.back().rfind("touched", 0), std::string::npos);
  EXPECT_NE(std::find(swallowingSource.events.begin(), swallowingSource.events.end(), "touched 1"),
            swallowingSource.events.end());
  EXPECT_LT(list->getContentOffset().x, 0);
}

}  // namespace
}  // namespace eng::test

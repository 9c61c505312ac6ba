// A scroll view of cells in one row or column, asked of a data source as they come into view and
// recycled as they leave it (dequeueCell() hands them back to be filled again). A cell touch is
// reported on release, only when the finger did not move beyond the scroll view's threshold. Engine
// thread only; the table owns its cells (shown ones are children of the container, the rest
// queued); the data source and delegate are borrowed and must outlive their use here.
#pragma once

#include <cstddef>
#include <vector>

#include "ui/ScrollView.h"

namespace eng {

class TableView;

class TableViewCell : public Node {
 public:
  static constexpr size_t kInvalidIndex = static_cast<size_t>(-1);
  static TableViewCell* create();
  bool init() override;
  const char* typeName() const override { return "TableViewCell"; }

  size_t getIdx() const { return idx_; }
  void setIdx(size_t idx) { idx_ = idx; }
  int getObjectID() const { return objectID_; }
  void setObjectID(int id) { objectID_ = id; }
  // Called when the cell goes back to the queue.
  virtual void reset() { idx_ = kInvalidIndex; }

 public:
  TableViewCell() = default;

 private:
  size_t idx_ = kInvalidIndex;
  int objectID_ = 0;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  // The size of every cell, unless cellSizeAtIndex says otherwise.
  virtual Size cellSizeForTable(TableView* table) {
    (void)table;
    return {};
  }
  virtual Size cellSizeAtIndex(TableView* table, size_t idx) {
    (void)idx;
    return cellSizeForTable(table);
  }
  // A cell for the index: dequeueCell() when it gives one, a new autoreleased one otherwise.
  virtual TableViewCell* cellAtIndex(TableView* table, size_t idx) = 0;
  virtual size_t numberOfCells(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
  virtual void tableCellHighlighted(TableView* table, TableViewCell* cell) {
    (void)table, (void)cell;
  }
  virtual void tableCellUnhighlighted(TableView* table, TableViewCell* cell) {
    (void)table, (void)cell;
  }
  virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {
    (void)table, (void)cell;
  }
};

// Where cell 0 sits in a vertical table.
enum class TableFillOrder { TopDown, BottomUp };

class TableView : public ScrollView {
 public:
  static TableView* create(TableViewDataSource* dataSource, Size viewSize,
                           Node* container = nullptr);
  bool initWithViewSize(Size viewSize, Node* container = nullptr) override;
  const char* typeName() const override { return "TableView"; }

  void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
  TableViewDataSource* getDataSource() const { return dataSource_; }
  // Also the scroll delegate: it hears every scroll.
  void setTableDelegate(TableViewDelegate* delegate);
  TableViewDelegate* getTableDelegate() const { return tableDelegate_; }
  void setVerticalFillOrder(TableFillOrder order);
  TableFillOrder getVerticalFillOrder() const { return fillOrder_; }

  // Recycles every cell, measures the cells again and shows the start of the list (left, or top).
  void reloadData();
  // A cell taken back from view, or null; the caller fills it and returns it from cellAtIndex.
  TableViewCell* dequeueCell();
  // The shown cell of an index, or null.
  TableViewCell* cellAtIndex(size_t idx) const;
  // Asks the data source for the index again, when it is shown.
  void updateCellAtIndex(size_t idx);
  size_t visibleCellCount() const { return used_.size(); }
  size_t queuedCellCount() const { return freed_.size(); }

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

 public:
  TableView() = default;

 protected:
  void didScroll() override;

 private:
  bool horizontal() const { return getDirection() == ScrollDirection::Horizontal; }
  void measureCells();
  // Distance from the start of the list (left, top for top-down, bottom for bottom-up) to a cell.
  size_t indexAtDistance(float distance) const;
  Point cellPosition(size_t idx) const;
  size_t indexAtWorldPoint(Point world) const;
  void recycle(size_t position);
  void showCell(size_t idx);
  void layoutVisibleCells();
  void unhighlightTouched();

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  TableFillOrder fillOrder_ = TableFillOrder::BottomUp;
  std::vector<float> starts_;  // starts_[i]: distance to cell i; starts_[n]: the list's length
  std::vector<RefPtr<TableViewCell>> used_;  // shown, ascending index
  std::vector<RefPtr<TableViewCell>> freed_;
  RefPtr<TableViewCell> touchedCell_;
  bool laying_ = false;
};

}  // namespace eng

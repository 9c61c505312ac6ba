/*
 * Shows a long list of cells in a scroll view while keeping nodes just for the indices in view.
 * reloadData asks the data source for the sizes, builds the running sums in starts_ and sets the
 * offset; that move reaches didScroll, where layoutVisibleCells recycles cells that left the view
 * and requests those that entered. used_ holds the shown cells sorted by index, and freed_ those
 * waiting for dequeueCell. Distances run from the start of cell 0, and cellPosition and
 * indexAtWorldPoint turn them to container coordinates and back.
 */
#include "ui/TableView.h"

#include <algorithm>

namespace eng {

TableViewCell* TableViewCell::create() { return createAndInit<TableViewCell>(); }

bool TableViewCell::init() {
  anchor_ = {0, 0};
  return true;
}

TableView* TableView::create(TableViewDataSource* dataSource, Size viewSize, Node* container) {
  auto* table = new TableView();
  table->setDataSource(dataSource);
  if (!table->initWithViewSize(viewSize, container)) {
    table->release();
    return nullptr;
  }
  table->reloadData();
  return autoreleased(table);
}

bool TableView::initWithViewSize(Size viewSize, Node* container) {
  if (!ScrollView::initWithViewSize(viewSize, container)) return false;
  setDirection(ScrollDirection::Vertical);
  return true;
}

void TableView::setTableDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  // The same object also becomes the scroll delegate, replacing one set through setDelegate.
  setDelegate(delegate);
}

void TableView::setVerticalFillOrder(TableFillOrder order) {
  if (fillOrder_ == order) return;
  fillOrder_ = order;
  if (!used_.empty()) reloadData();
}

void TableView::measureCells() {
  const size_t n = dataSource_ ? dataSource_->numberOfCells(this) : 0;
  // One entry more than there are cells: heights 40, 60 and 50 give 0, 40, 100, 150. Cell i spans
  // starts_[i] to starts_[i + 1], and the last entry is the full length.
  starts_.assign(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const Size s = dataSource_->cellSizeAtIndex(this, i);
    starts_[i + 1] = starts_[i] + (horizontal() ? s.width : s.height);
  }
  const float length = starts_[n];
  const Size view = getViewSize();
  setContainerSize(horizontal() ? Size{length, view.height} : Size{view.width, length});
}

size_t TableView::indexAtDistance(float distance) const {
  const size_t n = starts_.size() - 1;
  if (n == 0) return TableViewCell::kInvalidIndex;
  // Finds the first start beyond the distance and steps back one. With starts 0, 40, 100, 150, a
  // distance of 40 finds 100 and gives cell 1. Distances outside the list give the first or last
  // cell, so callers that care check the range first.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), distance);
  const size_t idx = it == starts_.begin() ? 0 : static_cast<size_t>(it - starts_.begin()) - 1;
  return std::min(idx, n - 1);
}

Point TableView::cellPosition(size_t idx) const {
  if (horizontal()) return {starts_[idx], 0};
  if (fillOrder_ == TableFillOrder::BottomUp) return {0, starts_[idx]};
  // Top down, cell 0 sits at the container's upper end: with length 150 and a first height of 40
  // its lower edge is at 110.
  return {0, starts_.back() - starts_[idx + 1]};
}

size_t TableView::indexAtWorldPoint(Point world) const {
  Node* container = getContainer();
  if (!container || starts_.size() < 2) return TableViewCell::kInvalidIndex;
  const Point local = container->convertToNodeSpace(world);
  const float length = starts_.back();
  float d = horizontal() ? local.x : local.y;
  if (!horizontal() && fillOrder_ == TableFillOrder::TopDown) d = length - d;
  if (d < 0 || d >= length) return TableViewCell::kInvalidIndex;
  return indexAtDistance(d);
}

TableViewCell* TableView::cellAtIndex(size_t idx) const {
  for (const auto& c : used_) {
    if (c->getIdx() == idx) return c.get();
  }
  return nullptr;
}

TableViewCell* TableView::dequeueCell() {
  if (freed_.empty()) return nullptr;
  TableViewCell* cell = freed_.front().get();
  // Erasing the cell from freed_ drops that list's reference, so another is taken first.
  cell->retain();
  cell->autorelease();  // the caller gets it for the rest of the frame, as from create()
  freed_.erase(freed_.begin());
  return cell;
}

void TableView::recycle(size_t position) {
  // Holds the cell while used_ and the parent let go of it. The highlight is ended and the
  // delegate told before reset, while the cell is still in used_.
  RefPtr<TableViewCell> cell = used_[position];
  if (cell == touchedCell_) unhighlightTouched();
  if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell.get());
  used_.erase(used_.begin() + static_cast<std::ptrdiff_t>(position));
  freed_.push_back(cell);
  cell->reset();
  if (cell->getParent()) cell->removeFromParent(true);
}

void TableView::showCell(size_t idx) {
  if (!dataSource_) return;
  RefPtr<TableViewCell> cell(dataSource_->cellAtIndex(this, idx));
  // With no cell from the data source the index stays empty, and the next layout asks again.
  if (!cell) return;
  // A data source may hand back a queued cell without dequeueing it.
  freed_.erase(std::remove(freed_.begin(), freed_.end(), cell), freed_.end());
  cell->setIdx(idx);
  cell->setAnchorPoint({0, 0});
  cell->setPosition(cellPosition(idx));
  Node* container = getContainer();
  if (cell->getParent() != container) {
    if (cell->getParent()) cell->removeFromParent(false);
    container->addChild(cell.get());
  }
  // Inserting before the first larger index keeps used_ sorted.
  const auto at =
      std::find_if(used_.begin(), used_.end(), [idx](const auto& c) { return c->getIdx() > idx; });
  used_.insert(at, cell);
}

void TableView::updateCellAtIndex(size_t idx) {
  if (idx + 1 >= starts_.size()) return;
  for (size_t i = 0; i < used_.size(); ++i) {
    if (used_[i]->getIdx() == idx) {
      // Recycled before the new cell is requested, so the data source can reuse it.
      recycle(i);
      break;
    }
  }
  showCell(idx);
}

void TableView::layoutVisibleCells() {
  // Data source and delegate calls made below may scroll the table; laying_ keeps such a nested
  // call from changing used_ during the loops.
  if (laying_ || !getContainer()) return;
  laying_ = true;
  const float length = starts_.back();
  const Point offset = getContentOffset();
  const Size view = getViewSize();
  float d0 = 0, d1 = 0;
  if (horizontal()) {
    d0 = -offset.x / getContainer()->getScaleX();
    d1 = d0 + view.width / getContainer()->getScaleX();
  } else {
    const float y0 = -offset.y / getContainer()->getScaleY();
    const float y1 = y0 + view.height / getContainer()->getScaleY();
    // With length 150, a view 100 high and offset -50 at scale 1, y runs from 50 to 150, so top
    // down the distances run from 0 to 100. For heights 40, 60 and 50 that shows cells 0 and 1;
    // cell 2 starts at 100 and stays out.
    d0 = fillOrder_ == TableFillOrder::TopDown ? length - y1 : y0;
    d1 = fillOrder_ == TableFillOrder::TopDown ? length - y0 : y1;
  }
  const bool any = starts_.size() > 1 && d1 > 0 && d0 < length;
  // A cell starting exactly at the far edge is not in view.
  const size_t first = any ? indexAtDistance(std::max(d0, 0.0f)) : 1;
  const size_t last = any ? indexAtDistance(std::min(d1, length) - 1e-3f) : 0;
  // Runs backwards because recycle erases from used_, and comes before showing so that departing
  // cells can serve the arriving ones.
  for (size_t i = used_.size(); i-- > 0;) {
    const size_t idx = used_[i]->getIdx();
    if (!any || idx < first || idx > last) recycle(i);
  }
  if (any) {
    for (size_t idx = first; idx <= last; ++idx) {
      if (!cellAtIndex(idx)) showCell(idx);
    }
  }
  laying_ = false;
}

void TableView::didScroll() {
  layoutVisibleCells();
  ScrollView::didScroll();
}

void TableView::reloadData() {
  touchedCell_ = nullptr;
  while (!used_.empty()) recycle(used_.size() - 1);
  measureCells();
  const Point min = minContainerOffset();
  // Vertical tables start at the container's top: view 100 and length 150 give y = -50. The call
  // reaches didScroll even when the offset is unchanged, and that is what creates the cells.
  setContentOffset(clampOffset(horizontal() ? Point{0, 0} : Point{0, min.y}), false);
}

void TableView::unhighlightTouched() {
  RefPtr<TableViewCell> cell = touchedCell_;
  // Cleared before the callback, so a nested call does not report the same cell twice.
  touchedCell_ = nullptr;
  if (cell && tableDelegate_) tableDelegate_->tableCellUnhighlighted(this, cell.get());
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
  if (!ScrollView::onTouchBegan(touch, event)) return false;
  const size_t idx = indexAtWorldPoint(touch->getLocation());
  touchedCell_ = idx == TableViewCell::kInvalidIndex ? nullptr : cellAtIndex(idx);
  if (touchedCell_ && tableDelegate_)
    tableDelegate_->tableCellHighlighted(this, touchedCell_.get());
  return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
  ScrollView::onTouchMoved(touch, event);
  if (touchedCell_ && isTouchMoved()) unhighlightTouched();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
  // Both are read before the base call, which resets the moved flag, and the reference keeps the
  // cell alive through the callbacks.
  RefPtr<TableViewCell> cell = touchedCell_;
  const bool moved = isTouchMoved();
  ScrollView::onTouchEnded(touch, event);
  if (!cell) return;
  unhighlightTouched();
  // A tap counts if the cell is still the one shown for its index and the finger lifted over it;
  // the unhighlight callback may have reloaded the table.
  if (!moved && tableDelegate_ && cellAtIndex(cell->getIdx()) == cell &&
      indexAtWorldPoint(touch->getLocation()) == cell->getIdx()) {
    tableDelegate_->tableCellTouched(this, cell.get());
  }
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
  unhighlightTouched();
  ScrollView::onTouchCancelled(touch, event);
}

}  // namespace eng

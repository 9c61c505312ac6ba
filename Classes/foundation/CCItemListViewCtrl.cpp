/*
 * Feeds a list of picture-and-caption items to a scrolling table and turns a touch on a cell into
 * a posted text. The control copies the caller's list at creation, and on first entering the stage
 * it builds the table with itself as both data source and delegate. From then on the table pulls
 * sizes and cells from it, and each cell request or scroll also refreshes the edge arrows.
 * Captions are built with the font stored by setDisplayInfo, so that call belongs before the
 * control enters the stage.
 */
#include "foundation/CCItemListViewCtrl.h"

#include "base/Log.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"
#include "scene/Director.h"
#include "scene/TouchDispatcher.h"
#include "services/NotificationCenter.h"

namespace {

// Stacking order of the control's children: the frame lies at the bottom, the table above it, and
// the arrows on top so that cells scrolling past do not cover them.
constexpr int kBackgroundZ = 101;
constexpr int kTableZ = 102;
constexpr int kArrowZ = 201;
constexpr int kFirstObjectId = 200;

}  // namespace

CCItemObject* CCItemObject::create() { return eng::autoreleased(new CCItemObject()); }

CCItemObject* CCItemObject::create(const std::string& image, eng::Point imagePosition,
                                   float imageScale, const std::string& text,
                                   eng::Point textPosition, float textScale, int textWidth,
                                   const std::string& itemId) {
  CCItemObject* item = create();
  item->image = image;
  item->imagePosition = imagePosition;
  item->imageScale = imageScale;
  item->text = text;
  item->textPosition = textPosition;
  item->textScale = textScale;
  item->textWidth = textWidth;
  item->itemId = itemId;
  return item;
}

CCTableViewEx* CCTableViewEx::create(eng::TableViewDataSource* dataSource, eng::Size size) {
  auto* table = new CCTableViewEx();
  // The source has to be in place before reloadData, which relies on it for the cells.
  table->setDataSource(dataSource);
  if (!table->initWithViewSize(size, nullptr)) {
    table->release();
    return nullptr;
  }
  table->reloadData();
  return eng::autoreleased(table);
}

// The final true asks the dispatcher to swallow the touches this table claims. The base version is
// not called, so registered_ has to be set here.
void CCTableViewEx::registerWithTouchDispatcher() {
  eng::Director::shared()->getTouchDispatcher()->addTargetedDelegate(
      static_cast<eng::TargetedTouchDelegate*>(this), touchPriority_, true);
  registered_ = true;
}

CCItemListViewCtrl* CCItemListViewCtrl::create(eng::Array<CCItemObject>* items, eng::Node* listener,
                                               eng::Size viewSize, int margin, eng::Size itemSize,
                                               int direction, int priority) {
  auto* control = new CCItemListViewCtrl();
  if (!control->init(items, viewSize, margin, itemSize, direction, priority)) {
    control->release();
    return nullptr;
  }
  control->listener = listener;
  return eng::autoreleased(control);
}

CCItemListViewCtrl::~CCItemListViewCtrl() {
  // The table may outlive this control for a moment (held by a dispatch); it must not call back.
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setTableDelegate(nullptr);
  }
}

bool CCItemListViewCtrl::init(eng::Array<CCItemObject>* list, eng::Size size, int inset,
                              eng::Size cell, int dir, int priority) {
  if (!eng::Node::init()) return false;
  items = eng::Array<CCItemObject>::create();
  // A null list gives an empty control. The array is copied but the item objects are shared:
  // adding to the caller's array later changes nothing here, while an edited item shows its new
  // values the next time a cell is filled for it.
  if (list) {
    for (CCItemObject* item : list->items()) items->add(item);
  }
  viewSize = size;
  margin = inset;
  itemSize = cell;
  direction = static_cast<eng::ScrollDirection>(dir);
  touchPriority = priority;
  selectedId.clear();
  setContentSize(viewSize);
  return true;
}

void CCItemListViewCtrl::setDisplayInfo(const std::string& background,
                                        const std::string& leftArrowFile,
                                        const std::string& rightArrowFile,
                                        const std::string& fontFile) {
  font = fontFile;
  if (!background.empty()) {
    const auto m = static_cast<float>(margin);
    eng::NineSliceSprite* frame = eng::NineSliceSprite::create(background);
    if (frame) {
      const eng::Size original = frame->getOriginalSize();
      // The margin doubles as the border that must not stretch: with a margin of 10 and a 100 by
      // 80 picture, the stretchable centre is {10, 10, 80, 60}.
      frame->setCapInsets({m, m, original.width - 2 * m, original.height - 2 * m});
      frame->setPreferredSize(viewSize);
      frame->setAnchorPoint({0, 0});
      frame->setPosition(0, 0);
      addChild(frame, kBackgroundZ);
    }
  }
  // Other directions stop here with both arrows null, which setArrowVisibility takes as nothing to
  // do.
  if (direction != eng::ScrollDirection::Horizontal) return;
  const float midY = viewSize.height / 2;
  leftArrow = eng::Sprite::create(leftArrowFile);
  if (leftArrow) {
    leftArrow->setAnchorPoint({0, 0.5f});
    leftArrow->setPosition(static_cast<float>(margin), midY);
    addChild(leftArrow, kArrowZ);
  }
  rightArrow = eng::Sprite::create(rightArrowFile);
  if (rightArrow) {
    // Anchored by its right edge, mirroring the left arrow: in a view 300 wide with a margin of
    // 10, the arrow ends at x = 290.
    rightArrow->setAnchorPoint({1, 0.5f});
    rightArrow->setPosition(viewSize.width - static_cast<float>(margin), midY);
    addChild(rightArrow, kArrowZ);
  }
}

void CCItemListViewCtrl::onEnter() {
  eng::Node::onEnter();
  // One table for the control's life: entering again (after a popup above closed, say) reloads it
  // rather than stacking a second table that would post every touch twice.
  if (tableView) {
    tableView->reloadData();
    return;
  }
  const auto m = static_cast<float>(margin);
  // The table is inset by the margin on every side: a 300 by 100 view with a margin of 10 gives a
  // 280 by 80 table at (10, 10). Cells requested while create runs find tableView still null, so
  // they leave the arrows alone.
  tableView = CCTableViewEx::create(this, {viewSize.width - 2 * m, viewSize.height - 2 * m});
  if (!tableView) return;
  tableView->setTouchEnabled(true);
  tableView->setTouchPriority(touchPriority);
  tableView->setDirection(direction);
  tableView->setPosition(m, m);
  tableView->setTableDelegate(this);
  tableView->setVerticalFillOrder(eng::TableFillOrder::TopDown);
  addChild(tableView, kTableZ);
  // The load inside create ran before the direction and fill order were set, so the cells have to
  // be laid out again. This time tableView is set and the arrows can follow.
  tableView->reloadData();
}

void CCItemListViewCtrl::onExit() { eng::Node::onExit(); }

// A cell spans the table across the scroll direction and takes the item size along it. In a
// horizontal list 100 high with a margin of 10, an item width of 60 gives cells of 60 by 80.
eng::Size CCItemListViewCtrl::cellSizeForTable(eng::TableView* table) {
  (void)table;
  const auto m2 = 2 * static_cast<float>(margin);
  switch (direction) {
    case eng::ScrollDirection::Horizontal:
      return {itemSize.width, viewSize.height - m2};
    case eng::ScrollDirection::Vertical:
      return {viewSize.width - m2, itemSize.height};
    default:
      return itemSize;
  }
}

size_t CCItemListViewCtrl::numberOfCells(eng::TableView* table) {
  (void)table;
  return items ? items->count() : 0;
}

CCItemObject* CCItemListViewCtrl::itemAt(size_t idx) const {
  return items ? items->at(idx) : nullptr;
}

void CCItemListViewCtrl::setPicture(eng::TableViewCell* cell, const CCItemObject* item) {
  if (item->image.empty()) return;
  eng::Sprite* picture = eng::Sprite::create(item->image);
  if (!picture) return;
  picture->setScale(item->imageScale);
  picture->setPosition(item->imagePosition);
  picture->setAnchorPoint({0, 0.5f});
  cell->addChild(picture, 0, kPictureTag);
}

void CCItemListViewCtrl::addCaption(eng::TableViewCell* cell, const CCItemObject* item) {
  // A textWidth of 120 wraps at 120, while 0 or less becomes -1, passed on to mean no wrapping.
  const float width = item->textWidth > 0 ? static_cast<float>(item->textWidth) : -1;
  eng::BitmapFontLabel* caption = eng::BitmapFontLabel::create(item->text, font, width);
  if (!caption) return;
  caption->setScale(item->textScale);
  caption->setPosition(item->textPosition);
  caption->setAnchorPoint({0, 0.5f});
  cell->addChild(caption, 0, kCaptionTag);
}

// Fills a recycled cell when the table has one to spare and builds a new one otherwise. Picture
// and caption are found again by their tags, so both must be added with kPictureTag and
// kCaptionTag.
eng::TableViewCell* CCItemListViewCtrl::cellAtIndex(eng::TableView* table, size_t idx) {
  CCItemObject* item = itemAt(idx);
  eng::TableViewCell* cell = table->dequeueCell();
  if (cell) {
    if (item) {
      // Items can share a cell pointer: once the cell of item 0 is reused for item 7, both point
      // to it, so this does not prove that an item is on screen.
      item->cell = cell;
      // A label already in the cell is kept and given the new text. For an item without a caption
      // that text is empty, which clears the old one.
      auto* caption = dynamic_cast<eng::BitmapFontLabel*>(cell->getChildByTag(kCaptionTag));
      if (caption) {
        caption->setScale(item->textScale);
        caption->setString(item->text);
      } else if (!item->text.empty()) {
        // A cell that last showed an item without a caption has no label to reuse.
        addCaption(cell, item);
      }
      // The old picture goes first because setPicture adds nothing for an item without an image,
      // and the previous item's picture would otherwise stay.
      cell->removeChildByTag(kPictureTag);
      setPicture(cell, item);
    }
  } else {
    cell = eng::TableViewCell::create();
    // The id tells which index the cell was first made for (index 3 gives 203) and is not updated
    // on reuse; touches go by getIdx instead.
    cell->setObjectID(static_cast<int>(idx) + kFirstObjectId);
    if (item) {
      item->cell = cell;
      setPicture(cell, item);
      if (!item->text.empty()) addCaption(cell, item);
    }
  }
  setArrowVisibility();
  return cell;
}

void CCItemListViewCtrl::tableCellTouched(eng::TableView* table, eng::TableViewCell* cell) {
  (void)table;
  CCItemObject* item = cell ? itemAt(cell->getIdx()) : nullptr;
  if (!item) return;
  eng::log("ItemId (%s) selected", item->itemId.c_str());
  // Stored before the post, so an observer that calls getSelectedId already gets the new id.
  selectedId = item->itemId;
  // A copy: an observer may change the list while the text is being delivered.
  const std::string id = item->itemId;
  eng::NotificationCenter::shared()->postText("list_item_selected", id);
}

void CCItemListViewCtrl::scrollViewDidScroll(eng::ScrollView* view) {
  (void)view;
  setArrowVisibility();
}

// The content offset falls from its maximum at the left end to its minimum at the right end. With
// bounds of 0 and -120, offset 0 shows only the right arrow, -50 shows both and -120 only the left
// one. The 0.1 margin keeps rounding errors from showing an arrow at an edge.
void CCItemListViewCtrl::setArrowVisibility() {
  if (!tableView || !leftArrow || !rightArrow) return;
  const float x = tableView->getContentOffset().x;
  leftArrow->setVisible(x - tableView->maxContainerOffset().x < -0.1f);
  rightArrow->setVisible(x - tableView->minContainerOffset().x > 0.1f);
}

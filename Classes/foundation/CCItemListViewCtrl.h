// A scrolling row (or column) of pictures with captions on the engine's table view. Touching an
// item posts "list_item_selected" with the item's id as text (valid only during the post); a drag
// scrolls and posts nothing. A horizontal list shows left and right arrows while items lie beyond
// either edge. The control owns its copy of the item list and its table view (a child made when it
// first enters the stage); the listener node is kept, never called. Engine thread only.
#pragma once

#include <string>

#include "base/Containers.h"
#include "render/Sprite.h"
#include "scene/Node.h"
#include "ui/TableView.h"

// One list item. `cell` is the cell that last showed it (borrowed: cells are recycled).
class CCItemObject : public eng::Ref {
 public:
  static CCItemObject* create();
  static CCItemObject* create(const std::string& image, eng::Point imagePosition, float imageScale,
                              const std::string& text, eng::Point textPosition, float textScale,
                              int textWidth, const std::string& itemId);

  std::string image;  // empty for none
  eng::Point imagePosition;
  float imageScale = 1;
  std::string text;  // empty for none
  eng::Point textPosition;
  float textScale = 1;
  int textWidth = 0;  // 0 or less: no wrapping
  eng::TableViewCell* cell = nullptr;
  std::string itemId;

 private:
  CCItemObject() = default;
};

// A table view that swallows the touches it claims, so that a list inside a modal popup scrolls
// while nothing below it hears the touch.
class CCTableViewEx : public eng::TableView {
 public:
  static CCTableViewEx* create(eng::TableViewDataSource* dataSource, eng::Size size);
  void registerWithTouchDispatcher() override;
  const char* typeName() const override { return "CCTableViewEx"; }

 public:
  CCTableViewEx() = default;
};

class CCItemListViewCtrl : public eng::Node,
                           public eng::TableViewDataSource,
                           public eng::TableViewDelegate {
 public:
  static constexpr int kPictureTag = 1001;
  static constexpr int kCaptionTag = 1002;

  // `direction`: 0 horizontal, 1 vertical. Null when the initialisation fails.
  static CCItemListViewCtrl* create(eng::Array<CCItemObject>* items, eng::Node* listener,
                                    eng::Size viewSize, int margin, eng::Size itemSize,
                                    int direction, int priority);
  ~CCItemListViewCtrl() override;
  using eng::Node::init;
  bool init(eng::Array<CCItemObject>* items, eng::Size viewSize, int margin, eng::Size itemSize,
            int direction, int priority);

  // An empty background name gives no background; a picture that does not load is left out.
  void setDisplayInfo(const std::string& background, const std::string& leftArrowFile,
                      const std::string& rightArrowFile, const std::string& fontFile);
  void setArrowVisibility();

  void onEnter() override;
  void onExit() override;

  eng::Size cellSizeForTable(eng::TableView* table) override;
  eng::TableViewCell* cellAtIndex(eng::TableView* table, size_t idx) override;
  size_t numberOfCells(eng::TableView* table) override;
  void tableCellTouched(eng::TableView* table, eng::TableViewCell* cell) override;
  void scrollViewDidScroll(eng::ScrollView* view) override;

  const std::string& getSelectedId() const { return selectedId; }
  CCTableViewEx* getTableView() const { return tableView; }
  eng::Sprite* getLeftArrow() const { return leftArrow; }
  eng::Sprite* getRightArrow() const { return rightArrow; }
  eng::Node* getListener() const { return listener; }
  const char* typeName() const override { return "CCItemListViewCtrl"; }

 protected:
  CCItemListViewCtrl() = default;

 private:
  CCItemObject* itemAt(size_t idx) const;
  void setPicture(eng::TableViewCell* cell, const CCItemObject* item);
  void addCaption(eng::TableViewCell* cell, const CCItemObject* item);

  eng::Node* listener = nullptr;  // borrowed, never called
  eng::ScrollDirection direction = eng::ScrollDirection::Horizontal;
  eng::Sprite* leftArrow = nullptr;   // a child
  eng::Sprite* rightArrow = nullptr;  // a child
  eng::Size viewSize;
  int margin = 0;
  int touchPriority = 0;
  eng::RefPtr<eng::Array<CCItemObject>> items;
  CCTableViewEx* tableView = nullptr;  // a child once on stage
  std::string selectedId;
  eng::Size itemSize;
  std::string font;
};

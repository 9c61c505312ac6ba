/*
 * Turns ranking replies into row objects and draws them as one of three tabs in `contentLayer`.
 * initRankingInfo() has to fill the balance and level lists before onEnter(), which draws the
 * first tab at once. The third tab takes a round trip: getRanking() notes the room and queues a
 * task, then onGetRankingCompleted() parses the reply, refills `gameRanks` and has the rows drawn
 * in the layout that layoutOf() gives for the room. The rows of the three tabs end in drawRow(),
 * which takes its positions from a RowLayout and its texts from a RowTexts.
 */
#include "lobby/RankingPopup.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/CCItemListViewCtrl.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "lobby/Avatar.h"
#include "lobby/PopupParts.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/GameRoomObject.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "services/FileUtils.h"

namespace {

constexpr eng::Color3B kTitleColor{246, 255, 0};
constexpr float kHighlightStretch = 6.382979f;
constexpr int kMostShownRank = 999;
constexpr const char* kNote = "(Statistics from players that are active in the last 7 days)";

using Formatter = std::string (*)(const std::string&, const std::string&);

}  // namespace

// The numbers of one row function: where its rows stand and what its columns show.
struct RankingPopup::RowLayout {
  // Distances down from the top of the content layer. The first three rows use topStart and
  // topStep, later ones start and step, but both multiply by the index in the whole list: with
  // kListLayout row 2 is 160 + 2 * 50 = 260 down and row 3 is 190 + 3 * 40 = 310 down.
  float topStart, topStep, start, step;
  float badgeX;
  float flagX, flagScaleTop, flagScale;
  float avatarX, avatarScale;
  float nameXTop, nameX;
  // A limit in bytes, not characters, so a name in multi-byte letters is cut after fewer letters.
  size_t nameBytes;
  float fontScaleTop, fontScale;
};

// The texts of one row, whichever list it comes from, with its value columns in drawing order.
struct RankingPopup::RowTexts {
  // A value column: drawRow() passes `text` and `suffix` to `format` and right-aligns the result
  // `offset` units in from the right edge of the content layer.
  struct Column {
    std::string text;
    Formatter format;
    const char* suffix;
    float offset;
  };
  // These are references into the row object, which therefore has to outlive this struct; it is
  // built as a temporary for a single drawRow() call. The column texts are copies.
  const std::string& stationId;
  const std::string& name;
  const std::string& country;
  const std::string& avatar;
  const std::string& rank;
  std::vector<Column> columns;
};

namespace {

// The values are matched to RowLayout by position, so a field inserted or moved there needs the
// same change in the three layouts here.
constexpr RankingPopup::RowLayout kListLayout(size_t nameBytes) {
  return {160, 50, 190, 40, 95, 200, 1.3f, 1.0f, 140, 0.77f, 240, 230, nameBytes, 1.1f, 0.9f};
}
// Rows with five value columns: the badge, flag, avatar and name stand 50 units further left than
// in kRoomLayout to make space for them.
constexpr RankingPopup::RowLayout kRoomLayout1{150, 47,    180, 37,  75, 180,   1.25f, 0.95f,
                                               120, 0.72f, 220, 210, 15, 1.05f, 0.85f};
constexpr RankingPopup::RowLayout kRoomLayout(size_t nameBytes) {
  return {150, 47, 180, 37, 125, 230, 1.25f, 0.95f, 170, 0.72f, 270, 260, nameBytes, 1.05f, 0.85f};
}

std::string text(const Json::Value& element, const char* key) {
  return JsonReader::text(element, key);
}

}  // namespace

// ---- rows

RankObject* RankObject::create() { return eng::autoreleased(new RankObject()); }

// An emptied `rank` is what marks an own row as absent: the tabs test it before they draw that
// row.
void RankObject::clear() {
  for (std::string* field : {&stationId, &name, &country, &value, &level, &avatar, &rank})
    field->clear();
}

GameRankObject* GameRankObject::create() { return eng::autoreleased(new GameRankObject()); }

void GameRankObject::clear() {
  // Back to 0 so that a reply without a room id does not pick its figures by the room shown
  // before.
  gameRoomId = 0;
  for (std::string* field :
       {&stationId, &name, &country, &blueSpin, &redSpin, &yellowSpin, &win, &bet, &avatar, &rank})
    field->clear();
}

// ---- making and entering

RankingPopup* RankingPopup::create(eng::Node* parent, const eng::Color4B& color,
                                   int touchPriority) {
  return createAs<RankingPopup>(parent, color, touchPriority);
}

// Repeats the removal done in onExit(), so that no registration outlives the popup even if it is
// destroyed without having left the scene.
RankingPopup::~RankingPopup() { eng::NotificationCenter::shared()->removeAllObservers(this); }

bool RankingPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  accountManager = AccountManager::sharedAccountManager();
  // The lists and own rows have to exist before initRankingInfo() writes to them. The three own
  // rows are kept for the popup's life and refilled, while list rows are made anew for each reply.
  balanceRanks = eng::Array<RankObject>::create();
  levelRanks = eng::Array<RankObject>::create();
  gameRanks = eng::Array<GameRankObject>::create();
  myGameRank = GameRankObject::create();
  myLevelRank = RankObject::create();
  myBalanceRank = RankObject::create();
  return true;
}

void RankingPopup::onEnter() {
  CCLayerEx::onEnter();
  // Registered on entering and removed in onExit(), so the popup reacts to these broadcasts just
  // while it is on screen.
  auto* center = eng::NotificationCenter::shared();
  center->addObserver(this, eng::notifySelector(&RankingPopup::onNotifyCriticalError),
                      "critical_error");
  center->addObserver(this, eng::notifySelector(&RankingPopup::onNotifyListItemSelected),
                      "list_item_selected");
  setBorder("system_frame.png", 34, 0);
  if (eng::NineSliceSprite* frame = getBorderFrame()) frame->setOpacity(150);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  const eng::Size size = getContentSize();
  titleLabel = popup_parts::addLabel(this, "", "stencil.fnt", {0.5f, 0.5f},
                                     {size.width / 2, size.height - 70}, 0.7f);
  if (titleLabel) titleLabel->setColor(kTitleColor);
  // Both arrows share one click handler, which tells them apart by tag; setArrow() finds them
  // again by the same tag.
  const auto arrow = [this, size](const char* normal, const char* pressed, float x, int tag) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        normal, pressed, this, eng::menuSelector(&RankingPopup::menuClickCallback));
    if (!item || !menu) return;
    item->setPosition(x, size.height - 70);
    item->setTag(tag);
    menu->addChild(item);
  };
  // The arrows stand evenly about the title: a width of 1280 puts them at x 290 and 990.
  arrow("arrow-left_60.png", "arrow-left_60-h.png", size.width * 0.25f - 30, kLeftArrowTag);
  arrow("arrow-right_60.png", "arrow-right_60-h.png", size.width * 0.75f + 30, kRightArrowTag);
  // Must exist before changeTab() below, because the functions that draw a tab return at once
  // without it.
  contentLayer = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 0}, 0);
  contentLayer->setContentSize(eng::Size{size.width, kContentHeight});
  contentLayer->setPosition(0, 0);
  addChild(contentLayer);
  // A step of 0 from tab 1 lands on tab 1 again, which draws the balance list and hides the left
  // arrow.
  currentTab = 1;
  changeTab(0);
}

void RankingPopup::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

void RankingPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // Other tags change no tab. A click is passed on to the base class in either case, an arrow's
  // included.
  if (item && item->getTag() == kLeftArrowTag) changeTab(-1);
  if (item && item->getTag() == kRightArrowTag) changeTab(1);
  CCLayerEx::menuClickCallback(sender);
}

// ---- reading the replies

bool RankingPopup::initRankingInfo(const Json::Value& rankInfo) {
  // The position of an entry decides its meaning. Rows are appended without emptying the lists
  // first, which relies on one call per popup; initGameRankingInfo() does empty its list, as it
  // runs for each room.
  for (Json::ArrayIndex i = 0; i < JsonReader::size(rankInfo); ++i) {
    const Json::Value& entry = JsonReader::element(rankInfo, i);
    const int list = static_cast<int>(i);
    if (list == 0) balanceTitle = text(entry, "displayName");
    if (list == 1) levelTitle = text(entry, "displayName");
    const Json::Value& rows = JsonReader::member(entry, "rankList");
    for (Json::ArrayIndex r = 0; r < JsonReader::size(rows); ++r)
      updateRankObject(RankObject::create(), JsonReader::element(rows, r), list,
                       static_cast<int>(r) + 1, false);
    RankObject* own = list == 0 ? myBalanceRank.get() : myLevelRank.get();
    // Cleared before the check, so a reply without "myRank" leaves the rank empty and the tab
    // draws no own row.
    own->clear();
    const Json::Value& mine = JsonReader::member(entry, "myRank");
    if (!JsonReader::isEmpty(mine))
      updateRankObject(own, JsonReader::element(mine, 0), list, 0, true);
  }
  return true;
}

void RankingPopup::updateRankObject(RankObject* row, const Json::Value& element, int list,
                                    int position, bool own) {
  // Rows of the list are ranked by their order in the reply, so the first gets "1" and a "rank"
  // field in them is ignored. The player's own row may stand far below the list and needs the rank
  // the server sends.
  row->rank = own ? text(element, "rank") : std::to_string(position);
  row->name = text(element, "name");
  row->stationId = text(element, "stationId");
  row->avatar = text(element, "avatar");
  row->country = text(element, "country");
  if (row->name.empty()) row->name = kNoName;
  // Own rows fill the same fields but stay out of the lists, or the player would appear among the
  // leaders.
  if (list == 0) {
    row->value = text(element, "balance");
    if (!own) balanceRanks->add(row);
  } else if (list == 1) {
    row->level = text(element, "level");
    row->value = text(element, "exp");
    if (!own) levelRanks->add(row);
  }
}

void RankingPopup::initGameRankingInfo(const Json::Value& rankInfo) {
  // The list is shared by the rooms, so the rows of the room shown before have to go first.
  gameRanks->removeAll();
  for (Json::ArrayIndex i = 0; i < JsonReader::size(rankInfo); ++i) {
    const Json::Value& entry = JsonReader::element(rankInfo, i);
    gameRoomTitle = text(entry, "displayName");
    const Json::Value& rows = JsonReader::member(entry, "rankList");
    for (Json::ArrayIndex r = 0; r < JsonReader::size(rows); ++r)
      updateGameRankObject(GameRankObject::create(), JsonReader::element(rows, r),
                           static_cast<int>(r) + 1, false);
    myGameRank->clear();
    const Json::Value& mine = JsonReader::member(entry, "myRank");
    if (!JsonReader::isEmpty(mine))
      updateGameRankObject(myGameRank.get(), JsonReader::element(mine, 0), 0, true);
  }
}

void RankingPopup::updateGameRankObject(GameRankObject* row, const Json::Value& element,
                                        int position, bool own) {
  const std::string room = text(element, "gameRoomId");
  // Read before the other figures because the switch below depends on it. The id comes from the
  // element itself, not from rankingRoomId; without one a new row keeps 0 and gets no spin or pick
  // figures.
  if (!room.empty()) row->gameRoomId = std::atoi(room.c_str());
  row->rank = own ? text(element, "rank") : std::to_string(position);
  row->name = text(element, "name");
  row->stationId = text(element, "stationId");
  row->avatar = text(element, "avatar");
  row->country = text(element, "country");
  row->win = text(element, "win");
  // The room decides which keys hold its figures. The groups match layoutOf(): rooms 4, 9 and 10
  // fall to the default because their layout draws just the bet and the win.
  switch (row->gameRoomId) {
    case 1:
    case 2:
    case 3:
      row->blueSpin = text(element, "blueSpin");
      row->redSpin = text(element, "redSpin");
      row->yellowSpin = text(element, "yellowSpin");
      break;
    case 5:
    case 7:
    case 8:
      row->blueSpin = text(element, "picks");
      break;
    case 6:
    case 11:
      row->blueSpin = text(element, "spins");
      break;
    default:
      break;
  }
  row->bet = text(element, "bet");
  if (row->name.empty()) row->name = kNoName;
  if (!own) gameRanks->add(row);
}

// ---- the room lists from the server

void RankingPopup::getRanking(int gameRoomId) {
  // Noted here because the completion handler needs the room to choose the layout and the heading
  // picture.
  rankingRoomId = gameRoomId;
  CCServerTask* task = CCServerTask::create();
  task->taskName = kGameTask;
  task->urlPath = "ranking.game.php";
  // The token is encoded because it becomes part of a query string, where a character such as "&"
  // would end the parameter early.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
                 "&gameRoomId=" + std::to_string(gameRoomId) + "&top=10";
  task->responseMode = 1;
  task->setRetryPolicy(1, true, this);
  task->setTarget(this, serverTaskSelector(&RankingPopup::onGetRankingCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

void RankingPopup::onGetRankingCompleted(int, CCServerTask* task) {
  // Comes before the early returns: a failed reply has to end the loading state too, since
  // isLoading() blocks further room requests. On failure the content already on screen stays.
  hideLoading(this);
  if (!task) return;
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("%s", errors.c_str());
    return;
  }
  const Json::Value& response = JsonReader::member(root, "response");
  const Json::Value& rankInfo = JsonReader::member(response, "rankInfo");
  if (text(root, "status") != "1" || JsonReader::isEmpty(response) || JsonReader::isEmpty(rankInfo))
    return;
  // The rows have to be filled before drawing, as the drawing functions read them from the
  // members. A room with layout 0 draws nothing.
  initGameRankingInfo(rankInfo);
  if (const int layout = layoutOf(rankingRoomId)) showCategoryGameRoom(layout);
}

int RankingPopup::layoutOf(int gameRoomId) {
  // The result selects an entry of kDraw in drawGameRoomRows(). A new room needs a case here, and
  // one in updateGameRankObject() as well if its layout shows spins or picks.
  switch (gameRoomId) {
    case 1:
    case 2:
    case 3:
      return 1;
    case 4:
    case 9:
    case 10:
      return 2;
    case 5:
    case 7:
    case 8:
      return 3;
    case 6:
    case 11:
      return 4;
    default:
      return 0;
  }
}

void RankingPopup::onNotifyCriticalError(eng::Ref* object) {
  // The notification may concern another task; reacting to that one would end the loading state
  // while this popup's own request is still running.
  if (popup_parts::taskOf(object) == kGameTask) hideLoading(this);
}

void RankingPopup::onNotifyListItemSelected(eng::Ref* object) {
  const std::string id = eng::notifyText(object);
  // Picks made while a request is running are ignored, so a second pick cannot change
  // rankingRoomId before the first reply is drawn.
  if (id.empty() || isLoading(this)) return;
  showLoading(this);
  getRanking(std::atoi(id.c_str()));
}

// ---- tabs

void RankingPopup::setArrow(int tag, bool shown) {
  // A missing menu or arrow ends as a null cast and is ignored. Hiding also disables the item, and
  // showing enables it again.
  if (auto* arrow = dynamic_cast<eng::MenuItem*>(menu ? menu->getChildByTag(tag) : nullptr)) {
    arrow->setVisible(shown);
    arrow->setEnabled(shown);
  }
}

void RankingPopup::changeTab(int step) {
  // The branches keep the tab within 1 to 3: a step of -1 from tab 1 gives 0 and stays on 1, a
  // step of 1 from tab 3 gives 4 and stays on 3.
  const int tab = currentTab + step;
  if (tab <= 1) {
    currentTab = 1;
    showCategoryBalance();
    setArrow(kLeftArrowTag, false);
    setArrow(kRightArrowTag, true);
  } else if (tab == 2) {
    currentTab = 2;
    showCategoryLevel();
    setArrow(kLeftArrowTag, true);
    setArrow(kRightArrowTag, true);
  } else {
    currentTab = 3;
    if (isLoading(this)) return;
    // Nothing is drawn here: the tab starts with room 1, and onGetRankingCompleted() draws it when
    // the reply arrives. Until then the earlier content stays visible.
    getRanking(1);
    showLoading(this);
    setArrow(kLeftArrowTag, true);
    setArrow(kRightArrowTag, false);
  }
}

void RankingPopup::clearContent() {
  // The title and the arrows are not children of this layer, so they survive a tab change; the
  // title just gets a new text.
  if (contentLayer) contentLayer->removeAllChildren();
}

void RankingPopup::showCategoryBalance() {
  if (!contentLayer) return;
  clearContent();
  if (titleLabel) titleLabel->setString(balanceTitle);
  const eng::Size size = contentLayer->getContentSize();
  popup_parts::addPicture(contentLayer, "ranking-line1.png", {size.width / 2, size.height - 75});
  // A short list draws fewer rows, and an empty one draws none.
  const size_t rows = std::min<size_t>(balanceRanks->count(), kShownRows);
  for (size_t r = 0; r < rows; ++r)
    drawRankRecord_Balance(balanceRanks->at(r), static_cast<int>(r), false);
  // kOwnRow is 10, the index right after list rows 0 to 9. In a layer 680 high this row stands at
  // 680 - 190 - 10 * 40 = 90, just above the note at 50.
  if (!myBalanceRank->rank.empty()) drawRankRecord_Balance(myBalanceRank.get(), kOwnRow, true);
  if (eng::BitmapFontLabel* note = popup_parts::addLabel(
          contentLayer, kNote, "rockwell_text_20.fnt", {0.5f, 0.5f}, {size.width / 2, 50}, 1.4f))
    note->setColor(kTitleColor);
}

void RankingPopup::showCategoryLevel() {
  if (!contentLayer) return;
  clearContent();
  if (titleLabel) titleLabel->setString(levelTitle);
  const eng::Size size = contentLayer->getContentSize();
  popup_parts::addPicture(contentLayer, "ranking-line2.png", {size.width / 2, size.height - 75});
  const size_t rows = std::min<size_t>(levelRanks->count(), kShownRows);
  for (size_t r = 0; r < rows; ++r)
    drawRankRecord_Level(levelRanks->at(r), static_cast<int>(r), false);
  // As in the balance tab, drawRow() has the last word: it drops this row if the rank is already
  // covered by the list.
  if (!myLevelRank->rank.empty()) drawRankRecord_Level(myLevelRank.get(), kOwnRow, true);
  if (eng::BitmapFontLabel* note = popup_parts::addLabel(
          contentLayer, kNote, "rockwell_text_20.fnt", {0.5f, 0.5f}, {size.width / 2, 50}, 1.4f))
    note->setColor(kTitleColor);
}

void RankingPopup::showCategoryGameRoom(int layout) {
  if (!contentLayer) return;
  clearContent();
  // Clearing the layer removed the room icons as well, so they are rebuilt each time a room is
  // drawn.
  showCategoryGameRoomIcons();
  if (titleLabel) titleLabel->setString(gameRoomTitle);
  const eng::Size size = contentLayer->getContentSize();
  // The folder name is built from the numeric room id, so no text from the reply gets into the
  // path.
  popup_parts::addPicture(contentLayer, eng::formatString("game%d/ranking-line.png", rankingRoomId),
                          {size.width / 2, size.height - 85});
  drawGameRoomRows(layout);
}

void RankingPopup::drawGameRoomRows(int layout) {
  using Draw = void (RankingPopup::*)(const GameRankObject*, int, int, bool);
  // Ordered by layout number: layout 1 is entry 0, layout 4 is entry 3. The range check below has
  // to match the length of this table.
  static constexpr Draw kDraw[] = {
      &RankingPopup::drawRankRecord_GameType1, &RankingPopup::drawRankRecord_GameType2,
      &RankingPopup::drawRankRecord_GameType3, &RankingPopup::drawRankRecord_GameType4};
  if (layout < 1 || layout > 4) return;
  const Draw drawOne = kDraw[layout - 1];
  const size_t rows = std::min<size_t>(gameRanks->count(), kShownRows);
  for (size_t r = 0; r < rows; ++r)
    (this->*drawOne)(gameRanks->at(r), layout, static_cast<int>(r), false);
  // The room layouts use smaller steps than the other two tabs, so this row stands higher: 680 -
  // 180 - 10 * 37 = 130 instead of 90.
  if (!myGameRank->rank.empty()) (this->*drawOne)(myGameRank.get(), layout, kOwnRow, true);
}

void RankingPopup::showCategoryGameRoomIcons() {
  auto* items = eng::Array<CCItemObject>::create();
  for (int i = 0; i < accountManager->gameRoomCount; ++i) {
    GameRoomObject* room = accountManager->getGameRoomByIndex(i);
    // The id names a picture folder: digits only.
    if (!room || !isValidGameRoomId(room->gameRoomId)) continue;
    const std::string& id = room->gameRoomId;
    // The id "7" gives "game7/game7_100.png". The id also goes along as the last argument, in the
    // text form that onNotifyListItemSelected() converts back to a number.
    items->add(CCItemObject::create("game" + id + "/game" + id + "_100.png", {0, 50}, 1, "", {}, 1,
                                    0, id));
  }
  const eng::Size size = contentLayer->getContentSize();
  CCItemListViewCtrl* list =
      CCItemListViewCtrl::create(items, this, eng::Size{size.width - 40, 110}, 5,
                                 eng::Size{110, 100}, 0, popup_parts::kPriority);
  if (!list) return;
  list->setDisplayInfo("", "arrow-list-back.png", "arrow-list-forth.png", popup_parts::kText40);
  list->setPosition(20, 10);
  contentLayer->addChild(list);
}

// ---- drawing rows

void RankingPopup::drawRankRecord_Balance(const RankObject* row, int index, bool own) {
  // The braces fill RowTexts by position: five texts in its field order, then the list of value
  // columns. The drawing functions below do the same.
  drawRow(kListLayout(30),
          {row->stationId,
           row->name,
           row->country,
           row->avatar,
           row->rank,
           {{row->value, &RankingPopup::formatNumber, " ", 200}}},
          index, own);
}

void RankingPopup::drawRankRecord_Level(const RankObject* row, int index, bool own) {
  // Two value columns, with the level 400 and the experience 150 units in from the right edge.
  // Names are cut at 25 bytes rather than the 30 of the balance list, which has one column less.
  drawRow(kListLayout(25),
          {row->stationId,
           row->name,
           row->country,
           row->avatar,
           row->rank,
           {{row->level, &RankingPopup::formatNumber, " ", 400},
            {row->value, &RankingPopup::formatNumber, " ", 150}}},
          index, own);
}

void RankingPopup::drawRankRecord_GameType1(const GameRankObject* row, int, int index, bool own) {
  // The win alone is grouped with commas. The "x" belongs to the yellowSpin column: "12" becomes
  // "12x", while "0" becomes a bare "-".
  drawRow(kRoomLayout1,
          {row->stationId,
           row->name,
           row->country,
           row->avatar,
           row->rank,
           {{row->blueSpin, &RankingPopup::formatColumn, "", 550},
            {row->redSpin, &RankingPopup::formatColumn, "", 420},
            {row->yellowSpin, &RankingPopup::formatColumn, "x", 320},
            {row->bet, &RankingPopup::formatColumn, "", 220},
            {row->win, &RankingPopup::formatNumber, "", 70}}},
          index, own);
}

void RankingPopup::drawRankRecord_GameType2(const GameRankObject* row, int, int index, bool own) {
  // With no spins or picks to show, two columns remain and the name may take 25 bytes instead of
  // 15.
  drawRow(kRoomLayout(25),
          {row->stationId,
           row->name,
           row->country,
           row->avatar,
           row->rank,
           {{row->bet, &RankingPopup::formatColumn, "", 370},
            {row->win, &RankingPopup::formatNumber, "", 170}}},
          index, own);
}

// Layouts 3 and 4 look alike; their rows differ only in what filled blueSpin (picks or spins).
void RankingPopup::drawRankRecord_GameType3(const GameRankObject* row, int, int index, bool own) {
  drawRow(kRoomLayout(15),
          {row->stationId,
           row->name,
           row->country,
           row->avatar,
           row->rank,
           {{row->blueSpin, &RankingPopup::formatColumn, "", 520},
            {row->bet, &RankingPopup::formatColumn, "", 370},
            {row->win, &RankingPopup::formatNumber, "", 170}}},
          index, own);
}

void RankingPopup::drawRankRecord_GameType4(const GameRankObject* row, int layout, int index,
                                            bool own) {
  drawRankRecord_GameType3(row, layout, index, own);
}

void RankingPopup::drawRow(const RowLayout& layout, const RowTexts& row, int index, bool own) {
  using popup_parts::kText40;
  // atoi() gives 0 for a text that does not start with a number, so an own row without a usable
  // rank is dropped by the check below as well. An own rank of 10 is dropped, 11 is drawn.
  const int rank = std::atoi(row.rank.c_str());
  // An own rank among the ten shown is already a row of the list.
  if (own && rank < 11) return;
  const float h = contentLayer->getContentSize().height;
  const float w = contentLayer->getContentSize().width;
  const bool top = index < 3;
  const float fi = static_cast<float>(index);
  // The cast drops fractions, so rows stand on whole units. Row 4 of the balance list in a layer
  // 680 high: 680 - 190 - 4 * 40 = 330.
  const float y = static_cast<float>(static_cast<int>(
      top ? h - layout.topStart - fi * layout.topStep : h - layout.start - fi * layout.step));

  // The player is recognised in two ways: the extra row by its index, a row of the list by its
  // station id. The glow is added before the rest of the row so that the rest is drawn over it.
  if (index == kOwnRow || row.stationId == accountManager->stationId) {
    if (eng::Sprite* glow = popup_parts::addPicture(contentLayer, "ranking-myrank.png", {w / 2, y}))
      glow->setScaleX(kHighlightStretch);
  }
  if (top) {
    // The first three places get a medal picture instead of a number: index 0 uses "rank_1.png".
    if (eng::Sprite* badge = popup_parts::addPicture(
            contentLayer, eng::formatString("rank_%d.png", index + 1), {layout.badgeX, y}))
      badge->setScale(0.5f);
  } else {
    // The extra row shows its number without a circle. Numbers stop at kMostShownRank to fit the
    // narrow column, so rank 4321 appears as 999.
    if (index < kOwnRow)
      popup_parts::addPicture(contentLayer, "blue_circle.png", {layout.badgeX, y});
    popup_parts::addLabel(contentLayer, std::to_string(std::min(rank, kMostShownRank)), kText40,
                          {0.5f, 0.5f}, {layout.badgeX, y}, 0.7f);
  }
  // Checked before the text becomes part of a path: "US" gives "flag/US.png", while "../x" is
  // refused for its dots and slash. A row without a flag keeps the gap, since the other parts have
  // fixed positions.
  if (isFlagCode(row.country)) {
    const std::string flag = "flag/" + row.country + ".png";
    if (eng::FileUtils::shared()->isFileExist(flag)) {
      if (eng::Sprite* picture = popup_parts::addPicture(contentLayer, flag, {layout.flagX, y}))
        picture->setScale(top ? layout.flagScaleTop : layout.flagScale);
    }
  }
  if (Avatar* avatar = createAvatar(row.avatar, {layout.avatarX, y + 8})) {
    avatar->setScale(top ? 1 : layout.avatarScale);
    contentLayer->addChild(avatar);
  }
  const float fontScale = top ? layout.fontScaleTop : layout.fontScale;
  // The name is anchored at its left edge and the values below at their right edge, so longer
  // texts grow towards each other while the columns stay aligned.
  popup_parts::addLabel(contentLayer, cutName(row.name, layout.nameBytes), kText40, {0, 0.5f},
                        {top ? layout.nameXTop : layout.nameX, y}, fontScale);
  for (const RowTexts::Column& column : row.columns)
    popup_parts::addLabel(contentLayer, column.format(column.text, column.suffix), kText40,
                          {1, 0.5f}, {w - column.offset, y}, fontScale);
}

Avatar* RankingPopup::createAvatar(const std::string& avatar, eng::Point position) {
  // The figure is returned unattached; drawRow() scales it and adds it to the content layer.
  Avatar* figure = Avatar::create(true);
  if (!figure) return nullptr;
  figure->setAvatarString(avatar, {0, -3});
  figure->setPosition(position);
  figure->setAnchorPoint(eng::Point{0.5f, 0.5f});
  return figure;
}

// ---- texts

std::string RankingPopup::formatNumber(const std::string& text, const std::string& suffix) {
  // An empty text is not treated as zero: it passes through the loop and leaves just the suffix.
  if (text == "0") return "-";
  std::string out;
  out.reserve(text.size() + text.size() / 3 + suffix.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Counts the characters still to come and puts a comma where that is a multiple of three. For
    // "1234567" this is 6 after the "1" and 3 after the "4", giving "1,234,567"; the check for
    // more than 0 prevents a trailing comma. Characters are counted whatever they are, so the text
    // should be plain digits.
    const size_t after = text.size() - i - 1;
    if (after > 0 && after % 3 == 0) out += ',';
  }
  return out + suffix;
}

std::string RankingPopup::formatColumn(const std::string& text, const std::string& suffix) {
  return text == "0" ? "-" : text + suffix;
}

bool RankingPopup::isFlagCode(const std::string& country) {
  // An empty code would otherwise pass, because all_of() is true for an empty range.
  if (country.empty() || country.size() > 8) return false;
  return std::all_of(country.begin(), country.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

std::string RankingPopup::cutName(const std::string& name, size_t bytes) {
  if (name.size() <= bytes) return name;
  // `end` is the first byte left out, and it is a valid index because the name is longer than
  // `bytes`. With a limit of 15, fourteen ASCII letters and a two-byte letter take 16 bytes; byte
  // 15 is the second half of that letter, so `end` moves back to 14 and the whole letter is
  // dropped.
  size_t end = bytes;
  // Back to the first byte of the character the cut would split.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

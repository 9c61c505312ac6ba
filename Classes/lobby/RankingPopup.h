// RankingPopup: the lobby's full-screen leader board with three tabs: the richest players and the
// most experienced (both from the lobby's "ranking" reply, fixed for the popup's life) and the best
// players of each game room, asked of the server with "ranking.game" one room at a time when the
// player moves to the third tab or picks a room icon. Each row shows a badge or rank number, a flag
// for a plain country code, the avatar thumbnail, the name cut at a character boundary and the
// list's figures; the player's own rows are highlighted, and an own rank below the ten shown is an
// extra row. Everything a tab draws lives in `contentLayer`. Owns its children and its rows;
// borrows the account. Engine thread only; it never builds a file name from a text it has not
// checked.
#pragma once

#include <string>

#include <json/value.h>

#include "base/Containers.h"
#include "foundation/CCLayerEx.h"
#include "player/CCSlotBase.h"

class AccountManager;
class Avatar;
class CCServerTask;

namespace eng {
class BitmapFontLabel;
}

// One row of the balance or the level list.
class RankObject : public eng::Ref {
 public:
  static RankObject* create();  // autoreleased
  void clear();

  std::string stationId, name, country;
  std::string value;  // the balance, or the experience in the level list
  std::string level;  // the level list only
  std::string avatar, rank;

 private:
  RankObject() = default;
};

// One row of a game room's list; blueSpin also holds the picks or spins of rooms without colours.
class GameRankObject : public eng::Ref {
 public:
  static GameRankObject* create();  // autoreleased
  void clear();

  int gameRoomId = 0;
  std::string stationId, name, country, blueSpin, redSpin, yellowSpin, win, bet, avatar, rank;

 private:
  GameRankObject() = default;
};

class RankingPopup : public CCLayerEx, public CCSlotBase {
 public:
  static constexpr int kLeftArrowTag = 1030;
  static constexpr int kRightArrowTag = 1031;
  static constexpr int kOwnRow = 10;
  static constexpr int kShownRows = 10;
  static constexpr float kWidth = 1280;
  static constexpr float kHeight = 720;
  static constexpr float kContentHeight = 680;
  static constexpr const char* kGameTask = "ranking.game";
  static constexpr const char* kNoName = "[NONAME]";

  // Not attached: the lobby hands over the lists, sizes, centres and adds it.
  static RankingPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~RankingPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  // The lobby's "rankInfo": entry 0 the balance list, entry 1 the level list.
  bool initRankingInfo(const Json::Value& rankInfo);
  void getRanking(int gameRoomId);
  void onGetRankingCompleted(int status, CCServerTask* task);
  void initGameRankingInfo(const Json::Value& rankInfo);
  void updateRankObject(RankObject* row, const Json::Value& element, int list, int position,
                        bool own);
  void updateGameRankObject(GameRankObject* row, const Json::Value& element, int position,
                            bool own);

  void changeTab(int step);
  void showCategoryBalance();
  void showCategoryLevel();
  void showCategoryGameRoom(int layout);
  void showCategoryGameRoomIcons();

  void drawRankRecord_Balance(const RankObject* row, int index, bool own);
  void drawRankRecord_Level(const RankObject* row, int index, bool own);
  void drawRankRecord_GameType1(const GameRankObject* row, int layout, int index, bool own);
  void drawRankRecord_GameType2(const GameRankObject* row, int layout, int index, bool own);
  void drawRankRecord_GameType3(const GameRankObject* row, int layout, int index, bool own);
  void drawRankRecord_GameType4(const GameRankObject* row, int layout, int index, bool own);

  // "-" for "0"; otherwise the text grouped by three from the right with commas, then the suffix.
  static std::string formatNumber(const std::string& text, const std::string& suffix);
  // "-" for "0"; otherwise the text and the suffix.
  static std::string formatColumn(const std::string& text, const std::string& suffix);
  // A country code that may name a flag picture: 1 to 8 letters, digits, "_" or "-".
  static bool isFlagCode(const std::string& country);
  // At most `bytes` bytes of `name`, never ending inside a UTF-8 character.
  static std::string cutName(const std::string& name, size_t bytes);
  // The row layout of a room (1 to 4), 0 for a room without one.
  static int layoutOf(int gameRoomId);

  Avatar* createAvatar(const std::string& avatar, eng::Point position);
  void onNotifyCriticalError(eng::Ref* object);
  void onNotifyListItemSelected(eng::Ref* object);

  const char* typeName() const override { return "RankingPopup"; }

  RankingPopup() = default;

  CCLayerEx* contentLayer = nullptr;  // a child
  eng::BitmapFontLabel* titleLabel = nullptr;
  int currentTab = 1;
  int rankingRoomId = 0;
  std::string gameRoomTitle;
  eng::RefPtr<GameRankObject> myGameRank;
  eng::RefPtr<RankObject> myLevelRank;
  eng::RefPtr<RankObject> myBalanceRank;
  std::string balanceTitle;
  eng::RefPtr<eng::Array<RankObject>> balanceRanks;
  std::string levelTitle;
  eng::RefPtr<eng::Array<RankObject>> levelRanks;
  eng::RefPtr<eng::Array<GameRankObject>> gameRanks;
  AccountManager* accountManager = nullptr;

  // The numbers of a row function and the texts of one row (RankingPopup.cpp).
  struct RowLayout;
  struct RowTexts;

 private:
  void drawRow(const RowLayout& layout, const RowTexts& row, int index, bool own);
  void setArrow(int tag, bool shown);
  void clearContent();
  void drawGameRoomRows(int layout);
};

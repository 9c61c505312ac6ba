// FriendsPopup: up to ten of the player's friends who play the game, in two rows of five slots,
// each with the friend's figure, name, balance and level; the slots left over invite friends (which
// asks for a friend connection first; the game has none). Laid out for 1080x650 at (100, 35).
// Nothing of the game opens it yet. Owns its children; borrows the account's friend list; registers
// no observers. Engine thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"

class FBFriendObject;

class FriendsPopup : public CCLayerEx {
 public:
  static constexpr int kInviteTag = 10002;
  static constexpr size_t kNameCharacters = 20;

  static FriendsPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~FriendsPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  void loadFriendList();
  void facebookInviteFriends();

  // The first `characters` UTF-8 characters of `text`.
  static std::string firstCharacters(const std::string& text, size_t characters);

  const char* typeName() const override { return "FriendsPopup"; }

  FriendsPopup() = default;

 private:
  void addFriendSlot(const FBFriendObject* buddy, eng::Point at);
  void addInviteSlot(eng::Point at);
};

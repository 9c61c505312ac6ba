// EditProfilePopup: the modal popup in which the player sets the nickname and opens the avatar
// editor. It shows the player's figure with an Edit button, the nickname in an edit box, and a
// confirm button that sends the nickname with "set.name". The account's name changes only when the
// server accepts it; the figure is drawn again on "update_avatar_ui". Nicknames keep to the
// server's rules: no control characters, at most 20 bytes, never cut inside a UTF-8 character.
// Owns its children; borrows the account; removes its observers when it leaves the stage. Engine
// thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"
#include "ui/EditBox.h"

class Avatar;
class CCServerTask;

class EditProfilePopup : public CCLayerEx, public eng::EditBoxDelegate {
 public:
  static constexpr int kConfirmTag = 1001;
  static constexpr int kEditTag = 1002;
  static constexpr size_t kMaxNameBytes = 20;

  // Not attached: the opener sizes (1200x435), places, dims and adds it.
  static EditProfilePopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~EditProfilePopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);
  void editBoxReturn(eng::EditBox* box) override;

  void updateProfile();
  void changeAvatar();
  void onUpdateProfileCompleted(int status, CCServerTask* task);
  void onNotifyUpdateAvatarUI(eng::Ref* object);

  // `text` without control characters, cut to at most 20 bytes at a character boundary.
  static std::string limitName(const std::string& text);

  const char* typeName() const override { return "EditProfilePopup"; }

  EditProfilePopup() = default;

  Avatar* avatarFigure = nullptr;  // children
  eng::EditBox* nameBox = nullptr;
  std::string nickname;

 private:
  void addEditButton();
  void addExplanation();
  void addNameBox();
};

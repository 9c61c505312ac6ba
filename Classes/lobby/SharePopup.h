// SharePopup: the picture of the player's last big win, offered for saving to the photo album (a
// Facebook share needs a connection, which this system never has, so a line says so). Whatever
// closes it, leaving the stage throws the capture away (its file too) and posts
// "moment_share_complete", on which the slot scene carries on. Owns only its children; reads the
// share manager's capture. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"
#include "player/CCSlotBase.h"

class SharePopup : public CCLayerEx, public CCSlotBase {
 public:
  static constexpr int kSaveTag = 12002;
  static constexpr const char* kCompleteNotice = "moment_share_complete";

  // Not attached: the opener adds it to its snapshot node at depth 100.
  static SharePopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~SharePopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  void setFacebookConnected(bool connected) { facebookConnected = connected; }
  void saveImageToCameraRoll();
  void onNotifyShareCompleted(eng::Ref* object);

  const char* typeName() const override { return "SharePopup"; }

  SharePopup() = default;

 private:
  void addPanels();
  void addSaveButton();

  bool facebookConnected = false;
};

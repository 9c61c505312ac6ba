// MessagePopup: the game's two plain message popups over whatever screen runs (an error popup with
// a close button, and a data-error popup whose "Back To Lobby" button posts "critical_error"), and
// the answer to "which layer is the top of this node's screen". One instance, never freed. Each
// popup keeps its own task name and closes only itself; messages are shown as given, never used as
// formats. Engine thread only.
#pragma once

#include <string>

#include "eng.h"
#include "foundation/SharedInstance.h"

class CCLayerEx;

class MessagePopup : public eng::Ref {
 public:
  static constexpr int kPopupTag = 1009;
  static constexpr int kBackToLobbyTag = 100;
  static constexpr int kPriority = -100;

  static MessagePopup* sharedMessagePopup();

  // The node itself when it is null or has no parent; otherwise its ancestor whose parent has no
  // parent (the child of the running scene that contains it).
  static eng::Node* getTopMostContext(eng::Node* node);

  // The error popup over the top-most context of `node`; returns it (owned by that context), or
  // null when there is no context.
  CCLayerEx* showErrorMessagePopup(eng::Node* node, const std::string& message);
  // The data-error popup; its "Back To Lobby" posts "critical_error" with "<taskName>|Server data
  // error" and then removes that popup.
  CCLayerEx* showErrorMessagePopupWithReturn(eng::Node* node, const std::string& taskName,
                                             const std::string& message);
  void menuClickCallback(eng::Ref* sender);

  // The last data-error popup shown: where, and for which task.
  eng::Node* getContext() const { return context.lock(); }
  const std::string& getTaskName() const { return taskName; }

 private:
  friend class SharedInstance<MessagePopup>;
  MessagePopup() = default;
  CCLayerEx* show(eng::Node* node, const std::string& message, bool withReturn,
                  const std::string& task);

  eng::WeakRef<eng::Node> context;
  std::string taskName;
};

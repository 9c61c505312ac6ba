// MessagePopup: the game's two plain message popups over whatever screen runs (an error popup with a
// close button, and a data-error popup whose "Back To Lobby" button posts "critical_error"), and the
// answer to "which layer is the top of this node's screen". One instance, never freed. Each popup
// keeps its own task name and closes only itself. Messages are shown as given, never used as formats.
// Engine thread only.
#pragma once

#include <string>

#include "eng.h"

class MessagePopup : public eng::Ref {
 public:
  static MessagePopup* sharedMessagePopup();

  // The node itself when it is null or has no parent; otherwise its ancestor whose parent has no
  // parent (the child of the running scene that contains it).
  static eng::Node* getTopMostContext(eng::Node* node);

 private:
  MessagePopup() = default;
};

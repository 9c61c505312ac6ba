// ShareManager: the picture of a big-win moment (the screen with the player's avatar, a win badge,
// the amount and, after a bonus, the rank) that the player may save to the photo album. It keeps
// the last picture and its description, and deletes the picture's file when it is cleared. One
// instance per process, engine thread only; it saves only under the writable folder and sends
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Ref.h"
#include "foundation/SharedInstance.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng
class CCLayerEx;

// One moment: where it comes from, the player's avatar, bet and win, and the rank in a bonus.
class CaptureInfoObject : public eng::Ref {
 public:
  static CaptureInfoObject* create();  // autoreleased

  // 0 to 3 from win / bet: above 100, 50 and 10 times (plus 0.01); sets winLevel. A zero bet or win
  // gives 0 and leaves winLevel as it was.
  int32_t calcWinLevel();

  std::string fileName;    // the picture's file under the writable folder
  std::string gameRoomId;  // room number
  std::string title;       // the game or bonus; not drawn
  std::string gameId;      // the bonus session's id, empty for a spin
  std::string avatar;      // the player's avatar string
  int64_t bet = 0;
  int64_t win = 0;
  std::string rank;  // decimal text; empty when there is none
  int32_t winLevel = 0;

 private:
  CaptureInfoObject() = default;
};

class ShareManager : public eng::Ref {
 public:
  static constexpr int kOverlayZOrder = 10000;
  static constexpr int kOverlayPriority = -10;

  // Made on first use, never freed; a test reset forgets the picture (not its file).
  static ShareManager* sharedShareManager();

  // Clears the last picture, copies the description, and when the win is big enough draws the band
  // over `node`, captures it into the description's file (640 x 360) and keeps the picture. False,
  // with no picture and no file, for a small win or when no picture could be made.
  bool captureBonusMoment(eng::Node* node, CaptureInfoObject* info);
  // The band of the current captureInfo laid over `node` (added to it, z-order 10000): the avatar,
  // the win badge and amount, and the rank badge. captureBonusMoment removes it after the capture.
  CCLayerEx* addMomentOverlay(eng::Node* node);
  // Forgets the last picture and deletes its file; nothing when there is no picture.
  void clearLastCapture();

  eng::RefPtr<eng::Sprite> lastCapture;
  eng::RefPtr<CaptureInfoObject> captureInfo{CaptureInfoObject::create()};

 private:
  friend class SharedInstance<ShareManager>;
  ShareManager() = default;
};

/*
 * Builds the shareable picture of a win by laying a temporary band of sprites over a live node,
 * capturing the node with it, and taking the band off again. captureBonusMoment drives the rest:
 * it clears the previous picture, copies the caller's description into captureInfo, and stops
 * early when the win level is 0. addMomentOverlay and clearLastCapture both read captureInfo, so
 * its fields have to describe the right moment when either runs.
 */
#include "player/ShareManager.h"

#include <cstdio>
#include <cstdlib>

#include "Engine.h"
#include "base/Log.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/SceneRegistry.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "services/FileUtils.h"

namespace {

// Pictures and labels are drawn when their files exist; a missing one is logged by the engine and
// leaves a gap in the picture, never a failed capture.
void place(eng::Node* parent, eng::Node* child, eng::Point position, float scaleX, float scaleY) {
  if (!child) return;
  child->setPosition(position);
  child->setScale(scaleX, scaleY);
  parent->addChild(child);
}

}  // namespace

CaptureInfoObject* CaptureInfoObject::create() {
  return eng::autoreleased(new CaptureInfoObject());
}

// The 0.01 makes exact multiples count as above the limit: win 1000 on bet 100 gives 10.01 and so
// level 1, while win 990 gives 9.91 and level 0.
int32_t CaptureInfoObject::calcWinLevel() {
  if (win == 0 || bet == 0) return 0;
  const float x = static_cast<float>(win) / static_cast<float>(bet) + 0.01f;
  winLevel = x > 100 ? 3 : x > 50 ? 2 : x > 10 ? 1 : 0;
  return winLevel;
}

ShareManager* ShareManager::sharedShareManager() { return SharedInstance<ShareManager>::get(); }

bool ShareManager::captureBonusMoment(eng::Node* node, CaptureInfoObject* info) {
  // Has to come before the copy below, because the old file is found through
  // captureInfo->fileName, which the copy overwrites.
  clearLastCapture();
  if (!node || !info) return false;
  CaptureInfoObject& mine = *captureInfo;
  mine.avatar = info->avatar;
  mine.fileName = info->fileName;
  mine.gameId = info->gameId;
  mine.gameRoomId = info->gameRoomId;
  mine.title = info->title;
  mine.bet = info->bet;
  mine.win = info->win;
  mine.rank = info->rank;
  if (mine.calcWinLevel() == 0) return false;

  // The band is a child of the node during the capture, which is how it gets into the picture.
  CCLayerEx* overlay = addMomentOverlay(node);
  eng::Sprite* picture =
      CommonUtils::captureScreen(node, mine.fileName, eng::Size{640, 360}, eng::Point{0, 0});
  lastCapture = eng::RefPtr<eng::Sprite>(picture);
  overlay->setVisible(false);
  overlay->removeFromParent();
  // Without a picture there is nothing to share.
  return picture != nullptr;
}

CCLayerEx* ShareManager::addMomentOverlay(eng::Node* node) {
  const CaptureInfoObject& info = *captureInfo;
  const float width = node->getContentSize().width;
  CCLayerEx* overlay = CCLayerEx::create(node, eng::Color4B{0, 0, 0, 118}, kOverlayPriority);
  overlay->setContentSize(eng::Size{width, 310});
  overlay->setPosition(0, 64);
  node->addChild(overlay, kOverlayZOrder);

  // Without a registered figure the picture has no avatar.
  place(overlay,
        SceneRegistry::sharedSceneRegistry()->make<std::string>(scene_names::kAvatarFigure,
                                                                info.avatar),
        {164, 155}, 1, 1);

  char name[64];
  std::snprintf(name, sizeof name, "share/win-lv%d.png", info.winLevel);
  eng::Sprite* badge = eng::Sprite::create(name);
  eng::BitmapFontLabel* amount = eng::BitmapFontLabel::create(
      CommonUtils::formatNumberWithComma(info.win), "spicy_rice_60.fnt");
  // Only level 1 is centred on the node's width; levels 2 and 3 use a fixed x.
  const float x = info.winLevel == 1 ? width / 2 : 676;
  place(overlay, badge, {x, 216}, 2, 2);
  place(overlay, amount, {x, 72}, 2, 2);

  // A rank that is not a positive number has no badge.
  if (!info.rank.empty()) {
    // atol gives 0 for text that does not start with a number, so neither branch below draws
    // anything. Rank 2 picks share/rank2.png; rank 57 picks the common medal with "57" written on
    // it.
    const long rank = std::atol(info.rank.c_str());
    if (rank > 3) {
      eng::Sprite* medal = eng::Sprite::create("share/rank100.png");
      if (medal) {
        // The label hangs on the medal, so its position is relative to the medal and it grows with
        // the medal's own scale of 2.
        place(medal, eng::BitmapFontLabel::create(info.rank, "spicy_rice_60w.fnt"), {39, 67}, 0.35f,
              0.5f);
        place(overlay, medal, {1162, 140}, 2, 2);
      }
    } else if (rank >= 1) {
      std::snprintf(name, sizeof name, "share/rank%ld.png", rank);
      place(overlay, eng::Sprite::create(name), {1162, 140}, 2, 2);
    }
  }
  return overlay;
}

void ShareManager::clearLastCapture() {
  if (!lastCapture) return;
  lastCapture = nullptr;
  // A file that is already gone is fine.
  eng::FileUtils* files = eng::FileUtils::shared();
  files->removeFile(files->getWritablePath() + captureInfo->fileName);
}

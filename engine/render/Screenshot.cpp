/*
 * Draws the running scene with a rasteriser made for the one call, then hands back the picture or
 * saves it to a file.
 */
#include "render/Screenshot.h"

#include "base/Log.h"
#include "render/CpuRenderer.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "services/FileUtils.h"

namespace eng {

Image* captureRunningScene() {
  Director* d = Director::shared();
  if (!d->getRunningScene()) {
    log("Screenshot: no running scene");
    return nullptr;
  }
  // No target is set, so the scene lands in the renderer's own frame.
  CpuRenderer renderer;
  d->drawScene(renderer);
  return renderer.newUprightFrameImage();  // already autoreleased
}

bool saveScreenshot(const std::string& path) {
  Image* image = captureRunningScene();
  if (!image) return false;
  const std::string full =
      FileUtils::isAbsolutePath(path) ? path : FileUtils::shared()->getWritablePath() + path;
  return image->saveToFile(full);
}

}  // namespace eng

// Screenshots: the running scene drawn by the CPU rasteriser at the design size, as a picture or a
// file, so any frame of any screen can be looked at. Engine thread only; never touches a window.
#pragma once

#include <string>

#include "render/Image.h"

namespace eng {

// The running scene, top row first (autoreleased); null when nothing runs.
Image* captureRunningScene();
// Writes the capture; a relative path lies under the writable folder. ".jpg"/".jpeg" is JPEG, else
// PNG.
bool saveScreenshot(const std::string& path);

}  // namespace eng

// The interface nodes draw through. The core only walks the tree; what a draw call does (nothing,
// a CPU raster, a window) belongs to the renderer given to the director.
#pragma once

#include "base/Geometry.h"

namespace eng {

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void beginFrame(Size designSize) { (void)designSize; }
  virtual void endFrame() {}
};

}  // namespace eng

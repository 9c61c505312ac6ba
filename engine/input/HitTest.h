// Hit testing shared by the touch widgets: whether a world point falls on a rectangle of a node's
// own space from (0, 0) to `size`, whatever the node's scale and rotation.
#pragma once

#include "scene/Node.h"

namespace eng {

inline bool hitsLocalRect(const Node& node, Point world, Size size) {
  const Point local = node.convertToNodeSpace(world);
  return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

}  // namespace eng

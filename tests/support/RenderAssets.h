// Generated pictures and fonts for the graphics tests: tiny PNGs of exact sizes written with the
// engine's own encoder, a synthetic bitmap font with fixed metrics, and a helper that rasterises
// the running scene. Everything is written into a folder the caller owns (usually the writable
// dir). Shared by the tests and the graphics benchmark, so it needs nothing but the engine.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Geometry.h"
#include "render/Image.h"
#include "scene/Node.h"

namespace eng::test {

// A w x h PNG at `fullPath`, each pixel from `pixel(x, row)` (row 0 is the top row).
std::string writePng(const std::string& fullPath, int w, int h,
                     const std::function<Color4B(int, int)>& pixel);
std::string writePng(const std::string& fullPath, int w, int h, Color4B color);

// The synthetic font "<dir>/<name>.fnt" with page "<name>.png" (128 x 128):
//   lineHeight 16, base 12; every glyph 8 x 12 with xoffset 1, yoffset 2, xadvance 10;
//   glyphs: space (32), 'A'..'Z', 'a'..'z', '0'..'9', ',' and U+00E9 (é, xadvance 12);
//   one kerning pair: 'A' 'V' amount -2.
// Glyph k (in that order) lies at x = (k % 14) * 9, y = (k / 14) * 13 of the 128 x 128 page, drawn
// as an opaque white box.
struct SyntheticFont {
  static constexpr int kLineHeight = 16, kBase = 12, kGlyphW = 8, kGlyphH = 12, kXOffset = 1,
                       kYOffset = 2, kAdvance = 10, kWideAdvance = 12, kKernAV = -2,
                       kPageSize = 128;
};
std::string writeSyntheticFont(const std::string& dir, const std::string& name);

// A format-2 sprite-sheet plist naming `texture` in its metadata.
struct SheetFrame {
  SheetFrame(std::string n, Rect f, bool r = false, Point o = {}, Size src = {})
      : name(std::move(n)), frame(f), rotated(r), offset(o), sourceSize(src) {}
  std::string name;
  Rect frame;
  bool rotated = false;
  Point offset;
  Size sourceSize;  // empty: the frame's size
};
std::string writeSheet(const std::string& fullPath, const std::string& texture,
                       const std::vector<SheetFrame>& frames);

// The running scene drawn by a fresh CPU rasteriser at the design size, rows bottom up (row = y).
RefPtr<Image> renderScene(Color4B clear = {0, 0, 0, 255});
// The pixel at design point (x, y) of an image rendered with rows bottom up.
inline Color4B at(const Image& frame, int x, int y) { return frame.pixelAt(x, y); }

// Draws its children only inside a world rectangle, as a scroll view does (autoreleased).
class ClipNode : public Node {
 public:
  static ClipNode* create(const Rect& clip);
  Rect clip;
  void visit(Renderer& r, const AffineTransform& parentToWorld) override;
};

}  // namespace eng::test

/*
 * Writes test pictures, a bitmap font and sprite-sheet files, and draws the running scene into an
 * image. The pictures, including the font's page, all pass through the per-pixel writePng(). The
 * writers return the path they were given or built, so a call can be used directly as an argument
 * to a loader.
 */
#include "RenderAssets.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "base/Log.h"
#include "render/CpuRenderer.h"
#include "scene/Director.h"

namespace eng::test {

// A failed write is only logged and the path is returned regardless, so the failure shows up
// later, when the picture is loaded.
std::string writePng(const std::string& fullPath, int w, int h,
                     const std::function<Color4B(int, int)>& pixel) {
  RefPtr<Image> image(Image::createBlank(w, h));
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) image->setPixel(x, row, pixel(x, row));
  }
  if (!image->saveToFile(fullPath)) log("RenderAssets: cannot write \"%s\"", fullPath.c_str());
  return fullPath;
}

std::string writePng(const std::string& fullPath, int w, int h, Color4B color) {
  return writePng(fullPath, w, h, [color](int, int) { return color; });
}

// Both loops over the glyph codes use the same position formula, one for the rectangles in the
// .fnt text and one for the boxes on the page. Change them together, or the metrics will point at
// the wrong pixels. `dir` must already exist.
std::string writeSyntheticFont(const std::string& dir, const std::string& name) {
  using F = SyntheticFont;
  std::vector<int> codes{32};
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int c = 'a'; c <= 'z'; ++c) codes.push_back(c);
  for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
  codes.push_back(',');
  codes.push_back(0xE9);
  std::ostringstream fnt;
  fnt << "info face=\"Synthetic\" size=" << F::kLineHeight
      << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
      << "smooth=0 aa=1 padding=0,0,0,0 spacing=1,1\n";
  fnt << "common lineHeight=" << F::kLineHeight << " base=" << F::kBase
      << " scaleW=" << F::kPageSize << " scaleH=" << F::kPageSize << " pages=1 packed=0\n";
  fnt << "page id=0 file=\"" << name << ".png\"\n";
  fnt << "chars count=" << codes.size() << "\n";
  // Each cell is one pixel wider and taller than its glyph, leaving a transparent gap between
  // neighbours: 128 / 9 gives 14 glyphs per row, and the 65 glyphs fill five rows.
  const int perRow = F::kPageSize / (F::kGlyphW + 1);
  for (size_t k = 0; k < codes.size(); ++k) {
    // Glyph 15, the letter O, falls in column 1 of row 1, so x = 9 and y = 13.
    const int x = static_cast<int>(k % perRow) * (F::kGlyphW + 1),
              y = static_cast<int>(k / perRow) * (F::kGlyphH + 1);
    const int adv = codes[k] == 0xE9 ? F::kWideAdvance : F::kAdvance;
    fnt << "char id=" << codes[k] << " x=" << x << " y=" << y << " width=" << F::kGlyphW
        << " height=" << F::kGlyphH << " xoffset=" << F::kXOffset << " yoffset=" << F::kYOffset
        << " xadvance=" << adv << " page=0 chnl=15\n";
  }
  fnt << "kernings count=1\n";
  // 65 and 86 are 'A' and 'V'. With the advance of 10, the pair is set 10 - 2 = 8 pixels apart.
  fnt << "kerning first=65 second=86 amount=" << F::kKernAV << "\n";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything can read it.
  std::ofstream(dir + "/" + name + ".fnt") << fnt.str();
  // Opaque white glyph boxes on a transparent page, so every glyph's rectangle is visible.
  std::vector<bool> ink(F::kPageSize * F::kPageSize, false);
  for (size_t k = 0; k < codes.size(); ++k) {
    // The space keeps its cell and its metrics but gets no ink.
    if (codes[k] == 32) continue;
    const int x0 = static_cast<int>(k % perRow) * (F::kGlyphW + 1),
              y0 = static_cast<int>(k / perRow) * (F::kGlyphH + 1);
    for (int y = y0; y < y0 + F::kGlyphH; ++y) {
      for (int x = x0; x < x0 + F::kGlyphW; ++x) ink[y * F::kPageSize + x] = true;
    }
  }
  writePng(dir + "/" + name + ".png", F::kPageSize, F::kPageSize, [&](int x, int row) {
    return ink[row * F::kPageSize + x] ? Color4B{255, 255, 255, 255} : Color4B{255, 255, 255, 0};
  });
  return dir + "/" + name + ".fnt";
}

// Numbers are printed without trailing zeros, so a frame at (2, 3) of size 10 x 20 is written as
// {{2,3},{10,20}}. The size is written as given for rotated frames too, not swapped.
std::string writeSheet(const std::string& fullPath, const std::string& texture,
                       const std::vector<SheetFrame>& frames) {
  auto pair = [](float a, float b) {
    std::ostringstream o;
    o << "{" << a << "," << b << "}";
    return o.str();
  };
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
       "version=\"1.0\">\n<dict>\n\t<key>frames</key>\n\t<dict>\n";
  for (const SheetFrame& f : frames) {
    // Only the width is tested, so a source size with a positive width is taken whole, height
    // included.
    const Size src = f.sourceSize.width > 0 ? f.sourceSize : f.frame.size;
    x << "\t\t<key>" << f.name << "</key>\n\t\t<dict>\n";
    x << "\t\t\t<key>frame</key>\n\t\t\t<string>{" << pair(f.frame.origin.x, f.frame.origin.y)
      << "," << pair(f.frame.size.width, f.frame.size.height) << "}</string>\n";
    x << "\t\t\t<key>offset</key>\n\t\t\t<string>" << pair(f.offset.x, f.offset.y) << "</string>\n";
    x << "\t\t\t<key>rotated</key>\n\t\t\t<" << (f.rotated ? "true" : "false") << "/>\n";
    x << "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0},"
      << pair(f.frame.size.width, f.frame.size.height) << "}</string>\n";
    x << "\t\t\t<key>sourceSize</key>\n\t\t\t<string>" << pair(src.width, src.height)
      << "</string>\n";
    x << "\t\t</dict>\n";
  }
  x << "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n\t\t<key>format</key>\n\t\t<integer>2</"
       "integer>\n";
  x << "\t\t<key>textureFileName</key>\n\t\t<string>" << texture
    << "</string>\n\t</dict>\n</dict>\n</plist>\n";
  std::ofstream(fullPath) << x.str();
  return fullPath;
}

// Needs a running scene in the shared Director. The returned reference is taken while the local
// renderer still exists.
RefPtr<Image> renderScene(Color4B clear) {
  CpuRenderer renderer;
  renderer.setClearColor(clear);
  Director::shared()->drawScene(renderer);
  return RefPtr<Image>(renderer.getFrame());
}

// autorelease() gives up the creating reference, so the caller must add the node to a parent or
// retain it to keep it.
ClipNode* ClipNode::create(const Rect& clip) {
  auto* node = new ClipNode();
  node->clip = clip;
  node->autorelease();
  return node;
}

// The clip goes to the renderer without passing through parentToWorld, so moving the node or its
// parents does not move the rectangle. The pop must follow the visit, or nodes drawn later would
// be clipped too.
void ClipNode::visit(Renderer& r, const AffineTransform& parentToWorld) {
  r.pushClipRect(clip);
  Node::visit(r, parentToWorld);
  r.popClipRect();
}

}  // namespace eng::test

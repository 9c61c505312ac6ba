// LineLayer: draws a spin's winning paylines over the reels, each a thick polyline in its own
// colour with a numbered box at one end; every winning line faint, the one being announced bright
// with a shadow. It owns the geometry of lines 1 to 50, read once from "lines.dat" when it is
// created. Engine thread only. It never decides which lines won: the reel set hands it the reply's
// line numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Geometry.h"
#include "scene/Layer.h"

namespace eng {
class DrawNode;
}

// One payline: its points in the reel area (800 x 440, origin at the lower left), which end carries
// the number box ('L' the first point, anything else the last) and its colour.
struct LINE {
  std::vector<eng::Point> vertices;
  char align = 0;
  int32_t vertexCount = 0;
  int32_t red = 0, green = 0, blue = 0;
};

class LineLayer : public eng::Layer {
 public:
  static constexpr int kMaxLines = 50;
  static constexpr int kFaintAlpha = 80;
  static constexpr const char* kFont = "rockwell_text_20.fnt";

  // Null when "lines.dat" cannot be read as a payline file (logged).
  static LineLayer* create();
  ~LineLayer() override;
  bool init() override;

  // The winning lines of a spin, in reply order: drawn faint, none highlighted.
  void showPayLines(std::vector<int32_t> ids);
  void showPayLines(const int32_t* ids, int count);
  // Draws line `n` bright on top of the winning lines, whether it is among them or not.
  void highlightPayLine(int n);
  void redrawAllLines();
  // One line into `node` (its number label goes to the layer). Lines without points draw nothing.
  void drawLineSegment(eng::DrawNode* node, const LINE& line, int number, bool highlighted,
                       int alpha);

  // The record of line `n`, or null outside 1 to 50; numbers the file leaves out have no points.
  const LINE* getLine(int n) const;

  std::array<LINE, kMaxLines + 1> lines;  // entry n holds line n; entry 0 stays empty
  int32_t lineCount = 0;                  // the room's line count; the drawing does not use it
  std::vector<int32_t> payLineIds;
  int32_t payLineCount = 0;
  int32_t highlightedLine = -1;  // -1: none
  int32_t drawMode = 0;          // 0 draws nothing, 2 the winning lines

  LineLayer() = default;

 private:
  bool readLines();
};

// Small shared helpers of the game: Base64, comma grouping of amounts, capturing a node into a
// picture file, and the chasing light bulbs around the start, lobby and event screens. No state;
// everything runs on the engine thread. The decoder never reads past its input and never fails: it
// stops early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eng.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng

// Standard Base64 with "=" padding to a multiple of four characters.
std::string base64_encode(const unsigned char* bytes, size_t length);
// Decodes four characters at a time and stops at the first "=" or the first character outside the
// alphabet (a line break ends it too). A last group of two or three characters gives one or two
// bytes; a lone trailing character gives nothing. The bytes come back in a string (they may hold
// zeros).
std::string base64_decode(const std::string& text);

class CommonUtils {
 public:
  CommonUtils() = delete;

  // Groups the characters by three from the right with ","; a leading "-" stays in front and is not
  // counted. "" gives "".
  static std::string formatNumberWithComma(const std::string& text);
  static std::string formatNumberWithComma(int64_t number);
  // A count-down as "%02d:%02d:%02d" hours, minutes and seconds; the hours are not wrapped at a
  // day. Meant for a time left above 0.
  static std::string formatTimeLeft(int64_t seconds);
  // The look of the game's falling coins on a particle system: yellow, fading to a fifth, 30
  // points, spinning up to 2000 degrees by the end, not additive. The caller sets the rest.
  static void setCoinParticleLook(eng::ParticleSystem* coins);

  // Draws `node` into a picture of `size` (points) in which the middle of the 1280x720 design area,
  // moved by `offset`, lands in the middle; a node with a content size is first scaled to fit it.
  // Saves it as <writable folder><fileName> (the extension chooses the format), puts the node's
  // position and scale back and returns a new autoreleased sprite showing the picture upright; null
  // (logged) when no picture could be made or it could not be saved (no file is left then).
  static eng::Sprite* captureScreen(eng::Node* node, const std::string& fileName, eng::Size size,
                                    eng::Point offset);

  // Adds one "lightbulb_on.png" bulb to `parent` that blinks forever in phase index % 3: lit for
  // `interval` out of every three intervals, dimmed to `dimOpacity` otherwise, so bulbs with
  // consecutive indices make a light run along them. A negative index adds a bulb that does not
  // blink. A missing picture adds nothing (logged by the sprite).
  // The picture `file` centred on `parent` and stretched to the window (each axis on its own),
  // added at `zOrder`; null when it is missing (logged by the engine).
  static eng::Sprite* addWindowPicture(eng::Node* parent, const std::string& file, int zOrder = 0);

  static void drawRollingLight(eng::Node* parent, int index, eng::Point position, float scale,
                               float interval, uint8_t dimOpacity);
  // The side lights of the title screen and the lobby: 29 bulbs down the left edge and 29 up the
  // right edge (none along the top and bottom), in one run.
  static void drawRollingLightFrame(eng::Node* parent);

  // The endless flower shower of the title and bonus pictures: "flower.plist" with "Flower.png",
  // spread 200 x 200 around `position`, 100 flowers a second of 80 +- 40 points, each living 1 s
  // and swirling out. Null (logged) when the particle file is missing.
  static eng::ParticleSystem* createFlowerShower(eng::Point position);
};

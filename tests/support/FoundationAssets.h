// Pictures of exact sizes and a synthetic font for the foundation's widget tests, written into a
// folder that becomes the resource root, so layout arithmetic has exact expected values. Test code
// only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class MenuItem;
class Node;
class Ref;
}  // namespace eng

namespace eng::test {

// Writes each (name, width x height) as an opaque PNG of one colour under `folder` (created when
// missing) and makes `folder` the resource root. False when a file could not be written.
bool writeTestPictures(const std::string& folder,
                       const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures);

// The sizes of the pictures writeFoundationAssets() writes.
struct FoundationAssetSizes {
  static constexpr int kClose = 40;                    // "close.png", "close-h.png": 40 x 40
  static constexpr int kGoldenFrame = 30;              // "golden_frame.png": 30 x 30
  static constexpr int kSystemFrame = 80;              // "system_frame.png": 80 x 80
  static constexpr int kRetryW = 120, kRetryH = 50;    // "btn_retry.png", "btn_cancel.png"
  static constexpr int kButtonW = 100, kButtonH = 30;  // "button.png", "button_h.png"
};
// Every picture the modal layer, the message popups and the connection-error popup name, plus
// "rockwell_text_40.fnt" as the synthetic font of RenderAssets.h (every glyph advances 10, lines
// 16).
bool writeFoundationAssets(const std::string& folder);

// A "button.png" item at `at` (in `parent`'s space) in a menu of its own at `priority`, added to
// `parent`: something on the screen for a popup to cover.
MenuItem* addTestButton(Node* parent, float x, float y, int priority,
                        std::function<void(Ref*)> onClick);

}  // namespace eng::test

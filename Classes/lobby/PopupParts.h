// The small pieces the lobby's popups build alike: a picture, a label, a menu at the popups' touch
// priority, the buy buttons' endless pulse, and the answer to a receipt check that failed while a
// popup is open. Each adds to the node it is given and keeps nothing. Engine thread only.
#pragma once

#include <string>

#include "eng.h"

namespace eng {
class BitmapFontLabel;
class Menu;
class Sprite;
}  // namespace eng

namespace popup_parts {

inline constexpr int kPriority = -100;
inline constexpr const char* kText40 = "rockwell_text_40.fnt";
inline constexpr const char* kReceiptFailed =
    "Receipt verification failed\nPlease contact system support.";

// `file` centred at `position` on `parent` (at `zOrder`); null, logged by the engine, when missing.
eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point position,
                        int zOrder = 0);
// A label of `font` with its anchor, place and scale; null when the font is missing.
eng::BitmapFontLabel* addLabel(eng::Node* parent, const std::string& text, const std::string& font,
                               eng::Point anchor, eng::Point position, float scale = 1);
// A menu at (0, 0) on `parent`, depth 10, touch priority -100.
eng::Menu* addMenu(eng::Node* parent);
// Scale to 0.91 in 0.2 s, to 0.9 in 0.2 s, a 0.5 s pause, for ever.
void pulse(eng::Node* node);
// The task name of a "critical_error" text: what stands before the first "|".
std::string taskOf(eng::Ref* object);
// For "receipt.verify": the receipt failure message over `popup`; other tasks are not its own.
void answerReceiptFailure(eng::Node* popup, eng::Ref* criticalError);

}  // namespace popup_parts

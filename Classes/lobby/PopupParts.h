// The small pieces the lobby's popups build alike: a picture, a label, a button, a menu at the
// popups' touch priority, the window-wide backdrop, the buy buttons' endless pulse, the answer to a
// receipt check that failed while a popup is open, and the profile tasks ("set.name",
// "set.avatar"): one token-and-value request and the reading of its reply. Each adds to the node it
// is given and keeps nothing. Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "eng.h"
#include "foundation/CCLayerEx.h"
#include "foundation/ServerManager.h"

namespace eng {
class BitmapFontLabel;
class Menu;
class MenuItemImage;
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
// The same with its anchor.
eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point anchor,
                        eng::Point position, int zOrder = 0);
// A label of `font` with its anchor, place and scale; null when the font is missing.
eng::BitmapFontLabel* addLabel(eng::Node* parent, const std::string& text, const std::string& font,
                               eng::Point anchor, eng::Point position, float scale = 1);
// A button of `menu` with the tag, calling `handler` of `target`; `disabled` empty for none.
eng::MenuItemImage* addButton(eng::Menu* menu, const std::string& normal,
                              const std::string& pressed, eng::Point position, int tag,
                              eng::Ref* target, eng::MenuHandler handler,
                              const std::string& disabled = "");
// A menu at (0, 0) on `parent`, depth 10, touch priority -100.
eng::Menu* addMenu(eng::Node* parent);
// Scale to 0.91 in 0.2 s, to 0.9 in 0.2 s, a 0.5 s pause, for ever.
void pulse(eng::Node* node);
// The task name of a "critical_error" text: what stands before the first "|".
std::string taskOf(eng::Ref* object);
// For "receipt.verify": the receipt failure message over `popup`; other tasks are not its own.
void answerReceiptFailure(eng::Node* popup, eng::Ref* criticalError);

// The window-wide black backdrop (opacity 200, touch priority -10) a popup lays under its content
// at `at`, its own coordinates of the window's corner.
void addBackdrop(CCLayerEx* popup, eng::Point at);
// Removes `popup` from the parent node it was made on (its own parent when that node is gone). The
// popup may be freed by it: the caller touches nothing of it afterwards.
void removePopup(CCLayerEx* popup);

// Posts "<key>=<value>" with the session token ("token=%s&<key>=%s", both percent-encoded) as
// `taskName` to `path`, the reply kept as text, one resend and `context` as the connection-error
// popup's screen; `handler` of `target` gets the reply.
void sendProfileTask(const char* taskName, const char* path, const char* key,
                     const std::string& value, eng::Node* context, eng::Ref* target,
                     ServerTaskHandler handler);
// The reply of a profile task sent by `popup`: one that does not parse is logged and leaves the
// popup open; otherwise, when its "status" is "1", `accepted` gets the text under `key` of its
// "response", and then the popup closes whatever the status.
void finishProfileTask(CCLayerEx* popup, const CCServerTask* task, const char* key,
                       const std::function<void(const std::string&)>& accepted);

}  // namespace popup_parts

// BonusFlow: the steps every bonus scene shares with the others: its session tasks to the game
// server, reading the closing "bonus.complete" reply, the moment snapshot of the win, the result
// lines revealed one a second, the "critical_error" filter by the scene's own task names, and the
// hand-back to the slot scene. Free functions over the bonus session and the account; they own
// nothing and keep no state. Engine thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "eng.h"
#include "foundation/ServerManager.h"

class CCLayerEx;
class CCSlotBase;

namespace eng {
class BitmapFontLabel;
}

namespace bonusflow {

inline constexpr const char* kCompleteTask = "bonus.complete";
inline constexpr const char* kGameInfoTask = "bonus.game.info";
inline constexpr const char* kDataErrorText =
    "There is a problem with server data. Please try again.\nIf situation continues, please "
    "contact system support";

// A task of the session to "game<room>/<script>" with "token=<token>&<getBonusPara()>", reply mode
// 1, `retries` with `target` as the popup context, answered by `handler` on `target`; replayed from
// the recorded replies when `replay`. Not yet added to the server client.
CCServerTask* sessionTask(eng::Node* target, const char* name, const char* script, int retries,
                          ServerTaskHandler handler, bool replay);

// A replayed pick task `name` to "game<gameRoomId>/bonus.pick.php" with
// "token=%s&bonusToken=%s&gameId=%s&idx=%d", one retry with `target` as the popup context, answered
// by `handler` on `target`. Not yet added to the server client.
CCServerTask* pickTask(eng::Node* target, const char* name, const std::string& gameRoomId,
                       const std::string& bonusToken, const std::string& gameId, int idx,
                       ServerTaskHandler handler);

// The "bonus.complete" reply: true when it parses with "status" "1", after which its "totalWin"
// (when present) replaces `totalWinText` and its "balance" goes to the account. `who` names the
// scene in the log line of a reply that does not parse.
bool readCompleteReply(const CCServerTask& task, const char* who, std::string& totalWinText);

// The win's moment snapshot: bonusBet x the room's lines as the bet. A room the account does not
// know is skipped (there are no lines to price the bet with).
void takeSnapshot(CCSlotBase& base, const std::string& totalWinText, const std::string& rankText,
                  const char* title);

// The data-error popup on `layer` for `task`; its way back posts "critical_error" for that task.
void showDataError(eng::Node* layer, const char* task);

// Whether a "critical_error" object names one of `names` before its "|".
bool isOwnCriticalError(const eng::Ref* object, std::initializer_list<const char*> names);

// Stops the music (unless told not to), leaves the next action ("bonus", `wonAction`: 1 counts
// the total in, 2 starts the saved free games) and the total, or ("bonus", 0) and "0", then pops
// the bonus scene.
void handBack(bool won, const std::string& totalWinText, bool stopMusic = true, int wonAction = 1);

// The start layer of a wheel bonus on `owner` (tagged `layerTag`, z-order 100, grey, touch priority
// -10): the turning wheel button and its pulsing "spin" button (tagged `buttonTag`), which calls
// `handler` on `target`. Null when the layer cannot be made; missing pictures are left out.
CCLayerEx* addStartLayer(eng::Node* owner, eng::Ref* target, eng::MenuHandler handler, int layerTag,
                         int buttonTag);

// A hidden bitmap-font line of `kind` (kept as its tag) added to `layer` and `lines`; with
// "rockwell_text.fnt" it is drawn 1.2 times as tall. Null when the font is missing.
eng::BitmapFontLabel* addTextLine(std::vector<eng::BitmapFontLabel*>& lines, eng::Node* layer,
                                  const std::string& font, const std::string& text, float scale,
                                  eng::Point point, eng::Point anchor, int kind);

// Shows lines[index] a second from now, with "sfx/bump.mp3" for kind 1 and "sfx/bonus_result.mp3"
// for kind 2, then goes on with the next line.
void revealLines(const std::vector<eng::BitmapFontLabel*>& lines, size_t index);

// "%lld" of a value, or with a pattern of one 64-bit conversion.
std::string decimal(int64_t value, const char* pattern = "%lld");

}  // namespace bonusflow

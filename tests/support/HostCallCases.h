// Every host call once, with the call the host's method must see: shared by the tests of the
// recording host and of the Java host, so both seams are held to one table. Texts mix ASCII,
// accents, an emoji outside the basic plane and the empty text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RecordingHost.h"
#include "eng.h"

namespace marq::test {

inline const std::string kEmoji = "\xF0\x9F\x8E\xB0";  // U+1F3B0
inline const std::string kAccents = "Caf\xC3\xA9 \xE2\x82\xAC";

struct HostCallCase {
  std::function<void()> call;
  HostCall expected;
};

const std::vector<HostCallCase>& hostCallCases();

// Hears everything the host callbacks produce, as one line each in arrival order: the notifications
// they post, the purchase handlers' calls and the completion of a pending "getNotId" placeholder
// task. Uninstalls the purchase handlers when it ends.
class CallbackProbe {
 public:
  explicit CallbackProbe(eng::Node* parent);  // its observer lives under parent
  ~CallbackProbe();
  CallbackProbe(const CallbackProbe&) = delete;
  CallbackProbe& operator=(const CallbackProbe&) = delete;
  // Registers the placeholder task as the start scene does; its completion is heard as "push ...".
  void awaitPushId();
  std::vector<std::string> heard;

 private:
  eng::Node* observer_;
};

}  // namespace marq::test

// Every host call once, with the call the host's method must see: shared by the tests of the recording
// host and of the Java host, so both seams are held to one table. Texts mix ASCII, accents, an emoji
// outside the basic plane and the empty text.
#pragma once

#include <functional>
#include <vector>

#include "RecordingHost.h"

namespace marq::test {

inline const std::string kEmoji = "\xF0\x9F\x8E\xB0";  // U+1F3B0
inline const std::string kAccents = "Caf\xC3\xA9 \xE2\x82\xAC";

struct HostCallCase {
  std::function<void()> call;
  HostCall expected;
};

const std::vector<HostCallCase>& hostCallCases();

}  // namespace marq::test

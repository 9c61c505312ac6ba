// Waiting out the network in a test: frames are stepped until the engine's HTTP client has no
// request left, so every reply has reached its handler on the engine thread. Bounded: a client
// that never goes idle fails the test instead of hanging it.
#pragma once

#include "Harness.h"

namespace eng::test {

// Until the client is idle (at most 20 rounds of waiting), then one more frame.
void settleRequests(Harness& harness);

}  // namespace eng::test

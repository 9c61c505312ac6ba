// Test set-up for slot tests: room 1 of the generated assets as the current game room, with the
// asset folder as the only search path. Engine thread; call after the harness has reset the engine.
#pragma once

#include <string>

class AccountManager;

namespace slottest {

// Points the file search at `assetDir` and makes room 1 (5x3, 20 lines) current. Null when the room
// could not be set up.
AccountManager* useRoom1(const std::string& assetDir);

}  // namespace slottest

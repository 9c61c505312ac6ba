// Engine-wide entry points: resetting every shared manager between tests, and the hooks other
// modules register so that their own singletons are reset too.
#pragma once

#include <functional>

namespace eng {

// Ends the running scenes, clears the scheduler, actions, touches, notifications, the store's
// memory state and every registered module's state, and drains the pool.
void resetAllForTests();
void addResetHook(std::function<void()> hook);

}  // namespace eng

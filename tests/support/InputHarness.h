// Input helpers on top of the headless harness: clicking a menu item by its tag through the real view
// and dispatcher (so priorities and swallowing decide who answers). Test code only.
#pragma once

#include "Harness.h"
#include "input/Menu.h"

namespace eng::test {

// The first menu item with the tag under `root` (depth first), or null.
MenuItem* findMenuItemByTag(Node* root, int tag);
// Taps the world centre of that item; false (and no touch) when there is none.
bool clickMenuItemByTag(Harness& harness, Node* root, int tag);

}  // namespace eng::test

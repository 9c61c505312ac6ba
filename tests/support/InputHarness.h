// Input helpers on top of the headless harness: clicking a menu item by its tag and typing into an
// edit box, both through the real view and dispatcher (so priorities and swallowing decide who
// answers). Test code only.
#pragma once

#include "Harness.h"
#include "input/Menu.h"
#include "ui/EditBox.h"

namespace eng::test {

// The first menu item with the tag under `root` (depth first), or null.
MenuItem* findMenuItemByTag(Node* root, int tag);
// Taps the world centre of that item; false (and no touch) when there is none.
bool clickMenuItemByTag(Harness& harness, Node* root, int tag);

// Taps the box's centre, then types the text into the box holding the focus, as a keyboard would,
// in the next frame. False when the tap did not give this box the focus (nothing is typed then).
bool typeInto(Harness& harness, EditBox* box, const std::string& text);
// Into the focused box at the next frame's input point; false when no box holds the focus.
bool typeText(Harness& harness, const std::string& text);
bool pressReturn(Harness& harness);

}  // namespace eng::test

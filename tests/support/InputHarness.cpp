/*
 * Finds menu items by tag and feeds text to the focused edit box, using the harness for taps and
 * frames. Text and return are queued as input, so they arrive inside the next frame.
 */
#include "InputHarness.h"

namespace eng::test {

MenuItem* findMenuItemByTag(Node* root, int tag) {
  for (Node* n : findAll(root, [tag](Node* x) { return x->getTag() == tag; })) {
    if (auto* item = dynamic_cast<MenuItem*>(n)) return item;
  }
  return nullptr;
}

bool clickMenuItemByTag(Harness& harness, Node* root, int tag) {
  MenuItem* item = findMenuItemByTag(root, tag);
  if (!item) return false;
  harness.tapNode(item);
  return true;
}

bool typeText(Harness& harness, const std::string& text) {
  if (!EditBox::focused()) return false;
  Director::shared()->queueInput([text] {
    // Focus is looked up again because it may have changed between the caller's check and the
    // frame that runs this.
    if (EditBox* box = EditBox::focused()) box->insertText(text);
  });
  harness.stepFrame();
  return true;
}

bool pressReturn(Harness& harness) {
  if (!EditBox::focused()) return false;
  Director::shared()->queueInput([] {
    if (EditBox* box = EditBox::focused()) box->pressReturn();
  });
  harness.stepFrame();
  return true;
}

bool typeInto(Harness& harness, EditBox* box, const std::string& text) {
  harness.tap(Harness::worldCenter(box));
  if (EditBox::focused() != box) return false;
  return typeText(harness, text);
}

}  // namespace eng::test

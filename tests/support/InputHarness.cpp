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

}  // namespace eng::test

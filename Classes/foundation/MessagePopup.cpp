#include "MessagePopup.h"

MessagePopup* MessagePopup::sharedMessagePopup() {
  static MessagePopup* instance = new MessagePopup();
  return instance;
}

eng::Node* MessagePopup::getTopMostContext(eng::Node* node) {
  if (!node || !node->getParent()) return node;
  while (node->getParent()->getParent()) node = node->getParent();
  return node;
}

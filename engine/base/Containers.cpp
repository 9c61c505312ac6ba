/*
 * A string-keyed map of counted references and two boxed value types. The map holds one reference
 * per entry, and whatever drops an entry updates items_ before it releases, so a destructor run by
 * that release finds the map consistent. The create functions hand their objects out through
 * autoreleased().
 */
#include "base/Containers.h"

namespace eng {

Dictionary* Dictionary::create() { return autoreleased(new Dictionary()); }

Dictionary::~Dictionary() { removeAll(); }

void Dictionary::set(const std::string& key, Ref* object) {
  auto it = items_.find(key);
  if (it != items_.end() && it->second == object) return;
  // Null erases the key, so items_ never holds a null and a nullptr from get means the key is
  // absent.
  if (!object) {
    remove(key);
    return;
  }
  object->retain();
  if (it != items_.end()) {
    Ref* old = it->second;
    it->second = object;
    old->release();
  } else {
    items_.emplace(key, object);
  }
}

Ref* Dictionary::get(const std::string& key) const {
  auto it = items_.find(key);
  return it == items_.end() ? nullptr : it->second;
}

void Dictionary::remove(const std::string& key) {
  auto it = items_.find(key);
  if (it == items_.end()) return;
  Ref* old = it->second;
  items_.erase(it);
  old->release();
}

void Dictionary::removeAll() {
  // An object that calls back while being released sees an empty dictionary, and cannot disturb
  // the list being walked.
  std::map<std::string, Ref*> old;
  old.swap(items_);
  for (auto& [key, object] : old) object->release();
}

std::vector<std::string> Dictionary::keys() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& [key, object] : items_) out.push_back(key);
  return out;
}

TextObject* TextObject::create(std::string text) {
  auto* o = new TextObject();
  o->text = std::move(text);
  return autoreleased(o);
}

IntObject* IntObject::create(int64_t value) {
  auto* o = new IntObject();
  o->value = value;
  return autoreleased(o);
}

std::string textOf(const Ref* object) {
  // A null object casts to null, so it reads as empty text too.
  auto* t = dynamic_cast<const TextObject*>(object);
  return t ? t->text : std::string();
}

int64_t intOf(const Ref* object) {
  auto* i = dynamic_cast<const IntObject*>(object);
  return i ? i->value : 0;
}

}  // namespace eng

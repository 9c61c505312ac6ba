// A sprite item made from picture files: normal, selected and an optional disabled picture. An
// empty name means no such look; a named picture that does not load makes create() return null (the
// texture cache logs the missing file). Engine thread only.
#pragma once

#include <string>

#include "input/MenuItem.h"

namespace eng {

class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create(const std::string& normal, const std::string& selected);
  static MenuItemImage* create(const std::string& normal, const std::string& selected, Ref* target,
                               MenuHandler handler);
  static MenuItemImage* create(const std::string& normal, const std::string& selected,
                               const std::string& disabled, Ref* target, MenuHandler handler);
  static MenuItemImage* create(const std::string& normal, const std::string& selected,
                               Callback callback);
  static MenuItemImage* create(const std::string& normal, const std::string& selected,
                               const std::string& disabled, Callback callback);
  bool initWithFiles(const std::string& normal, const std::string& selected,
                     const std::string& disabled);
  const char* typeName() const override { return "MenuItemImage"; }

 public:
  MenuItemImage() = default;
};

}  // namespace eng

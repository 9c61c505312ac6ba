/*
 * Creates the pictures and the font that tests need on disk, then points the shared FileUtils at
 * their folder so that they load by bare name. addTestButton() relies on this: its two button
 * pictures come from writeFoundationAssets().
 */
#include "FoundationAssets.h"

#include "RenderAssets.h"
#include "eng.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"

namespace eng::test {

// Names are appended directly to `folder`, so it must end with a slash. A missing picture makes
// the result false but does not stop the rest.
bool writeTestPictures(const std::string& folder,
                       const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures) {
  FileUtils::shared()->createDirectories(folder);
  bool ok = true;
  for (const auto& [name, size] : pictures) {
    writePng(folder + name, size.first, size.second, Color4B{200, 180, 40, 255});
    if (!FileUtils::shared()->isFileExist(folder + name)) ok = false;
  }
  FileUtils::shared()->setResourceRoot(folder);
  // Purged after the root changes, so lookups cached under an earlier root are not used.
  FileUtils::shared()->purgeCache();
  return ok;
}

bool writeFoundationAssets(const std::string& folder) {
  using S = FoundationAssetSizes;
  const bool pictures =
      writeTestPictures(folder, {
                                    {"close.png", {S::kClose, S::kClose}},
                                    {"close-h.png", {S::kClose, S::kClose}},
                                    {"golden_frame.png", {S::kGoldenFrame, S::kGoldenFrame}},
                                    {"system_frame.png", {S::kSystemFrame, S::kSystemFrame}},
                                    {"btn_retry.png", {S::kRetryW, S::kRetryH}},
                                    {"btn_cancel.png", {S::kRetryW, S::kRetryH}},
                                    {"button.png", {S::kButtonW, S::kButtonH}},
                                    {"button_h.png", {S::kButtonW, S::kButtonH}},
                                    {"lightbulb_on.png", {8, 8}},
                                });
  // Written even when a picture failed, since both results are combined only at the end.
  const bool font =
      FileUtils::shared()->isFileExist(writeSyntheticFont(folder, "rockwell_text_40"));
  return pictures && font;
}

MenuItem* addTestButton(Node* parent, float x, float y, int priority,
                        std::function<void(Ref*)> onClick) {
  MenuItemImage* item = MenuItemImage::create("button.png", "button_h.png", std::move(onClick));
  if (!item) return nullptr;
  item->setPosition(x, y);
  Menu* menu = Menu::createWithItem(item);
  // With the menu at zero, the item's x and y alone place the button.
  menu->setPosition(0, 0);
  menu->setTouchPriority(priority);
  parent->addChild(menu);
  return item;
}

}  // namespace eng::test

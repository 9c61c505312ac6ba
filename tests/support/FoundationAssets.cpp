#include "FoundationAssets.h"

#include "eng.h"
#include "render/Image.h"

namespace eng::test {

bool writeTestPictures(const std::string& folder, const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures) {
  FileUtils::shared()->createDirectories(folder);
  bool ok = true;
  for (const auto& [name, size] : pictures) {
    RefPtr<Image> image(Image::createBlank(size.first, size.second));
    image->fill({200, 180, 40, 255});
    if (!image->saveToFile(folder + name)) ok = false;
  }
  FileUtils::shared()->setResourceRoot(folder);
  FileUtils::shared()->purgeCache();
  return ok;
}

}  // namespace eng::test

/*
 * Describes a slot room's resources: whether they are usable, where a pack comes from and how a
 * file name becomes a path. For a pack, startDownload stores the target file in downloadedFile and
 * extractGameRoom later unpacks that file, so the order matters. applyPathFormats has to run
 * before imagePath or sfxPath, which only fill in the formats it leaves behind.
 */
#include "player/GameRoomObject.h"

#include <utility>

#include "base/Log.h"
#include "foundation/CCFileUtilsEx.h"
#include "foundation/DownloadManager.h"
#include "foundation/ServerManager.h"
#include "services/FileUtils.h"

const char* qualityFolder(int quality) { return quality == 1 ? "low/" : "high/"; }

bool isValidGameRoomId(const std::string& id) {
  // Nine digits at most keep the number at 999999999 or less, which fits a 32-bit signed integer.
  if (id.empty() || id.size() > 9) return false;
  for (char c : id) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string fillPathFormat(const std::string& format, const std::string& first,
                           const std::string& second) {
  const size_t last = format.rfind("%s");
  if (last == std::string::npos) return format;
  std::string out = format;
  // The last marker is filled first, so the position of the earlier one still holds. Both are
  // searched in the untouched format, so a "%s" inside a file name is not taken for a marker.
  // "game%s/%s" with "12" and "bg.png" has markers at 4 and 7 and gives "game12/bg.png".
  out.replace(last, 2, second);
  // The test keeps last - 2 from wrapping below zero. A format with a single marker receives only
  // the second text.
  const size_t before = last >= 2 ? format.rfind("%s", last - 2) : std::string::npos;
  if (before != std::string::npos) out.replace(before, 2, first);
  return out;
}

GameRoomObject* GameRoomObject::create() {
  auto* room = new GameRoomObject();
  room->init();
  return eng::autoreleased(room);
}

bool GameRoomObject::init() {
  for (std::string* text : {&gameRoomId, &minLevel, &minBet, &maxBet, &lines, &mode, &resType,
                            &imagePathFormat, &sfxPathFormat, &downloadedFile}) {
    text->clear();
  }
  lottoUnlocked = stretchSymbols = downloading = hasProgressiveJackpot = false;
  symbolPadding = 7;
  installedVer = resVer = downloadProgress = 0;
  packSize = -1;
  return true;
}

bool GameRoomObject::isGameRoomAvailable() const {
  // Both versions start at 0, so equality alone would make a room with no pack look installed.
  return resType == "int" || (installedVer > 0 && installedVer == resVer);
}

void GameRoomObject::setDownloadProgress(int percent) {
  downloadProgress = percent;
  if (percent == 100) downloading = false;
}

// From the base address the server client checked: a refused base gives an address the download
// manager refuses too.
std::string GameRoomObject::packUrl(int quality) const {
  // Quality 1, version 3 and room 12 end in "resource/low/v3/game12.zip".
  return eng::formatString("%sresource/%s/v%d/game%s.zip",
                           ServerManager::sharedServerManager()->getServerPrefix().c_str(),
                           quality == 1 ? "low" : "high", resVer, gameRoomId.c_str());
}

void GameRoomObject::startDownload(int quality) {
  if (!isValidGameRoomId(gameRoomId)) {
    eng::log("Game room without a room number: no download");
    return;
  }
  DownloadManager* downloads = DownloadManager::sharedDownloadManager();
  downloads->enableAsyncDownload(true);
  // A download of this room still listed writes the same file: keep its path for the extraction.
  std::string path = downloads->addDownloadLink(gameRoomId, packUrl(quality), packSize);
  if (!path.empty()) downloadedFile = std::move(path);
  downloading = true;
}

bool GameRoomObject::extractGameRoom(int quality) {
  // The quality should be the one the pack was downloaded for, as downloadedFile does not record
  // it here.
  return CCFileUtilsEx::unzipPackToFolder(downloadedFile, quality,
                                          eng::FileUtils::shared()->getWritablePath());
}

std::string GameRoomObject::imagePath(const std::string& fileName) const {
  return fillPathFormat(imagePathFormat, gameRoomId, fileName);
}

std::string GameRoomObject::sfxPath(const std::string& fileName) const {
  return fillPathFormat(sfxPathFormat, gameRoomId, fileName);
}

void GameRoomObject::applyPathFormats(int quality) {
  if (resType == "int") {
    imagePathFormat = "game%s/%s";
    sfxPathFormat = "sfx/game%s/%s";
  } else if (resType == "ext") {
    // Pictures are kept per quality but sounds are shared, so only the image path depends on the
    // argument.
    const std::string writable = eng::FileUtils::shared()->getWritablePath();
    imagePathFormat = writable + "resource_ext/" + qualityFolder(quality) + "game%s/%s";
    sfxPathFormat = writable + "sfx_ext/" + "game%s/%s";
  } else {
    // With any other type both formats are empty, and so is every path made from them.
    imagePathFormat.clear();
    sfxPathFormat.clear();
  }
}

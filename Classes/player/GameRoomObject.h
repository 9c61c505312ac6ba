// GameRoomObject: one slot room as the server offers it, with where its pictures and sounds come
// from (built into the app, or a resource pack unpacked into the writable folder) and the state of
// its pack download. The room only starts downloads and unpacks; the download manager fetches, the
// lobby moves progress in. Engine thread only; it never fetches anything itself.
#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"

class GameRoomObject : public eng::Ref {
 public:
  // Initialised and autoreleased.
  static GameRoomObject* create();
  bool init();

  // Built in, or a pack whose installed version is the one the room needs.
  bool isGameRoomAvailable() const;
  bool isGameRoomDownloading() const { return downloading; }
  int getDownloadProgress() const { return downloadProgress; }
  // Exactly 100 also ends `downloading`.
  void setDownloadProgress(int percent);
  // Fetches the pack of this room for the quality (1 low, else high) through the download manager.
  void startDownload(int quality);
  // Unpacks `downloadedFile` into the writable folder (a pack with an entry outside "resource_ext/"
  // and "sfx_ext/" is refused whole); true when the whole pack unpacked. Only the
  // version file decides whether the room is installed.
  bool extractGameRoom(int quality);

  // The pack's address under the server base: "<base>resource/<low|high>/v<resVer>/game<id>.zip".
  std::string packUrl(int quality) const;
  // The room's image or sound path for a file: the format filled with the room id and the name.
  std::string imagePath(const std::string& fileName) const;
  std::string sfxPath(const std::string& fileName) const;
  // Sets both path formats from `resType` and the quality.
  void applyPathFormats(int quality);

  std::string gameRoomId;  // decimal digits only; rooms with any other id are never made
  std::string minLevel;
  std::string minBet;
  std::string maxBet;
  std::string lines;
  bool lottoUnlocked = false;
  std::string mode;  // "5x3", "5x4" or "243"
  bool stretchSymbols = false;
  int32_t symbolPadding = 7;
  std::string resType;  // "int" built in, "ext" resource pack
  int32_t installedVer = 0;
  int32_t resVer = 0;
  int64_t packSize = -1;
  // Two "%s" (room id, file name) at their end; filled by text substitution, never as printf
  // formats, since the writable folder they start with is the system's text.
  std::string imagePathFormat;
  std::string sfxPathFormat;
  bool downloading = false;
  int32_t downloadProgress = 0;
  std::string downloadedFile;
  bool hasProgressiveJackpot = false;

 private:
  GameRoomObject() = default;
};

// Resource-quality folder of a pack: "low/" for quality 1, else "high/".
const char* qualityFolder(int quality);
// True for a room id the client accepts in a path: 1 to 9 decimal digits.
bool isValidGameRoomId(const std::string& id);
// Fills the last two "%s" of a path format with (first, second); other text is kept as it is.
std::string fillPathFormat(const std::string& format, const std::string& first,
                           const std::string& second);

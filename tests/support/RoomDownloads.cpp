/*
 * Polls the download manager's records by name, stepping one engine frame between polls, until a
 * match has finished or 60 seconds have passed.
 */
#include "RoomDownloads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"

namespace eng::test {

RefPtr<DownloadObject> waitDownloadFinished(Harness& harness, const std::string& name) {
  DownloadManager* downloads = DownloadManager::sharedDownloadManager();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < downloads->getDownloadObjectCount(); ++i) {
      RefPtr<DownloadObject> copy = downloads->getDownloadObject(i);
      // Only `finished` is tested, so the caller must judge from the copy how the download ended.
      if (copy && copy->name == name && copy->finished) return copy;
    }
    harness.stepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "download " << name << " never finished";
  return nullptr;
}

}  // namespace eng::test

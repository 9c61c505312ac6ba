// DownloadManager: fetches room resource packs in the background, one worker thread per file, one
// transfer at a time (the transfer lock), into <writable folder>"dl_"<name>".dat". It owns the list
// of DownloadObject records; the engine thread adds, removes and reads copies of them, each worker
// writes only its own record's byte count and flags, under the data lock. It never retries, never
// unpacks (the lobby does, from a copy) and never blocks the engine thread on a transfer. Packs
// come only from addresses a server task may use (https, or http to loopback), redirects never lead
// from https to plain http, and a body longer than the expected size fails the download.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Containers.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"
#include "scene/Node.h"

// One download. The listed record is shared with its worker: read its counters and flags only under
// the manager's data lock, or better through a copy from getDownloadObject.
class DownloadObject : public eng::Ref {
 public:
  static DownloadObject* create();
  ~DownloadObject() override;

  FILE* file = nullptr;       // open while the transfer runs; worker only, never copied
  int64_t received = 0;       // bytes actually written to the file
  int64_t expectedSize = -1;  // what the caller expects; below 0 while unknown
  std::string name;           // the download's key (a room's pack: its room id)
  std::string url;
  std::string path;       // <writable folder>"dl_"<name>".dat"
  bool started = false;   // the transfer began
  bool finished = false;  // the transfer ended, well or not; the file is closed by then
  bool failed = false;    // with finished: transfer error, HTTP status not 200, or a failed write

 private:
  DownloadObject() = default;
};

class DownloadManager : public eng::Node {
 public:
  // The one instance (SharedInstance); a test reset joins its workers. Engine thread.
  static DownloadManager* sharedDownloadManager();
  ~DownloadManager() override;  // a test reset: joins the workers first
  bool init() override;

  void enableAsyncDownload(bool flag);
  void accessData(bool lock);

  // Starts a download and returns its local path. Empty, with nothing started, when a download of
  // that name is listed and has not failed, or when the name is not a plain key (letters, digits,
  // "_", "-"). A listed download that failed is replaced, so a failed file can be fetched again.
  std::string addDownloadLink(const std::string& name, const std::string& url,
                              int64_t expectedSize);
  // Deletes the local file and drops the record; its worker, if still running, keeps it until it
  // ends.
  void removeDownloadLink(const std::string& name);
  int getDownloadObjectCount();
  // A new autoreleased snapshot of the record at index (file left null), or null past the end. The
  // copy never changes and stays valid after the worker ends.
  DownloadObject* getDownloadObject(int index);

  // Cancels running transfers (they end failed), joins every worker and empties the list.
  // Registered as the engine's reset hook; also for a clean shutdown.
  void shutdownWorkers();
  // Authorities trusted for https packs besides the system's (a PEM file); "" for the system's
  // alone. Downloads added afterwards use it. Tests only; a reset clears it.
  void setCaFile(const std::string& pemPath) { caFile_ = pemPath; }

  const char* typeName() const override { return "DownloadManager"; }

 private:
  struct Worker {
    std::thread thread;
    eng::RefPtr<DownloadObject> record;
  };

  friend class SharedInstance<DownloadManager>;
  DownloadManager() = default;
  void work(DownloadObject* record, const std::string& caFile);
  // The transfer itself; false when it failed. The handle and the file never outlive it.
  bool fetch(DownloadObject* record, const std::string& caFile);
  void finish(DownloadObject* record, bool failed);
  void joinEndedWorkers();
  long indexOfName(const std::string& name) const;

  std::mutex transferLock_;
  eng::Array<DownloadObject>
      downloads_;  // changed on the engine thread only, read under the data lock
  std::mutex dataLock_;
  std::atomic<bool> asyncDownload_{true};
  std::atomic<bool> cancelling_{false};
  std::vector<Worker> workers_;  // engine thread only
  std::string caFile_;           // engine thread only; each worker gets a copy
};

#include "foundation/DownloadManager.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "Engine.h"
#include "base/Log.h"
#include "foundation/CCFileUtilsEx.h"
#include "foundation/ServerManager.h"
#include "services/FileUtils.h"

namespace {

constexpr long kTransferTimeoutSeconds = 600;
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kHttpOk = 200;
constexpr int kMaxRedirects = 5;

bool isRedirect(long status) { return status >= 300 && status < 400; }

std::string schemeOf(const std::string& url) {
  std::string scheme = url.substr(0, url.find("://"));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// A pack may come from where a task may go, and a redirect never leads from https to plain http.
bool mayRedirect(const std::string& from, const std::string& to) {
  return isAllowedServerUrl(to) && !(schemeOf(from) == "https" && schemeOf(to) != "https");
}

// The name becomes part of a file name in the writable folder.
bool isPlainKey(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// What the libcurl call-backs of one transfer need; lives on the worker's stack.
struct Transfer {
  DownloadObject* record;
  CURL* curl;
  std::mutex* dataLock;
  const std::atomic<bool>* cancelling;
  bool pastExpectedSize = false;
};

size_t writeBlock(char* data, size_t size, size_t count, void* userData) {
  auto* state = static_cast<Transfer*>(userData);
  long status = 0;
  curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
  // A redirect's own body is dropped; the worker follows the redirect itself.
  if (isRedirect(status)) return size * count;
  // An error page is not the pack: keep it out of the file and end the transfer.
  if (status != kHttpOk) return 0;
  DownloadObject* record = state->record;
  // A body longer than the pack it should be is not the pack either, however long it goes on.
  const int64_t expected = record->expectedSize;
  if (expected >= 0 &&
      static_cast<uint64_t>(record->received) + size * count > static_cast<uint64_t>(expected)) {
    state->pastExpectedSize = true;
    return 0;
  }
  const size_t written = std::fwrite(data, 1, size * count, record->file);
  {
    std::lock_guard<std::mutex> lock(*state->dataLock);
    record->received += static_cast<int64_t>(written);
  }
  // A short count makes libcurl end the transfer with a write error.
  return written;
}

int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const Transfer*>(userData)->cancelling->load() ? 1 : 0;
}

// Fetches url with the prepared handle, following at most a few redirects, each checked before it
// is fetched; status is the last reply's.
CURLcode performFollowingRedirects(CURL* curl, const std::string& url, long& status) {
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
    const CURLcode result = curl_easy_perform(curl);
    status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (result != CURLE_OK || !isRedirect(status) || !location) return result;
    if (redirects == kMaxRedirects || !mayRedirect(current, location)) {
      eng::log("Download redirect refused [%s]", location);
      return CURLE_TOO_MANY_REDIRECTS;
    }
    current = location;
  }
}

}  // namespace

DownloadObject* DownloadObject::create() { return eng::autoreleased(new DownloadObject()); }

DownloadObject::~DownloadObject() {
  if (file) std::fclose(file);
}

DownloadManager* DownloadManager::sharedDownloadManager() {
  return SharedInstance<DownloadManager>::get();
}

DownloadManager::~DownloadManager() { shutdownWorkers(); }

bool DownloadManager::init() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // A worker still running when static destruction starts would outlive what it touches.
  static const bool atExit = std::atexit([] { sharedDownloadManager()->shutdownWorkers(); }) == 0;
  (void)atExit;
  return true;
}

void DownloadManager::enableAsyncDownload(bool flag) { asyncDownload_ = flag; }

void DownloadManager::accessData(bool lock) {
  if (lock) {
    dataLock_.lock();
  } else {
    dataLock_.unlock();
  }
}

long DownloadManager::indexOfName(const std::string& name) const {
  for (size_t i = 0; i < downloads_.count(); ++i) {
    if (downloads_.at(i)->name == name) return static_cast<long>(i);
  }
  return -1;
}

std::string DownloadManager::addDownloadLink(const std::string& name, const std::string& url,
                                             int64_t expectedSize) {
  joinEndedWorkers();
  if (!isPlainKey(name)) {
    eng::log("Download name refused [%s]", name.c_str());
    return "";
  }
  DownloadObject* record = DownloadObject::create();
  record->expectedSize = expectedSize;
  record->name = name;
  record->url = url;
  record->path = eng::FileUtils::shared()->getWritablePath() + "dl_" + name + ".dat";
  // An address a task could not use is listed as failed at once, so the lobby's poll ends it.
  const bool refused = !isAllowedServerUrl(url);
  if (refused) {
    eng::log("Download [%s] refused [%s] (https is required unless the host is loopback)",
             name.c_str(), url.c_str());
    record->finished = record->failed = true;
  }
  {
    std::lock_guard<std::mutex> data(dataLock_);
    if (const long i = indexOfName(name); i >= 0) {
      const DownloadObject* listed = downloads_.at(static_cast<size_t>(i));
      if (!(listed->finished && listed->failed)) return "";
      downloads_.removeAt(static_cast<size_t>(i));
    }
    downloads_.add(record);
  }
  if (refused) return record->path;
  // The worker's reference lives here, on the engine thread, so the record outlives its worker even
  // when it leaves the list first.
  Worker worker{std::thread(), eng::RefPtr<DownloadObject>(record)};
  worker.thread = std::thread([this, record, ca = caFile_] { work(record, ca); });
  workers_.push_back(std::move(worker));
  return record->path;
}

void DownloadManager::removeDownloadLink(const std::string& name) {
  std::lock_guard<std::mutex> data(dataLock_);
  const long i = indexOfName(name);
  if (i < 0) return;
  CCFileUtilsEx::deleteFile(downloads_.at(static_cast<size_t>(i))->path);
  downloads_.removeAt(static_cast<size_t>(i));
}

int DownloadManager::getDownloadObjectCount() {
  std::lock_guard<std::mutex> data(dataLock_);
  return static_cast<int>(downloads_.count());
}

DownloadObject* DownloadManager::getDownloadObject(int index) {
  std::lock_guard<std::mutex> data(dataLock_);
  if (index < 0 || static_cast<size_t>(index) >= downloads_.count()) return nullptr;
  const DownloadObject* live = downloads_.at(static_cast<size_t>(index));
  DownloadObject* copy = DownloadObject::create();
  copy->received = live->received;
  copy->expectedSize = live->expectedSize;
  copy->name = live->name;
  copy->url = live->url;
  copy->path = live->path;
  copy->started = live->started;
  copy->finished = live->finished;
  copy->failed = live->failed;
  return copy;
}

void DownloadManager::shutdownWorkers() {
  cancelling_ = true;
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
  {
    std::lock_guard<std::mutex> data(dataLock_);
    downloads_.removeAll();
  }
  cancelling_ = false;
  asyncDownload_ = true;
}

void DownloadManager::joinEndedWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    bool ended = false;
    {
      std::lock_guard<std::mutex> data(dataLock_);
      ended = it->record->finished;
    }
    // A finished worker has only its last log line left; joining it waits no longer than that.
    if (ended) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void DownloadManager::finish(DownloadObject* record, bool failed) {
  std::lock_guard<std::mutex> data(dataLock_);
  record->finished = true;
  record->failed = failed;
}

void DownloadManager::work(DownloadObject* record, const std::string& caFile) {
  std::unique_lock<std::mutex> transfer(transferLock_, std::defer_lock);
  if (asyncDownload_) transfer.lock();
  eng::log("Thread [%s] start working...", record->name.c_str());
  finish(record, !fetch(record, caFile));
  eng::log("Thread completed [%s]", record->name.c_str());
}

bool DownloadManager::fetch(DownloadObject* record, const std::string& caFile) {
  const char* name = record->name.c_str();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(
      cancelling_ ? nullptr : curl_easy_init(), &curl_easy_cleanup);
  CURL* curl = handle.get();
  if (!curl) {
    eng::log("Thread terminated [%s]", name);
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  Transfer state{record, curl, &dataLock_, &cancelling_};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by hand, each checked before it is fetched.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBlock);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  // Only so that a shutdown can end a transfer that is waiting on a silent server.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

  record->file = std::fopen(record->path.c_str(), "wb");
  if (!record->file) {
    eng::log("Download [%s] could not create [%s]", name, record->path.c_str());
    return false;
  }
  {
    std::lock_guard<std::mutex> data(dataLock_);
    record->started = true;
  }
  long status = 0;
  const CURLcode result = performFollowingRedirects(curl, record->url, status);
  handle.reset();
  // Closed before finished is set: whoever sees finished may read the file whole at once.
  const bool closed = std::fclose(record->file) == 0;
  record->file = nullptr;
  if (state.pastExpectedSize) {
    eng::log("Download [%s] failed: longer than its expected %lld bytes", name,
             static_cast<long long>(record->expectedSize));
  } else if (result != CURLE_OK) {  // no response, or one cut short: curl says why
    eng::log("Download [%s] failed: %s", name,
             errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
  } else if (status != kHttpOk) {
    eng::log("Download [%s] failed: HTTP status %ld", name, status);
  } else if (!closed) {
    eng::log("Download [%s] failed: the file could not be written", name);
  }
  return result == CURLE_OK && status == kHttpOk && closed;
}

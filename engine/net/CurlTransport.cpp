/*
 * Runs one blocking HTTP transfer through libcurl and turns its outcome into an HttpResult.
 * perform() sets up a fresh handle, then curl_easy_perform calls back into onBody, onHeader and
 * onProgress on the same thread. These share a Sinks on perform's stack, through which they fill
 * the result, enforce the body limit and poll the cancel flag. Both constructors and percentEncode
 * go through initCurlOnce, so global set-up comes before other libcurl use here.
 */
#include "net/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace eng {
namespace {

// call_once makes concurrent first callers wait until the set-up has finished.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Borrows everything it points to, so it is valid only during the perform() call that built it.
struct Sinks {
  HttpResult* result;
  const std::atomic<bool>* cancel;
  size_t maxBody;
  bool tooLong = false;
};

// Compares against the room left, clamped at zero, so the sum cannot overflow. With a limit of 100
// and 90 bytes held, 10 more fit and 11 abort.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* sinks = static_cast<Sinks*>(user);
  auto& body = sinks->result->body;
  const size_t n = size * count;
  if (n > sinks->maxBody - std::min(sinks->maxBody, body.size())) {
    sinks->tooLong = true;
    return 0;  // anything but n aborts the transfer
  }
  body.insert(body.end(), data, data + n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<Sinks*>(user)->result->headers.append(data, size * count);
  return size * count;
}

// Called regularly during a transfer, even an idle one, which lets a cancel interrupt a stalled
// server.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Sinks*>(user)->cancel->load() ? 1 : 0;  // non-zero aborts the transfer
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

CurlTransport::CurlTransport() { initCurlOnce(); }

CurlTransport::CurlTransport(std::string caFile) : caFile_(std::move(caFile)) { initCurlOnce(); }

HttpResult CurlTransport::perform(const HttpRequest& request, const HttpTimeouts& timeouts,
                                  const std::atomic<bool>& cancel) {
  HttpResult result;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    result.error = "curl_easy_init failed";
    return result;
  }
  Sinks sinks{&result, &cancel, timeouts.maxBodyBytes};
  // Zeroed so that an empty first character later means libcurl left no message.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.getUrl().c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps libcurl from using signals for time-outs, which is unsuitable in a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // A 3xx reply therefore comes back as an ordinary completed result with that status.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  if (!caFile_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connectSeconds));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeouts.totalSeconds));
  // A declared length past the limit is refused before the body; an undeclared one as it comes.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(timeouts.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sinks);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sinks);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sinks);
  // Progress reporting is off by default; without this line onProgress would not run and cancel
  // would have no effect.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (request.getRequestType() == HttpRequest::Type::Post) {
    const auto& body = request.getRequestData();
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The explicit size lets the body hold NUL bytes. libcurl does not copy the body, so the
    // request must stay unchanged until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // A null pointer would make libcurl ask a read callback for the data, so an empty body passes
    // "" instead.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& line : request.getHeaders()) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) break;
    // Appending returns the head of the same list, so ownership is given up first; a plain reset
    // would free the nodes still in use.
    headers.release();
    headers.reset(grown);
  }
  // The list is not copied either and must outlive curl_easy_perform.
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(c);
  // Success means a reply arrived, whatever its status: a 404 is completed too.
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.completed = true;
    result.status = static_cast<int>(status);
  } else if (sinks.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
    // Drops the partial body, so a caller cannot take a cut reply for a whole one. The flag is
    // needed because an abort from onBody reports only a general write error.
    result.body.clear();
    result.error = replyTooLongError(timeouts.maxBodyBytes);
  } else {
    // The buffer holds the more specific text when libcurl filled it.
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return result;
}

// Turns "a b&c" into "a%20b%26c"; gives an empty string when libcurl cannot escape the value.
std::string percentEncode(std::string_view value) {
  if (value.empty()) return {};  // a length of 0 would make libcurl call strlen
  initCurlOnce();
  // The handle argument has been ignored by libcurl since 7.82.
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace eng

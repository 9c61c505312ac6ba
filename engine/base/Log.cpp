/*
 * Formats a line, then either stores it for the live captures or passes it to the sink, with
 * stderr as the fallback. All of this shares one LogState guarded by its mutex. Captures come
 * first: while one lives, the sink is not called.
 */
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {
struct LogState {
  std::mutex mutex;
  std::function<void(const std::string&)> sink;
  int captures = 0;
  std::vector<std::string> captured;
};
LogState& state() {
  // Built on first use, so logging from another file's static initialiser finds it ready.
  static LogState s;
  return s;
}

std::string vformat(const char* format, va_list args) {
  // Measuring uses up a va_list, so it works on a copy and leaves args for the real write.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // The extra byte takes the terminator: "ab" gives n = 2, a buffer of 3, then a resize to 2.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat(format, args);
  va_end(args);
  return s;
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = vformat(format, args);
  va_end(args);
  LogState& s = state();
  // The sink is copied under the lock but called after it is released, so a sink that logs does
  // not deadlock. Threads may therefore be inside it at the same time.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.captures > 0) {
      s.captured.push_back(std::move(line));
      return;
    }
    sink = s.sink;
  }
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Only the outermost capture clears the list; a nested one also sees the lines from before it
  // began.
  if (state().captures++ == 0) state().captured.clear();
}

LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(state().mutex);
  --state().captures;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().captured;
}

bool LogCapture::contains(const std::string& needle) const {
  // lines() takes the lock and returns a copy, so the search runs unlocked.
  for (const std::string& line : lines()) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().captured.clear();
}

void setLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().sink = std::move(sink);
}

}  // namespace eng

// printf-style logging with one replaceable sink. Lines go to stderr unless a test captures them.
// Thread-safe: workers log too.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

#if defined(__GNUC__)
#define ENG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENG_PRINTF(fmt, args)
#endif

void log(const char* format, ...) ENG_PRINTF(1, 2);
std::string formatString(const char* format, ...) ENG_PRINTF(1, 2);

// Captures every line while it lives (nested captures see the same lines); lines are not printed.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(const std::string& needle) const;  // any line containing the text
  void clear();
};

// Replaces where lines go (the desktop runner may add a file); null restores stderr.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace eng

/*
 * Replaces three stdio calls with wrappers that share one mutex-guarded state. Arming sets the
 * suffix and limit, fopen then registers matching streams, fwrite charges each write to its
 * stream's budget, and fclose drops the entry. The wrappers reach the C library through dlsym.
 */
#include "WriteFault.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct State {
  std::mutex mutex;
  bool armed = false;
  std::string suffix;
  size_t limit = 0;
  int cut = 0;
  struct File {
    size_t written = 0;
    bool cut = false;
  };
  std::map<FILE*, File> files;  // the files the fault watches
};

State& state() {
  static State* s = new State();  // never destroyed: files may be written during exit
  return *s;
}

template <class F>
F next(const char* name) {
  // RTLD_NEXT finds the definition after this one in search order; a plain call by name would
  // re-enter the wrapper.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool endsWith(const char* path, const std::string& suffix) {
  const size_t n = std::strlen(path);
  return n >= suffix.size() && suffix.compare(0, suffix.size(), path + n - suffix.size()) == 0;
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  FILE* f = real(path, mode);
  if (!f || !path || !mode || (!std::strchr(mode, 'w') && !std::strchr(mode, 'a'))) return f;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A fresh entry gives each open its own full budget.
  if (s.armed && endsWith(path, s.suffix)) s.files[f] = {};
  return f;
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
  static const auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  size_t allowed = count;
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(f);
    if (it != s.files.end() && size > 0) {
      State::File& file = it->second;
      // Only whole items fit: with limit 10 and nothing written, three 4-byte items give room 2,
      // so 8 bytes go out and 2 is returned.
      const size_t room = s.limit > file.written ? (s.limit - file.written) / size : 0;
      if (room < count) {
        allowed = room;
        // Counted once per open stream, however many later writes also fall short.
        if (!file.cut) ++s.cut;
        file.cut = true;
      }
      file.written += allowed * size;
    }
  }
  const size_t done = allowed ? real(data, size, allowed, f) : 0;
  if (allowed < count) errno = ENOSPC;
  return done;
}

extern "C" int fclose(FILE* f) {
  static const auto real = next<int (*)(FILE*)>("fclose");
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Erased before the real close, since a later fopen may reuse the same FILE address.
    s.files.erase(f);
  }
  return real(f);
}

namespace eng::test {

WriteFault::WriteFault(std::string pathSuffix, size_t limit) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.armed = true;
  s.suffix = std::move(pathSuffix);
  s.limit = limit;
  s.cut = 0;
  // Streams opened before arming are not watched.
  s.files.clear();
}

WriteFault::~WriteFault() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.armed = false;
  s.files.clear();
}

int WriteFault::filesCut() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.cut;
}

}  // namespace eng::test

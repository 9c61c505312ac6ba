#include "FrameVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace marq::server {

namespace {

constexpr int kFrameHeaderBytes = 24;

sqlite3_vfs* base = nullptr;  // the default file system, which does the work
sqlite3_vfs frames;           // ours: a copy of it but for xOpen and the file size

// A log file. The default file system's own file follows it in the same allocation.
struct LogFile {
  sqlite3_file file;   // what SQLite holds; its methods are those below
  sqlite3_file* real;  // the default file system's file
  bool held;           // `header` waits to be written at `heldAt`
  sqlite3_int64 heldAt;
  sqlite3_int64 writtenTo;  // where the last write ended; -1 before the first
  unsigned char header[kFrameHeaderBytes];
  unsigned char* joined;  // a header and the page behind it, for one write; sqlite3_malloc'd
  int joinedBytes;
};

LogFile* logFile(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file); }
const sqlite3_io_methods& real(const LogFile* f) { return *f->real->pMethods; }

int writeHeld(LogFile* f) {
  if (!f->held) return SQLITE_OK;
  f->held = false;
  return real(f).xWrite(f->real, f->header, kFrameHeaderBytes, f->heldAt);
}

// The held header and the page behind it as one write; false when there is no room for them.
bool writeJoined(LogFile* f, const void* page, int bytes, int& rc) {
  const int total = kFrameHeaderBytes + bytes;
  if (total > f->joinedBytes) {
    auto* grown = static_cast<unsigned char*>(sqlite3_realloc(f->joined, total));
    if (grown == nullptr) return false;
    f->joined = grown;
    f->joinedBytes = total;
  }
  std::memcpy(f->joined, f->header, kFrameHeaderBytes);
  std::memcpy(f->joined + kFrameHeaderBytes, page, static_cast<std::size_t>(bytes));
  f->held = false;
  rc = real(f).xWrite(f->real, f->joined, total, f->heldAt);
  return true;
}

int logWrite(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 at) {
  LogFile* f = logFile(file);
  // A frame's header follows the write before it, the page of the frame before. A header written
  // anywhere else, a checksum rewritten in place, may have no page behind it: it goes at once.
  const bool appended = at == f->writtenTo;
  f->writtenTo = at + bytes;
  if (f->held) {
    int rc = SQLITE_OK;
    if (at == f->heldAt + kFrameHeaderBytes && bytes > 0 && writeJoined(f, data, bytes, rc))
      return rc;
    rc = writeHeld(f);
    if (rc != SQLITE_OK) return rc;
  }
  if (bytes == kFrameHeaderBytes && appended) {
    std::memcpy(f->header, data, kFrameHeaderBytes);
    f->heldAt = at;
    f->held = true;
    return SQLITE_OK;
  }
  return real(f).xWrite(f->real, data, bytes, at);
}

int logClose(sqlite3_file* file) {
  LogFile* f = logFile(file);
  int rc = writeHeld(f);
  int closed = real(f).xClose(f->real);
  sqlite3_free(f->joined);
  f->joined = nullptr;
  return rc != SQLITE_OK ? rc : closed;
}

// Every other call sees the file as written: the held header goes first.
template <class Call>
int afterHeld(sqlite3_file* file, const Call& call) {
  LogFile* f = logFile(file);
  int rc = writeHeld(f);
  return rc != SQLITE_OK ? rc : call(real(f), f->real);
}

int logRead(sqlite3_file* file, void* data, int bytes, sqlite3_int64 at) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xRead(r, data, bytes, at); });
}
int logTruncate(sqlite3_file* file, sqlite3_int64 size) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xTruncate(r, size); });
}
int logSync(sqlite3_file* file, int flags) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xSync(r, flags); });
}
int logFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xFileSize(r, size); });
}
int logLock(sqlite3_file* file, int level) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xLock(r, level); });
}
int logUnlock(sqlite3_file* file, int level) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xUnlock(r, level); });
}
int logCheckReservedLock(sqlite3_file* file, int* out) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xCheckReservedLock(r, out); });
}
int logFileControl(sqlite3_file* file, int op, void* arg) {
  return afterHeld(file, [&](auto& m, auto* r) { return m.xFileControl(r, op, arg); });
}
int logShmMap(sqlite3_file* file, int region, int bytes, int extend, void volatile** out) {
  return afterHeld(file, [&](auto& m, auto* r) {
    return m.iVersion >= 2 ? m.xShmMap(r, region, bytes, extend, out) : SQLITE_IOERR;
  });
}
int logShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return afterHeld(file, [&](auto& m, auto* r) {
    return m.iVersion >= 2 ? m.xShmLock(r, offset, n, flags) : SQLITE_IOERR;
  });
}
int logShmUnmap(sqlite3_file* file, int deleteFlag) {
  return afterHeld(file, [&](auto& m, auto* r) {
    return m.iVersion >= 2 ? m.xShmUnmap(r, deleteFlag) : SQLITE_OK;
  });
}
int logFetch(sqlite3_file* file, sqlite3_int64 at, int bytes, void** out) {
  *out = nullptr;
  return afterHeld(file, [&](auto& m, auto* r) {
    return m.iVersion >= 3 ? m.xFetch(r, at, bytes, out) : SQLITE_OK;
  });
}
int logUnfetch(sqlite3_file* file, sqlite3_int64 at, void* page) {
  return afterHeld(file, [&](auto& m, auto* r) {
    return m.iVersion >= 3 ? m.xUnfetch(r, at, page) : SQLITE_OK;
  });
}

void logShmBarrier(sqlite3_file* file) {
  LogFile* f = logFile(file);
  writeHeld(f);  // a failed write shows at the file's next call, which writes nothing held
  if (real(f).iVersion >= 2) real(f).xShmBarrier(f->real);
}
int logSectorSize(sqlite3_file* file) {
  LogFile* f = logFile(file);
  return real(f).xSectorSize(f->real);
}
int logDeviceCharacteristics(sqlite3_file* file) {
  LogFile* f = logFile(file);
  return real(f).xDeviceCharacteristics(f->real);
}

const sqlite3_io_methods logMethods = {
    3,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    logShmMap,
    logShmLock,
    logShmBarrier,
    logShmUnmap,
    logFetch,
    logUnfetch,
};

// Files other than logs are the default file system's own, in the room SQLite gave ours.
int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  if ((flags & SQLITE_OPEN_WAL) == 0) return base->xOpen(base, name, file, flags, outFlags);
  LogFile* f = logFile(file);
  std::memset(f, 0, sizeof *f);
  f->writtenTo = -1;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(LogFile));
  int rc = base->xOpen(base, name, f->real, flags, outFlags);
  // Closed through ours whenever the default file system left a file to close.
  f->file.pMethods = f->real->pMethods != nullptr ? &logMethods : nullptr;
  return rc;
}

}  // namespace

const char* frameVfs() {
  static std::once_flag once;
  static const char* name = nullptr;
  std::call_once(once, [] {
    base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) return;
    frames = *base;
    frames.pNext = nullptr;
    frames.zName = "marq-frames";
    frames.szOsFile = static_cast<int>(sizeof(LogFile)) + base->szOsFile;
    frames.xOpen = openFile;
    if (sqlite3_vfs_register(&frames, 0) == SQLITE_OK) name = frames.zName;
  });
  return name;
}

}  // namespace marq::server

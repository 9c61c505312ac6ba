// The file system that writes a log frame with one call: between commits the files must hold
// every commit whole, as another connection reads them and as a copy of them (what a crash
// leaves behind) recovers them. Files other than the log pass through.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FrameVfs.h"
#include "ServerFixture.h"

namespace marq::server::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<int, std::string>;

sqlite3* openDb(const fs::path& file, const char* vfs) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
            SQLITE_OK);
  return db;
}

void run(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << sql << ": " << (message ? message : "");
  sqlite3_free(message);
}

Rows rowsOf(sqlite3* db) {
  Rows rows;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT k, v FROM t", -1, &s, nullptr), SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW)
    rows[sqlite3_column_int(s, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  sqlite3_finalize(s);
  return rows;
}

// The files as they are now, copied aside and opened afresh: the log is read back from scratch.
Rows rowsOfCopy(const fs::path& file, const fs::path& copy) {
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  fs::path log = file.string() + "-wal";
  fs::path copyLog = copy.string() + "-wal";
  fs::remove(copyLog);
  fs::remove(copy.string() + "-shm");
  if (fs::exists(log)) fs::copy_file(log, copyLog);
  sqlite3* db = openDb(copy, nullptr);
  Rows rows = rowsOf(db);
  sqlite3_close(db);
  return rows;
}

TEST(ServerFrameVfs, EveryCommitIsWholeInTheFilesBetweenCommits) {
  ASSERT_NE(frameVfs(), nullptr);
  for (const char* mode : {"WAL", "DELETE"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const fs::path file = dir.path() / "frames.sqlite";
    sqlite3* writer = openDb(file, frameVfs());
    // No checkpoints: the commits stay in the log, where the copies must find them.
    run(writer, std::string("PRAGMA page_size=1024; PRAGMA journal_mode=") + mode +
                    "; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;"
                    " CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    sqlite3* reader = openDb(file, nullptr);
    Rows expected;
    for (int i = 0; i < 200; ++i) {
      // Rows from a few bytes to several pages, new and replaced, one to four per commit.
      run(writer, "BEGIN");
      for (int j = 0; j <= i % 4; ++j) {
        int k = (i * 7 + j) % 23;
        std::string v(static_cast<std::size_t>((i * 37 + j * 11) % 3000 + 1),
                      static_cast<char>('a' + (i + j) % 26));
        run(writer,
            "INSERT OR REPLACE INTO t (k, v) VALUES (" + std::to_string(k) + ", '" + v + "')");
        expected[k] = v;
      }
      run(writer, "COMMIT");
      if (i % 25 != 24) continue;
      SCOPED_TRACE("after commit " + std::to_string(i));
      EXPECT_EQ(rowsOf(reader), expected);
      EXPECT_EQ(rowsOfCopy(file, dir.path() / "copy.sqlite"), expected);
    }
    sqlite3_close(reader);
    sqlite3_close(writer);
    sqlite3* again = openDb(file, nullptr);
    EXPECT_EQ(rowsOf(again), expected);
    sqlite3_close(again);
  }
}

// A transaction larger than the page cache writes frames before its commit and then rewrites
// some of them in place, and the checksums of every frame from there on with them: those last
// header writes have no page behind them, yet must be in the file once the commit returns.
TEST(ServerFrameVfs, ATransactionThatSpillsItsCacheIsWholeInTheFilesAfterItsCommit) {
  TempDir dir;
  const fs::path file = dir.path() / "spill.sqlite";
  sqlite3* writer = openDb(file, frameVfs());
  run(writer,
      "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
      " PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=10;"
      " CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
  Rows expected;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("commit " + std::to_string(round));
    run(writer, "BEGIN");
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < 60; ++k) {
        std::string v(static_cast<std::size_t>(300 + (k * 13 + pass * 7 + round) % 500),
                      static_cast<char>('a' + (k + pass + round) % 26));
        run(writer,
            "INSERT OR REPLACE INTO t (k, v) VALUES (" + std::to_string(k) + ", '" + v + "')");
        expected[k] = v;
      }
    }
    run(writer, "COMMIT");
    EXPECT_EQ(rowsOfCopy(file, dir.path() / "copy.sqlite"), expected);
  }
  sqlite3_close(writer);
}

// Calls on a log file as SQLite could make them: a frame header that continues the last write
// waits only for the page behind it, and every other call, or a write elsewhere, finds it written
// first; a header written elsewhere (a checksum rewritten in place) is in the file at once.
TEST(ServerFrameVfs, AHeldHeaderIsWrittenBeforeAnyOtherCallOrWrite) {
  TempDir dir;
  const fs::path db = dir.path() / "calls.sqlite";
  { std::ofstream(db).put('x'); }  // the log takes its permissions from the database file
  const fs::path log = db.string() + "-wal";
  std::string name = log.string();
  name.append(4, '\0');  // the end of a name as SQLite passes it
  sqlite3_vfs* vfs = sqlite3_vfs_find(frameVfs());
  ASSERT_NE(vfs, nullptr);
  std::vector<std::max_align_t> room(
      static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
  auto* file = reinterpret_cast<sqlite3_file*>(room.data());
  int out = 0;
  ASSERT_EQ(vfs->xOpen(vfs, name.c_str(), file,
                       SQLITE_OPEN_WAL | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &out),
            SQLITE_OK);
  const sqlite3_io_methods& io = *file->pMethods;
  auto bytes = [](int n, char c) { return std::string(static_cast<std::size_t>(n), c); };
  auto write = [&](const std::string& data, sqlite3_int64 at) {
    EXPECT_EQ(io.xWrite(file, data.data(), static_cast<int>(data.size()), at), SQLITE_OK);
  };
  // What the file holds now, read past this layer.
  auto onDisk = [&] {
    std::ifstream in(log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  write(bytes(32, 'H'), 0);  // the log's own header
  write(bytes(24, 'A'), 32);
  sqlite3_int64 size = 0;
  ASSERT_EQ(io.xFileSize(file, &size), SQLITE_OK);
  EXPECT_EQ(size, 56);
  write(bytes(24, 'B'), 56);
  std::string read(24, '?');
  ASSERT_EQ(io.xRead(file, read.data(), 24, 56), SQLITE_OK);
  EXPECT_EQ(read, bytes(24, 'B'));
  // A header, a write elsewhere, a header and its page, a header, then a header rewritten in place.
  write(bytes(24, 'C'), 80);
  write(bytes(100, 'D'), 200);
  write(bytes(24, 'E'), 300);
  write(bytes(50, 'F'), 324);
  write(bytes(24, 'G'), 374);
  write(bytes(24, 'R'), 32);
  std::string expected = bytes(32, 'H') + bytes(24, 'R') + bytes(24, 'B') + bytes(24, 'C');
  expected.resize(200, '\0');
  expected += bytes(100, 'D') + bytes(24, 'E') + bytes(50, 'F') + bytes(24, 'G');
  EXPECT_EQ(onDisk(), expected);
  write(bytes(24, 'I'), 398);  // not where the last write (the rewrite) ended: at once
  EXPECT_EQ(onDisk(), expected + bytes(24, 'I'));
  ASSERT_EQ(io.xClose(file), SQLITE_OK);
  EXPECT_EQ(onDisk(), expected + bytes(24, 'I'));
}

}  // namespace
}  // namespace marq::server::test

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

// Calls on a log file as SQLite could make them: a frame header waits only for the page behind it,
// and every other call, or a write elsewhere, finds it written first.
TEST(ServerFrameVfs, AHeldHeaderIsWrittenBeforeAnyOtherCallOrWrite) {
  TempDir dir;
  const fs::path db = dir.path() / "calls.sqlite";
  { std::ofstream(db).put('x'); }  // the log takes its permissions from the database file
  std::string name = db.string() + "-wal";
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
  auto header = [](char c) { return std::string(24, c); };
  ASSERT_EQ(io.xWrite(file, header('A').data(), 24, 0), SQLITE_OK);
  sqlite3_int64 size = 0;
  ASSERT_EQ(io.xFileSize(file, &size), SQLITE_OK);
  EXPECT_EQ(size, 24);
  ASSERT_EQ(io.xWrite(file, header('B').data(), 24, 24), SQLITE_OK);
  std::string read(24, '?');
  ASSERT_EQ(io.xRead(file, read.data(), 24, 24), SQLITE_OK);
  EXPECT_EQ(read, header('B'));
  // A header, a write elsewhere, a header and its page, then a header left at the close.
  ASSERT_EQ(io.xWrite(file, header('C').data(), 24, 48), SQLITE_OK);
  ASSERT_EQ(io.xWrite(file, std::string(100, 'D').data(), 100, 200), SQLITE_OK);
  ASSERT_EQ(io.xWrite(file, header('E').data(), 24, 300), SQLITE_OK);
  ASSERT_EQ(io.xWrite(file, std::string(50, 'F').data(), 50, 324), SQLITE_OK);
  ASSERT_EQ(io.xWrite(file, header('G').data(), 24, 374), SQLITE_OK);
  ASSERT_EQ(io.xClose(file), SQLITE_OK);

  std::ifstream in(db.string() + "-wal", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 398u);
  std::string expected = header('A') + header('B') + header('C');
  expected.resize(200, '\0');
  expected += std::string(100, 'D') + header('E') + std::string(50, 'F') + header('G');
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace marq::server::test

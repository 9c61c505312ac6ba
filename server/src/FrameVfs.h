// An SQLite file system over the platform's default one that writes each frame of a write-ahead
// log with one system call instead of two. SQLite appends a frame as its 24-byte header and then
// the page right after it; this layer holds such a header (one that continues the file's last
// write) back until the next call on the file and, when that call writes the page behind it,
// writes both at once. Any other call, or a write elsewhere, writes the held header first, so the
// file reads the same to every caller at every step; a header written elsewhere (a checksum
// rewritten in place) goes at once. Other files pass through untouched. Registered once per
// process, on first use; thread-safe as the default file system is, and a held header belongs to
// one open file alone.
#pragma once

namespace marq::server {

// The file system's name for sqlite3_open_v2(), registered on the first call; nullptr (the
// default file system) when it could not be registered.
const char* frameVfs();

}  // namespace marq::server

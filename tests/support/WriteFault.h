// WriteFault: a write-fault seam for tests. While one is alive, each file whose path ends with the
// given suffix and that fopen opens for writing takes at most `limit` bytes: a write past that
// writes only what fits and fails with ENOSPC, as on a full disk. It interposes fopen, fwrite and
// fclose for the test program (calls made inside other libraries may pass it by); every other file
// is written as usual. One at a time; any thread may write while it is armed.
#pragma once

#include <cstddef>
#include <string>

namespace eng::test {

class WriteFault {
 public:
  WriteFault(std::string pathSuffix, size_t limit);
  ~WriteFault();
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;

  // Files the fault cut short so far.
  int filesCut() const;
};

}  // namespace eng::test

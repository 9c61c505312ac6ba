// Tiny pictures of exact sizes for the foundation's widget tests, written into a folder that becomes
// the resource root, so layout arithmetic has exact expected values. Engine thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng::test {

// Writes each (name, width x height) as an opaque PNG of one colour under `folder` (created when
// missing) and makes `folder` the resource root. Returns false when a file could not be written.
bool writeTestPictures(const std::string& folder, const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures);

}  // namespace eng::test

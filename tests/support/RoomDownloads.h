// RoomDownloads: waiting on the engine thread for a background download to end, as the lobby's poll
// would see it: frames are stepped (so the engine keeps running) while copies of the download
// manager's records are read. Bounded by wall time only so a broken worker fails a test instead of
// hanging it; never a speed check. Test code only; engine thread.
#pragma once

#include <string>

#include "base/Ref.h"
#include "foundation/DownloadManager.h"

namespace eng::test {

class Harness;

// The finished record's copy of the download `name`, or null (with a test failure) when it never
// ends.
RefPtr<DownloadObject> waitDownloadFinished(Harness& harness, const std::string& name);

}  // namespace eng::test

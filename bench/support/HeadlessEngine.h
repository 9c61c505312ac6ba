// The engine as a benchmark program runs it: logging off, a fresh engine on the virtual clock,
// /tmp/ as the writable folder, one asset folder as the only search path and the frame loop
// started. Engine thread; call before building any scene.
#pragma once

#include <string>

#include "eng.h"

inline void prepareHeadlessEngine(const std::string& searchPath) {
  eng::setLogSink([](const std::string&) {});
  eng::resetAllForTests();
  eng::EngineClock::setVirtual(true);
  eng::FileUtils::shared()->setWritablePath("/tmp/");
  eng::FileUtils::shared()->setSearchPaths({searchPath});
  eng::Director::shared()->startAnimation();
}

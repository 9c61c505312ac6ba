// Unpacking a room's resource pack and downloading one over loopback, each beside the command-line
// tool that does the same job, so the ratio shows what our code costs over the libraries under it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "LoopbackServer.h"
#include "PackFixtures.h"
#include "eng.h"
#include "foundation/CCFileUtilsEx.h"
#include "foundation/DownloadManager.h"

namespace {

// Each benchmark builds a fixture outside its timed loop: a folder holding a zipped pack, or a
// loopback server with one fixed reply. Both fixtures change process-wide engine state, the log
// sink and the writable path, so only one may live at a time. The two benchmarks of a pair report
// throughput from the same byte count, so their rates compare directly. They measure real time
// because work done in a child process or on another thread would not show in the calling thread's
// CPU time.
constexpr size_t kPackBytes = 20u << 20;
constexpr int kPackFiles = 199;  // plus the version file: 200 files
constexpr size_t kDownloadBytes = 50u << 20;

// A 20 MiB pack of 200 files made by the zip tool, and an empty writable folder to unpack it into.
struct PackFixture {
  // Paths are joined by plain concatenation, so root must end with a slash. Source, zip and output
  // all lie under it, which lets the destructor clear them with one removeTree.
  PackFixture() {
    eng::setLogSink([](const std::string&) {});
    root = eng::test::makeTempDir("marq-bench-zip");
    const std::string source = root + "src/";
    const auto items = eng::test::makeRoomTree(source, 5, kPackFiles, kPackBytes, 3);
    zip = root + "game5.zip";
    eng::test::zipWithTool(source, zip, items);
    writable = root + "w/";
    eng::FileUtils::shared()->setWritablePath(writable);
  }
  ~PackFixture() {
    eng::test::removeTree(root);
    eng::setLogSink(nullptr);
  }
  std::string root, zip, writable;
};

void BM_UnzipPack(benchmark::State& state) {
  PackFixture pack;
  for (auto _ : state) {
    if (!CCFileUtilsEx::unzipFileToFolder(pack.zip, 2, pack.writable))
      state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kPackBytes));
}
BENCHMARK(BM_UnzipPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipTool(benchmark::State& state) {
  PackFixture pack;
  // -o overwrites without asking: from the second iteration on, the files already exist and unzip
  // would otherwise stop to prompt.
  const std::string command = "unzip -o -qq '" + pack.zip + "' -d '" + pack.writable + "'";
  for (auto _ : state) {
    if (!eng::test::runCommand(command)) state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kPackBytes));
}
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime();

struct ServerFixture {
  ServerFixture() : server(eng::test::LoopbackServer::Limits{100000, std::chrono::minutes(30)}) {
    eng::setLogSink([](const std::string&) {});
    root = eng::test::makeTempDir("marq-bench-dl");
    eng::FileUtils::shared()->setWritablePath(root);
    server.on("/resource/high/v3/game5.zip",
              eng::test::LoopbackReply{.body = eng::test::patternBytes(kDownloadBytes, 9)});
    server.start();
  }
  // The server stops before its folder goes and the log sink is reset.
  ~ServerFixture() {
    server.stop();
    eng::test::removeTree(root);
    eng::setLogSink(nullptr);
  }
  std::string url() const { return server.url("/resource/high/v3/game5.zip"); }
  eng::test::LoopbackServer server;
  std::string root;
};

void BM_DownloadPack(benchmark::State& state) {
  ServerFixture fixture;
  DownloadManager* manager = DownloadManager::sharedDownloadManager();
  for (auto _ : state) {
    manager->addDownloadLink("5", fixture.url(), static_cast<int64_t>(kDownloadBytes));
    // Polled like the lobby does, only much more often, so the wait adds little.
    for (;;) {
      // Index 0 is this download, since each iteration removes its link before the next adds one.
      // The RefPtr keeps the object alive across the drain below, which stands in for the frame
      // loop that is not running here.
      eng::RefPtr<DownloadObject> copy = manager->getDownloadObject(0);
      eng::AutoreleasePool::drain();
      if (!copy || copy->finished) {
        // A short transfer counts as failed too: received must equal 50 << 20 = 52428800 bytes.
        if (!copy || copy->failed || copy->received != static_cast<int64_t>(kDownloadBytes)) {
          state.SkipWithError("download failed");
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    manager->removeDownloadLink("5");
  }
  // Workers end here, while the fixture's server and folder still exist.
  manager->shutdownWorkers();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kDownloadBytes));
}
BENCHMARK(BM_DownloadPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadCurlTool(benchmark::State& state) {
  ServerFixture fixture;
  // -f turns an HTTP error into a failing exit code, so an error page is not timed as a download.
  const std::string command =
      "curl -s -f -o '" + fixture.root + "dl_5.dat' '" + fixture.url() + "'";
  for (auto _ : state) {
    if (!eng::test::runCommand(command)) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kDownloadBytes));
}
BENCHMARK(BM_DownloadCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

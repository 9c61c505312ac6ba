#include "foundation/DownloadManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Harness.h"
#include "LoopbackServer.h"
#include "PackFixtures.h"

namespace {

using eng::RefPtr;
using eng::test::LoopbackReply;
namespace fs = std::filesystem;

// Downloads run on real worker threads against a real server on 127.0.0.1; the engine thread waits
// by stepping frames (which also drains the copies) until the record says it is finished.
class DownloadManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    manager = DownloadManager::sharedDownloadManager();
    server.start();
  }

  RefPtr<DownloadObject> copyOf(const std::string& name) {
    for (int i = 0; i < manager->getDownloadObjectCount(); ++i) {
      RefPtr<DownloadObject> copy = manager->getDownloadObject(i);
      if (copy && copy->name == name) return copy;
    }
    return nullptr;
  }
  // Bounded so a broken worker fails the test instead of hanging it; never a speed check.
  RefPtr<DownloadObject> waitFinished(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      RefPtr<DownloadObject> copy = copyOf(name);
      if (copy && copy->finished) return copy;
      h().stepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "download " << name << " never finished";
    return copyOf(name);
  }
  std::string local(const std::string& name) const { return writable() + "dl_" + name + ".dat"; }
  std::string writable() const { return eng::FileUtils::shared()->getWritablePath(); }

  DownloadManager* manager = nullptr;
  eng::test::LoopbackServer server;
};

TEST_F(DownloadManagerTest, PackArrivesWholeWithItsByteCount) {
  const std::string pack = eng::test::patternBytes(3u << 20, 11);
  server.on("/resource/high/v3/game5.zip", LoopbackReply{.body = pack});
  server.on("/chunked.zip", LoopbackReply{.body = pack, .chunked = true});
  server.on("/moved.zip", LoopbackReply{.redirectTo = "/resource/high/v3/game5.zip"});
  struct Case {
    const char* what;
    const char* path;
  };
  for (const Case& c : {Case{"with a length", "/resource/high/v3/game5.zip"},
                        Case{"chunked", "/chunked.zip"}, Case{"after a redirect", "/moved.zip"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(manager->addDownloadLink("5", server.url(c.path), static_cast<int64_t>(pack.size())),
              local("5"));
    RefPtr<DownloadObject> done = waitFinished("5");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->started);
    EXPECT_FALSE(done->failed);
    EXPECT_EQ(done->received, static_cast<int64_t>(pack.size()));
    EXPECT_EQ(done->expectedSize, static_cast<int64_t>(pack.size()));
    EXPECT_EQ(done->url, server.url(c.path));
    EXPECT_EQ(done->path, local("5"));
    EXPECT_TRUE(eng::test::readBytes(local("5")) == pack);

    // Listed and not failed: a second request of the same name starts nothing and changes nothing.
    const size_t requests = server.requestCount();
    EXPECT_EQ(manager->addDownloadLink("5", server.url("/other.zip"), 1), "");
    EXPECT_EQ(copyOf("5")->url, server.url(c.path));
    EXPECT_EQ(server.requestCount(), requests);

    manager->removeDownloadLink("5");
    EXPECT_EQ(manager->getDownloadObjectCount(), 0);
    EXPECT_FALSE(fs::exists(local("5")));
  }
  EXPECT_EQ(server.requests().back().path, "/resource/high/v3/game5.zip");
  EXPECT_EQ(server.requests().back().method, "GET");
  EXPECT_TRUE(logs->contains("Thread [5] start working..."));
  EXPECT_TRUE(logs->contains("Thread completed [5]"));
}

TEST_F(DownloadManagerTest, SecondDownloadStartsWhenTheFirstHasFinished) {
  const std::string first = eng::test::patternBytes(200000, 1);
  const std::string second = eng::test::patternBytes(300000, 2);
  server.on("/first.zip", LoopbackReply{.body = first, .hold = true});
  server.on("/second.zip", LoopbackReply{.body = second});
  EXPECT_EQ(manager->addDownloadLink("1", server.url("/first.zip"), 200000), local("1"));
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(manager->addDownloadLink("2", server.url("/second.zip"), 300000), local("2"));

  // Both listed at once; the second waits for the transfer lock while the first is held.
  ASSERT_EQ(manager->getDownloadObjectCount(), 2);
  EXPECT_TRUE(copyOf("1")->started);
  RefPtr<DownloadObject> waiting = copyOf("2");
  EXPECT_FALSE(waiting->started);
  EXPECT_FALSE(waiting->finished);
  EXPECT_EQ(server.requestCount(), 1u);

  server.release("/first.zip");
  RefPtr<DownloadObject> one = waitFinished("1");
  RefPtr<DownloadObject> two = waitFinished("2");
  EXPECT_FALSE(one->failed);
  EXPECT_FALSE(two->failed);
  EXPECT_EQ(one->received, 200000);
  EXPECT_EQ(two->received, 300000);
  EXPECT_TRUE(eng::test::readBytes(local("1")) == first);
  EXPECT_TRUE(eng::test::readBytes(local("2")) == second);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/first.zip");
  EXPECT_EQ(requests[1].path, "/second.zip");
  EXPECT_FALSE(waiting->started);  // a copy is a snapshot
}

// A failed download is finished and failed, counts what reached the file, and can be fetched again.
TEST_F(DownloadManagerTest, FailedDownloadsAreMarkedAndCanBeFetchedAgain) {
  const std::string pack = eng::test::patternBytes(100000, 3);
  struct Case {
    const char* what;
    LoopbackReply reply;
    int64_t written;  // below 0: some, but less than the pack
    bool started;
    const char* localFile = "";  // what already holds the download's file name
  };
  const std::vector<Case> cases = {
      {"connection dropped", {.body = pack, .dropAfterBytes = 40000}, 40000, true},
      {"chunked, dropped", {.body = pack, .chunked = true, .dropAfterBytes = 40000}, 40000, true},
      {"not found", {.status = 404, .body = "no such pack"}, 0, true},
      {"server error", {.status = 500, .body = "oops"}, 0, true},
      {"no content", {.status = 204}, 0, true},
      {"local file cannot be made", {.body = pack}, 0, false, "folder"},
      {"disk full", {.body = pack}, -1, true, "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    server.on("/pack.zip", c.reply);
    if (std::string(c.localFile) == "folder") fs::create_directory(local("7"));
    if (std::string(c.localFile) == "/dev/full") fs::create_symlink("/dev/full", local("7"));
    EXPECT_EQ(manager->addDownloadLink("7", server.url("/pack.zip"), 100000), local("7"));
    RefPtr<DownloadObject> done = waitFinished("7");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->failed);
    EXPECT_EQ(done->started, c.started);
    if (c.written >= 0) {
      EXPECT_EQ(done->received, c.written);
    } else {
      EXPECT_LT(done->received, static_cast<int64_t>(pack.size()));
    }
    if (!*c.localFile) {
      EXPECT_EQ(static_cast<int64_t>(fs::file_size(local("7"))), c.written);
    }
    if (c.started) {
      EXPECT_TRUE(logs->contains("Download [7] failed")) << ::testing::PrintToString(logs->lines());
    }
    fs::remove(local("7"));

    // The failed record gives way to a new download of the same name.
    server.on("/pack.zip", LoopbackReply{.body = pack});
    EXPECT_EQ(manager->addDownloadLink("7", server.url("/pack.zip"), 100000), local("7"));
    EXPECT_EQ(manager->getDownloadObjectCount(), 1);
    RefPtr<DownloadObject> again = waitFinished("7");
    EXPECT_FALSE(again->failed);
    EXPECT_EQ(again->received, 100000);
    EXPECT_TRUE(eng::test::readBytes(local("7")) == pack);
    manager->removeDownloadLink("7");
  }
}

TEST_F(DownloadManagerTest, ATransferThatGotNoResponseLogsCurlsReason) {
  eng::test::LoopbackServer gone;
  gone.start();
  const std::string url = gone.url("/pack.zip");
  gone.stop();  // nothing listens there now
  logs->clear();
  EXPECT_EQ(manager->addDownloadLink("7", url, 100000), local("7"));
  RefPtr<DownloadObject> done = waitFinished("7");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->failed);
  EXPECT_TRUE(logs->contains("Download [7] failed: ")) << ::testing::PrintToString(logs->lines());
  EXPECT_FALSE(logs->contains("HTTP status")) << ::testing::PrintToString(logs->lines());
  EXPECT_TRUE(logs->contains("onnect")) << ::testing::PrintToString(logs->lines());
}

TEST_F(DownloadManagerTest, ProgressCopiesAreConsistentSnapshots) {
  const std::string pack = eng::test::patternBytes(24u << 20, 5);
  const auto size = static_cast<int64_t>(pack.size());
  server.on("/held.zip", LoopbackReply{.body = pack, .hold = true});
  ASSERT_FALSE(manager->addDownloadLink("9", server.url("/held.zip"), size).empty());
  ASSERT_TRUE(server.waitForRequests(1));
  RefPtr<DownloadObject> before = copyOf("9");
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->started);
  EXPECT_EQ(before->received, 0);
  server.release("/held.zip");

  // Read as the lobby does, but without pause: every copy is whole and the counts only grow.
  int64_t last = 0;
  RefPtr<DownloadObject> copy;
  for (;;) {
    copy = manager->getDownloadObject(0);
    ASSERT_TRUE(copy);
    ASSERT_GE(copy->received, last);
    ASSERT_LE(copy->received, size);
    ASSERT_TRUE(copy->started);
    ASSERT_EQ(copy->expectedSize, size);
    last = copy->received;
    if (copy->finished) break;
    eng::AutoreleasePool::drain();
  }
  EXPECT_FALSE(copy->failed);
  EXPECT_EQ(copy->received, size);
  EXPECT_TRUE(eng::test::readBytes(local("9")) == pack);
  // The early copy kept its values after the worker ended.
  EXPECT_EQ(before->received, 0);
  EXPECT_FALSE(before->finished);
  EXPECT_EQ(before->file, nullptr);
  EXPECT_EQ(manager->getDownloadObject(1), nullptr);
  EXPECT_EQ(manager->getDownloadObject(-1), nullptr);
}

TEST_F(DownloadManagerTest, NamesThatAreNotPlainKeysStartNothing) {
  server.on("/pack.zip", LoopbackReply{.body = "zip"});
  for (const char* name : {"", "../5", "5/6", "/tmp/x", "5 6", "5\n"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(manager->addDownloadLink(name, server.url("/pack.zip"), 3), "");
  }
  EXPECT_EQ(manager->getDownloadObjectCount(), 0);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(logs->contains("Download name refused [../5]"));
}

// The reset ends a transfer that waits on a silent server and joins its worker, and the one queued
// behind it, so no thread outlives the test.
TEST_F(DownloadManagerTest, ResetEndsRunningAndQueuedWorkers) {
  server.on("/silent.zip", LoopbackReply{.body = "late", .hold = true});
  ASSERT_FALSE(manager->addDownloadLink("3", server.url("/silent.zip"), 4).empty());
  ASSERT_FALSE(manager->addDownloadLink("4", server.url("/silent.zip"), 4).empty());
  ASSERT_TRUE(server.waitForRequests(1));
  manager->shutdownWorkers();
  EXPECT_EQ(manager->getDownloadObjectCount(), 0);
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(logs->contains("Thread completed [3]"));
  EXPECT_TRUE(logs->contains("Thread completed [4]"));

  // The manager works as before afterwards.
  server.on("/pack.zip", LoopbackReply{.body = "zip"});
  ASSERT_FALSE(manager->addDownloadLink("3", server.url("/pack.zip"), 3).empty());
  EXPECT_EQ(waitFinished("3")->received, 3);
}

// A pack server that sends more than the pack (an endless body, a wrong length) is cut off as soon
// as the body passes the expected size; the file never holds more than that.
TEST_F(DownloadManagerTest, BodiesLongerThanTheExpectedSizeFailOnceTheyPassIt) {
  const std::string pack =
      eng::test::patternBytes(8u << 20, 4);  // stands for a server that goes on
  struct Case {
    const char* what;
    LoopbackReply reply;
    int64_t expected;
    bool failed;
  };
  const std::vector<Case> cases = {
      {"with a length", {.body = pack}, 100000, true},
      {"chunked", {.body = pack, .chunked = true}, 100000, true},
      {"exactly the size", {.body = pack.substr(0, 100000)}, 100000, false},
      {"size unknown", {.body = pack.substr(0, 100000)}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    server.on("/big.zip", c.reply);
    ASSERT_EQ(manager->addDownloadLink("8", server.url("/big.zip"), c.expected), local("8"));
    RefPtr<DownloadObject> done = waitFinished("8");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->failed, c.failed);
    EXPECT_LE(done->received, 100000);
    EXPECT_LE(fs::file_size(local("8")), 100000u);
    if (c.failed) {
      EXPECT_TRUE(logs->contains("Download [8] failed: longer than its expected 100000 bytes"))
          << ::testing::PrintToString(logs->lines());
    }
    manager->removeDownloadLink("8");
  }
}

// Packs follow the server's address rule: https, or plain http only to a loopback host. A refused
// address is listed as failed at once, so whoever waits for it sees it end.
TEST_F(DownloadManagerTest, AddressesOutsideTheServerRuleAreRefusedAndListedAsFailed) {
  for (const char* url : {"http://192.0.2.1/pack.zip", "ftp://127.0.0.1/pack.zip",
                          "file:///etc/passwd", "resource/high/v3/game5.zip", ""}) {
    SCOPED_TRACE(url);
    logs->clear();
    ASSERT_EQ(manager->addDownloadLink("6", url, 10), local("6"));
    RefPtr<DownloadObject> done = copyOf("6");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->finished);
    EXPECT_TRUE(done->failed);
    EXPECT_FALSE(done->started);
    EXPECT_TRUE(logs->contains("Download [6] refused"));
    EXPECT_FALSE(fs::exists(local("6")));
  }
  manager->removeDownloadLink("6");
  EXPECT_EQ(manager->getDownloadObjectCount(), 0);
}

// https against the self-signed loopback server: refused unless its certificate is trusted; once
// it is, a redirect may stay on https but never step down to plain http, even on loopback.
class DownloadManagerTlsTest : public DownloadManagerTest {
 protected:
  void SetUp() override {
    DownloadManagerTest::SetUp();
    const std::string dir = writable();
    ASSERT_TRUE(eng::test::makeSelfSignedCertificate(dir + "loopback", "IP:127.0.0.1"));
    tls.enableTls(dir + "loopback.pem", dir + "loopback.key");
    certificate = dir + "loopback.pem";
    tls.on("/pack.zip", LoopbackReply{.body = "zip"});
    tls.on("/moved.zip", LoopbackReply{.redirectTo = "/pack.zip"});
    tls.on("/down.zip",
           LoopbackReply{.status = 302, .headers = {{"Location", server.url("/pack.zip")}}});
    tls.start();
    server.on("/pack.zip", LoopbackReply{.body = "zip"});
  }
  eng::test::LoopbackServer tls;
  std::string certificate;
};

TEST_F(DownloadManagerTlsTest, UntrustedPeerFails) {
  ASSERT_EQ(manager->addDownloadLink("2", tls.url("/pack.zip"), 3), local("2"));
  RefPtr<DownloadObject> done = waitFinished("2");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->failed);
  EXPECT_EQ(done->received, 0);
  EXPECT_EQ(tls.requestCount(), 0u);
}

TEST_F(DownloadManagerTlsTest, RedirectsStayOnHttps) {
  manager->setCaFile(certificate);
  struct Case {
    const char* path;
    bool failed;
  };
  for (const Case& c :
       {Case{"/pack.zip", false}, Case{"/moved.zip", false}, Case{"/down.zip", true}}) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(manager->addDownloadLink("2", tls.url(c.path), 3), local("2"));
    RefPtr<DownloadObject> done = waitFinished("2");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->failed, c.failed);
    EXPECT_EQ(done->received, c.failed ? 0 : 3);
    manager->removeDownloadLink("2");
  }
  EXPECT_EQ(server.requestCount(), 0u) << "nothing was fetched over plain http";
  EXPECT_TRUE(logs->contains("Download redirect refused [" + server.url("/pack.zip") + "]"));
}

}  // namespace

// The desktop runner as a child process under SDL's dummy video and audio drivers, against a local
// game server child on an ephemeral port: its screenshot mode writes a real PNG of the first
// screen, it exits cleanly with the video driver SDL picks itself, its writable folder follows
// XDG_DATA_HOME, and bad command lines and unusable folders are refused with a message naming the
// argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <httplib.h>
#include <json/json.h>

#include "ChildProcess.h"
#include "Harness.h"
#include "PackFixtures.h"
#include "render/Image.h"

namespace {

namespace fs = std::filesystem;

// The runner's environment: SDL's dummy audio driver, its dummy video driver unless SDL is to pick
// one, and none of the settings a test gives itself.
std::vector<std::string> runnerEnvironment(const std::vector<std::string>& extra, bool dummyVideo) {
  std::vector<std::string> env =
      eng::test::currentEnvironment({"SDL_", "XDG_DATA_HOME=", "CONFIG_SERVER_PREFIX="});
  if (dummyVideo) env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

class DesktopRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = eng::test::makeTempDir("marq-desk");
    eng::test::GameServerChild child =
        eng::test::startGameServer(MARQ_SERVER_EXE, dir + "server", MARQ_ASSET_DIR);
    server = std::move(child.process);
    port = child.port;
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    server.reset();
    eng::test::removeTree(dir);
  }
  std::string serverUrl() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/marquetto/v54a2/core/";
  }
  int runRunner(std::vector<std::string> args, const std::vector<std::string>& env = {},
                bool dummyVideo = true) {
    eng::test::ChildProcess runner(MARQ_RUNNER_EXE, args, runnerEnvironment(env, dummyVideo), true);
    output.clear();
    return runner.wait(&output);
  }
  // The task names of the requests the server received, in order.
  std::vector<std::string> tasksReceived() {
    httplib::Client client("127.0.0.1", port);
    auto reply = client.Get("/control/requests?since=0");
    std::vector<std::string> tasks;
    if (!reply) return tasks;
    Json::Value root;
    std::istringstream in(reply->body);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) return tasks;
    for (const Json::Value& r : root["requests"]) tasks.push_back(r["task"].asString());
    return tasks;
  }
  std::string output;

  std::string dir;
  std::unique_ptr<eng::test::ChildProcess> server;
  int port = 0;
};

TEST_F(DesktopRunnerTest, ScreenshotModeWritesThePngOfTheFirstScreen) {
  const std::string shot = dir + "first.png";
  ASSERT_EQ(runRunner({"--server", serverUrl(), "--writable", dir + "w", "--screenshot", shot,
                       "--frames", "90"}),
            0)
      << output;
  eng::test::Harness harness;
  eng::RefPtr<eng::Image> image(eng::Image::createWithFile(shot));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 1280);
  EXPECT_EQ(image->height(), 720);
  // The start screen is drawn: most of it is picture, not the black of an empty frame.
  int lit = 0;
  for (int y = 0; y < image->height(); y += 8)
    for (int x = 0; x < image->width(); x += 8) {
      const eng::Color4B c = image->pixelAt(x, y);
      if (c.r + c.g + c.b > 60) ++lit;
    }
  EXPECT_GT(lit, (1280 / 8) * (720 / 8) / 4);
  EXPECT_EQ(tasksReceived(), std::vector<std::string>{"promotion.get"});
  for (const char* folder : {"resource_ext", "sfx_ext", "resource_ext/high"})
    EXPECT_TRUE(fs::is_directory(dir + "w/" + folder)) << folder;
}

TEST_F(DesktopRunnerTest, TheServerComesFromTheFlagOrElseTheEnvironment) {
  const std::string elsewhere = "http://127.0.0.1:9/marquetto/v54a2/core/";
  // The flag wins over the environment.
  ASSERT_EQ(runRunner({"--server", serverUrl(), "--writable", dir + "a", "--screenshot",
                       dir + "a.png", "--frames", "30"},
                      {"CONFIG_SERVER_PREFIX=" + elsewhere}),
            0)
      << output;
  EXPECT_EQ(tasksReceived(), std::vector<std::string>{"promotion.get"});
  ASSERT_EQ(runRunner({"--writable", dir + "b", "--screenshot", dir + "b.png", "--frames", "30"},
                      {"CONFIG_SERVER_PREFIX=" + serverUrl()}),
            0)
      << output;
  EXPECT_EQ(tasksReceived(), (std::vector<std::string>{"promotion.get", "promotion.get"}));
}

TEST_F(DesktopRunnerTest, WritableFolderFollowsXdgDataHome) {
  ASSERT_EQ(runRunner({"--server", serverUrl(), "--screenshot", dir + "s.png", "--frames", "2"},
                      {"XDG_DATA_HOME=" + dir + "xdg"}),
            0);
  EXPECT_TRUE(fs::is_directory(dir + "xdg/marquetto/resource_ext/high"));
}

// Whatever SDL picks without a display (an off-screen or GPU-backed window) must be given back
// before SDL stops; the runner used to crash at exit there.
TEST_F(DesktopRunnerTest, ExitsCleanlyWithTheVideoDriverSdlPicks) {
  const std::string shot = dir + "picked.png";
  // The drivers SDL loads keep allocations in libraries they unload again, so a leak report there
  // names no module of ours.
  EXPECT_EQ(runRunner({"--server", serverUrl(), "--writable", dir + "w", "--screenshot", shot,
                       "--frames", "5"},
                      {"ASAN_OPTIONS=detect_leaks=0"}, false),
            0)
      << output;
  EXPECT_TRUE(fs::is_regular_file(shot));
}

TEST_F(DesktopRunnerTest, HelpAndVersionExitZero) {
  ASSERT_EQ(runRunner({"--help"}), 0) << output;
  for (const char* flag :
       {"--server", "--writable", "--resources", "--size", "--screenshot", "--frames", "--version"})
    EXPECT_NE(output.find(flag), std::string::npos) << flag;
  ASSERT_EQ(runRunner({"--version"}), 0) << output;
  EXPECT_EQ(output.rfind("marquetto ", 0), 0u) << output;
}

TEST_F(DesktopRunnerTest, BadCommandLinesAreRefusedNamingTheArgument) {
  const std::string file = dir + "plain-file";
  {
    std::ofstream out(file);
    out << "not a folder";
  }
  struct Case {
    std::vector<std::string> args;
    std::string says;
    int status;
  };
  const std::vector<Case> cases{
      {{"--frames"}, "--frames", 2},
      {{"--screenshot", "x.png"}, "--screenshot requires --frames", 2},
      {{"--frames", "30"}, "--frames requires --screenshot", 2},
      {{"--screenshot", "x.png", "--frames", "0"}, "--frames", 2},
      {{"--screenshot", "x.png", "--frames", "12abc"}, "12abc", 2},
      {{"--size", "wide"}, "--size", 2},
      {{"--size", "640x480junk"}, "640x480junk", 2},
      {{"--size", "0x480"}, "--size", 2},
      {{"--size", "640x99999"}, "--size", 2},
      {{"--size", "640x"}, "--size", 2},
      {{"--resources", dir + "missing"}, "--resources", 2},
      {{"--bogus"}, "--bogus", 2},
      {{"--writable", file}, "--writable", 1},
      {{"--writable", file + "/below"}, "--writable", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
    std::vector<std::string> args = c.args;
    if (c.status == 1) args.insert(args.begin(), {"--server", serverUrl()});
    EXPECT_EQ(runRunner(args), c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists("x.png"));
  EXPECT_TRUE(tasksReceived().empty());
}

}  // namespace

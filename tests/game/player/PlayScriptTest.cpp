// scripts/play.sh as a child process on the runner and local game server this build made (without
// setting up or building again) and a home folder of its own: without a display it says so and how
// to take screenshots, it takes one headless, and a signal to the script stops the runner and the
// server with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PackFixtures.h"

namespace {

namespace fs = std::filesystem;

// The processes whose command line holds `needle`.
std::vector<int> processesMentioning(const std::string& needle) {
  std::vector<int> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find(needle) != std::string::npos) pids.push_back(std::atoi(name.c_str()));
  }
  return pids;
}

class PlayScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { home = eng::test::makeTempDir("marq-play"); }
  void TearDown() override { eng::test::removeTree(home); }

  // play.sh's environment: no display, SDL's choice of drivers unless `extra` sets them.
  std::vector<std::string> environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = eng::test::currentEnvironment(
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_", "HOME=", "XDG_DATA_HOME=", "MARQ_PLAY_"});
    env.push_back("HOME=" + home);
    env.push_back("MARQ_PLAY_BUILD=" MARQ_BUILD_DIR);
    env.push_back("MARQ_PLAY_PREBUILT=1");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }
  std::unique_ptr<eng::test::ChildProcess> start(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& env = {}) {
    std::vector<std::string> all{MARQ_PLAY_SCRIPT};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<eng::test::ChildProcess>("/bin/bash", all, environment(env), true);
  }

  std::string home;
};

TEST_F(PlayScriptTest, WithoutADisplayItSaysSoAndHowToTakeScreenshots) {
  auto play = start({});
  std::string output;
  EXPECT_EQ(play->wait(&output), 1) << output;
  EXPECT_NE(output.find("no display"), std::string::npos) << output;
  EXPECT_NE(output.find("--screenshot shot.png --frames 120"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(home + "/.local/share/marquetto-server")) << "the server was started";
}

TEST_F(PlayScriptTest, TakesAScreenshotWithoutADisplay) {
  const std::string shot = home + "/shot.png";
  // The driver SDL picks without a display keeps allocations in libraries it unloads again, so a
  // leak report there names no module of ours.
  auto play = start({"--screenshot", shot, "--frames", "5"}, {"ASAN_OPTIONS=detect_leaks=0"});
  std::string output;
  EXPECT_EQ(play->wait(&output), 0) << output;
  EXPECT_TRUE(fs::is_regular_file(shot)) << output;
}

TEST_F(PlayScriptTest, ASignalToTheScriptStopsTheRunnerAndTheServer) {
  const std::string prefix = "play: local game server on 127.0.0.1:";
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    auto play = start({}, {"SDL_VIDEODRIVER=dummy"});
    std::string line;
    for (int i = 0; i < 200 && line.rfind(prefix, 0) != 0; ++i) line = play->readLine(30);
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::string port = line.substr(prefix.size());
    const std::string runnerMark = "127.0.0.1:" + port + "/marquetto/";
    const std::string serverMark = home + "/.local/share/marquetto-server";
    // The runner is up once its command line is there; the server printed its port already.
    for (int i = 0; i < 300 && processesMentioning(runnerMark).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(processesMentioning(runnerMark).empty());
    ASSERT_FALSE(processesMentioning(serverMark).empty());

    ASSERT_TRUE(play->sendSignal(signalNumber));
    std::vector<int> left;
    for (int i = 0; i < 300; ++i) {
      left = processesMentioning(runnerMark);
      const std::vector<int> server = processesMentioning(serverMark);
      left.insert(left.end(), server.begin(), server.end());
      if (left.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes left running";
    for (const int pid : left) ::kill(pid, SIGKILL);  // so the script's output can end
    std::string output;
    EXPECT_EQ(play->wait(&output), 128 + signalNumber) << output;
  }
}

}  // namespace

// The desktop runner as a child process under SDL's dummy video and audio drivers, against a local
// game server child on an ephemeral port: its screenshot mode writes a real PNG of the first screen,
// its writable folder follows XDG_DATA_HOME, and bad command lines are refused with the usage text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include <httplib.h>
#include <json/json.h>

#include "Harness.h"
#include "PackFixtures.h"
#include "render/Image.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process with its stdout (and with `mergeStderr` its stderr) on a pipe; killed at
// destruction when still running.
class Child {
 public:
  Child(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
        bool mergeStderr = false) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("SDL_", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 ||
          entry.rfind("CONFIG_SERVER_PREFIX=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // One line of stdout; empty at its end or when nothing comes for `seconds`.
  std::string readLine(int seconds) {
    std::string line;
    for (int waited = 0; waited < seconds * 10;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        ++waited;
        continue;
      }
      char c;
      if (read(fd_, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }
  // The exit status; reads the rest of the output into `output` and blocks until the child ends.
  int wait(std::string* output = nullptr) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0)
      if (output) output->append(buffer, static_cast<size_t>(n));
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
};

class DesktopRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = eng::test::makeTempDir("marq-desk");
    server = std::make_unique<Child>(MARQ_SERVER_EXE, std::vector<std::string>{"--port", "0", "--quiet", "--data",
                                                                               dir + "server", "--assets",
                                                                               MARQ_ASSET_DIR});
    const std::string line = server->readLine(10);
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    port = std::atoi(line.c_str() + prefix.size());
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    server.reset();
    eng::test::removeTree(dir);
  }
  std::string serverUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/marquetto/v54a2/core/"; }
  int runRunner(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    Child runner(MARQ_RUNNER_EXE, args, env, true);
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
  std::unique_ptr<Child> server;
  int port = 0;
};

TEST_F(DesktopRunnerTest, ScreenshotModeWritesThePngOfTheFirstScreen) {
  const std::string shot = dir + "first.png";
  ASSERT_EQ(runRunner({"--server", serverUrl(), "--writable", dir + "w", "--screenshot", shot, "--frames", "90"}), 0)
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
  ASSERT_EQ(runRunner({"--server", serverUrl(), "--writable", dir + "a", "--screenshot", dir + "a.png", "--frames", "30"},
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

TEST_F(DesktopRunnerTest, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> cases{
      {"--frames"},
      {"--screenshot", "x.png"},
      {"--screenshot", "x.png", "--frames", "0"},
      {"--size", "wide"},
      {"--bogus"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(runRunner(args), 2) << args.front();
    EXPECT_NE(output.find("usage: marquetto"), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists("x.png"));
}

}  // namespace

// The marq_server executable as a child process: it prints its ephemeral port, answers, keeps its
// database across a restart, stops on SIGTERM and exits by itself when idle.
#include "ServerFixture.h"

#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace marq::server::test {
namespace {

class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all = {MARQ_SERVER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, MARQ_SERVER_EXE, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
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

  // The port of the "listening on 127.0.0.1:PORT" line, or -1 after 10 s.
  int port() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      if (read(fd_, &c, 1) != 1) return -1;
      if (c == '\n') break;
      line.push_back(c);
    }
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) return -1;
    return std::atoi(line.c_str() + prefix.size());
  }
  void signal(int sig) { kill(pid_, sig); }
  // Exit status, or -1 when still running after the wait.
  int wait(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
};

std::string loginBalance(int port, const std::string& instId, std::string* token = nullptr) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/marquetto/v54a2/core/login.php",
                         "instId=" + instId +
                             "&platform=android&appVer=1.2.0&model=x&textureRender=1&res=2&notId=&"
                             "lastMsgId=&lastMsgRequestTS=&email=",
                         "application/x-www-form-urlencoded");
  if (!res) return "";
  Json::Value v;
  parseJson(res->body, v);
  if (token) *token = v["response"]["token"].asString();
  return v["response"]["balance"].asString();
}

TEST(ServerProcess, PrintsItsPortStopsOnSigtermAndKeepsItsDatabase) {
  TempDir dir;
  std::string balance;
  {
    Child child({"--port", "0", "--data", dir.path().string(), "--seed", "9", "--quiet"});
    int port = child.port();
    ASSERT_GT(port, 0);
    std::string token;
    ASSERT_EQ(loginBalance(port, "proc", &token), "250000");
    httplib::Client client("127.0.0.1", port);
    auto spin = client.Post("/marquetto/v54a2/core/game1/slot.spin.php",
                            "token=" + token + "&b=10&l=20&lastMsgId=&lastMsgRequestTS=",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(spin);
    Json::Value v;
    ASSERT_TRUE(parseJson(spin->body, v));
    balance = v["response"]["balance"].asString();
    EXPECT_NE(balance, "250000");
    auto control = client.Get("/control/health");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 200);
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(10), 0);
  }
  Child again({"--port", "0", "--data", dir.path().string(), "--quiet"});
  int port = again.port();
  ASSERT_GT(port, 0);
  EXPECT_EQ(loginBalance(port, "proc"), balance);
  again.signal(SIGINT);
  EXPECT_EQ(again.wait(10), 0);
}

TEST(ServerProcess, ExitsByItselfWhenIdle) {
  Child child({"--port", "0", "--idle-exit", "1", "--quiet"});
  ASSERT_GT(child.port(), 0);
  EXPECT_EQ(child.wait(10), 0);
}

TEST(ServerProcess, RefusesUnknownFlags) {
  Child child({"--bogus"});
  EXPECT_EQ(child.wait(10), 2);
}

}  // namespace
}  // namespace marq::server::test

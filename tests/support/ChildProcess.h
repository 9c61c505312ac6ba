// A program run as a child process for a test: its stdout (and, when asked, its stderr) on a pipe
// the test reads, its environment given whole. The child is killed at destruction when still
// running. Test thread only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace eng::test {

class ChildProcess {
 public:
  // `env` is the child's whole environment (see currentEnvironment()).
  ChildProcess(const std::string& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& env, bool mergeStderr = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends `signalNumber` to the child while it has not been waited for; false when it cannot.
  bool sendSignal(int signalNumber);
  pid_t pid() const { return pid_; }
  // One line of output without its newline; what was read so far when the output ends or nothing
  // comes for `seconds`.
  std::string readLine(int seconds);
  // Reads the rest of the output into `output` (when given), then waits for the end: the exit
  // status, 128 + the signal, or -1 when the child never started.
  int wait(std::string* output = nullptr);

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
};

// This process's environment without the entries whose names start with one of `dropPrefixes`.
std::vector<std::string> currentEnvironment(const std::vector<std::string>& dropPrefixes = {});

// The local game server as a child on a free 127.0.0.1 port, quiet, keeping its players under
// `dataDir` and building packs from `assetDir`. Null (port 0) when it did not say where it listens.
struct GameServerChild {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
  // "http://127.0.0.1:<port>/marquetto/v54a2/core/", the game's base URL for it.
  std::string baseUrl() const;
};
GameServerChild startGameServer(const std::string& exe, const std::string& dataDir,
                                const std::string& assetDir);

}  // namespace eng::test

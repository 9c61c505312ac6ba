/*
 * Runs a program through posix_spawn with its output on a pipe, then reads that pipe and collects
 * the exit status. readLine() and wait() take from the same pipe, so wait() returns only what
 * earlier lines left. Either wait() or the destructor reaps the child, and `exited_` keeps the
 * second from touching a pid already reaped. startGameServer() builds on this to learn the
 * server's port from its first line.
 */
#include "ChildProcess.h"

#include <cstdlib>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace eng::test {

ChildProcess::ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, bool mergeStderr) {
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
  // The pointers lead into the strings of `all`, so the list must be complete before they are
  // taken and must live until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = env;
  std::vector<char*> envp;
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end left open, reads would never see the end of the output.
  close(out[1]);
  fd_ = out[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

bool ChildProcess::sendSignal(int signalNumber) {
  return pid_ > 0 && !exited_ && kill(pid_, signalNumber) == 0;
}

std::string ChildProcess::readLine(int seconds) {
  std::string line;
  if (fd_ < 0) return line;
  // Only polls without data count, 100 ms each: 10 seconds means 100 of them, however long a line
  // takes to arrive.
  for (int waited = 0; waited < seconds * 10;) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      ++waited;
      continue;
    }
    char c;
    // Reading byte by byte leaves all that follows the newline for the next call.
    if (read(fd_, &c, 1) != 1 || c == '\n') break;
    line.push_back(c);
  }
  return line;
}

int ChildProcess::wait(std::string* output) {
  if (pid_ <= 0) return -1;
  char buffer[4096];
  ssize_t n;
  // Drained before waitpid, because a child blocked on a full pipe would never exit.
  while (fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0)
    if (output) output->append(buffer, static_cast<size_t>(n));
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  exited_ = true;
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> currentEnvironment(const std::vector<std::string>& dropPrefixes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool drop = false;
    for (const std::string& prefix : dropPrefixes) drop = drop || entry.rfind(prefix, 0) == 0;
    if (!drop) env.push_back(entry);
  }
  return env;
}

std::string GameServerChild::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port) + "/marquetto/v54a2/core/";
}

GameServerChild startGameServer(const std::string& exe, const std::string& dataDir,
                                const std::string& assetDir) {
  GameServerChild child;
  child.process = std::make_unique<ChildProcess>(
      exe,
      std::vector<std::string>{"--port", "0", "--quiet", "--data", dataDir, "--assets", assetDir},
      currentEnvironment());
  const std::string line = child.process->readLine(10);
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) == 0) child.port = std::atoi(line.c_str() + prefix.size());
  if (child.port <= 0) {
    // Dropping the process also kills a child that started but gave no usable port.
    child.process.reset();
    child.port = 0;
  }
  return child;
}

}  // namespace eng::test

// The desktop runner's command line: parsed with CLI11, every value checked in full (numbers and
// sizes with nothing after them, sizes and frame counts bounded), each refusal naming the argument
// it is about. Also the check that the writable folder can be written before the game starts.
// Plain values; no SDL, no engine state.
#pragma once

#include <string>

struct RunnerOptions {
  std::string server;  // empty: CONFIG_SERVER_PREFIX from the environment, else the built-in one
  std::string writable;
  std::string resources;
  std::string screenshot;
  long frames = 0;
  int width = 1280, height = 720;
};

// Fills `options` from the command line. Returns -1 when the runner should go on, else the exit
// status: 0 after --help or --version (printed on stdout), 2 after a refusal (printed on stderr).
int parseRunnerOptions(int argc, char** argv, RunnerOptions& options);

// Empty when `folder` exists (it is made when missing) and takes a new file; else why not.
std::string writableFolderProblem(const std::string& folder);

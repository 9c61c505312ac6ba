/*
 * Parses the command line into RunnerOptions and tests the writable folder. addOptions binds each
 * option to a field, except the window size, which is held as text until parsing succeeds and is
 * then split into width and height. Validators refuse bad values during the parse, so the code
 * after it works on checked text. The folder test is separate and touches the disk, so call it
 * once the options are settled.
 */
#include "RunnerOptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kMaxSide = 16384;
constexpr long kMaxFrames = 1000000;

// "WxH" with both sides whole numbers from 1 to kMaxSide and nothing else around them.
bool parseSize(const std::string& text, int& width, int& height) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars skips no spaces and accepts no plus sign, and an overflow is an error. In
  // "1280x720" it stops at the x and the second call must end exactly at the end, so "1280x720p"
  // is refused. A minus sign does parse, and the range test below rejects it. The outputs may be
  // partly written on failure, so use them only when this returns true.
  auto [afterW, errW] = std::from_chars(begin, end, width);
  if (errW != std::errc() || afterW == begin || afterW == end || *afterW != 'x') return false;
  auto [afterH, errH] = std::from_chars(afterW + 1, end, height);
  if (errH != std::errc() || afterH == afterW + 1 || afterH != end) return false;
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

// Variables set to an empty string count as unset. With neither one set the result is
// "./.local/share/marquetto/", relative to the current folder.
std::string defaultWritable() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/marquetto/";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/marquetto/";
}

// CLI11 keeps references to the fields of `o` and to `size`, so both must outlive the parse.
void addOptions(CLI::App& app, RunnerOptions& o, std::string& size) {
  app.add_option("--server", o.server,
                 "the game server's URL prefix (default: CONFIG_SERVER_PREFIX, else built in)")
      ->type_name("URL");
  app.add_option("--writable", o.writable,
                 "the folder for saved state and downloads (default: "
                 "$XDG_DATA_HOME/marquetto/, else ~/.local/share/marquetto/)")
      ->type_name("DIR");
  // The empty description keeps the validator's own text out of the help line; the check still
  // runs.
  app.add_option("--resources", o.resources, "the folder of the game's assets")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory.description(""))
      ->capture_default_str();
  // A CLI11 validator returns an empty string to accept and the message to refuse. The parsed
  // sides are thrown away here and read again after the parse.
  const CLI::Validator sizeCheck(
      [](std::string& v) {
        int w = 0, h = 0;
        return parseSize(v, w, h)
                   ? std::string()
                   : "expected WxH with sides from 1 to " + std::to_string(kMaxSide) +
                         " (for example 1280x720), got " + v;
      },
      "", "size");
  app.add_option("--size", size, "the window's size")
      ->type_name("WxH")
      ->check(sizeCheck)
      ->capture_default_str();
  const CLI::Validator framesCheck(
      [](std::string& v) {
        long n = 0;
        const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The number must use up the whole text: "12abc" stops early and is refused, as are an
        // empty value and one too big for a long.
        const bool whole = err == std::errc() && end == v.data() + v.size() && !v.empty();
        return whole && n >= 1 && n <= kMaxFrames ? std::string()
                                                  : "expected a whole number from 1 to " +
                                                        std::to_string(kMaxFrames) + ", got " + v;
      },
      "", "frames");
  CLI::Option* shot =
      app.add_option("--screenshot", o.screenshot, "write the screen after --frames N as a PNG")
          ->type_name("FILE");
  CLI::Option* frames =
      app.add_option("--frames", o.frames, "the frames to run before the screenshot")
          ->type_name("N")
          ->check(framesCheck);
  // Each option needs the other, so giving just one of them is refused.
  frames->needs(shot);
  shot->needs(frames);
  app.set_version_flag("--version", std::string("marquetto ") + MARQ_APP_VERSION);
}

}  // namespace

int parseRunnerOptions(int argc, char** argv, RunnerOptions& options) {
  CLI::App app("The game in a desktop window, against a game server.", "marquetto");
  // The struct's defaults become the text default, so help shows them and an absent --size parses
  // back to the same numbers.
  std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  addOptions(app, options, size);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports help and version as exceptions too, with exit code 0; app.exit prints their
    // text and returns that code.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "marquetto: %s\nRun marquetto --help for the options.\n", e.what());
    return 2;
  }
  // The result can be ignored: a given size has passed sizeCheck, and otherwise the text is the
  // default built above.
  parseSize(size, options.width, options.height);
  if (options.writable.empty()) options.writable = defaultWritable();
  return -1;
}

std::string writableFolderProblem(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The folder's presence decides, not `ec`. A path that exists as something else may leave `ec`
  // clear, hence the fallback text.
  if (!std::filesystem::is_directory(folder)) {
    return ec ? ec.message() : std::string("not a folder");
  }
  // Creating a real file shows what permission bits alone may not, such as a read-only file
  // system. The process id keeps two runners apart, and O_EXCL makes the open fail rather than
  // touch a file already there.
  const std::string probe = folder + "/.marquetto-write-check-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // errno is read straight after the failed open, before another call can change it.
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

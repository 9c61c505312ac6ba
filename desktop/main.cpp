// The desktop runner: the game in an SDL2 window. Each frame the director draws the running scene
// with the CPU rasteriser and DesktopWindow copies the frame into the window's show-all viewport.
// Input goes through DesktopInput, sound through SDL2_mixer. With --screenshot it runs a fixed
// number of frames (a window is optional: SDL's dummy video driver will do), writes the last one as
// a PNG and exits. Settings come from the command line and the environment. What SDL gives out is
// owned by objects made after SDL starts, so they are gone before it stops.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DesktopInput.h"
#include "DesktopWindow.h"
#include "app/AppDelegate.h"
#include "audio/AudioEngine.h"
#include "audio/SdlAudioBackend.h"
#include "eng.h"
#include "foundation/ServerManager.h"
#include "render/CpuRenderer.h"

namespace {

struct Options {
  std::string
      server;  // empty: CONFIG_SERVER_PREFIX from the environment, else the built-in default
  std::string writable;
  std::string resources = MARQ_DEFAULT_RESOURCES;
  std::string screenshot;
  long frames = 0;
  int width = 1280, height = 720;
};

void usage() {
  std::fprintf(stderr,
               "usage: marquetto [--server URL] [--writable DIR] [--resources DIR] [--size WxH]\n"
               "                 [--screenshot FILE --frames N]\n");
}

std::string defaultWritable() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/marquetto/";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/marquetto/";
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--server") {
      if (!value(o.server)) return false;
    } else if (arg == "--writable") {
      if (!value(o.writable)) return false;
    } else if (arg == "--resources") {
      if (!value(o.resources)) return false;
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      o.frames = std::atol(v.c_str());
      if (o.frames <= 0) return false;
    } else if (arg == "--size") {
      if (!value(v) || std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
          o.height <= 0)
        return false;
    } else {
      return false;
    }
  }
  if (!o.screenshot.empty() && o.frames == 0) return false;
  if (o.writable.empty()) o.writable = defaultWritable();
  return true;
}

// SDL's video and events, from construction to destruction; declared before what SDL gives out.
class SdlSession {
 public:
  SdlSession() : started_(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
  ~SdlSession() {
    if (started_) SDL_Quit();
  }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

// SDL's text input events while it lives.
class TextInput {
 public:
  TextInput() { SDL_StartTextInput(); }
  ~TextInput() { SDL_StopTextInput(); }
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
};

// The engine's sound on SDL2_mixer while it lives.
class SdlSound {
 public:
  SdlSound() { eng::AudioEngine::shared()->setBackend(std::make_unique<eng::SdlAudioBackend>()); }
  ~SdlSound() {
    eng::AudioEngine::shared()->end();
    eng::AudioEngine::shared()->setBackend(nullptr);
  }
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;
};

// The director draws with `renderer` while this lives.
class DirectorRenderer {
 public:
  explicit DirectorRenderer(eng::Renderer* renderer) {
    eng::Director::shared()->setRenderer(renderer);
  }
  ~DirectorRenderer() { eng::Director::shared()->setRenderer(nullptr); }
  DirectorRenderer(const DirectorRenderer&) = delete;
  DirectorRenderer& operator=(const DirectorRenderer&) = delete;
};

// Runs frames until the window closes, the director ends or, when `frameLimit` > 0, that many
// frames were shown.
void runFrames(DesktopWindow& window, eng::CpuRenderer& renderer, long frameLimit) {
  eng::Director* director = eng::Director::shared();
  DesktopInput input;
  long frames = 0;
  bool running = true;
  while (running) {
    const double start = eng::EngineClock::now();
    if (!input.pumpEvents()) {
      director->end();
      running = false;
    }
    director->mainLoop();
    if (director->hasEnded()) running = false;
    if (director->isAnimating()) {
      window.present(*renderer.getFrame(), director->getView()->getViewport());
      ++frames;
    }
    if (frameLimit > 0 && frames >= frameLimit) break;
    const double left = director->getAnimationInterval() - (eng::EngineClock::now() - start);
    if (running && left > 0) SDL_Delay(static_cast<Uint32>(left * 1000));
  }
}

bool saveScreenshot(eng::CpuRenderer& renderer, const std::string& path) {
  eng::Image* shot = renderer.newUprightFrameImage();
  const bool saved = shot && shot->saveToFile(path);
  eng::AutoreleasePool::drain();
  if (!saved) std::fprintf(stderr, "marquetto: could not write %s\n", path.c_str());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  if (!options.server.empty()) setConfigServerPrefix(options.server);
  eng::FileUtils::shared()->setWritablePath(options.writable);
  eng::FileUtils::shared()->setResourceRoot(options.resources);

  SdlSession sdl;
  if (!sdl.started()) {
    std::fprintf(stderr, "marquetto: SDL could not start: %s\n", SDL_GetError());
    return 1;
  }
  eng::log("marquetto: SDL video driver %s", SDL_GetCurrentVideoDriver());
  const bool capture = !options.screenshot.empty();
  const std::string shotPath =
      capture ? std::filesystem::absolute(options.screenshot).string() : "";
  DesktopWindow window;
  if (!window.open(options.width, options.height)) {
    if (!capture) {
      std::fprintf(stderr, "marquetto: no window: %s\n", SDL_GetError());
      return 1;
    }
    eng::log("marquetto: no window (%s); drawing off screen", SDL_GetError());
  }
  TextInput textInput;
  SdlSound sound;
  eng::CpuRenderer renderer;
  DirectorRenderer drawing(&renderer);
  int frameW = options.width, frameH = options.height;
  if (window.isOpen()) window.size(frameW, frameH);
  appRendererInit(frameW, frameH);

  runFrames(window, renderer, capture ? options.frames : 0);
  const bool saved = !capture || saveScreenshot(renderer, shotPath);
  appShutdown();
  return saved ? 0 : 1;
}

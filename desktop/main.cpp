// The desktop runner: the game in an SDL2 window. Each frame the director draws the running scene
// with the CPU rasteriser; the frame is blitted into the window's show-all viewport through one
// streaming texture. Input goes through DesktopInput, sound through SDL2_mixer. With --screenshot
// it runs a fixed number of frames (a window is optional: SDL's dummy video driver will do), writes
// the last one as a PNG and exits. Settings come from the command line and the environment.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DesktopInput.h"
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

// The window and what blits into it; every member may be null when running without a window.
class Window {
 public:
  bool open(int width, int height) {
    window_ = SDL_CreateWindow("Marquetto", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ != nullptr;
  }
  ~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool isOpen() const { return renderer_ != nullptr; }
  void size(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

  // The frame's row 0 is its bottom row, hence the vertical flip.
  void present(const eng::Image& frame, const eng::Rect& viewport) {
    if (!renderer_) return;
    if (!texture_ || textureW_ != frame.width() || textureH_ != frame.height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width(), frame.height());
      textureW_ = frame.width();
      textureH_ = frame.height();
      if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect dst{static_cast<int>(viewport.origin.x), static_cast<int>(viewport.origin.y),
                       static_cast<int>(viewport.size.width),
                       static_cast<int>(viewport.size.height)};
    SDL_RenderCopyEx(renderer_, texture_, nullptr, &dst, 0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
};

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

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "marquetto: SDL could not start: %s\n", SDL_GetError());
    return 1;
  }
  const bool capture = !options.screenshot.empty();
  std::string shotPath;
  if (capture) shotPath = std::filesystem::absolute(options.screenshot).string();
  Window window;
  if (!window.open(options.width, options.height)) {
    if (!capture) {
      std::fprintf(stderr, "marquetto: no window: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    eng::log("marquetto: no window (%s); drawing off screen", SDL_GetError());
  }
  SDL_StartTextInput();
  eng::AudioEngine::shared()->setBackend(std::make_unique<eng::SdlAudioBackend>());

  eng::CpuRenderer renderer;
  eng::Director* director = eng::Director::shared();
  director->setRenderer(&renderer);
  int frameW = options.width, frameH = options.height;
  if (window.isOpen()) window.size(frameW, frameH);
  appRendererInit(frameW, frameH);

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
    if (capture && frames >= options.frames) break;
    const double left = director->getAnimationInterval() - (eng::EngineClock::now() - start);
    if (running && left > 0) SDL_Delay(static_cast<Uint32>(left * 1000));
  }

  int status = 0;
  if (capture) {
    eng::Image* shot = renderer.newUprightFrameImage();
    if (!shot || !shot->saveToFile(shotPath)) {
      std::fprintf(stderr, "marquetto: could not write %s\n", shotPath.c_str());
      status = 1;
    }
    eng::AutoreleasePool::drain();
  }
  appShutdown();
  director->setRenderer(nullptr);
  eng::AudioEngine::shared()->end();
  eng::AudioEngine::shared()->setBackend(nullptr);
  SDL_StopTextInput();
  SDL_Quit();
  return status;
}

// The desktop runner: the game in an SDL2 window. Each frame the director draws the running scene
// with the CPU rasteriser and DesktopWindow copies the frame into the window's show-all viewport.
// Input goes through DesktopInput, sound through SDL2_mixer. With --screenshot it runs a fixed
// number of frames (a window is optional: SDL's dummy video driver will do), writes the last one as
// a PNG and exits. Settings come from the command line (RunnerOptions) and the environment. What
// SDL gives out is owned by objects made after SDL starts, so they are gone before it stops.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "DesktopInput.h"
#include "DesktopWindow.h"
#include "RunnerOptions.h"
#include "app/AppDelegate.h"
#include "audio/AudioEngine.h"
#include "audio/SdlAudioBackend.h"
#include "eng.h"
#include "foundation/ServerManager.h"
#include "render/CpuRenderer.h"

namespace {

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
  RunnerOptions options;
  options.resources = MARQ_DEFAULT_RESOURCES;
  if (const int status = parseRunnerOptions(argc, argv, options); status >= 0) return status;
  if (const std::string why = writableFolderProblem(options.writable); !why.empty()) {
    std::fprintf(stderr, "marquetto: cannot use %s as the writable folder (--writable): %s\n",
                 options.writable.c_str(), why.c_str());
    return 1;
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

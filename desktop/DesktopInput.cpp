/*
 * Turns SDL events into calls on the engine's view, its focused edit box and the application
 * object. Touches and edits are queued on the director as closures that carry copies of their
 * values, so they run later, after the SDL event has been overwritten. Frame size changes and
 * background trips are applied at once. The one state kept is mouseDown_, which decides whether
 * motion and release count as a touch.
 */
#include "DesktopInput.h"

#include <functional>
#include <string>

#include "app/Application.h"
#include "eng.h"
#include "ui/EditBox.h"

namespace {

// `phase` picks the begin, move or end handler, so all three share one path. The coordinates are
// captured by value; the id and the one-element arrays need to last only for the call inside the
// closure.
void touch(void (eng::View::*phase)(int, const int[], const float[], const float[]), float x,
           float y) {
  eng::Director::shared()->queueInput([phase, x, y] {
    const int id = 0;
    (eng::Director::shared()->getView()->*phase)(1, &id, &x, &y);
  });
}

// Focus is looked up when the closure runs, not when the key arrives, so a touch queued earlier
// can still change which box gets the text. With no box focused the edit is dropped.
void toEditBox(std::function<void(eng::EditBox*)> fn) {
  eng::Director::shared()->queueInput([fn = std::move(fn)] {
    if (eng::EditBox* box = eng::EditBox::focused()) fn(box);
  });
}

}  // namespace

bool DesktopInput::pumpEvents() {
  SDL_Event e;
  // handle(e) stands left of && so that events behind a quit are still handled, and one false
  // result sticks.
  bool keepRunning = true;
  while (SDL_PollEvent(&e)) keepRunning = handle(e) && keepRunning;
  return keepRunning;
}

bool DesktopInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      // A size with a zero side is ignored, so the view never gets an empty frame from here.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && e.window.data1 > 0 &&
          e.window.data2 > 0) {
        eng::Director::shared()->getView()->setFrameSize(static_cast<float>(e.window.data1),
                                                         static_cast<float>(e.window.data2));
      } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        if (auto* app = eng::Application::sharedApplication()) app->applicationDidEnterBackground();
      } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
        if (auto* app = eng::Application::sharedApplication())
          app->applicationWillEnterForeground();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        mouseDown_ = true;
        touch(&eng::View::handleTouchesBegin, static_cast<float>(e.button.x),
              static_cast<float>(e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      // Motion without the button held is dropped, since a finger has no hover.
      if (mouseDown_)
        touch(&eng::View::handleTouchesMove, static_cast<float>(e.motion.x),
              static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      // A release counts only after a press seen here, so each end has its begin.
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        touch(&eng::View::handleTouchesEnd, static_cast<float>(e.button.x),
              static_cast<float>(e.button.y));
      }
      break;
    case SDL_TEXTINPUT: {
      const std::string text = e.text.text;
      toEditBox([text](eng::EditBox* box) { box->insertText(text); });
      break;
    }
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
        toEditBox([](eng::EditBox* box) { box->pressReturn(); });
      else if (e.key.keysym.sym == SDLK_BACKSPACE)
        toEditBox([](eng::EditBox* box) { box->deleteBackward(); });
      break;
    default:
      break;
  }
  return true;
}

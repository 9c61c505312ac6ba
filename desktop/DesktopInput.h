// The desktop runner's input: SDL events become what a phone would give the engine. The left mouse
// button is touch 0 in frame pixels (y down, as the window has them), typed text and Return and
// Backspace go to the focused edit box, a resize changes the view's frame size, minimising and
// restoring the window are the trips to the background and back. Everything reaches the engine at
// the next frame's input point. Engine thread only.
#pragma once

#include <SDL.h>

class DesktopInput {
 public:
  // False when the event asks the program to end (the window was closed).
  bool handle(const SDL_Event& event);
  // Handles every pending event; false when one of them asked to end.
  bool pumpEvents();
  bool isMouseDown() const { return mouseDown_; }

 private:
  bool mouseDown_ = false;
};

// The desktop runner's window and its present step. A frame from the CPU rasteriser (RGBA bytes,
// row 0 at the bottom) reaches the window's own surface in one pass: its rows are copied top row
// first, with the red and blue bytes swapped when the surface keeps them the other way round, so
// nothing flips or blends pixel by pixel. Only a viewport of another size than the frame goes
// through a frame-sized staging surface and SDL's scaled blit. Owns the window and the staging
// surface and destroys them before SDL stops (it must not outlive SDL_Quit). Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "base/Geometry.h"

namespace eng {
class Image;
}

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // False (with SDL's reason in SDL_GetError) when SDL gives no window or no surface for it.
  bool open(int width, int height, Uint32 flags = SDL_WINDOW_RESIZABLE);
  bool isOpen() const { return window_ != nullptr; }
  SDL_Window* handle() const { return window_; }
  void size(int& width, int& height) const;

  // Puts `frame` into `viewport` (window pixels, origin at the top left), black around it, and
  // shows it. Does nothing without a window.
  void present(const eng::Image& frame, const eng::Rect& viewport);

 private:
  SDL_Rect surfaceRect(const SDL_Surface& surface, const eng::Rect& viewport) const;
  SDL_Surface* staging(int width, int height, Uint32 format);

  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
};

// Copies a bottom-up RGBA frame of `width` x `height` into pixels of `format` (top row first,
// `pitch` bytes a row). The formats that keep RGBA or BGRA bytes take a copy per row; others go
// through SDL_ConvertPixels.
void copyFrameUpright(const uint8_t* rgba, int width, int height, uint8_t* dst, int pitch,
                      Uint32 format);

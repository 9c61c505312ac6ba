// The desktop runner's input on the headless harness: SDL mouse events as touch 0 at the right
// design points (frame pixels, y down, through a show-all view), typing into the focused edit box,
// window resizes, and minimise/restore as the trips to the background and back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "DesktopInput.h"
#include "Harness.h"
#include "TouchProbe.h"
#include "app/Application.h"
#include "ui/EditBox.h"

namespace {

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event windowEvent(Uint8 what, int w = 0, int h = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

SDL_Event key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

class LifeCycleProbe : public eng::Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  std::vector<std::string> calls;
};

class DesktopInputTest : public eng::test::EngineTest {
 protected:
  DesktopInput input;
};

TEST_F(DesktopInputTest, TheLeftButtonIsTouchZeroInFramePixels) {
  // A 4:3 window: the design area is scaled by 0.8 and sits 96 pixels below the top.
  ASSERT_TRUE(input.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)));
  eng::View* view = eng::Director::shared()->getView();
  EXPECT_EQ(view->getFrameSize(), eng::Size(1024, 768));
  auto* probe = eng::test::TouchProbe::create("p", &journal, {});
  std::vector<eng::Point> where;
  probe->onBegan = [&](eng::Touch* t) { where.push_back(t->getLocation()); };
  scene()->addChild(probe);

  const SDL_Event events[] = {
      mouseMotion(10, 10),                                  // no button: nothing
      mouseButton(SDL_MOUSEBUTTONDOWN, 512, 96 + 576 - 8),  // near the bottom edge
      mouseMotion(520, 400),
      mouseButton(SDL_MOUSEBUTTONUP, 520, 400),
      mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT),  // other buttons are not touches
      mouseButton(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT),
  };
  for (const SDL_Event& e : events) {
    EXPECT_TRUE(input.handle(e));
    h().stepFrame();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"p:began@0", "p:moved@0", "p:ended@0"}));
  ASSERT_EQ(where.size(), 1u);
  EXPECT_FLOAT_EQ(where[0].x, 640);
  EXPECT_FLOAT_EQ(where[0].y, 10);  // 8 pixels above the bottom of the design area, y up
  EXPECT_FALSE(input.isMouseDown());
}

TEST_F(DesktopInputTest, KeyboardTypesIntoTheFocusedEditBoxOnly) {
  // Nothing focused: typing goes nowhere and harms nothing.
  input.handle(text("lost"));
  input.handle(key(SDLK_BACKSPACE));
  input.handle(key(SDLK_RETURN));
  h().stepFrame();

  auto* box = eng::EditBox::create(eng::Size(300, 40), nullptr);
  scene()->addChild(box);
  box->beginEditing();
  ASSERT_EQ(eng::EditBox::focused(), box);
  for (const SDL_Event& e : {text("Ann"), text("a"), key(SDLK_BACKSPACE), text("é")})
    input.handle(e);
  h().stepFrame();
  EXPECT_EQ(box->getText(), "Anné");
  EXPECT_TRUE(box->isEditing());
  input.handle(key(SDLK_RETURN));
  h().stepFrame();
  EXPECT_FALSE(box->isEditing());
  input.handle(text("x"));
  h().stepFrame();
  EXPECT_EQ(box->getText(), "Anné");
}

TEST_F(DesktopInputTest, MinimiseAndRestoreAreBackgroundAndForegroundAndQuitEnds) {
  LifeCycleProbe app;
  EXPECT_TRUE(input.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED)));
  EXPECT_TRUE(input.handle(windowEvent(SDL_WINDOWEVENT_RESTORED)));
  EXPECT_TRUE(input.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0)));  // ignored
  EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
  EXPECT_EQ(eng::Director::shared()->getView()->getFrameSize(), eng::Size(1280, 720));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(input.handle(quit));
  // Through SDL's own queue as the runner reads it.
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_Event restored = windowEvent(SDL_WINDOWEVENT_RESTORED);
  SDL_PushEvent(&restored);
  SDL_PushEvent(&quit);
  EXPECT_FALSE(input.pumpEvents());
  EXPECT_EQ(app.calls.back(), "foreground");
  SDL_Quit();
}

}  // namespace

/*
 * Registers the newest Application for global lookup and caches its launch result; a run() nested
 * inside launching returns the initial false instead of launching twice.
 */
#include "app/Application.h"

namespace eng {
namespace {
Application* g_application = nullptr;
}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
  if (g_application == this) g_application = nullptr;
}

Application* Application::sharedApplication() { return g_application; }

bool Application::run() {
  if (!launched_) {
    launched_ = true;
    launchResult_ = applicationDidFinishLaunching();
  }
  return launchResult_;
}

}  // namespace eng

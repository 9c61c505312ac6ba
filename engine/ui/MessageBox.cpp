/*
 * Records and logs message boxes, then hands them to an optional presenter. One mutex guards the
 * history and the presenter, and a reset hook added at the first box empties both.
 */
#include "ui/MessageBox.h"

#include <mutex>

#include "Engine.h"
#include "base/Log.h"

namespace eng {

namespace {
struct State {
  std::mutex mutex;
  std::vector<MessageBoxRecord> history;
  std::function<void(const MessageBoxRecord&)> presenter;
  bool hookAdded = false;
};

State& state() {
  static State s;
  return s;
}
}  // namespace

void MessageBox(const std::string& message, const std::string& title) {
  State& s = state();
  std::function<void(const MessageBoxRecord&)> presenter;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.hookAdded) {
      s.hookAdded = true;
      addResetHook([] {
        std::lock_guard<std::mutex> l(state().mutex);
        state().history.clear();
        state().presenter = nullptr;
      });
    }
    s.history.push_back({message, title});
    // Copied under the lock and called after its release, so a presenter that reads the history or
    // shows another box does not deadlock on the non-recursive mutex.
    presenter = s.presenter;
  }
  log("MessageBox [%s] %s", title.c_str(), message.c_str());
  if (presenter) presenter({message, title});
}

std::vector<MessageBoxRecord> messageBoxHistory() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().history;
}

void clearMessageBoxHistory() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().history.clear();
}

void setMessageBoxPresenter(std::function<void(const MessageBoxRecord&)> presenter) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().presenter = std::move(presenter);
}

}  // namespace eng

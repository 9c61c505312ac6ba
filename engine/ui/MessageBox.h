// The system message box. There is no native dialog on this build: each box is logged as one line
// ("MessageBox [<title>] <message>") and kept in a history that tests read, and a front end may
// also present it. Callable from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

struct MessageBoxRecord {
  std::string message;
  std::string title;
  bool operator==(const MessageBoxRecord&) const = default;
};

void MessageBox(const std::string& message, const std::string& title);

// Every box shown since the last reset, oldest first.
std::vector<MessageBoxRecord> messageBoxHistory();
void clearMessageBoxHistory();
// Called for each box after it is recorded (null: none). The desktop runner may show a window.
void setMessageBoxPresenter(std::function<void(const MessageBoxRecord&)> presenter);

}  // namespace eng

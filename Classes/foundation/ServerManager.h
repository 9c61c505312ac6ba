// The game's client for its server. A request is a named task (CCServerTask); ServerManager keeps
// the tasks in flight by name, posts them through the engine's HTTP client, re-sends after failures
// while retries remain, then shows the connection-error popup (Retry / Cancel), keeps the reply as
// text or a file and calls the task's handler on the engine thread. Replay-flagged tasks are
// answered at once from the stack of recorded replies and never sent. Never logs a request body (it
// carries the session token and receipts), never sends plain http to a host other than loopback,
// and never calls a handler whose target has been destroyed. Engine thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng.h"
#include "foundation/SharedInstance.h"

namespace eng {
class HttpResponse;
}

class CCServerTask;

// Completion handler: (HTTP status, the task). 200 for a replay, 0 for a placeholder task completed
// by the host.
using ServerTaskHandler = void (eng::Ref::*)(int status, CCServerTask* task);

template <class T>
ServerTaskHandler serverTaskSelector(void (T::*f)(int, CCServerTask*)) {
  return static_cast<ServerTaskHandler>(f);
}

// The setting CONFIG_SERVER_PREFIX: scheme, host and the product path "/marquetto/v54a2/core/".
// The default is the environment variable CONFIG_SERVER_PREFIX when set, else the local game
// server.
std::string configServerPrefix();
// Sets it for the process (a command-line flag, tests); "" returns to the default.
void setConfigServerPrefix(const std::string& prefix);
constexpr const char* kDefaultServerPrefix = "http://127.0.0.1:8650/marquetto/v54a2/core/";

// True for https URLs, and for http URLs whose host is a loopback address (127.0.0.0/8, localhost,
// [::1]). Anything else may not be sent.
bool isAllowedServerUrl(const std::string& url);

class CCServerTask : public eng::Ref {
 public:
  // Initialised and autoreleased.
  static CCServerTask* create();
  bool init();
  // retryFlag := flag, retryCount := count, context := the top-most context of node.
  void setRetryPolicy(int count, bool flag, eng::Node* node);
  // pTarget and pSelector together.
  void setTarget(eng::Ref* target, ServerTaskHandler selector);

  bool isReplay = false;
  bool isPost = true;
  std::string urlPath;   // under the base URL; a text containing "://" is the whole URL
  std::string taskName;  // the registration key and the request's tag
  std::string params;    // the form-encoded body; never logged
  int responseMode = 0;  // 1: keep the body in responseText; 2: write it to filePath; else nothing
  std::string filePath;  // under the writable folder, for mode 2
  int32_t retryCount = 0;
  bool retryFlag = false;                 // stored for the writers; the client does not read it
  eng::WeakRef<eng::Node> context;        // the layer that receives the connection-error popup
  eng::HttpResponse* response = nullptr;  // valid only during the completion
  std::string responseText;
  eng::WeakRef<eng::Ref> pTarget;  // not kept alive; a destroyed target is never called
  ServerTaskHandler pSelector = nullptr;

 private:
  CCServerTask() = default;
};

class ServerManager : public eng::Node {
 public:
  static constexpr int kConnectionErrorPopupTag = 1100;
  static constexpr int kRetryTag = 10001;
  static constexpr int kCancelTag = 10002;
  static constexpr int kConnectionErrorPriority = -999;
  static constexpr int kTimeoutSeconds = 15;

  // The single instance, created and set up on first use and never freed (tests reset its state).
  static ServerManager* sharedServerManager();
  // Copies CONFIG_SERVER_PREFIX into serverPrefix. A prefix that may not be used (plain http to a
  // host other than loopback) is refused and logged: serverPrefix then stays as it was.
  bool init() override;

  // Replays or sends the task. Always true.
  bool addServerTask(CCServerTask* task);
  // Registers the task without sending it; an empty context becomes the top-most context of
  // pTarget.
  bool addTask(CCServerTask* task);
  CCServerTask* getTask(const std::string& name) const;
  bool removeTask(const std::string& name);
  // Completes a registered task that was never sent (a placeholder the host answers later): its
  // responseText becomes `text`, its handler runs with `status` and it is unregistered. False when
  // no task of that name is registered.
  bool completeTask(const std::string& name, const std::string& text, int status = 0);
  // Pushes one recorded reply (base64 text) on the replay stack.
  void addCacheResponse(const std::string& text);
  size_t cacheResponseCount() const { return cacheResponses.size(); }
  void clearCacheResponses() { cacheResponses.clear(); }

  void onTaskCompleted(eng::Node* sender, eng::HttpResponse* response);
  void showConnectionErrorPopup(CCServerTask* task);
  void menuClick_ConnectionErrorPopup(eng::Ref* sender);

  static std::string responseToString(eng::HttpResponse* response);
  static bool responseToFile(eng::HttpResponse* response, const std::string& fileName);
  static void mySleep(long nanoseconds);

  const std::string& getServerPrefix() const { return serverPrefix; }
  size_t taskCount() const { return tasks.size(); }
  const char* typeName() const override { return "ServerManager"; }

 private:
  friend class SharedInstance<ServerManager>;
  ServerManager() = default;
  void send(CCServerTask* task);
  void failed(CCServerTask* task, int status);
  void complete(CCServerTask* task, int status);
  void replay(CCServerTask* task);
  // Unregisters `name` only while it still names this very task.
  void removeTaskIfCurrent(CCServerTask* task);

  std::string serverPrefix;
  std::map<std::string, eng::RefPtr<CCServerTask>> tasks;
  std::vector<std::string> cacheResponses;
};

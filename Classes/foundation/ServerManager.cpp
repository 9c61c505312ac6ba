/*
 * Carries a named task from addServerTask() to its handler. A live task is registered and posted;
 * its reply comes back through onTaskCompleted(), which matches it by tag and identity, stores the
 * body as the task's mode asks and lets complete() call the handler and drop the entry. Failures
 * go through failed(), which sends again while retries remain and then raises the popup, whose
 * buttons lead back to addServerTask() or to a "critical_error" notice. A replay task takes the
 * newest recorded reply and skips both registration and network.
 */
#include "ServerManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "CCLayerEx.h"
#include "CommonUtils.h"
#include "MessagePopup.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "render/BitmapFontLabel.h"
#include "ui/MessageBox.h"

namespace {

std::string g_prefixOverride;

void showWriteFailMessage(const std::string& path) { eng::MessageBox(path, "Error Write Fail"); }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isLoopbackIpv4(const std::string& host) {
  int parts = 0;
  size_t i = 0;
  int first = -1;
  while (i <= host.size()) {
    size_t j = i;
    while (j < host.size() && std::isdigit(static_cast<unsigned char>(host[j]))) ++j;
    // No digits means an empty part, as in "127..0.1" or after a trailing dot, which the <= of the
    // loop condition lets reach this test. The three-digit limit also keeps the number within
    // atoi's range.
    if (j == i || j - i > 3) return false;
    const int value = std::atoi(host.substr(i, j - i).c_str());
    if (value > 255) return false;
    if (parts == 0) first = value;
    ++parts;
    if (j == host.size()) break;
    if (host[j] != '.') return false;
    i = j + 1;
  }
  return parts == 4 && first == 127;
}

// Calls the task's handler while its target lives; false when there is none to call.
bool callHandler(CCServerTask* task, int status) {
  // The strong reference keeps the target alive through the call, even if the handler makes its
  // other owners let go.
  eng::RefPtr<eng::Ref> target(task->pTarget.lock());
  const ServerTaskHandler selector = task->pSelector;
  if (!target || !selector) return false;
  (target.get()->*selector)(status, task);
  return true;
}

}  // namespace

// The first non-empty source wins: the override, then the environment, then the built-in default.
// An environment variable set to an empty text counts as unset.
std::string configServerPrefix() {
  if (!g_prefixOverride.empty()) return g_prefixOverride;
  const char* env = std::getenv("CONFIG_SERVER_PREFIX");
  if (env && *env) return env;
  return kDefaultServerPrefix;
}

// ServerManager copies the prefix in init(), so a value set after that reaches it only when init()
// runs again.
void setConfigServerPrefix(const std::string& prefix) {
  // The static makes the hook register once, on the first call, however often the prefix is
  // changed.
  static const bool hooked = (eng::addResetHook([] { g_prefixOverride.clear(); }), true);
  (void)hooked;
  g_prefixOverride = prefix;
}

bool isAllowedServerUrl(const std::string& url) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return false;
  const std::string scheme = lower(url.substr(0, sep));
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  std::string authority = url.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  // A bracketed IPv6 host contains colons itself, so it ends at ']' and not at the first ':'. The
  // brackets stay in, to match "[::1]" below.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  host = lower(host);
  return host == "localhost" || host == "[::1]" || isLoopbackIpv4(host);
}

// ---- CCServerTask

CCServerTask* CCServerTask::create() {
  auto* task = new CCServerTask();
  task->init();
  return eng::autoreleased(task);
}

bool CCServerTask::init() {
  isReplay = false;
  isPost = true;
  urlPath.clear();
  taskName.clear();
  params.clear();
  responseMode = 0;
  filePath.clear();
  retryCount = 0;
  retryFlag = false;
  context.reset();
  response = nullptr;
  responseText.clear();
  pTarget.reset();
  pSelector = nullptr;
  return true;
}

void CCServerTask::setRetryPolicy(int count, bool flag, eng::Node* node) {
  retryFlag = flag;
  retryCount = count;
  context.reset(MessagePopup::getTopMostContext(node));
}

void CCServerTask::setTarget(eng::Ref* target, ServerTaskHandler selector) {
  pTarget.reset(target);
  pSelector = selector;
}

// ---- ServerManager

ServerManager* ServerManager::sharedServerManager() { return SharedInstance<ServerManager>::get(); }

// A refused prefix still returns true. On a fresh instance serverPrefix is then empty, so a
// relative urlPath has no scheme and send() refuses it, while a task with a whole allowed URL
// still works.
bool ServerManager::init() {
  const std::string prefix = configServerPrefix();
  if (!isAllowedServerUrl(prefix)) {
    eng::log(
        "ServerManager - refused server prefix %s (https is required unless the host is loopback)",
        prefix.c_str());
    return true;
  }
  serverPrefix = prefix;
  return true;
}

bool ServerManager::addTask(CCServerTask* task) {
  if (!task) return true;
  // The screen is picked at registration, before the request goes out, so a later failure has a
  // place for its popup. A context that is set and still alive is kept.
  if (!task->context.lock()) {
    task->context.reset(
        MessagePopup::getTopMostContext(dynamic_cast<eng::Node*>(task->pTarget.lock())));
  }
  tasks[task->taskName] = task;  // RefPtr: the new one is retained before the old one is released
  return true;
}

// The pointer is borrowed from the registry; a caller that goes on to run handlers or remove tasks
// needs its own reference, as completeTask() takes.
CCServerTask* ServerManager::getTask(const std::string& name) const {
  const auto it = tasks.find(name);
  return it == tasks.end() ? nullptr : it->second.get();
}

// Does not cancel a request already sent: its reply finds no entry under the tag and is ignored.
bool ServerManager::removeTask(const std::string& name) {
  tasks.erase(name);
  return true;
}

// If a handler of task A registers task B under the same name, the entry is B and stays. Erasing
// drops the registry's reference, so the caller must hold its own if it uses the task afterwards.
void ServerManager::removeTaskIfCurrent(CCServerTask* task) {
  const auto it = tasks.find(task->taskName);
  if (it != tasks.end() && it->second.get() == task) tasks.erase(it);
}

bool ServerManager::completeTask(const std::string& name, const std::string& text, int status) {
  eng::RefPtr<CCServerTask> task(getTask(name));
  if (!task) return false;
  task->responseText = text;
  complete(task.get(), status);
  return true;
}

void ServerManager::addCacheResponse(const std::string& text) { cacheResponses.push_back(text); }

bool ServerManager::addServerTask(CCServerTask* task) {
  if (!task) return true;
  if (task->isReplay) {
    replay(task);
  } else {
    addTask(task);
    send(task);
  }
  return true;
}

// Replies come off the back, so the last one added is used first: after adding A and then B, the
// first replay gets B. With none left, the handler is not called and a "critical_error" notice is
// posted instead.
void ServerManager::replay(CCServerTask* task) {
  eng::RefPtr<CCServerTask> keep(task);
  if (cacheResponses.empty()) {
    eng::log("%s - no recorded reply to replay", task->taskName.c_str());
    eng::NotificationCenter::shared()->postText("critical_error",
                                                task->taskName + "|Server data error");
    return;
  }
  // The reply is taken off the stack before the handler runs, so a handler that starts another
  // replay gets the next one.
  task->responseText = base64_decode(cacheResponses.back());
  cacheResponses.pop_back();
  if (!callHandler(task, 200) && task->pTarget.address()) {
    eng::log("%s - pTarget gone, replayed reply dropped", task->taskName.c_str());
  }
}

// A urlPath containing "://" replaces the prefix entirely, so the check is made on the final URL
// and not just on the prefix that init() accepted.
void ServerManager::send(CCServerTask* task) {
  const std::string url =
      task->urlPath.find("://") == std::string::npos ? serverPrefix + task->urlPath : task->urlPath;
  if (!isAllowedServerUrl(url)) {
    eng::log("%s - refused to send to %s (https is required unless the host is loopback)",
             task->taskName.c_str(), url.c_str());
    // Status 0 means no HTTP answer. A refusal uses up retries like any other failure and so ends
    // at the popup.
    failed(task, 0);
    return;
  }
  eng::HttpRequest* request = eng::HttpRequest::create();
  request->setRequestType(eng::HttpRequest::Type::Post);
  request->setUrl(url);
  request->setRequestData(task->params.data(), task->params.size());
  request->setTag(task->taskName);
  request->setUserObject(task);  // the reply completes this very task
  request->setResponseCallback(this, eng::httpresponseSelector(&ServerManager::onTaskCompleted));
  eng::HttpClient* client = eng::HttpClient::shared();
  client->setTimeoutForConnect(kTimeoutSeconds);
  client->setTimeoutForRead(kTimeoutSeconds);
  client->send(request);
}

void ServerManager::onTaskCompleted(eng::Node* /*sender*/, eng::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  eng::HttpRequest* request = response->getHttpRequest();
  const auto it = tasks.find(request->getTag());
  if (it == tasks.end()) return;
  // A reference of its own, because complete() erases the map entry while the task is still in use
  // here.
  eng::RefPtr<CCServerTask> task = it->second;
  // The tag is only a name. When a second task has been registered under it, the first one's late
  // reply must not complete the second.
  if (task.get() != request->getUserObject()) {
    eng::log("%s - reply of a replaced task dropped", request->getTag().c_str());
    return;
  }
  const int status = response->getResponseCode();
  // 204 (no content) counts as a completion even if the client does not report it as a success.
  if (!response->isSucceed() && status != 204) {
    failed(task.get(), status);
    return;
  }
  task->response = response;
  if (task->responseMode == 1) {
    task->responseText = responseToString(response);
  } else if (task->responseMode == 2) {
    responseToFile(response, task->filePath);
  }
  complete(task.get(), status);
  // The task may outlive this callback, and its plain pointer does not keep the response alive.
  task->response = nullptr;
}

// With retryCount 2 the task is sent at most three times: the first failure leaves 1, the second
// leaves 0, and the third shows the popup. The task stays registered throughout, until it
// completes, is cancelled, or is removed or replaced.
void ServerManager::failed(CCServerTask* task, int status) {
  eng::RefPtr<CCServerTask> keep(task);
  if (status <= 399) {
    eng::log("%s - Server Connection Problem %s", task->taskName.c_str(), task->urlPath.c_str());
  } else {
    eng::log("%s - Error loading URL %s - (%d)", task->taskName.c_str(), task->urlPath.c_str(),
             status);
  }
  if (task->retryCount <= 0) {
    showConnectionErrorPopup(task);
    return;
  }
  mySleep(250);
  --task->retryCount;
  eng::log("%s - Server retry left (%d)", task->taskName.c_str(), task->retryCount);
  addServerTask(task);
}

// The entry goes even when no handler could be called, so a task whose target is gone does not
// stay registered.
void ServerManager::complete(CCServerTask* task, int status) {
  if (!callHandler(task, status)) {
    if (task->pTarget.address() && task->pSelector) {
      eng::log("%s - pTarget gone, reply dropped", task->taskName.c_str());
    } else {
      eng::log("%s - pTarget / pSelector being NULL", task->taskName.c_str());
    }
  }
  // After the handler, and only while the name still means this task: a handler may have sent a new
  // task under the same name.
  removeTaskIfCurrent(task);
}

// The text ends at the first zero byte, or at the end of the data if there is none; bytes after a
// zero are lost, so binary bodies need mode 2.
std::string ServerManager::responseToString(eng::HttpResponse* response) {
  if (!response) return {};
  const std::vector<char>& data = response->getResponseData();
  const auto end = std::find(data.begin(), data.end(), '\0');
  return std::string(data.begin(), end);
}

// Returns true only when every byte was written and the close succeeded; a partial file is
// removed. A null response or an empty body leaves an empty file and counts as success.
bool ServerManager::responseToFile(eng::HttpResponse* response, const std::string& fileName) {
  const std::string path = eng::FileUtils::shared()->getWritablePath() + fileName;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    showWriteFailMessage(path);
    return false;
  }
  bool whole = true;
  if (response) {
    const std::vector<char>& data = response->getResponseData();
    if (!data.empty()) whole = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  }
  // A full disk may only show when the buffered rest is flushed on close.
  whole = std::fclose(f) == 0 && whole;
  if (!whole) {
    eng::log("%s - cut short on write", path.c_str());
    std::remove(path.c_str());
    showWriteFailMessage(path);
  }
  return whole;
}

void ServerManager::mySleep(long nanoseconds) {
  eng::blockingSleep(static_cast<double>(nanoseconds) * 1e-9);
}

void ServerManager::showConnectionErrorPopup(CCServerTask* task) {
  // The context may have been destroyed since registration, so the target itself serves next if it
  // is a node. With neither, the failure is only logged and the handler is not called.
  eng::Node* parent = task->context.lock();
  if (!parent) parent = dynamic_cast<eng::Node*>(task->pTarget.lock());
  if (!parent) {
    eng::log("%s - no screen for the connection-error popup", task->taskName.c_str());
    return;
  }
  CCLayerEx* popup = CCLayerEx::create(parent, eng::Color4B{0, 0, 0, 0}, kConnectionErrorPriority);
  popup->setTag(kConnectionErrorPopupTag);
  popup->setContentSize(eng::Size{600, 250});
  popup->setPosition(340, 235);
  popup->dimBackground(150);
  popup->setBorder("golden_frame.png", 7, 0);
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(
          "Cannot connect to server\nPlease check your internet connection",
          "rockwell_text_40.fnt")) {
    label->setScale(0.75f);
    label->setAnchorPoint(eng::Point{0, 1});
    label->setPosition(50, 200);
    popup->addChild(label);
  }
  const float w = popup->getContentSize().width;
  const struct {
    const char* image;
    int tag;
    float x;
  } buttons[] = {{"btn_retry.png", kRetryTag, w / 2 - 90},
                 {"btn_cancel.png", kCancelTag, w / 2 + 90}};
  for (const auto& b : buttons) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        b.image, b.image, this, eng::menuSelector(&ServerManager::menuClick_ConnectionErrorPopup));
    if (!item) continue;
    item->setTag(b.tag);
    item->setPosition(b.x, 50);
    item->setUserObject(task);  // keeps the task alive until a button is pressed
    popup->getMenu()->addChild(item);
  }
  parent->addChild(popup, 999);
}

// Retry leaves retryCount as it is, so after the automatic retries are spent each press gives one
// more send before the popup returns.
void ServerManager::menuClick_ConnectionErrorPopup(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  if (!button) return;
  const int tag = button->getTag();
  if (tag != kRetryTag && tag != kCancelTag) return;
  // Taken before the popup is removed, since the buttons' references to the task can go with it.
  eng::RefPtr<CCServerTask> task(dynamic_cast<CCServerTask*>(button->getUserObject()));
  if (!task) return;
  // The popup that holds this very button, whatever else on that screen carries its tag.
  eng::Node* popup = button->getParent();
  while (popup && !dynamic_cast<CCLayerEx*>(popup)) popup = popup->getParent();
  if (popup) popup->removeFromParent(true);
  if (tag == kRetryTag) {
    addServerTask(task.get());
    return;
  }
  // Cancel does not call the task's handler; listeners learn of it through this text, the task
  // name and the message parted by '|'.
  eng::NotificationCenter::shared()->postText(
      "critical_error", task->taskName + "|Please check your internet connection.");
  removeTaskIfCurrent(task.get());
}

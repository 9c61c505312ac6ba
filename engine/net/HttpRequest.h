// HttpRequest and HttpResponse: what the game hands to the HTTP client and what comes back to it.
// A request keeps its completion target and user object alive until its reply is dispatched (the
// client holds the request until then). Fill a request in on the engine thread before sending it;
// once sent it must not change, because the worker thread reads it during the transfer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace eng {

class HttpResponse;
class Node;

// The first argument is kept for the handlers' shape and is always null: the client is not a node.
using HttpHandler = void (Ref::*)(Node* sender, HttpResponse* response);

template <class T>
HttpHandler httpresponseSelector(void (T::*f)(Node*, HttpResponse*)) {
  return static_cast<HttpHandler>(f);
}

class HttpRequest : public Ref {
 public:
  enum class Type { Get, Post };

  static HttpRequest* create();  // autoreleased
  HttpRequest() = default;       // for `new` + release() after send, as well

  void setRequestType(Type type) { type_ = type; }
  Type getRequestType() const { return type_; }
  void setUrl(const std::string& url) { url_ = url; }
  const std::string& getUrl() const { return url_; }
  // The body, sent as given (binary-safe).
  void setRequestData(const char* data, size_t size) { body_.assign(data, data + size); }
  const std::vector<char>& getRequestData() const { return body_; }
  // Extra header lines, each "Name: value".
  void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
  const std::vector<std::string>& getHeaders() const { return headers_; }
  void setTag(const std::string& tag) { tag_ = tag; }
  const std::string& getTag() const { return tag_; }

  // Both retained by the request.
  void setResponseCallback(Ref* target, HttpHandler handler);
  void setResponseCallback(std::function<void(HttpResponse*)> callback) {
    callback_ = std::move(callback);
  }
  void setUserObject(Ref* object) { userObject_ = object; }
  Ref* getUserObject() const { return userObject_.get(); }
  Ref* getTarget() const { return target_.get(); }

  // Calls the handler and the function callback (engine thread, from the client's dispatch).
  void deliver(HttpResponse* response);

 private:
  Type type_ = Type::Get;
  std::string url_;
  std::vector<char> body_;
  std::vector<std::string> headers_;
  std::string tag_;
  RefPtr<Ref> target_;
  HttpHandler handler_ = nullptr;
  std::function<void(HttpResponse*)> callback_;
  RefPtr<Ref> userObject_;
};

// What a transfer gave. `completed` is false when the transfer did not finish (refused, timed out,
// cut, cancelled); the status is then 0 whatever the server had started to send.
struct HttpResult {
  bool completed = false;
  int status = 0;
  std::vector<char> body;
  std::string headers;  // the raw header block(s) as received
  std::string error;    // curl's error text; empty on success
  int delayFrames = 0;  // scripted transports only: frames to hold the reply back in inline mode
};

class HttpResponse : public Ref {
 public:
  static HttpResponse* create(HttpRequest* request, HttpResult result);  // autoreleased

  HttpRequest* getHttpRequest() const { return request_.get(); }
  // Only a completed transfer with status 200 is a success (204 and other 2xx are not).
  bool isSucceed() const { return result_.completed && result_.status == 200; }
  int getResponseCode() const { return result_.status; }
  const std::vector<char>& getResponseData() const { return result_.body; }
  const std::string& getResponseHeader() const { return result_.headers; }
  const std::string& getErrorBuffer() const { return result_.error; }

 private:
  HttpResponse(HttpRequest* request, HttpResult result)
      : request_(request), result_(std::move(result)) {}

  RefPtr<HttpRequest> request_;
  HttpResult result_;
};

}  // namespace eng

// Shared pieces of the HTTP client tests: a completion receiver that records what it was given and
// on which thread, and a request builder.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "eng.h"
#include "net/HttpRequest.h"

namespace eng::test {

// Response fields are copied into got, so they can still be read after the response and its
// request are gone. The exception is user, a bare pointer on which got holds no reference.
class Receiver : public Ref {
 public:
  struct Got {
    std::string tag;
    bool ok;
    int code;
    std::string body;
    std::string headers;
    std::string error;
    std::thread::id thread;
    uint64_t frame;
    Ref* user;
  };
  // The result is autoreleased, so a test that uses it across frames keeps it in a RefPtr.
  static Receiver* create() { return autoreleased(new Receiver()); }
  void onResponse(Node*, HttpResponse* r) {
    const auto& data = r->getResponseData();
    // The values follow Got's field order. Thread and frame are read inside the callback, so they
    // tell where and when delivery happened.
    got.push_back({r->getHttpRequest()->getTag(), r->isSucceed(), r->getResponseCode(),
                   std::string(data.begin(), data.end()), r->getResponseHeader(),
                   r->getErrorBuffer(), std::this_thread::get_id(),
                   Director::shared()->getTotalFrames(), r->getHttpRequest()->getUserObject()});
  }
  std::vector<Got> got;
};

inline HttpRequest* makeRequest(Receiver* rx, const std::string& url, const std::string& tag,
                                const std::string& body = {},
                                HttpRequest::Type type = HttpRequest::Type::Post) {
  HttpRequest* r = HttpRequest::create();
  r->setRequestType(type);
  r->setUrl(url);
  r->setTag(tag);
  r->setRequestData(body.data(), body.size());
  r->setResponseCallback(rx, httpresponseSelector(&Receiver::onResponse));
  return r;
}

}  // namespace eng::test

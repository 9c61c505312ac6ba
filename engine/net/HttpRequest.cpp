#include "net/HttpRequest.h"

namespace eng {

HttpRequest* HttpRequest::create() { return autoreleased(new HttpRequest()); }

void HttpRequest::setResponseCallback(Ref* target, HttpHandler handler) {
  target_ = target;
  handler_ = handler;
}

void HttpRequest::deliver(HttpResponse* response) {
  // Local copies: a handler may reset the callback or drop the last other reference to its target.
  RefPtr<Ref> target = target_;
  const HttpHandler handler = handler_;
  const auto callback = callback_;
  if (target && handler) (target.get()->*handler)(nullptr, response);
  if (callback) callback(response);
}

HttpResponse* HttpResponse::create(HttpRequest* request, HttpResult result) {
  return autoreleased(new HttpResponse(request, std::move(result)));
}

}  // namespace eng

/*
 * Carries events from the platform host into the core by one of three routes. Most callbacks post
 * to the notification centre, the push id completes a waiting server task, and store answers go to
 * two handlers kept in function-local slots. The handlers must be installed before the store
 * answers, because nothing is queued for a later installation.
 */
#include "HostCallbacks.h"

#include "ServerManager.h"

namespace {

IabGetProductsHandler& productsHandler() {
  static IabGetProductsHandler handler;
  return handler;
}

IabBuyProductHandler& purchaseHandler() {
  static IabBuyProductHandler handler;
  return handler;
}

}  // namespace

// The constructor is private, so objects come from here already autoreleased; a receiver that
// needs one after the pool drains has to retain it.
CCNotificationObject* CCNotificationObject::create(const std::string& title,
                                                   const std::string& message) {
  auto* object = new CCNotificationObject();
  object->title = title;
  object->message = message;
  object->autorelease();
  return object;
}

void XP_pushNotificationCallback(const std::string& id) {
  // A false result means that no waiting task took the id. It is then dropped, and the log line
  // leaves it out.
  if (!ServerManager::sharedServerManager()->completeTask("getNotId", id, 0)) {
    eng::log("CCServerTask missing - platformDependent_pushNotificationCallback");
  }
}

void XP_receiveNotificationCallback(const std::string& text) {
  eng::NotificationCenter::shared()->post("notification", CCNotificationObject::create("", text));
}

void XP_iabGetProductsCallback(const std::string& json) {
  // A copy, so a handler that uninstalls itself runs to its end.
  IabGetProductsHandler handler = productsHandler();
  if (!handler) {
    eng::log("XP_iabGetProductsCallback: no purchase handler installed, product list dropped");
    return;
  }
  handler(json);
}

void XP_iabBuyProductCallback(const std::string& data, const std::string& signature) {
  // Copied for the same reason as the product handler: a call to setIabBuyProductHandler from
  // inside the handler would otherwise destroy the function while it runs.
  IabBuyProductHandler handler = purchaseHandler();
  if (!handler) {
    // Names the event but not the purchase data or signature, which must stay out of the log.
    eng::log("XP_iabBuyProductCallback: no purchase handler installed, purchase dropped");
    return;
  }
  handler(data, signature);
}

void XP_facebookShareCallback(const std::string&) {
  eng::NotificationCenter::shared()->post("facebook_share_complete");
}

void XP_SsaAdFinishedCallback(int) {
  eng::NotificationCenter::shared()->post("ssa_offer_complete");
}

void XP_SsaInitSuccessCallback(int value) {
  eng::NotificationCenter::shared()->postInt("ssa_offer_init", value);
}

void XP_RewardedVideoFinishedCallback(const std::string&, const std::string& data) {
  // The data text is passed on unchanged, so an observer can match the answer to its request: a
  // video started with "unlock 12" reports "unlock 12" here.
  eng::NotificationCenter::shared()->postText("rewarded_video_completed", data);
}

void XP_RewardedVideoFailedCallback(const std::string&, const std::string& data,
                                    const std::string&) {
  eng::NotificationCenter::shared()->postText("rewarded_video_failed", data);
}

void setIabGetProductsHandler(IabGetProductsHandler handler) {
  // Replaces the previous handler; there is one slot, not a list. An empty function makes the slot
  // test false, which is what the callback checks before calling.
  productsHandler() = std::move(handler);
}
void setIabBuyProductHandler(IabBuyProductHandler handler) {
  purchaseHandler() = std::move(handler);
}

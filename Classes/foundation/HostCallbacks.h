// What the platform host tells the core: the callbacks its natives call at once, on the engine
// thread, with UTF-8 texts that are valid only during the call. Each callback posts a notification,
// completes the push-id placeholder task, or hands the store's answers to the purchase handlers
// that the purchase manager installs. Never logs a product list, a purchase or its signature.
#pragma once

#include <functional>
#include <string>

#include "eng.h"

// A notification the device received; posted as the object of "notification".
class CCNotificationObject : public eng::Ref {
 public:
  // Initialised and autoreleased.
  static CCNotificationObject* create(const std::string& title, const std::string& message);
  ~CCNotificationObject() override = default;

  std::string title;    // stays empty: the host hands over only the text
  std::string message;  // the notification's text

 private:
  CCNotificationObject() = default;
};

// Completes the pending "getNotId" placeholder task with the push registration id (status 0).
void XP_pushNotificationCallback(const std::string& id);
// Posts "notification" with a CCNotificationObject holding the text.
void XP_receiveNotificationCallback(const std::string& text);
// The store's product list (a JSON object with the array "products"), for the purchase handler.
void XP_iabGetProductsCallback(const std::string& json);
// A finished purchase and its signature, for the purchase handler.
void XP_iabBuyProductCallback(const std::string& data, const std::string& signature);
// A share the host made has completed: posts "facebook_share_complete" without an object (the
// text is not read).
void XP_facebookShareCallback(const std::string& text);
// Posts "ssa_offer_complete" without an object; the value means nothing to the core.
void XP_SsaAdFinishedCallback(int value);
// Posts "ssa_offer_init" with the value as an integer object.
void XP_SsaInitSuccessCallback(int value);
// Post "rewarded_video_completed" / "rewarded_video_failed" with the data text; the others are
// unused.
void XP_RewardedVideoFinishedCallback(const std::string& first, const std::string& data);
void XP_RewardedVideoFailedCallback(const std::string& first, const std::string& data,
                                    const std::string& third);

// The purchase manager's handlers of the store's answers. They belong to the installer and outlive
// test resets; null uninstalls. While none is installed an answer is dropped with one log line.
using IabGetProductsHandler = std::function<void(const std::string& json)>;
using IabBuyProductHandler =
    std::function<void(const std::string& data, const std::string& signature)>;
void setIabGetProductsHandler(IabGetProductsHandler handler);
void setIabBuyProductHandler(IabBuyProductHandler handler);

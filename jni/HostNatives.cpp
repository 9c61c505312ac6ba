// The natives the Java host calls, on its GL thread (the engine's thread): each converts its Java
// strings to UTF-8 (through UTF-16, so characters outside the basic plane arrive whole) and calls
// the matching host callback at once; nothing is queued. The converted texts live until the
// callback returns.
#include <jni.h>

#include <string>

#include "foundation/HostCallbacks.h"
#include "jni/Jni.h"
#include "ui/MessageBox.h"

using eng::Jni;

extern "C" {

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentPushNotificationCallback(JNIEnv* env,
                                                                                  jobject,
                                                                                  jstring id) {
  XP_pushNotificationCallback(Jni::toUtf8(env, id));
}

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentReceiveNotificationCallback(JNIEnv* env,
                                                                                     jobject,
                                                                                     jstring text) {
  XP_receiveNotificationCallback(Jni::toUtf8(env, text));
}

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentIABGetProductsCallback(JNIEnv* env,
                                                                                jobject,
                                                                                jstring json) {
  XP_iabGetProductsCallback(Jni::toUtf8(env, json));
}

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentIABBuyProductCallback(JNIEnv* env, jobject,
                                                                               jstring data,
                                                                               jstring signature) {
  const std::string dataText = Jni::toUtf8(env, data);
  const std::string signatureText = Jni::toUtf8(env, signature);
  XP_iabBuyProductCallback(dataText, signatureText);
}

// The text is the box's title; its message stays empty.
JNIEXPORT void JNICALL Java_com_plindarow_marquetto2_Marquetto_showMessage(JNIEnv* env, jobject,
                                                                           jstring text) {
  eng::MessageBox("", Jni::toUtf8(env, text));
}

JNIEXPORT void JNICALL Java_com_plindarow_marquetto2_Marquetto_platformDependentSsaAdFinished(
    JNIEnv*, jobject, jint value) {
  XP_SsaAdFinishedCallback(value);
}

JNIEXPORT void JNICALL Java_com_plindarow_marquetto2_Marquetto_platformDependentSsaInitSuccess(
    JNIEnv*, jobject, jint value) {
  XP_SsaInitSuccessCallback(value);
}

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentRewardedVideoFinishedCallback(
    JNIEnv* env, jobject, jstring first, jstring data) {
  const std::string firstText = Jni::toUtf8(env, first);
  const std::string dataText = Jni::toUtf8(env, data);
  XP_RewardedVideoFinishedCallback(firstText, dataText);
}

JNIEXPORT void JNICALL
Java_com_plindarow_marquetto2_Marquetto_platformDependentRewardedVideoFailedCallback(
    JNIEnv* env, jobject, jstring first, jstring data, jstring third) {
  const std::string firstText = Jni::toUtf8(env, first);
  const std::string dataText = Jni::toUtf8(env, data);
  const std::string thirdText = Jni::toUtf8(env, third);
  XP_RewardedVideoFailedCallback(firstText, dataText, thirdText);
}

}  // extern "C"

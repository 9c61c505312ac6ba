// The test library the Java test class loads: its native echoes the text back through the engine's
// conversions, with the number of UTF-8 bytes it received, so modified UTF-8 would show.
#include <jni.h>

#include <string>

#include "jni/Jni.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  eng::Jni::setJavaVM(vm);
  return JNI_VERSION_1_4;
}

extern "C" JNIEXPORT jstring JNICALL Java_jnitest_RoundTrip_nativeEcho(JNIEnv* env, jclass,
                                                                       jstring text) {
  const std::string utf8 = eng::Jni::toUtf8(env, text);
  return eng::Jni::newString(env, std::to_string(utf8.size()) + ":" + utf8);
}

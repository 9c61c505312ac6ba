// The load hook of the library a Java host loads: keeps the VM for every later host call and makes
// the Java host the core's host before anything can call it.
#include <jni.h>

#include "JniHostBridge.h"
#include "jni/Jni.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  eng::Jni::setJavaVM(vm);
  installJniHostBridge();
  return JNI_VERSION_1_4;
}

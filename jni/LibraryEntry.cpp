// The entries of the library a Java host loads: the load hook keeps the VM for every later host
// call and makes the Java host the core's host before anything can call it; the renderer's init
// hook, called on the GL thread each time the surface is made, launches the application the first
// time; the unload hook ends the application's background workers.
#include <jni.h>

#include "JniHostBridge.h"
#include "app/AppDelegate.h"
#include "jni/Jni.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  eng::Jni::setJavaVM(vm);
  installJniHostBridge();
  return JNI_VERSION_1_4;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) { appShutdown(); }

extern "C" JNIEXPORT void JNICALL Java_com_plindarow_marquetto2_MarquettoRenderer_nativeInit(
    JNIEnv*, jobject, jint width, jint height) {
  appRendererInit(width, height);
}

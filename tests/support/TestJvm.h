// The Java VM the JNI tests run in: created once per process on the given class path (a VM cannot
// be created twice; ctest runs each case in its own process). -Xrs keeps the VM off the signals the
// sanitizers and the test runner use. Null when the VM cannot be created. JvmTest is the fixture:
// an engine test with the VM on the test's jar (MARQ_TEST_JAR, set by marq_add_jvm_test) attached
// to the engine's Java support.
#pragma once

#include <jni.h>

#include <string>

#include "Harness.h"
#include "jni/Jni.h"

namespace eng::test {

inline JavaVM* testJvm(const std::string& classPath) {
  static JavaVM* vm = [&classPath] {
    std::string option = "-Djava.class.path=" + classPath;
    JavaVMOption options[2] = {{option.data(), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    return JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) == JNI_OK ? created
                                                                                       : nullptr;
  }();
  return vm;
}

#ifdef MARQ_TEST_JAR
class JvmTest : public EngineTest {
 protected:
  static JavaVM* vm() { return testJvm(MARQ_TEST_JAR); }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(vm(), nullptr);
    Jni::setJavaVM(vm());
    env = Jni::getEnv();
    ASSERT_NE(env, nullptr);
  }
  JNIEnv* env = nullptr;
};
#endif

}  // namespace eng::test

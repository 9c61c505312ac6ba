// Java support: keeps the Java VM, gives each thread its JNI environment (attaching native threads
// on first use and detaching them when they end), looks up static methods, calls them with pending
// exceptions cleared, and converts strings. Strings always cross as UTF-16 (NewString /
// GetStringRegion), never through modified UTF-8, so supplementary characters and NUL survive.
// Works on any thread the VM may attach; owns no Java object beyond a call.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;  // a local reference; the caller deletes it (or use Jni::call*)
  jmethodID methodID = nullptr;
};

// Deletes a local reference at the end of a scope.
template <class T>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T object) : env_(env), object_(object) {}
  ~LocalRef() {
    if (object_) env_->DeleteLocalRef(object_);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  T get() const { return object_; }
  T release() { return std::exchange(object_, nullptr); }

 private:
  JNIEnv* env_;
  T object_;
};

class Jni {
 public:
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();
  // The calling thread's environment; attaches the thread when needed. Null without a VM.
  static JNIEnv* getEnv();

  // Finds the class ("pkg/Name") and its static method. On failure: one log line, the pending Java
  // exception cleared, nothing left to delete, false.
  [[nodiscard]] static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                                const char* methodName, const char* signature);
  // Clears a pending exception (logging its description); true when there was one.
  static bool clearException(JNIEnv* env);

  static std::string toUtf8(JNIEnv* env, jstring s);             // null gives ""
  static jstring newString(JNIEnv* env, std::string_view utf8);  // a new local reference

  // Calls a static method; text arguments (std::string, const char*) become Java strings that are
  // deleted after the call, integers and booleans pass as they are. A lookup failure or a thrown
  // exception gives false / "" (the exception cleared).
  template <class... Args>
  static bool callStaticVoid(const char* className, const char* method, const char* signature,
                             const Args&... args);
  template <class... Args>
  static std::string callStaticString(const char* className, const char* method,
                                      const char* signature, const Args&... args);
  template <class... Args>
  static int callStaticInt(const char* className, const char* method, const char* signature,
                           const Args&... args);

 private:
  // Holds the Java strings made for one call's arguments.
  class ArgHolder {
   public:
    explicit ArgHolder(JNIEnv* env) : env_(env) {}
    ~ArgHolder();
    ArgHolder(const ArgHolder&) = delete;
    ArgHolder& operator=(const ArgHolder&) = delete;
    jstring pass(const std::string& s) { return keep(newString(env_, s)); }
    jstring pass(const char* s) { return keep(newString(env_, s ? s : "")); }
    jboolean pass(bool b) { return b ? JNI_TRUE : JNI_FALSE; }
    template <class T, class = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    jint pass(T v) {
      return static_cast<jint>(v);
    }
    jobject pass(jobject o) { return o; }

   private:
    jstring keep(jstring s) {
      locals_.push_back(s);
      return s;
    }
    JNIEnv* env_;
    std::vector<jobject> locals_;
  };

  // Looks up, runs `call(env, class, method, args)`, clears an exception, deletes the class
  // reference.
  template <class Call, class... A>
  static bool invoke(const char* className, const char* method, const char* signature, Call&& call,
                     const A&... args) {
    JniMethodInfo info;
    if (!getStaticMethodInfo(info, className, method, signature)) return false;
    LocalRef<jclass> cls(info.env, info.classID);
    ArgHolder holder(info.env);
    call(info.env, info.classID, info.methodID, holder.pass(args)...);
    return !clearException(info.env);
  }
};

template <class... Args>
bool Jni::callStaticVoid(const char* className, const char* method, const char* signature,
                         const Args&... args) {
  return invoke(
      className, method, signature,
      [](JNIEnv* env, jclass c, jmethodID m, auto... a) { env->CallStaticVoidMethod(c, m, a...); },
      args...);
}

template <class... Args>
std::string Jni::callStaticString(const char* className, const char* method, const char* signature,
                                  const Args&... args) {
  std::string out;
  invoke(
      className, method, signature,
      [&out](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        LocalRef<jobject> result(env, env->CallStaticObjectMethod(c, m, a...));
        if (!env->ExceptionCheck()) out = toUtf8(env, static_cast<jstring>(result.get()));
      },
      args...);
  return out;
}

template <class... Args>
int Jni::callStaticInt(const char* className, const char* method, const char* signature,
                       const Args&... args) {
  jint out = 0;
  invoke(
      className, method, signature,
      [&out](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        out = env->CallStaticIntMethod(c, m, a...);
      },
      args...);
  return out;
}

// The conversions themselves, free of any VM. Ill-formed input becomes U+FFFD; a lone surrogate
// too.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace eng

/*
 * Bridges native code and the Java VM, in two layers. The conversion functions at the top need no
 * VM; toUtf8 and newString wrap them with the JNI calls that copy UTF-16 units in and out. The
 * rest depends on the VM pointer, so setJavaVM must run before getEnv can succeed.
 * getStaticMethodInfo starts from getEnv and hands its caller a class reference to delete, while
 * clearException is meant to run after a Java call, before further JNI work.
 */
#include "jni/Jni.h"

#include <algorithm>
#include <atomic>

#include "base/Log.h"

namespace eng {
namespace {

// Atomic because one thread stores it while others may be reading it in getEnv.
std::atomic<JavaVM*> g_vm{nullptr};

// Detaches, when the thread ends, a thread that getEnv() attached; threads the VM made stay
// attached.
struct Attachment {
  // Stays null on a thread that was already attached, which makes the destructor do nothing there.
  JavaVM* vm = nullptr;
  ~Attachment() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local Attachment t_attachment;

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point no higher than 0x10FFFF that is not a surrogate; both callers ensure it.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // One unit per input byte is the upper bound: even a four-byte sequence yields just two units.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80, and becomes U+FFFD.
    char32_t min = 0;
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    // Stops at the first byte that is not a continuation, leaving it to be decoded on its own. E2
    // 82 41 thus gives one U+FFFD followed by 'A'.
    for (; j < in.size() && j <= i + static_cast<size_t>(extra); ++j) {
      const auto b = static_cast<unsigned char>(in[j]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    const bool complete = j == i + 1 + static_cast<size_t>(extra);
    if (!complete || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += kReplacement;
      // A complete but invalid sequence is skipped whole; a cut one resumes at the byte that broke
      // it. Either way i advances, so the loop ends.
      i = complete ? j : std::max(j, i + 1);
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the 20-bit remainder into two halves of ten bits. U+1F600 leaves 0xF600, giving
      // D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i = j;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t u = in[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
      // Skips the low half, which would otherwise be read again as a lone surrogate.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

void Jni::setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* Jni::getJavaVM() { return g_vm; }

JNIEnv* Jni::getEnv() {
  JavaVM* vm = g_vm;
  if (!vm) {
    log("jni: no Java VM");
    return nullptr;
  }
  void* env = nullptr;
  const jint got = vm->GetEnv(&env, JNI_VERSION_1_4);
  if (got == JNI_OK) return static_cast<JNIEnv*>(env);
  if (got != JNI_EDETACHED) {
    log("jni: GetEnv failed (%d)", static_cast<int>(got));
    return nullptr;
  }
  if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) {
    log("jni: cannot attach the thread");
    return nullptr;
  }
  // Recorded only after an attach made here, so a thread attached by other means is not detached
  // by this code.
  t_attachment.vm = vm;
  return static_cast<JNIEnv*>(env);
}

bool Jni::clearException(JNIEnv* env) {
  if (!env || !env->ExceptionCheck()) return false;
  LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
  // Must precede the lookups below: JNI forbids most calls while an exception is pending.
  env->ExceptionClear();
  // Described through the log rather than ExceptionDescribe, which writes to stderr directly.
  std::string text = "(no description)";
  LocalRef<jclass> throwable(env, env->FindClass("java/lang/Throwable"));
  const jmethodID toString =
      throwable.get() ? env->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;")
                      : nullptr;
  if (toString) {
    LocalRef<jobject> description(env, env->CallObjectMethod(thrown.get(), toString));
    if (!env->ExceptionCheck()) text = toUtf8(env, static_cast<jstring>(description.get()));
  }
  // Finding or running toString can itself throw; this second clear keeps the promise that nothing
  // is pending on return.
  env->ExceptionClear();
  log("jni: exception cleared: %s", text.c_str());
  return true;
}

bool Jni::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                              const char* signature) {
  // Emptied first, so each failure path leaves null fields rather than those of an earlier lookup.
  info = {};
  JNIEnv* env = getEnv();
  if (!env) return false;
  jclass cls = env->FindClass(className);
  if (!cls) {
    env->ExceptionClear();
    log("jni: class %s not found", className);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
  if (!method) {
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    log("jni: static method %s.%s%s not found", className, methodName, signature);
    return false;
  }
  info = {env, cls, method};
  return true;
}

// GetStringRegion copies the units into a buffer of our own, so there are no pinned characters to
// release.
std::string Jni::toUtf8(JNIEnv* env, jstring s) {
  if (!env || !s) return {};
  const jsize length = env->GetStringLength(s);
  std::u16string units(static_cast<size_t>(length), u'\0');
  static_assert(sizeof(jchar) == sizeof(char16_t));
  env->GetStringRegion(s, 0, length, reinterpret_cast<jchar*>(units.data()));
  return utf16ToUtf8(units);
}

// Passes an explicit length, so an embedded NUL does not end the string. The result is null when
// the VM cannot allocate it.
jstring Jni::newString(JNIEnv* env, std::string_view utf8) {
  if (!env) return nullptr;
  const std::u16string units = utf8ToUtf16(utf8);
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

// Null entries occur because keep() also records a string that newString failed to make.
Jni::ArgHolder::~ArgHolder() {
  for (jobject o : locals_) {
    if (o) env_->DeleteLocalRef(o);
  }
}

}  // namespace eng

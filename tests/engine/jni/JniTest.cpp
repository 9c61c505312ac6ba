// The Java support against a real JVM created in this process: strings through UTF-16 with an emoji
// and NUL, a native of the test library called from Java, static Java methods called from C++, and
// lookups and exceptions that fail cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "Harness.h"
#include "TestJvm.h"
#include "jni/Jni.h"

namespace eng::test {
namespace {

// These tests pass text and numbers between C++ and Java through the Jni helpers and compare what
// each side saw. The conversion table needs no JVM; the others take env and the captured log from
// the JvmTest fixture. Calls name a class, a method and a signature, and go through a lookup that
// can fail. The log is part of the contract: successful string crossings leave it empty, and a
// failed call leaves one line and no pending exception.
constexpr const char* kClass = "jnitest/RoundTrip";
const std::string kEmoji = "\xF0\x9F\x8E\xB0";  // U+1F3B0, outside the basic plane
// The explicit length keeps the NUL, at which a plain C string would end. The result is 4 + 1 + 1
// = 6 bytes of UTF-8 but 2 + 1 + 1 = 4 UTF-16 units.
const std::string kEmojiNul = kEmoji + std::string("\0x", 2);

using JniTest = JvmTest;

TEST(Utf16, ConvertsWellFormedTextBothWaysAndReplacesIllFormedInput) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case wellFormed[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {kEmoji, u"\xD83C\xDFB0"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : wellFormed) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  // Modified UTF-8 (NUL as C0 80, the emoji as two encoded surrogates) is not UTF-8.
  EXPECT_EQ(utf8ToUtf16("\xC0\x80"), u"\xFFFD");
  // Each three-byte encoded surrogate gives one replacement character, not one for each byte.
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\xBC\xED\xBE\xB0"), u"\xFFFD\xFFFD");
  EXPECT_EQ(utf8ToUtf16("x\xF0\x9F"), u"x\xFFFD");  // cut short
  // Decoding resumes right after the bad byte, so the y survives.
  EXPECT_EQ(utf8ToUtf16("\xFFy"), u"\xFFFDy");
  EXPECT_EQ(utf16ToUtf8(u"\xD83Cz"), "\xEF\xBF\xBDz");  // lone surrogate
}

TEST_F(JniTest, StringsCrossAsUtf16) {
  struct Case {
    std::string text;
    std::string units;  // as Java sees them
  };
  const Case cases[] = {
      {"", ""},
      {"ab", "0061 0062"},
      {"\xC3\xA9", "00e9"},
      {kEmoji, "d83c dfb0"},
      {kEmojiNul, "d83c dfb0 0000 0078"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Jni::callStaticString(kClass, "codeUnits", "(Ljava/lang/String;)Ljava/lang/String;",
                                    c.text),
              c.units);
    // This pair skips the Java method and checks that newString and toUtf8 undo each other,
    // embedded NUL included.
    LocalRef<jstring> j(env, Jni::newString(env, c.text));
    EXPECT_EQ(Jni::toUtf8(env, j.get()), c.text);
  }
  // A null jstring reads as empty text and logs nothing, as the next check shows.
  EXPECT_EQ(Jni::toUtf8(env, nullptr), "");
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(JniTest, JavaCallsANativeOfTheTestLibrary) {
  ASSERT_TRUE(
      Jni::callStaticVoid(kClass, "loadNative", "(Ljava/lang/String;)V", ENG_JNI_TEST_NATIVE));
  // The native counts 6 UTF-8 bytes; modified UTF-8 would have given 9 (C0 80 and two 3-byte
  // halves).
  EXPECT_EQ(Jni::callStaticString(kClass, "echoThroughNative",
                                  "(Ljava/lang/String;)Ljava/lang/String;", kEmojiNul),
            "6:" + kEmojiNul);
  // The "0:" prefix shows that the native really ran, since a failed string call also returns an
  // empty string.
  EXPECT_EQ(Jni::callStaticString(kClass, "echoThroughNative",
                                  "(Ljava/lang/String;)Ljava/lang/String;", std::string()),
            "0:");
}

TEST_F(JniTest, StaticMethodsTakeTextAndNumbersAndReturnResults) {
  EXPECT_EQ(Jni::callStaticString(kClass, "join",
                                  "(Ljava/lang/String;ILjava/lang/String;)Ljava/lang/String;",
                                  "\xC3\xA9", 42, kEmoji),
            "\xC3\xA9|42|" + kEmoji);
  EXPECT_TRUE(Jni::callStaticVoid(kClass, "record", "(Ljava/lang/String;)V", kEmojiNul));
  // The text crosses twice here, into Java by one call and back by another, so a loss in either
  // direction would show.
  EXPECT_EQ(Jni::callStaticString(kClass, "lastRecorded", "()Ljava/lang/String;"), kEmojiNul);
  // Java's length counts UTF-16 units, so the single emoji is 2.
  EXPECT_EQ(Jni::callStaticInt(kClass, "length", "(Ljava/lang/String;)I", kEmoji), 2);

  JniMethodInfo info;
  ASSERT_TRUE(Jni::getStaticMethodInfo(info, kClass, "length", "(Ljava/lang/String;)I"));
  EXPECT_EQ(info.env, env);
  // A successful lookup leaves the caller owning a local reference to the class, which has to be
  // deleted with the env of the same thread.
  env->DeleteLocalRef(info.classID);
}

TEST_F(JniTest, MissingClassesMethodsAndThrownExceptionsFailCleanly) {
  struct Case {
    const char* cls;
    const char* method;
    const char* signature;
    const char* logged;
  };
  const Case cases[] = {
      {kClass, "noSuchMethod", "()V",
       "jni: static method jnitest/RoundTrip.noSuchMethod()V not found"},
      {kClass, "length", "(I)I", "jni: static method jnitest/RoundTrip.length(I)I not found"},
      {"jnitest/NoSuchClass", "length", "()V", "jni: class jnitest/NoSuchClass not found"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, because the log is compared as a whole below.
    logs->clear();
    JniMethodInfo info;
    EXPECT_FALSE(Jni::getStaticMethodInfo(info, c.cls, c.method, c.signature));
    EXPECT_EQ(info.classID, nullptr);
    // A failed JNI lookup raises a Java exception. It has to be cleared before returning, since
    // most JNI calls are not allowed while one is pending.
    EXPECT_FALSE(env->ExceptionCheck()) << c.method;
    EXPECT_EQ(logs->lines(), std::vector<std::string>{c.logged});
  }
  logs->clear();
  EXPECT_EQ(Jni::callStaticString(kClass, "missing", "()Ljava/lang/String;"), "");
  EXPECT_EQ(logs->lines().size(), 1u);

  logs->clear();
  // The lookup succeeds here and the Java method itself throws, so the failure is reported through
  // the return value and the log.
  EXPECT_FALSE(Jni::callStaticVoid(kClass, "fail", "()V"));
  EXPECT_FALSE(env->ExceptionCheck());
  ASSERT_EQ(logs->lines().size(), 1u);
  EXPECT_NE(logs->lines()[0].find("java.lang.IllegalStateException: asked to fail"),
            std::string::npos)
      << logs->lines()[0];
  // The VM is still usable afterwards.
  EXPECT_EQ(Jni::callStaticInt(kClass, "length", "(Ljava/lang/String;)I", std::string("abc")), 3);
}

TEST_F(JniTest, ANativeThreadIsAttachedOnFirstUse) {
  JNIEnv* other = nullptr;
  int length = -1;
  std::thread worker([&] {
    other = Jni::getEnv();
    length = Jni::callStaticInt(kClass, "length", "(Ljava/lang/String;)I", kEmojiNul);
  });
  // The join comes before the reads of other and length, so the two threads do not race on them.
  worker.join();
  EXPECT_NE(other, nullptr);
  // A JNIEnv belongs to one thread. The worker's pointer is just compared here, as it must not be
  // used from this thread.
  EXPECT_NE(other, env);
  EXPECT_EQ(length, 4);
}

}  // namespace
}  // namespace eng::test

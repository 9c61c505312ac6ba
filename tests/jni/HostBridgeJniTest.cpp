// The Java host seam under a real JVM created in this process: the host calls reach the test host's
// static methods by name and signature with their exact arguments, the natives of a library that
// the host loads are found by their names and reach the callbacks with UTF-8 texts, and a host that
// lacks a method fails cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "HostCallCases.h"
#include "JniHostBridge.h"
#include "TestJvm.h"
#include "foundation/HostCallbacks.h"
#include "jni/Jni.h"
#include "ui/MessageBox.h"

namespace {

using eng::Jni;
using marq::test::HostCall;
using marq::test::kAccents;
using marq::test::kEmoji;

constexpr const char* kHost = JniHostBridge::kHostClass;

// What the test host recorded since the last take.
std::vector<HostCall> takeHostCalls() {
  // All calls come back in one string: 0x1e separates calls and 0x1f separates the fields of a
  // call, the first being the method name. Neither character may occur in an argument.
  const std::string all = Jni::callStaticString(kHost, "takeCalls", "()Ljava/lang/String;");
  std::vector<HostCall> calls;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\x1e', start);
    // The last call needs no separator after it. An empty string never enters the loop and gives
    // no calls.
    if (end == std::string::npos) end = all.size();
    const std::string one = all.substr(start, end - start);
    HostCall call;
    size_t field = 0;
    // The loop ends only after a field with no separator behind it, so each call yields at least
    // its name. "rateUs" alone gives no arguments, while a name followed by a bare 0x1f gives one
    // empty argument, which keeps the two cases apart.
    for (size_t i = 0;; ++i) {
      size_t stop = one.find('\x1f', field);
      std::string part =
          one.substr(field, stop == std::string::npos ? std::string::npos : stop - field);
      if (i == 0)
        call.name = part;
      else
        call.args.push_back(part);
      if (stop == std::string::npos) break;
      field = stop + 1;
    }
    calls.push_back(call);
    start = end + 1;
  }
  return calls;
}

class HostBridgeJniTest : public eng::test::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before Java is called.
    if (HasFatalFailure()) return;
    setHostBridge(std::make_shared<JniHostBridge>());
    // Throws away calls recorded earlier, so that each test compares only its own.
    takeHostCalls();
  }
  // Has the Java host load the library, so the natives are bound by their names as in a real host.
  // Only tests in which Java calls back into C++ need it.
  void loadNatives() {
    ASSERT_TRUE(
        Jni::callStaticVoid(kHost, "loadNative", "(Ljava/lang/String;)V", MARQ_HOST_TEST_NATIVES));
  }
};

TEST_F(HostBridgeJniTest, HostCallsReachTheJavaHostWithTheirExactArguments) {
  for (const auto& c : marq::test::hostCallCases()) {
    c.call();
    // Taking the record after each call means that a missing, repeated or additional host call
    // fails in the case that caused it.
    EXPECT_EQ(takeHostCalls(), std::vector<HostCall>{c.expected});
  }
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(HostBridgeJniTest, StringResultsComeBackAsUtf8AndNullAsEmpty) {
  // Sets the two texts that the Java host will return for the installation id and the app info.
  ASSERT_TRUE(Jni::callStaticVoid(kHost, "script", "(Ljava/lang/String;Ljava/lang/String;)V",
                                  "id-" + kEmoji, "{\"device\":\"" + kAccents + "\"}"));
  EXPECT_EQ(platformDependent_getInstallationId(), "id-" + kEmoji);
  EXPECT_EQ(platformDependent_getAppInfo(), "{\"device\":\"" + kAccents + "\"}");
  // The nulls are typed as jobject so that they are passed as Java references. The null results
  // must arrive as empty strings, and without a log line.
  ASSERT_TRUE(Jni::callStaticVoid(kHost, "script", "(Ljava/lang/String;Ljava/lang/String;)V",
                                  jobject(nullptr), jobject(nullptr)));
  EXPECT_EQ(platformDependent_getInstallationId(), "");
  EXPECT_EQ(platformDependent_getAppInfo(), "");
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"getInstallationId", {}},
                                                    {"getAppInfo", {}},
                                                    {"getInstallationId", {}},
                                                    {"getAppInfo", {}}}));
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(HostBridgeJniTest, AHostWithoutTheMethodFailsCleanly) {
  struct Case {
    const char* hostClass;
    std::string logged;
  };
  // The two cases fail at different steps: the first class exists but lacks the method, the second
  // cannot be found at all. Each is logged with its own text.
  const Case cases[] = {
      {"com/plindarow/marquetto2/EmptyHost",
       "jni: static method com/plindarow/marquetto2/EmptyHost.getAppInfo()Ljava/lang/String; not "
       "found"},
      {"com/plindarow/marquetto2/NoSuchHost",
       "jni: class com/plindarow/marquetto2/NoSuchHost not found"},
  };
  for (const Case& c : cases) {
    JniHostBridge host(c.hostClass);
    logs->clear();
    EXPECT_EQ(host.getAppInfo(), "");
    // A failed JNI lookup leaves a Java exception pending, and most JNI calls are not allowed
    // until it is cleared.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(logs->lines(), std::vector<std::string>{c.logged});
    logs->clear();
    // A call without a result takes the same path: one log line and no pending exception.
    host.sendEmail("a@b.example", "s", "b");
    EXPECT_EQ(logs->lines().size(), 1u);
    EXPECT_FALSE(env->ExceptionCheck());
  }
  // The real host still answers afterwards.
  platformDependent_rateUs();
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"rateUs", {}}}));
}

TEST_F(HostBridgeJniTest, NativesCalledFromJavaReachTheCallbacksAsUtf8) {
  loadNatives();
  marq::test::CallbackProbe probe(scene());
  // Sets up the one placeholder task that the first push id uses up. The late push id at the end
  // then finds none and is logged.
  probe.awaitPushId();
  const char* text = "(Ljava/lang/String;)V";
  const char* two = "(Ljava/lang/String;Ljava/lang/String;)V";
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "pushId", text, "reg-" + kEmoji));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "receive", text, kAccents + kEmoji));
  // A null text from Java is still delivered, as a notification with an empty text.
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "receive", text, jobject(nullptr)));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "products", text, "{\"products\":[\"" + kEmoji + "\"]}"));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "bought", two, "{\"orderId\":\"" + kAccents + "\"}",
                                  "sig" + kEmoji));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "offerInit", "(I)V", -7));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "adFinished", "(I)V", 3));
  // Only the second text reaches the callback; the "x" does not appear in what the probe hears. In
  // the failure call below it is likewise the middle text that arrives.
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "videoFinished", two, "x", "unlock " + kEmoji));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "videoFailed",
                                  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", "x",
                                  "download 12", "y"));
  EXPECT_EQ(probe.heard, (std::vector<std::string>{
                             "push 0 reg-" + kEmoji,
                             "notification [] " + kAccents + kEmoji,
                             "notification [] ",
                             "products {\"products\":[\"" + kEmoji + "\"]}",
                             "bought {\"orderId\":\"" + kAccents + "\"} / sig" + kEmoji,
                             "init -7",
                             "ad done",
                             "video done unlock " + kEmoji,
                             "video failed download 12",
                         }));
  EXPECT_TRUE(logs->lines().empty());

  // A late push id finds no placeholder task.
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "pushId", text, "late"));
  EXPECT_EQ(logs->lines(),
            std::vector<std::string>{
                "CCServerTask missing - platformDependent_pushNotificationCallback"});
}

TEST_F(HostBridgeJniTest, ShowMessageShowsTheTextAsTitleWithAnEmptyMessage) {
  loadNatives();
  // The history outlives a single box, so it is emptied to leave only the two boxes shown here.
  eng::clearMessageBoxHistory();
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "message", "(Ljava/lang/String;)V", std::string()));
  EXPECT_TRUE(Jni::callStaticVoid(kHost, "message", "(Ljava/lang/String;)V", "Bonus " + kEmoji));
  // The first field of a record is the message and the second the title. An empty text still shows
  // a box.
  EXPECT_EQ(eng::messageBoxHistory(),
            (std::vector<eng::MessageBoxRecord>{{"", ""}, {"", "Bonus " + kEmoji}}));
}

}  // namespace

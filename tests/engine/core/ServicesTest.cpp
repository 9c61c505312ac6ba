/*
 * Checks the shared engine services through their public calls: notification posts, key-value
 * settings kept in a text file, file lookup along search paths, and a clock and random source that
 * tests can fix. The services are reached as shared instances or static calls, so a test changes
 * state that other code in the process sees too. Observers write into a journal vector, so one
 * comparison covers who heard a post, in what order and how often. Store tests change values,
 * reload from the backing file and read again, which tells what is on disk from what is only in
 * memory.
 */
#include <filesystem>
#include <fstream>

#include "Harness.h"

namespace eng::test {
namespace {

using Notifications = EngineTest;

// An observer that records what it hears as "name:text". It does not own the journal, so the
// vector must outlive it.
class Listener : public Node {
 public:
  // The result is autoreleased: a test that needs it beyond the current frame must hold a
  // reference, as the RefPtrs below do.
  static Listener* make(std::vector<std::string>* j, std::string name) {
    auto* l = new Listener();
    l->j = j;
    l->name = std::move(name);
    return autoreleased(l);
  }
  void heard(Ref* object) {
    j->push_back(name + ":" + notifyText(object));
    // Runs after the entry is written, so a hook that posts or removes observers finds this
    // delivery already recorded.
    if (onHear) onHear();
  }
  std::vector<std::string>* j = nullptr;
  std::string name;
  std::function<void()> onHear;
};

TEST_F(Notifications, DeliveryIsSynchronousInRegistrationOrderWithTextPayload) {
  std::vector<std::string> j;
  auto* nc = NotificationCenter::shared();
  RefPtr<Listener> a(Listener::make(&j, "a")), b(Listener::make(&j, "b"));
  // b is registered before a, so the expected order cannot come from names or from the order of
  // creation.
  nc->addObserver(b.get(), notifySelector(&Listener::heard), "critical_error");
  nc->addObserver(a.get(), notifySelector(&Listener::heard), "critical_error");
  nc->addObserver(a.get(), notifySelector(&Listener::heard),
                  "critical_error");  // duplicate ignored
  // No frame is stepped between the post and the check, which is what shows the delivery to be
  // synchronous.
  nc->postText("critical_error", "slot.spin|Server data error");
  EXPECT_EQ(j, (std::vector<std::string>{"b:slot.spin|Server data error",
                                         "a:slot.spin|Server data error"}));
  EXPECT_EQ(nc->observerCount("critical_error"), 2u);
}

TEST_F(Notifications, ObserverRemovedDuringAPostHearsNothingMoreAndOneAddedWaits) {
  std::vector<std::string> j;
  auto* nc = NotificationCenter::shared();
  RefPtr<Listener> a(Listener::make(&j, "a")), b(Listener::make(&j, "b")),
      c(Listener::make(&j, "c"));
  a->onHear = [&] {
    // b stands after a in the list, so it would still hear this same post if removal waited for
    // the end.
    nc->removeAllObservers(b.get());
    nc->addObserver(c.get(), notifySelector(&Listener::heard), "n");
    nc->postText("other", "nested");  // posting from inside an observer is fine
  };
  nc->addObserver(a.get(), notifySelector(&Listener::heard), "n");
  nc->addObserver(b.get(), notifySelector(&Listener::heard), "n");
  nc->postText("n", "1");
  EXPECT_EQ(j, (std::vector<std::string>{"a:1"}));
  // Cleared so that the second post does not repeat the removal and the addition.
  a->onHear = nullptr;
  nc->postText("n", "2");
  EXPECT_EQ(j, (std::vector<std::string>{"a:1", "a:2", "c:2"}));
}

TEST_F(Notifications, ObjectFilterAndIntPayloadAndDeadObserversAreSkipped) {
  auto* nc = NotificationCenter::shared();
  RefPtr<Node> sender(Node::create()), other(Node::create());
  int filtered = 0;
  int64_t value = 0;
  RefPtr<Node> host(Node::create());
  // Registered with a sender: the post from `other` must be passed over and only the one from
  // `sender` counted.
  nc->addObserver(
      host.get(), [&](Ref*) { ++filtered; }, "column_settled", sender.get());
  nc->addObserver(
      host.get(), [&](Ref* o) { value = notifyInt(o); }, "ssa_offer_init");
  nc->post("column_settled", other.get());
  nc->post("column_settled", sender.get());
  nc->postInt("ssa_offer_init", 42);
  EXPECT_EQ(filtered, 1);
  EXPECT_EQ(value, 42);
  {
    std::vector<std::string> j;
    // Held only weakly, so stepping a frame frees it. Its expiry also shows that registering does
    // not keep an observer alive.
    WeakRef<Listener> gone(Listener::make(&j, "gone"));
    nc->addObserver(gone.lock(), notifySelector(&Listener::heard), "n");
    h().stepFrame();  // the listener dies without removing itself
    ASSERT_TRUE(gone.expired());
    nc->postText("n", "x");
    EXPECT_TRUE(j.empty());
    // The dead entry must not be counted either.
    EXPECT_EQ(nc->observerCount("n"), 0u);
  }
}

using Store = EngineTest;

TEST_F(Store, ValuesOfEveryKindPersistAcrossInstancesWithDefaults) {
  auto* kv = KeyValueStore::shared();
  // The key is not stored yet, so the caller's default comes back.
  EXPECT_TRUE(kv->getBool("sound", true));
  kv->setBool("sound", false);
  kv->setInt("level", -12);
  kv->setFloat("f", 0.25f);
  // A third has no finite binary or decimal form, so this catches a text form that drops digits.
  kv->setDouble("d", 1.0 / 3);
  // In the file a tab parts key from value and a newline ends the entry, so both must be escaped
  // to survive the reload.
  kv->setString("name", "tab\there\nnewline \\ ünïcode");
  kv->reload();  // as a new process would
  EXPECT_FALSE(kv->getBool("sound", true));
  EXPECT_EQ(kv->getInt("level"), -12);
  EXPECT_FLOAT_EQ(kv->getFloat("f"), 0.25f);
  EXPECT_DOUBLE_EQ(kv->getDouble("d"), 1.0 / 3);
  EXPECT_EQ(kv->getString("name"), "tab\there\nnewline \\ ünïcode");
  EXPECT_EQ(kv->getString("missing", "def"), "def");
  EXPECT_EQ(kv->backingFile(), h().writableDir() + "settings.kv");
  EXPECT_FALSE(std::filesystem::exists(kv->backingFile() + ".tmp"));
}

// Reads raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is closed on return, so the text is on disk before the caller reloads.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST_F(Store, CorruptFileIsLoggedAndReadAsEmpty) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"no header", "garbage\x01\x02"},
      // One bad line spoils the whole file: the good line before it is not kept either.
      {"a good line, then a bad one", "marquetto-store 1\ncoins\t5\nno tab here\n"},
  };
  auto* kv = KeyValueStore::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs->clear();
    // Puts 5 in memory first. Getting -1 after the reload then proves that the old value was
    // dropped along with the bad file.
    kv->setInt("coins", 5);
    writeFile(kv->backingFile(), c.file);
    kv->reload();
    EXPECT_EQ(kv->getInt("coins", -1), -1);
    EXPECT_TRUE(logs->contains("corrupt"));
    kv->setInt("coins", 6);  // and it recovers by writing a whole new file
    kv->reload();
    EXPECT_EQ(kv->getInt("coins"), 6);
  }
}

TEST_F(Store, VolatileKeysNeverReachTheFile) {
  auto* kv = KeyValueStore::shared();
  kv->markVolatile("token");
  kv->setString("token", "secret-session");
  kv->setString("installation", "abc");
  EXPECT_EQ(kv->getString("token"), "secret-session");
  std::ifstream in(kv->backingFile());
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find("secret-session"), std::string::npos);
  // The control: the ordinary key is in the file, so the token's absence is not just a write that
  // has yet to happen.
  EXPECT_NE(file.find("abc"), std::string::npos);
}

TEST_F(Store, AVolatileValueLeftOnDiskByAnOlderBuildIsDropped) {
  // Marking must work in both orders: with the old value already loaded, and before the file has
  // been read.
  for (bool readFirst : {true, false}) {
    SCOPED_TRACE(readFirst ? "marked after the file was read" : "marked before any read");
    auto* kv = KeyValueStore::shared();
    // Each round starts without loaded values, so the planted file is what gets read.
    kv->resetForTests();
    writeFile(kv->backingFile(), "marquetto-store 1\ntoken\told\ninstallation\tabc\n");
    if (readFirst) {
      EXPECT_EQ(kv->getString("installation"), "abc");
    }
    kv->markVolatile("token");
    EXPECT_EQ(kv->getString("token"), "");
    kv->reload();
    EXPECT_EQ(kv->getString("token"), "");
    EXPECT_EQ(kv->getString("installation"), "abc");
    // The old value must be gone from the file itself, not merely hidden from readers.
    EXPECT_EQ(readFile(kv->backingFile()).find("old"), std::string::npos);
  }
}

using Files = EngineTest;

TEST_F(Files, WritablePathEndsInASlashAndSearchPathsResolveInOrder) {
  auto* fu = FileUtils::shared();
  EXPECT_EQ(fu->getWritablePath().back(), '/');
  const std::string root = h().writableDir() + "res/";
  std::filesystem::create_directories(root + "high");
  std::filesystem::create_directories(root + "low");
  // Each temporary stream closes at the end of its statement, so the files are complete before any
  // lookup.
  std::ofstream(root + "high/a.png") << "A";
  std::ofstream(root + "low/a.png") << "B";
  std::ofstream(root + "b.png") << "root";
  fu->setResourceRoot(root);
  fu->setSearchPaths({"low", "high"});
  fu->setSearchPaths({"high"});  // replaces the list
  EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"high/"}));
  // a.png is in both folders; "high" answers because the list naming "low" first was replaced.
  EXPECT_EQ(fu->fullPathForFilename("a.png"), root + "high/a.png");
  // b.png is not in high/, so the lookup falls back to the resource root.
  EXPECT_EQ(fu->fullPathForFilename("b.png"), root + "b.png");
  EXPECT_EQ(fu->fullPathForFilename("/abs/x.png"), "/abs/x.png");
  EXPECT_TRUE(fu->isFileExist("a.png"));
  EXPECT_FALSE(fu->isFileExist("none.png"));
  EXPECT_EQ(fu->getStringFromFile("a.png"), "A");
  EXPECT_TRUE(fu->getFileData("none.png").empty());
  EXPECT_TRUE(logs->contains("none.png"));
}

TEST(DeviceSeams, ClockAndRandomAreFixableForTests) {
  DeviceClock::setForTests(1700000000);
  EXPECT_EQ(DeviceClock::now(), 1700000000);
  DeviceClock::advanceForTests(60);
  EXPECT_EQ(DeviceClock::now(), 1700000060);
  DeviceClock::setForTests(0);
  CoreRandom::seed(7);
  const int a = CoreRandom::next(), b = CoreRandom::next();
  // The same seed must replay the same sequence from its start.
  CoreRandom::seed(7);
  EXPECT_EQ(CoreRandom::next(), a);
  EXPECT_EQ(CoreRandom::next(), b);
  EXPECT_GE(a, 0);
  EXPECT_LE(a, RAND_MAX);
  EngineClock::setVirtual(true);
  blockingSleep(0);  // no hook outside the harness: a real (zero) sleep
  EngineClock::setVirtual(false);
}

// Under the harness a blocking sleep moves virtual time by the full amount, so code that sleeps
// can be tested by the clock.
TEST_F(Files, BlockingSleepAdvancesTheVirtualClockInTests) {
  const double before = EngineClock::now();
  blockingSleep(2.5);
  EXPECT_DOUBLE_EQ(EngineClock::now() - before, 2.5);
}

}  // namespace
}  // namespace eng::test

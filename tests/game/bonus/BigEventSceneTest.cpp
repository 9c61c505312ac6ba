// The treasure event against the in-process local game server: an event spin of room 7 scripted
// on the server, stored as the slot scene stores it, and the registry's event scene pushed over the
// harness scene. Registration, info, pick and result go to the server for real; the countdowns
// run on the harness clock from the seconds the server's replies give, and each frame first waits
// for the transfers in flight, so a reply is handled in the frame after its request.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "ServerFixture.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/BigEvent1Scene.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

using eng::test::findByTag;

constexpr float kFrame = eng::test::Harness::kFrame;

class BigEventTest : public BonusServerTest {
 protected:
  void SetUp() override {
    BonusServerTest::SetUp();
    BigEvent1Scene::registerTickCount = 0;
    eng::CoreRandom::seed(7);
  }
  // No transfer is left running into the next test's reset.
  void TearDown() override {
    eng::HttpClient::shared()->waitIdle();
    h().stepFrames(2);
    BonusServerTest::TearDown();
  }

  // An event spin of room 7 playing `scenario`, registered as the slot scene registers it, and the
  // event pushed. Unless given: registration closes at once, five keys, 30 players, 3 s to pick.
  BigEvent1Scene* open(const char* scenario, Json::Value params = Json::Value(Json::objectValue)) {
    const std::pair<const char*, int> defaults[] = {
        {"registerSeconds", 0}, {"pickSeconds", 3}, {"nChoice", 5}, {"nPlayer", 30}};
    for (const auto& [key, value] : defaults)
      if (!params.isMember(key)) params[key] = value;
    server->script("P1", "slot.spin", 7, scenario, params);
    // A ticker cursor of its own, so no spin reads as the resend of the one before.
    const marq::server::test::Reply spin =
        server->spin(7, token, 10, 25, "", "", "", std::to_string(++spins));
    EXPECT_TRUE(spin.ok()) << spin.body;
    EXPECT_TRUE(event()->setBigEventInfo(spin.r()["bigEvent"],
                                         std::atoll(spin.json["timestamp"].asString().c_str())));
    return push<BigEvent1Scene>(scene_names::kBigEvent1Scene);
  }
  static BigEventManager* event() { return BigEventManager::sharedBigEventManager(); }
  static double now() { return eng::EngineClock::now(); }

  void frame() {
    eng::HttpClient::shared()->waitIdle();
    h().stepFrame();
  }
  bool until(const std::function<bool()>& done, float seconds) {
    for (float t = 0; !done(); t += kFrame) {
      if (t > seconds) return false;
      frame();
    }
    return true;
  }
  bool pickOpen(BigEvent1Scene* s) {
    return until([s] { return s->eventState == BigEvent1Scene::kPickOpen; }, 5);
  }
  void fault(const char* task, const char* kind, int count = 1) {
    Json::Value body;
    body["task"] = task;
    body["kind"] = kind;
    body["count"] = count;
    body["seconds"] = 1;
    server->control("fault", body);
  }
  // How many transfers of `task` the client saw fail.
  int failures(const std::string& task) const {
    int n = 0;
    for (const std::string& line : logs->lines())
      n += line.find(task + " - Server Connection Problem") != std::string::npos ||
           line.find(task + " - Error loading URL") != std::string::npos;
    return n;
  }
  // The event's end: back on the harness scene with ("bigevent", 0).
  void expectEnded() {
    EXPECT_TRUE(backHome());
    EXPECT_EQ(account->nextAction, "bigevent");
    EXPECT_EQ(account->nextActionValue, 0);
  }
  int plays(const std::string& file) const {
    int n = 0;
    for (const eng::AudioCall& call : audio->calls())
      n += call.file == file && call.op == "playEffect";
    return n;
  }
  static std::string text(eng::Node* layer, int tag) {
    auto* label = dynamic_cast<eng::BitmapFontLabel*>(layer ? layer->getChildByTag(tag) : nullptr);
    return label ? label->getString() : "";
  }
  // Whether the result screen is up, and whether it is the win screen.
  static bool resultShown(BigEvent1Scene* s) {
    eng::Node* layer = s->eventLayer();
    return layer && layer->getChildByTag(BigEvent1Scene::kResultPictureTag);
  }
  eng::Node* popupButton(int tag) {
    return findByTag(eng::Director::shared()->getRunningScene(), tag);
  }
  int spins = 0;
};

// ---------------------------------------------------------------------------------------------
// Countdowns

TEST_F(BigEventTest, RegisterCountdownTicksBySecondsWithItsBellsThenTheInfoOpensThePick) {
  struct Case {
    int seconds;
    int bells;  // including the one rung when the screen is built
  };
  for (const Case c : {Case{9, 3}, Case{11, 4}}) {
    SCOPED_TRACE(c.seconds);
    audio->clearCalls();
    BigEvent1Scene::registerTickCount = 0;
    Json::Value params;
    params["registerSeconds"] = c.seconds;
    BigEvent1Scene* s = open("event.no-pick", params);
    ASSERT_TRUE(s);
    eng::Node* reg = s->getChildByTag(BigEvent1Scene::kRegisterLayerTag);
    ASSERT_TRUE(reg);
    EXPECT_EQ(text(reg, BigEvent1Scene::kRegisterLabelTag),
              "0:" + std::string(c.seconds < 10 ? "0" : "") + std::to_string(c.seconds));
    std::vector<std::string> shown;
    double zeroAt = 0;
    ASSERT_TRUE(until(
        [&] {
          eng::Node* layer = s->getChildByTag(BigEvent1Scene::kRegisterLayerTag);
          if (!layer) return true;
          const std::string t = text(layer, BigEvent1Scene::kRegisterLabelTag);
          if (shown.empty() || shown.back() != t) {
            shown.push_back(t);
            if (t == "0:00") zeroAt = now();
          }
          return false;
        },
        c.seconds + 5));
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.seconds + 1));
    EXPECT_EQ(shown.back(), "0:00");
    EXPECT_EQ(plays("sfx/bell.mp3"), c.bells);
    // One more tick, the random pause of 0.5 to 1.5 s, the info reply and the pick screen's own
    // 0.5 s pause.
    EXPECT_GE(now() - zeroAt, 1 + 0.5 + 0.5);
    EXPECT_LE(now() - zeroAt, 1 + 1.5 + 0.5 + 3 * kFrame);
    EXPECT_EQ(s->eventState, BigEvent1Scene::kPickOpen);
    EXPECT_EQ(BigEvent1Scene::registerTickCount, 0);
    ASSERT_TRUE(until([&] { return backHome(); }, 90));
    expectEnded();
  }
}

TEST_F(BigEventTest, PickScreenShowsTheKeysAndCountsThePickTimeDown) {
  BigEvent1Scene* s = open("event.no-pick");
  ASSERT_TRUE(s);
  // The registration had closed already: the info was asked for inside the entry.
  ASSERT_TRUE(pickOpen(s));
  eng::Node* layer = s->eventLayer();
  ASSERT_TRUE(layer);
  const int left = event()->pickTimeLeft;
  EXPECT_EQ(left, 3);
  EXPECT_EQ(text(layer, BigEvent1Scene::kPickLabelTag), "Time Left 0:03");
  const eng::Point places[] = {{830, 172}, {830, 295}, {830, 418}, {1130, 244}, {1130, 358}};
  for (int n = 1; n <= 5; ++n) {
    eng::MenuItem* key = s->keyNode(n);
    ASSERT_TRUE(key) << n;
    EXPECT_EQ(key->getPosition(), places[n - 1]);
  }
  EXPECT_FALSE(s->keyNode(6));
  EXPECT_TRUE(played("sfx/exciting.mp3"));
  EXPECT_TRUE(played("sfx/pickakey.mp3"));
  std::vector<std::string> shown{text(layer, BigEvent1Scene::kPickLabelTag)};
  ASSERT_TRUE(until(
      [&] {
        const std::string t = text(s->eventLayer(), BigEvent1Scene::kPickLabelTag);
        if (t != shown.back()) shown.push_back(t);
        return s->eventState != BigEvent1Scene::kPickOpen;
      },
      6));
  EXPECT_EQ(shown, (std::vector<std::string>{"Time Left 0:03", "Time left 0:02", "Time left 0:01",
                                             "Time left 0:00"}));
  // A key touched after the countdown is ignored, without a sound.
  h().tapNode(s->keyNode(2));
  EXPECT_EQ(event()->myPick, 0);
  EXPECT_FALSE(played("sfx/click.mp3"));
}

// ---------------------------------------------------------------------------------------------
// Pick, key tries and the win

TEST_F(BigEventTest, AWinningPickIsMarkedTriedLastCountedUpAndPaid) {
  Json::Value params;
  params["answer"] = "2";
  params["answerSeq"] = "4132";
  BigEvent1Scene* s = open("event.win", params);
  ASSERT_TRUE(s);
  ASSERT_TRUE(pickOpen(s));
  h().tapNode(s->keyNode(2));
  EXPECT_EQ(event()->myPick, 2);
  EXPECT_EQ(plays("sfx/click.mp3"), 1);
  ASSERT_TRUE(until([&] { return s->keyNode(2)->getChildByTag(BigEvent1Scene::kMarkerTag); }, 1));
  // The pick cannot change: a second key is ignored.
  h().tapNode(s->keyNode(4));
  EXPECT_EQ(event()->myPick, 2);
  EXPECT_EQ(plays("sfx/click.mp3"), 1);
  EXPECT_FALSE(s->keyNode(4)->getChildByTag(BigEvent1Scene::kMarkerTag));

  // Keys 4, 1, 3 and 2 are tried 5 s apart; the chest opens 3.4 s after the last try began.
  std::vector<double> tries;
  ASSERT_TRUE(until(
      [&] {
        while (static_cast<int>(tries.size()) < s->keysTried) tries.push_back(now());
        return s->eventState == BigEvent1Scene::kPoolCounting;
      },
      40));
  ASSERT_EQ(tries.size(), 4u);
  for (size_t i = 1; i < tries.size(); ++i) EXPECT_NEAR(tries[i] - tries[i - 1], 5, 2 * kFrame);
  EXPECT_NEAR(now() - tries.back(), 3.4, 2 * kFrame);
  EXPECT_EQ(s->answerIndex, 3);
  EXPECT_EQ(plays("sfx/chest_unlock.mp3"), 4);
  EXPECT_EQ(s->countStep, 10);  // a pool of 10 x 30 x 2

  // The pool counts by 10 a frame, the winners with the same step.
  int frames = 0;
  ASSERT_TRUE(until(
      [&] {
        ++frames;
        return s->eventState != BigEvent1Scene::kPoolCounting;
      },
      5));
  EXPECT_NEAR(frames, 61, 1);
  EXPECT_EQ(s->shownPool, 600);
  ASSERT_TRUE(until([&] { return s->shownWinners == event()->nWinner && resultShown(s); }, 10));
  EXPECT_TRUE(s->showsWin());
  eng::Node* result = s->eventLayer();
  std::vector<std::string> texts;
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(result))
    texts.push_back(label->getString());
  EXPECT_EQ(texts,
            (std::vector<std::string>{std::to_string(event()->winPay), "X 10", event()->totalWin}));
  EXPECT_EQ(std::atoi(event()->totalWin.c_str()), event()->winPay * 10);
  EXPECT_TRUE(played("sfx/bonus_result.mp3"));
  const double shownAt = now();
  ASSERT_TRUE(until([&] { return backHome(); }, 8));
  EXPECT_NEAR(now() - shownAt, 6, 2 * kFrame);
  expectEnded();
  expectServerBalance();
}

// ---------------------------------------------------------------------------------------------
// Lost events

TEST_F(BigEventTest, NoPickAWrongPickAndARejectedPickAllEndOnTheLoseScreen) {
  struct Case {
    const char* what;
    const char* scenario;
    int pick;  // 0: none
    const char* answer;
    bool rejectPick;  // the server refuses the pick
  };
  const Case cases[] = {
      {"no pick", "event.no-pick", 0, "1", false},
      {"wrong pick", "event.lose", 1, nullptr, false},
      {"rejected pick", "event.win", 3, "3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value params;
    if (c.answer) params["answer"] = c.answer;
    BigEvent1Scene* s = open(c.scenario, params);
    ASSERT_TRUE(s);
    ASSERT_TRUE(pickOpen(s));
    if (c.rejectPick) fault(BigEvent1Scene::kPickTask, "status0");
    if (c.pick) {
      h().tapNode(s->keyNode(c.pick));
      frame();
      // A refused pick gets no marker.
      EXPECT_EQ(s->keyNode(c.pick)->getChildByTag(BigEvent1Scene::kMarkerTag) != nullptr,
                !c.rejectPick);
    }
    EXPECT_EQ(event()->myPick, c.pick);
    ASSERT_TRUE(until([&] { return resultShown(s); }, 40));
    EXPECT_FALSE(s->showsWin());
    if (c.rejectPick) {
      // The pick was the answer, but the server never took it: no marker, and no win.
      EXPECT_EQ(event()->answer, c.pick);
      EXPECT_EQ(event()->myPick, c.pick);
    }
    EXPECT_EQ(event()->totalWin, "0");
    EXPECT_TRUE(played("sfx/bonus2_better_luck.mp3"));
    const double shownAt = now();
    ASSERT_TRUE(until([&] { return backHome(); }, 4));
    EXPECT_NEAR(now() - shownAt, 2, 2 * kFrame);
    expectEnded();
    expectServerBalance();
  }
}

TEST_F(BigEventTest, AResultTheSceneCannotPlayIsALostEventWithoutKeyTries) {
  struct Case {
    const char* what;
    Json::Value params;
    int removeKey;  // a key whose node is gone before the result
  };
  const auto params = [](std::initializer_list<std::pair<const char*, Json::Value>> values) {
    Json::Value p;
    for (const auto& [k, v] : values) p[k] = v;
    return p;
  };
  const Case cases[] = {
      {"answer of two digits", params({{"rawAnswer", 12}, {"nChoice", 9}}), 0},
      {"answer the sequence does not hold", params({{"answer", "3"}, {"answerSeq", "45"}}), 0},
      {"sequence naming a key not shown", params({{"answer", "3"}, {"answerSeq", "73"}}), 0},
      {"key without its node", params({{"answer", "3"}, {"answerSeq", "213"}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BigEvent1Scene* s = open("event.win", c.params);
    ASSERT_TRUE(s);
    ASSERT_TRUE(pickOpen(s));
    h().tapNode(s->keyNode(3));
    if (c.removeKey) s->keyNode(c.removeKey)->removeFromParent();
    ASSERT_TRUE(until([&] { return resultShown(s); }, 10));
    EXPECT_FALSE(s->showsWin());
    EXPECT_EQ(s->keysTried, 0);
    EXPECT_EQ(plays("sfx/chest_unlock.mp3"), 0);
    ASSERT_TRUE(until([&] { return backHome(); }, 4));
    expectEnded();
    audio->clearCalls();
  }
}

// ---------------------------------------------------------------------------------------------
// Failures of the transfer and of the data

TEST_F(BigEventTest, CutTransfersAndBadRepliesEndTheEventThroughTheirPopups) {
  struct Case {
    const char* what;
    const char* task;
    const char* kind;
    int count;
    int button;  // the popup's way out
  };
  const Case cases[] = {
      {"cut pick, no resend", BigEvent1Scene::kPickTask, "drop", 1, ServerManager::kCancelTag},
      {"cut info, one resend", BigEvent1Scene::kInfoTask, "drop", 2, ServerManager::kCancelTag},
      {"cut result, one resend", BigEvent1Scene::kResultTask, "http500", 2,
       ServerManager::kCancelTag},
      {"info not JSON", BigEvent1Scene::kInfoTask, "garbage", 1, MessagePopup::kBackToLobbyTag},
      {"result refused", BigEvent1Scene::kResultTask, "status0", 1, MessagePopup::kBackToLobbyTag},
      {"pick not JSON", BigEvent1Scene::kPickTask, "garbage", 1, MessagePopup::kBackToLobbyTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fault(c.task, c.kind, c.count);
    const int before = failures(c.task);
    BigEvent1Scene* s = open("event.win");
    ASSERT_TRUE(s);
    eng::RefPtr<BigEvent1Scene> kept(s);  // read after the scene has left
    if (std::string(c.task) != BigEvent1Scene::kInfoTask) {
      ASSERT_TRUE(pickOpen(s));
      h().tapNode(s->keyNode(1));
    }
    ASSERT_TRUE(until([&] { return popupButton(c.button) != nullptr; }, 10));
    // The pick is sent once, info and result once more after a failed transfer.
    if (c.button == ServerManager::kCancelTag) {
      EXPECT_EQ(failures(c.task) - before, c.count);
    }
    // A "critical_error" of another screen's task changes nothing meanwhile.
    eng::NotificationCenter::shared()->postText("critical_error", "slot.spin|Server data error");
    EXPECT_FALSE(s->hasEnded());
    h().tapNode(popupButton(c.button));
    ASSERT_TRUE(until([&] { return backHome(); }, 2));
    expectEnded();
    EXPECT_FALSE(s->showsWin());
  }
}

// Retry on the connection-error popup sends the pick again, and the server counts it.
TEST_F(BigEventTest, RetryAfterACutPickSendsItAgainAndThePickWins) {
  fault(BigEvent1Scene::kPickTask, "drop");
  BigEvent1Scene* s = open("event.win");
  ASSERT_TRUE(s);
  ASSERT_TRUE(pickOpen(s));
  h().tapNode(s->keyNode(4));
  ASSERT_TRUE(until([&] { return popupButton(ServerManager::kRetryTag) != nullptr; }, 1));
  EXPECT_EQ(failures(BigEvent1Scene::kPickTask), 1);
  h().tapNode(popupButton(ServerManager::kRetryTag));
  ASSERT_TRUE(until([&] { return s->keyNode(4)->getChildByTag(BigEvent1Scene::kMarkerTag); }, 1));
  EXPECT_FALSE(popupButton(ServerManager::kRetryTag));
  ASSERT_TRUE(until([&] { return resultShown(s); }, 60));
  EXPECT_EQ(event()->answer, 4);
  EXPECT_TRUE(s->showsWin());
}

// A reply that arrives after the event left calls nothing of it: the scene is gone, and the
// server client drops the reply of a target that no longer exists.
TEST_F(BigEventTest, AReplyAfterTheEventLeftCallsNothing) {
  fault(BigEvent1Scene::kInfoTask, "slow");  // answered 1 s late
  BigEvent1Scene* s = open("event.win");
  ASSERT_TRUE(s);
  eng::WeakRef<BigEvent1Scene> gone(s);
  EXPECT_EQ(eng::HttpClient::shared()->pendingCount(), 1u);
  eng::NotificationCenter::shared()->postText("critical_error", "bigevent1.info|Server data error");
  h().runUntil([&] { return backHome() && !gone.lock(); }, 2);
  EXPECT_TRUE(backHome());
  EXPECT_FALSE(gone.lock());
  expectEnded();
  ASSERT_TRUE(eng::HttpClient::shared()->waitIdle());
  h().stepFrames(2);
  EXPECT_TRUE(logs->contains("bigevent1.info - pTarget gone, reply dropped"));
  EXPECT_TRUE(backHome());
  EXPECT_FALSE(dataErrorBack());
}

}  // namespace

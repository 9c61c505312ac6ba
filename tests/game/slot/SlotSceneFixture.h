// The slot scene's test fixture: a logged-in player on the in-process local game server, the
// twelve machines registered, the lobby stood in for, and the harness clock (1/64 s frames) counted
// with helpers to press buttons, spin and play on until the scene rests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "SlotSession.h"
#include "foundation/SceneRegistry.h"
#include "input/MenuItem.h"
#include "player/AccountManager.h"
#include "player/GameRoomObject.h"
#include "render/BitmapFontLabel.h"
#include "slot/SlotScene.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"
#include "slot/SymManager.h"

namespace slottest {

using eng::test::findByTag;

class SlotSceneTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    session = std::make_unique<slottest::SlotSession>(h(), MARQ_TEST_ASSET_DIR);
    ASSERT_TRUE(session->login());
    account = AccountManager::sharedAccountManager();
    registerSlotScenes();
    SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
    registry->set<>(scene_names::kLobbyScene, [this] {
      ++lobbies;
      return eng::Scene::create();
    });
    observer = eng::Node::create();
    eng::NotificationCenter::shared()->addObserver(
        observer.get(), [this](eng::Ref*) { settledAt.push_back(clock); }, "column_settled");
  }
  void TearDown() override {
    eng::NotificationCenter::shared()->removeAllObservers(observer.get());
    session.reset();
    EngineTest::TearDown();
  }

  SlotScene* open(int room) {
    SlotScene* s = session->open(room);
    EXPECT_TRUE(s) << "room " << room;
    return s;
  }
  // open; room 10, a downloaded room, first plays from its generated pictures.
  SlotScene* openMachine(int room) {
    if (room == 10) {
      GameRoomObject* downloaded = account->getGameRoomInfo(10);
      EXPECT_TRUE(downloaded);
      if (!downloaded) return nullptr;
      downloaded->resType = "int";
      downloaded->applyPathFormats(2);
    }
    return open(room);
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      h().stepFrame();
      clock += eng::test::Harness::kFrame;
    }
  }
  // Frames until `done`, at most `seconds`.
  bool until(const std::function<bool()>& done, float seconds = 30) {
    for (float t = 0; t < seconds; t += eng::test::Harness::kFrame) {
      if (done()) return true;
      step();
    }
    return done();
  }
  void press(SlotScene* s, int tag) {
    auto* item = dynamic_cast<eng::MenuItem*>(findByTag(s, tag));
    ASSERT_TRUE(item) << "no button " << tag;
    s->menuClickCallback(item);
  }
  // Spin, wait for the reply and its handling.
  void spin(SlotScene* s) {
    press(s, SlotScene::kSpinTag);
    session->settle();
    clock += eng::test::Harness::kFrame;
  }
  // Spin and play on until the scene is idle again with the input free.
  void spinToRest(SlotScene* s, float seconds = 40) {
    spin(s);
    EXPECT_TRUE(until([&] { return resting(s); }, seconds)) << eng::test::dumpTree(s);
  }
  static bool resting(SlotScene* s) {
    return (s->spinState == SlotScene::kIdle || s->spinState == SlotScene::kCountDone) &&
           !s->getChildByTag(SlotScene::kInputBlockerTag);
  }
  static std::string winText(SlotScene* s) { return s->winLabel ? s->winLabel->getString() : ""; }
  std::string lastSpinBody() {
    const std::vector<std::string> all = session->bodies("slot.spin");
    return all.empty() ? "" : all.back();
  }
  // A registry stand-in for a scene the slot scene pushes: counts and records its hand-over.
  void standInFor(const char* name, const char* action, int value, int* pushed) {
    SceneRegistry::sharedSceneRegistry()->set<>(name, [=] {
      ++*pushed;
      eng::Scene* scene = eng::Scene::create();
      scene->scheduleOnce(
          [action, value](float) {
            AccountManager::sharedAccountManager()->requestNextAction(action, value);
            eng::Director::shared()->popScene();
          },
          "standIn.pop", 0.5f);
      return scene;
    });
  }

  // What the wild effects of a spin did, watched frame by frame from the reply until the reels are
  // told to stop: when that came and when reels first showed the wild-column effect (seconds after
  // the reply; 0 never), which reels ("01010"), the hidden wild cells as they were revealed (time,
  // height) and the darkest the effects layer got.
  struct WildWatch {
    float stopAt = 0;
    float wildAt = 0;
    std::string wild;
    std::vector<std::pair<float, float>> reveals;
    uint8_t darkest = 0;
  };
  static std::string wildReels(SlotScene* s) {
    std::string out;
    for (int c = 0; c < 5; ++c) {
      SymColumn* reel = s->symManager->reel(c);
      const bool wild = reel && reel->effectLayer &&
                        reel->effectLayer->getChildByTag(SymColumn::kTagWildFire) != nullptr;
      out += wild ? '1' : '0';
    }
    return out;
  }
  bool watchWildEffects(SlotScene* s, WildWatch& out, float seconds = 25) {
    const float replyAt = clock;
    std::vector<Sym*> hidden;
    const bool stopped = until(
        [&] {
          if (out.wildAt == 0 && wildReels(s) != "00000") {
            out.wildAt = clock - replyAt;
            out.wild = wildReels(s);
          }
          if (eng::Node* layer = s->getChildByTag(SlotScene::kWildEffectsTag))
            out.darkest = std::max(out.darkest, layer->getOpacity());
          if (hidden.empty() && clock - replyAt > 3.05f) {
            for (Sym* sym : eng::test::findAllOfType<Sym>(s->symManager)) {
              if (!sym->isVisible() && sym->getZOrder() == SymColumn::kZWild) hidden.push_back(sym);
            }
          }
          for (Sym*& sym : hidden) {
            if (sym && sym->isVisible()) {
              out.reveals.push_back({clock - replyAt, sym->getPosition().y});
              sym = nullptr;
            }
          }
          return s->symManager->isScheduled("SymManager.settle");
        },
        seconds);
    out.stopAt = clock - replyAt;
    return stopped;
  }

  // Wild cells 2, 7 and 12 (rows 0, 1, 2 of reel 2) revealed from the last, the first `first` s
  // after the reply and then one every `every` s.
  static void expectRevealedFromTheLast(const WildWatch& watch, float first, float every) {
    ASSERT_EQ(watch.reveals.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(watch.reveals[i].first, first + every * static_cast<float>(i), 0.05f) << i;
    EXPECT_LT(watch.reveals[0].second, watch.reveals[1].second);
    EXPECT_LT(watch.reveals[1].second, watch.reveals[2].second);
  }

  std::unique_ptr<slottest::SlotSession> session;
  AccountManager* account = nullptr;
  int lobbies = 0;
  float clock = 0;
  std::vector<float> settledAt;
  eng::RefPtr<eng::Node> observer;
};

}  // namespace slottest

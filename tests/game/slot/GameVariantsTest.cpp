// What the twelve machines do of their own, on the harness clock against the local game server: the
// wild animations' times (columns turned wild, reels told to stop) and the order of the thrown
// wild cells, room 6 with a reply it never expects (wild cells only), room 10's jackpot text in its
// transition, and the own pay-table layouts of rooms 2 and 6.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "SlotSceneFixture.h"
#include "foundation/CCLayerEx.h"
#include "foundation/ServerManager.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"
#include "player/PayTableManager.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "slot/SlotScene.h"
#include "slot/Sym.h"
#include "slot/SymColumn.h"
#include "slot/SymManager.h"

namespace {

using slottest::SlotSceneTest;

TEST_F(SlotSceneTest, WildAnimationsTurnTheReelsWildAndStopThemAtTheirTimes) {
  struct Case {
    int room;
    const char* scenario;
    float wildAt;  // seconds after the reply the marked columns turn wild; 0: no columns
    float stopAt;  // seconds after the reply the reels are told to stop
    float revealFirst, revealStep;  // wild cells 12, 7, 2 shown from the last; 0: none
  };
  // The animation starts 3 s after the reply.
  const std::vector<Case> cases = {
      {1, "spin.wild-columns", 3, 6, 0, 0},  {6, "spin.wild-columns", 3, 6, 0, 0},
      {9, "spin.wild-columns", 5, 8, 0, 0},  {10, "spin.wild-columns", 5, 8, 0, 0},
      {11, "spin.wild-columns", 5, 8, 0, 0}, {12, "spin.wild-columns", 5, 8, 0, 0},
      {1, "spin.wild-symbols", 0, 12, 5, 2}, {5, "spin.wild-symbols", 0, 16, 6, 3},
      {7, "spin.wild-symbols", 0, 16, 6, 3}, {8, "spin.wild-symbols", 0, 12, 5, 2},
      {5, "spin.wild-columns", 3, 6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room) + " " + c.scenario);
    SlotScene* s = openMachine(c.room);
    ASSERT_TRUE(s);
    session->script(c.scenario, c.room);
    spin(s);
    ASSERT_TRUE(s->getChildByTag(SlotScene::kWildEffectsTag));
    WildWatch watch;
    ASSERT_TRUE(watchWildEffects(s, watch));
    EXPECT_NEAR(watch.stopAt, c.stopAt, 0.05f);
    EXPECT_FALSE(s->getChildByTag(SlotScene::kWildEffectsTag));
    if (c.wildAt > 0) {
      EXPECT_NEAR(watch.wildAt, c.wildAt, 0.05f);
      EXPECT_EQ(watch.wild, "01010");
    } else {
      EXPECT_EQ(watch.wildAt, 0);
    }
    // The thrown cells each stay hidden until their throw lands.
    if (c.revealFirst > 0) expectRevealedFromTheLast(watch, c.revealFirst, c.revealStep);
    // Rooms 11 and 12 darken the screen until the layer goes; the thrown cells darken it a little.
    if (c.room == 11 || c.room == 12) {
      EXPECT_EQ(watch.darkest, 150);
    } else if (c.revealFirst > 0) {
      EXPECT_EQ(watch.darkest, 80);
    }
    ASSERT_TRUE(until([&] { return resting(s); }));
  }
}

// Room 6 has no wild-symbol animation: a reply naming wild cells (and no column) must not leave its
// reels spinning under the effects layer.
TEST_F(SlotSceneTest, Room6WithWildCellsOnlyStopsItsReelsAtOnce) {
  SlotScene* s = openMachine(6);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->symManager->rows, 4);
  CCServerTask* task = CCServerTask::create();
  task->taskName = "slot.spin";
  task->responseText =
      R"({"status":"1","response":{"balance":"1000","totalWin":"0","spinResult":{)"
      R"("symbols":"1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2","maxInARow":"1,1","payLines":[],)"
      R"("effects":{"wildCol":"00000","wildSym":[2,7],"wildExpandSeq":"-----","speed":"-----"}}}})";
  s->EnableInput(false);
  s->spinState = SlotScene::kSpinning;
  s->symManager->rollStart();
  s->onGetSpinCompleted(200, task);
  ASSERT_TRUE(s->hasWildSymbols);
  const float replyAt = clock;
  ASSERT_TRUE(s->getChildByTag(SlotScene::kWildEffectsTag));
  ASSERT_TRUE(until([&] { return s->symManager->isScheduled("SymManager.settle"); }, 5));
  EXPECT_NEAR(clock - replyAt, 3, 0.05f);
  EXPECT_FALSE(s->getChildByTag(SlotScene::kWildEffectsTag));
  ASSERT_TRUE(until([&] { return resting(s); }, 10)) << eng::test::dumpTree(s);
  EXPECT_EQ(s->symManager->spinning, 0);
  // The machine takes the next spin.
  session->script("spin.lose", 6);
  spinToRest(s);
}

// Room 10's transition shows the bonus session's jackpot exactly as the server sent it; the font
// draws what it has glyphs for and skips the rest.
TEST_F(SlotSceneTest, Room10ShowsTheServersJackpotTextAsItCame) {
  SlotScene* s = openMachine(10);
  ASSERT_TRUE(s);
  struct Case {
    std::string text;
    size_t drawn;  // glyphs laid out
  };
  const std::vector<Case> cases = {
      {"1,234,567", 9},
      {"", 0},
      {std::string("12\x01\x7f", 4) + "\xff\xfe" + "\xe2\x82\xac" + "9", 3},
      {std::string("4\0"
                   "5",
                   3),
       2},
      {std::string(300, '8'), 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    BonusManager::sharedBonusManager()->jackpot = c.text;
    s->bonusPending = true;
    s->showTransitionBonus(0);
    eng::Node* layer = s->getChildByTag(SlotScene::kBonusTransitionTag);
    ASSERT_TRUE(layer);
    std::vector<eng::BitmapFontLabel*> labels;
    for (eng::Node* n : layer->getChildren()) {
      if (auto* l = dynamic_cast<eng::BitmapFontLabel*>(n)) labels.push_back(l);
    }
    ASSERT_EQ(labels.size(), 1u);
    eng::BitmapFontLabel* jackpot = labels[0];
    EXPECT_EQ(jackpot->getString(), c.text);
    EXPECT_EQ(jackpot->getGlyphs().size(), c.drawn);
    EXPECT_EQ(jackpot->getPosition(), (eng::Point{1002, 95}));
    EXPECT_EQ(jackpot->getOpacity(), 0);
    // Hidden for 0.5 s, then fading in with the picture over 1 s.
    step(30);
    EXPECT_EQ(jackpot->getOpacity(), 0);
    step(68);
    EXPECT_EQ(jackpot->getOpacity(), 255);
    s->unschedule("SlotScene.gotoBonus");
    s->removeChildByTag(SlotScene::kBonusTransitionTag);
  }
}

// What a machine's pay-table layout drew: its golden boxes, its symbol blocks and its texts.
struct Laid {
  std::vector<std::pair<eng::Point, eng::Size>> boxes;
  std::vector<std::pair<std::string, eng::Point>> blocks;  // symbol, position
  std::vector<std::string> texts;
};

Laid laidOut(eng::Node* popup) {
  Laid laid;
  for (eng::Node* n : popup->getChildren()) {
    if (auto* box = dynamic_cast<eng::NineSliceSprite*>(n)) {
      if (box->getTexture()->getPath().find("golden_frame.png") != std::string::npos)
        laid.boxes.push_back({box->getPosition(), box->getPreferredSize()});
    } else if (auto* text = dynamic_cast<eng::BitmapFontLabel*>(n)) {
      laid.texts.push_back(text->getString());
    } else if (typeid(*n) == typeid(eng::Node)) {
      std::string symbol = "?";
      for (eng::Node* child : n->getChildren()) {
        auto* picture = dynamic_cast<eng::Sprite*>(child);
        if (!picture || !picture->getTexture()) continue;
        const std::string& path = picture->getTexture()->getPath();
        const size_t at = path.rfind("slot-");
        if (at != std::string::npos) symbol = path.substr(at + 5, path.size() - at - 9);
      }
      if (symbol != "?") laid.blocks.push_back({symbol, n->getPosition()});
    }
  }
  return laid;
}

TEST_F(SlotSceneTest, Rooms2And6LayOutTheirOwnPayTables) {
  using Boxes = std::vector<std::pair<eng::Point, eng::Size>>;
  using Blocks = std::vector<std::pair<std::string, eng::Point>>;
  struct Case {
    int room;
    bool descriptions;  // all four, or none
    Boxes boxes;
    Blocks blocks;
    size_t texts;
  };
  // The rows at the foot: upper symbols from `first` down to "5", lower "4" to "1".
  auto rows = [](char first, float step, float upper, float lower) {
    Blocks out;
    for (char k = first; k >= '5'; --k)
      out.push_back({std::string(1, k), {70 + (first - k) * step, upper}});
    for (char k = '4'; k >= '1'; --k)
      out.push_back({std::string(1, k), {70 + ('4' - k) * step, lower}});
    return out;
  };
  auto join = [](Blocks a, const Blocks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Boxes room2 = {{{50, 574}, {490, 145}},
                       {{50, 429}, {490, 145}},
                       {{550, 574}, {650, 145}},
                       {{550, 429}, {650, 145}},
                       {{50, 25}, {1151, 256}}};
  const Blocks room2Top = {
      {"W", {70, 554}}, {"9", {70, 409}}, {"S", {570, 554}}, {"B", {570, 409}}};
  const std::vector<Case> cases = {
      // Room 2 keeps its four boxes without texts; its columns are 198 apart in a 1151 frame.
      {2, true, room2, join(room2Top, rows('8', 198, 190, 90)), 5},
      {2, false, room2, join(room2Top, rows('8', 198, 220, 120)), 4},
      // Room 6 has no bonus box, drops the wild and scatter boxes without their texts, and spaces
      // its columns 182 apart.
      {6,
       true,
       {{{50, 570}, {330, 250}}, {{400, 570}, {700, 250}}, {{50, 25}, {1050, 285}}},
       join({{"W", {70, 550}}, {"S", {420, 550}}}, rows('9', 182, 210, 100)),
       3},
      {6, false, {{{50, 25}, {1050, 285}}}, rows('9', 182, 240, 130), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room) + (c.descriptions ? " texts" : " no texts"));
    SlotScene* s = openMachine(c.room);
    ASSERT_TRUE(s);
    PayTableManager* table = PayTableManager::sharedPayTableManager();
    int k = 0;
    for (std::string* d : {&table->desc1, &table->desc2, &table->desc3, &table->desc4})
      *d = c.descriptions ? "Description " + std::to_string(++k) : "";
    s->showPayTable();
    eng::Node* popup = s->getChildByTag(SlotScene::kPayTableTag);
    ASSERT_TRUE(popup);
    const Laid laid = laidOut(popup);
    EXPECT_EQ(laid.boxes, c.boxes);
    EXPECT_EQ(laid.blocks, c.blocks);
    EXPECT_EQ(laid.texts.size(), c.texts);
  }
}

}  // namespace

namespace {

// Pictures missing from a room's files leave gaps in its animations, never their times: the reels
// stop and the bonus game comes when they would with every picture there.
TEST_F(SlotSceneTest, MissingRoomPicturesLeaveTheAnimationsTimesAsTheyAre) {
  float pushedAt = -1;
  for (const char* name : {scene_names::kBonus2Scene, scene_names::kBonus4PickScene,
                           scene_names::kBonus6PickScene, scene_names::kBonus11PickScene}) {
    SceneRegistry::sharedSceneRegistry()->set<>(name, [this, &pushedAt] {
      pushedAt = clock;
      return eng::Scene::create();
    });
  }
  SceneRegistry::sharedSceneRegistry()->set<int, int, int>(scene_names::kBonus2Scene,
                                                           [this, &pushedAt](int, int, int) {
                                                             pushedAt = clock;
                                                             return eng::Scene::create();
                                                           });
  struct Case {
    int room;
    const char* scenario;  // a wild spin, or none for a bonus transition
    float after;           // seconds to the reels' stop after the reply, or to the push
  };
  const std::vector<Case> cases = {{5, "spin.wild-symbols", 16},
                                   {7, "spin.wild-symbols", 16},
                                   {6, "spin.wild-columns", 6},
                                   {11, "spin.wild-columns", 8},
                                   {4, nullptr, 6},
                                   {8, nullptr, 6},
                                   {9, nullptr, 4},
                                   {11, nullptr, 5.65f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("room " + std::to_string(c.room) + " " + (c.scenario ? c.scenario : "bonus"));
    SlotScene* s = openMachine(c.room);
    ASSERT_TRUE(s);
    GameRoomObject* room = account->getCurrGameRoom();
    const std::string pictures = room->imagePathFormat;
    room->imagePathFormat = "no-such-folder/game%s/%s";
    logs->clear();
    if (c.scenario) {
      session->script(c.scenario, c.room);
      spin(s);
      WildWatch watch;
      ASSERT_TRUE(watchWildEffects(s, watch));
      EXPECT_NEAR(watch.stopAt, c.after, 0.05f);
      ASSERT_TRUE(until([&] { return resting(s); }));
    } else {
      pushedAt = -1;
      s->bonusPending = true;
      s->showTransitionBonus(0);
      const float start = clock;
      ASSERT_TRUE(until([&] { return pushedAt >= 0; }, 8));
      EXPECT_NEAR(pushedAt - start, c.after, 0.05f);
      eng::Director::shared()->popScene();
      step();
    }
    EXPECT_TRUE(logs->contains("no-such-folder/game" + std::to_string(c.room)));
    room->imagePathFormat = pictures;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "Harness.h"
#include "TestJson.h"
#include "foundation/JsonReader.h"
#include "player/AccountManager.h"
#include "player/PayTableManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/NineSliceSprite.h"
#include "render/Sprite.h"
#include "slot/HelpPopup.h"

namespace {

using marq::test::json;

using eng::Point;
using eng::Size;

// The pay table of a room-info reply as the server sends it (rows in server order, entry =
// position).
const char* const kPayTableInfo = R"({
  "desc1":"Wild substitutes for all symbols except Scatter and Bonus.",
  "desc2":"3 or more Scatters award free spins.",
  "desc3":"3 Bonus symbols open the pick board.",
  "desc4":"All wins pay left to right.",
  "payTable":[
   {"sym":"1","pay":[0,0,5,10,25]},{"sym":"2","pay":[0,0,5,15,30]},{"sym":"3","pay":[0,0,10,20,40]},
   {"sym":"4","pay":[0,0,10,25,50]},{"sym":"5","pay":[0,0,15,30,75]},{"sym":"6","pay":[0,0,20,40,100]},
   {"sym":"7","pay":[0,0,25,50,150]},{"sym":"8","pay":[0,2,30,100,250]},{"sym":"9","pay":[0,0,5,20,100]},
   {"sym":"W","pay":[0,10,100,500,2000]},{"sym":"B","pay":[0,0,0,0,0]},{"sym":"S","pay":[0,0,10,15,20]}]})";

bool near(Point a, Point b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

class HelpPopupTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    AccountManager* account = AccountManager::sharedAccountManager();
    ASSERT_TRUE(account->setGameRoomInfo(
        json(R"([{"gameRoomId":"1","minBet":"1","maxBet":"500","lines":"20",
      "mode":"5x3","res":"int","resVer":0,"resSizeL":0,"resSizeH":0}])")));
    account->setCurrGameRoom(1);
    ASSERT_NE(account->getCurrGameRoom(), nullptr);
  }

  static void loadTable(const std::string& info) {
    ASSERT_TRUE(PayTableManager::sharedPayTableManager()->initSymPayInfo(json(info)));
  }

  // Opens the popup as the slot scene's pay-table button does.
  HelpPopup* open() {
    HelpPopup* popup = HelpPopup::create(scene(), eng::Color4B{0, 0, 0, 200}, -100);
    EXPECT_NE(popup, nullptr);
    popup->setGameFolder("game1/");
    popup->setContentSize(Size{1240, 680});
    popup->setPosition((eng::Director::shared()->getWinSize().width - 1240) / 2, 20);
    popup->setTag(1006);
    scene()->addChild(popup, 10);
    h().stepFrame();
    return popup;
  }

  // The slot scene's default layout, drawn with the popup's operations.
  static void defaultLayout(HelpPopup* p) {
    const PayTableManager* t = PayTableManager::sharedPayTableManager();
    if (!t->desc1.empty()) {
      p->drawGoldenFrame2({50, 570}, {330, 250}, {0, 1}, 120);
      p->createSymBlock2(9, "W", 1.2f, {70, 550}, "", 0.6f);
      p->addText2(t->desc1, {70, 410}, 0.6f);
    }
    if (!t->desc2.empty()) {
      p->drawGoldenFrame2({400, 570}, {380, 250}, {0, 1}, 120);
      p->createSymBlock2(11, "S", 1, {420, 550}, "Free Spins", 0.75f);
      p->addText2(t->desc2, {420, 420}, 0.6f);
    }
    if (!t->desc3.empty()) {
      p->drawGoldenFrame2({800, 570}, {380, 250}, {0, 1}, 120);
      p->createSymBlock2(10, "B", 1, {820, 550}, "Bonus Picks", 0.75f);
      p->addText2(t->desc3, {820, 420}, 0.6f);
    }
    p->drawGoldenFrame2({50, 25}, {1133, 285}, {0, 0}, 120);
    const float d = 198;
    float upper = 240, lower = 130;
    if (!t->desc4.empty()) {
      p->addText(t->desc4, {70, 290}, 0.6f);
      upper = 210, lower = 100;
    }
    for (int i = 0; i < 5; ++i)
      p->createSymBlock(8 - i, std::to_string(9 - i), 0.75f, {70 + i * d, upper}, "", 0.75f);
    for (int i = 0; i < 4; ++i)
      p->createSymBlock(3 - i, std::to_string(4 - i), 0.75f, {70 + i * d, lower}, "", 0.75f);
  }

  // What a layout added to the popup, in order, leaving out its frame, logo, dimming and menu.
  static std::vector<eng::Node*> laidOut(HelpPopup* popup, const std::vector<eng::Node*>& before) {
    std::vector<eng::Node*> out;
    for (eng::Node* n : popup->getChildren()) {
      if (std::find(before.begin(), before.end(), n) == before.end()) out.push_back(n);
    }
    return out;
  }
  static std::vector<eng::Node*> blocksOf(const std::vector<eng::Node*>& nodes) {
    std::vector<eng::Node*> out;
    for (eng::Node* n : nodes) {
      if (typeid(*n) == typeid(eng::Node)) out.push_back(n);
    }
    return out;
  }

  struct Block {
    eng::Sprite* picture = nullptr;
    eng::BitmapFontLabel* pays = nullptr;
  };
  static Block parts(eng::Node* block) {
    Block b;
    for (eng::Node* child : block->getChildren()) {
      if (auto* s = dynamic_cast<eng::Sprite*>(child)) b.picture = s;
      if (auto* l = dynamic_cast<eng::BitmapFontLabel*>(child)) b.pays = l;
    }
    return b;
  }
};

TEST_F(HelpPopupTest, PayLinesListNonZeroPaysFromFiveWithTheCaption) {
  loadTable(kPayTableInfo);
  struct Case {
    int entry;
    const char* caption;
    const char* text;
  } cases[] = {
      {8, "", "5x - 100 \n4x - 20 \n3x - 5 \n"},
      {11, "Free Spins", "5x - 20 Free Spins\n4x - 15 Free Spins\n3x - 10 Free Spins\n"},
      {7, "", "5x - 250 \n4x - 100 \n3x - 30 \n2x - 2 \n"},
      {10, "Bonus Picks", ""},  // every pay 0
      {12, "", ""},             // past the table
      {-1, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HelpPopup::payText(c.entry, c.caption), c.text) << "entry " << c.entry;
}

TEST_F(HelpPopupTest, EnteringFramesDimsAndPutsTheLogoAndCloseButton) {
  loadTable(kPayTableInfo);
  HelpPopup* popup = open();
  EXPECT_EQ(popup->getGameFolder(), "game1/");
  EXPECT_TRUE(near(popup->getPosition(), Point{20, 20}));

  eng::NineSliceSprite* border = popup->getBorderFrame();
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->getOpacity(), 200);
  EXPECT_EQ(border->getPreferredSize(), (Size{1240, 680}));
  EXPECT_EQ(border->getCapInsets(), (eng::Rect{34, 34, 100 - 68, 100 - 68}));

  std::vector<eng::ColorLayer*> dims;
  for (eng::Node* child : popup->getChildren()) {
    if (auto* layer = dynamic_cast<eng::ColorLayer*>(child)) dims.push_back(layer);
  }
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(dims[0]->getOpacity(), 150);
  EXPECT_TRUE(near(dims[0]->getPosition(), Point{-20, -20}));

  eng::Node* close = eng::test::findByTag(popup->getMenu(), CCLayerEx::kCloseButtonTag);
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(near(close->getPosition(), Point{1240 - 57, 680 - 57}));

  eng::Sprite* logo = nullptr;
  for (eng::Node* child : popup->getChildren()) {
    if (auto* s = dynamic_cast<eng::Sprite*>(child)) logo = s;
  }
  ASSERT_NE(logo, nullptr);
  EXPECT_NE(logo->getTexture()->getPath().find("game1/logo-linear.png"), std::string::npos);
  EXPECT_TRUE(near(logo->getAnchorPoint(), Point{0.5f, 1}));
  EXPECT_TRUE(near(logo->getPosition(), Point{620, 670}));
}

TEST_F(HelpPopupTest, DefaultLayoutOfARoomInfoTablePlacesBoxesBlocksAndTexts) {
  loadTable(kPayTableInfo);
  HelpPopup* popup = open();
  const std::vector<eng::Node*> before = popup->getChildren();
  defaultLayout(popup);
  const std::vector<eng::Node*> added = laidOut(popup, before);

  struct Frame {
    Point position;
    Size size;
    Point anchor;
  };
  const std::vector<Frame> frames = {{{50, 570}, {330, 250}, {0, 1}},
                                     {{400, 570}, {380, 250}, {0, 1}},
                                     {{800, 570}, {380, 250}, {0, 1}},
                                     {{50, 25}, {1133, 285}, {0, 0}}};
  std::vector<eng::NineSliceSprite*> boxes;
  for (eng::Node* n : added) {
    if (auto* f = dynamic_cast<eng::NineSliceSprite*>(n)) boxes.push_back(f);
  }
  ASSERT_EQ(boxes.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(near(boxes[i]->getPosition(), frames[i].position));
    EXPECT_EQ(boxes[i]->getPreferredSize(), frames[i].size);
    EXPECT_TRUE(near(boxes[i]->getAnchorPoint(), frames[i].anchor));
    EXPECT_EQ(boxes[i]->getOpacity(), 120);
    EXPECT_EQ(boxes[i]->getCapInsets(), (eng::Rect{5, 5, 90, 90}));
    EXPECT_NE(boxes[i]->getTexture()->getPath().find("golden_frame.png"), std::string::npos);
  }

  struct Text {
    std::string text;
    Point position;
    float scale;
    Point anchor;
  };
  const PayTableManager* t = PayTableManager::sharedPayTableManager();
  const std::vector<Text> texts = {{t->desc1, {70, 410}, 0.6f, {0, 1}},
                                   {t->desc2, {420, 420}, 0.6f, {0, 1}},
                                   {t->desc3, {820, 420}, 0.6f, {0, 1}},
                                   {t->desc4, {70, 290}, 0.6f, {0, 0.5f}}};
  std::vector<eng::BitmapFontLabel*> labels;
  for (eng::Node* n : added) {
    if (auto* l = dynamic_cast<eng::BitmapFontLabel*>(n)) labels.push_back(l);
  }
  ASSERT_EQ(labels.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].text);
    EXPECT_EQ(labels[i]->getString(), texts[i].text);
    EXPECT_TRUE(near(labels[i]->getPosition(), texts[i].position));
    EXPECT_FLOAT_EQ(labels[i]->getScale(), texts[i].scale);
    EXPECT_TRUE(near(labels[i]->getAnchorPoint(), texts[i].anchor));
    EXPECT_EQ(labels[i]->getColor(), (eng::Color3B{255, 255, 0}));
  }

  struct Sym {
    const char* file;
    Point position;
    float scale;
    Point anchor;
    float captionScale;
    const char* pays;
  };
  const std::vector<Sym> syms = {
      {"slot-W.png", {70, 550}, 1.2f, {0, 1}, 0.6f, "5x - 2000 \n4x - 500 \n3x - 100 \n2x - 10 \n"},
      {"slot-S.png",
       {420, 550},
       1,
       {0, 1},
       0.75f,
       "5x - 20 Free Spins\n4x - 15 Free Spins\n3x - 10 Free Spins\n"},
      {"slot-B.png", {820, 550}, 1, {0, 1}, 0.75f, ""},
      {"slot-9.png", {70, 210}, 0.75f, {0, 0.5f}, 0.75f, "5x - 100 \n4x - 20 \n3x - 5 \n"},
      {"slot-8.png",
       {268, 210},
       0.75f,
       {0, 0.5f},
       0.75f,
       "5x - 250 \n4x - 100 \n3x - 30 \n2x - 2 \n"},
      {"slot-7.png", {466, 210}, 0.75f, {0, 0.5f}, 0.75f, "5x - 150 \n4x - 50 \n3x - 25 \n"},
      {"slot-6.png", {664, 210}, 0.75f, {0, 0.5f}, 0.75f, "5x - 100 \n4x - 40 \n3x - 20 \n"},
      {"slot-5.png", {862, 210}, 0.75f, {0, 0.5f}, 0.75f, "5x - 75 \n4x - 30 \n3x - 15 \n"},
      {"slot-4.png", {70, 100}, 0.75f, {0, 0.5f}, 0.75f, "5x - 50 \n4x - 25 \n3x - 10 \n"},
      {"slot-3.png", {268, 100}, 0.75f, {0, 0.5f}, 0.75f, "5x - 40 \n4x - 20 \n3x - 10 \n"},
      {"slot-2.png", {466, 100}, 0.75f, {0, 0.5f}, 0.75f, "5x - 30 \n4x - 15 \n3x - 5 \n"},
      {"slot-1.png", {664, 100}, 0.75f, {0, 0.5f}, 0.75f, "5x - 25 \n4x - 10 \n3x - 5 \n"},
  };
  const std::vector<eng::Node*> blocks = blocksOf(added);
  ASSERT_EQ(blocks.size(), syms.size());
  for (size_t i = 0; i < syms.size(); ++i) {
    SCOPED_TRACE(syms[i].file);
    EXPECT_TRUE(near(blocks[i]->getPosition(), syms[i].position));
    EXPECT_FLOAT_EQ(blocks[i]->getScale(), syms[i].scale);
    const Block b = parts(blocks[i]);
    ASSERT_NE(b.picture, nullptr);
    ASSERT_NE(b.pays, nullptr);
    EXPECT_NE(b.picture->getTexture()->getPath().find(std::string("game1/") + syms[i].file),
              std::string::npos);
    EXPECT_TRUE(near(b.picture->getPosition(), Point{0, 0}));
    EXPECT_TRUE(near(b.picture->getAnchorPoint(), syms[i].anchor));
    EXPECT_FLOAT_EQ(b.picture->getScale() * b.picture->getContentSize().width, 105);
    EXPECT_EQ(b.pays->getString(), syms[i].pays);
    EXPECT_TRUE(near(b.pays->getPosition(), Point{115, 0}));
    EXPECT_TRUE(near(b.pays->getAnchorPoint(), syms[i].anchor));
    EXPECT_FLOAT_EQ(b.pays->getScale(), syms[i].captionScale);
  }
}

TEST_F(HelpPopupTest, EmptyDescriptionsLeaveTheirBoxesOutAndTheRowsUp) {
  loadTable(R"({"desc1":"","desc2":"Scatters.","payTable":[{"sym":"1","pay":[0,0,1,2,3]}]})");
  HelpPopup* popup = open();
  const std::vector<eng::Node*> before = popup->getChildren();
  defaultLayout(popup);
  const std::vector<eng::Node*> added = laidOut(popup, before);
  int boxes = 0, texts = 0;
  for (eng::Node* n : added) {
    boxes += dynamic_cast<eng::NineSliceSprite*>(n) != nullptr;
    texts += dynamic_cast<eng::BitmapFontLabel*>(n) != nullptr;
  }
  std::vector<Point> rows;
  for (eng::Node* n : blocksOf(added)) rows.push_back(n->getPosition());
  EXPECT_EQ(boxes, 2);  // free spins and the wide one
  EXPECT_EQ(texts, 1);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_TRUE(near(rows[1], Point{70, 240}));
  EXPECT_TRUE(near(rows[6], Point{70, 130}));
}

// The server's table reaches fewer rows than the layout names: those blocks show their picture
// alone.
TEST_F(HelpPopupTest, EntriesPastAShortTableShowThePictureWithoutPays) {
  loadTable(R"({"desc1":"Wild.","desc2":"Free.","desc3":"Bonus.","desc4":"Rows.",
    "payTable":[{"sym":"1","pay":[0,0,5,10,25]},{"sym":"2","pay":[0,0,5,15,30]}]})");
  HelpPopup* popup = open();
  const std::vector<eng::Node*> before = popup->getChildren();
  defaultLayout(popup);
  h().stepFrames(2);
  int withPays = 0, blocks = 0;
  for (eng::Node* n : blocksOf(laidOut(popup, before))) {
    ++blocks;
    const Block b = parts(n);
    ASSERT_NE(b.picture, nullptr);
    ASSERT_NE(b.pays, nullptr);
    withPays += !b.pays->getString().empty();
  }
  EXPECT_EQ(blocks, 12);
  EXPECT_EQ(withPays, 2);
}

// A room whose pictures are not installed: the popup still opens, and each block keeps its pays.
TEST_F(HelpPopupTest, MissingRoomPicturesLeaveTheLogoOutAndTheBlocksTextOnly) {
  AccountManager* account = AccountManager::sharedAccountManager();
  ASSERT_TRUE(account->setGameRoomInfo(json(R"([{"gameRoomId":"77","res":"int"}])")));
  account->setCurrGameRoom(77);
  loadTable(kPayTableInfo);
  HelpPopup* popup = open();
  for (eng::Node* n : popup->getChildren())
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(n), nullptr) << n->typeName();
  const Block b = parts(popup->createSymBlock(8, "9", 0.75f, {70, 240}, "", 0.75f));
  EXPECT_EQ(b.picture, nullptr);
  ASSERT_NE(b.pays, nullptr);
  EXPECT_EQ(b.pays->getString(), "5x - 100 \n4x - 20 \n3x - 5 \n");
  EXPECT_TRUE(logs->contains("game77/slot-9.png")) << ::testing::PrintToString(logs->lines());
}

TEST_F(HelpPopupTest, ASymbolPictureIsShownAHundredAndFivePointsWide) {
  namespace fs = std::filesystem;
  const fs::path room = fs::path(h().writableDir()) / "help_room";
  fs::create_directories(room / "game1");
  eng::RefPtr<eng::Image> wide(eng::Image::createBlank(210, 90));
  ASSERT_TRUE(wide->saveToFile((room / "game1" / "slot-W.png").string()));
  eng::FileUtils::shared()->setSearchPaths({room.string() + "/", MARQ_TEST_ASSET_DIR "/"});
  loadTable(kPayTableInfo);
  HelpPopup* popup = open();
  const Block b = parts(popup->createSymBlock2(9, "W", 1.2f, {70, 550}, "", 0.6f));
  ASSERT_NE(b.picture, nullptr);
  EXPECT_EQ(b.picture->getContentSize().width, 210);
  EXPECT_FLOAT_EQ(b.picture->getScale(), 0.5f);
}

TEST_F(HelpPopupTest, CloseRemovesOnlyThePopupAndTouchesUnderItAreBlocked) {
  loadTable(kPayTableInfo);
  // A button of the slot scene's menu under the popup.
  int pressed = 0;
  eng::Menu* below = eng::Menu::create();
  below->setTouchPriority(-10);
  below->setPosition(0, 0);
  eng::MenuItem* button = eng::MenuItem::create([&pressed](eng::Ref*) { ++pressed; });
  button->setContentSize(Size{200, 200});
  button->setAnchorPoint(Point{0.5f, 0.5f});
  button->setPosition(640, 360);
  below->addChild(button);
  scene()->addChild(below, 1);
  eng::Node* other = eng::Node::create();
  scene()->addChild(other, 2);
  h().stepFrame();
  h().tap(Point{640, 360});
  ASSERT_EQ(pressed, 1);

  HelpPopup* popup = open();
  defaultLayout(popup);
  h().tap(Point{640, 360});
  h().tap(Point{5, 5});  // outside the popup, on its dimmed surround
  EXPECT_EQ(pressed, 0 + 1);
  ASSERT_NE(scene()->getChildByTag(1006), nullptr);

  eng::Node* close = eng::test::findByTag(popup->getMenu(), CCLayerEx::kCloseButtonTag);
  ASSERT_NE(close, nullptr);
  h().tapNode(close);
  h().stepFrame();
  EXPECT_EQ(scene()->getChildByTag(1006), nullptr);
  EXPECT_EQ(other->getParent(), scene());
  EXPECT_EQ(below->getParent(), scene());
  h().tap(Point{640, 360});
  EXPECT_EQ(pressed, 2);
}

}  // namespace

// The message band on the harness clock with the generated font and avatar sheets: a message's
// crossing and the pause before the next, its colour and avatar by kind, literal percent signs, and
// the idle band that waits for showMsg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "lobby/Avatar.h"
#include "lobby/TickerCtrl.h"
#include "player/MessageManager.h"
#include "render/BitmapFontLabel.h"

namespace {

using eng::test::findAllOfType;
using eng::test::findFirstOfType;

class TickerCtrlTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    messages = MessageManager::sharedMessageManager();
  }
  // The lobby's band: 10 s to cross, 1 s of pause, 1280 x 50.
  TickerCtrl* band() {
    TickerCtrl* ticker = TickerCtrl::create(scene(), eng::Color4B{80, 80, 80, 80}, 10, 1);
    ticker->setContentSize(eng::Size{1280, 50});
    ticker->setPosition(0, 600);
    scene()->addChild(ticker, 9);
    h().stepFrame();
    return ticker;
  }
  void queuePlayer(const std::string& text, int station, const std::string& avatar = "1,1,1") {
    MessageObject* m = MessageObject::create();
    m->type = MessageManager::kPlayerMessage;
    m->stationId = station;
    m->text = text;
    m->avatar = avatar;
    messages->messages->add(m);
  }
  static eng::Node* holder(TickerCtrl* ticker) {
    return ticker->getChildren().empty() ? nullptr : ticker->getChildren().back();
  }

  MessageManager* messages = nullptr;
};

TEST_F(TickerCtrlTest, MessageCrossesInTheFixedTimeThenPausesBeforeTheNext) {
  queuePlayer("A player won big in Gem Board!", 7);
  queuePlayer("second", 8);
  TickerCtrl* ticker = band();
  ASSERT_TRUE(ticker->isBusy());
  EXPECT_EQ(ticker->getOpacity(), TickerCtrl::kBusyOpacity);
  eng::Node* first = holder(ticker);
  ASSERT_TRUE(first);
  auto* label = findFirstOfType<eng::BitmapFontLabel>(first);
  ASSERT_TRUE(label);
  const float width = label->getContentSize().width;
  ASSERT_GT(width, 0);
  ASSERT_TRUE(findFirstOfType<Avatar>(first));

  // It entered at the right edge and has run one frame: the whole way (the band, the text and the
  // avatar's length) takes 10 s whatever the text's width.
  const float way = 1280 + width + TickerCtrl::kAvatarLength;
  const auto at = [way](float t) { return 1280 - way * t / 10; };
  const float frame = eng::test::Harness::kFrame;
  EXPECT_NEAR(first->getPosition().x, at(frame), 0.01);
  h().advance(5);
  EXPECT_NEAR(first->getPosition().x, at(5 + frame), 0.05);
  h().advance(5);
  EXPECT_NEAR(first->getPosition().x, -width - TickerCtrl::kAvatarLength, 0.01);
  // The pause: still the first message, resting beyond the left edge.
  h().advance(0.9f);
  EXPECT_EQ(holder(ticker), first);
  h().advance(0.2f);
  eng::Node* second = holder(ticker);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_NEAR(second->getPosition().x, 1280, 1280.0 / 10 * 0.2);
}

TEST_F(TickerCtrlTest, ColourAndAvatarByKind) {
  struct Case {
    const char* what;
    int type;
    int station;
    bool yellow;
    bool avatar;
  };
  const std::vector<Case> cases = {
      {"system", MessageManager::kSystemMessage, 0, true, false},
      {"player from no station", MessageManager::kPlayerMessage, 0, false, false},
      {"player", MessageManager::kPlayerMessage, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene()->removeAllChildren();
    MessageObject* m = MessageObject::create();
    m->type = c.type;
    m->stationId = c.station;
    m->text = "50% more %s %d";
    m->avatar = "2,1,1";
    messages->messages->add(m);
    TickerCtrl* ticker = band();
    auto* label = findFirstOfType<eng::BitmapFontLabel>(ticker);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "50% more %s %d");
    const eng::Color3B colour = label->getColor();
    EXPECT_EQ(colour.r == 255 && colour.g == 255 && colour.b == 0, c.yellow);
    EXPECT_EQ(findFirstOfType<Avatar>(ticker) != nullptr, c.avatar);
  }
}

TEST_F(TickerCtrlTest, IdleBandIsTransparentAndWaitsForShowMsg) {
  TickerCtrl* ticker = band();
  EXPECT_FALSE(ticker->isBusy());
  EXPECT_EQ(ticker->getOpacity(), 0);
  messages->setSystemMessage("Welcome!");
  h().advance(2);
  EXPECT_FALSE(ticker->isBusy());  // queued while idle: not looked at yet
  ticker->showMsg();
  EXPECT_TRUE(ticker->isBusy());
  EXPECT_EQ(ticker->getOpacity(), TickerCtrl::kBusyOpacity);
  ticker->showMsg();  // busy: the run goes on, nothing else starts
  EXPECT_EQ(ticker->getChildrenCount(), 1u);
  h().advance(11.1f);
  EXPECT_FALSE(ticker->isBusy());
  EXPECT_EQ(ticker->getOpacity(), 0);
  EXPECT_EQ(ticker->getChildrenCount(), 0u);
}

}  // namespace

// Shared moments: the win level of a moment, the band drawn over the screen for its picture, and
// the picture files that captures write and clears delete, with the generated badges and fonts.
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"
#include "foundation/CCLayerEx.h"
#include "foundation/SceneRegistry.h"
#include "player/ShareManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "services/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using eng::RefPtr;

// Captures a white test screen through the share manager and checks both the nodes drawn for the
// picture and the file that results. A moment describes bet, win, rank and file name; from it the
// manager works out a win level, lays a band over the screen, renders the picture, saves it and
// takes the band away again. The manager keeps one description and one last capture, and a new
// capture first deletes the previous file. Files land in the test's writable folder, where their
// presence is checked directly.
class ShareManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The badges and fonts of the band are looked up here; the overlay test expects an empty log,
    // which a missing picture would spoil.
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    // Plain white makes the band measurable, since any darker pixel in the saved picture must come
    // from it.
    screen = eng::ColorLayer::create({255, 255, 255, 255}, 1280, 720);
    scene()->addChild(screen);
  }
  void TearDown() override { EngineTest::TearDown(); }
  static ShareManager* sm() { return ShareManager::sharedShareManager(); }
  // Returns a complete description, so a test names only the values it is about. The default win
  // level is left for the manager or the test to work out.
  static RefPtr<CaptureInfoObject> moment(int64_t bet, int64_t win, const std::string& rank = "",
                                          const std::string& file = "moment.jpg") {
    RefPtr<CaptureInfoObject> info(CaptureInfoObject::create());
    info->fileName = file;
    info->gameRoomId = "3";
    info->title = "Bonus";
    info->gameId = "b-17";
    info->avatar = "1,3-2,5";
    info->bet = bet;
    info->win = win;
    info->rank = rank;
    return info;
  }
  bool exists(const std::string& file) { return fs::exists(h().writableDir() + file); }
  // The picture file a sprite shows, from the asset folder.
  static std::string pictureOf(const eng::Node* node) {
    const auto* sprite = dynamic_cast<const eng::Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "";
    const std::string& path = sprite->getTexture()->getPath();
    const std::string root = MARQ_TEST_ASSET_DIR "/";
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
  }

  eng::ColorLayer* screen = nullptr;
};

// The levels begin at 10, 50 and 100 bets. At bet 100 a win of 999 falls one short of ten bets and
// gives 0, 1000 gives 1, 4999 still gives 1 and 5000 gives 2. At bet 2, 199 is 99.5 bets, and the
// added hundredth does not lift it to level 3.
TEST_F(ShareManagerTest, WinLevelCountsTheWinInBetsWithAHundredthAdded) {
  struct Case {
    int64_t bet, win;
    int32_t level;
  };
  for (const Case& c : {Case{100, 1000, 1}, Case{100, 999, 0}, Case{100, 4999, 1},
                        Case{100, 5000, 2}, Case{20, 1000, 2}, Case{10, 1000, 3}, Case{1, 100, 3},
                        Case{2, 199, 2}, Case{1, 5'000'000'000'000, 3}, Case{100, -5000, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.bet << " " << c.win);
    RefPtr<CaptureInfoObject> info = moment(c.bet, c.win);
    // A value set beforehand shows whether the call writes the field or merely returns the level.
    info->winLevel = 2;
    EXPECT_EQ(info->calcWinLevel(), c.level);
    EXPECT_EQ(info->winLevel, c.level);
  }
  // With no bet or no win there is nothing to divide, and the call returns 0 without touching the
  // field. A negative win differs: it is worked out and stores 0.
  for (const Case& c : {Case{0, 1000, 0}, Case{100, 0, 0}}) {
    RefPtr<CaptureInfoObject> info = moment(c.bet, c.win);
    info->winLevel = 2;
    EXPECT_EQ(info->calcWinLevel(), 0);
    EXPECT_EQ(info->winLevel, 2) << "left as it was";
  }
}

TEST_F(ShareManagerTest, BandCarriesTheAvatarTheWinBadgeTheAmountAndTheRankMedal) {
  std::vector<std::string> avatars;
  // Stands in for the scene that normally supplies the figure. It records the avatar text it is
  // given and tags its node, so the test can find the node again inside the band.
  SceneRegistry::sharedSceneRegistry()->set<std::string>(scene_names::kAvatarFigure,
                                                         [&](std::string avatar) -> eng::Node* {
                                                           avatars.push_back(avatar);
                                                           eng::Node* node = eng::Node::create();
                                                           node->setTag(777);
                                                           return node;
                                                         });
  struct Case {
    int64_t bet, win;
    const char* rank;
    float x;                // of the win badge and the amount
    std::string winBadge;   // picture of the win badge
    std::string medal;      // picture of the rank medal, "" for none
    std::string medalText;  // the number written on it, "" for none
  };
  // Ranks 1 and 3 have medals of their own; 4 and 27 share a picture with the number written on
  // it; 0, negative and non-numeric ranks get none. Ranks 4 and 27 keep the badge at 640, so a
  // medal alone does not shift it.
  const Case cases[] = {
      {100, 1000, "", 640, "share/win-lv1.png", "", ""},
      {20, 1234567, "3", 676, "share/win-lv3.png", "share/rank3.png", ""},
      {20, 1000, "1", 676, "share/win-lv2.png", "share/rank1.png", ""},
      {100, 1000, "4", 640, "share/win-lv1.png", "share/rank100.png", "4"},
      {100, 1000, "27", 640, "share/win-lv1.png", "share/rank100.png", "27"},
      {100, 1000, "0", 640, "share/win-lv1.png", "", ""},
      {100, 1000, "-2", 640, "share/win-lv1.png", "", ""},
      {100, 1000, "none", 640, "share/win-lv1.png", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    RefPtr<CaptureInfoObject> info = moment(c.bet, c.win, c.rank);
    // The overlay takes no description as an argument and reads the manager's, so it has to be set
    // first. Manager and test share the object, which is why the level calculated next reaches the
    // band.
    sm()->captureInfo = info;
    info->calcWinLevel();
    CCLayerEx* band = sm()->addMomentOverlay(screen);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->getParent(), screen);
    EXPECT_EQ(band->getZOrder(), 10000);
    EXPECT_EQ(band->getContentSize(), (eng::Size{1280, 310}));
    EXPECT_EQ(band->getPosition(), (eng::Point{0, 64}));
    EXPECT_EQ(band->getOpacity(), 118);
    EXPECT_EQ(band->getColor(), (eng::Color3B{0, 0, 0}));

    eng::Node* avatar = eng::test::findByTag(band, 777);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->getPosition(), (eng::Point{164, 155}));
    EXPECT_FLOAT_EQ(avatar->getScaleX(), 1);

    const eng::Node* winBadge = nullptr;
    const eng::Node* medal = nullptr;
    // The badges are told apart by their picture path, so the test does not depend on the order in
    // which the band adds its children.
    for (eng::Node* child : band->getChildren()) {
      const std::string picture = pictureOf(child);
      if (picture.rfind("share/win-lv", 0) == 0) winBadge = child;
      if (picture.rfind("share/rank", 0) == 0) medal = child;
    }
    ASSERT_TRUE(winBadge);
    EXPECT_EQ(pictureOf(winBadge), c.winBadge);
    EXPECT_EQ(winBadge->getPosition(), (eng::Point{c.x, 216}));
    EXPECT_FLOAT_EQ(winBadge->getScaleX(), 2);
    EXPECT_FLOAT_EQ(winBadge->getScaleY(), 2);

    std::vector<eng::BitmapFontLabel*> labels;
    // Looking at direct children alone leaves out the number on the medal, which is a label one
    // level deeper.
    for (eng::Node* child : band->getChildren()) {
      if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child)) labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), c.win == 1234567 ? "1,234,567" : "1,000");
    EXPECT_EQ(labels[0]->getPosition(), (eng::Point{c.x, 72}));
    EXPECT_FLOAT_EQ(labels[0]->getScaleX(), 2);

    if (c.medal.empty()) {
      EXPECT_EQ(medal, nullptr);
    } else {
      ASSERT_TRUE(medal);
      EXPECT_EQ(pictureOf(medal), c.medal);
      EXPECT_EQ(medal->getPosition(), (eng::Point{1162, 140}));
      EXPECT_FLOAT_EQ(medal->getScaleX(), 2);
      // The search wants a non-const node; the cast is for that and nothing is changed through it.
      auto medalLabels =
          eng::test::findAllOfType<eng::BitmapFontLabel>(const_cast<eng::Node*>(medal));
      if (c.medalText.empty()) {
        EXPECT_TRUE(medalLabels.empty());
      } else {
        ASSERT_EQ(medalLabels.size(), 1u);
        EXPECT_EQ(medalLabels[0]->getString(), c.medalText);
        EXPECT_EQ(medalLabels[0]->getPosition(), (eng::Point{39, 67}));
        EXPECT_FLOAT_EQ(medalLabels[0]->getScaleX(), 0.35f);
        EXPECT_FLOAT_EQ(medalLabels[0]->getScaleY(), 0.5f);
      }
    }
    // The band must go before the next case, or the screen would collect one band per case.
    band->removeFromParent();
  }
  // One entry per case: the figure is built once for each band, from the unchanged avatar text.
  EXPECT_EQ(avatars, std::vector<std::string>(std::size(cases), "1,3-2,5"));
  EXPECT_TRUE(logs->lines().empty())
      << "every picture and font exists: " << ::testing::PrintToString(logs->lines());
}

TEST_F(ShareManagerTest, CaptureWritesThePictureWithTheBandAndLeavesTheScreenAsItWas) {
  EXPECT_FALSE(sm()->lastCapture);
  RefPtr<CaptureInfoObject> info = moment(100, 1000, "", "first.jpg");
  ASSERT_TRUE(sm()->captureBonusMoment(screen, info.get()));
  ASSERT_TRUE(sm()->lastCapture);
  // The capture is half the screen's 1280 by 720.
  EXPECT_EQ(sm()->lastCapture->getContentSize(), (eng::Size{640, 360}));
  EXPECT_TRUE(screen->getChildren().empty()) << "the band is gone again";
  EXPECT_EQ(screen->getPosition(), (eng::Point{0, 0}));

  // The description is the manager's own copy.
  ASSERT_NE(sm()->captureInfo.get(), info.get());
  EXPECT_EQ(sm()->captureInfo->fileName, "first.jpg");
  EXPECT_EQ(sm()->captureInfo->title, "Bonus");
  EXPECT_EQ(sm()->captureInfo->gameId, "b-17");
  EXPECT_EQ(sm()->captureInfo->gameRoomId, "3");
  EXPECT_EQ(sm()->captureInfo->avatar, "1,3-2,5");
  // The test never calculated a level, so the capture did: 1000 at bet 100 is ten bets.
  EXPECT_EQ(sm()->captureInfo->winLevel, 1);

  // Half size: the band (y 64 to 374) is the white screen darkened by alpha 118; above it stays
  // white.
  RefPtr<eng::Image> picture(eng::Image::createWithFile(h().writableDir() + "first.jpg"));
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 640);
  ASSERT_EQ(picture->height(), 360);
  // Picture rows count from the top and the scene's from the bottom. Fifty rows up at half size is
  // y 100 in the scene, inside the band; 300 rows up is y 600, well above it.
  const eng::Color4B inBand = picture->pixelAt(10, 360 - 50);
  const eng::Color4B above = picture->pixelAt(10, 360 - 300);
  // White under black at alpha 118 is 255 * (1 - 118 / 255) = 137. The margin of 4 allows for the
  // losses of JPEG.
  EXPECT_NEAR(inBand.r, 137, 4);
  EXPECT_NEAR(above.r, 255, 4);
  // Nothing registered the lobby's figure here, so the band has none.
  EXPECT_EQ(logs->lines(),
            std::vector<std::string>{"SceneRegistry: no AvatarFigure (nothing is registered)"});
}

// Deleting comes before the check of the win level, so a refused moment also costs the player's
// previous picture and leaves nothing to share.
TEST_F(ShareManagerTest, ANewCaptureDeletesThePreviousPictureEvenWhenItIsTooSmall) {
  ASSERT_TRUE(sm()->captureBonusMoment(screen, moment(100, 1000, "", "first.jpg").get()));
  ASSERT_TRUE(exists("first.jpg"));

  ASSERT_TRUE(sm()->captureBonusMoment(screen, moment(10, 1000, "2", "second.jpg").get()));
  EXPECT_FALSE(exists("first.jpg"));
  EXPECT_TRUE(exists("second.jpg"));
  EXPECT_EQ(sm()->captureInfo->winLevel, 3);

  // A win of 999 at bet 100 has level 0, which is below what a capture needs.
  EXPECT_FALSE(sm()->captureBonusMoment(screen, moment(100, 999, "", "third.jpg").get()));
  EXPECT_FALSE(exists("second.jpg"));
  EXPECT_FALSE(exists("third.jpg"));
  EXPECT_FALSE(sm()->lastCapture);
  EXPECT_TRUE(screen->getChildren().empty());
  EXPECT_EQ(sm()->captureInfo->fileName, "third.jpg") << "the description is taken even so";

  // A bet of 0 also yields level 0 and is refused in the same way.
  EXPECT_FALSE(sm()->captureBonusMoment(screen, moment(0, 1000, "", "fourth.jpg").get()));
  EXPECT_FALSE(exists("fourth.jpg"));

  // Clearing a picture whose file is already gone, or with no picture at all, is quiet.
  ASSERT_TRUE(sm()->captureBonusMoment(screen, moment(100, 1000, "", "fifth.jpg").get()));
  // Removing the file behind the manager's back makes the clear meet a missing file while it still
  // holds a capture.
  fs::remove(h().writableDir() + "fifth.jpg");
  sm()->clearLastCapture();
  EXPECT_FALSE(sm()->lastCapture);
  // Clearing twice in a row must be harmless, since a capture clears even when there is none yet.
  sm()->clearLastCapture();
  EXPECT_FALSE(sm()->captureBonusMoment(nullptr, moment(100, 1000).get()));
}

// A picture that could not be written is no capture: nothing is kept to share, and no file is left.
TEST_F(ShareManagerTest, ACaptureWhoseFileCannotBeSavedFails) {
  // Writes to /dev/full fail with "no space left" although opening it succeeds, so this covers a
  // failure in the middle of saving. The missing folder covers one at opening.
  fs::create_symlink("/dev/full", h().writableDir() + "full.jpg");
  for (const char* file : {"no-such-folder/moment.jpg", "full.jpg"}) {
    SCOPED_TRACE(file);
    // The message is looked for in each round, so the previous round's copy has to go first.
    logs->clear();
    EXPECT_FALSE(sm()->captureBonusMoment(screen, moment(100, 1000, "", file).get()));
    EXPECT_FALSE(sm()->lastCapture);
    // Asks about the link itself: a plain exists() would follow it to the device, which is still
    // there after the link has been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(h().writableDir() + file)));
    EXPECT_TRUE(screen->getChildren().empty()) << "the band is gone again";
    EXPECT_TRUE(logs->contains("could not save the capture"));
  }
}

}  // namespace

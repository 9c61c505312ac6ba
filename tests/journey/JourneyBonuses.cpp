// The journey's bonus rounds of machines 1 to 5, 7 and 9: each forced from its slot scene, played
// through by touches on the board's tags, and back on the slot scene with the win the server
// credited.
#include <array>
#include <cstdlib>

#include "Journey.h"
#include "bonus/Bonus2Scene.h"
#include "bonus/Bonus3PickScene.h"
#include "bonus/Bonus5PickScene.h"
#include "bonus/Bonus6PickScene.h"
#include "bonus/BonusPickScene.h"
#include "bonus/BonusScene.h"
#include "net/HttpClient.h"
#include "player/BonusManager.h"

namespace marq::journey {

// One bonus round's steps on the fixture. Each play step starts once the slot scene's transition
// is on its way (so it waits for its own scene, however long the transition takes), makes its
// picks, saves the bonus screen and its result, and answers the total the scene announced.
struct BonusSteps {
  Journey& j;
  std::string name;  // "bonus-N", the pictures' prefix

  // Up to `seconds` of frames for the running scene to hold a T; held, so that a step's checks
  // stay safe to make even if the scene already left.
  template <class T>
  eng::RefPtr<T> waitFor(int seconds = 40) {
    T* found = nullptr;
    waitFor(
        [&found] {
          found = Journey::shown<T>();
          return found != nullptr;
        },
        seconds);
    return eng::RefPtr<T>(found);
  }
  // Frames until `done` holds, at most `seconds` of them. A bonus answers its picks from the spin's
  // recorded replies, so only a request on its way ("bonus.complete") needs real time to pass.
  bool waitFor(const std::function<bool()>& done, int seconds = 30) {
    for (int frame = 0; frame < 64 * seconds; ++frame) {
      if (done()) return true;
      if (eng::HttpClient::shared()->pendingCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      j.h().stepFrame();
    }
    return done();
  }
  // A result screen shows `total` once a visible label under `root` reads it (its digits, with
  // any grouping or trailing blank left out), so a count-up has reached it.
  bool waitForTotal(eng::Node* root, const std::string& total) {
    const bool shown = waitFor([root, total] {
      for (auto* label : findAllOfType<eng::BitmapFontLabel>(root)) {
        std::string digits;
        for (char c : label->getString())
          if (c >= '0' && c <= '9') digits += c;
        if (!total.empty() && digits == total && visible(label)) return true;
      }
      return false;
    });
    EXPECT_TRUE(shown) << "no label shows the total " << total;
    return shown;
  }
  static bool visible(eng::Node* node) {
    for (; node; node = node->getParent())
      if (!node->isVisible()) return false;
    return true;
  }
  void tap(eng::Node* node) {
    ASSERT_TRUE(node);
    j.h().tapNode(node);
  }

  // Games 1 to 3: as many envelopes from the left as the session's `colours` name, then the three
  // wheels from their start button, each with a pointer for every envelope of its colour.
  std::string envelopesThenWheels(const std::string& colours) {
    const int quota = static_cast<int>(colours.size());
    const eng::RefPtr<BonusPickScene> heldPick = waitFor<BonusPickScene>();
    BonusPickScene* pick = heldPick.get();
    EXPECT_TRUE(pick);
    if (!pick) return "";
    j.screen(name + "-envelopes");
    for (int i = 0; i < quota; ++i) {
      tap(pick->envelopeMenu->getChildByTag(BonusPickScene::kFirstEnvelopeTag + i));
      j.h().stepFrames(16);
    }
    EXPECT_EQ(pick->picksMade, quota);
    // The unopened envelopes are revealed before the wheels replace the board.
    EXPECT_TRUE(
        waitFor([pick, quota] { return pick->revealCount == BonusPickScene::kEnvelopes - quota; }));
    j.h().stepFrames(32);
    j.screen(name + "-envelopes-open");
    const eng::RefPtr<BonusScene> heldWheels = waitFor<BonusScene>(20);
    BonusScene* wheels = heldWheels.get();
    EXPECT_TRUE(wheels);
    if (!wheels) return "";
    std::array<int, 3> pointers{};
    for (char colour : colours)
      ++pointers[static_cast<size_t>(BonusPickScene::colourIndex(colour))];
    EXPECT_EQ(wheels->pointerCounts, pointers);
    EXPECT_TRUE(waitFor([wheels] { return findByTag(wheels, BonusScene::kStartButtonTag); }));
    j.screen(name + "-wheels");
    tap(findByTag(wheels, BonusScene::kStartButtonTag));
    EXPECT_TRUE(waitFor(
        [wheels] { return wheels->getChildByTag(BonusScene::kResultLayerTag) != nullptr; }, 90));
    waitForTotal(wheels->getChildByTag(BonusScene::kResultLayerTag), wheels->totalWinText);
    j.screen(name + "-result");
    return wheels->totalWinText;
  }

  // Game 4: the level wheels from their start button, turning until one pays.
  std::string levelWheels() {
    const eng::RefPtr<Bonus2Scene> heldWheels = waitFor<Bonus2Scene>();
    Bonus2Scene* wheels = heldWheels.get();
    EXPECT_TRUE(wheels);
    if (!wheels) return "";
    EXPECT_TRUE(waitFor([wheels] { return findByTag(wheels, Bonus2Scene::kStartButtonTag); }));
    j.screen(name + "-wheels");
    tap(findByTag(wheels, Bonus2Scene::kStartButtonTag));
    EXPECT_TRUE(waitFor(
        [wheels] { return wheels->getChildByTag(Bonus2Scene::kResultLayerTag) != nullptr; }, 90));
    // The result's lines come one a second.
    EXPECT_TRUE(waitFor([wheels] {
      for (eng::BitmapFontLabel* line : wheels->resultLines)
        if (!line->isVisible()) return false;
      return true;
    }));
    EXPECT_EQ(wheels->turnedLevels, 2);  // the scenario's level 1 stops on a 0, level 2 pays
    waitForTotal(wheels->getChildByTag(Bonus2Scene::kResultLayerTag), wheels->totalWinText);
    j.screen(name + "-result");
    return wheels->totalWinText;
  }

  // Game 5: gifts from the left until one breaks; a wheel gift's popup is saved as it turns.
  std::string winterGifts() {
    const eng::RefPtr<Bonus3PickScene> heldGifts = waitFor<Bonus3PickScene>();
    Bonus3PickScene* gifts = heldGifts.get();
    EXPECT_TRUE(gifts);
    if (!gifts) return "";
    j.screen(name + "-gifts");
    bool wheelSeen = false;
    for (int position = 0; position < Bonus3PickScene::kGifts && gifts->totalWinText.empty();
         ++position) {
      EXPECT_TRUE(waitFor([gifts] { return gifts->pickLocked == 0 && !gifts->wheelPopup; }));
      tap(gifts->gift(position));
      const bool popup = waitFor([gifts] {
        return gifts->pickLocked == 0 || gifts->wheelPopup || !gifts->totalWinText.empty();
      });
      if (popup && gifts->wheelPopup && !wheelSeen) {
        EXPECT_TRUE(waitFor([gifts] { return gifts->popupWheel->getState() != WheelState::Idle; }));
        j.h().advance(1);
        j.screen(name + "-wheel");
        wheelSeen = true;
      }
    }
    EXPECT_TRUE(wheelSeen);
    EXPECT_TRUE(waitFor(
        [gifts] { return gifts->getChildByTag(Bonus3PickScene::kResultPopupTag) != nullptr; }));
    waitForTotal(gifts->getChildByTag(Bonus3PickScene::kResultPopupTag), gifts->totalWinText);
    j.screen(name + "-result");
    return gifts->totalWinText;
  }

  // Game 7: eggs from the left until the game ends; a wheel gift's popup is saved as it turns.
  std::string easterEggs() {
    const eng::RefPtr<Bonus5PickScene> heldEggs = waitFor<Bonus5PickScene>();
    Bonus5PickScene* eggs = heldEggs.get();
    EXPECT_TRUE(eggs);
    if (!eggs) return "";
    j.screen(name + "-eggs");
    bool wheelSeen = false;
    for (int n = 0; n < Bonus5PickScene::kGifts && eggs->totalWin.empty(); ++n) {
      // A wheel gift's popup is gone, not only cleared, before the next touch.
      EXPECT_TRUE(
          waitFor([eggs] { return eggs->pickBusy == 0 && !findFirstOfType<WheelObject>(eggs); }));
      tap(eggs->boxMenu->getChildByTag(Bonus5PickScene::kFirstGiftTag + n));
      const bool popup =
          waitFor([eggs] { return eggs->pickBusy == 0 || eggs->wheel || !eggs->totalWin.empty(); });
      if (popup && eggs->wheel && !wheelSeen) {
        EXPECT_TRUE(waitFor([eggs] { return eggs->wheel->getState() != WheelState::Idle; }));
        j.h().advance(1);
        j.screen(name + "-wheel");
        wheelSeen = true;
      }
    }
    EXPECT_TRUE(wheelSeen);
    return frameResult(eggs);
  }

  // Game 9: the second stone of each level until the game ends.
  std::string templeStones() {
    const eng::RefPtr<Bonus6PickScene> heldStones = waitFor<Bonus6PickScene>();
    Bonus6PickScene* stones = heldStones.get();
    EXPECT_TRUE(stones);
    if (!stones) return "";
    j.screen(name + "-stones");
    for (int level = 1; level <= Bonus6PickScene::kLevels && !stones->bonusEnded; ++level) {
      EXPECT_TRUE(waitFor([stones, level] {
        eng::Menu* menu = stones->pickBusy == 0 ? stones->getCurrentMenu() : nullptr;
        return menu && menu->getChildByTag(Bonus6PickScene::stoneTag(level, 2));
      }));
      EXPECT_EQ(stones->currentLevel, level);
      tap(stones->getCurrentMenu()->getChildByTag(Bonus6PickScene::stoneTag(level, 2)));
      if (level == 2) {
        j.h().advance(1);
        j.screen(name + "-level-2");
      }
    }
    EXPECT_TRUE(stones->bonusEnded);
    return frameResult(stones);
  }

  // The frame's result panel, once it shows the total.
  std::string frameResult(BonusSceneFrame* frame) {
    EXPECT_TRUE(
        waitFor([frame] { return frame->getChildByTag(BonusSceneFrame::kResultPanelTag); }));
    waitForTotal(frame->getChildByTag(BonusSceneFrame::kResultPanelTag), frame->totalWin);
    j.screen(name + "-result");
    return frame->totalWin;
  }
};

// Back on the slot scene after a bonus: the win the bonus handed back is the total it announced,
// credited once as on the server, and counted up on the machine. The screen is saved as `picture`.
void Journey::expectBonusHandedBack(SlotScene* slot, const std::string& total, int64_t afterSpin,
                                    const std::string& picture) {
  AccountManager* account = AccountManager::sharedAccountManager();
  ASSERT_TRUE(waitUntil([slot] { return shown<SlotScene>() == slot; }, 64 * 30))
      << "the bonus did not hand back";
  const int64_t win = std::atoll(BonusManager::sharedBonusManager()->bonusResult.c_str());
  EXPECT_GT(win, 0);
  EXPECT_EQ(std::to_string(win), total);
  EXPECT_EQ(account->getBalance(), afterSpin + win);
  EXPECT_EQ(account->getBalance(), serverBalance());
  // The win counts up on the machine, by the bet's step a frame; the player looks at it for a
  // second, then ends the count with a touch on the machine (the lines button, which changes
  // nothing else). A big win's picture popup is closed.
  ASSERT_TRUE(waitUntil([slot] {
    return slot->spinState == SlotScene::kCounting || slot->spinState == SlotScene::kCountDone;
  }));
  h().advance(1);
  screen(picture);
  if (slot->spinState == SlotScene::kCounting) tapTag(slot->topMenu, SlotScene::kLinesTag);
  ASSERT_TRUE(waitUntil(
      [&] {
        if (SharePopup* share = findFirstOfType<SharePopup>(slot)) {
          if (eng::Node* close = findByTag(share, 20001)) h().tapNode(close);
        }
        return slot->spinState == SlotScene::kCountDone && resting(slot);
      },
      64 * 20))
      << eng::test::dumpTree(slot);
  EXPECT_EQ(slot->totalWin, win);
  EXPECT_EQ(slot->winLabel->getString(), std::to_string(win) + " ");
  EXPECT_EQ(slot->balanceText, account->balance);
}

// Machines 1 to 5, 7 and 9 from the lobby: a spin forced to win the room's bonus, the bonus played
// by touches, and the slot scene again with the win the bonus handed back, counted up and credited
// once, as on the server; then the lobby.
void Journey::playTheBonusRounds() {
  // Each room's scenario parameters; the envelopes' colours are named, so that the blue and red
  // wheels always turn.
  const std::pair<int, const char*> rounds[] = {
      {1, R"({"colours": "BRY"})"},
      {2, R"({"colours": "BR"})"},
      {3, R"({"colours": "BBBRRRYYY"})"},
      {4, R"({"level": 2})"},
      {5, R"({"picks": 3, "wheelGift": true})"},
      {7, R"({"picks": 4, "wheelGift": true})"},
      {9, R"({"endLevel": 3, "collectAll": true})"},
  };
  AccountManager* account = AccountManager::sharedAccountManager();
  for (const auto& [number, paramsText] : rounds) {
    const std::string room = std::to_string(number);
    SCOPED_TRACE("bonus of room " + room);
    Json::Value params;
    std::istringstream(paramsText) >> params;
    SlotScene* slot = enterRoom(number);
    ASSERT_TRUE(slot);
    forceSpin(number, "bonus.g" + room, params);
    tapTag(slot->topMenu, SlotScene::kSpinTag);
    ASSERT_EQ(slot->spinState, SlotScene::kSpinning);
    // The spin's own bet and line wins are in the balance once its reply is read.
    ASSERT_TRUE(waitUntil([slot] { return slot->bonusPending || shown<SlotScene>() != slot; }));
    const int64_t afterSpin = account->getBalance();

    BonusSteps steps{*this, "bonus-" + room};
    std::string total;
    switch (number) {
      case 4:
        total = steps.levelWheels();
        break;
      case 5:
        total = steps.winterGifts();
        break;
      case 7:
        total = steps.easterEggs();
        break;
      case 9:
        total = steps.templeStones();
        break;
      default:
        total = steps.envelopesThenWheels(params["colours"].asString());
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    expectBonusHandedBack(slot, total, afterSpin, "bonus-" + room + "-back");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(backToLobby(slot));
  }
}

}  // namespace marq::journey

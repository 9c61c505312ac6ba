/*
 * Lets the player open one of three boxes and counts up to a prize that ScatterManager already
 * holds. selectBag starts the counting label, and the "running_number_completed" notice, not a
 * timer, leads on to onNotifyRunningNumberCompleted, which shows the other prizes and schedules
 * the popup's removal. Removal runs onExit, which tells the rest of the game that the popup is
 * gone. chosenBag and revealed keep the pick and the reveal to one time each.
 */
#include "bonus/PickAndWinPopup.h"

#include <cstdlib>
#include <string>

#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/ScatterManager.h"
#include "render/Sprite.h"

namespace {

constexpr int kDimOpacity = 150;
constexpr float kBorderInset = 45;
constexpr float kBorderPadding = 7;
constexpr float kFlyTime = 0.25f;
constexpr float kBoxSpacing = 300;
constexpr float kBoxScale = 1.5f;
constexpr float kRevealDelay = 0.5f;
constexpr float kLeaveDelay = 3;
constexpr int kRevealZOrder = 101;
constexpr eng::Color3B kOtherPrizeColor{180, 180, 180};

// Resolves a picture name through the current game room, so the frame, title and boxes come from
// that room's image path.
std::string roomImage(const char* file) {
  return AccountManager::sharedAccountManager()->getCurrGameRoomImagePath(file);
}

}  // namespace

PickAndWinPopup* PickAndWinPopup::create(eng::Node* parent, const eng::Color4B& color,
                                         int touchPriority) {
  return createAs<PickAndWinPopup>(parent, color, touchPriority);
}

PickAndWinPopup::~PickAndWinPopup() = default;

bool PickAndWinPopup::init(int priority) { return CCLayerEx::init(priority); }

void PickAndWinPopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&PickAndWinPopup::onNotifyRunningNumberCompleted),
      "running_number_completed", nullptr);
  dimBackground(kDimOpacity);
  setBorder(roomImage("picknwin_frame.png"), kBorderInset, kBorderPadding);
  const eng::Size s = getContentSize();
  if (eng::Sprite* title = eng::Sprite::create(roomImage("picknwin_text.png"))) {
    title->setAnchorPoint(eng::Point{0.5f, 1});
    title->setPosition(s.width / 2, s.height - 60);
    addChild(title);
  }
  addBoxes();
}

void PickAndWinPopup::addBoxes() {
  if (!menu) return;
  const eng::Size s = getContentSize();
  // The boxes sit 50 below the middle, leaving room for the title at the top. In a 1000 x 400
  // popup the centre is (500, 150).
  const eng::Point centre{s.width / 2, s.height / 2 - 50};
  const std::string picture = roomImage("picknwin_box.png");
  for (int bag = 1; bag <= 3; ++bag) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        picture, picture, this, eng::menuSelector(&PickAndWinPopup::menuClickCallback));
    if (!item) continue;  // the engine logged the missing picture
    item->setTag(kFirstBoxTag + bag - 1);
    item->setPosition(centre);
    // Each box starts almost invisible at the centre, then moves and grows at the same time for a
    // quarter of a second.
    item->setScale(0.01f);
    menu->addChild(item);
    // Box 2 stays in the middle and its neighbours go 300 to either side: from a centre at x = 500
    // the boxes end at 200, 500 and 800.
    const eng::Point end{centre.x + kBoxSpacing * static_cast<float>(bag - 2), centre.y};
    item->runAction(eng::Spawn::createWith(eng::MoveTo::create(kFlyTime, end),
                                           eng::ScaleTo::create(kFlyTime, kBoxScale)));
  }
}

void PickAndWinPopup::onExit() {
  // Observers go first, so the popup hears nothing more while it leaves. The notice is posted on
  // every exit, also when the popup is taken off the stage before a pick.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::NotificationCenter::shared()->post(kCompleteNotice);
  CCLayerEx::onExit();
}

void PickAndWinPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  const int tag = item ? item->getTag() : 0;
  if (tag >= kFirstBoxTag && tag <= kFirstBoxTag + 7) selectBag(tag - kFirstBoxTag + 1);
  CCLayerEx::menuClickCallback(sender);
}

// Null when there is no menu, when the box's picture did not load, or when the number has no box.
eng::MenuItem* PickAndWinPopup::box(int bag) const {
  return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(kFirstBoxTag + bag - 1)) : nullptr;
}

void PickAndWinPopup::selectBag(int bag) {
  eng::MenuItem* picked = box(bag);
  // Only the first pick of an existing box counts; chosenBag is never set back to 0.
  if (!picked || chosenBag != 0) return;
  chosenBag = bag;
  for (int other = 1; other <= 3; ++other)
    if (eng::MenuItem* item = box(other)) item->setEnabled(false);
  // The box is hidden but stays in the menu, so its position can still be read for the label that
  // replaces it.
  picked->setVisible(false);

  // Text that does not start with a number gives a prize of 0, and the count then runs from 0 to 0
  // in no time.
  const int64_t prize = std::atoll(ScatterManager::sharedScatterManager()->pickPrize.c_str());
  // Whole seconds of fifty coins each: a prize under 50 shows at once.
  const float seconds = static_cast<float>(prize / 50);
  if (CCRunningLabelBMFont* count = CCRunningLabelBMFont::create("0", kFont, false)) {
    count->setPosition(picked->getPosition());
    count->setScale(2);
    addChild(count);
    count->startWithRange(0, prize, seconds);
  }
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/coins2.mp3");
}

void PickAndWinPopup::onNotifyRunningNumberCompleted(eng::Ref* /*object*/) {
  // Any label's arrival reveals, but only once: a second one would stack labels and removals.
  if (revealed) return;
  revealed = true;
  // Cuts off the coin sound that selectBag started, along with every other effect still playing.
  SimpleAudioEngineEx::sharedEngine()->stopAllEffects();
  const auto& prizes = ScatterManager::sharedScatterManager()->pickList;
  // Entry 0 is the prize already counted up, so the unpicked boxes begin at entry 1. With box 1
  // picked, box 2 shows entry 1 and box 3 shows entry 2.
  size_t next = 1;
  for (int bag = 1; bag <= 3; ++bag) {
    if (bag == chosenBag) continue;
    if (next >= prizes.size()) break;  // arrived before a pick: two prizes for three boxes
    eng::MenuItem* item = box(bag);
    // The entry is used up even when its box or label is missing, so a later box still shows its
    // own prize.
    const std::string& text = prizes[next++];
    eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, kFont);
    if (!item || !label) continue;
    label->setPosition(item->getPosition());
    label->setScale(1.5f);
    label->setColor(kOtherPrizeColor);
    // Added hidden and shown after half a second, so the other prizes follow the end of the count
    // instead of coinciding with it.
    label->setVisible(false);
    addChild(label, kRevealZOrder);
    label->runAction(
        eng::Sequence::createWith(eng::DelayTime::create(kRevealDelay), eng::Show::create()));
  }
  // The wait starts together with the half second above, so the other prizes stay visible for
  // about 2.5 s.
  runAction(
      eng::Sequence::createWith(eng::DelayTime::create(kLeaveDelay), eng::RemoveSelf::create()));
}

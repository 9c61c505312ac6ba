/*
 * Builds the popup's pictures and its slots when it enters the stage, asking the account manager
 * for one friend after another and filling the places left over with invite buttons. The friend
 * search runs on a position that loadFriendList carries from slot to slot, while the two slot
 * builders keep no state and draw around the point they are given. Invite clicks come back through
 * menuClickCallback, which knows them by their tag.
 */
#include "lobby/FriendsPopup.h"

#include "foundation/CommonUtils.h"
#include "foundation/MessagePopup.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "lobby/Avatar.h"
#include "lobby/PopupParts.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kRows[] = {400, 170};
// Slot centres: columns 207 points apart, rows 230.
constexpr float kColumns[] = {123, 330, 537, 744, 951};
constexpr eng::Color3B kGold{200, 200, 0};

}  // namespace

FriendsPopup* FriendsPopup::create(eng::Node* parent, const eng::Color4B& color,
                                   int touchPriority) {
  return createAs<FriendsPopup>(parent, color, touchPriority);
}

FriendsPopup::~FriendsPopup() = default;

bool FriendsPopup::init(int priority) { return CCLayerEx::init(priority); }

// The title and the bars are centred on the content width as it stands here, so the size must be
// set before the popup is added to the stage.
void FriendsPopup::onEnter() {
  CCLayerEx::onEnter();
  const float w = getContentSize().width;
  popup_parts::addBackdrop(this, {-100, -35});
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  setBorder("frame3.png", 45, 7);
  popup_parts::addPicture(this, "friends/title.png", {w / 2, 650});
  popup_parts::addPicture(this, "friends/desc.png", {0, 0.5f}, {50, 560});
  loadFriendList();
}

void FriendsPopup::onExit() { CCLayerEx::onExit(); }

std::string FriendsPopup::firstCharacters(const std::string& text, size_t characters) {
  size_t end = 0;
  // Each pass takes one lead byte and then its continuation bytes (10xxxxxx), so the cut can't
  // fall inside a character of valid UTF-8. For the bytes 6E C3 A9 21 and a limit of 2, end goes
  // to 1 and then 3. A shorter text comes back whole; a limit of 0 gives an empty string.
  for (size_t count = 0; end < text.size() && count < characters; ++count) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

void FriendsPopup::loadFriendList() {
  AccountManager* account = AccountManager::sharedAccountManager();
  const float w = getContentSize().width;
  // Starts the search before the first entry; after that it holds the listIndex of the friend just
  // placed, so the next call goes on from there.
  int position = -1;
  for (int row = 0; row < 2; ++row) {
    const float y = kRows[row];
    for (float x : kColumns) {
      const FBFriendObject* buddy = account->getNextFriend(position);
      if (buddy) {
        addFriendSlot(buddy, {x, y});
        position = buddy->listIndex;
      } else {
        addInviteSlot({x, y});
        // The friend count lies past the last index, which keeps the remaining slots on the invite
        // branch.
        position = static_cast<int>(account->friends.count());
      }
    }
    popup_parts::addPicture(this, "friends/bar.png", {w / 2, y - 110});
    popup_parts::addPicture(this, eng::formatString("friends/lv%d.png", row + 1), {965, y - 110});
  }
}

void FriendsPopup::addFriendSlot(const FBFriendObject* buddy, eng::Point at) {
  const float x = at.x, y = at.y;
  popup_parts::addPicture(this, "friends/frame.png", at);
  if (Avatar* figure = Avatar::create(false)) {
    figure->setAvatarString(buddy->avatar, {0, 0});
    figure->setScale(0.5f);
    figure->setPosition(x, y + 30);
    addChild(figure);
  }
  popup_parts::addPicture(this, "friends/frame-overlay.png", {x, y - 60});
  if (eng::BitmapFontLabel* name =
          popup_parts::addLabel(this, firstCharacters(buddy->fbName, kNameCharacters),
                                "rockwell_text_40.fnt", {0, 0.5f}, {x - 80, y - 45})) {
    name->setScale(0.5f);
    name->setColor(eng::Color3B{80, 80, 200});
  }
  if (eng::BitmapFontLabel* balance =
          popup_parts::addLabel(this, CommonUtils::formatNumberWithComma(buddy->balance),
                                "rockwell_sm.fnt", {0.5f, 0.5f}, {x, y - 73})) {
    balance->setScaleX(0.55f);
    balance->setScaleY(0.6f);
    balance->setColor(kGold);
    // The label is centred on x, so its drawn left edge is half its scaled width away. A text 200
    // points wide is drawn 110 wide, and the coin's right edge lands at x - 60.
    const float half = balance->getContentSize().width * balance->getScaleX() / 2;
    if (eng::Sprite* coin =
            popup_parts::addPicture(this, "coin.png", {1, 0.5f}, {x - half - 5, y - 73}))
      coin->setScale(0.5f);
  }
  if (eng::BitmapFontLabel* level =
          popup_parts::addLabel(this, eng::formatString("Lv%d", buddy->level), "rockwell_text.fnt",
                                {1, 1}, {x + 90, y + 85})) {
    level->setScaleX(0.6f);
    level->setScaleY(0.65f);
    level->setColor(kGold);
  }
}

void FriendsPopup::addInviteSlot(eng::Point at) {
  popup_parts::addPicture(this, "friends/frame-add.png", {at.x, at.y + 2});
  popup_parts::addButton(getMenu(), "friends/btn-invite.png", "friends/btn-invite_h.png",
                         {at.x, at.y - 60}, kInviteTag, this,
                         eng::menuSelector(&FriendsPopup::menuClickCallback));
}

void FriendsPopup::facebookInviteFriends() {
  if (!AccountManager::isFacebookConnected())
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this,
                                                              "Please connect facebook first.");
}

void FriendsPopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (item && item->getTag() == kInviteTag) facebookInviteFriends();
  // Invite clicks go on to the base layer as well, like the others.
  CCLayerEx::menuClickCallback(sender);
}

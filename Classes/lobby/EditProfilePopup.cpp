/*
 * Lays out the popup when it enters the stage, then sends confirm clicks to updateProfile and edit
 * clicks to changeAvatar. What gets sent is `nickname`, not the box's live text: addNameBox fills
 * it from the account and editBoxReturn from the box. Both go through limitName, as does the
 * server's echo before it reaches the account. The popup posts "update_name_ui" after a name
 * change and listens for "update_avatar_ui" to redraw its figure.
 */
#include "lobby/EditProfilePopup.h"

#include "foundation/SceneRegistry.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "lobby/Avatar.h"
#include "lobby/PopupParts.h"
#include "player/AccountManager.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"
#include "render/Sprite.h"

namespace {

constexpr const char* kText = "rockwell_text.fnt";
constexpr const char* kText40 = "rockwell_text_40.fnt";
constexpr const char* kExplanation =
    "Please enter your nickname and select an avatar. They will show up in Ranking and live "
    "scrolling messages. (20 char max, English only)";
constexpr eng::Color4B kEditorColour{80, 80, 80, 250};
constexpr int kEditorPriority = -1000;
constexpr eng::Size kEditorSize{1200, 680};

}  // namespace

EditProfilePopup* EditProfilePopup::create(eng::Node* parent, const eng::Color4B& color,
                                           int touchPriority) {
  return createAs<EditProfilePopup>(parent, color, touchPriority);
}

EditProfilePopup::~EditProfilePopup() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  // The children outlive this body, so the box must drop its pointer to the popup first. A
  // delegate set by someone else stays.
  if (nameBox && nameBox->getDelegate() == this) nameBox->setDelegate(nullptr);
}

bool EditProfilePopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  nickname.clear();
  return true;
}

std::string EditProfilePopup::limitName(const std::string& text) {
  std::string kept;
  for (char c : text) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up are negative and would fail the 0x20
    // test, so accented letters would be lost.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) kept += c;
  }
  // Cutting comes after filtering, so dropped bytes don't count: a tab plus 20 letters keeps all
  // 20 letters. Nineteen letters plus a two-byte character make 21 bytes and leave the 19 letters.
  return eng::cutUtf8(kept, kMaxNameBytes);
}

void EditProfilePopup::onEnter() {
  CCLayerEx::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&EditProfilePopup::onNotifyUpdateAvatarUI), "update_avatar_ui");
  // The layout depends on this size, so the opener must set it before the popup enters the stage.
  const float w = getContentSize().width, h = getContentSize().height;
  setBorder("system_frame.png", 7, 0);
  setCloseButton(30, 30, kCloseButtonTag, nullptr, nullptr);
  popup_parts::addPicture(this, "edit_profile_text.png", {w / 2, h + 8});
  popup_parts::addPicture(this, "edit_profile_pframe.png", {183, 200});
  avatarFigure = Avatar::create(false);
  if (avatarFigure) {
    avatarFigure->setAvatarString(AccountManager::sharedAccountManager()->getAvatarString(),
                                  {0, 0});
    avatarFigure->setPosition(180, h / 2 + 26);
    addChild(avatarFigure);
  }
  addEditButton();
  addExplanation();
  addNameBox();
  if (eng::MenuItemImage* confirm = popup_parts::addButton(
          getMenu(), "btn_confirm_d.png", "btn_confirm_h.png", {w - 100, h / 2 - 132}, kConfirmTag,
          this, eng::menuSelector(&EditProfilePopup::menuClickCallback))) {
    // With the anchor on the right edge, w - 100 is where the button ends: 1100 in a popup 1200
    // wide.
    confirm->setAnchorPoint(eng::Point{1, 0.5f});
    confirm->setScale(0.9f);
  }
}

void EditProfilePopup::addEditButton() {
  eng::MenuItemImage* edit =
      popup_parts::addButton(getMenu(), "button.png", "button_h.png", {175, 70}, kEditTag, this,
                             eng::menuSelector(&EditProfilePopup::menuClickCallback));
  if (!edit) return;
  edit->setScaleX(1.4f);
  edit->setScaleY(1.4f);
  const eng::Size size = edit->getContentSize();
  if (eng::BitmapFontLabel* label = popup_parts::addLabel(edit, "Edit", kText, {0.5f, 0.5f},
                                                          {size.width / 2, size.height / 2 - 2})) {
    // The button's own 1.4 scale multiplies these, so the text shows at 0.7 by 0.84.
    label->setScaleX(0.5f);
    label->setScaleY(0.6f);
  }
}

void EditProfilePopup::addExplanation() {
  eng::BitmapFontLabel* text = eng::BitmapFontLabel::create(kExplanation, kText40, 770);
  if (!text) return;
  // Anchored at its top left corner, the text grows downwards from 72 below the popup's top edge.
  text->setAnchorPoint(eng::Point{0, 1});
  text->setPosition(350, getContentSize().height - 72);
  addChild(text);
}

void EditProfilePopup::addNameBox() {
  eng::NineSliceSprite* background = eng::NineSliceSprite::create("text_edit.png");
  nameBox = eng::EditBox::create(eng::Size{750, 40}, background);
  if (!nameBox) return;
  nameBox->setAnchorPoint(eng::Point{0, 0.5f});
  nameBox->setPosition(350, getContentSize().height / 2 - 25);
  nameBox->setFont(kText40);
  nameBox->setFontColor(eng::Color3B{0, 0, 0});
  nameBox->setInputMode(eng::EditBoxInputMode::SingleLine);
  nameBox->setReturnType(eng::KeyboardReturnType::Done);
  nameBox->setTouchPriority(touchPriority);
  nameBox->setDelegate(this);
  addChild(nameBox);
  // The stored name is filtered too, and `nickname` is set here directly so that confirm works
  // without any typing. If nothing is left, both stay empty.
  const std::string stored = limitName(AccountManager::sharedAccountManager()->name);
  if (!stored.empty()) {
    nameBox->setText(stored);
    nickname = stored;
  }
}

void EditProfilePopup::editBoxReturn(eng::EditBox* box) {
  if (!box) return;
  const std::string text = limitName(box->getText());
  // Writing the filtered text back keeps the box showing exactly what confirm will send.
  if (text != box->getText()) box->setText(text);
  nickname = text;
  eng::log("text is %s", nickname.c_str());
}

void EditProfilePopup::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  if (item->getTag() == kConfirmTag) updateProfile();
  if (item->getTag() == kEditTag) changeAvatar();
  // Runs for the popup's own two buttons as well as for other tags.
  CCLayerEx::menuClickCallback(sender);
}

void EditProfilePopup::updateProfile() {
  // An empty name is never sent, so confirm does nothing until there is one.
  if (nickname.empty()) return;
  popup_parts::sendProfileTask("set.name", "setName.php", "name", nickname, this, this,
                               serverTaskSelector(&EditProfilePopup::onUpdateProfileCompleted));
}

void EditProfilePopup::changeAvatar() {
  eng::Node* editor = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
      scene_names::kEditAvatarPopup, this, kEditorColour, kEditorPriority);
  if (!editor) return;
  const eng::Size own = getContentSize();
  editor->setContentSize(kEditorSize);
  // Centres the editor on the popup: for 1200x435 this gives x = 0 and y = -122.5, so the taller
  // editor overhangs equally above and below.
  editor->setPosition((own.width - kEditorSize.width) / 2, (own.height - kEditorSize.height) / 2);
  addChild(editor, 100);
}

void EditProfilePopup::onUpdateProfileCompleted(int, CCServerTask* task) {
  popup_parts::finishProfileTask(this, task, "name", [](const std::string& echo) {
    // The server's echo keeps to the same rules as what the player typed.
    const std::string name = limitName(echo);
    // An echo with nothing left after filtering keeps the old name and posts nothing.
    if (name.empty()) return;
    // Set before the post, so observers that read the account see the new name.
    AccountManager::sharedAccountManager()->name = name;
    eng::NotificationCenter::shared()->post("update_name_ui");
  });
}

// The new figure is read from the account; the notification's object is ignored.
void EditProfilePopup::onNotifyUpdateAvatarUI(eng::Ref*) {
  if (avatarFigure)
    avatarFigure->setAvatarString(AccountManager::sharedAccountManager()->getAvatarString(),
                                  {0, 0});
}

void EditProfilePopup::onExit() {
  // Pairs with the registration in onEnter, so entering again doesn't leave two.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  CCLayerEx::onExit();
}

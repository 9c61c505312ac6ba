/*
 * Lets the player change gender, part, item and colour on a preview figure and saves the outcome
 * through the server. Choices narrow step by step: the gender and group decide the part buttons,
 * the part and colour decide the item grid, and an item click writes into the preview. The current
 * fields hold these choices, and picture names and lookups are made from them, so each must be set
 * before the menus below it are rebuilt. Clicks, the confirmation's included, meet in
 * menuClickCallback and are told apart by tag. The account changes only when a save is answered.
 */
#include "lobby/EditAvatarPopup.h"

#include <algorithm>
#include <cstdint>

#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "lobby/Avatar.h"
#include "lobby/PopupParts.h"
#include "player/AccountManager.h"
#include "player/AvatarManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/Sprite.h"

namespace {

constexpr float kTrimMargin = 20;
constexpr float kCellBox = 300;    // times the cell scale: the box of a trimmed picture
constexpr float kCellCentre = 60;  // the middle of "avatar/mi.png"
constexpr float kGridLeft = 435;
constexpr float kGridTop = 415;
constexpr float kGap = 25;
constexpr int kRow = 5;
constexpr const char* kConfirmText =
    "Changing gender will reset your previous \navatar settings \nConfirm to proceed ?";

// Maps every value but 1 and 2 to 0, which callers test as no usable gender.
int validGender(int gender) { return gender == 1 || gender == 2 ? gender : 0; }

bool offers(const AvatarPart* part, int colorId) {
  for (int k = 0; k < part->getColorOptionCount(); ++k)
    if (part->getColorOption(k)->colorId == colorId) return true;
  return false;
}

// The colour a coloured part's items are shown in: the one asked for when the part offers it, else
// colour 1, else (a part without colour 1) its first colour. Parts without colours keep the id.
int shownColour(const AvatarPart* part, int colorId) {
  // A part offering colours 3 and 5 that is asked for 0 falls through to 3; one offering 1 and 4
  // gives 1.
  if (part->getColorOptionCount() == 0 || offers(part, colorId)) return colorId;
  return offers(part, 1) ? 1 : part->getColorOption(0)->colorId;
}

bool exists(const std::string& picture) {
  return !picture.empty() && eng::FileUtils::shared()->isFileExist(picture);
}

}  // namespace

EditAvatarPopup* EditAvatarPopup::create(eng::Node* parent, const eng::Color4B& color,
                                         int touchPriority) {
  return createAs<EditAvatarPopup>(parent, color, touchPriority);
}

EditAvatarPopup::~EditAvatarPopup() = default;

bool EditAvatarPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  // -1 marks nothing chosen yet; onEnter replaces gender and group before the first lookup.
  currentPartId = currentItem = currentColorId = currentGender = currentGroup = -1;
  catalogue = AvatarManager::sharedAvatarManager();
  return true;
}

// ---- building

void EditAvatarPopup::onEnter() {
  CCLayerEx::onEnter();
  const float w = getContentSize().width, h = getContentSize().height;
  popup_parts::addBackdrop(this, {-40, -20});
  setBorder("frame3.png", 45, 7);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  popup_parts::addPicture(this, "avatar/editor/title.png", {w / 2, h - 6});

  // A figure the catalogue has no parts for starts from the boy's default, as an empty one does.
  std::string avatar = AccountManager::sharedAccountManager()->getAvatarString();
  if (validGender(catalogue->parseAvatarString(avatar).gender) == 0)
    avatar = catalogue->getDefaultAvatarString(1);
  avatarFigure = Avatar::create(false);
  if (avatarFigure) {
    avatarFigure->setAvatarString(avatar, {0, 0});
    avatarFigure->setPosition(180, h / 2);
    avatarFigure->setScale(0.9f);
    addChild(avatarFigure, 10);
  }
  // Both themes sit at the same point and start hidden; updateGenderTheme shows one of them.
  boyTheme = popup_parts::addPicture(this, "avatar/editor/theme-boy.png", {w / 2, h / 2 + 10});
  girlTheme = popup_parts::addPicture(this, "avatar/editor/theme-girl.png", {w / 2, h / 2 + 10});
  for (eng::Sprite* theme : {boyTheme, girlTheme})
    if (theme) theme->setVisible(false);
  addButtons();

  // From here the order matters: gender and group first, then the part buttons, then the first
  // part, because showItemsByPart disables one of the buttons that refreshPartsMenu has just made.
  currentGender = avatarFigure ? avatarFigure->getAvatarGender() : 1;
  currentGroup = 1;
  updateGenderTheme();
  refreshPartsMenu(true);
  showFirstPartOfGroup();
}

void EditAvatarPopup::addButtons() {
  const eng::MenuHandler click = eng::menuSelector(&EditAvatarPopup::menuClickCallback);
  popup_parts::addButton(getMenu(), "avatar/editor/mi-boy.png", "avatar/editor/mi-boy-s.png",
                         {116, 582}, kBoyTag, this, click);
  popup_parts::addButton(getMenu(), "avatar/editor/mi-girl.png", "avatar/editor/mi-girl-s.png",
                         {251, 582}, kGirlTag, this, click);
  groupMarker1 = popup_parts::addPicture(this, "avatar/editor/selection.png", {512, 618}, 10);
  groupMarker2 = popup_parts::addPicture(this, "avatar/editor/selection.png", {836, 618}, 10);
  for (eng::Sprite* marker : {groupMarker1, groupMarker2})
    if (marker) marker->setVisible(false);
  colorsLabel = popup_parts::addPicture(this, "avatar/editor/text-colors.png", {269, 52});
  if (colorsLabel) colorsLabel->setVisible(false);
  if (eng::MenuItemImage* save =
          popup_parts::addButton(getMenu(), "btn_confirm_d.png", "btn_confirm_h.png",
                                 {getContentSize().width - 150, 50}, kSaveTag, this, click))
    save->setScale(0.7f);
}

void EditAvatarPopup::updateGenderTheme() {
  if (boyTheme) boyTheme->setVisible(currentGender == 1);
  if (girlTheme) girlTheme->setVisible(currentGender != 1);
}

void EditAvatarPopup::removeMenuItems(int firstTag, int lastTag) {
  eng::Menu* own = getMenu();
  if (!own) return;
  // Several children may share a tag, so each tag is removed until none is left. Both ends of the
  // range are included.
  for (int tag = firstTag; tag <= lastTag; ++tag) {
    while (own->getChildByTag(tag)) own->removeChildByTag(tag);
  }
}

void EditAvatarPopup::refreshPartsMenu(bool withGroups) {
  const eng::MenuHandler click = eng::menuSelector(&EditAvatarPopup::menuClickCallback);
  removeMenuItems(kPartTag, kPartTag + kMaxParts - 1);
  // The group buttons' pictures depend on the gender and their own number; a mere group change
  // keeps them, and with them the button that was clicked.
  if (withGroups) {
    removeMenuItems(kGroupTag + 1, kGroupTag + 2);
    const float x[] = {512, 836};
    for (int group : {1, 2}) {
      const std::string stem =
          eng::formatString("avatar/editor/%d/mi-group%d", currentGender, group);
      popup_parts::addButton(getMenu(), stem + ".png", stem + "-s.png", {x[group - 1], 582},
                             kGroupTag + group, this, click);
    }
  }
  if (groupMarker1) groupMarker1->setVisible(currentGroup == 1);
  if (groupMarker2) groupMarker2->setVisible(currentGroup != 1);

  eng::Point cursor{370, 520};
  const int count = std::min(catalogue->getAvatarPartCount(currentGender), kMaxParts);
  for (int j = 0; j < count; ++j) {
    AvatarPart* part = catalogue->getAvatarPartByIndex(currentGender, j);
    // Parts of the other group are passed over but keep their index, so tags stay unique: a button
    // for index 4 has kPartTag + 4 wherever it stands in the row.
    if (!part || part->group != currentGroup) continue;
    const std::string stem =
        eng::formatString("avatar/editor/%d/mi-%s", currentGender, part->prefix.c_str());
    eng::MenuItemImage* button =
        popup_parts::addButton(getMenu(), stem + ".png", stem + "-s.png", cursor, kPartTag + j,
                               this, click, stem + "-s.png");
    if (!button) continue;
    button->setAnchorPoint(eng::Point{0, 0.5f});
    button->setUserObject(part);
    cursor.x += button->getContentSize().width + 26;
  }
}

void EditAvatarPopup::showFirstPartOfGroup() {
  // Colour 0 is passed on to shownColour, which replaces it when the part has colours but not that
  // one.
  if (AvatarPart* first = catalogue->getFirstAvatarPartByGroup(currentGender, currentGroup))
    showItemsByPart(first->partId, 0, kCellScale, true);
}

// ---- the item grid and the colours

std::string EditAvatarPopup::itemPicture(int item) const {
  // Works from currentGender, currentPartId and currentColorId, so these must already describe the
  // part being shown. An empty result means no picture.
  AvatarPart* part = catalogue->getAvatarPartByPartId(currentGender, currentPartId);
  if (!part) return {};
  if (item == 1 && part->optional) return "avatar/remove.png";
  const char* prefix = part->getImageFilePrefix().c_str();
  // For gender 1 and item 3 the name is avatar/1/, the prefix and 03.png; with colours the
  // colour's name is added, as in 03_name.png.
  if (part->getColorOptionCount() == 0)
    return eng::formatString("avatar/%d/%s%02d.png", currentGender, prefix, item);
  AvatarColor* color = catalogue->getAvatarColorByColorId(currentColorId);
  if (!color) return {};  // a colour the catalogue lacks shows no items
  return eng::formatString("avatar/%d/%s%02d_%s.png", currentGender, prefix, item,
                           color->name.c_str());
}

void EditAvatarPopup::showItemsByPart(int partId, int colorId, float scale, bool showColors) {
  AvatarPart* part = catalogue->getAvatarPartByPartId(currentGender, partId);
  if (!part) return;
  // Disables the button of the shown part and enables the rest. The tag kPartTag - 1 + i stands
  // for part id i, while refreshPartsMenu tags by index, so this relies on ids running from 1 in
  // catalogue order.
  for (int i = 1; i <= kMaxParts; ++i) {
    if (auto* button = dynamic_cast<eng::MenuItem*>(getMenu()->getChildByTag(kPartTag - 1 + i)))
      button->setEnabled(i != partId);
  }
  removeMenuItems(kItemTag + 1, kItemTag + kMaxItems);
  // Set before the grid is drawn, because itemPicture reads both fields.
  currentPartId = partId;
  currentColorId = shownColour(part, colorId);

  eng::Point cursor{kGridLeft, kGridTop};
  for (int n = 1; n <= kMaxItems; ++n)
    addItemCell(n, itemPicture(n), part->smartZoom, scale, cursor);
  // A colour click passes false, since the part and therefore its colour buttons are unchanged.
  if (showColors) showColorPicker(partId, part->getColorOptionCount() > 0);
}

void EditAvatarPopup::addItemCell(int item, const std::string& picture, bool smartZoom, float scale,
                                  eng::Point& cursor) {
  const eng::MenuHandler click = eng::menuSelector(&EditAvatarPopup::menuClickCallback);
  const bool rowEnds = item % kRow == 0;
  // Without smart zoom the picture is itself the button; with it, the trimmed picture is fitted
  // into a box and laid on a plain cell.
  if (!smartZoom) {
    eng::MenuItemImage* cell =
        exists(picture) ? eng::MenuItemImage::create(picture, picture, this, click) : nullptr;
    const eng::Size size = cell ? cell->getContentSize() : eng::Size{0, 0};
    if (cell && size.width > 0) {
      cell->setPosition(cursor);
      cell->setScale(scale);
      cell->setTag(kItemTag + item);
      getMenu()->addChild(cell);
    }
    cursor.x += size.width * kCellScale + kGap;
    if (rowEnds) cursor = {kGridLeft, cursor.y - size.height * kCellScale};
    return;
  }
  float fitted = 1;
  eng::Sprite* sprite =
      !exists(picture)
          ? nullptr
          : createAutoScaleSprite2(picture.c_str(), {scale * kCellBox, scale * kCellBox}, fitted);
  if (!sprite) return;  // the cell is dropped and the next item takes its place
  eng::MenuItemImage* cell =
      eng::MenuItemImage::create("avatar/mi.png", "avatar/mi.png", this, click);
  if (cell) {
    cell->addChild(sprite);
    if (sprite->getContentSize().width * sprite->getScaleX() > 0) {
      cell->setPosition(cursor);
      cell->setTag(kItemTag + item);
      getMenu()->addChild(cell);
    }
  }
  // The step uses the box, not the trimmed picture, so cells of different pictures stay evenly
  // spaced.
  cursor.x += scale * kCellBox + kGap;
  if (rowEnds) cursor = {kGridLeft, cursor.y - scale * kCellBox};
}

void EditAvatarPopup::showColorPicker(int partId, bool show) {
  if (colorsLabel) colorsLabel->setVisible(false);
  // The old buttons go before the early return, so a part without colours shows no picker.
  removeMenuItems(kColorTag, kColorTag + kMaxColors - 1);
  AvatarPart* part = catalogue->getAvatarPartByPartId(currentGender, partId);
  if (!show || !part) return;
  eng::Point cursor{375, 50};
  const int count = std::min(part->getColorOptionCount(), kMaxColors);
  for (int k = 0; k < count; ++k) {
    AvatarColor* color = part->getColorOption(k);
    eng::Sprite* normal = eng::Sprite::create("avatar/editor/color-option.png");
    eng::Sprite* pressed = eng::Sprite::create("avatar/editor/color-option.png");
    if (!color || !normal || !pressed) continue;
    for (eng::Sprite* look : {normal, pressed})
      look->setColor(eng::Color3B{color->r, color->g, color->b});
    eng::MenuItemSprite* button = eng::MenuItemSprite::create(
        normal, pressed, this, eng::menuSelector(&EditAvatarPopup::menuClickCallback));
    if (!button) continue;
    button->setPosition(cursor);
    button->setTag(kColorTag + k);
    button->setUserObject(color);
    getMenu()->addChild(button);
    cursor.x += button->getContentSize().width + 2;
  }
  if (colorsLabel) colorsLabel->setVisible(true);
}

// ---- trimmed cells

bool EditAvatarPopup::getSpriteTrimPara(const char* file, int& left, int& right, int& top,
                                        int& bottom) {
  eng::RefPtr<eng::Image> image(file ? eng::Image::createWithFile(file) : nullptr);
  if (!image || image->isEmpty()) return false;
  const int w = image->width(), h = image->height();
  // The start values lie beyond the opposite edges, so the first visible pixel sets all four, and
  // lastRow stays -1 if there is none.
  int firstRow = h, lastRow = -1, firstCol = w, lastCol = -1;
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      if (image->pixelAt(x, row).a == 0) continue;
      firstRow = std::min(firstRow, row);
      lastRow = std::max(lastRow, row);
      firstCol = std::min(firstCol, x);
      lastCol = std::max(lastCol, x);
    }
  }
  if (lastRow < 0) {  // nothing visible: the whole picture, which draws nothing anyway
    firstRow = firstCol = 0;
    lastRow = h - 1;
    lastCol = w - 1;
  }
  const int margin = static_cast<int>(kTrimMargin);
  // Clamped to the picture: in 200 rows with visible rows 10 to 99, top is 0 rather than -10 and
  // bottom is 119.
  top = std::max(firstRow - margin, 0);
  bottom = std::min(lastRow + margin, h - 1);
  left = std::max(firstCol - margin, 0);
  right = std::min(lastCol + margin, w - 1);
  // The smaller side margin is used on both sides, so the box is centred across and still holds
  // the whole figure: in 200 columns, left 30 and right 139 leave 30 and 61, so the box becomes 30
  // to 170.
  const int side = std::min(left, w - right);
  left = side;
  right = w - side;
  eng::log("Bounding Rect left,right(%d,%d)  top,bottom(%d,%d)", left, right, top, bottom);
  // Image sizes are in pixels, sprite sizes in points: at a factor of 2 the values 30 and 170
  // become 15 and 85.
  const float factor = eng::Director::shared()->getContentScaleFactor();
  for (int* value : {&left, &right, &top, &bottom})
    *value = static_cast<int>(static_cast<float>(*value) / factor);
  return true;
}

float EditAvatarPopup::getScaleFactorForBoundingBox2(eng::Size size, eng::Size box) {
  // Shrinks but never enlarges. 200 by 120 in a box of 100 by 100 gives 0.5 across and about 0.83
  // down; the smaller one fits both.
  if (size.width <= box.width && size.height <= box.height) return 1;
  const float across = size.width > box.width ? box.width / size.width : 1;
  const float down = size.height > box.height ? box.height / size.height : 1;
  return std::min({1.0f, across, down});
}

eng::Sprite* EditAvatarPopup::createAutoScaleSprite2(const char* file, eng::Size box,
                                                     float& scale) {
  int left = 0, right = 0, top = 0, bottom = 0;
  if (!getSpriteTrimPara(file, left, right, top, bottom)) return nullptr;
  eng::Sprite* sprite = eng::Sprite::create(file);
  if (!sprite) return nullptr;
  scale = getScaleFactorForBoundingBox2(
      {static_cast<float>(right - left), static_cast<float>(bottom - top)}, box);
  sprite->setScale(scale);
  const eng::Size size = sprite->getContentSize();
  // Moves the sprite so that the middle of the trimmed box, not of the picture, lies on the cell's
  // centre. With 200 rows, top 0 and bottom 119 the visible part is high in the picture, so at
  // scale 1 the sprite is lowered by 40.5, from (0 - 81) / 2. Across, the term is near 0 because
  // the sides were evened.
  sprite->setPosition(
      kCellCentre +
          scale * (static_cast<float>(left) - (size.width - static_cast<float>(right))) / 2,
      kCellCentre +
          scale * (static_cast<float>(top) - (size.height - static_cast<float>(bottom))) / 2);
  return sprite;
}

// ---- gender

void EditAvatarPopup::showConfirmChangeGender(int gender) {
  const float w = getContentSize().width, h = getContentSize().height;
  CCLayerEx* confirm = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 0}, -1000);
  if (!confirm) return;
  confirm->setContentSize(eng::Size{800, 300});
  confirm->setPosition((w - 800) / 2, (h - 300) / 2);
  confirm->dimBackground(80);
  confirm->setBorder("system_frame.png", 45, 0);
  confirm->setTag(kConfirmationTag);
  // The wanted gender travels in the layer's user data as a number, not a pointer to anything;
  // changeAvatarGender reads it back.
  confirm->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(gender)));
  if (eng::BitmapFontLabel* text =
          popup_parts::addLabel(confirm, kConfirmText, "rockwell_text_60.fnt", {0, 1}, {50, 250})) {
    const eng::Size size = text->getContentSize();
    float fit = 1;
    // Shrinks the text into 700 by 150: a label of 1400 by 200 gets the smaller of 0.5 and 0.75.
    if (size.width > 0) fit = std::min(fit, (800 - 100) / size.width);
    if (size.height > 0) fit = std::min(fit, (300 - 150) / size.height);
    text->setScale(fit);
  }
  // The editor, not the confirmation, is the target of both buttons, so the answer arrives in its
  // menuClickCallback.
  const eng::MenuHandler click = eng::menuSelector(&EditAvatarPopup::menuClickCallback);
  if (eng::MenuItemImage* yes =
          popup_parts::addButton(confirm->getMenu(), "btn_confirm_d.png", "btn_confirm_h.png",
                                 {310, 60}, kConfirmGenderTag, this, click))
    yes->setScale(0.66f);
  if (eng::MenuItemImage* no =
          popup_parts::addButton(confirm->getMenu(), "btn_cancel.png", "btn_cancel_h.png",
                                 {490, 60}, kCancelGenderTag, this, click))
    no->setScale(1.056f);
  addChild(confirm, 1000);
}

void EditAvatarPopup::changeAvatarGender() {
  eng::Node* confirm = getChildByTag(kConfirmationTag);
  if (!confirm) return;
  // Read before the removal, which may destroy the confirmation.
  const int gender = static_cast<int>(reinterpret_cast<intptr_t>(confirm->getUserData()));
  removeChild(confirm, true);
  if (validGender(gender) == 0) return;
  currentGender = gender;
  currentGroup = 1;
  // Only the preview is reset; the account's avatar stays until a save succeeds.
  if (avatarFigure)
    avatarFigure->setAvatarString(catalogue->getDefaultAvatarString(gender), {0, 0});
  updateGenderTheme();
  refreshPartsMenu(true);
  showFirstPartOfGroup();
}

// ---- clicks

void EditAvatarPopup::clickPart(eng::Node* button) {
  auto* part = dynamic_cast<AvatarPart*>(button->getUserObject());
  if (!part) return;
  int item = 0, color = 0;
  // The grid opens in the colour the figure has on this part; the item found is not used.
  if (avatarFigure) avatarFigure->getAvatarPart(part->partId, item, color);
  showItemsByPart(part->partId, color, kCellScale, true);
}

void EditAvatarPopup::menuClickCallback(eng::Ref* sender) {
  // A click may remove the very button that made it (the confirmation's buttons, rebuilt rows).
  eng::RefPtr<eng::Ref> hold(sender);
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item) return;
  const int tag = item->getTag();
  if (tag == kGroupTag + 1 || tag == kGroupTag + 2) {
    currentGroup = tag - kGroupTag;
    refreshPartsMenu(false);
    showFirstPartOfGroup();
  } else if (tag == kConfirmGenderTag) {
    changeAvatarGender();
  } else if (tag == kCancelGenderTag) {
    if (getChildByTag(kConfirmationTag)) removeChildByTag(kConfirmationTag);
  } else if (tag == kSaveTag) {
    updateAvatarToServer();
  } else if (tag == kBoyTag && currentGender == 2) {
    showConfirmChangeGender(1);
  } else if (tag == kGirlTag && currentGender == 1) {
    showConfirmChangeGender(2);
  } else if (tag >= kPartTag && tag < kPartTag + kMaxParts) {
    clickPart(item);
  } else if (tag > kItemTag && tag <= kItemTag + kMaxItems) {
    // Items count from 1, unlike parts and colours, whose tags start at offset 0.
    currentItem = tag - kItemTag;
    if (avatarFigure) avatarFigure->setAvatarPart(currentPartId, currentItem, currentColorId);
  } else if (tag >= kColorTag && tag < kColorTag + kMaxColors) {
    // A colour click redraws the grid only; the figure takes the colour with the next item click.
    if (auto* color = dynamic_cast<AvatarColor*>(item->getUserObject()))
      showItemsByPart(currentPartId, color->colorId, kCellScale, false);
  }
  CCLayerEx::menuClickCallback(sender);
}

// ---- saving

std::string EditAvatarPopup::rebuildAvatarString(const std::string& text) {
  // Parsing and formatting again brings the outgoing text and the server's echo into one form.
  // Empty means not to be used: a null avatar, a gender other than 1 or 2, or more than 49
  // characters.
  const AvatarSpec spec = AvatarManager::sharedAvatarManager()->parseAvatarString(text);
  if (spec.isNull || validGender(spec.gender) == 0) return {};
  std::string out = eng::formatString("%d", spec.gender);
  for (const AvatarEntry& entry : spec.entries)
    out += "," + AvatarManager::formatAvatarEntry(entry.item, entry.colorId);
  return out.size() <= Avatar::kMaxAvatarString ? out : std::string();
}

void EditAvatarPopup::updateAvatarToServer() {
  if (!avatarFigure) return;
  const std::string text = rebuildAvatarString(avatarFigure->getAvatarString());
  if (text.empty()) return;
  popup_parts::sendProfileTask("set.avatar", "setAvatar.php", "avatar", text, this, this,
                               serverTaskSelector(&EditAvatarPopup::onUpdateAvatarCompleted));
}

void EditAvatarPopup::onUpdateAvatarCompleted(int, CCServerTask* task) {
  popup_parts::finishProfileTask(this, task, "avatar", [](const std::string& echo) {
    // The echo is checked like the outgoing text, so an unusable reply leaves the account as it
    // was.
    const std::string avatar = rebuildAvatarString(echo);
    if (avatar.empty()) {
      eng::log("set.avatar - the reply names no avatar the catalogue can draw; kept the old one");
      return;
    }
    AccountManager::sharedAccountManager()->setAvatarString(avatar);
    // Posted after the account is updated, so observers that read it get the new avatar.
    eng::NotificationCenter::shared()->post("update_avatar_ui");
  });
}

void EditAvatarPopup::onExit() { CCLayerEx::onExit(); }

// EditAvatarPopup: the modal editor in which the player dresses the figure other players see. The
// figure at the left; boy and girl buttons (a change asks for confirmation and starts again from
// that gender's default figure); two groups of body parts with one button per part; a grid of up
// to 15 items of the chosen part, some trimmed to their visible pixels and scaled into their cell;
// colour buttons when the part comes in colours; a save button that sends the figure with
// "set.avatar". It edits its own figure: the account's avatar changes only when the server accepts
// the save, and then "update_avatar_ui" tells the other figures. What it sends and what it stores
// are avatar strings rebuilt from numbers (at most 49 characters), never the server's text. Owns
// its children; borrows the avatar catalogue and the account; registers no observers. Engine thread
// only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"

class Avatar;
class AvatarManager;
class CCServerTask;
struct AvatarSpec;

namespace eng {
class Sprite;
}

class EditAvatarPopup : public CCLayerEx {
 public:
  static constexpr int kGroupTag = 12000;  // + the group, 1 or 2
  static constexpr int kConfirmGenderTag = 13001;
  static constexpr int kCancelGenderTag = 13002;
  static constexpr int kSaveTag = 14001;
  static constexpr int kBoyTag = 15001;
  static constexpr int kGirlTag = 15002;
  static constexpr int kPartTag = 15051;   // + the part's position in the gender's list
  static constexpr int kItemTag = 15100;   // + the item number
  static constexpr int kColorTag = 16001;  // + the colour's position in the part's list
  static constexpr int kConfirmationTag = 1001;
  static constexpr int kMaxParts = 10;
  static constexpr int kMaxItems = 15;
  static constexpr int kMaxColors = 15;
  static constexpr float kCellScale = 0.4f;

  // Not attached: the profile editor sizes (1200x680), places and adds it.
  static EditAvatarPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~EditAvatarPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  void updateGenderTheme();
  void refreshPartsMenu(bool withGroups);
  void showItemsByPart(int partId, int colorId, float scale, bool showColors);
  void showColorPicker(int partId, bool show);
  void showConfirmChangeGender(int gender);
  void changeAvatarGender();
  void updateAvatarToServer();
  void onUpdateAvatarCompleted(int status, CCServerTask* task);

  // The box of a picture's visible pixels with 20 pixels of margin, symmetric about its vertical
  // centre line (rows from the top, columns from the left); false when it cannot be loaded.
  static bool getSpriteTrimPara(const char* file, int& left, int& right, int& top, int& bottom);
  // The scale that fits `size` into `box`; never above 1.
  static float getScaleFactorForBoundingBox2(eng::Size size, eng::Size box);
  // A sprite of the picture whose trimmed box is scaled into `box` and centred on (60, 60) of its
  // cell; `scale` receives the scale. Autoreleased; null when the picture cannot be loaded.
  static eng::Sprite* createAutoScaleSprite2(const char* file, eng::Size box, float& scale);
  // The avatar string of `text` rebuilt from its numbers: the gender (1 or 2) and one entry per
  // catalogue part. Empty for the null avatar, another gender, or a result past 49 characters.
  static std::string rebuildAvatarString(const std::string& text);

  const char* typeName() const override { return "EditAvatarPopup"; }

  EditAvatarPopup() = default;

  Avatar* avatarFigure = nullptr;  // children
  AvatarManager* catalogue = nullptr;
  eng::Sprite* boyTheme = nullptr;
  eng::Sprite* girlTheme = nullptr;
  eng::Sprite* groupMarker1 = nullptr;
  eng::Sprite* groupMarker2 = nullptr;
  eng::Sprite* colorsLabel = nullptr;
  int currentGender = -1;
  int currentGroup = -1;
  int currentPartId = -1;
  int currentItem = -1;
  int currentColorId = -1;

 private:
  void addButtons();
  // The first part of the group for the current gender, in colour 1 when it has colours.
  void showFirstPartOfGroup();
  void removeMenuItems(int firstTag, int lastTag);
  void addItemCell(int item, const std::string& picture, bool smartZoom, float scale,
                   eng::Point& cursor);
  std::string itemPicture(int item) const;
  void clickPart(eng::Node* button);
};

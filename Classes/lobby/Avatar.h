// Avatar: the node that draws a player's figure from an avatar string, full size or as a 60-point
// thumbnail: a base picture with one picture per body part laid over it in increasing part id.
// Owns its composed picture (its only child); borrows the avatar catalogue. Engine thread only.
// Picture names are made from numbers only, so another player's string never names a file. Where
// the device renders into textures, the composed figure is flattened into one sprite.
#pragma once

#include <string>
#include <vector>

#include "base/Geometry.h"
#include "render/Sprite.h"

class AvatarManager;

class Avatar : public eng::Node {
 public:
  // Longer strings are no avatar: they draw the null figure (no system string comes near it).
  static constexpr size_t kMaxAvatarString = 49;

  static Avatar* create(bool thumb);  // autoreleased; null when init fails
  ~Avatar() override = default;

  void onEnter() override;
  void onExit() override;
  using eng::Node::init;
  virtual bool init(bool thumb);

  bool setAvatarString(const std::string& text, eng::Point offset);
  std::string getAvatarString() const;
  int getAvatarGender() const;
  bool getAvatarPart(int index, int& item, int& color) const;
  bool setAvatarPart(int index, int item, int color);

  void build();
  void build_thumb();
  // One sprite on a texture holding `base` with its parts, shifted by the offset inside its frame;
  // `base` itself when no texture of its size can be made.
  eng::Sprite* flattenSprite(eng::Sprite* base);

  bool isThumb() const { return thumb; }
  bool isNullAvatar() const { return nullAvatar; }
  eng::Sprite* getPicture() const { return picture; }

 private:
  Avatar() = default;
  eng::Sprite* makeBase(const char* file);
  void place(eng::Sprite* base);

  AvatarManager* catalogue = nullptr;
  bool thumb = false;
  bool nullAvatar = true;
  int gender = 0;
  std::string avatarString;
  std::vector<std::string> entries;
  eng::Sprite* picture = nullptr;  // held as a child
  eng::Point offset{0, 0};
};

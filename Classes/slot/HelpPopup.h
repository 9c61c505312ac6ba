// HelpPopup: the modal pay-table help of a slot machine. A framed, dimmed popup with the room's
// logo and a close button; the slot scene's layout fills it through the drawing operations below
// with golden boxes, symbol pictures with their pays and description texts. It reads the pay table
// and the current room's picture paths, owns only its children and never changes either manager.
// Engine thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"
#include "render/BitmapFontLabel.h"
#include "render/NineSliceSprite.h"

class AccountManager;

class HelpPopup : public CCLayerEx {
 public:
  static constexpr const char* kFont = "rockwell_text_40.fnt";
  static constexpr float kSymbolWidth =
      105;  // every symbol picture is shown this wide before the block scale
  static constexpr float kPayTextX = 115;

  // Not attached: the caller sizes, places and adds it; its close removes it from `parent`.
  static HelpPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  // Every click goes to the close handling.
  virtual void menuClickCallback(eng::Ref* sender);

  void setGameFolder(const std::string& folder) { gameFolder = folder; }
  const std::string& getGameFolder() const { return gameFolder; }

  // A golden nine-slice box; null when its picture is missing.
  eng::NineSliceSprite* drawGoldenFrame2(eng::Point position, eng::Size size, eng::Point anchor,
                                         int opacity);
  // A symbol picture with its pay lines beside it: anchored at its left middle (createSymBlock) or
  // its top left (createSymBlock2). An entry the pay table does not have shows the picture with no
  // lines.
  eng::Node* createSymBlock(int entry, const std::string& symbol, float scale, eng::Point position,
                            const std::string& caption, float captionScale);
  eng::Node* createSymBlock2(int entry, const std::string& symbol, float scale, eng::Point position,
                             const std::string& caption, float captionScale);
  // A yellow text anchored at its left middle (addText) or its top left (addText2).
  eng::BitmapFontLabel* addText(const std::string& text, eng::Point position, float scale);
  eng::BitmapFontLabel* addText2(const std::string& text, eng::Point position, float scale);

  // The pay lines of a pay-table entry: "<k>x - <pay> <caption>\n" for each non-zero pay, five
  // symbols first; "" for an entry the table does not have.
  static std::string payText(int entry, const std::string& caption);

  const char* typeName() const override { return "HelpPopup"; }

  HelpPopup() = default;

 private:
  eng::Node* symBlock(int entry, const std::string& symbol, float scale, eng::Point position,
                      const std::string& caption, float captionScale, eng::Point anchor);
  eng::BitmapFontLabel* text(const std::string& text, eng::Point position, float scale,
                             eng::Point anchor);

  std::string gameFolder;
  AccountManager* accountManager = nullptr;  // the shared instance, never freed
};

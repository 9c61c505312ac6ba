/*
 * Builds a framed popup out of sprites, nine-slice frames and bitmap text, all added as children
 * of one layer. init stores the account manager, which onEnter uses to find the room's logo and
 * symBlock to find symbol pictures, so init must have succeeded before either runs. The paired
 * public operations are thin wrappers: each passes its own anchor to a shared private helper,
 * symBlock or text. Pay lines come from payText, which reads the shared pay table and needs no
 * popup instance.
 */
#include "slot/HelpPopup.h"

#include <cstdio>

#include "player/AccountManager.h"
#include "player/PayTableManager.h"
#include "render/Sprite.h"

namespace {

constexpr int kDimOpacity = 150;
constexpr float kBorderInset = 34;
constexpr uint8_t kBorderOpacity = 200;
constexpr float kLogoTopGap = 10;
constexpr float kGoldenInset = 5;
constexpr eng::Color3B kTextColor{255, 255, 0};

}  // namespace

HelpPopup* HelpPopup::create(eng::Node* parent, const eng::Color4B& color, int touchPriority) {
  return createAs<HelpPopup>(parent, color, touchPriority);
}

bool HelpPopup::init(int priority) {
  if (!CCLayerEx::init(priority)) return false;
  accountManager = AccountManager::sharedAccountManager();
  return true;
}

// The content size must be set before the popup enters the scene, because the logo is placed from
// it here. In a popup of 1240 by 680 the logo is centred at x 620 with its top edge at y 670.
void HelpPopup::onEnter() {
  CCLayerEx::onEnter();
  dimBackground(kDimOpacity);
  setCloseButton(0, 0, kCloseButtonTag, nullptr, nullptr);
  setBorder("system_frame.png", kBorderInset, 0);
  if (eng::NineSliceSprite* border = getBorderFrame()) border->setOpacity(kBorderOpacity);
  const std::string logoPath = accountManager->getCurrGameRoomImagePath("logo-linear.png");
  // A room without a logo path, or with a picture that does not load, simply gets a popup without
  // a logo.
  if (eng::Sprite* logo = logoPath.empty() ? nullptr : eng::Sprite::create(logoPath)) {
    const eng::Size s = getContentSize();
    logo->setAnchorPoint(eng::Point{0.5f, 1});
    logo->setPosition(s.width / 2, s.height - kLogoTopGap);
    addChild(logo);
  }
}

void HelpPopup::onExit() { CCLayerEx::onExit(); }

void HelpPopup::menuClickCallback(eng::Ref* sender) { CCLayerEx::menuClickCallback(sender); }

eng::NineSliceSprite* HelpPopup::drawGoldenFrame2(eng::Point position, eng::Size size,
                                                  eng::Point anchor, int opacity) {
  // The probe is created just to learn the picture's size and never joins the scene; both
  // rectangles below are derived from it.
  eng::Sprite* probe = eng::Sprite::create("golden_frame.png");
  if (!probe) return nullptr;
  const eng::Size pic = probe->getContentSize();
  // The second rectangle is the part that stretches. A 40 by 30 picture gives a centre at (5, 5)
  // of 30 by 20, so the 5-unit rim keeps its thickness at any preferred size.
  eng::NineSliceSprite* frame = eng::NineSliceSprite::create(
      "golden_frame.png", eng::Rect{0, 0, pic.width, pic.height},
      eng::Rect{kGoldenInset, kGoldenInset, pic.width - 2 * kGoldenInset,
                pic.height - 2 * kGoldenInset});
  if (!frame) return nullptr;
  frame->setPreferredSize(size);
  frame->setAnchorPoint(anchor);
  frame->setPosition(position);
  // The opacity is narrowed to eight bits, so callers must stay within 0 to 255; 256 would wrap
  // round to 0.
  frame->setOpacity(static_cast<uint8_t>(opacity));
  addChild(frame);
  return frame;
}

std::string HelpPopup::payText(int entry, const std::string& caption) {
  const SymPay* row = PayTableManager::sharedPayTableManager()->getSymPay(entry);
  if (!row) return "";
  std::string text;
  // With pays of 100 for five and 20 for four and the caption "Free Spins", the result is "5x -
  // 100 Free Spins", a newline, "4x - 20 Free Spins" and a final newline.
  for (const auto& [count, pay] : row->nonZeroPaysFromFive()) {
    // Two ints of up to 11 characters, the fixed text and the terminator need at most 28 bytes.
    // The caption is appended outside this buffer, so its length does not matter.
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%dx - %d ", count, static_cast<int>(pay));
    text += prefix;
    text += caption;
    text += '\n';
  }
  return text;
}

// Picture and pay text sit in the block's own coordinates, so moving or scaling the block carries
// both. The block is added and returned even when neither child could be made.
eng::Node* HelpPopup::symBlock(int entry, const std::string& symbol, float scale,
                               eng::Point position, const std::string& caption, float captionScale,
                               eng::Point anchor) {
  eng::Node* block = eng::Node::create();
  const std::string path = accountManager->getCurrGameRoomImagePath("slot-" + symbol + ".png");
  if (eng::Sprite* picture = path.empty() ? nullptr : eng::Sprite::create(path)) {
    picture->setPosition(0, 0);
    picture->setAnchorPoint(anchor);
    const float width = picture->getContentSize().width;
    // A 210-wide picture is scaled by 0.5 to reach 105, and a block scale of 1.2 then shows it 126
    // wide. The width test avoids a division by zero.
    if (width > 0) picture->setScale(kSymbolWidth / width);
    block->addChild(picture);
  }
  // The text starts 10 units to the right of the 105-wide picture. Its final size is captionScale
  // times the block's scale, so 0.75 in a 0.75 block gives 0.5625.
  if (eng::BitmapFontLabel* pays = eng::BitmapFontLabel::create(payText(entry, caption), kFont)) {
    pays->setPosition(kPayTextX, 0);
    pays->setAnchorPoint(anchor);
    pays->setScale(captionScale);
    block->addChild(pays);
  }
  block->setPosition(position);
  block->setScale(scale);
  addChild(block);
  return block;
}

eng::Node* HelpPopup::createSymBlock(int entry, const std::string& symbol, float scale,
                                     eng::Point position, const std::string& caption,
                                     float captionScale) {
  return symBlock(entry, symbol, scale, position, caption, captionScale, eng::Point{0, 0.5f});
}

eng::Node* HelpPopup::createSymBlock2(int entry, const std::string& symbol, float scale,
                                      eng::Point position, const std::string& caption,
                                      float captionScale) {
  return symBlock(entry, symbol, scale, position, caption, captionScale, eng::Point{0, 1});
}

eng::BitmapFontLabel* HelpPopup::text(const std::string& str, eng::Point position, float scale,
                                      eng::Point anchor) {
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(str, kFont);
  if (!label) return nullptr;
  label->setColor(kTextColor);
  label->setPosition(position);
  label->setScale(scale);
  label->setAnchorPoint(anchor);
  addChild(label);
  return label;
}

eng::BitmapFontLabel* HelpPopup::addText(const std::string& str, eng::Point position, float scale) {
  return text(str, position, scale, eng::Point{0, 0.5f});
}

eng::BitmapFontLabel* HelpPopup::addText2(const std::string& str, eng::Point position,
                                          float scale) {
  return text(str, position, scale, eng::Point{0, 1});
}

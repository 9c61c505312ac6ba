/*
 * Draws two progress widgets. The horizontal one stacks its pictures and shows a percentage by
 * scaling the bar's width. The vertical gauge needs initProgressBar before it can draw; each
 * setProgress then drops the last normal fill, renders a cropped half of the fill picture into a
 * texture and hangs the result on the background. A blinking call renders the other half too and
 * lets it flash until it removes itself.
 */
#include "foundation/CCProgressBar.h"

#include <algorithm>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "render/BitmapFontLabel.h"
#include "render/RenderTexture.h"

namespace {

constexpr float kBlinkInterval = 0.1f;
constexpr int kBlinkFlashes = 4;

// A top-left-anchored picture at the bar's origin; a picture that does not load is left out.
eng::Sprite* addBarPart(eng::Node* bar, const char* file) {
  eng::Sprite* part = eng::Sprite::create(file);
  if (!part) return nullptr;
  part->setAnchorPoint({0, 1});
  part->setPosition(0, 0);
  bar->addChild(part);
  return part;
}

template <class T>
T* initialised(T* node) {
  if (!node->init()) {
    node->release();
    return nullptr;
  }
  return eng::autoreleased(node);
}

}  // namespace

CCProgressBar* CCProgressBar::create() { return initialised(new CCProgressBar()); }

bool CCProgressBar::init() {
  if (!eng::Node::init()) return false;
  // Added in drawing order: the mask comes last so that it lies over the bar.
  addBarPart(this, "level-bar-bg.png");
  bar = addBarPart(this, "level-bar.png");
  addBarPart(this, "level-bar-mask2.png");
  eng::BitmapFontLabel* caption =
      eng::BitmapFontLabel::create("Downloading...", "rockwell_text_40.fnt");
  if (caption) {
    caption->setAnchorPoint({0, 1});
    caption->setPosition(10, 50);
    addChild(caption);
  }
  return true;
}

void CCProgressBar::setProgress(float percent) {
  // The left anchor keeps the left edge still while the width changes: 25 gives a scale of 0.25.
  // Nothing is clamped here, so callers must stay within 0 to 100.
  if (bar) bar->setScaleX(percent / 100);
}

CCProgressBarEx* CCProgressBarEx::create() { return initialised(new CCProgressBarEx()); }

CCProgressBarEx::~CCProgressBarEx() {
  if (fillImage) fillImage->release();
}

bool CCProgressBarEx::initProgressBar(const std::string& backgroundFile,
                                      const std::string& fillFile, eng::Point fillPos) {
  eng::Sprite* bg = eng::Sprite::create(backgroundFile);
  eng::Sprite* fill = eng::Sprite::create(fillFile);
  // Checked before anything is replaced, so a failed call leaves the earlier gauge as it was.
  if (!bg || !fill) return false;
  // Fills and flashes are children of the background and leave the stage with it.
  if (background) background->removeFromParent();
  background = bg;
  addChild(background);
  if (fillImage) fillImage->release();
  fillImage = fill;
  // The picture is never added to a node, so this reference is what keeps it alive between draws.
  fillImage->retain();
  fillPosition = fillPos;
  progress = 0;
  normalFill.reset();
  return true;
}

// The texture's size does the cropping. For an 80 by 200 picture at 25 percent it is 40 by 50:
// centred at (40, 100), the picture shows the bottom 50 rows of its left half, and centred at (0,
// 100) it shifts 40 to the left and shows those of its right half.
eng::Sprite* CCProgressBarEx::drawFill(int percent, eng::Point centre) {
  const eng::Size size = fillImage->getContentSize();
  const int w = static_cast<int>(size.width * 0.5f);
  const int h = static_cast<int>(static_cast<float>(percent) / 100 * size.height);
  // A sliver thinner than a pixel has nothing to draw (and no texture can be made of it).
  if (w < 1 || h < 1) return nullptr;
  eng::RenderTexture* target = eng::RenderTexture::create(w, h);
  if (!target) return nullptr;
  fillImage->setPosition(centre);
  target->begin();
  target->visitNode(fillImage);
  target->end();
  eng::Sprite* shown = eng::Sprite::createWithTexture(target->getTexture());
  // The rendered image is stored upside down, so it is flipped back. The bottom anchor then keeps
  // the base at fillPosition while the fill grows upwards.
  shown->setFlipY(true);
  shown->setAnchorPoint({0.5f, 0});
  shown->setPosition(fillPosition);
  background->addChild(shown, 0, kFillTag);
  return shown;
}

void CCProgressBarEx::setProgress(int percent, bool blink) {
  progress = std::clamp(percent, 0, 100);
  if (!background || !fillImage) return;
  // Exactly the last normal fill goes: a flash of an earlier call carries the same tag and must not
  // be taken in its place, or the old, higher fill would stay on screen.
  if (eng::Sprite* old = normalFill.lock(); old && old->getParent() == background)
    old->removeFromParent();
  normalFill.reset();
  if (progress == 0) return;

  const eng::Size size = fillImage->getContentSize();
  normalFill.reset(drawFill(progress, {size.width / 2, size.height / 2}));
  if (!blink) return;

  // Drawn after the normal fill, so it lies over it; centring at x = 0 selects the right half.
  eng::Sprite* flash = drawFill(progress, {0, size.height / 2});
  if (!flash) return;
  std::vector<eng::FiniteTimeAction*> steps;
  for (int i = 0; i < kBlinkFlashes; ++i) {
    steps.push_back(eng::Hide::create());
    steps.push_back(eng::DelayTime::create(kBlinkInterval));
    steps.push_back(eng::Show::create());
    steps.push_back(eng::DelayTime::create(kBlinkInterval));
  }
  steps.push_back(eng::Hide::create());
  steps.push_back(eng::RemoveSelf::create());
  flash->runAction(eng::Sequence::create(steps));
}

// The two bar widgets. CCProgressBar is the horizontal download bar with its "Downloading..."
// caption; CCProgressBarEx is the vertical gauge that fills from the bottom with the left (normal)
// half of a two-state fill picture, and can flash the right (highlighted) half over it for 0.8 s.
// The gauge draws each fill once into a render texture of its own and owns the fill picture it
// draws from. Engine thread only.
#pragma once

#include <string>

#include "base/Ref.h"
#include "render/Sprite.h"
#include "scene/Node.h"

class CCProgressBar : public eng::Node {
 public:
  static CCProgressBar* create();
  // Builds the bar at its full width: nothing is drawn smaller until the first setProgress.
  bool init() override;
  // 0 to 100: the bar grows to the right from its left edge.
  void setProgress(float percent);
  eng::Sprite* getBar() const { return bar; }
  const char* typeName() const override { return "CCProgressBar"; }

 protected:
  CCProgressBar() = default;

 private:
  eng::Sprite* bar = nullptr;  // a child
};

class CCProgressBarEx : public eng::Node {
 public:
  static constexpr int kFillTag = 10025;

  static CCProgressBarEx* create();
  ~CCProgressBarEx() override;
  bool init() override { return eng::Node::init(); }
  // False when a picture does not load.
  bool initProgressBar(const std::string& backgroundFile, const std::string& fillFile,
                       eng::Point fillPos);
  int getProgress() const { return progress; }
  // Percent is kept within 0..100 (beyond it the texture would outgrow the picture). Replaces the
  // normal fill only: a flash still running keeps running until it removes itself.
  void setProgress(int percent, bool blink);

  eng::Sprite* getBackground() const { return background; }
  // The fill drawn by the last setProgress; null at 0 (or when nothing could be drawn).
  eng::Sprite* getNormalFill() const { return normalFill.lock(); }
  const char* typeName() const override { return "CCProgressBarEx"; }

 protected:
  CCProgressBarEx() = default;

 private:
  // The bottom `percent` of one half of the fill picture, centred at `centre` in the texture.
  eng::Sprite* drawFill(int percent, eng::Point centre);

  eng::Sprite* background = nullptr;  // a child
  eng::Sprite* fillImage = nullptr;   // retained, never on stage
  eng::Point fillPosition;
  int progress = 0;
  eng::WeakRef<eng::Sprite> normalFill;
};

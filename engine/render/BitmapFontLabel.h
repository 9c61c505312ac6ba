// Bitmap-font labels: the plain-text .fnt format (info, common, page, chars, char, kernings,
// kerning), UTF-8 text over several lines, a wrap width and left/centre/right alignment. Fonts are
// parsed once per full path and kept by a cache; glyphs missing from a font are skipped. setString
// only lays out again (no allocation once warm), cheap enough for every frame. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Texture.h"
#include "scene/Node.h"

namespace eng {

enum class TextAlign { Left, Center, Right };

struct Glyph {
  int x = 0, y = 0, width = 0, height = 0;  // texels in the page (y from the top row)
  int xoffset = 0, yoffset = 0, xadvance = 0;
  int page = 0;
};

class BitmapFont : public Ref {
 public:
  // The font of a .fnt file (through the search paths), parsed on first use; null with one log
  // line when the file or a page is missing or corrupt.
  static BitmapFont* load(const std::string& fntFile);
  static void purgeCache();
  ~BitmapFont() override;

  int lineHeight() const { return lineHeight_; }
  int base() const { return base_; }
  const Glyph* glyph(uint32_t code) const;  // null when the font lacks it
  int kerning(uint32_t first, uint32_t second) const;
  Texture2D* page(int id) const {
    return id >= 0 && id < static_cast<int>(pages_.size()) ? pages_[id].get() : nullptr;
  }
  size_t glyphCount() const { return ascii_.size() + others_.size(); }

  // Parses .fnt text; pages are loaded relative to `folder`. False with `error` set when corrupt
  // (empty when a page picture failed, which logged its own line).
  bool parse(const std::string& text, const std::string& folder, std::string& error);

 private:
  BitmapFont() = default;
  int lineHeight_ = 0, base_ = 0;
  std::vector<RefPtr<Texture2D>> pages_;
  std::unordered_map<uint32_t, Glyph> ascii_;  // codes below 256
  std::unordered_map<uint32_t, Glyph> others_;
  std::vector<const Glyph*> fast_;  // codes below 256, null when absent
  std::unordered_map<uint64_t, int> kernings_;
};

class BitmapFontLabel : public Node {
 public:
  // Null when the font cannot be loaded. A width above 0 wraps lines at spaces (a word wider than
  // the width breaks between letters). The image offset is accepted and has no effect.
  static BitmapFontLabel* create(const std::string& text, const std::string& fntFile,
                                 float width = -1, TextAlign align = TextAlign::Left,
                                 Point imageOffset = {});
  ~BitmapFontLabel() override;
  bool initWithString(const std::string& text, const std::string& fntFile, float width = -1,
                      TextAlign align = TextAlign::Left, Point imageOffset = {});

  virtual void setString(const std::string& utf8);
  const std::string& getString() const { return text_; }
  void setWidth(float width);
  void setAlignment(TextAlign align);
  TextAlign getAlignment() const { return align_; }
  bool setFntFile(const std::string& fntFile);  // false (and unchanged) when it cannot be loaded
  BitmapFont* getFont() const { return font_; }

  // Laid-out glyphs in the label's space (y up; the first line at the top of the content).
  struct PlacedGlyph {
    uint32_t code;
    Rect rect;
    const Glyph* glyph;
  };
  const std::vector<PlacedGlyph>& getGlyphs() const { return placed_; }
  size_t getLineCount() const { return lineCount_; }

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
  const char* typeName() const override { return "BitmapFontLabel"; }

 protected:
  BitmapFontLabel();

 private:
  void layout();
  float measure(size_t from, size_t to) const;  // advance of codes_[from, to) on one line

  std::string text_;
  BitmapFont* font_ = nullptr;  // retained
  float width_ = -1;
  TextAlign align_ = TextAlign::Left;
  std::vector<uint32_t> codes_;
  struct Line {
    size_t from, to;
  };
  std::vector<Line> lines_;
  std::vector<PlacedGlyph> placed_;
  size_t lineCount_ = 0;
};

// Decodes UTF-8; malformed bytes become U+FFFD (which no font here holds, so they are skipped).
void decodeUtf8(const std::string& text, std::vector<uint32_t>& out);

}  // namespace eng

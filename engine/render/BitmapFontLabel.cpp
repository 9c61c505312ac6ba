/*
 * Parses .fnt text into glyph and kerning tables, shares the fonts by full path, and lays text out
 * as textured quads. A label's setters end in layout(), which decodes the text into codes_, cuts
 * it into lines_ and fills placed_; draw() then only walks placed_. Placed glyphs point into the
 * font's own tables, so the label must hold its font and lay out again after changing it.
 * measure() and the placing loop in layout() apply the same kerning and advance rules; if one
 * changes without the other, wrapping and alignment no longer match what is drawn.
 */
#include "render/BitmapFontLabel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "Engine.h"
#include "base/Log.h"
#include "scene/Renderer.h"
#include "services/FileUtils.h"

namespace eng {

namespace {

std::unordered_map<std::string, RefPtr<BitmapFont>>& fontCache() {
  static auto* cache = [] {
    auto* c = new std::unordered_map<std::string, RefPtr<BitmapFont>>();
    addResetHook([] { BitmapFont::purgeCache(); });
    return c;
  }();
  return *cache;
}

// "key=value" pairs of one line; values may be quoted and contain spaces.
struct Fields {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> kv;
  // A linear search, as lines have few keys; when a key is repeated the first one wins.
  const std::string* find(const char* key) const {
    for (const auto& [k, v] : kv) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  // Accepts a value only if all of it is a decimal number within a million of zero, so "12px"
  // fails. On failure `out` is left as it was, which callers use to keep defaults.
  bool integer(const char* key, int& out) const {
    const std::string* v = find(key);
    if (!v || v->empty()) return false;
    // strtol reports overflow only through errno and does not clear it on success.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < -1000000 || n > 1000000) return false;
    out = static_cast<int>(n);
    return true;
  }
};

// Splits `page id=0 file="a b.png"` into the tag "page" and the pairs id/0 and file/a b.png. A
// blank line gives an empty tag, and '\r' counts as space so that CRLF files parse too. No spaces
// are allowed around '='.
bool splitLine(const std::string& line, Fields& f) {
  f.tag.clear();
  f.kv.clear();
  size_t i = 0;
  const size_t n = line.size();
  auto skipSpace = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  skipSpace();
  while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') f.tag += line[i++];
  for (;;) {
    skipSpace();
    if (i >= n) return true;
    std::string key, value;
    while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
      key += line[i++];
    // A word without '=' is kept as a key with an empty value, which integer() then refuses.
    if (i >= n || line[i] != '=') {
      f.kv.emplace_back(key, "");
      continue;
    }
    ++i;
    if (i < n && line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;  // an unterminated quote: the line was cut
      value = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
    }
    f.kv.emplace_back(key, value);
  }
}

}  // namespace

// The lead byte tells how many continuation bytes follow and gives the top bits of the code; each
// continuation byte adds six more.
void decodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    int extra = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1, code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, code = c & 0x07;
    } else {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      // For the bytes C3 A9 the code starts as 3, and (3 << 6) | 0x29 gives U+00E9.
      code = (code << 6) | (s[i + k] & 0x3f);
    }
    if (!ok) {
      // Only the lead byte is skipped, so a good character right after a cut sequence survives: E2
      // 82 41 gives U+FFFD twice, then 'A'.
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(code);
    i += 1 + extra;
  }
}

// The cache is keyed by the resolved path, so different names for one file share a font. The
// pointer returned is borrowed from the cache: retain it if it must outlive a purge. Failures are
// not cached, and the next call tries again.
BitmapFont* BitmapFont::load(const std::string& fntFile) {
  FileUtils* fu = FileUtils::shared();
  const std::string full = fu->fullPathForFilename(fntFile);
  auto& cache = fontCache();
  if (auto it = cache.find(full); it != cache.end()) return it->second.get();
  if (!fu->isFileExist(full)) {
    log("BitmapFont: cannot open \"%s\"", fntFile.c_str());
    return nullptr;
  }
  const std::vector<uint8_t> bytes = fu->getFileData(full);
  const size_t slash = full.rfind('/');
  // Keeps the trailing slash so that page names can be appended directly: "fonts/a.fnt" gives
  // "fonts/".
  const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  RefPtr<BitmapFont> font = RefPtr<BitmapFont>::adopt(new BitmapFont());
  std::string error;
  if (!font->parse(std::string(bytes.begin(), bytes.end()), folder, error)) {
    if (!error.empty()) log("BitmapFont: corrupt font \"%s\": %s", fntFile.c_str(), error.c_str());
    return nullptr;
  }
  return (cache[full] = std::move(font)).get();
}

// Drops only the cache's references. A font still retained by a label lives on, while the next
// load of its path parses a new one.
void BitmapFont::purgeCache() {
  auto old = std::exchange(fontCache(), {});  // released once the cache is consistent
}

BitmapFont::~BitmapFont() = default;

bool BitmapFont::parse(const std::string& text, const std::string& folder, std::string& error) {
  std::istringstream in(text);
  std::string line;
  Fields f;
  // An expected count of -1 means the file declared none, and the check at the end is skipped.
  int expectedChars = -1, chars = 0, expectedKernings = -1, kernings = 0, orphans = 0;
  bool haveCommon = false;
  // Glyphs wait here until all lines are read, because they can be checked only once every page is
  // known, whatever the order of the lines.
  std::unordered_map<uint32_t, Glyph> glyphs;
  while (std::getline(in, line)) {
    if (!splitLine(line, f)) {
      error = "a line ends inside quotes";
      return false;
    }
    if (f.tag == "common") {
      if (!f.integer("lineHeight", lineHeight_) || lineHeight_ <= 0) {
        error = "no line height";
        return false;
      }
      if (!f.integer("base", base_)) base_ = lineHeight_;
      haveCommon = true;
    } else if (f.tag == "page") {
      int id = 0;
      const std::string* file = f.find("file");
      if (!f.integer("id", id) || id < 0 || id > 255 || !file || file->empty()) {
        error = "a page without id or file";
        return false;
      }
      Texture2D* t = TextureCache::shared()->addImage(
          FileUtils::isAbsolutePath(*file) ? *file : folder + *file);
      if (!t) {
        error.clear();  // the picture's own failure is the one log line
        return false;
      }
      // Pages may come in any order. Gaps in the ids stay null, and glyphs that name such a page
      // are skipped below.
      if (static_cast<int>(pages_.size()) <= id) pages_.resize(id + 1);
      pages_[id] = t;
    } else if (f.tag == "chars") {
      if (!f.integer("count", expectedChars) || expectedChars < 0) {
        error = "a chars line without count";
        return false;
      }
    } else if (f.tag == "char") {
      int id = 0;
      Glyph g;
      if (!f.integer("id", id) || id < 0 || !f.integer("x", g.x) || !f.integer("y", g.y) ||
          !f.integer("width", g.width) || !f.integer("height", g.height) ||
          !f.integer("xoffset", g.xoffset) || !f.integer("yoffset", g.yoffset) ||
          !f.integer("xadvance", g.xadvance)) {
        error = "char line " + std::to_string(chars + 1) + " is incomplete";
        return false;
      }
      // A missing page key means page 0; only a key that is present but unreadable is an error.
      if (f.find("page") && !f.integer("page", g.page)) {
        error = "char line " + std::to_string(chars + 1) + " has a bad page";
        return false;
      }
      // Counts lines, not distinct codes, to compare with the declared count; for a repeated id
      // the last line wins.
      ++chars;
      glyphs[static_cast<uint32_t>(id)] = g;
    } else if (f.tag == "kernings") {
      if (!f.integer("count", expectedKernings) || expectedKernings < 0) {
        error = "a kernings line without count";
        return false;
      }
    } else if (f.tag == "kerning") {
      int first = 0, second = 0, amount = 0;
      if (!f.integer("first", first) || !f.integer("second", second) ||
          !f.integer("amount", amount)) {
        error = "kerning line " + std::to_string(kernings + 1) + " is incomplete";
        return false;
      }
      ++kernings;
      // The first code fills the high 32 bits and the second the low ones, as kerning() looks them
      // up. The casts to 32 bits keep a negative second code from spreading its sign over the
      // first.
      kernings_[(static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) |
                static_cast<uint32_t>(second)] = amount;
    }
  }
  if (!haveCommon) {
    error = "no common line";
    return false;
  }
  if (pages_.empty()) {
    error = "no page";
    return false;
  }
  // Catches a file cut between lines, which splitLine cannot notice.
  if (expectedChars >= 0 && chars != expectedChars) {
    error = std::to_string(chars) + " of " + std::to_string(expectedChars) + " chars";
    return false;
  }
  if (expectedKernings >= 0 && kernings != expectedKernings) {
    error = std::to_string(kernings) + " of " + std::to_string(expectedKernings) + " kernings";
    return false;
  }
  fast_.assign(256, nullptr);
  for (auto& [code, g] : glyphs) {
    Texture2D* page = this->page(g.page);
    // A glyph outside its picture is dropped without failing the font: x = 250 with width 10 ends
    // at 260, past a page 256 wide. draw() relies on this check for a page that exists.
    if (!page || g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 ||
        g.x + g.width > page->pixelsWide() || g.y + g.height > page->pixelsHigh()) {
      ++orphans;
      continue;
    }
    (code < 256 ? ascii_ : others_)[code] = g;
  }
  // Map entries keep their address while they stay in the map, so these pointers hold for the
  // font's life and spare a hash lookup for low codes.
  for (auto& [code, g] : ascii_) fast_[code] = &g;
  if (orphans > 0)
    log("BitmapFont: %d glyph(s) without a page or outside it were skipped", orphans);
  return true;
}

// The direct index needs the 256 slots that a successful parse sets up.
const Glyph* BitmapFont::glyph(uint32_t code) const {
  if (code < 256) return fast_[code];
  auto it = others_.find(code);
  return it == others_.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(uint32_t first, uint32_t second) const {
  if (kernings_.empty()) return 0;
  auto it = kernings_.find((static_cast<uint64_t>(first) << 32) | second);
  return it == kernings_.end() ? 0 : it->second;
}

BitmapFontLabel::BitmapFontLabel() { anchor_ = {0.5f, 0.5f}; }

BitmapFontLabel::~BitmapFontLabel() {
  if (font_) font_->release();
}

BitmapFontLabel* BitmapFontLabel::create(const std::string& text, const std::string& fntFile,
                                         float width, TextAlign align, Point imageOffset) {
  auto* label = new BitmapFontLabel();
  if (!label->initWithString(text, fntFile, width, align, imageOffset)) {
    label->release();
    return nullptr;
  }
  return autoreleased(label);
}

bool BitmapFontLabel::initWithString(const std::string& text, const std::string& fntFile,
                                     float width, TextAlign align, Point imageOffset) {
  (void)imageOffset;
  // The font comes first, so when it fails the text, width and alignment are untouched. This call
  // already lays out once with the old text; the layout below brings in the new values.
  if (!setFntFile(fntFile)) return false;
  width_ = width;
  align_ = align;
  text_ = text;
  layout();
  return true;
}

bool BitmapFontLabel::setFntFile(const std::string& fntFile) {
  BitmapFont* font = BitmapFont::load(fntFile);
  if (!font) return false;
  // Retained before the old font is released, so setting the same font again cannot free it. The
  // layout that follows replaces glyph pointers into the old font.
  font->retain();
  if (font_) font_->release();
  font_ = font;
  layout();
  return true;
}

void BitmapFontLabel::setString(const std::string& utf8) {
  // Lets callers set the same text every frame without a new layout.
  if (utf8 == text_) return;
  text_ = utf8;
  layout();
}

void BitmapFontLabel::setWidth(float width) {
  width_ = width;
  layout();
}

void BitmapFontLabel::setAlignment(TextAlign align) {
  align_ = align;
  layout();
}

float BitmapFontLabel::measure(size_t from, size_t to) const {
  // The advances, or further where a glyph's picture reaches past its advance (outlined fonts), so
  // a right-aligned line keeps its last glyph whole.
  float pen = 0, extent = 0;
  uint32_t prev = 0;
  for (size_t i = from; i < to; ++i) {
    const Glyph* g = font_->glyph(codes_[i]);
    if (!g) continue;
    // A code without a glyph leaves prev alone, so its neighbours are kerned as if they were
    // adjacent.
    if (prev) pen += static_cast<float>(font_->kerning(prev, codes_[i]));
    // With an advance of 10, an x offset of 1 and a picture 12 wide, a lone glyph measures 13
    // rather than 10.
    if (g->width > 0) extent = std::max(extent, pen + static_cast<float>(g->xoffset + g->width));
    pen += static_cast<float>(g->xadvance);
    prev = codes_[i];
  }
  return std::max(pen, extent);
}

// Rebuilds everything from text_, font_, width_ and align_: decode, split into lines, find the
// widest line, then place the glyphs. Clearing the vectors keeps their capacity for the next run.
void BitmapFontLabel::layout() {
  placed_.clear();
  lines_.clear();
  lineCount_ = 0;
  if (!font_) return;
  decodeUtf8(text_, codes_);
  // Lines: explicit breaks, then wrapping at spaces when a width is set.
  const size_t n = codes_.size();
  size_t start = 0;
  // Runs one step past the end so that the last line is closed like the others: "a\nb" gives [0,
  // 1) and [2, 3), and empty text gives one empty line.
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && codes_[i] != '\n') continue;
    if (width_ <= 0) {
      lines_.push_back({start, i});
    } else {
      // lineFrom is where the current line starts and cursor is the end of the words accepted so
      // far. With letters and spaces 10 wide and a width of 25, "aa bb" accepts "aa" at 20, finds
      // "aa bb" at 50, and so becomes [0, 2) and [3, 5).
      size_t lineFrom = start, cursor = start;
      while (cursor < i) {
        // The next word, with the spaces before it.
        size_t wordEnd = cursor;
        while (wordEnd < i && codes_[wordEnd] == ' ') ++wordEnd;
        while (wordEnd < i && codes_[wordEnd] != ' ') ++wordEnd;
        // The first word of a line is let in even when too wide, since moving it to a new line
        // would not help and the loop would not advance.
        if (measure(lineFrom, wordEnd) <= width_ || cursor == lineFrom) {
          if (cursor == lineFrom && measure(lineFrom, wordEnd) > width_) {
            // A word wider than the line: as many letters as fit (at least one).
            size_t cut = lineFrom + 1;
            while (cut < wordEnd && measure(lineFrom, cut + 1) <= width_) ++cut;
            // Does not hold for a single letter wider than the line, which is then accepted whole
            // below.
            if (cut < wordEnd) {
              lines_.push_back({lineFrom, cut});
              lineFrom = cursor = cut;
              continue;
            }
          }
          cursor = wordEnd;
          continue;
        }
        lines_.push_back({lineFrom, cursor});
        lineFrom = cursor;
        while (lineFrom < i && codes_[lineFrom] == ' ') ++lineFrom;  // the break eats the spaces
        cursor = lineFrom;
      }
      // What remains after the last wrap, or the whole paragraph if it fitted.
      lines_.push_back({lineFrom, i});
    }
    start = i + 1;
  }
  lineCount_ = lines_.size();
  const float lineHeight = static_cast<float>(font_->lineHeight());
  // Empty text still counts as one line but takes no height.
  const float height = n == 0 ? 0 : lineHeight * static_cast<float>(lines_.size());
  float width = 0;
  for (const Line& line : lines_) width = std::max(width, measure(line.from, line.to));
  for (size_t l = 0; l < lines_.size(); ++l) {
    const Line& line = lines_[l];
    float pen = 0;
    if (align_ != TextAlign::Left) {
      const float room = width - measure(line.from, line.to);
      pen = align_ == TextAlign::Center ? room / 2 : room;
    }
    // y points up, so the first line has the highest top: two lines of 20 have tops at 40 and 20.
    // A glyph on the first line with y offset 3 and height 12 then has its bottom edge at 25.
    const float top = height - lineHeight * static_cast<float>(l);
    uint32_t prev = 0;
    for (size_t i = line.from; i < line.to; ++i) {
      const Glyph* g = font_->glyph(codes_[i]);
      if (!g) continue;
      if (prev) pen += static_cast<float>(font_->kerning(prev, codes_[i]));
      // Glyphs without a picture, often the space, only move the pen and cost no quad.
      if (g->width > 0 && g->height > 0) {
        const Rect r{pen + static_cast<float>(g->xoffset),
                     top - static_cast<float>(g->yoffset + g->height), static_cast<float>(g->width),
                     static_cast<float>(g->height)};
        placed_.push_back({codes_[i], r, g});
      }
      pen += static_cast<float>(g->xadvance);
      prev = codes_[i];
    }
  }
  Node::setContentSize(Size{width, height});
}

void BitmapFontLabel::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!font_ || placed_.empty()) return;
  TexturedQuad q;
  q.transform = nodeToWorld;
  q.color = {displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
  for (const PlacedGlyph& p : placed_) {
    const Glyph& g = *p.glyph;
    // Set for each glyph, as one label may draw from several pages.
    q.texture = font_->page(g.page);
    q.rect = p.rect;
    const float x = static_cast<float>(g.x), y = static_cast<float>(g.y);
    const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
    // Corners run bottom left, bottom right, top left, top right, in texels. Page rows count
    // downwards, so y + h is the bottom edge.
    q.uv[0] = {x, y + h};
    q.uv[1] = {x + w, y + h};
    q.uv[2] = {x, y};
    q.uv[3] = {x + w, y};
    renderer.drawQuad(q);
  }
}

}  // namespace eng

/*
 * Draws a picture at any size while its corners keep their shape, by cutting it into a grid of
 * three by three pieces. The create functions find a texture and pass it to initWithTexture, which
 * sets the source rectangle, the insets and a first content size. slices() works out the pieces
 * from these anew at each draw, so a later change of size or insets needs no update step. draw()
 * sends at most nine quads that share one texture, transform and colour.
 */
#include "render/NineSliceSprite.h"

#include <algorithm>

#include "base/Log.h"
#include "render/Sprite.h"
#include "scene/Renderer.h"

namespace eng {

NineSliceSprite::NineSliceSprite() { anchor_ = {0.5f, 0.5f}; }

NineSliceSprite::~NineSliceSprite() {
  if (texture_) texture_->release();
}

namespace {
// Ends the creation of a sprite that holds its first reference: it is dropped on failure and
// handed to the autorelease pool on success.
NineSliceSprite* make(NineSliceSprite* s, bool ok) {
  if (!ok) {
    s->release();
    return nullptr;
  }
  return autoreleased(s);
}
}  // namespace

NineSliceSprite* NineSliceSprite::create(const std::string& file, const Rect& rect,
                                         const Rect& capInsets) {
  Texture2D* t = TextureCache::shared()->addImage(file);  // a missing picture is logged there
  if (!t) return nullptr;
  auto* s = new NineSliceSprite();
  return make(s, s->initWithTexture(t, rect, capInsets));
}

// Takes the whole picture: the empty rectangle is replaced by the texture's full size in
// initWithTexture.
NineSliceSprite* NineSliceSprite::create(const Rect& capInsets, const std::string& file) {
  return create(file, Rect{}, capInsets);
}

NineSliceSprite* NineSliceSprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
  if (!frame) return nullptr;
  if (frame->isRotated()) log("NineSliceSprite: rotated frames are drawn unrotated");
  auto* s = new NineSliceSprite();
  return make(s, s->initWithTexture(frame->getTexture(), frame->getRect(), capInsets));
}

NineSliceSprite* NineSliceSprite::createWithSpriteFrameName(const std::string& name,
                                                            const Rect& capInsets) {
  SpriteFrame* frame = SpriteFrameCache::shared()->spriteFrameByName(name);
  if (!frame) {
    log("NineSliceSprite: no sprite frame \"%s\"", name.c_str());
    return nullptr;
  }
  return createWithSpriteFrame(frame, capInsets);
}

bool NineSliceSprite::initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets) {
  if (!texture) return false;
  // Retained before the old one is released, so that setting the same texture again cannot free
  // it.
  texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
  const Size px = texture->getContentSizeInPixels();
  // rect_ must be set before setCapInsets, which measures against it. The content size then starts
  // equal to it, so the picture first appears unstretched.
  rect_ = rect.size.width > 0 && rect.size.height > 0 ? rect : Rect{0, 0, px.width, px.height};
  setCapInsets(capInsets);
  setContentSize(rect_.size);
  return true;
}

// `capInsets` is the stretchable centre, in texels from the top left of the rectangle, not four
// border widths. All zero means equal thirds: a 30 x 30 picture gets the centre {10, 10, 10, 10}.
void NineSliceSprite::setCapInsets(const Rect& capInsets) {
  const float w = rect_.size.width, h = rect_.size.height;
  if (capInsets.size.width <= 0 && capInsets.size.height <= 0 && capInsets.origin == Point{}) {
    insets_ = Rect{w / 3, h / 3, w / 3, h / 3};
    return;
  }
  // Keep the centre inside the rectangle whatever the caller passed.
  const float x = std::clamp(capInsets.origin.x, 0.0f, w),
              y = std::clamp(capInsets.origin.y, 0.0f, h);
  // The size is limited by what is left beyond the origin: in a picture 40 wide, x = 30 with width
  // 20 keeps a width of 10.
  insets_ = Rect{x, y, std::clamp(capInsets.size.width, 0.0f, w - x),
                 std::clamp(capInsets.size.height, 0.0f, h - y)};
}

// A picture 30 wide in thirds, drawn 100 wide, gives columns of 10, 80 and 10 from 10 texels each.
// Drawn 10 wide, its caps need 20, so sx is 0.5 and the columns are 5, 0 and 5.
std::array<NineSliceSprite::Slice, 9> NineSliceSprite::slices() const {
  const float left = insets_.origin.x, top = insets_.origin.y;
  const float right = rect_.size.width - insets_.maxX(),
              bottom = rect_.size.height - insets_.maxY();
  const Size size = getContentSize();
  // When the size is smaller than the caps, the caps shrink in proportion and the centre vanishes.
  const float sx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1;
  const float sy =
      top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;
  const float dl = left * sx, dr = right * sx, db = bottom * sy, dt = top * sy;
  // Destinations count from the bottom left of the node, with y upward, while the insets count
  // from the top of the picture. The vertical arrays therefore begin with the bottom cap.
  const float destX[3] = {0, dl, size.width - dr}, destW[3] = {dl, size.width - dl - dr, dr};
  const float destY[3] = {0, db, size.height - dt}, destH[3] = {db, size.height - db - dt, dt};
  const float texX[3] = {rect_.minX(), rect_.minX() + left, rect_.minX() + insets_.maxX()};
  const float texW[3] = {left, insets_.size.width, right};
  // Bottom row first: the bottom cap is the last rows of the rectangle.
  const float texY[3] = {rect_.minY() + insets_.maxY(), rect_.minY() + top, rect_.minY()};
  const float texH[3] = {bottom, insets_.size.height, top};
  std::array<Slice, 9> out;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row * 3 + col] = {Rect{destX[col], destY[row], destW[col], destH[row]},
                            Rect{texX[col], texY[row], texW[col], texH[row]}};
    }
  }
  return out;
}

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!texture_) return;
  TexturedQuad q;
  q.texture = texture_;
  q.transform = nodeToWorld;
  q.color = {displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
  for (const Slice& s : slices()) {
    // A cap of no width, or a centre that has vanished, has nothing to draw, so fewer than nine
    // quads may be sent.
    if (s.dest.size.width <= 0 || s.dest.size.height <= 0 || s.texels.size.width <= 0 ||
        s.texels.size.height <= 0) {
      continue;
    }
    q.rect = s.dest;
    textureCorners(s.texels, false, false, false, q.uv);
    renderer.drawQuad(q);
  }
}

}  // namespace eng

/*
 * Turns a texture rectangle into a textured quad. Sprites are built through make(), and
 * setTextureRect() works out the content size and where the rectangle sits within it. draw()
 * builds the quad afresh on each call from that state, the flips and the displayed colour and
 * opacity, so a setter takes effect at the next draw. A sprite frame supplies texture, rectangle,
 * rotation and offset in one step.
 */
#include "render/Sprite.h"

#include <utility>

#include "base/Log.h"

namespace eng {

// Texel y grows downwards, so the bottom corners take y + h. For x 10, y 20, w 30, h 40 the
// upright bottom-left is (10, 60). Rotated, the region is 40 wide and 30 high, and the picture's
// top-left is (50, 20).
void textureCorners(const Rect& r, bool rotated, bool flipX, bool flipY, Point out[4]) {
  const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  Point bl, br, tl, tr;
  if (rotated) {
    // Stored a quarter turn clockwise: the picture's top-left corner is the region's top-right.
    bl = {x, y};
    br = {x, y + w};
    tl = {x + h, y};
    tr = {x + h, y + w};
  } else {
    bl = {x, y + h};
    br = {x + w, y + h};
    tl = {x, y};
    tr = {x + w, y};
  }
  // Flips swap corners already named for the upright picture, so flipX mirrors it left to right
  // even when it is stored rotated.
  if (flipX) std::swap(bl, br), std::swap(tl, tr);
  if (flipY) std::swap(bl, tl), std::swap(br, tr);
  out[0] = bl;
  out[1] = br;
  out[2] = tl;
  out[3] = tr;
}

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }

Sprite::~Sprite() {
  if (texture_) texture_->release();
  if (frame_) frame_->release();
}

namespace {
// Runs init on a new sprite. On failure the creation reference is dropped and the caller gets
// null; otherwise that reference passes to the autorelease pool.
template <class F>
Sprite* make(F&& init) {
  auto* s = new Sprite();
  if (!init(s)) {
    s->release();
    return nullptr;
  }
  return autoreleased(s);
}
}  // namespace

Sprite* Sprite::create() {
  return make([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
  Texture2D* t = TextureCache::shared()->addImage(file);  // a missing picture is logged there
  if (!t) return nullptr;
  return createWithTexture(t);
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  Texture2D* t = TextureCache::shared()->addImage(file);  // a missing picture is logged there
  if (!t) return nullptr;
  return createWithTexture(t, rect);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  if (!texture) return nullptr;
  const Size px = texture->getContentSizeInPixels();
  return createWithTexture(texture, Rect{0, 0, px.width, px.height});
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  if (!texture) return nullptr;
  return make([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) return nullptr;
  return make([&](Sprite* s) {
    if (!s->init()) return false;
    s->setDisplayFrame(frame);
    return true;
  });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::shared()->spriteFrameByName(name);
  if (!frame) {
    log("Sprite: no sprite frame \"%s\"", name.c_str());
    return nullptr;
  }
  return createWithSpriteFrame(frame);
}

// Goes through the virtual initWithTexture(), so a derived class's override runs here too.
bool Sprite::init() { return initWithTexture(nullptr, Rect{}, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  setTexture(texture);
  setTextureRect(rect, rotated, rect.size);
  return true;
}

void Sprite::setTexture(Texture2D* texture) {
  if (texture == texture_) return;
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  rect_ = rect;
  rotated_ = rotated;
  setContentSize(untrimmedSize);
  // Centres the trimmed rectangle: 60 x 40 inside 100 x 80 starts at (20, 20).
  quad_ = Rect{(untrimmedSize.width - rect.size.width) / 2,
               (untrimmedSize.height - rect.size.height) / 2, rect.size.width, rect.size.height};
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  if (!frame) return;
  // Retained before the old frame is released, so setting the current frame again cannot free it.
  frame->retain();
  if (frame_) frame_->release();
  frame_ = frame;
  setTexture(frame->getTexture());
  // This call writes quad_ anew, so the offset has to be added after it: an origin of (20, 20)
  // with offset (5, -3) ends at (25, 17).
  setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
  // The offset moves a trimmed rectangle from the centre of the original picture.
  quad_.origin = quad_.origin + frame->getOffset();
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
  // Compares texture and rectangle, not frame_, because setTexture() and setTextureRect() change
  // what is shown and leave frame_ as it was.
  return frame && frame->getTexture() == texture_ && frame->getRect() == rect_;
}

TexturedQuad Sprite::makeQuad(const AffineTransform& nodeToWorld) const {
  TexturedQuad q;
  q.texture = texture_;
  q.transform = nodeToWorld;
  q.rect = quad_;
  textureCorners(rect_, rotated_, flipX_, flipY_, q.uv);
  q.color = {displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
  q.blend = blend_;
  return q;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
  renderer.drawQuad(makeQuad(nodeToWorld));
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity) {
  Texture2D* t = TextureCache::shared()->addImage(file);  // a missing picture is logged there
  if (!t) return nullptr;
  return createWithTexture(t, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned capacity) {
  (void)capacity;  // children are drawn one by one; nothing to reserve
  auto* b = new SpriteBatchNode();
  // A null texture is accepted here and gives a batch without one.
  if (texture) texture->retain();
  b->texture_ = texture;
  return autoreleased(b);
}

SpriteBatchNode::~SpriteBatchNode() {
  if (texture_) texture_->release();
}

}  // namespace eng

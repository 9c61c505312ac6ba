/*
 * Draws nodes into one image that the texture and the rasteriser share, so drawn pixels reach the
 * texture without a copy. create() wires image, texture, renderer and child sprite together.
 * begin() and end() bracket the drawing, and end() or clear() raises the texture's version so that
 * backends upload the pixels again. newImage() and saveToFile() work from copies.
 */
#include "render/RenderTexture.h"

#include <cmath>

#include "base/Log.h"
#include "services/FileUtils.h"

namespace eng {

namespace {
constexpr int kMaxSide = 8192;

// Clamps before scaling, so 1.2 gives 255, and 0.5 gives 127.5, which rounds to 128. NaN becomes
// 0, because fmax returns its other argument.
uint8_t channel(float v) {
  return static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255));
}

// Compares whole parts between slashes: "a/../b" is refused, while "a..b" passes.
bool safeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = name.find('/', start);
    const std::string part =
        name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}
}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    log("RenderTexture: refused size %d x %d", width, height);
    return nullptr;
  }
  auto* rt = new RenderTexture();
  RefPtr<Image> pixels(Image::createBlank(width, height));
  rt->texture_ = Texture2D::createWithImage(pixels.get());
  rt->renderer_ = std::make_unique<CpuRenderer>();
  rt->renderer_->setTarget(pixels.get());
  rt->sprite_ = Sprite::createWithTexture(rt->texture_.get());
  rt->sprite_->setFlipY(true);
  rt->addChild(rt->sprite_);
  return autoreleased(rt);
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::begin() {
  drawing_ = true;
  renderer_->setColorMask(ColorMask::all());
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  begin();
  clear(r, g, b, a);
}

void RenderTexture::clear(float r, float g, float b, float a) {
  // Fills the image directly, so the renderer's colour mask plays no part here.
  texture_->cpuImage()->fill({channel(r), channel(g), channel(b), channel(a)});
  texture_->markChanged();
}

void RenderTexture::end() {
  if (!drawing_) log("RenderTexture: end() without begin()");
  drawing_ = false;
  renderer_->setColorMask(ColorMask::all());
  texture_->markChanged();
}

void RenderTexture::visitNode(Node* node) {
  if (!node) return;
  // Only a warning: the node is still drawn, but the texture's version stays as it was until end()
  // or clear().
  if (!drawing_) log("RenderTexture: a node visited outside begin()/end()");
  node->visit(*renderer_, AffineTransform::identity());
}

Image* RenderTexture::newImage(bool flipUpright) const {
  const Image* src = texture_->cpuImage();
  Image* copy = Image::create();
  if (!copy->initWithRawRGBA(src->data(), src->width(), src->height())) return nullptr;
  if (flipUpright) copy->flipVertical();
  return copy;
}

bool RenderTexture::saveToFile(const std::string& name) const {
  if (!safeName(name)) {
    log("RenderTexture: refused file name \"%s\"", name.c_str());
    return false;
  }
  Image* image = newImage(true);
  return image && image->saveToFile(FileUtils::shared()->getWritablePath() + name);
}

}  // namespace eng

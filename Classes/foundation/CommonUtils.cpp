/*
 * Turns bytes into Base64 text and back, groups digits for display, and sets up sprites, blinking
 * actions and particle systems. Both Base64 directions depend on one alphabet string; the
 * decoder's table is built from it on the first decode. The number form of comma grouping goes
 * through the text form, and the light frame is made by repeated calls to the single-bulb
 * function. The capture borrows the caller's node: it moves and may scale it, draws it, and
 * restores it before returning.
 */
#include "CommonUtils.h"

#include <algorithm>
#include <array>

#include "render/ParticleSystem.h"
#include "render/RenderTexture.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

// A character's position is its 6-bit value ("A" 0, "a" 26, "0" 52, "/" 63), so changing the order
// would break both directions.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for every byte outside the alphabet ("=" included), so the decoder stops there.
std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  // The zeros from the initialiser would not do: 0 is the valid value of "A".
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

}  // namespace

std::string base64_encode(const unsigned char* bytes, size_t length) {
  std::string out;
  if (!bytes) return out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // Three bytes become one 24-bit number, cut into four 6-bit indices: "Man" is 0x4D616E, giving
    // 19, 22, 5, 46 and so "TWFu".
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes may remain. Missing low bits count as zero: "M" gives "TQ==" and "Ma" gives
  // "TWE=".
  const size_t rest = length - i;
  if (rest == 1) {
    const uint32_t v = uint32_t{bytes[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64_decode(const std::string& text) {
  static const std::array<int, 256> table = makeDecodeTable();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  int group[4];
  int n = 0;
  for (const char c : text) {
    // The cast keeps bytes above 127 from becoming negative indices where char is signed.
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) break;
    group[n++] = v;
    if (n == 4) {
      // The reverse of the encoder's split: 19, 22, 5, 46 give 77, 97, 110, which is "Man". The
      // masks drop bits already used by the byte before.
      out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
      out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
      out += static_cast<char>(((group[2] & 3) << 6) | group[3]);
      n = 0;
    }
  }
  // "TWE=" stops at "=" with n at 3 and gives "Ma". A single leftover character holds only 6 bits,
  // too few for a byte.
  if (n >= 2) out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
  if (n == 3) out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
  return out;
}

std::string CommonUtils::formatNumberWithComma(const std::string& text) {
  const size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  const size_t digits = text.size() - start;
  std::string out = text.substr(0, start);
  out.reserve(text.size() + digits / 3);
  for (size_t i = 0; i < digits; ++i) {
    // Counts what is left, not what is done: "1234567" gets commas with 6 and 3 characters left,
    // giving "1,234,567". The i > 0 test keeps "123456" from starting with a comma.
    if (i > 0 && (digits - i) % 3 == 0) out += ',';
    out += text[start + i];
  }
  return out;
}

std::string CommonUtils::formatNumberWithComma(int64_t number) {
  // The sign is handled as text, so even the lowest int64_t needs no negation that could overflow.
  return formatNumberWithComma(std::to_string(number));
}

std::string CommonUtils::formatTimeLeft(int64_t seconds) {
  // 3725 s gives "01:02:05" and 90000 s gives "25:00:00".
  return eng::formatString("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                           static_cast<long long>(seconds / 60 % 60),
                           static_cast<long long>(seconds % 60));
}

void CommonUtils::setCoinParticleLook(eng::ParticleSystem* coins) {
  if (!coins) return;
  coins->setStartSpin(0);
  // Variances are set even when zero, so values the system already held do not show through.
  coins->setStartSpinVar(0);
  coins->setEndSpin(0);
  coins->setEndSpinVar(2000);
  coins->setStartSize(30);
  coins->setStartSizeVar(0);
  coins->setEndSize(eng::kParticleStartSizeEqualToEndSize);
  coins->setStartColor({1, 1, 0, 1});
  coins->setStartColorVar({0.1f, 0.1f, 0, 1});
  coins->setEndColor({1, 1, 0, 0.2f});
  coins->setEndColorVar({0, 0, 0, 0.2f});
  coins->setBlendAdditive(false);
}

void CommonUtils::drawRollingLight(eng::Node* parent, int index, eng::Point position, float scale,
                                   float interval, uint8_t dimOpacity) {
  if (!parent) return;
  eng::Sprite* bulb = eng::Sprite::create("lightbulb_on.png");
  if (!bulb) return;
  bulb->setPosition(position);
  bulb->setScale(scale);
  bulb->setVisible(true);
  parent->addChild(bulb);
  // Tested after the bulb is added, so a negative index leaves a steady one; its remainder could
  // also be negative and would land in the default case.
  if (index < 0) return;
  using eng::DelayTime;
  using eng::FadeTo;
  const float t = interval;
  eng::Sequence* cycle = nullptr;
  // Each branch lasts 3 * t, which keeps bulbs started together in step. With t = 0.2, phase 0 is
  // lit from 0 to 0.2 s, phase 1 to 0.4 s and phase 2 to 0.6 s, so the light moves towards higher
  // indices.
  switch (index % 3) {
    case 0:
      cycle = eng::Sequence::createWith(FadeTo::create(0, 255), DelayTime::create(t),
                                        FadeTo::create(0, dimOpacity), DelayTime::create(2 * t));
      break;
    case 1:
      cycle = eng::Sequence::createWith(FadeTo::create(0, dimOpacity), DelayTime::create(t),
                                        FadeTo::create(0, 255), DelayTime::create(t),
                                        FadeTo::create(0, dimOpacity), DelayTime::create(t));
      break;
    default:
      cycle = eng::Sequence::createWith(FadeTo::create(0, dimOpacity), DelayTime::create(2 * t),
                                        FadeTo::create(0, 255), DelayTime::create(t),
                                        FadeTo::create(0, dimOpacity));
      break;
  }
  bulb->runAction(eng::RepeatForever::create(cycle));
}

eng::Sprite* CommonUtils::captureScreen(eng::Node* node, const std::string& fileName,
                                        eng::Size size, eng::Point offset) {
  if (!node) return nullptr;
  const float contentScale = eng::Director::shared()->getContentScaleFactor();
  if (contentScale > 0) size = eng::Size{size.width / contentScale, size.height / contentScale};
  const eng::Point oldPosition = node->getPosition();
  const float oldScaleX = node->getScaleX(), oldScaleY = node->getScaleY();
  eng::Size picture = size;
  const eng::Size content = node->getContentSize();
  if (content.width > 0 && content.height > 0) {
    // The smaller ratio fits the whole node without distortion: 1280x720 content in 640x640 gives
    // f = 0.5 and a 640x360 picture, smaller than asked for.
    const float f = std::min(size.width / content.width, size.height / content.height);
    node->setScale(f);
    picture = eng::Size{content.width * f, content.height * f};
  }
  // The middle of the design area goes to the middle of the picture.
  node->setPosition(picture.width / 2 - 640 + offset.x, picture.height / 2 - 360 + offset.y);
  eng::RefPtr<eng::RenderTexture> texture(eng::RenderTexture::create(
      static_cast<int>(picture.width), static_cast<int>(picture.height)));
  eng::Sprite* sprite = nullptr;
  if (texture) {
    // The node must be visited between begin and end to be drawn into the texture, and the image
    // is taken only afterwards.
    texture->begin();
    texture->visitNode(node);
    texture->end();
    eng::Image* image = texture->newImage(true);
    const std::string path = eng::FileUtils::shared()->getWritablePath() + fileName;
    // A picture that is not on disk cannot be shared: no sprite, and no half-written file.
    if (!image || !image->saveToFile(path)) {
      eng::log("CommonUtils - could not save the capture %s", path.c_str());
      // This also removes an earlier capture saved under the same name.
      eng::FileUtils::shared()->removeFile(path);
    } else {
      // The sprite shows the rendered texture itself, not the saved file; the flip below turns it
      // upright.
      sprite = eng::Sprite::createWithTexture(texture->getTexture());
      if (sprite) sprite->setFlipY(true);
    }
  } else {
    eng::log("CommonUtils - no capture of %g x %g", picture.width, picture.height);
  }
  // Success and failure both pass through here. The two scale axes are restored separately because
  // the fit above set them to one value.
  node->setPosition(oldPosition);
  node->setScale(oldScaleX, oldScaleY);
  return sprite;
}

eng::Sprite* CommonUtils::addWindowPicture(eng::Node* parent, const std::string& file, int zOrder) {
  eng::Sprite* picture = eng::Sprite::create(file);
  if (!picture || !parent) return nullptr;
  const eng::Size win = eng::Director::shared()->getWinSize();
  picture->setPosition(win.width / 2, win.height / 2);
  const eng::Size s = picture->getContentSize();
  // A 640x720 picture in a 1280x720 window is scaled by 2 and 1. An empty picture keeps its scale,
  // which avoids dividing by zero.
  if (s.width > 0 && s.height > 0) picture->setScale(win.width / s.width, win.height / s.height);
  parent->addChild(picture, zOrder);
  return picture;
}

void CommonUtils::drawRollingLightFrame(eng::Node* parent) {
  // 29 bulbs have 28 gaps, so the last one lands exactly 680 from the first, between y = 20 and y
  // = 700.
  constexpr float kStep = 680.0f / 28;
  for (int j = 0; j < 29; ++j) {
    const float along = static_cast<float>(j) * kStep;
    // Both sides use the same j and so the same phase: the light runs down the left edge while it
    // runs up the right.
    drawRollingLight(parent, j, eng::Point{20, 700 - along}, 0.4f, 0.2f, 50);
    drawRollingLight(parent, j, eng::Point{1260, 20 + along}, 0.4f, 0.2f, 50);
  }
}

eng::ParticleSystem* CommonUtils::createFlowerShower(eng::Point position) {
  eng::ParticleSystem* emitter = eng::ParticleSystem::create("flower.plist");
  if (!emitter) return nullptr;
  // Without this picture the emitter keeps whatever texture the particle file gave it.
  if (eng::Texture2D* flower = eng::TextureCache::shared()->addImage("Flower.png"))
    emitter->setTexture(flower);
  emitter->setPosition(position);
  emitter->setPosVar(eng::Point{200, 200});
  emitter->setLife(1);
  emitter->setEmissionRate(100);
  emitter->setStartSize(80);
  emitter->setStartSizeVar(40);
  emitter->setEndSize(eng::kParticleStartSizeEqualToEndSize);
  emitter->setDuration(eng::kParticleDurationInfinity);
  emitter->setGravity(eng::Point{0, 0});
  emitter->setAngle(90);
  // A variance of 360 around 90 covers every direction.
  emitter->setAngleVar(360);
  emitter->setSpeed(160);
  emitter->setSpeedVar(20);
  // The negative radial pull slows the flowers' way outwards, and the tangential one bends it into
  // a swirl.
  emitter->setRadialAccel(-120);
  emitter->setRadialAccelVar(0);
  emitter->setTangentialAccel(30);
  emitter->setTangentialAccelVar(0);
  return emitter;
}

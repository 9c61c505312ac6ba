/*
 * Pixel-exact checks of CPU drawing, from whole scenes down to single spans of bytes. Scene tests
 * hang nodes under scene(), call renderScene() or drawScene() and compare single pixels, while
 * others give a CpuRenderer an Image as its target and draw straight into it. The last two tests
 * skip nodes and renderer: they run the span functions in detail against a plain scalar formula or
 * against each other. Drawing coordinates and rendered images count y upwards, whereas row 0 of a
 * texture's picture is its top, so a picture's last row appears at the lowest y. Expected bytes
 * are exact, so rounding matters as much as placement.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/CpuRenderer.h"
#include "render/NullRenderer.h"
#include "render/Sprite.h"
#include "render/detail/Blend.h"

namespace eng::test {
namespace {

// The picture is wider than tall and has four different corners, so a mirrored, turned or
// transposed quad cannot match the expected pixels.
class RasterTest : public EngineTest {
 protected:
  // A 4 x 3 texture whose corners are told apart: red top-left, green top-right, blue bottom-left,
  // white bottom-right, grey elsewhere.
  Texture2D* cornerTexture() {
    RefPtr<Image> img(Image::createBlank(4, 3));
    img->fill({128, 128, 128, 255});
    img->setPixel(0, 0, kTL);
    img->setPixel(3, 0, kTR);
    img->setPixel(0, 2, kBL);
    img->setPixel(3, 2, kBR);
    return Texture2D::createWithImage(img.get());
  }
  static constexpr Color4B kTL{255, 0, 0, 255}, kTR{0, 255, 0, 255}, kBL{0, 0, 255, 255},
      kBR{255, 255, 255, 255};
  // Opaque black is what renderScene() leaves where no node draws, so comparing with it proves
  // that a pixel was not touched.
  static constexpr Color4B kClear{0, 0, 0, 255};

  // Puts the picture's bottom-left corner exactly at the given point, which is also the pivot for
  // scale and rotation. The scene takes the sprite as a child, so a test need not keep the
  // returned pointer.
  Sprite* place(Point at, float scale = 1, float rotation = 0) {
    Sprite* s = Sprite::createWithTexture(cornerTexture());
    // With the default centred anchor, a 4 x 3 sprite at (10, 20) would start at (8, 18.5), half a
    // pixel off the grid, and exact comparisons would depend on rounding.
    s->setAnchorPoint({0, 0});
    s->setPosition(at);
    s->setScale(scale);
    s->setRotation(rotation);
    scene()->addChild(s);
    return s;
  }
};

// The 4 x 3 quad at (10, 20) covers x 10..13 and y 20..22. Picture row 2 is its bottom row, so kBL
// and kBR are expected at y 20 and the top corners at y 22.
TEST_F(RasterTest, UnscaledQuadCornersLandOnExactPixels) {
  place({10, 20});
  RefPtr<Image> f = renderScene();
  EXPECT_EQ(at(*f, 10, 20), kBL);
  EXPECT_EQ(at(*f, 13, 20), kBR);
  EXPECT_EQ(at(*f, 10, 22), kTL);
  EXPECT_EQ(at(*f, 13, 22), kTR);
  EXPECT_EQ(at(*f, 11, 21), (Color4B{128, 128, 128, 255}));
  // One pixel beyond the left, right, bottom and top edge in turn, which catches a quad drawn one
  // column or row too large.
  for (Point outside : {Point{9, 20}, Point{14, 20}, Point{10, 19}, Point{10, 23}}) {
    EXPECT_EQ(at(*f, static_cast<int>(outside.x), static_cast<int>(outside.y)), kClear)
        << outside.x << "," << outside.y;
  }
}

TEST_F(RasterTest, ScaledAndRotatedQuadsMapEveryCorner) {
  place({10, 20}, 2);      // covers x 10..17, y 20..25
  place({50, 50}, 1, 90);  // a quarter turn clockwise about (50, 50): x 50..52, y 46..49
  RefPtr<Image> f = renderScene();
  EXPECT_EQ(at(*f, 10, 20), kBL);
  // At scale 2 a texel fills a 2 x 2 block, so the bottom-left colour reaches from (10, 20) to
  // (11, 21).
  EXPECT_EQ(at(*f, 11, 21), kBL);
  EXPECT_EQ(at(*f, 17, 25), kTR);
  EXPECT_EQ(at(*f, 17, 20), kBR);
  EXPECT_EQ(at(*f, 18, 20), kClear);
  EXPECT_EQ(at(*f, 10, 26), kClear);
  // After the clockwise turn the picture's bottom edge runs down from the pivot and its left edge
  // runs to the right. So kBR lies three pixels below kBL, at y 46, and kTL two pixels to its
  // right, at x 52.
  EXPECT_EQ(at(*f, 50, 49), kBL);
  EXPECT_EQ(at(*f, 50, 46), kBR);
  EXPECT_EQ(at(*f, 52, 49), kTL);
  EXPECT_EQ(at(*f, 52, 46), kTR);
  EXPECT_EQ(at(*f, 53, 49), kClear);
  EXPECT_EQ(at(*f, 50, 45), kClear);
}

TEST_F(RasterTest, TintOpacityAndBlendFunctions) {
  RefPtr<Image> white(Image::createBlank(2, 2));
  white->fill({255, 255, 255, 255});
  RefPtr<Image> grey(Image::createBlank(2, 2));
  grey->fill({100, 100, 100, 255});
  RefPtr<Image> seeThrough(Image::createBlank(2, 2));
  seeThrough->fill({10, 20, 30, 40});
  // The field below fills the target before drawing and is also what a pixel outside the sprite
  // must still hold. In the first case white tinted red at opacity 128 gives 255 * 128 / 255 = 128
  // over black, and alpha stays 128 + 127 = 255. In the additive case blue is 100 + 200 = 300,
  // which must stop at 255 and not wrap. The last two cases differ only in the alpha below: 255
  // keeps the source, 0 wipes colour and alpha.
  struct Case {
    const char* name;
    Image* texture;
    Color3B color;
    uint8_t opacity;
    BlendFunc blend;
    Color4B below, expected;
  } cases[] = {
      {"tint and half opacity",
       white.get(),
       {255, 0, 0},
       128,
       BlendFunc::normal(),
       {0, 0, 0, 255},
       {128, 0, 0, 255}},
      {"black tint",
       white.get(),
       {0, 0, 0},
       255,
       BlendFunc::normal(),
       {90, 90, 90, 255},
       {0, 0, 0, 255}},
      {"over transparent keeps alpha",
       white.get(),
       {255, 255, 255},
       128,
       BlendFunc::normal(),
       {0, 0, 0, 0},
       {128, 128, 128, 128}},
      {"additive",
       grey.get(),
       {255, 255, 255},
       255,
       BlendFunc::additive(),
       {50, 60, 200, 255},
       {150, 160, 255, 255}},
      {"copy (one, zero)",
       seeThrough.get(),
       {255, 255, 255},
       255,
       BlendFunc::copy(),
       {200, 200, 200, 255},
       {10, 20, 30, 40}},
      {"destination alpha, opaque below",
       grey.get(),
       {255, 255, 255},
       255,
       {BlendFactor::DstAlpha, BlendFactor::Zero},
       {1, 2, 3, 255},
       {100, 100, 100, 255}},
      {"destination alpha, clear below",
       grey.get(),
       {255, 255, 255},
       255,
       {BlendFactor::DstAlpha, BlendFactor::Zero},
       {1, 2, 3, 0},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RefPtr<Image> target(Image::createBlank(4, 4));
    target->fill(c.below);
    // A new renderer and target per case keep one blend result from becoming the background of the
    // next.
    CpuRenderer r;
    r.setTarget(target.get());
    RefPtr<Sprite> s(Sprite::createWithTexture(Texture2D::createWithImage(c.texture)));
    s->setColor(c.color);
    s->setOpacity(c.opacity);
    s->setBlendFunc(c.blend);
    // The anchor is left centred, so the 2 x 2 sprite covers pixels 1..2 on both axes: (1, 1) is
    // inside and (3, 3) outside.
    s->setPosition({2, 2});
    // Visiting the sprite directly with the identity transform draws it without a scene, so its
    // position is already in target pixels.
    s->visit(r, AffineTransform::identity());
    EXPECT_EQ(target->pixelAt(1, 1), c.expected) << c.name;
    EXPECT_EQ(target->pixelAt(3, 3), c.below) << c.name << " (outside)";
  }
}

// The target starts with alpha 0 and a colour unlike the white fill, so a leak into red, green or
// blue shows up as clearly as a missing alpha write.
TEST_F(RasterTest, AlphaOnlyWriteChangesNothingButAlpha) {
  RefPtr<Image> target(Image::createBlank(8, 8));
  target->fill({10, 20, 30, 0});
  CpuRenderer r;
  r.setTarget(target.get());
  r.setColorMask(ColorMask::alphaOnly());
  // The rectangle starts at 2 and is 3 wide, so it covers 2..4. Pixel 4 is the last one written
  // and pixel 5 must stay as it was.
  r.fillRect(AffineTransform::identity(), Rect{2, 2, 3, 3}, {255, 255, 255, 255},
             BlendFunc::normal());
  r.setColorMask(ColorMask::all());
  EXPECT_EQ(target->pixelAt(2, 2), (Color4B{10, 20, 30, 255}));
  EXPECT_EQ(target->pixelAt(4, 4), (Color4B{10, 20, 30, 255}));
  EXPECT_EQ(target->pixelAt(5, 4), (Color4B{10, 20, 30, 0}));
  EXPECT_EQ(target->pixelAt(1, 2), (Color4B{10, 20, 30, 0}));
}

TEST_F(RasterTest, CopyAndDestinationAlphaFollowTheBlendEquation) {
  // The masked-picture blends: (one, zero) copies texels, alpha too; (destination alpha, zero)
  // scales every channel by the destination's alpha. Partly transparent texels over partly
  // transparent pixels, untinted and tinted.
  RefPtr<Image> texels(Image::createBlank(4, 1));
  // The source alphas 255, 0, 77 and 200 meet the destination alphas 255, 0, 128 and 33, so full,
  // empty and partial values are covered on both sides.
  const Color4B src[4] = {
      {200, 100, 50, 255}, {10, 250, 128, 0}, {255, 255, 255, 77}, {1, 2, 3, 200}};
  for (int x = 0; x < 4; ++x) texels->setPixel(x, 0, src[x]);
  RefPtr<Texture2D> texture(Texture2D::createWithImage(texels.get()));
  const uint8_t dstAlpha[4] = {255, 0, 128, 33};
  // Divides by 255 to the nearest whole number without a division. For 200 * 128 = 25600 it gives
  // (25728 * 257) >> 16 = 100. The largest product, 255 * 255, gives 255, so the cast to a byte
  // loses nothing.
  auto div255 = [](int v) { return static_cast<uint8_t>(((v + 128) * 257) >> 16); };
  struct Case {
    const char* name;
    BlendFunc blend;
    uint8_t tint;
  } cases[] = {{"copy", BlendFunc::copy(), 255},
               {"dst alpha", {BlendFactor::DstAlpha, BlendFactor::Zero}, 255},
               {"dst alpha tinted", {BlendFactor::DstAlpha, BlendFactor::Zero}, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Image> target(Image::createBlank(4, 1));
    for (int x = 0; x < 4; ++x) target->setPixel(x, 0, {9, 9, 9, dstAlpha[x]});
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    sprite->setAnchorPoint({0, 0});
    sprite->setBlendFunc(c.blend);
    sprite->setColor({c.tint, c.tint, c.tint});
    CpuRenderer r;
    r.setTarget(target.get());
    // Drawing the sprite's own quad with the identity transform and a (0, 0) anchor puts texel x
    // on pixel x, so the loop below can use one index for source, destination and result.
    r.drawQuad(sprite->makeQuad(AffineTransform::identity()));
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(x);
      // The tint scales only the three colour channels. Alpha passes through unchanged because the
      // sprite's opacity is left at full.
      const uint8_t s4[4] = {div255(src[x].r * c.tint), div255(src[x].g * c.tint),
                             div255(src[x].b * c.tint), src[x].a};
      // Tint and blend are rounded separately, in that order, and one combined division could
      // differ by one. For the tinted case at x = 2, colour goes 255 to 128, then 128 * 128 / 255
      // rounds to 64, and alpha 77 * 128 / 255 rounds to 39.
      uint8_t e[4];
      for (int ch = 0; ch < 4; ++ch)
        e[ch] = c.blend == BlendFunc::copy() ? s4[ch] : div255(s4[ch] * dstAlpha[x]);
      EXPECT_EQ(target->pixelAt(x, 0), (Color4B{e[0], e[1], e[2], e[3]}));
    }
  }
}

TEST_F(RasterTest, ColorLayerAndSolidShapes) {
  // At (100, 100) the 30 x 20 layer covers x 100..129 and y 100..119, so the checks take its first
  // and last pixel and then one step past the right and top edges.
  ColorLayer* layer = ColorLayer::create({0, 0, 255, 255}, 30, 20);
  layer->setPosition({100, 100});
  scene()->addChild(layer);
  RefPtr<Image> f = renderScene();
  EXPECT_EQ(at(*f, 100, 100), (Color4B{0, 0, 255, 255}));
  EXPECT_EQ(at(*f, 129, 119), (Color4B{0, 0, 255, 255}));
  EXPECT_EQ(at(*f, 130, 119), kClear);
  EXPECT_EQ(at(*f, 129, 120), kClear);
  layer->setOpacity(0);  // a fully transparent layer is a container and draws nothing
  // Counting calls shows that the hidden layer issues no rectangle at all. Pixels could not tell
  // that apart from a rectangle drawn with alpha 0.
  NullRenderer counter;
  Director::shared()->drawScene(counter);
  EXPECT_EQ(counter.rects, 0);

  RefPtr<Image> target(Image::createBlank(10, 10));
  CpuRenderer r;
  r.setTarget(target.get());
  // A pixel belongs to the triangle when its centre does, that is when x + y at the centre is
  // below 10. Pixel (4, 4) gives 4.5 + 4.5 = 9 and is filled, while (5, 5) gives 11 and is not.
  const Point triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
  r.fillPolygon(triangle, 3, {255, 0, 0, 255});
  EXPECT_EQ(target->pixelAt(0, 0).r, 255);
  EXPECT_EQ(target->pixelAt(8, 0).r, 255);
  EXPECT_EQ(target->pixelAt(9, 1).r, 0);  // centre (9.5, 1.5) lies beyond the hypotenuse
  EXPECT_EQ(target->pixelAt(4, 4).r, 255);
  EXPECT_EQ(target->pixelAt(5, 5).r, 0);
}

TEST_F(RasterTest, ClipRectanglesNestAndLimitEveryKindOfDrawing) {
  ClipNode* outer = ClipNode::create({10, 10, 100, 100});
  ClipNode* inner =
      ClipNode::create({50, 0, 100, 40});  // meets the outer clip in (50, 10) to (110, 40)
  scene()->addChild(outer);
  // The layer is larger than the clip on the top and right, so those edges of the blue area come
  // from the clip and not from the layer's own size.
  outer->addChild(ColorLayer::create({0, 0, 255, 255}, 300, 300));  // fills the outer clip
  outer->addChild(inner);
  Sprite* s = Sprite::createWithTexture(cornerTexture());
  s->setAnchorPoint({0, 0});
  s->setScale(50);  // 200 x 150: the general (scaled) path
  inner->addChild(s);
  scene()->addChild(ColorLayer::create({0, 255, 0, 255}, 5, 5));  // after the pops: unclipped
  // Both passes must meet the same expectations, which ties the banded replay of a frame to
  // immediate drawing into a target.
  for (int pass = 0; pass < 2; ++pass) {
    RefPtr<Image> f;
    if (pass == 0) {
      f = renderScene();  // the frame, replayed band by band
    } else {
      f = Image::createBlank(1280, 720);  // a target, drawn at once
      CpuRenderer r;
      r.setTarget(f.get());
      scene()->visit(r, AffineTransform::identity());
    }
    const Color4B blue{0, 0, 255, 255}, grey{128, 128, 128, 255};
    EXPECT_EQ(at(*f, 10, 10), blue) << pass;
    EXPECT_EQ(at(*f, 109, 109), blue) << pass;
    // Asking only for a colour other than blue keeps these checks independent of the background
    // each pass starts with.
    EXPECT_NE(at(*f, 110, 50), blue) << pass;
    EXPECT_NE(at(*f, 9, 50), blue) << pass;
    EXPECT_NE(at(*f, 50, 110), blue) << pass;
    EXPECT_EQ(at(*f, 60, 20), grey) << pass;  // the sprite inside both clips
    EXPECT_EQ(at(*f, 49, 20), blue) << pass;  // left of the inner clip
    EXPECT_EQ(at(*f, 60, 40), blue) << pass;  // above it
    EXPECT_EQ(at(*f, 2, 2), (Color4B{0, 255, 0, 255})) << pass;
  }
}

TEST_F(RasterTest, DrawingFollowsZOrderThenArrival) {
  // Makes a 10 x 10 sprite of one colour centred on (20, 20). The three sprites cover the same
  // pixels, so the one at (20, 20) names whichever was drawn last.
  auto solid = [](Color4B c) {
    RefPtr<Image> img(Image::createBlank(10, 10));
    img->fill(c);
    Sprite* s = Sprite::createWithTexture(Texture2D::createWithImage(img.get()));
    s->setPosition({20, 20});
    return s;
  };
  Sprite* red = solid({255, 0, 0, 255});
  Sprite* green = solid({0, 255, 0, 255});
  Sprite* blue = solid({0, 0, 255, 255});
  scene()->addChild(red, 1);
  scene()->addChild(green, 0);
  scene()->addChild(blue, 1);  // same z as red, later: drawn above it
  RefPtr<Image> f = renderScene();
  EXPECT_EQ(at(*f, 20, 20), (Color4B{0, 0, 255, 255}));
  // Green was at the bottom, so seeing it now proves that a new z takes effect on a node already
  // in the scene.
  scene()->reorderChild(green, 2);
  f = renderScene();
  EXPECT_EQ(at(*f, 20, 20), (Color4B{0, 255, 0, 255}));
  // Hiding the two upper sprites must uncover red, which shows that invisible nodes are skipped
  // and the rest still draw.
  green->setVisible(false);
  blue->setVisible(false);
  f = renderScene();
  EXPECT_EQ(at(*f, 20, 20), (Color4B{255, 0, 0, 255}));
}

// Draws a solid square into the alpha channel only, as the scratch card's brush does.
class AlphaBrush : public Node {
 public:
  static AlphaBrush* create() { return createAndInit<AlphaBrush>(); }
  void draw(Renderer& r, const AffineTransform& t) override {
    // The mask is state of the renderer and outlasts this call. Without the reset after the fill,
    // nodes drawn later would write alpha only.
    r.setColorMask(ColorMask::alphaOnly());
    r.fillRect(t, Rect{0, 0, 10, 80}, {255, 255, 255, 255});
    r.setColorMask(ColorMask::all());
  }
};

TEST_F(RasterTest, AFrameIsReplayedBandByBandWithItsMaskChanges) {
  // A tall quad crosses several bands; the mask change applies only between its two calls.
  ColorLayer* back = ColorLayer::create({0, 0, 200, 0}, 40, 100);
  // This layer has alpha 0 and so leaves the clear colour alone, which is why the pixels below
  // show 50, 60, 70 and no blue.
  scene()->addChild(back);
  AlphaBrush* brush = AlphaBrush::create();
  brush->setPosition({5, 10});
  scene()->addChild(brush);
  ColorLayer* after = ColorLayer::create({9, 9, 9, 255}, 3, 100);
  after->setPosition({30, 0});
  scene()->addChild(after);
  CpuRenderer r;
  // Clearing to alpha 0 makes the brush visible, since it can change nothing but alpha. From (5,
  // 10) it covers x 5..14 and y 10..89.
  r.setClearColor({50, 60, 70, 0});
  Director::shared()->drawScene(r);
  Image* f = r.getFrame();
  EXPECT_EQ(f->pixelAt(6, 11), (Color4B{50, 60, 70, 255}));   // only the alpha changed
  EXPECT_EQ(f->pixelAt(14, 89), (Color4B{50, 60, 70, 255}));  // also in a later band
  EXPECT_EQ(f->pixelAt(15, 89), (Color4B{50, 60, 70, 0}));
  EXPECT_EQ(f->pixelAt(6, 90), (Color4B{50, 60, 70, 0}));
  EXPECT_EQ(f->pixelAt(30, 5), (Color4B{9, 9, 9, 255}));  // drawn after the mask came back
  EXPECT_EQ(f->pixelAt(32, 99), (Color4B{9, 9, 9, 255}));
  // The layers and the brush are plain fills, and those must not be counted as quads.
  EXPECT_EQ(r.quadsDrawn(), 0u);
}

TEST_F(RasterTest, VectorKernelsGiveTheReferenceBytes) {
  // Every length up to two wide vectors plus a tail, every mode, with and without a tint.
  uint32_t seed = 7;
  // A small generator with a fixed seed, so a failing length gives the same bytes on every run.
  // The unsigned arithmetic wraps by definition.
  auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  // Rounded division by 255, the rule the kernels must match bit for bit: 25600 becomes (25728 +
  // 100) >> 8 = 100.
  auto ref = [](uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
  for (detail::SpanBlend mode : {detail::SpanBlend::Normal, detail::SpanBlend::Additive}) {
    for (Color4B tint : {Color4B{255, 255, 255, 255}, Color4B{200, 90, 255, 128}}) {
      // The lengths sit on and beside 4, 8, 16 and 32, where a vector loop hands over to a shorter
      // one or to single pixels.
      for (int n : {1, 3, 4, 7, 8, 15, 16, 17, 31, 33, 64}) {
        std::vector<uint8_t> src(n * 4), dst(n * 4);
        for (auto& b : src) b = next();
        for (auto& b : dst) b = next();
        // The expected bytes start as a copy of the destination and are worked out before
        // blendSpan overwrites dst.
        std::vector<uint8_t> expected = dst;
        for (int i = 0; i < n * 4; i += 4) {
          const uint32_t t[4] = {tint.r, tint.g, tint.b, tint.a};
          uint32_t s4[4];
          for (int c = 0; c < 4; ++c) s4[c] = ref(src[i + c] * t[c]);
          for (int c = 0; c < 4; ++c) {
            const uint32_t d = expected[i + c];
            // Normal mode uses 255 in place of the source alpha for channel 3, which gives a + d *
            // (1 - a) and not a squared: alpha 128 over 255 stays 255. Additive mode has no such
            // exception and clamps the sum at 255.
            expected[i + c] =
                static_cast<uint8_t>(mode == detail::SpanBlend::Additive
                                         ? std::min<uint32_t>(255, d + ref(s4[c] * s4[3]))
                                         : ref((c == 3 ? 255 : s4[c]) * s4[3] + d * (255 - s4[3])));
          }
        }
        detail::blendSpan(mode, dst.data(), src.data(), n, tint);
        EXPECT_EQ(dst, expected) << detail::blendKernelName() << " n=" << n;
      }
    }
  }
}

TEST_F(RasterTest, FusedSamplingGivesTheSameBytesAsSampleThenBlend) {
  std::vector<uint32_t> texels(32 * 16);
  // Multiplying by an odd constant modulo 2^32 gives all 512 texels different values, so reading a
  // wrong neighbour changes the result.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint32_t>(i * 2654435761u);
  // Positions and steps are 16.16 fixed point, so 65536 is one texel. The cases are a straight
  // row, a diagonal of about 0.707 texel a step, a start left of the texture (-70000) that also
  // runs past row 15, and a backward walk from column 31, outside the limit of 30.
  struct Case {
    int32_t u, v, du, dv;
    int n;
  } cases[] = {{0, 0, 65536, 0, 32},
               {3 << 16, 15 << 16, 46341, -46341, 21},
               {-70000, 9 << 16, 30000, 12000, 40},
               {31 << 16, 2 << 16, -65536, 65536, 5}};
  for (const Case& c : cases) {
    for (Color4B tint : {Color4B{255, 255, 255, 255}, Color4B{255, 180, 90, 200}}) {
      // Both destinations start with the same bytes, because Normal blending mixes them into the
      // result.
      std::vector<uint8_t> fused(c.n * 4, 77), split(c.n * 4, 77);
      std::vector<uint32_t> row(c.n);
      detail::blendSampledSpan(detail::SpanBlend::Normal, fused.data(), texels.data(), 32, c.u, c.v,
                               c.du, c.dv, c.n, 1, 30, 0, 15, tint);
      // The two-step route uses the same start, steps and limits as the fused call, then blends
      // the stored row, so any difference comes from the fusing itself.
      detail::sampleSpan(row.data(), texels.data(), 32, c.u, c.v, c.du, c.dv, c.n, 1, 30, 0, 15);
      detail::blendSpan(detail::SpanBlend::Normal, split.data(),
                        reinterpret_cast<const uint8_t*>(row.data()), c.n, tint);
      EXPECT_EQ(fused, split) << c.n;
    }
  }
}

}  // namespace
}  // namespace eng::test

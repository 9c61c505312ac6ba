// Banded replay on worker threads and the sprite-batch fill: the same bytes as one thread and as
// quads drawn one by one.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/BitmapFontLabel.h"
#include "render/CpuRenderer.h"
#include "render/DrawNode.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/detail/BandWorkers.h"
#include "render/detail/Blend.h"

namespace eng::test {
namespace {

// A texture whose every texel differs, partly transparent, so any wrong texel or blend shows.
Texture2D* patternTexture(int w, int h) {
  RefPtr<Image> img(Image::createBlank(w, h));
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      // The casts wrap modulo 256, so channels jump between neighbours instead of forming a smooth
      // ramp. Texel (5, 2) is {207, 113, 207, 153}; the alpha of texel (23, 19) is 468 - 256 =
      // 212.
      img->setPixel(
          x, row,
          {static_cast<uint8_t>(x * 37 + row * 11), static_cast<uint8_t>(row * 53 + 7),
           static_cast<uint8_t>(x * 5 + row * 91), static_cast<uint8_t>(90 + (x + row) * 9)});
    }
  }
  return Texture2D::createWithImage(img.get());
}

// Allows no tolerance, not even one step in one channel. Sizes are compared first because the byte
// count comes from a alone.
bool sameBytes(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.data(), b.data(), static_cast<size_t>(a.width()) * a.height() * 4) == 0;
}

// Writes alpha only for one rectangle, then all channels again.
class AlphaBrush : public Node {
 public:
  void draw(Renderer& r, const AffineTransform& t) override {
    // The mask is renderer state and outlives this node's draw, so it must be set back below or
    // later nodes would change nothing but alpha.
    r.setColorMask(ColorMask::alphaOnly());
    r.fillRect(t, Rect{0, 0, 300, 90}, {255, 255, 255, 40});
    r.setColorMask(ColorMask::all());
  }
};

class BandTest : public EngineTest {
 protected:
  // Draws the scene as it stands, without stepping time, so calls with different thread counts see
  // the same particles. A new renderer each time means nothing carries over from an earlier call.
  RefPtr<Image> draw(int threads, Color4B clear = {10, 20, 30, 255}) {
    CpuRenderer r;
    r.setThreadLimit(threads);
    r.setClearColor(clear);
    Director::shared()->drawScene(r);
    Image* f = r.getFrame();
    // The frame belongs to the local renderer, which is gone on return, so the pixels are copied
    // out.
    RefPtr<Image> copy(Image::create());
    EXPECT_TRUE(copy->initWithRawRGBA(f->data(), f->width(), f->height()));
    return copy;
  }

  // Hundreds of quads (plain, scaled, rotated, mirrored, tinted, additive), particle systems that
  // spin and fade, labels, solid shapes, nested clips and a mask change, across every band.
  void buildBusyScene() {
    Texture2D* tex = patternTexture(24, 20);
    for (int i = 0; i < 400; ++i) {
      Sprite* s = Sprite::createWithTexture(tex);
      // The multipliers scatter the sprites: number 15 lands at (145, 165). x runs up to 1289 and
      // y up to 729, both starting at -10, so some sprites cross the edges of the 1280 by 720
      // frame.
      s->setPosition(
          {static_cast<float>((i * 97) % 1300) - 10, static_cast<float>((i * 61) % 740) - 10});
      // The properties below cycle with different periods, so they meet in many combinations.
      // Sprite 12 is unscaled, rotated by 156 degrees and additive. Scaled sprites range from 0.4
      // to 6 across and from 0.5 to 5.9 in height.
      s->setScaleX(i % 4 == 0 ? 1.0f : 0.4f + static_cast<float>(i % 9) * 0.7f);
      s->setScaleY(i % 4 == 0 ? 1.0f : 0.5f + static_cast<float>(i % 7) * 0.9f);
      s->setRotation(i % 3 == 0 ? static_cast<float>(i * 13 % 360) : 0.0f);
      s->setFlipX(i % 11 == 0);
      if (i % 5 == 0) s->setColor({255, 140, 60});
      if (i % 7 == 0) s->setOpacity(120);
      if (i % 6 == 0) s->setBlendFunc(BlendFunc::additive());
      // Three z orders interleave the sprites, so overlapping blends depend on draw order being
      // kept within each band.
      scene()->addChild(s, i % 3);
    }
    const std::string dir = h().writableDir();
    writeSyntheticFont(dir, "band");
    for (int i = 0; i < 12; ++i) {
      BitmapFontLabel* label =
          BitmapFontLabel::create("Band " + std::to_string(i * 4321), dir + "band.fnt");
      label->setPosition(
          {static_cast<float>(60 + (i % 4) * 300), static_cast<float>(40 + (i / 4) * 250)});
      label->setScale(1 + static_cast<float>(i % 3));
      scene()->addChild(label, 4);
    }
    ClipNode* outer = ClipNode::create({200, 100, 700, 500});
    // The two rectangles overlap only partly, so the inner content is cut by both, to x 300 to 900
    // and y 250 to 380.
    ClipNode* inner = ClipNode::create({300, 250, 900, 130});
    scene()->addChild(outer, 5);
    outer->addChild(ColorLayer::create({0, 90, 200, 160}, 1280, 720));
    outer->addChild(inner);
    Sprite* big = Sprite::createWithTexture(tex);
    big->setAnchorPoint({0, 0});
    // The 24 by 20 texture becomes 720 by 600, taller than the clip, so the clip cuts it at the
    // top and the bottom.
    big->setScale(30);
    inner->addChild(big);
    DrawNode* shapes = DrawNode::create();
    shapes->drawDot({640, 360}, 90, {1, 1, 0, 0.5f});
    shapes->drawSegment({0, 0}, {1280, 720}, 6, {0, 1, 0, 0.7f});
    inner->addChild(shapes);
    auto* brush = new AlphaBrush();
    // Gives the reference from new to the pool, so that after addChild the scene is what keeps the
    // brush alive.
    brush->autorelease();
    brush->setPosition({500, 20});
    scene()->addChild(brush, 6);
    ParticleSystem* fire = ParticleFire::createWithTotalParticles(400);
    fire->setPosition({640, 200});
    fire->setStartSize(90);
    ParticleSystem* galaxy = ParticleGalaxy::createWithTotalParticles(300);
    galaxy->setPosition({300, 500});
    galaxy->setStartSpin(30);
    galaxy->setEndSpin(400);
    galaxy->setTexture(tex);
    ParticleSystem* plain = ParticleSystem::createWithTotalParticles(200);
    plain->setEmissionRate(200);
    plain->setLife(2);
    plain->setAngleVar(180);
    plain->setSpeed(300);
    plain->setStartSize(12);
    plain->setEndSize(60);
    plain->setEndColor({0.2f, 0.9f, 0.4f, 0.3f});
    plain->setPosition({1000, 400});
    // Puts the particles between the sprites, at 0 to 2, and the labels, at 4.
    for (ParticleSystem* p : {fire, galaxy, plain}) scene()->addChild(p, 3);
  }
};

TEST_F(BandTest, OneThreadAndManyGiveTheSameBytes) {
  buildBusyScene();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    h().stepFrames(20);
    // The single-threaded picture is drawn again for each moment, because the particles have moved
    // on by 20 frames.
    RefPtr<Image> one = draw(1);
    for (int threads : {2, 3, 16}) {
      SCOPED_TRACE(threads);
      EXPECT_TRUE(sameBytes(*one, *draw(threads, {10, 20, 30, 255})));
    }
  }
}

// One renderer lives through all four frames here, unlike in draw(), so workers and buffers left
// from an earlier frame could show up in a later one.
TEST_F(BandTest, ARendererKeepsItsWorkersAcrossFramesAndSizes) {
  buildBusyScene();
  h().stepFrames(30);
  RefPtr<Image> reference = draw(1);
  CpuRenderer r;
  r.setThreadLimit(4);
  r.setClearColor({10, 20, 30, 255});
  for (int frame = 0; frame < 4; ++frame) {
    // A small frame between two full ones: fewer bands than threads.
    r.beginFrame(frame == 1 ? Size{40, 40} : Size{1280, 720});
    // Visiting the scene directly lets the test choose the frame size itself.
    scene()->visit(r, AffineTransform::identity());
    r.endFrame();
    // The small frame has no reference. It is there for what follows: frame 2 must match again
    // after the shrink and regrowth.
    if (frame != 1) {
      EXPECT_TRUE(sameBytes(*reference, *r.getFrame())) << frame;
    }
  }
}

// Draws the same sprites three ways: as a batch in a renderer's own frame, as single quads into an
// image, and as a batch into an image. All three must agree to the byte.
TEST_F(BandTest, ABatchDrawsTheBytesOfItsQuadsOneByOne) {
  Texture2D* tex = patternTexture(16, 12);
  // size is the base edge in pixels; spin is in degrees per sprite index, so sprite 2 of a case
  // with spin 33 is turned by 66 degrees.
  struct Case {
    const char* name;
    float size, spin;
    BlendFunc blend;
    Color4B tint;
  } cases[] = {
      {"stretched upright, additive", 83.3f, 0, BlendFunc::additive(), {200, 80, 30, 255}},
      {"stretched upright, normal, faded", 57.7f, 0, BlendFunc::normal(), {255, 255, 255, 140}},
      {"shrunk", 7.2f, 0, BlendFunc::additive(), {255, 255, 255, 255}},
      {"rotated, additive", 61, 33, BlendFunc::additive(), {90, 200, 255, 200}},
      {"rotated, normal", 40, -71, BlendFunc::normal(), {255, 255, 255, 255}},
      {"other blend", 30, 0, {BlendFactor::DstColor, BlendFactor::Zero}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SpriteInstance> sprites;
    for (int i = 0; i < 60; ++i) {
      // Sub-pixel places, some across the frame's edges and across bands.
      const float x = -20 + static_cast<float>(i) * 23.37f,
                  y = -30 + static_cast<float>(i * 41 % 790);
      const float r = c.spin * static_cast<float>(i) * 0.0174533f;
      const float cs = std::cos(r), sn = std::sin(r);
      // Sizes cycle from 0.6 to 1.4 times the base. In the "shrunk" case that is 4.32 to 10.08
      // pixels, below both sides of the 16 by 12 texture.
      const float size = c.size * (0.6f + static_cast<float>(i % 5) * 0.2f);
      // The rectangle is centred on the origin, so each sprite turns about its own place.
      sprites.push_back(
          {AffineTransform{cs, sn, -sn, cs, x, y}, Rect{-size / 2, -size / 2, size, size}, c.tint});
    }
    // Corners go bottom left, bottom right, top left, top right, in texels with v growing
    // downward, so the bottom is 12. The batch points into sprites, which must therefore not be
    // resized or destroyed while it is in use.
    SpriteBatch batch{
        tex, {{0, 12}, {16, 12}, {0, 0}, {16, 0}}, c.blend, sprites.data(), sprites.size()};
    RefPtr<Image> batched(Image::createBlank(1280, 720));
    RefPtr<Image> single(Image::createBlank(1280, 720));
    // Must equal the clear colour of the renderer below: the blends read what is already there,
    // and the comparison includes pixels that no sprite touches.
    for (Image* target : {batched.get(), single.get()}) target->fill({40, 90, 140, 200});
    CpuRenderer frame;
    frame.setClearColor({40, 90, 140, 200});
    frame.beginFrame({1280, 720});
    frame.pushClipRect({100, 50, 1000, 600});
    frame.drawSprites(batch);
    frame.popClipRect();
    frame.endFrame();
    CpuRenderer one;
    for (size_t i = 0; i < sprites.size(); ++i) {
      one.setTarget(single.get());
      one.pushClipRect({100, 50, 1000, 600});
      one.drawQuad(batch.quad(i));
      one.popClipRect();
    }
    one.setTarget(batched.get());
    one.pushClipRect({100, 50, 1000, 600});
    one.drawSprites(batch);
    one.popClipRect();
    EXPECT_TRUE(sameBytes(*single, *frame.getFrame()));
    EXPECT_TRUE(sameBytes(*single, *batched));
    // Sprites out of view count too: number 59 sits at x -20 + 59 * 23.37 = 1358.8, beyond the
    // right edge of the frame.
    EXPECT_EQ(frame.quadsDrawn(), sprites.size());
  }
}

TEST_F(BandTest, StretchedQuadsShareRowsWithTheBytesOfRowByRowSampling) {
  // Scales above and below one, sub-pixel places, mirrored texel rectangles, part of a sheet,
  // tints, both span blends, a clip and the frame's edges.
  Texture2D* tex = patternTexture(19, 13);
  uint32_t seed = 5;
  // A fixed seed gives the same quads in every run, so a failure can be repeated. The lowest eight
  // bits are shifted away because in this kind of generator they repeat after short periods. range
  // must be above zero.
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (BlendFunc blend : {BlendFunc::additive(), BlendFunc::normal()}) {
    RefPtr<Image> shared(Image::createBlank(640, 360)), reference(Image::createBlank(640, 360));
    for (Image* target : {shared.get(), reference.get()}) target->fill({40, 90, 140, 200});
    // Both rasters get the same quads in the same order and differ only in row sharing, so a
    // difference in bytes comes from that.
    detail::Raster sharing, rowByRow;
    rowByRow.setRowSharing(false);
    for (int i = 0; i < 300; ++i) {
      // Scales run from 0.3 to 9.29, so rows of texels are both skipped and repeated.
      const float sx = 0.3f + static_cast<float>(next(900)) / 100,
                  sy = 0.3f + static_cast<float>(next(900)) / 100;
      TexturedQuad q;
      q.texture = tex;
      // The two zeros keep the quad upright. Offsets reach from -30 to just under 670 and from -20
      // to just under 380, past each edge of the 640 by 360 image.
      q.transform = {sx,
                     0,
                     0,
                     sy,
                     static_cast<float>(next(70000)) / 100 - 30,
                     static_cast<float>(next(40000)) / 100 - 20};
      q.rect = {0, 0, 19, 13};
      // Mirroring swaps the ends of a texel range. Quad 7 meets all conditions at once: l = 11, r
      // = 3, b = 2, t = 9, and it is also clipped below.
      const bool mirrorX = i % 3 == 1, mirrorY = i % 5 == 2, part = i % 4 == 3;
      const float u0 = part ? 3 : 0, u1 = part ? 11 : 19, v0 = part ? 2 : 0, v1 = part ? 9 : 13;
      const float l = mirrorX ? u1 : u0, r = mirrorX ? u0 : u1, b = mirrorY ? v0 : v1,
                  t = mirrorY ? v1 : v0;
      q.uv[0] = {l, b}, q.uv[1] = {r, b}, q.uv[2] = {l, t}, q.uv[3] = {r, t};
      // Even quads are untinted. The alpha of a tinted one is 1 to 255, never zero, so the tint
      // cannot make it vanish.
      q.color = i % 2 == 0 ? Color4B{255, 255, 255, 255}
                           : Color4B{static_cast<uint8_t>(next(256)), 200, 90,
                                     static_cast<uint8_t>(1 + next(255))};
      q.blend = blend;
      sharing.setTarget(shared.get());
      rowByRow.setTarget(reference.get());
      const detail::Scissor clip =
          i % 7 == 0 ? detail::Scissor{100, 50, 500, 300} : detail::Scissor{};
      // The clip is set for each quad, so that of quad 7 does not last into quad 8.
      sharing.setScissor(clip);
      rowByRow.setScissor(clip);
      sharing.drawQuad(q);
      rowByRow.drawQuad(q);
    }
    EXPECT_TRUE(sameBytes(*shared, *reference))
        << (blend == BlendFunc::additive() ? "additive" : "normal");
  }
}

TEST_F(BandTest, PreparedRowsGiveTheBytesOfTheTintedBlend) {
  uint32_t seed = 99;
  auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (detail::SpanBlend mode : {detail::SpanBlend::Normal, detail::SpanBlend::Additive}) {
    for (Color4B tint :
         {Color4B{255, 255, 255, 255}, Color4B{200, 90, 255, 128}, Color4B{3, 255, 0, 255}}) {
      // Lengths sit on and around multiples of 4, 8, 16 and 32, so whole blocks and leftover
      // pixels are both covered: 17 is one block of 16 and a single pixel.
      for (int n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 64, 200}) {
        std::vector<uint32_t> src(n);
        std::vector<uint8_t> dst(n * 4);
        for (uint32_t& p : src)
          p = uint32_t{next()} | uint32_t{next()} << 8 | uint32_t{next()} << 16 |
              uint32_t{next()} << 24;
        for (auto& b : dst) b = next();
        std::vector<uint8_t> expected = dst;
        // Must run before prepareSpan, which rewrites src in place: the reference needs the
        // untinted pixels.
        detail::blendSpan(mode, expected.data(), reinterpret_cast<const uint8_t*>(src.data()), n,
                          tint);
        detail::prepareSpan(mode, src.data(), n, tint);
        detail::blendPreparedSpan(mode, dst.data(), src.data(), n);
        // The kernel name in the message tells which blend implementation was running.
        EXPECT_EQ(dst, expected) << detail::blendKernelName() << " n=" << n;
      }
    }
  }
}

TEST(BandWorkersTest, EveryBandRunsOnceOnAThreadOfItsOwnCount) {
  for (int threads : {1, 2, 5, 16}) {
    detail::BandWorkers pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    // Covers no work at all, fewer bands than threads, and far more bands than threads.
    for (int bands : {0, 1, 4, 23, 100}) {
      // Repeated rounds on one pool would expose a worker that carries state over or wakes late.
      for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(bands));
        std::atomic<bool> badThread{false};
        // The lambda refers to locals of this round, so run may return only once the last band is
        // finished. The counters are atomic because bands run on several threads, and a band
        // handed out twice would otherwise be a data race.
        pool.run(bands, [&](int thread, int band) {
          if (thread < 0 || thread >= threads) badThread = true;
          runs[static_cast<size_t>(band)].fetch_add(1);
        });
        EXPECT_FALSE(badThread);
        for (int b = 0; b < bands; ++b)
          ASSERT_EQ(runs[static_cast<size_t>(b)].load(), 1) << threads << " " << bands << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace eng::test

// The sound switch over the recording backend, and the music fade on the harness clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/SimpleAudioEngineEx.h"

namespace {

using eng::PlayState;
using eng::RecordingAudioBackend;

// Each test starts with a recording backend installed afresh in SetUp, and the calls made through
// SimpleAudioEngineEx are then read back from it. The rec pointer is borrowed from the audio
// engine, so nothing here deletes it.
class SoundTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rec = eng::AudioEngine::shared()->installRecordingBackend();
  }
  SimpleAudioEngineEx* sound() { return SimpleAudioEngineEx::sharedEngine(); }
  // Picks the volume out of each recorded "setMusicVolume" call, in call order, so a test can
  // check the whole course of a fade and not just its last level. It covers what was recorded
  // since the last clearCalls.
  std::vector<float> volumesSet() const {
    std::vector<float> out;
    for (const auto& c : rec->calls()) {
      if (c.op == "setMusicVolume") out.push_back(c.volume);
    }
    return out;
  }
  RecordingAudioBackend* rec = nullptr;
};

TEST_F(SoundTest, TheSwitchIsOnByDefaultAndPersistsUnderSound) {
  EXPECT_TRUE(sound()->allowSound());
  sound()->updateAllowSound(false);
  EXPECT_FALSE(sound()->allowSound());
  eng::KeyValueStore::shared()->reload();
  // The fallback passed here is true, so a missing key would read as true and fail the check. A
  // false can only come from a stored value.
  EXPECT_FALSE(eng::KeyValueStore::shared()->getBool("sound", true));

  // The set-up reads the stored switch again.
  eng::KeyValueStore::shared()->setBool("sound", true);
  EXPECT_TRUE(sound()->init());
  EXPECT_TRUE(sound()->allowSound());
}

// One row of the gating table: the call to make, and the one backend operation it must cause while
// the switch is on. The name only labels a failure.
struct GatedCase {
  const char* name;
  std::function<void(SimpleAudioEngineEx*)> call;
  const char* backendOp;
};

TEST_F(SoundTest, GatedOperationsReachTheEngineOnlyWithTheSwitchOn) {
  const std::vector<GatedCase> cases = {
      {"music", [](SimpleAudioEngineEx* s) { s->playBackgroundMusic("sfx/bgm.mp3", true); },
       "playMusic"},
      {"effect", [](SimpleAudioEngineEx* s) { s->playEffect("sfx/coins.mp3"); }, "playEffect"},
      {"preload music", [](SimpleAudioEngineEx* s) { s->preloadBackgroundMusic("sfx/bgm.mp3"); },
       "preloadMusic"},
      {"preload effect", [](SimpleAudioEngineEx* s) { s->preloadEffect("sfx/bump.mp3"); },
       "preloadEffect"},
      {"volume", [](SimpleAudioEngineEx* s) { s->setBackgroundMusicVolume(0.25f); },
       "setMusicVolume"},
  };
  for (bool on : {true, false}) {
    sound()->updateAllowSound(on);
    for (const auto& c : cases) {
      // Clearing before the call keeps the previous row's operations out of the comparison. The
      // whole list is compared, so a second backend call would fail a row just as a missing one
      // would.
      rec->clearCalls();
      c.call(sound());
      const std::vector<std::string> expected =
          on ? std::vector<std::string>{c.backendOp} : std::vector<std::string>{};
      EXPECT_EQ(rec->ops(), expected) << c.name << (on ? " with sound on" : " with sound off");
    }
  }
}

TEST_F(SoundTest, WithTheSwitchOnMusicAndEffectsPlayAsAsked) {
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  EXPECT_EQ(rec->currentMusic(), "sfx/bgm.mp3");
  EXPECT_EQ(rec->musicState(), PlayState::Playing);
  EXPECT_TRUE(rec->musicLoops());

  const unsigned id = sound()->playEffect("sfx/coins.mp3");
  // Id 0 is what playEffect returns when the switch is off, so an effect that really started must
  // have a higher one.
  EXPECT_GT(id, 0u);
  ASSERT_FALSE(rec->calls().empty());
  EXPECT_FALSE(rec->calls().back().loop);  // effects never loop
  EXPECT_EQ(rec->effectFile(id), "sfx/coins.mp3");

  sound()->setBackgroundMusicVolume(0.25f);
  EXPECT_FLOAT_EQ(sound()->getBackgroundMusicVolume(), 0.25f);
}

TEST_F(SoundTest, WithTheSwitchOffNothingPlaysAndTheVolumeReadsZero) {
  sound()->updateAllowSound(false);
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  EXPECT_EQ(sound()->playEffect("sfx/coins.mp3"), 0u);
  EXPECT_EQ(rec->musicState(), PlayState::Stopped);
  EXPECT_TRUE(rec->liveEffects().empty());
  EXPECT_TRUE(rec->preloadedEffects().empty());
  EXPECT_FLOAT_EQ(sound()->getBackgroundMusicVolume(), 0.0f);
  EXPECT_FLOAT_EQ(rec->musicVolume(), 1.0f);  // the engine's own volume is left alone
}

TEST_F(SoundTest, StoppingPausingAndUnloadingPassThroughWithTheSwitchOff) {
  // The music and both effects have to start while the switch is still on. Started later they
  // would be refused, and there would be nothing left to pause, unload or stop.
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  const unsigned a = sound()->playEffect("sfx/coins.mp3");
  sound()->playEffect("sfx/bump.mp3");

  // Turning the switch off silences nothing by itself...
  sound()->updateAllowSound(false);
  EXPECT_EQ(rec->musicState(), PlayState::Playing);
  EXPECT_EQ(rec->liveEffects().size(), 2u);

  // ...but every stop, pause and unload still reaches the engine.
  sound()->pauseBackgroundMusic();
  EXPECT_EQ(rec->musicState(), PlayState::Paused);
  sound()->pauseAllEffects();
  EXPECT_EQ(rec->effectState(a), PlayState::Paused);
  // Unloading a file also stops the effect already playing from it. The other effect comes from a
  // different file, so it is left for stopAllEffects to end.
  sound()->unloadEffect("sfx/coins.mp3");
  EXPECT_EQ(rec->effectState(a), PlayState::Stopped);
  sound()->stopAllEffects();
  EXPECT_TRUE(rec->liveEffects().empty());
  rec->clearCalls();
  sound()->stopBackgroundMusic();
  ASSERT_EQ(rec->calls().size(), 1u);
  EXPECT_EQ(rec->calls()[0].op, "stopMusic");
  EXPECT_EQ(rec->musicState(), PlayState::Stopped);
  sound()->end();
  EXPECT_TRUE(rec->hasEnded());
}

TEST_F(SoundTest, TheFadeReachesItsVolumeOverItsTimeThenStopsAndRestores) {
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  auto* node = eng::Node::create();
  scene()->addChild(node);
  // Fades from the current volume, 1, down to 0 in two seconds and then stops the music. Halfway,
  // after one second, the volume is 1 + (0 - 1) * 0.5 = 0.5.
  node->runAction(CCFadeMusic::create(2.0f, 0.0f, true));

  h().advance(1.0f);
  EXPECT_NEAR(rec->musicVolume(), 0.5f, 1e-5f);
  EXPECT_EQ(rec->musicState(), PlayState::Playing);

  h().advance(1.0f);
  EXPECT_EQ(rec->musicState(), PlayState::Stopped);
  EXPECT_FLOAT_EQ(rec->musicVolume(), 1.0f);  // ready for the next music
  // The fade went down step by step; the restore came after the stop.
  std::vector<float> v = volumesSet();
  // At least three entries are needed: two fade steps to compare, and the restore, which is the
  // last one.
  ASSERT_GE(v.size(), 3u);
  // The loop ends before the last entry, because the restore goes back up from 0 to 1 and would
  // break the falling order.
  for (size_t i = 1; i + 1 < v.size(); ++i) EXPECT_LE(v[i], v[i - 1]) << "step " << i;
  EXPECT_FLOAT_EQ(v[v.size() - 2], 0.0f);
  EXPECT_FLOAT_EQ(v.back(), 1.0f);
  const auto ops = rec->ops();
  // The last operation is the "setMusicVolume" of the restore, which puts the stop second to last.
  // Restoring first would let the music be heard at full volume for a moment.
  EXPECT_EQ(ops[ops.size() - 2], "stopMusic");
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(SoundTest, AFadeCutShortByRemovingItsNodeStillRestoresTheVolume) {
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  // A starting level other than the default 1 shows that the fade gives back the volume it found.
  // Halfway from 0.8 to 0.2 is 0.8 - 0.6 * 0.5 = 0.5.
  sound()->setBackgroundMusicVolume(0.8f);
  auto* node = eng::Node::create();
  scene()->addChild(node);
  node->runAction(CCFadeMusic::create(2.0f, 0.2f, false));
  h().advance(1.0f);
  EXPECT_NEAR(rec->musicVolume(), 0.5f, 1e-5f);

  // Half of the fade's time is still to run, so the restore has to come from the action being
  // ended with its node and not from its last step.
  node->removeFromParent();
  EXPECT_FLOAT_EQ(rec->musicVolume(), 0.8f);
  EXPECT_EQ(rec->musicState(), PlayState::Playing);  // not asked to stop the music
}

TEST_F(SoundTest, WithTheSwitchOffTheFadeChangesNothing) {
  sound()->playBackgroundMusic("sfx/bgm.mp3", true);
  sound()->updateAllowSound(false);
  auto* node = eng::Node::create();
  scene()->addChild(node);
  // The fade lasts half a second and the clock runs for a whole one, so the steps, the end and the
  // restore all fall inside the check. None of them may set a volume.
  node->runAction(CCFadeMusic::create(0.5f, 0.0f, false));
  h().advance(1.0f);
  EXPECT_TRUE(volumesSet().empty());
  EXPECT_FLOAT_EQ(rec->musicVolume(), 1.0f);
}

}  // namespace

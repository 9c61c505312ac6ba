// The audio engine over the recording backend: what was called, with which file, loop flag and
// time, and the state a player would be in afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"

namespace eng::test {
namespace {

class AudioEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    audio = AudioEngine::shared();
    // The base SetUp() comes first, then the recorder replaces the backend. rec is a plain pointer
    // that this fixture never frees.
    rec = audio->installRecordingBackend();
  }
  AudioEngine* audio = nullptr;
  RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioEngineTest, MusicStateFollowsPlayPauseResumeRewindStop) {
  audio->preloadBackgroundMusic("music/lobby.mp3");
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->playBackgroundMusic("music/lobby.mp3", true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(rec->currentMusic(), "music/lobby.mp3");
  EXPECT_TRUE(rec->musicLoops());

  AudioEngine* a = audio;
  // Each step pairs a call with the state expected after it. The repeated pause must stay Paused,
  // and rewind or resume on playing music must leave it Playing.
  const std::pair<std::function<void()>, PlayState> steps[] = {
      {[a] { a->pauseBackgroundMusic(); }, PlayState::Paused},
      {[a] { a->pauseBackgroundMusic(); }, PlayState::Paused},
      {[a] { a->resumeBackgroundMusic(); }, PlayState::Playing},
      {[a] { a->rewindBackgroundMusic(); }, PlayState::Playing},
      {[a] { a->resumeBackgroundMusic(); }, PlayState::Playing},
  };
  for (const auto& [op, after] : steps) {
    op();
    // On failure the message names the last operation recorded, which tells the steps of the table
    // apart.
    EXPECT_EQ(rec->musicState(), after) << rec->ops().back();
  }
  audio->stopBackgroundMusic();
  EXPECT_EQ(rec->musicState(), PlayState::Stopped);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();  // nothing paused, nothing to resume
  audio->rewindBackgroundMusic();
  EXPECT_EQ(rec->musicState(), PlayState::Stopped);
  EXPECT_EQ(rec->preloadedMusic().count("music/lobby.mp3"), 1u) << "stop keeps the data";

  audio->playBackgroundMusic("music/bonus.mp3");
  // The loop argument was left out this time, so this checks its default and that the earlier true
  // does not linger.
  EXPECT_FALSE(rec->musicLoops());
  EXPECT_EQ(rec->currentMusic(), "music/bonus.mp3");
  // Calls without an effect are recorded too: the second pause, and the resume and rewind after
  // the stop. State queries such as isBackgroundMusicPlaying() leave no entry.
  EXPECT_EQ(rec->ops(),
            (std::vector<std::string>{"preloadMusic", "playMusic", "pauseMusic", "pauseMusic",
                                      "resumeMusic", "rewindMusic", "resumeMusic", "stopMusic",
                                      "resumeMusic", "rewindMusic", "playMusic"}));
}

TEST_F(AudioEngineTest, EffectsHaveIdsAndPauseResumeStopByIdOrAll) {
  const unsigned coins = audio->playEffect("sfx/coins.mp3");
  const unsigned bump = audio->playEffect("sfx/bump.mp3", true);
  const unsigned applause = audio->playEffect("sfx/applause3.mp3");
  // Id 0 is kept for "nothing was played", which is what the null backend returns in the last
  // test.
  EXPECT_GT(coins, 0u);
  EXPECT_NE(coins, bump);
  EXPECT_NE(bump, applause);
  // The live list is in starting order. A paused effect stays in it; a stopped one leaves it.
  EXPECT_EQ(rec->liveEffects(), (std::vector<unsigned>{coins, bump, applause}));

  audio->pauseEffect(bump);
  EXPECT_EQ(rec->effectState(bump), PlayState::Paused);
  EXPECT_EQ(rec->effectState(coins), PlayState::Playing);
  audio->stopEffect(coins);
  EXPECT_EQ(rec->liveEffects(), (std::vector<unsigned>{bump, applause}));
  audio->pauseAllEffects();
  EXPECT_EQ(rec->effectState(applause), PlayState::Paused);
  // Resuming one id after pausing all must work on its own, without waiting for
  // resumeAllEffects().
  audio->resumeEffect(bump);
  EXPECT_EQ(rec->effectState(bump), PlayState::Playing);
  audio->resumeAllEffects();
  EXPECT_EQ(rec->effectState(applause), PlayState::Playing);
  audio->stopEffect(12345);  // unknown ids are harmless
  audio->stopAllEffects();
  EXPECT_TRUE(rec->liveEffects().empty());

  const auto& calls = rec->calls();
  // Stops the test here if the log is too short, since calls[1] is read next. The three plays came
  // first, so index 1 is the looping bump effect.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1].op, "playEffect");
  EXPECT_EQ(calls[1].file, "sfx/bump.mp3");
  EXPECT_TRUE(calls[1].loop);
  EXPECT_EQ(calls[1].id, bump);
}

TEST_F(AudioEngineTest, UnloadStopsTheEffectsOfThatFile) {
  audio->preloadEffect("sfx/coins.mp3");
  audio->preloadEffect("sfx/bump.mp3");
  const unsigned a = audio->playEffect("sfx/coins.mp3");
  const unsigned b = audio->playEffect("sfx/bump.mp3");
  // The same file plays twice under two ids, so unloading it has to find and stop both a and c
  // while b plays on.
  const unsigned c = audio->playEffect("sfx/coins.mp3");
  audio->unloadEffect("sfx/coins.mp3");
  EXPECT_EQ(rec->liveEffects(), (std::vector<unsigned>{b}));
  // An id whose effect is gone still answers Stopped.
  EXPECT_EQ(rec->effectState(a), PlayState::Stopped);
  EXPECT_EQ(rec->effectState(c), PlayState::Stopped);
  EXPECT_EQ(rec->preloadedEffects(), (std::set<std::string>{"sfx/bump.mp3"}));
}

TEST_F(AudioEngineTest, VolumesAreClampedAndCallsCarryTheEngineTime) {
  struct Case {
    float set;
    float read;
  };
  // One value inside the range and one beyond each end: 1.5 reads back as 1 and -0.5 as 0.
  for (const Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-0.5f, 0.0f}}) {
    audio->setBackgroundMusicVolume(c.set);
    audio->setEffectsVolume(c.set);
    EXPECT_EQ(audio->getBackgroundMusicVolume(), c.read);
    EXPECT_EQ(audio->getEffectsVolume(), c.read);
    // The last recorded call is the effects volume just set, so the backend receives the clamped
    // value, not the raw one.
    EXPECT_EQ(rec->calls().back().volume, c.read);
  }
  // Drops the volume calls, so the two plays below are entries 0 and 1.
  rec->clearCalls();
  audio->playEffect("sfx/coins.mp3");
  h().advance(1.0f);
  audio->playEffect("sfx/coins2.mp3");
  ASSERT_EQ(rec->calls().size(), 2u);
  // Only the difference is compared, because the engine clock need not stand at zero when the test
  // begins.
  EXPECT_DOUBLE_EQ(rec->calls()[1].time - rec->calls()[0].time, 1.0);
}

TEST_F(AudioEngineTest, EndStopsEverythingAndResetRestoresTheNullBackend) {
  audio->playBackgroundMusic("music/lobby.mp3", true);
  audio->playEffect("sfx/coins.mp3", true);
  audio->end();
  EXPECT_TRUE(rec->hasEnded());
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_TRUE(rec->liveEffects().empty());

  // The engine is fetched again after the reset, and neither audio nor rec is used from here on.
  resetAllForTests();
  AudioEngine* fresh = AudioEngine::shared();
  EXPECT_NE(dynamic_cast<NullAudioBackend*>(fresh->getBackend()), nullptr);
  EXPECT_EQ(fresh->playEffect("sfx/coins.mp3"), 0u);
  // Setting no backend falls back to the null one, so getBackend() does not return null here.
  fresh->setBackend(nullptr);
  EXPECT_NE(dynamic_cast<NullAudioBackend*>(fresh->getBackend()), nullptr);
}

}  // namespace
}  // namespace eng::test

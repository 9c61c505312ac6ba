/*
 * Puts the player's sound switch between the game and the engine's audio, and builds the music
 * fade on top of it. CCFadeMusic reads and sets the volume through the wrapper, so the switch
 * governs a fade as well.
 */
#include "foundation/SimpleAudioEngineEx.h"

#include "Engine.h"
#include "audio/AudioEngine.h"
#include "services/KeyValueStore.h"

namespace {

const char* const kSoundKey = "sound";

eng::AudioEngine* audio() { return eng::AudioEngine::shared(); }

}  // namespace

SimpleAudioEngineEx* SimpleAudioEngineEx::sharedEngine() {
  return SharedInstance<SimpleAudioEngineEx>::get();
}

bool SimpleAudioEngineEx::init() {
  allowSound_ = eng::KeyValueStore::shared()->getBool(kSoundKey, true);
  return true;
}

void SimpleAudioEngineEx::updateAllowSound(bool on) {
  allowSound_ = on;
  eng::KeyValueStore::shared()->setBool(kSoundKey, on);
}

void SimpleAudioEngineEx::playBackgroundMusic(const std::string& file, bool loop) {
  if (allowSound_) audio()->playBackgroundMusic(file, loop);
}

unsigned SimpleAudioEngineEx::playEffect(const std::string& file) {
  return allowSound_ ? audio()->playEffect(file, false) : 0;
}

void SimpleAudioEngineEx::preloadBackgroundMusic(const std::string& file) {
  if (allowSound_) audio()->preloadBackgroundMusic(file);
}

void SimpleAudioEngineEx::preloadEffect(const std::string& file) {
  if (allowSound_) audio()->preloadEffect(file);
}

float SimpleAudioEngineEx::getBackgroundMusicVolume() const {
  return allowSound_ ? audio()->getBackgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngineEx::setBackgroundMusicVolume(float volume) {
  if (allowSound_) audio()->setBackgroundMusicVolume(volume);
}

// These calls ignore the switch because sound started before it was turned off must still be able
// to stop.
void SimpleAudioEngineEx::stopBackgroundMusic() { audio()->stopBackgroundMusic(false); }
void SimpleAudioEngineEx::stopAllEffects() { audio()->stopAllEffects(); }
void SimpleAudioEngineEx::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }
void SimpleAudioEngineEx::pauseAllEffects() { audio()->pauseAllEffects(); }
void SimpleAudioEngineEx::unloadEffect(const std::string& file) { audio()->unloadEffect(file); }
void SimpleAudioEngineEx::end() { audio()->end(); }

CCFadeMusic* CCFadeMusic::create(float duration, float targetVolume, bool stopMusic) {
  return eng::autoreleased(new CCFadeMusic(duration, targetVolume, stopMusic));
}

// The volume is read when the action starts, not in create(), so a fade queued behind other
// actions begins from the level of that moment.
void CCFadeMusic::startWithTarget(eng::Node* target) {
  ActionInterval::startWithTarget(target);
  startVolume = SimpleAudioEngineEx::sharedEngine()->getBackgroundMusicVolume();
}

// t runs from 0 to 1. From 0.8 to a target of 0.2, t = 0.5 gives 0.8 + (0.2 - 0.8) * 0.5 = 0.5.
void CCFadeMusic::update(float t) {
  SimpleAudioEngineEx::sharedEngine()->setBackgroundMusicVolume(startVolume +
                                                                (targetVolume - startVolume) * t);
}

// The music stops before the volume goes back up; the other way round, the faded track could be
// heard at full level for a moment.
void CCFadeMusic::stop() {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  if (stopMusic) sound->stopBackgroundMusic();
  sound->setBackgroundMusicVolume(startVolume);
  ActionInterval::stop();
}

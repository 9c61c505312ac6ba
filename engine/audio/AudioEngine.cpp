/*
 * Forwards music and effect calls to the one backend held in `backend_`, which is never null: the
 * constructor and setBackend() fall back to the null backend. Volumes are the one argument changed
 * on the way. The shared instance is made lazily by shared() and deleted through destroyShared(),
 * so a pointer from shared() must not be kept across a reset.
 */
#include "audio/AudioEngine.h"

#include <algorithm>
#include <utility>

#include "Engine.h"
#include "audio/RecordingAudioBackend.h"

namespace eng {
namespace {
AudioEngine* g_shared = nullptr;

// 1.7 becomes 1 and -0.2 becomes 0, so backends need no range check of their own.
float clampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

AudioEngine* AudioEngine::shared() {
  // The flag outlives the instance: after a reset deletes the engine, the next call makes a new
  // one without registering the hook again.
  static bool resetRegistered = false;
  if (!resetRegistered) {
    resetRegistered = true;
    addResetHook(&AudioEngine::destroyShared);
  }
  if (!g_shared) g_shared = new AudioEngine();
  return g_shared;
}

void AudioEngine::destroyShared() { delete std::exchange(g_shared, nullptr); }

AudioEngine::AudioEngine() : backend_(std::make_unique<NullAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
  // The old backend is destroyed here, so pointers to it from getBackend() dangle afterwards. Its
  // volumes are not copied to the new one.
  backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

RecordingAudioBackend* AudioEngine::installRecordingBackend() {
  auto recording = std::make_unique<RecordingAudioBackend>();
  // Taken before the move, which leaves `recording` null; ownership stays with `backend_`.
  RecordingAudioBackend* raw = recording.get();
  backend_ = std::move(recording);
  return raw;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) { backend_->preloadMusic(file); }
void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  backend_->playMusic(file, loop);
}
void AudioEngine::stopBackgroundMusic(bool releaseData) { backend_->stopMusic(releaseData); }
void AudioEngine::pauseBackgroundMusic() { backend_->pauseMusic(); }
void AudioEngine::resumeBackgroundMusic() { backend_->resumeMusic(); }
void AudioEngine::rewindBackgroundMusic() { backend_->rewindMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }
float AudioEngine::getBackgroundMusicVolume() const { return backend_->musicVolume(); }
void AudioEngine::setBackgroundMusicVolume(float volume) {
  backend_->setMusicVolume(clampVolume(volume));
}

void AudioEngine::preloadEffect(const std::string& file) { backend_->preloadEffect(file); }
void AudioEngine::unloadEffect(const std::string& file) { backend_->unloadEffect(file); }
unsigned AudioEngine::playEffect(const std::string& file, bool loop) {
  return backend_->playEffect(file, loop);
}
void AudioEngine::pauseEffect(unsigned id) { backend_->pauseEffect(id); }
void AudioEngine::pauseAllEffects() { backend_->pauseAllEffects(); }
void AudioEngine::resumeEffect(unsigned id) { backend_->resumeEffect(id); }
void AudioEngine::resumeAllEffects() { backend_->resumeAllEffects(); }
void AudioEngine::stopEffect(unsigned id) { backend_->stopEffect(id); }
void AudioEngine::stopAllEffects() { backend_->stopAllEffects(); }
float AudioEngine::getEffectsVolume() const { return backend_->effectsVolume(); }
void AudioEngine::setEffectsVolume(float volume) {
  backend_->setEffectsVolume(clampVolume(volume));
}

void AudioEngine::end() { backend_->end(); }

}  // namespace eng

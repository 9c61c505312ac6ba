/*
 * Logs the calls made on the backend and applies them to a small model of a player, which the read
 * methods report from. A call is logged even when it changes nothing, so the log tells what was
 * asked and the model what came of it. Live effects sit in a map keyed by id: playEffect() adds
 * them, and stopping, unloading or ending erases them.
 */
#include "audio/RecordingAudioBackend.h"

#include "base/Device.h"

namespace eng {

void RecordingAudioBackend::record(std::string op, std::string file, bool loop, float volume,
                                   unsigned id) {
  calls_.push_back({std::move(op), std::move(file), loop, volume, id, EngineClock::now()});
}

std::vector<std::string> RecordingAudioBackend::ops() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const AudioCall& c : calls_) out.push_back(c.op);
  return out;
}

PlayState RecordingAudioBackend::effectState(unsigned id) const {
  const auto it = effects_.find(id);
  return it == effects_.end() ? PlayState::Stopped : it->second.state;
}

std::vector<unsigned> RecordingAudioBackend::liveEffects() const {
  std::vector<unsigned> ids;
  // The map is ordered and ids only grow, so the result is also in the order the effects were
  // started.
  for (const auto& [id, effect] : effects_) ids.push_back(id);
  return ids;
}

std::string RecordingAudioBackend::effectFile(unsigned id) const {
  const auto it = effects_.find(id);
  return it == effects_.end() ? std::string() : it->second.file;
}

void RecordingAudioBackend::preloadMusic(const std::string& file) {
  record("preloadMusic", file);
  preloadedMusic_.insert(file);
}

void RecordingAudioBackend::playMusic(const std::string& file, bool loop) {
  record("playMusic", file, loop);
  music_ = file;
  musicLoop_ = loop;
  musicState_ = PlayState::Playing;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
  // A logged call has no field for `releaseData`, so it travels in the id: 1 for release, 0 for
  // keep.
  record("stopMusic", {}, false, 0, releaseData ? 1 : 0);
  musicState_ = PlayState::Stopped;
  // `music_` keeps its name after a stop, so stopMusic(false) followed by stopMusic(true) still
  // drops the preload.
  if (releaseData) preloadedMusic_.erase(music_);
}

void RecordingAudioBackend::pauseMusic() {
  record("pauseMusic");
  // Stopped music stays stopped; marking it paused would let a later resumeMusic() start it.
  if (musicState_ == PlayState::Playing) musicState_ = PlayState::Paused;
}

void RecordingAudioBackend::resumeMusic() {
  record("resumeMusic");
  if (musicState_ == PlayState::Paused) musicState_ = PlayState::Playing;
}

void RecordingAudioBackend::rewindMusic() {
  record("rewindMusic");
  if (musicState_ != PlayState::Stopped) musicState_ = PlayState::Playing;  // from the start again
}

void RecordingAudioBackend::setMusicVolume(float volume) {
  record("setMusicVolume", {}, false, volume);
  musicVolume_ = volume;
}

void RecordingAudioBackend::preloadEffect(const std::string& file) {
  record("preloadEffect", file);
  preloadedEffects_.insert(file);
}

void RecordingAudioBackend::unloadEffect(const std::string& file) {
  record("unloadEffect", file);
  preloadedEffects_.erase(file);
  // Drops each live effect of the file: if ids 1 and 3 play it and 2 plays another, only 2 is
  // left.
  std::erase_if(effects_, [&](const auto& entry) { return entry.second.file == file; });
}

unsigned RecordingAudioBackend::playEffect(const std::string& file, bool loop) {
  // Ids start at 1, which keeps 0 free for "nothing started". Playing one file twice gives two ids
  // with separate states.
  const unsigned id = nextId_++;
  record("playEffect", file, loop, 0, id);
  effects_[id] = Effect{file, loop, PlayState::Playing};
  return id;
}

void RecordingAudioBackend::pauseEffect(unsigned id) {
  record("pauseEffect", effectFile(id), false, 0, id);
  if (auto it = effects_.find(id); it != effects_.end() && it->second.state == PlayState::Playing) {
    it->second.state = PlayState::Paused;
  }
}

void RecordingAudioBackend::resumeEffect(unsigned id) {
  record("resumeEffect", effectFile(id), false, 0, id);
  if (auto it = effects_.find(id); it != effects_.end() && it->second.state == PlayState::Paused) {
    it->second.state = PlayState::Playing;
  }
}

void RecordingAudioBackend::stopEffect(unsigned id) {
  // Logged before the erase, as effectFile() finds the name through the live entry; an unknown id
  // is logged with an empty file.
  record("stopEffect", effectFile(id), false, 0, id);
  effects_.erase(id);
}

void RecordingAudioBackend::pauseAllEffects() {
  record("pauseAllEffects");
  for (auto& [id, effect] : effects_) {
    if (effect.state == PlayState::Playing) effect.state = PlayState::Paused;
  }
}

void RecordingAudioBackend::resumeAllEffects() {
  record("resumeAllEffects");
  for (auto& [id, effect] : effects_) {
    if (effect.state == PlayState::Paused) effect.state = PlayState::Playing;
  }
}

void RecordingAudioBackend::stopAllEffects() {
  record("stopAllEffects");
  effects_.clear();
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
  record("setEffectsVolume", {}, false, volume);
  effectsVolume_ = volume;
}

void RecordingAudioBackend::end() {
  record("end");
  // The call log, the volumes, the current music's name and the id counter survive, so a test can
  // still read them and later ids do not repeat earlier ones.
  effects_.clear();
  musicState_ = PlayState::Stopped;
  preloadedEffects_.clear();
  preloadedMusic_.clear();
  ended_ = true;
}

}  // namespace eng

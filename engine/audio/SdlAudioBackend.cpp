/*
 * Plays music and effects through SDL2_mixer. Names are resolved to full paths, which key two
 * caches of loaded data; effect ids are tied to mixer channels in `channelIds_`, and channelOf()
 * turns an id back into its channel. `open_` gates the mixer: without a device, or after end(),
 * calls play nothing, though volumes are still stored. Playback is halted before the data it reads
 * is freed.
 */
#include "audio/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "base/Log.h"
#include "services/FileUtils.h"

namespace eng {
namespace {

// The limit on effects sounding at once. unloadEffect() walks the same range, so it must match
// what the constructor allocates.
constexpr int kChannels = 32;

// MIX_MAX_VOLUME is 128, so 0.5 gives 64.
int mixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

std::string resolve(const std::string& file) {
  return FileUtils::shared()->fullPathForFilename(file);
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("audio: no audio device (%s); sound is off", SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    log("audio: cannot open the mixer (%s); sound is off", Mix_GetError());
    // Undone here because `open_` stays false, which makes end() return before its own clean-up.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
}

SdlAudioBackend::~SdlAudioBackend() { end(); }

_Mix_Music* SdlAudioBackend::music(const std::string& file) {
  const std::string path = resolve(file);
  // A hit may be null, from an earlier load that failed.
  if (const auto it = music_.find(path); it != music_.end()) return it->second;
  Mix_Music* m = Mix_LoadMUS(path.c_str());
  if (!m) log("audio: cannot load music \"%s\": %s", file.c_str(), Mix_GetError());
  music_[path] = m;  // a failure is remembered so it is logged once
  return m;
}

Mix_Chunk* SdlAudioBackend::chunk(const std::string& file) {
  const std::string path = resolve(file);
  if (const auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) log("audio: cannot load effect \"%s\": %s", file.c_str(), Mix_GetError());
  // Null is kept too, so a bad file is neither loaded nor logged again until unloadEffect() erases
  // its entry.
  chunks_[path] = c;
  return c;
}

int SdlAudioBackend::channelOf(unsigned id) const {
  for (const auto& [channel, owner] : channelIds_) {
    // An effect that ends by itself leaves its entry behind, so the mixer is asked; a paused
    // channel still counts as playing. Once the channel is reused its owner is overwritten: if id
    // 5 ends on channel 0 and id 9 takes it, 5 gives -1.
    if (owner == id) return Mix_Playing(channel) ? channel : -1;
  }
  return -1;
}

void SdlAudioBackend::preloadMusic(const std::string& file) {
  if (open_) music(file);
}

void SdlAudioBackend::playMusic(const std::string& file, bool loop) {
  if (!open_) return;
  Mix_Music* m = music(file);
  if (!m) return;
  // Mix_PlayMusic counts plays: 1 plays once, -1 forever.
  if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
    log("audio: cannot play music \"%s\": %s", file.c_str(), Mix_GetError());
    return;
  }
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // The resolved path, as that is the key stopMusic() looks up in `music_` to free the data.
  currentMusic_ = resolve(file);
}

void SdlAudioBackend::stopMusic(bool releaseData) {
  if (!open_) return;
  Mix_HaltMusic();
  if (releaseData && !currentMusic_.empty()) {
    if (const auto it = music_.find(currentMusic_); it != music_.end()) {
      if (it->second) Mix_FreeMusic(it->second);
      music_.erase(it);
    }
    currentMusic_.clear();
  }
}

void SdlAudioBackend::pauseMusic() {
  if (open_) Mix_PauseMusic();
}

void SdlAudioBackend::resumeMusic() {
  if (open_) Mix_ResumeMusic();
}

void SdlAudioBackend::rewindMusic() {
  if (open_ && Mix_PlayingMusic()) {
    Mix_RewindMusic();
    // Rewinding does not lift a pause, so paused music is resumed as well.
    Mix_ResumeMusic();
  }
}

bool SdlAudioBackend::isMusicPlaying() const {
  // Mix_PlayingMusic() is also true for paused music, hence the second test.
  return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlAudioBackend::setMusicVolume(float volume) {
  musicVolume_ = volume;
  if (open_) Mix_VolumeMusic(mixVolume(volume));
}

void SdlAudioBackend::preloadEffect(const std::string& file) {
  if (open_) chunk(file);
}

void SdlAudioBackend::unloadEffect(const std::string& file) {
  if (!open_) return;
  const auto it = chunks_.find(resolve(file));
  if (it == chunks_.end()) return;
  if (it->second) {
    // The mixer reads a chunk while a channel plays it: halt those channels before freeing.
    for (int channel = 0; channel < kChannels; ++channel) {
      // The mixer reports the last chunk a channel was given, even a finished one, so stale ids
      // are cleared too.
      if (Mix_GetChunk(channel) == it->second) {
        Mix_HaltChannel(channel);
        channelIds_.erase(channel);
      }
    }
    Mix_FreeChunk(it->second);
  }
  chunks_.erase(it);
}

unsigned SdlAudioBackend::playEffect(const std::string& file, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* c = chunk(file);
  if (!c) return 0;
  // Here the count is of extra repeats, so 0 plays once. The first -1 asks for any free channel;
  // with all 32 busy the call fails.
  const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (channel < 0) {
    log("audio: no free channel for \"%s\"", file.c_str());
    return 0;
  }
  Mix_Volume(channel, mixVolume(effectsVolume_));
  const unsigned id = nextId_++;
  channelIds_[channel] = id;
  return id;
}

void SdlAudioBackend::pauseEffect(unsigned id) {
  if (const int channel = channelOf(id); channel >= 0) Mix_Pause(channel);
}

void SdlAudioBackend::resumeEffect(unsigned id) {
  if (const int channel = channelOf(id); channel >= 0) Mix_Resume(channel);
}

void SdlAudioBackend::stopEffect(unsigned id) {
  if (const int channel = channelOf(id); channel >= 0) {
    Mix_HaltChannel(channel);
    channelIds_.erase(channel);
  }
}

void SdlAudioBackend::pauseAllEffects() {
  // -1 means all channels; music is not on one of them and plays on.
  if (open_) Mix_Pause(-1);
}

void SdlAudioBackend::resumeAllEffects() {
  if (open_) Mix_Resume(-1);
}

void SdlAudioBackend::stopAllEffects() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  channelIds_.clear();
}

void SdlAudioBackend::setEffectsVolume(float volume) {
  effectsVolume_ = volume;
  if (open_) Mix_Volume(-1, mixVolume(volume));
}

void SdlAudioBackend::end() {
  if (!open_) return;
  // The order matters: halt, free the data, then close the mixer and the audio subsystem. Nothing
  // sets `open_` again, so this backend stays silent afterwards.
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  for (auto& [path, m] : music_) {
    if (m) Mix_FreeMusic(m);
  }
  for (auto& [path, c] : chunks_) {
    if (c) Mix_FreeChunk(c);
  }
  music_.clear();
  chunks_.clear();
  channelIds_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

}  // namespace eng

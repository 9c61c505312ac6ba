// The SDL2_mixer backend of the desktop runner: music through Mix_Music, effects on mixer channels.
// It owns the decoded sounds (cached by resolved path) and the audio device while it lives. Engine
// thread only. A file that is missing or cannot be decoded is one log line and a no-op; when no
// audio device can be opened it logs once and behaves like the null backend.
#pragma once

#include <map>
#include <string>

#include "audio/AudioBackend.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace eng {

class SdlAudioBackend : public AudioBackend {
 public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  bool isOpen() const { return open_; }

  void preloadMusic(const std::string& file) override;
  void playMusic(const std::string& file, bool loop) override;
  void stopMusic(bool releaseData) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void rewindMusic() override;
  bool isMusicPlaying() const override;
  float musicVolume() const override { return musicVolume_; }
  void setMusicVolume(float volume) override;

  void preloadEffect(const std::string& file) override;
  void unloadEffect(const std::string& file) override;
  unsigned playEffect(const std::string& file, bool loop) override;
  void pauseEffect(unsigned id) override;
  void resumeEffect(unsigned id) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  float effectsVolume() const override { return effectsVolume_; }
  void setEffectsVolume(float volume) override;

  void end() override;

 private:
  _Mix_Music* music(const std::string& file);
  Mix_Chunk* chunk(const std::string& file);
  int channelOf(unsigned id) const;  // -1 when the effect is no longer on its channel

  bool open_ = false;
  std::map<std::string, _Mix_Music*> music_;  // by resolved path; null entries: failed once
  std::map<std::string, Mix_Chunk*> chunks_;
  std::string currentMusic_;
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
  std::map<int, unsigned> channelIds_;  // channel -> id of the effect started on it
  unsigned nextId_ = 1;
};

}  // namespace eng

// The audio engine: background music and sound effects, over a replaceable backend (null by
// default; recording in tests; SDL2_mixer in the desktop runner, from the eng_audio_sdl library).
// It owns its backend. Engine thread only. It never throws and never fails loudly: a file that
// cannot be played is one log line in the backend and nothing else.
#pragma once

#include <memory>
#include <string>

#include "audio/AudioBackend.h"

namespace eng {

class RecordingAudioBackend;

class AudioEngine {
 public:
  // Created on first use with the null backend; resetAllForTests() deletes it.
  static AudioEngine* shared();
  static void destroyShared();

  void setBackend(std::unique_ptr<AudioBackend> backend);  // null installs the null backend
  AudioBackend* getBackend() const { return backend_.get(); }
  // Installs a fresh recording backend; valid until the backend is replaced or the engine deleted.
  RecordingAudioBackend* installRecordingBackend();

  void preloadBackgroundMusic(const std::string& file);
  void playBackgroundMusic(const std::string& file, bool loop = false);
  void stopBackgroundMusic(bool releaseData = false);
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void rewindBackgroundMusic();
  bool isBackgroundMusicPlaying() const;
  float getBackgroundMusicVolume() const;
  void setBackgroundMusicVolume(float volume);  // clamped to 0..1

  void preloadEffect(const std::string& file);
  void unloadEffect(const std::string& file);
  unsigned playEffect(const std::string& file, bool loop = false);  // 0 when nothing started
  void pauseEffect(unsigned id);
  void pauseAllEffects();
  void resumeEffect(unsigned id);
  void resumeAllEffects();
  void stopEffect(unsigned id);
  void stopAllEffects();
  float getEffectsVolume() const;
  void setEffectsVolume(float volume);  // clamped to 0..1

  // Stops and frees everything; later calls still reach the backend, which may then ignore them.
  void end();

 private:
  AudioEngine();
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace eng

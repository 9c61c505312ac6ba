// The seam under the audio engine. Files arrive as the game names them ("sfx/coins.mp3"); a backend
// that plays them resolves them itself. Effect ids are positive; 0 means nothing was started.
// Engine thread only.
#pragma once

#include <string>

namespace eng {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual void preloadMusic(const std::string& file) = 0;
  virtual void playMusic(const std::string& file, bool loop) = 0;
  virtual void stopMusic(bool releaseData) = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void rewindMusic() = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual float musicVolume() const = 0;
  virtual void setMusicVolume(float volume) = 0;  // 0..1, clamped by the engine

  virtual void preloadEffect(const std::string& file) = 0;
  virtual void unloadEffect(const std::string& file) = 0;  // also stops its live effects
  virtual unsigned playEffect(const std::string& file, bool loop) = 0;
  virtual void pauseEffect(unsigned id) = 0;
  virtual void resumeEffect(unsigned id) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual float effectsVolume() const = 0;
  virtual void setEffectsVolume(float volume) = 0;

  virtual void end() = 0;  // stops everything and frees what the backend holds
};

// Plays nothing; keeps the volumes so that reads give back what was set.
class NullAudioBackend : public AudioBackend {
 public:
  void preloadMusic(const std::string&) override {}
  void playMusic(const std::string&, bool) override {}
  void stopMusic(bool) override {}
  void pauseMusic() override {}
  void resumeMusic() override {}
  void rewindMusic() override {}
  bool isMusicPlaying() const override { return false; }
  float musicVolume() const override { return musicVolume_; }
  void setMusicVolume(float volume) override { musicVolume_ = volume; }
  void preloadEffect(const std::string&) override {}
  void unloadEffect(const std::string&) override {}
  unsigned playEffect(const std::string&, bool) override { return 0; }
  void pauseEffect(unsigned) override {}
  void resumeEffect(unsigned) override {}
  void stopEffect(unsigned) override {}
  void pauseAllEffects() override {}
  void resumeAllEffects() override {}
  void stopAllEffects() override {}
  float effectsVolume() const override { return effectsVolume_; }
  void setEffectsVolume(float volume) override { effectsVolume_ = volume; }
  void end() override {}

 private:
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
};

}  // namespace eng

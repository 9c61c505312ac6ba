// A backend for tests: it decodes and plays nothing, records every call with its file, loop flag,
// volume, effect id and engine time, and keeps the state a player would have (current music,
// playing or paused, volumes, live effects). Effects never end by themselves: they stay live until
// stopped, unloaded or ended. Engine thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioBackend.h"

namespace eng {

enum class PlayState { Stopped, Playing, Paused };

struct AudioCall {
  std::string op;    // the backend operation: "playMusic", "stopAllEffects", ...
  std::string file;  // empty when the call has none
  bool loop = false;
  float volume = 0;  // the volume given, for the two setters
  unsigned id = 0;   // the effect id given or returned
  double time = 0;   // EngineClock::now() at the call
};

class RecordingAudioBackend : public AudioBackend {
 public:
  const std::vector<AudioCall>& calls() const { return calls_; }
  std::vector<std::string> ops() const;  // just the operation names, in order
  void clearCalls() { calls_.clear(); }

  const std::string& currentMusic() const { return music_; }  // kept after a stop, for reading
  PlayState musicState() const { return musicState_; }
  bool musicLoops() const { return musicLoop_; }
  PlayState effectState(unsigned id) const;   // Stopped for unknown or finished ids
  std::vector<unsigned> liveEffects() const;  // playing or paused, by id
  std::string effectFile(unsigned id) const;
  const std::set<std::string>& preloadedEffects() const { return preloadedEffects_; }
  const std::set<std::string>& preloadedMusic() const { return preloadedMusic_; }
  bool hasEnded() const { return ended_; }

  void preloadMusic(const std::string& file) override;
  void playMusic(const std::string& file, bool loop) override;
  void stopMusic(bool releaseData) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void rewindMusic() override;
  bool isMusicPlaying() const override { return musicState_ == PlayState::Playing; }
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
  struct Effect {
    std::string file;
    bool loop;
    PlayState state;
  };
  void record(std::string op, std::string file = {}, bool loop = false, float volume = 0,
              unsigned id = 0);

  std::vector<AudioCall> calls_;
  std::string music_;
  PlayState musicState_ = PlayState::Stopped;
  bool musicLoop_ = false;
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
  std::map<unsigned, Effect> effects_;  // live effects only
  unsigned nextId_ = 1;
  std::set<std::string> preloadedEffects_;
  std::set<std::string> preloadedMusic_;
  bool ended_ = false;
};

}  // namespace eng

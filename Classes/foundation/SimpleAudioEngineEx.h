// Every sound of the game goes through this wrapper, which honours the player's sound switch (kept
// in the key-value store under "sound", on by default): with the switch off nothing starts, nothing
// is preloaded and the music volume reads 0, while stopping, pausing and unloading always pass
// through. It owns only the switch; the engine's sound engine does the work. Engine thread only.
// CCFadeMusic is the action that fades the background music and puts the volume back when it ends.
#pragma once

#include <string>

#include "actions/Action.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"

class SimpleAudioEngineEx : public eng::Ref {
 public:
  // The one instance (SharedInstance); set up on first use, reading the switch.
  static SimpleAudioEngineEx* sharedEngine();

  // Re-reads the switch from the store.
  bool init();
  // Sets the switch and stores it. Stops nothing: the caller decides what to silence.
  void updateAllowSound(bool on);
  bool allowSound() const { return allowSound_; }

  void playBackgroundMusic(const std::string& file, bool loop);
  // The engine's effect id, or 0 when the switch is off.
  unsigned playEffect(const std::string& file);
  void preloadBackgroundMusic(const std::string& file);
  void preloadEffect(const std::string& file);
  float getBackgroundMusicVolume() const;
  void setBackgroundMusicVolume(float volume);

  // Always passed through, whatever the switch says.
  void stopBackgroundMusic();  // keeps the music's data
  void stopAllEffects();
  void pauseBackgroundMusic();
  void pauseAllEffects();
  void unloadEffect(const std::string& file);
  void end();

 private:
  friend class SharedInstance<SimpleAudioEngineEx>;
  SimpleAudioEngineEx() = default;
  bool allowSound_ = true;
};

// Fades the background music linearly from its volume at the start to `targetVolume`. On stop (at
// the end or when removed early) it stops the music when asked and restores the starting volume, so
// the next music plays at the level the player had. Run it on any node; the node is not changed.
class CCFadeMusic : public eng::ActionInterval {
 public:
  static CCFadeMusic* create(float duration, float targetVolume, bool stopMusic);
  void startWithTarget(eng::Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  CCFadeMusic(float duration, float volume, bool stopAtEnd)
      : ActionInterval(duration), targetVolume(volume), stopMusic(stopAtEnd) {}

  float targetVolume = 0;
  float startVolume = 0;
  bool stopMusic = false;
};

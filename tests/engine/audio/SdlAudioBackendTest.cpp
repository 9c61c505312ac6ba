// The SDL2_mixer backend on SDL's dummy audio driver (no sound device needed): real decoding of a
// small WAV written here, and one log line, never a crash, for missing or undecodable files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Harness.h"
#include "audio/SdlAudioBackend.h"

namespace eng::test {
namespace {

// Writes the low bytes of the value, lowest first, as WAV needs on any host: 0x0400 in two bytes
// goes out as 00 04.
void writeLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Two seconds of a quiet square wave, 16-bit mono PCM.
void writeWav(const std::string& path) {
  const uint32_t rate = 22050;
  // 44100 samples of two bytes each, so 88200 bytes of sound data.
  const uint32_t samples = rate * 2;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size counts what follows this field: 36 more header bytes plus the data, 88236 in
  // all.
  writeLe(out, 36 + samples * 2, 4);
  out.write("WAVEfmt ", 8);
  // Length of the format block: the six fields up to the bits per sample add up to 16 bytes.
  writeLe(out, 16, 4);
  writeLe(out, 1, 2);  // PCM
  writeLe(out, 1, 2);  // mono
  writeLe(out, rate, 4);
  // Bytes per second, then bytes per sample frame, then bits per sample. With one 16-bit channel
  // these are 44100, 2 and 16, and they have to agree.
  writeLe(out, rate * 2, 4);
  writeLe(out, 2, 2);
  writeLe(out, 16, 2);
  out.write("data", 4);
  writeLe(out, samples * 2, 4);
  // The sign flips every 50 samples: 0xfc00 is -1024 as a signed 16-bit value and 0x0400 is +1024.
  // A full wave takes 100 samples, about 220 Hz.
  for (uint32_t i = 0; i < samples; ++i) writeLe(out, (i / 50) % 2 ? 0x0400 : 0xfc00, 2);
}

class SdlAudioBackendTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Has to be set before a test constructs its backend, because SDL picks the driver when audio
    // is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // File names are appended directly, so the folder path must end in a separator.
    const std::string dir = h().writableDir();
    writeWav(dir + "tone.wav");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test opens it.
    std::ofstream(dir + "broken.mp3", std::ios::binary) << "this is not audio at all";
    FileUtils::shared()->setSearchPaths({dir});
  }
};

TEST_F(SdlAudioBackendTest, PlaysRealFilesOnTheDummyDriver) {
  SdlAudioBackend backend;
  ASSERT_TRUE(backend.isOpen()) << (logs->lines().empty() ? "" : logs->lines().front());
  backend.setMusicVolume(0.5f);
  backend.playMusic("tone.wav", true);
  EXPECT_TRUE(backend.isMusicPlaying());
  backend.pauseMusic();
  EXPECT_FALSE(backend.isMusicPlaying());
  backend.resumeMusic();
  EXPECT_TRUE(backend.isMusicPlaying());
  backend.stopMusic(false);
  EXPECT_FALSE(backend.isMusicPlaying());

  backend.preloadEffect("tone.wav");
  const unsigned first = backend.playEffect("tone.wav", true);
  const unsigned second = backend.playEffect("tone.wav", false);
  EXPECT_GT(first, 0u);
  EXPECT_NE(first, second);
  backend.pauseEffect(first);
  backend.resumeEffect(first);
  backend.stopEffect(first);
  backend.unloadEffect("tone.wav");  // halts the second before freeing its data
  backend.stopAllEffects();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(logs->lines().empty()) << logs->lines().front();
  backend.end();
  EXPECT_FALSE(backend.isOpen());
  backend.playMusic("tone.wav", false);  // after end: ignored
  EXPECT_FALSE(backend.isMusicPlaying());
}

TEST_F(SdlAudioBackendTest, MissingOrUndecodableFilesAreOneLogLineEach) {
  SdlAudioBackend backend;
  ASSERT_TRUE(backend.isOpen());
  // The second round repeats the same four failures. Eight calls must still give four lines, so a
  // file that failed once is not logged again.
  for (int i = 0; i < 2; ++i) {
    backend.playMusic("nowhere.mp3", false);
    backend.playMusic("broken.mp3", true);
    EXPECT_EQ(backend.playEffect("nowhere.wav", false), 0u);
    EXPECT_EQ(backend.playEffect("broken.mp3", false), 0u);
  }
  EXPECT_FALSE(backend.isMusicPlaying());
  const auto lines = logs->lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("cannot load music \"nowhere.mp3\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("cannot load music \"broken.mp3\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("cannot load effect \"nowhere.wav\""), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("cannot load effect \"broken.mp3\""), std::string::npos) << lines[3];
}

}  // namespace
}  // namespace eng::test

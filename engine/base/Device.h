// Seams for what the device gives outside the engine clock: wall-clock time, the C random source
// and a blocking sleep. Tests fix them; the running game uses the real ones. Engine thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace eng {

struct DeviceClock {
  static time_t now();        // the device's time(), or the fixed test time
  static std::tm localNow();  // localtime() of now()
  static std::tm local(time_t t);
  static void setForTests(time_t t);  // fixes now(); 0 returns to the real clock
  static void advanceForTests(time_t seconds);
};

// rand()-compatible source: values in [0, RAND_MAX]. Tests seed it for fixed sequences.
struct CoreRandom {
  static int next();
  static void seed(unsigned value);
  static uint64_t secure();  // from the OS's random device, never seeded
};

// The engine clock in seconds: a steady clock, or a virtual one that only moves when told (tests).
struct EngineClock {
  static double now();
  static void setVirtual(bool on);  // switching resets the virtual time to 0
  static bool isVirtual();
  static void advance(double seconds);  // virtual mode only
};

// A sleep on the engine thread. The harness replaces it so the virtual clock advances instead.
void blockingSleep(double seconds);
void setBlockingSleepHook(std::function<void(double)> hook);  // null restores the real sleep

}  // namespace eng

/*
 * Time, random numbers and sleep for the engine, each with a replaceable source kept in file-level
 * state. The engine clock and the wall clock are switched separately: making one virtual or fixed
 * leaves the other running. A sleep hook has to call EngineClock::advance itself if virtual time
 * is to move.
 */
#include "base/Device.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace eng {

namespace {
// Zero means not fixed, so the epoch itself cannot be used as a fixed time.
time_t g_fixedTime = 0;
std::function<void(double)> g_sleepHook;
std::minstd_rand& generator() {
  // The constant seed gives each run the same sequence until seed() is called.
  static std::minstd_rand g(1);
  return g;
}
}  // namespace

namespace {
bool g_virtualClock = false;
double g_virtualNow = 0;
}  // namespace

double EngineClock::now() {
  if (g_virtualClock) return g_virtualNow;
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void EngineClock::setVirtual(bool on) {
  g_virtualClock = on;
  g_virtualNow = 0;
}

bool EngineClock::isVirtual() { return g_virtualClock; }

void EngineClock::advance(double seconds) {
  // Zero and negative steps are dropped, so virtual time never runs backwards between resets.
  if (g_virtualClock && seconds > 0) g_virtualNow += seconds;
}

time_t DeviceClock::now() { return g_fixedTime != 0 ? g_fixedTime : std::time(nullptr); }

std::tm DeviceClock::local(time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::tm DeviceClock::localNow() { return local(now()); }

void DeviceClock::setForTests(time_t t) { g_fixedTime = t; }

void DeviceClock::advanceForTests(time_t seconds) {
  if (g_fixedTime != 0) g_fixedTime += seconds;
}

int CoreRandom::next() {
  // minstd yields [1, 2^31-2]; shift into [0, RAND_MAX] as rand() would.
  return static_cast<int>((generator()() - 1) % (static_cast<unsigned long>(RAND_MAX) + 1));
}

// Seeds 0 and 1 give the same sequence.
void CoreRandom::seed(unsigned value) { generator().seed(value == 0 ? 1 : value); }

uint64_t CoreRandom::secure() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

void blockingSleep(double seconds) {
  // The hook also receives zero and negative durations, since only the real sleep filters them.
  if (g_sleepHook) {
    g_sleepHook(seconds);
    return;
  }
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setBlockingSleepHook(std::function<void(double)> hook) { g_sleepHook = std::move(hook); }

}  // namespace eng

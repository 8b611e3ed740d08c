// Sleeping and the clock. Sleeping advances the simulated world's virtual clock instead of
// blocking, unless the run command switched real sleeping on (then it does both). Every
// sleep is counted in the world's clock (sleeps, sleptMs, sleepsByMs).
//
// A real sleep moves the clock by the real time that passed: when it ends, the clock stands
// at least where it stood when the sleep began plus the sleep. Threads that sleep side by
// side thus move it once, as real time passes once, not by the sum of their sleeps.
#pragma once
#include <cstdint>
#include <ctime>

void UXSLEEP_InTeRnAl(unsigned int milliseconds);

namespace kdclock {
// Seconds since the epoch on the world's clock.
std::time_t Now();
// Milliseconds since the epoch on the world's clock.
std::int64_t NowMs();
// When true, UXSLEEP_InTeRnAl also sleeps for real (the run command may choose this).
void SetRealSleep(bool on);

// What blocks the thread for a real sleep; null (the default) sleeps for the time asked.
// Tests put in one that only waits for the other sleepers they start, so that none of them
// sleeps for real.
typedef void (*RealWait)(unsigned int milliseconds);
void SetRealWait(RealWait wait);
} // namespace kdclock

// Sleeping and the clock. Sleeping advances the simulated world's virtual clock instead of
// blocking, unless the run command switched real sleeping on (then it does both). Every
// sleep is counted in the world's clock (sleeps, sleptMs, sleepsByMs).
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
} // namespace kdclock

// Sleeping on the world's clock while threads run side by side.
//
// With no thread started through KdThread alive, a sleep advances the clock at once. While
// such threads live, the clock is shared: a sleeping thread waits until the clock reaches its
// wake time, and the clock moves on to the earliest wake time only when every taking-part
// thread sleeps, waits in a join or has ended. The starting thread and every KdThread take
// part. So two workers that each sleep 30 seconds at the same time cost 30 seconds of
// virtual time, not 60, and a run's virtual time is what it would take on real arrays.
#pragma once
#include <cstdint>

namespace sim {

// A sleep of ms on the world's clock (the sleep call's virtual part).
void SleepOnClock(std::int64_t ms);

// Hooks of the thread wrapper.
void ThreadStarting();
void ThreadEnded();
void JoinStarting();
void JoinEnded();

// Threads started through KdThread since the process began.
int ThreadsStartedSoFar();

} // namespace sim

/*
 * Owns the one world and its lock, and moves its clock.
 */
#include "sim/World.h"

#include "Progress.h"

namespace sim {

World &TheWorld() {
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static World *world = new World();
    return *world;
}

std::recursive_mutex &WorldMutex() {
    static std::recursive_mutex *mutex = new std::recursive_mutex();
    return *mutex;
}

void ResetWorld() {
    Lock lock(WorldMutex());
    // Assigned in place: references to the world stay good, but pointers to items inside it do
    // not.
    TheWorld() = World();
}

void ClaimNextSerial(const std::string &lunPath) {
    Lock lock(WorldMutex());
    TheWorld().serialClaims.push_back(lunPath);
}

void AdvanceClock(std::int64_t ms) {
    Lock lock(WorldMutex());
    if (ms > 0)
        TheWorld().clock.nowMs += ms;
    // Runs even when ms is zero or negative, so work already due is still completed.
    ProgressWorld(TheWorld());
}

} // namespace sim

// The per-connection locks of the replication workers.
#include "replication/ConnectionLocks.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ConnectionLocks, CallsOnOneConnectionAreSerialised) {
    ConnectionLocks locks;
    ManageONTAP shared;
    long counter = 0; // touched only under the connection's lock
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            auto guard = locks.Hold(&shared);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(40000, counter);
}

TEST(ConnectionLocks, AnotherConnectionDoesNotWait) {
    ConnectionLocks locks;
    ManageONTAP first, second;
    auto held = locks.Hold(&first);
    bool used = false;
    std::thread other([&] {
        auto guard = locks.Hold(&second);
        used = true;
    });
    other.join(); // would never return if one lock served every connection
    EXPECT_TRUE(used);
}

} // namespace

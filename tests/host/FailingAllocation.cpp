/*
 * Replaces the array forms of operator new and delete for the whole program, with a shared counter
 * of nothrow allocations still to be refused. FailingNothrowArrays sets the counter and its
 * destructor clears it. There is one counter for all threads, so two such objects must not be
 * alive at once.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> g_toFail{0};
std::atomic<int> g_refused{0};

void *Allocate(std::size_t size) {
    // malloc(0) may return null, which would look like a failed allocation.
    return std::malloc(size ? size : 1);
}
} // namespace

namespace testalloc {

FailingNothrowArrays::FailingNothrowArrays(int count) {
    g_refused = 0;
    g_toFail = count;
}

FailingNothrowArrays::~FailingNothrowArrays() {
    g_toFail = 0;
}

int FailingNothrowArrays::Refused() const {
    return g_refused;
}

} // namespace testalloc

// All array forms come from malloc and return to free, so that the pairs stay matched.
void *operator new[](std::size_t size) {
    void *p = Allocate(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    int left = g_toFail.load();
    while (left > 0) {
        // A failed exchange reloads the counter into left, so two threads cannot use up the same
        // refusal.
        if (g_toFail.compare_exchange_weak(left, left - 1)) {
            ++g_refused;
            return nullptr;
        }
    }
    return Allocate(size);
}

void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}

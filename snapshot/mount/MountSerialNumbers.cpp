#include "snapshot/mount/MountSerialNumbers.h"

#include "kd/EvDebug.h"
#include "kd/KdSleep.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace {

const char *const kSerialTag = "FormatSerialNumber";
constexpr std::size_t kSerialLength = 12;
// Of the 12 characters, the drawn number fills the first 8 and the clock's seconds the last
// 4: two processes that draw in the same second give one serial once in 10^8 draws, and the
// pause after each serial still gives the next one of a job another time part.
constexpr int kDrawnDigits = 8;
constexpr int kTimeDigits = 4;

// A number of kDrawnDigits decimal digits from a generator seeded from the system's entropy
// source, once per process: a forked child seeds its own, so that it does not repeat its
// parent's sequence.
std::string DrawDigits() {
    static std::mutex mutex;
    static std::mt19937_64 generator;
    static pid_t seededFor = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (seededFor != ::getpid()) {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        generator.seed(seed);
        seededFor = ::getpid();
    }
    std::uniform_int_distribution<std::uint64_t> draw(0, 99999999ULL);
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%0*llu", kDrawnDigits,
                  static_cast<unsigned long long>(draw(generator)));
    return digits;
}

std::string TimeDigits() {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", static_cast<std::int32_t>(kdclock::Now()));
    const std::string all = digits;
    return all.size() > kTimeDigits ? all.substr(all.size() - kTimeDigits) : all;
}

} // namespace

bool FormatSerialNumber(std::string &serial, const std::string &name, KDUint64 jobId) {
    if (name.empty()) {
        EvDebug().DebugLvl(kSerialTag, -1, jobId, "%s", "Empty snap name!");
        return false;
    }
    std::string base = name;
    for (char &c : base)
        if (c == '_')
            c = '-';
    base += DrawDigits();
    base += TimeDigits();
    serial = base.size() > kSerialLength ? base.substr(base.size() - kSerialLength) : base;
    EvDebug().DebugLvl(kSerialTag, 0, jobId, "New Serial number:[%s]", serial.c_str());
    UXSLEEP_InTeRnAl(1000);
    return true;
}

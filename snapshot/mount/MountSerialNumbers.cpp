#include "snapshot/mount/MountSerialNumbers.h"

#include "kd/EvDebug.h"
#include "kd/KdSleep.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <random>

namespace {

const char *const kSerialTag = "KdSnapNetApp::FormatSerialNumber";
const char *const kSignatureTag = "KdSnapNetApp::ChangeNTDiskSignature";
constexpr std::size_t kSerialLength = 12;

// A non-negative number from a generator seeded once per process from the system's entropy
// source, so that two processes do not draw the same sequence.
int DrawNumber() {
    static std::mutex mutex;
    static std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> draw(0, std::numeric_limits<int>::max());
    std::lock_guard<std::mutex> lock(mutex);
    return draw(generator);
}

} // namespace

bool FormatSerialNumber(std::string &serial, const std::string &name, KDUint64 jobId) {
    if (name.empty())
        return false;
    std::string base = name;
    for (char &c : base)
        if (c == '_')
            c = '-';
    base += std::to_string(DrawNumber());
    base += std::to_string(static_cast<std::int32_t>(kdclock::Now()));
    serial = base.size() > kSerialLength ? base.substr(base.size() - kSerialLength) : base;
    EvDebug().DebugLvl(kSerialTag, 1, jobId, "New serial number [%s]", serial.c_str());
    UXSLEEP_InTeRnAl(1000);
    return true;
}

bool ChangeNTDiskSignature(KDUint64 jobId, KDSO::SnapInfo *, const _NAArrayNameAndCreds &,
                           const std::string &) {
    EvDebug().DebugLvl(kSignatureTag, 1, jobId, "%s", "Not supported on Unix.");
    return true;
}

bool ChangeGPTDiskStructForNOSB(KDUint64 jobId, KDSO::SnapInfo *, const _NAArrayNameAndCreds &,
                                const std::string &) {
    EvDebug().DebugLvl("KdSnapNetApp::ChangeGPTDiskStructForNOSB", 1, jobId, "%s",
                       "Not supported on Unix.");
    return true;
}

// The two helpers of the revert: the creation time a snapshot name carries, and the items
// snapped in the same group as another.
#include "snapshot/revert/RevertSnaps.h"

#include "host/HostBuffer.h"
#include "identify/DeviceIdentifier.h"
#include "kd/EvDebug.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/revert/RevertCallState.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

// Leading white space, an optional sign, then decimal digits up to the first other
// character, as a 64-bit number (held at its limits on overflow); 0 without digits.
std::int64_t LeadingNumber(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > limit) {
            value = limit;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            break;
        }
    }
    const auto number = static_cast<std::int64_t>(value);
    return negative ? -number : number;
}

} // namespace

bool GetSnapCreateTime(const std::string &snapName, std::int64_t &createTime) {
    createTime = 0;
    EvDebug log;
    if (snapName.empty()) {
        log.Debug(kRevertTag, "%s", "Error input snap name is empty!.");
        return false;
    }
    const std::string::size_type underscore = snapName.rfind('_');
    createTime = LeadingNumber(underscore == std::string::npos ? std::string()
                                                               : snapName.substr(underscore + 1));
    log.Debug(kRevertTag, "Snap [%s] was created at time [%lld]", snapName.c_str(),
              static_cast<long long>(createTime));
    return true;
}

bool GetDevicesGroupedWithThisDevice(KDSO::SnapInfo *&item, KDSO::SnapInfo **items,
                                     std::int16_t count, KDUint64 jobId, const std::string &type,
                                     std::vector<KDSO::SnapInfo *> &grouped) {
    grouped.clear();
    const KDUint64 group = item->GetSnapGroupId();
    HostBuffer buffer;
    buffer.Allocate();
    for (int i = 0; i < count; ++i) {
        KDSO::SnapInfo *other = items[i];
        if (!other)
            continue;
        std::string device;
        if (!ReadItemTextInto(buffer, other, &KDSO::SnapInfo::GetSourceDevice, device)) {
            other->LogMessage(2, kRevertTag, "%s", "Error:Unable to get the src device.");
            return false;
        }
        std::string identifier, target, host, otherType, qmk;
        if (!ParseDeviceIdentifier(jobId, device, identifier, target, host, otherType, qmk)) {
            other->LogMessage(2, kRevertTag, "Error:Unable to parse vmware src device name: [%s]",
                              device.c_str());
            return false;
        }
        // Group 0 holds every device that was snapped alone: it groups nothing.
        if (group != 0 && other != item && other->GetSnapGroupId() == group && otherType == type)
            grouped.push_back(other);
    }
    return true;
}

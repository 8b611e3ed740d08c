#include "snapshot/SnapNames.h"

#include "kd/EvDebug.h"

namespace {

// What a group name keeps of the first device's snapshot UUID: the text before the '_' that
// precedes its last '_'.
std::string GroupBase(const std::string &base) {
    const std::string::size_type last = base.rfind('_');
    if (last == std::string::npos)
        return base;
    const std::string::size_type cut = last == 0 ? 0 : base.rfind('_', last - 1);
    return cut == std::string::npos ? base : base.substr(0, cut);
}

} // namespace

bool GetSnapName(const std::string &base, std::uint32_t startTime, std::int16_t count,
                 std::string &name, bool isLREP) {
    const std::string timeText = std::to_string(startTime);
    if (isLREP) {
        if (!name.empty())
            return true;
        EvDebug log;
        log.DebugLvl("GetSnapName", -1, "%s", "SnapName for LREP snap is empty");
        return false;
    }
    name = (count < 2 ? base : GroupBase(base)) + "_" + timeText;
    return true;
}

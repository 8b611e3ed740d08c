// ParseUniqueId: the snapshot UUID text split into its four fields.
#include "identify/SnapLocation.h"

#include "kd/EvDebug.h"

namespace {

const char *const kTag = "ParseUniqueId";

// Used on null text, before the split and after a failed one, so that no failure leaves a partial
// location.
void ClearFields(std::string &arrayName, std::string &volume, std::string &snapshot,
                 std::string &path) {
    arrayName.clear();
    volume.clear();
    snapshot.clear();
    path.clear();
}

} // namespace

bool ParseUniqueId(KDUint64 jobId, const char *text, std::string &arrayName, std::string &volume,
                   std::string &snapshot, std::string &path) {
    if (!text) {
        ClearFields(arrayName, volume, snapshot, path);
        return false;
    }
    const std::string uniqueId(text); // text may be one of the outputs' own characters
    ClearFields(arrayName, volume, snapshot, path);
    EvDebug log;
    log.DebugLvl(kTag, 0, jobId, "Snapshot UniqueID is [%s]", uniqueId.c_str());

    // Each search starts one past the previous separator and is skipped when that one is missing:
    // npos + 1 wraps to 0 and would search again from the front.
    const std::string::size_type first = uniqueId.find('|');
    const std::string::size_type second =
        first == std::string::npos ? std::string::npos : uniqueId.find('|', first + 1);
    const std::string::size_type third =
        second == std::string::npos ? std::string::npos : uniqueId.find('|', second + 1);
    // For "nas1|vol1|snap1|/vol/vol1/a|b" the separators are at 4, 9 and 15; volume is 4
    // characters from 5, snapshot 5 from 10, and path is the rest from 16, '|' included.
    if (third != std::string::npos) {
        arrayName = uniqueId.substr(0, first);
        volume = uniqueId.substr(first + 1, second - first - 1);
        snapshot = uniqueId.substr(second + 1, third - second - 1);
        path = uniqueId.substr(third + 1);
    }
    // Also catches too few separators, since the fields are then still empty from the clearing
    // above.
    if (!arrayName.empty() && !volume.empty() && !snapshot.empty() && !path.empty())
        return true;

    const std::string message = std::string(kTag) +
                                " Unable to parse FileServer, Volume, Snap, LunPath from "
                                "uniqueIdentifier:[" +
                                uniqueId + "]";
    log.DebugLvl(kTag, -1, jobId, "%s", message.c_str());
    ClearFields(arrayName, volume, snapshot, path);
    return false;
}

/*
 * Translates an error number of the array client library into the host's code and the message a
 * job shows. MontapErrToMM searches a fixed table from the top and stops at the first row with the
 * number, so supporting another error takes just another row.
 */
#include "snapshot/ArrayErrorMap.h"

#include "host/HostVocabulary.h"
#include "ontap/OntapErrors.h"

namespace {

struct ErrorMapping {
    std::uint32_t error;
    std::uint32_t code;
    const char *text; // null: the array's text stays
};

const ErrorMapping kMappings[] = {
    {MO_ERR_NONE, 0, nullptr},
    {MO_ERR_CONNECTION, HOST_ERR_ARRAY_NOT_REACHABLE, "Connection error."},
    {MO_ERR_OUT_OF_SPACE, HOST_ERR_VOLUME_OUT_OF_SPACE, "Out of space on Volume"},
    {MO_ERR_MAX_SNAPSHOTS, HOST_ERR_MAX_SNAPSHOTS,
     "Reached the maximum snap limit on the volume, no more snaps can be created"},
    {MO_ERR_AUTHENTICATION, HOST_ERR_AUTHENTICATION, "Authentication failure."},
    {MO_ERR_SOCKET_CONNECT, HOST_ERR_SOCKET_CONNECT, "Socket connect error."},
    {MO_ERR_CLONE_SPLIT_IN_PROGRESS, HOST_ERR_CLONE_SPLIT_IN_PROGRESS,
     "Snapshot creation not allowed due to clone split in progress."},
    {MO_ERR_NO_VOLUME, HOST_ERR_VOLUME_NOT_FOUND,
     "Snapshot creation failed because the volume does not exist."},
    {MO_ERR_VOLUME_OFFLINE, HOST_ERR_VOLUME_OFFLINE,
     "Snapshot creation failed because the volume is offline."},
    {MO_ERR_BUSY_SNAPSHOTS, HOST_ERR_BUSY_SNAPSHOTS,
     "Snapshot creation failed because there are busy snaps on a volume."},
    {MO_ERR_VOLUME_READ_ONLY, HOST_ERR_VOLUME_READ_ONLY,
     "Snapshot creation failed because the volume is read-only."},
    {MO_ERR_VOLUME_CLONE_NOT_SUPPORTED, HOST_ERR_SNAPSHOT_FAILED,
     "Snapshot creation not supported on file server volume."},
};

} // namespace

void MontapErrToMM(std::uint32_t error, std::uint32_t &code, std::string &text) {
    for (const ErrorMapping &mapping : kMappings) {
        if (mapping.error != error)
            continue;
        code = mapping.code;
        // The test is needed because a std::string must not be assigned a null pointer.
        if (mapping.text)
            text = mapping.text;
        return;
    }
    // This is also the code of the row for volumes that do not support snapshot creation, so the
    // code alone does not tell the two cases apart; the text does.
    code = HOST_ERR_SNAPSHOT_FAILED;
}

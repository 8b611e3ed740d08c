#include "snapshot/delete/DeleteOutcome.h"

#include "host/HostVocabulary.h"
#include "ontap/OntapErrors.h"

namespace {

std::string Key(const std::string &array, const std::string &volume, const std::string &snapName) {
    // The separator keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would give
    // the same key.
    return array + '|' + volume + '|' + snapName;
}

} // namespace

int DeleteErrorCode(int error) {
    switch (error) {
    case kNoConnectionObjectError:
    case MO_ERR_CONNECTION:
        return HOST_ERR_ARRAY_NOT_REACHABLE;
    case MO_ERR_SOCKET_CONNECT:
        return HOST_ERR_SOCKET_CONNECT;
    case MO_ERR_AUTHENTICATION:
        return HOST_ERR_AUTHENTICATION;
    case MO_ERR_SNAPSHOT_BUSY:
        return HOST_ERR_BUSY_SNAPSHOTS;
    case MO_ERR_VOLUME_OFFLINE:
        return HOST_ERR_VOLUME_OFFLINE;
    case MO_ERR_NO_VOLUME:
        return HOST_ERR_VOLUME_NOT_FOUND;
    default:
        return HOST_ERR_SNAPSHOT_FAILED;
    }
}

std::string Reason(const std::string &step, const std::string &errorText) {
    // The step "Lun clone removal" with the text "busy" gives "Reason [Lun clone removal: busy]";
    // without a text the colon goes too.
    return "Reason [" + step + (errorText.empty() ? "" : ": " + errorText) + "]";
}

void FailDeleteItem(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
    item->SetErrorCode(code, text.c_str());
}

void DeletedSnapshots::Add(const std::string &array, const std::string &volume,
                           const std::string &snapName) {
    // Adding the same snapshot twice changes nothing, since the keys form a set.
    m_keys.insert(Key(array, volume, snapName));
}

bool DeletedSnapshots::Has(const std::string &array, const std::string &volume,
                           const std::string &snapName) const {
    return m_keys.count(Key(array, volume, snapName)) != 0;
}

/*
 * Keeps vault and mirror relationships usable across a volume revert by moving or breaking those
 * whose base snapshot the revert would destroy. The shift fills the call's relationship list,
 * resolves each affected destination and stores its credentials in the list entry. Broken mirrors
 * are flagged there, and both resync functions work from that flag and those credentials, so they
 * depend on a shift having run. The destination session is shared and is aimed anew for each
 * relationship.
 */
#include "snapshot/revert/RevertBaseline.h"

#include "array/CredentialLookup.h"
#include "array/FilerAliases.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"

#include <algorithm>

namespace {

// Values of iFlags. A resync replaces 1 with 2, and 2 & 1 is 0, so a mirror already brought back
// is passed over by both resync functions.
const std::int32_t kBrokenForRevert = 1;
const std::int32_t kResynchronised = 2;

std::string ErrorOf(ManageONTAP &ontap) {
    std::string text;
    ontap.GetLastError(text);
    return text;
}

std::string Described(const SVSMRelationshipInfo &r) {
    return "(Source: " + r.sSrcFiler + ":" + r.sSrcPath + ", Destination: " + r.sDstFiler + ":" +
           r.sDstPath;
}

// Fails the item with the text; the call ends.
bool Fail(RevertCall &call, RevertItem &current, const std::string &text) {
    call.Fail(current.item, HOST_ERR_REVERT_FAILED, text);
    return false;
}

// The destination's entry in array management, by its name or, failing that, by the
// registered array whose aliases name it.
bool FindDestination(RevertCall &call, RevertItem &current, SVSMRelationshipInfo &r,
                     _NAArrayNameAndCreds &entry) {
    // The filer's own name stands until the alias route finds another, and ShiftOne then replaces
    // it with the name from the credentials entry.
    r.sDstArrayName = r.sDstFiler;
    if (GetArrayNameAndCredentialsById(call.jobId, call.util, r.sDstFiler, entry, nullptr,
                                       current.item))
        return true;
    std::string aliases;
    std::string arrayName;
    // The order matters: the second credentials lookup runs only once the aliases gave a non-empty
    // array name.
    if (!GetFilerAliases(call.util, r.sDstFiler, aliases, arrayName, nullptr) ||
        arrayName.empty() ||
        !GetArrayNameAndCredentialsById(call.jobId, call.util, arrayName, entry, nullptr,
                                        current.item))
        return false;
    r.sDstArrayName = arrayName;
    current.item->LogMessage(1, kRevertTag, "Array[%s] is added as [%s] in array management.",
                             r.sDstFiler.c_str(), arrayName.c_str());
    return true;
}

// Reads only what ShiftOne stored in the relationship, so a resync can reconnect without a second
// credentials lookup. An entry that never went through ShiftOne has no login from this code.
void AimAtDestination(ManageONTAP &destination, const SVSMRelationshipInfo &r) {
    destination.SetConnectType(MONTAP_CONNECT_HTTP);
    destination.SetFileServerName(r.sDstArrayName);
    destination.SetPhysicalFiler(r.sDstPhysicalFiler);
    destination.SetVserver(r.sDstVserver);
    destination.SetLogin(r.sDstUserName);
    destination.SetPassword(r.sDstPassword, false);
    destination.OpenConnection();
}

bool ShiftOne(RevertCall &call, RevertItem &current, SVSMRelationshipInfo &r) {
    _NAArrayNameAndCreds entry;
    if (!FindDestination(call, current, r, entry))
        return Fail(call, current,
                    "Unable to find secondary filer:[" + r.sDstFiler +
                        "]in the db. Cannot shift the baseline snapfor atleast one of "
                        "relationships on volume:[" +
                        current.location.volume + "].");
    // The relationship is a reference into the call's list, so these values outlive this function
    // and serve the resync after the revert.
    r.sDstArrayName = entry.sArrayName;
    r.sDstPhysicalFiler = entry.sClusterName;
    r.sDstVserver = entry.sVserverName;
    r.sDstUserName = entry.sUserName;
    r.sDstPassword = entry.sPassword;
    AimAtDestination(call.destination, r);
    // The transfer makes the snapshot being reverted to the vault's new base. That one survives
    // the revert, so a vault needs no later step and is never flagged.
    if (r.eRelationshipType == RELATIONSHIP_TYPE_VAULT &&
        call.destination.SVSecondarySnapTransfer(r.sDstPath, current.location.snapName) != 1)
        return Fail(call, current,
                    "Failed to shift baseline to primary snapshot:[" + current.location.snapName +
                        "]for relationship" + Described(r) + "Error:[" + ErrorOf(call.destination) +
                        "]");
    if (r.eRelationshipType == RELATIONSHIP_TYPE_MIRROR) {
        if (call.destination.SMBreakRelationship(r.sDstFiler, r.sDstPath) != 1)
            return Fail(call, current,
                        "Failed to break snapmirror relationship" + Described(r) + "Error:[" +
                            ErrorOf(call.destination) + "]");
    }
    call.destination.CloseConnection();
    // Flagged only after the break succeeded, so a resync touches just the mirrors this call broke
    // itself.
    if (r.eRelationshipType == RELATIONSHIP_TYPE_MIRROR)
        r.iFlags = kBrokenForRevert;
    return true;
}

// Re-synchronises one flagged relationship; false with the failure's text.
bool ResyncOne(RevertCall &call, SVSMRelationshipInfo &r, std::string &failure) {
    AimAtDestination(call.destination, r);
    // The destination is passed first and the source second. ShiftOne flags mirrors only, so for
    // the entries that reach this point the resync is always attempted.
    if (r.eRelationshipType == RELATIONSHIP_TYPE_MIRROR &&
        call.destination.SMResyncRelationship(r.sDstFiler, r.sDstPath, r.sSrcFiler, r.sSrcPath) !=
            1) {
        failure = "Failed to re-sync snapmirror relationship" + Described(r) + "Error:[" +
                  ErrorOf(call.destination) + "]";
        return false;
    }
    // Reached only on success. A failed mirror keeps 1 and stays a candidate for FinalResync.
    r.iFlags = kResynchronised;
    return true;
}

} // namespace

bool ShiftBaselines(RevertCall &call, RevertItem &current, std::int64_t createTime) {
    const RevertLocation &l = current.location;
    current.item->LogMessage(1, kRevertTag,
                             "Shift the baseline snaps for all snapvault and snapmirror "
                             "relationships on volume[%s] before reverting to snapshot[%s]",
                             l.volume.c_str(), l.snapName.c_str());
    std::vector<SnapShotInfo_t> newer;
    // The list describes one volume at a time. A mirror still flagged from an earlier volume must
    // be re-synchronised before this point, because its flag and credentials are dropped here.
    call.relationships.clear();
    if (call.ontap.GetSnapShotList(newer, l.volume, createTime, "") != 1)
        return Fail(call, current,
                    "Unable to get snaps on volume [" + l.volume + "]on filer [" +
                        l.creds.sArrayName + "]..Error:[" + ErrorOf(call.ontap) + "]");
    if (call.ontap.GetVaultMirrorRelationsInfo(call.relationships, l.volume) != 1)
        return Fail(call, current,
                    "Unable to get the vault and mirror relationship info for volume [" + l.volume +
                        "]on filer [" + l.creds.sArrayName + "]..Error:[" + ErrorOf(call.ontap) +
                        "]");
    // Only relationships whose base is in the list of newer snapshots are touched. With s3 and s4
    // in that list, one based on s4 is shifted and one based on s1 is left alone. A failure stops
    // the loop, but mirrors broken before it keep their flag in the list, so FinalResync can still
    // restore them.
    for (SVSMRelationshipInfo &r : call.relationships) {
        const bool baseIsNewer =
            std::any_of(newer.begin(), newer.end(),
                        [&](const SnapShotInfo_t &s) { return s.sName == r.sBaseSnapshot; });
        if (baseIsNewer && !ShiftOne(call, current, r))
            return false;
    }
    return true;
}

bool ResyncAfterRevert(RevertCall &call, RevertItem &current) {
    for (SVSMRelationshipInfo &r : call.relationships) {
        if (!(r.iFlags & kBrokenForRevert))
            continue;
        std::string failure;
        // Stops at the first failure. That mirror and the flagged ones after it keep the flag,
        // which gives them another try in FinalResync.
        if (!ResyncOne(call, r, failure))
            return Fail(call, current, failure);
    }
    return true;
}

void FinalResync(RevertCall &call) {
    for (SVSMRelationshipInfo &r : call.relationships) {
        if (r.iFlags != kBrokenForRevert)
            continue;
        std::string failure;
        // No item is at hand to carry the error, so a failure goes to the job log alone and the
        // remaining mirrors still get their turn.
        if (!ResyncOne(call, r, failure))
            EvDebug().DebugJob(-1, kRevertTag, call.jobId, "%s", failure.c_str());
    }
}

// Records of SnapVault and SnapMirror relationships exchanged with ManageONTAP.
#pragma once
#include "host/records/OntapTypes.h"
#include <cstdint>
#include <string>

// One SnapVault or SnapMirror relationship. The destination array, vserver, cluster and
// credentials at the end are the caller's own bookkeeping; the library leaves them empty.
struct SVSMRelationshipInfo {
    std::string sSrcFiler;
    std::string sSrcPath; // 7-mode "/vol/<volume>/..."; cluster mode "<vserver>:<volume>"
    std::string sSrcVolume;
    std::string sAttr4;
    std::string sDstFiler;
    std::string sDstPath;
    std::string sDstVolume;
    std::string sAttr8;
    enum eRelationshipType eRelationshipType = RELATIONSHIP_TYPE_NONE;
    std::int32_t iAttr10 = 0;
    std::string sMirrorState;        // "broken-off": unusable
    std::string sRelationshipStatus; // "idle" when no transfer runs
    std::string sBaseSnapshot;
    std::int32_t iFlags = 0;
    std::string sRelationshipId;
    std::string sAttr16;
    std::string sAttr17;
    std::string sDstArrayName;
    std::string sDstVserver;
    std::string sDstPhysicalFiler;
    std::string sDstUserName;
    std::string sDstPassword; // opaque, never logged
    bool bIsConstituent = false;

    // Resets every field except bIsConstituent.
    void Clear() {
        const bool constituent = bIsConstituent;
        *this = SVSMRelationshipInfo();
        bIsConstituent = constituent;
    }
};

// A relationship with the progress of its transfer (GetSnapMirrorInfoCMode).
struct _SVSMRelationshipProgressInfo {
    SVSMRelationshipInfo stRelationship;
    std::string sOperationId; // empty when no transfer runs
    std::string sAttr3;
    std::string sAttr4;
    std::string sExportedSnapshot;
    std::string sNewestSnapshot;
    std::uint64_t llAttr7 = 0;
    std::int32_t iAttr8 = 0;
    std::string sLastError;
    std::string sTransferringSnapshot;
    std::string sAttr11;

    // Clears the relationship with its own Clear and every other field but sNewestSnapshot.
    void Clear() {
        SVSMRelationshipInfo relationship = stRelationship;
        relationship.Clear();
        const std::string newest = sNewestSnapshot;
        *this = _SVSMRelationshipProgressInfo();
        stRelationship = relationship;
        sNewestSnapshot = newest;
    }
};

// One SnapVault relationship of a 7-mode secondary (GetSecondarySnapVaultRelations).
struct SnapVaultInfo {
    std::string sAttr1;
    std::string sAttr2;
    std::string sDstPath;
    std::string sAttr4;
    MOValue64 stAttr5 = 0;
};

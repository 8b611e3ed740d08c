// The access rules of an NFS export or a CIFS share as one stored text: the SM_MDT_FS_INFO
// metadata that preparation writes and the mount reads back to give a clone the source's
// access. The host keeps the text in its database, so its form is fixed:
//
//   NFS    rule entries joined by '$', all of one form:
//          7-mode   true|anon|nosuid|ro-hosts|rw-hosts|root-hosts|security
//          cluster  ##cmode##|rule-index|anon|nosuid|client-match|ro|rw|superuser|protocols
//          nosuid is "true" or "false"; lists are joined with ','.
//   CIFS   per ACL entry "access","user-or-group","user-name"| (every entry ends with '|'),
//          then, on cluster mode for a share with properties, the marker
//          |::SharePropKDMetadata::| and the properties joined with ','.
//
// Nothing is escaped. A field that holds one of its separators ('|', '$', ',' in a list
// member, the quoted separator "," in an ACL field, ',' in a property) would be split in
// the wrong place and give the clone other access than the source had; the writers leave
// such an entry out and log it.
#pragma once
#include "host/OntapRecords.h"
#include "kd/KdTypes.h"

#include <string>
#include <vector>

// The marker between the ACL part and the property part of a CIFS value.
extern const char *const kSharePropertyMarker;

// Which ACL field ParseCIFSAccessNames fills; any other value means a UNIX group name.
enum CIFSShareUserType : int {
    CIFS_SHARE_USER_GROUP = 0,
    CIFS_SHARE_USER_NAME = 1,
    CIFS_SHARE_UNIX_GROUP_NAME = 2,
};

// ---- writers

std::string ComposeNfsSevenModeInfo(KDUint64 jobId,
                                    const std::vector<NFSSecurityRuleInfo_t> &rules);
std::string ComposeNfsClusterInfo(KDUint64 jobId, const std::vector<NFSExportRuleInfo_t> &rules);
// acls: the share's ACL (empty when it was not read); shares: the share records of a
// cluster-mode array (null on 7-mode). The property part is written only for exactly one
// share record with at least one property.
std::string ComposeCifsInfo(KDUint64 jobId, const std::vector<CIFSShareACL_t> &acls,
                            const std::vector<CIFSShareInfo_t> *shares);

// ---- parsers

// The rules of an NFS value. The form is decided by the text before the first '|' (when
// there is one and it is not empty); otherwise isSevenModeForm keeps the caller's value.
// 7-mode: persistent is the last entry's first field; cluster: persistent is true. An entry
// without all of its separators ends the parse. False only for a null text.
bool ParseNFSAccessPermissions(KDUint64 jobId, const char *text, bool &persistent,
                               std::vector<NFSSecurityRuleInfo_t> &securityRules,
                               std::vector<NFSExportRuleInfo_t> &exportRules,
                               bool &isSevenModeForm);

// The ACL entries and properties of a CIFS value (both lists emptied first). An ACL entry
// without both quoted separators is dropped. False for a null or empty text.
bool ParseCIFSACLsAndProps(const char *text, std::vector<CIFSShareACL_t> &acls,
                           std::vector<std::string> &properties);

// Appends one ACL entry per non-empty ';'-separated name, with full access of the user
// type's kind. False for a null or empty text.
bool ParseCIFSAccessNames(const char *text, CIFSShareUserType userType,
                          std::vector<CIFSShareACL_t> &acls);

// Adds (each piece not yet present) or removes (every equal string) the ','-separated
// properties of text, empty pieces included. False for a null or empty text.
bool ParseCIFSProperties(const char *text, bool add, std::vector<std::string> &properties);

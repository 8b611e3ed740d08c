// The disk-signature and GPT-header changes a LUN clone would need on hosts that read them.
// On this platform nothing reads them: each routine logs that it is not supported, changes
// nothing on the item, the array or the disk, and succeeds, so a caller goes on.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

#include <string>

// A new NT disk signature for the LUN clone at path (the mount's option for one).
bool ChangeNTDiskSignature(KDUint64 jobId, KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array,
                           const std::string &path);
// The GPT structure change of the mount for a LUN clone that is not a boot disk.
bool ChangeGPTDiskStructForNOSB(KDUint64 jobId, KDSO::SnapInfo *item,
                                const _NAArrayNameAndCreds &array, const std::string &path);
// The kind of partitioning of the disk at path; diskType is left as it is.
bool GetDiskType(int &diskType, KDUint64 jobId, KDSO::SnapInfo *item,
                 const _NAArrayNameAndCreds &array, const std::string &path);
// A new signature in the master boot record of the disk at path.
bool ChangeMBRDiskSignature(KDUint64 jobId, KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array,
                            const std::string &path);
// A new GPT header for a disk that is not a boot disk.
bool ChangeGPTDiskHeaderNOSB(KDUint64 jobId, KDSO::SnapInfo *item,
                             const _NAArrayNameAndCreds &array, const std::string &path);
// A new GPT disk signature.
bool ChangeGPTDiskSignature(KDUint64 jobId, KDSO::SnapInfo *item, const _NAArrayNameAndCreds &array,
                            const std::string &path);

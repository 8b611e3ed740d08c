/*
 * Stubs for disk changes: each passes its own tag and level to one helper, which logs the line and
 * supplies the constant true they return.
 */
#include "host/DiskSignatures.h"

#include "kd/EvDebug.h"

namespace {

// Logs that the change is not supported here; the change always "succeeds".
bool NotSupported(const char *tag, int level, KDUint64 jobId, const char *text) {
    // The text is an argument of "%s", so a percent sign in it is printed, not read as a format.
    EvDebug().DebugLvl(tag, level, jobId, "%s", text);
    return true;
}

} // namespace

// The item pointer is never dereferenced, so null is accepted here and in the routines below.
bool ChangeNTDiskSignature(KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                           const _NAArrayNameAndCreds & /*array*/, const std::string & /*path*/) {
    return NotSupported("ChangeNTDiskSignature", -1, jobId, "Not supported on Unix.");
}

bool ChangeGPTDiskStructForNOSB(KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                                const _NAArrayNameAndCreds & /*array*/,
                                const std::string & /*path*/) {
    return NotSupported("ChangeGPTDiskStructForNOSB", -1, jobId, "Not supported on Unix.");
}

// True does not mean that a type was found: diskType is not written, so a caller must initialise
// it before the call.
bool GetDiskType(int & /*diskType*/, KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                 const _NAArrayNameAndCreds & /*array*/, const std::string & /*path*/) {
    return NotSupported("KdSnapNetapp::GetDiskType", -1, jobId, "Not supported on unix.");
}

// Logged at level 0, where the other routines here use -1.
bool ChangeMBRDiskSignature(KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                            const _NAArrayNameAndCreds & /*array*/, const std::string & /*path*/) {
    return NotSupported("ChangeMBRDiskSignature", 0, jobId, "Not supported on Unix.");
}

bool ChangeGPTDiskHeaderNOSB(KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                             const _NAArrayNameAndCreds & /*array*/, const std::string & /*path*/) {
    return NotSupported("ChangeGPTDiskHeaderNOSB", -1, jobId, "Not supported on Unix.");
}

bool ChangeGPTDiskSignature(KDUint64 jobId, KDSO::SnapInfo * /*item*/,
                            const _NAArrayNameAndCreds & /*array*/, const std::string & /*path*/) {
    return NotSupported("ChangeGPTDiskSignature", -1, jobId, "Not supported on Unix.");
}

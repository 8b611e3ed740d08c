/*
 * Finds the initiators of the mount host and passes initiators and devices on to a bus refresh.
 * detectHBA lets ReadReply ask the host, growing the buffers between calls, and SplitReply pair
 * each name with a protocol flag. It then keeps the initiators that the array reports as logged in
 * or, if there are none, those of the protocol listed first, so a result never mixes protocols.
 * refreshSystemBus uses the caller's initiators or detects them itself, and hands the host
 * null-terminated pointer arrays.
 */
#include "identify/HostInitiators.h"

#include "host/HostBuffer.h"
#include "host/SettingsReaders.h"
#include "identify/HostIdentifier.h"
#include "kd/EvDebug.h"

#include <algorithm>
#include <memory>
#include <new>

const char *const kUserDefinedInitiator = "USERDEFINED";

namespace {

const char *const kTag = "KdSnapNetApp::detectHBA";
const char *const kRefreshTag = "refreshSystemBus";
const std::int16_t kNamesBufferSize = 4096;
const std::int16_t kFlagsBufferSize = 10;
const int kHostCalls = 4;

// What the host answers: the names ','-separated, one flag byte per initiator (non-zero
// iSCSI), and the number of initiators.
struct InitiatorReply {
    HostBuffer names;
    HostBuffer flags;
    std::int16_t count = 0;

    // Both buffers are needed; if the names cannot be allocated, the flags are not tried and the
    // result is false.
    bool Allocate(std::int16_t namesSize, std::int16_t flagsSize) {
        return names.Allocate(namesSize) && flags.Allocate(flagsSize);
    }
};

// One initiator of the reply with the protocol its flag gives.
struct Initiator {
    std::string name;
    bool isIscsi = false;
};

// One call of the host operation for this kind of host.
bool AskHost(KDSO::KDOSUtil *util, const std::string &hostIdentifier, const std::string &arrayName,
             bool isVmware, InitiatorReply &reply) {
    const char *host = hostIdentifier.c_str();
    const char *array = arrayName.c_str();
    // An ordinary host fills in names, flags, both sizes and the count itself, so nothing has to
    // be added to its reply.
    if (!isVmware)
        return util->detectHBAlist(host, array, reply.names.Data(), &reply.names.Size(),
                                   reply.flags.Data(), &reply.flags.Size(), &reply.count);
    int useAllEsxInitiators = 0;
    // Read again on every call, so a changed setting takes effect without a restart. When it is
    // missing the variable stays 0 and the single-flag call below is used.
    GetRegInt(nullptr, "nNetappUseAllESXInitiators", &useAllEsxInitiators);
    if (useAllEsxInitiators >= 1)
        return util->detectAllESXHBAlist(host, array, reply.names.Data(), &reply.names.Size(),
                                         reply.flags.Data(), &reply.flags.Size(), &reply.count);
    bool isIscsi = false;
    const bool answered =
        util->detectESXHBAlist(host, array, reply.names.Data(), &reply.names.Size(), &isIscsi);
    // One protocol flag stands for the whole reply.
    reply.flags.Size() = 1;
    // The host gives one bool here instead of a flag list, so the flag and the count are filled in
    // by hand to give the reply the same shape as the others. A count of 1 therefore does not mean
    // one name: "a,b" may stand beside it, and SplitReply gives both names this flag.
    reply.flags.Data()[0] = isIscsi ? 1 : 0;
    reply.count = 1;
    return answered;
}

// Asks the host, growing the buffers as it requests, at most kHostCalls times. False when the
// host has no initiators or a buffer cannot be had.
bool ReadReply(EvDebug &log, KDUint64 jobId, KDSO::KDOSUtil *util,
               const std::string &hostIdentifier, const std::string &arrayName, bool isVmware,
               InitiatorReply &reply) {
    log.DebugLvl(kTag, 2, jobId, "Calling osutil detectHBAlist");
    for (int call = 1;; ++call) {
        const bool answered = AskHost(util, hostIdentifier, arrayName, isVmware, reply);
        // A positive answer with an empty name list is not accepted; it is handled like a request
        // for other buffer sizes.
        if (answered && reply.names.Data()[0] != '\0')
            return true;
        // The size is written by the host, and zero means that it has no names to deliver, so
        // another call would be pointless.
        if (reply.names.Size() == 0) {
            log.DebugLvl(kTag, -1, jobId, "Error:Unable to detect initiator info.");
            return false;
        }
        // Uses the sizes the host has just written into both buffers, so the next call offers
        // exactly what was requested.
        if (!reply.Allocate(reply.names.Size(), reply.flags.Size())) {
            log.DebugLvl(kTag, -1, jobId,
                         "Error:Unable to allocate memory for HBAName and sISCSIList");
            return false;
        }
        if (call == kHostCalls)
            return true;
    }
}

// The reply's initiators in order. A name past the flags the host supplied takes the last
// flag supplied: the ESX reply carries one flag for all of its names.
std::vector<Initiator> SplitReply(InitiatorReply &reply) {
    const std::string names = reply.names.Text();
    // Capped by the buffer's capacity, so a count larger than the flag buffer cannot lead to a
    // read past its end.
    const int supplied = std::min<int>(reply.count, reply.flags.Capacity());
    std::vector<Initiator> initiators;
    std::string::size_type start = 0;
    // The test is <= so that an empty piece at the end is visited as well; the next start is then
    // past the size and ends the loop. The index also advances over empty names, which keeps the
    // flags in step: in "a,,b" the name b takes flag 2, not flag 1.
    for (int index = 0; start <= names.size(); ++index) {
        std::string::size_type end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        Initiator initiator;
        initiator.name = names.substr(start, end - start);
        // With two flags and three names the indexes are 0, 1 and 1. Without any flags the index
        // is -1, and the test below then takes the name as not iSCSI.
        const int flag = std::min(index, supplied - 1);
        initiator.isIscsi = flag >= 0 && reply.flags.Data()[flag] != 0;
        if (!initiator.name.empty())
            initiators.push_back(initiator);
        start = end + 1;
    }
    return initiators;
}

// The first logged-in initiator fixes the protocol; then only that protocol is asked about.
void TakeLoggedIn(const std::vector<Initiator> &reported, ManageONTAP &ontap,
                  std::vector<std::string> &initiators, bool &isIscsi) {
    for (const Initiator &initiator : reported) {
        // isIscsi means nothing until the first name is stored, so initiators must be empty on
        // entry. If a non-iSCSI name is not logged in and the next, an iSCSI one, is, all further
        // non-iSCSI names are skipped without a query.
        if (!initiators.empty() && initiator.isIscsi != isIscsi)
            continue;
        // Starts as false for each name and the call's own result is not used, so a query that
        // leaves it unset counts as not logged in.
        bool loggedIn = false;
        ontap.IsInitiatorLoggedIn(initiator.name, initiator.isIscsi, loggedIn);
        if (!loggedIn)
            continue;
        initiators.push_back(initiator.name);
        isIscsi = initiator.isIscsi;
    }
}

// Every initiator of the protocol reported first.
void TakeFirstProtocol(const std::vector<Initiator> &reported, std::vector<std::string> &initiators,
                       bool &isIscsi) {
    // Relies on initiators being empty on entry, which is how the first reported name gets to
    // choose the protocol. Later names of the other protocol are dropped, and the order is kept.
    for (const Initiator &initiator : reported) {
        if (initiators.empty())
            isIscsi = initiator.isIscsi;
        else if (initiator.isIscsi != isIscsi)
            continue;
        initiators.push_back(initiator.name);
    }
}

// An array of the texts followed by a null entry; null when it cannot be allocated. The
// pointers stay valid while texts does.
std::unique_ptr<const char *[]> NullTerminated(const std::vector<std::string> &texts) {
    // The nothrow form turns a failed allocation into a null result that the caller can log, and
    // the extra slot is for the terminator.
    std::unique_ptr<const char *[]> array(new (std::nothrow) const char *[texts.size() + 1]);
    if (!array)
        return array;
    for (std::size_t i = 0; i < texts.size(); ++i)
        array[i] = texts[i].c_str();
    array[texts.size()] = nullptr;
    return array;
}

} // namespace

bool detectHBA(std::vector<std::string> &initiators, bool &isIscsi, bool &loggedIn,
               const std::string &arrayName, KDSO::KDOSUtil *util,
               const std::string &hostIdentifier, ManageONTAP &ontap, bool isVmware) {
    // The outputs are reset before the first check, so a failed call leaves an empty list.
    // loggedIn starts as true and is lowered only when the fallback below runs, so it has a
    // meaning only when the function returns true.
    initiators.clear();
    isIscsi = false;
    loggedIn = true;
    if (!util)
        return false;
    EvDebug log;
    const KDUint64 jobId = util->getJobId();
    if (isVmware) {
        log.DebugLvl(kTag, 1, jobId, "bIsVmWare is set.");
        // Both branches log the identifier with its password masked; keep it that way if the
        // logging is changed.
        PrintVMWareHostIdentifier(hostIdentifier);
    } else {
        log.DebugLvl(kTag, 1, jobId, "sHostIdentifier :[%s]",
                     MaskVMWareHostIdentifier(hostIdentifier).c_str());
    }
    InitiatorReply reply;
    if (!reply.Allocate(kNamesBufferSize, kFlagsBufferSize)) {
        log.DebugLvl(kTag, -1, jobId, "Error:Unable to allocate memory for HBAName and sISCSIList");
        return false;
    }
    if (!ReadReply(log, jobId, util, hostIdentifier, arrayName, isVmware, reply))
        return false;
    if (reply.count <= 0) {
        log.DebugLvl(kTag, -1, jobId, "Failed to retrieve initiator list.");
        return false;
    }
    const std::vector<Initiator> reported = SplitReply(reply);
    // Without an array name there is nothing to check logins against, so ontap is not asked and
    // the fallback below supplies the list.
    if (!arrayName.empty())
        TakeLoggedIn(reported, ontap, initiators, isIscsi);
    // Finding nobody logged in is not a failure: the function still returns true, and loggedIn
    // tells the caller that these are merely the initiators the host has.
    if (initiators.empty()) {
        loggedIn = false;
        log.DebugLvl(kTag, 1, jobId, "No initiators logged in. Getting all initiators.");
        TakeFirstProtocol(reported, initiators, isIscsi);
    }
    log.DebugLvl(kTag, 1, jobId, "Returning initiator ID list length:[%u] iSCSI:[%s] LoggedIn:[%s]",
                 static_cast<unsigned>(initiators.size()), isIscsi ? "true" : "false",
                 loggedIn ? "true" : "false");
    return true;
}

// Takes just the array name from the structure; login queries go through ontap, which the caller
// must have set up for that array.
bool detectHBA(std::vector<std::string> &initiators, bool &isIscsi, bool &loggedIn,
               const _NAArrayNameAndCreds &array, KDSO::KDOSUtil *util,
               const std::string &hostIdentifier, ManageONTAP &ontap, bool isVmware) {
    return detectHBA(initiators, isIscsi, loggedIn, array.sArrayName, util, hostIdentifier, ontap,
                     isVmware);
}

void refreshSystemBus(KDSO::KDOSUtil *util, const std::vector<std::string> &initiators,
                      const std::vector<std::string> &devices, const std::string &hostIdentifier) {
    if (!util)
        return;
    EvDebug log;
    const KDUint64 jobId = util->getJobId();
    std::vector<std::string> detected;
    // Only the first entry is compared with the marker, and the empty test in front of it keeps
    // front() from being called on an empty vector.
    const bool detect = initiators.empty() || initiators.front() == kUserDefinedInitiator;
    if (detect) {
        bool isIscsi = false;
        bool loggedIn = false;
        // Needed only to satisfy the signature: the empty array name passed below keeps detectHBA
        // from querying it.
        ManageONTAP unconnected(jobId);
        // The result is not checked. A failed detection leaves detected empty, and the refresh
        // goes ahead with an array that holds just the terminator.
        detectHBA(detected, isIscsi, loggedIn, std::string(), util, std::string(), unconnected,
                  false);
    }
    // The pointers refer to the strings of the chosen vector. Both operands are lvalues and the
    // conditional yields one of them without a copy, so the strings live until the function
    // returns; a temporary here would leave the pointers dangling.
    const std::unique_ptr<const char *[]> initiatorArray =
        NullTerminated(detect ? detected : initiators);
    const std::unique_ptr<const char *[]> deviceArray = NullTerminated(devices);
    if (!initiatorArray || !deviceArray) {
        log.DebugLvl(kRefreshTag, -1, jobId,
                     "Could not refresh system bus. Memory allocation error.");
        return;
    }
    log.DebugLvl(kRefreshTag, 2, jobId, "Calling osutil refreshBus");
    // The arrays are still owned by the unique_ptrs and are freed when this function returns, and
    // no result of the refresh is passed back to the caller.
    util->refreshBus(hostIdentifier.c_str(), initiatorArray.get(), deviceArray.get());
    log.DebugLvl(kRefreshTag, 2, jobId, "After calling osutil refreshBus");
}

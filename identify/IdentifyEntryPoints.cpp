/*
 * Answers the host's questions about NetApp devices and turns a job's source devices into array,
 * volume and LUN names. A support query needs just the yes or no of the file-server lookup. A job
 * goes through its items in order: each device name is read into one shared work buffer, looked
 * up, written back to the item as LUN path, volume and filer name, and then tied to an
 * array-management entry. The first failing item ends the loop, and the number done before it
 * decides the result. Both lookups run inside a catch-all, so no exception reaches the host.
 */
#include "identify/IdentifyEntryPoints.h"

#include "array/ArrayNaming.h"
#include "array/ArrayRegistration.h"
#include "host/EntryFrame.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "identify/FileServer.h"
#include "kd/EvDebug.h"

#include <string>

namespace {

const char *const kProcessVpdTag = "KDSnapEngineNetApp::kdso_processVPDInfo";

// The device types kdso_isSupported looks at.
constexpr int kDiskDeviceType = 2;
constexpr int kSupported = 0;
constexpr int kNotAsked = 1;
constexpr int kNotSupported = 2;

// Copies the name out of work, because the next item reuses the same buffer. When the host's read
// fails, device is left as it was.
bool ReadSourceDevice(KDSO::SnapInfo *item, HostBuffer &work, std::string &device) {
    const bool read = ReadHostText(work, [item](char *buffer, std::int16_t &size) {
        return SnapInfoAnswer(item->GetSourceDevice(buffer, &size));
    });
    if (read)
        device = work.Text();
    return read;
}

// Tells the host twice: as a message at the given level, and as the item's error code with the
// same text. The level has no influence on the code.
void ReportFailure(KDSO::SnapInfo *item, int level, int code, const std::string &message) {
    item->ReportMessage(level, message.c_str());
    item->SetErrorCode(code, message.c_str());
}

std::string NotNetAppMessage(const std::string &device) {
    return "[" + device +
           "] is not a NetApp device OR the NetApp filer credentials haven't been entered OR the "
           "NetApp filer credential have been entered incorrectly. Please check the subclient "
           "content/NetApp filer credentials.";
}

std::string CredentialsMessage(const std::string &fileServer, const std::string &device) {
    return std::string(kProcessVpdTag) + ": Error:Unable to set the login credentials for array [" +
           fileServer +
           "]. If the sub client contents are LUNs which is from a vfiler/vserver, the "
           "corresponding \t\t\tvfiler/vserver would be added automatically else please make sure "
           "the array information has been entered for device [" +
           device + "] in the DB using array management.";
}

std::string RegistrationMessage(const std::string &fileServer) {
    return std::string(kProcessVpdTag) + ": Error:Unable to add the array [" + fileServer +
           "] in array management";
}

// The host's array-management entry for the file server, registering its vserver when the
// host does not know it yet.
bool AssociateArray(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                    const std::string &fileServer, const std::string &device) {
    // Registration is a fallback, tried only after the host could not supply the entry. The
    // credentials message goes out first because it covers both outcomes: a vserver that gets
    // added automatically, or an array the user has to enter. A failed registration then reports
    // under the same error code with its own text.
    if (SetArrayInfo(item, fileServer, util, jobId))
        return true;
    ReportFailure(item, 2, HOST_ERR_ARRAY_CREDENTIALS, CredentialsMessage(fileServer, device));
    if (MakeArrayManagementEntry(jobId, fileServer, item, util))
        return true;
    ReportFailure(item, 2, HOST_ERR_ARRAY_CREDENTIALS, RegistrationMessage(fileServer));
    return false;
}

// One item; false stops the call.
bool IdentifyItem(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util, HostBuffer &work) {
    // Set before the first step that can fail, so every early return leaves the item marked this
    // way. Success does not change it here either.
    item->SetStatus(KDSO::SNAP_STATUS_PREPARE_FAILED);
    item->SetSnapGroupId(0);
    std::string device;
    if (!ReadSourceDevice(item, work, device)) {
        item->LogMessage(2, kProcessVpdTag, "%s",
                         "Error:Unable to get the src device to be processed");
        return false;
    }
    std::string fileServer, path, volume, type;
    if (!DetermineFileServer2(device, util, true, fileServer, path, volume, type, item)) {
        // An error code already on the item is kept, since it may be more specific than this
        // general message. Only an item still at code 0 gets the not-a-NetApp-device text.
        if (item->GetErrorCode() == 0)
            ReportFailure(item, 1, HOST_ERR_NOT_NETAPP_DEVICE, NotNetAppMessage(device));
        return false;
    }
    item->LogMessage(1, kProcessVpdTag, "[%s] is a NetApp device", device.c_str());
    // The names are stored before the array is associated, so an item whose association fails
    // still carries its LUN path, volume and filer name.
    item->SetLunPath(path.c_str());
    item->SetVolumeName(volume.c_str());
    item->SetFilerName(fileServer.c_str());
    return AssociateArray(jobId, item, util, fileServer, device);
}

} // namespace

void kdso_version(std::int16_t *major, std::int16_t *minor, std::int16_t *revision) {
    if (major)
        *major = 1;
    if (minor)
        *minor = 1;
    if (revision)
        *revision = 0;
}

int kdso_isSupported(const char *device, int deviceType, KDSO::KDOSUtil *util, void * /*reserved*/,
                     std::int16_t /*reservedFlag*/) {
    if (deviceType != kDiskDeviceType)
        return kNotAsked;
    try {
        std::string fileServer, path, volume, type;
        // A null device becomes an empty string, because a std::string must not be built from a
        // null pointer. The names found are dropped; only the verdict counts.
        return DetermineFileServer(device ? device : "", util, true, fileServer, path, volume, type)
                   ? kSupported
                   : kNotSupported;
    } catch (...) {
        // Out of memory: nothing leaves the plug-in; the device cannot be told supported.
        return kNotSupported;
    }
}

static int ProcessVpdInfo(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    // A null item array is accepted when count is zero or less, as the loop then never touches it.
    if (!util || (count > 0 && !items))
        return kResultNoneSucceeded;
    const KDUint64 jobId = util->getJobId();
    HostBuffer work;
    if (!AllocateWorkBuffer(work, kProcessVpdTag, jobId, kAllocFailedText))
        return kResultNoneSucceeded;
    EvDebug().DebugLvl(kProcessVpdTag, 0, jobId,
                       "Processing VPD of [%d] devices for NetApp snapshot.",
                       static_cast<int>(count));
    int identified = 0;
    for (int index = 0; index < count; ++index) {
        // A null item stops the run just like a failed one, so identified is the length of the
        // unbroken run of successes from the start. With three items of which the second fails, it
        // is 1 and the third is never looked at.
        if (!items[index] || !IdentifyItem(jobId, items[index], util, work))
            break;
        ++identified;
    }
    work.Reset();
    return ComputeResultCode(identified, count);
}

int kdso_processVPDInfo(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    try {
        return ProcessVpdInfo(items, count, util);
    } catch (...) {
        // Out of memory: nothing leaves the plug-in; the call fails as a whole.
        return kResultNoneSucceeded;
    }
}

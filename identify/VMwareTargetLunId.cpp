// DetermineFileServerUsingLunId: a LUN named by its WWID, found by asking every registered
// array for its serial number.
#include "identify/VMwareTarget.h"

#include "array/ArrayListText.h"
#include "array/CredentialLookup.h"
#include "array/SetOntapObject.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"

namespace {

const char *const kTag = "DetermineFileServerUsingLunId";

// A WWID of this many characters or fewer cannot hold a serial number.
constexpr std::string::size_type kShortestInvalidWwid = 23;
constexpr std::string::size_type kSerialHexDigits = 24;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The serial number from the WWID's last 24 characters, two hexadecimal digits per byte; it
// ends at a zero byte or at the first pair that is not hexadecimal.
std::string SerialOfWwid(const std::string &wwid) {
    const std::string digits = wwid.substr(wwid.size() - kSerialHexDigits);
    std::string serial;
    for (std::string::size_type i = 0; i + 1 < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            break;
        serial += static_cast<char>(high * 16 + low);
    }
    return serial;
}

// The array list, asked first with no buffer at all and then with the size the host needs.
bool ReadArrayListFromEmpty(KDSO::KDOSUtil *util, std::string &list) {
    HostBuffer buffer;
    const bool read = ReadHostText(buffer, [&](char *data, std::int16_t &size) {
        return CallArrayList(util, kArrayListVendor, kArrayListSeparator, data, size);
    });
    list = read ? buffer.Text() : std::string();
    return !list.empty();
}

// The volume of a LUN path: between the first '/' after its start and the next '/'.
std::string VolumeOfLunPath(const std::string &lunPath) {
    const std::string::size_type first = lunPath.find('/', 1);
    if (first == std::string::npos)
        return std::string();
    const std::string::size_type second = lunPath.find('/', first + 1);
    return second == std::string::npos ? std::string()
                                       : lunPath.substr(first + 1, second - first - 1);
}

// The one LUN found so far.
struct LunFound {
    bool recorded = false;
    std::string fileServer;
    std::string lunPath;
};

enum class ArrayAnswer { NoLun, Lun, Duplicate };

// Asks the array of this name for the serial number. A cluster's own interface that holds
// the LUN is passed over: the vserver that owns it is expected among the other entries.
ArrayAnswer AskArray(KDUint64 jobId, KDSO::KDOSUtil *util, ManageONTAP &ontap,
                     const std::string &name, const std::string &serial, LunFound &found,
                     std::string &duplicateMessage) {
    EvDebug log;
    _NAArrayNameAndCreds record;
    if (!GetArrayNameAndCredentialsById(jobId, util, name, record, nullptr, nullptr)) {
        log.DebugLvl(kTag, -1, jobId,
                     "Error:Unable to get login credentials for filer [%s] .. continue looking "
                     "on other filers",
                     name.c_str());
        return ArrayAnswer::NoLun;
    }
    // An entry the connection cannot be aimed at is not asked: the connection would still
    // be aimed at the previous array and report its LUN a second time.
    if (!SetONTAPObject(ontap, record, util, MONTAP_CONNECT_HTTP)) {
        log.DebugLvl(kTag, -1, jobId, "Failed to set ontap object for array[%s]", name.c_str());
        return ArrayAnswer::NoLun;
    }
    std::string lunPath;
    if (ontap.GetLunPathFromSerialNumber(serial, lunPath) != 1)
        return ArrayAnswer::NoLun;
    MOSystemInfo info;
    ontap.GetSystemInformation(info);
    if (ontap.IsClusterInterface()) {
        log.DebugLvl(kTag, 0, jobId,
                     "Found cluster[%s] associated with lun[%s] ... Continue looking for the "
                     "SVM.",
                     name.c_str(), lunPath.c_str());
        return ArrayAnswer::NoLun;
    }
    log.DebugLvl(kTag, 0, jobId,
                 "Found lun[%s] with serial number[%s] on array[%s], system name[%s]",
                 lunPath.c_str(), serial.c_str(), name.c_str(),
                 info.sSystemName.empty() ? "EMPTY" : info.sSystemName.c_str());
    if (found.recorded) {
        duplicateMessage = "Found multiple arrays:[" + found.fileServer + ", " + name +
                           "]containing luns:[" + found.lunPath + ", " + lunPath +
                           "] with serial number[" + serial +
                           "].Please change serial number of one of the luns to maintain "
                           "uniqueness.";
        return ArrayAnswer::Duplicate;
    }
    found.recorded = true;
    found.fileServer = info.sSystemName.empty() ? name : info.sSystemName;
    found.lunPath = lunPath;
    return ArrayAnswer::Lun;
}

void FailWithLayoutError(KDSO::SnapInfo *item, KDUint64 jobId, const std::string &message) {
    EvDebug log;
    log.DebugLvl(kTag, -1, jobId, "%s", message.c_str());
    item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, message.c_str());
}

} // namespace

bool DetermineFileServerUsingLunId(const std::string &wwid, KDSO::SnapInfo *item,
                                   KDSO::KDOSUtil *util, std::string &fileServer, std::string &path,
                                   std::string &volume) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    EvDebug log;
    if (wwid.empty() || !item || !util) {
        log.DebugLvl(kTag, -1, jobId, "Invalid parameters");
        return false;
    }
    log.DebugLvl(kTag, 0, jobId, "Getting array information for device [%s]", wwid.c_str());
    if (wwid.size() <= kShortestInvalidWwid) {
        log.DebugLvl(kTag, -1, jobId, "Invalid lun WWID[%s]", wwid.c_str());
        return false;
    }
    const std::string serial = SerialOfWwid(wwid);
    log.DebugLvl(kTag, 0, jobId, "Lun serial number [%s]", serial.c_str());

    std::string list;
    if (!ReadArrayListFromEmpty(util, list)) {
        log.DebugLvl(kTag, -1, jobId, "%s", kEmptyArrayListText);
        return false;
    }
    log.DebugLvl(kTag, 1, jobId, "FilerList:[%.1024s]", list.c_str());
    ManageONTAP ontap(jobId);
    LunFound found;
    for (const std::string &name : SplitArrayList(list, kArrayListSeparator)) {
        std::string duplicateMessage;
        if (AskArray(jobId, util, ontap, name, serial, found, duplicateMessage) ==
            ArrayAnswer::Duplicate) {
            FailWithLayoutError(item, jobId, duplicateMessage);
            return false;
        }
        ontap.CloseConnection();
    }

    fileServer = found.fileServer;
    path = found.lunPath;
    volume = VolumeOfLunPath(path);
    if (fileServer.empty() || path.empty() || volume.empty()) {
        FailWithLayoutError(item, jobId,
                            "Failed to get lun path for serial number:[" + serial +
                                "].File server:[" + fileServer + "], Volume:[" + volume +
                                "], Lun path:[" + path + "]");
        return false;
    }
    log.DebugLvl(kTag, 0, jobId, "Got file server[%s], lun serial number[%s] for device [%s]",
                 fileServer.c_str(), path.c_str(), wwid.c_str());
    return true;
}

/*
 * Adjusts two options of a volume over the array connection it is given and logs the outcome of
 * each write on the device's item. Each change has its own additional setting that switches it
 * off, tested before the array is contacted. The functions return nothing, so a caller learns of a
 * failed write only from the log.
 */
#include "snapshot/backup/VolumeAccessOptions.h"

#include "host/SettingsReaders.h"

namespace {

const char *const kNoI2POption = "no_i2p";
const char *const kNoAtimeUpdateOption = "no_atime_update";

} // namespace

void SetOffNoI2P(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                 const std::string &volume) {
    SetOffNoI2P(util, item, ontap, volume, volume, "SetOffNoI2P");
}

void SetOffNoI2P(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                 const std::string &volume, const std::string &shownName, const char *tag) {
    if (IsAdditionalSettingOn(util, "sSkipI2PCheck"))
        return;
    std::string value;
    // A failed read ends here without a log line, as does an option that is already off. The write
    // is tried only when a value was read and it differs, for example "on".
    if (ontap.GetVolumeOption(volume, kNoI2POption, value) != 1 || value == "off")
        return;
    if (ontap.SetVolumeOption(volume, kNoI2POption, "off") == 1)
        item->LogMessage(2, tag, "Set no_i2p option off for volume [%s].", shownName.c_str());
    else
        item->LogMessage(2, tag, "Failed to set no_i2p option off for volume [%s]. Continuing",
                         shownName.c_str());
}

void SetOnNoAccessTimeUpdate(KDSO::KDOSUtil *util, KDSO::SnapInfo *item, ManageONTAP &ontap,
                             const std::string &volume) {
    const char *const tag = "SetOnNoAccessTimeUpdate";
    if (IsAdditionalSettingOn(util, "sSkipNoAtimeUpdateCheck"))
        return;
    if (ontap.SetVolumeOption(volume, kNoAtimeUpdateOption, "on") == 1)
        item->LogMessage(2, tag, "Set 'no_atime_update' on for volume [%s].", volume.c_str());
    else
        item->LogMessage(2, tag,
                         "Could not set 'no_atime_update' option on for volume [%s]. Continuing",
                         volume.c_str());
}

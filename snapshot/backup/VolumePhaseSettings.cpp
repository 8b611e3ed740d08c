// Volume phase: the volume options of the array configuration, FlexGroup marks and the
// threshold check, volume by volume.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/OntapVersionCheck.h"
#include "snapshot/backup/SnapThresholds.h"
#include "snapshot/backup/VolumePhaseSteps.h"

namespace {

const char *const kMixedVolumesText =
    "Subclient contains combination of flexgroup and flexvol paths. This is not a supported "
    "configuration. Create separate subclients for each of the different volume types and then "
    "proceed with the backup operation.";

void SetStateFlagOnDevices(const VolToGroupMap &volume, KDUint64 flag) {
    for (KDSO::SnapInfo *item : volume.vSnapInfos)
        item->SetStateFlags(flag);
}

// What the phase has seen of the job's volume styles so far.
struct VolumeStyles {
    bool flexGroupSeen = false;
    bool flexVolSeen = false;
    // Borrowed from the volume list, which must stay unchanged while this is in use. It is set
    // together with flexGroupSeen, so it is not null once that flag is true.
    const VolToGroupMap *lastFlexGroup = nullptr;
};

class VolumeSettings {
  public:
    // The threshold limits are read once here and then serve the volumes of all file servers.
    explicit VolumeSettings(PrepareCallState &call)
        : m_call(call),
          m_thresholds(call.jobId,
                       ReadSnapThresholdLimits(call.jobId, call.ontapMajor, call.ontapMinor)) {}

    // False when the job mixes the two volume styles.
    bool Apply(ManageONTAP &ontap, const FsToSnapMap &fileServer) {
        // A refusal stops at the volume that completes the mix. Options already changed on that
        // volume and on earlier ones stay changed, and the remaining volumes are not touched.
        for (const VolToGroupMap &volume : fileServer.vVolumes) {
            ApplyOptions(ontap, volume);
            // Only cluster-mode volumes count towards the mix; a 7-mode volume goes straight to
            // the threshold check.
            if (ontap.IsCluster()) {
                NoteStyle(ontap, volume);
                if (m_styles.flexGroupSeen && m_styles.flexVolSeen)
                    return RefuseMixedStyles();
            }
            m_thresholds.CheckVolume(ontap, VolumeForArray(ontap, volume),
                                     fileServer.stArrayCreds.sArrayName);
        }
        return true;
    }

  private:
    // The two settings are independent: a failure of one is logged and neither stops the other nor
    // ends the phase. The calls use the name the array knows, while the log lines show the volume
    // name.
    void ApplyOptions(ManageONTAP &ontap, const VolToGroupMap &volume) {
        EvDebug log;
        const std::string &name = VolumeForArray(ontap, volume);
        if (m_call.turnOffSchedule && ontap.TurnOffSnapSchedule(name) != 1)
            log.DebugLvl(kPrepareTag, -1, m_call.jobId,
                         "Unable to turn off Snap Schedule for Volume[%s]",
                         volume.sVolumeName.c_str());
        if (m_call.turnOffAutodelete &&
            ontap.SetSnapShotAutoDeleteOption(name, "state", "off") != 1)
            log.DebugLvl(kPrepareTag, -1, m_call.jobId,
                         "Unable to turn off Snapshot auto delete option for Volume[%s]",
                         volume.sVolumeName.c_str());
    }

    void NoteStyle(ManageONTAP &ontap, const VolToGroupMap &volume) {
        // Any answer other than 1 counts the volume as a FlexVol.
        if (ontap.IsFlexGroupVolume(volume.sFSPath) != 1) {
            m_styles.flexVolSeen = true;
            return;
        }
        EvDebug log;
        m_styles.flexGroupSeen = true;
        m_styles.lastFlexGroup = &volume;
        log.DebugLvl(kPrepareTag, 0, m_call.jobId,
                     "The volume [%s] is identified as a Flexgroup volume.",
                     volume.sVolumeName.c_str());
        SetStateFlagOnDevices(volume, SNAP_STATE_FLEXGROUP_VOLUME);
        int snapDiff = 0;
        GetRegInt(nullptr, "nEnableSnapDiffOnFlexGroupVol", &snapDiff);
        // Both conditions are needed: the setting must be exactly 1, and the version must be above
        // 9.6.
        if (snapDiff == 1 && IsOntapVersionAbove(ontap, 9, 6)) {
            log.DebugLvl(kPrepareTag, 0, m_call.jobId, "Flexgroup volume [%s] supports SnapDiff.",
                         volume.sVolumeName.c_str());
            SetStateFlagOnDevices(volume, SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7);
        }
    }

    bool RefuseMixedStyles() {
        EvDebug().DebugLvl(kPrepareTag, -1, m_call.jobId, "%s", kMixedVolumesText);
        // Reached only after a FlexGroup was seen, so the pointer is set. With FlexVol A followed
        // by FlexGroup B holding devices d1 and d2, the mix shows at B and d2 alone receives the
        // error code.
        const std::vector<KDSO::SnapInfo *> &devices = m_styles.lastFlexGroup->vSnapInfos;
        if (!devices.empty())
            devices.back()->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, kMixedVolumesText);
        return false;
    }

    PrepareCallState &m_call;
    SnapThresholdCheck m_thresholds;
    VolumeStyles m_styles;
};

} // namespace

bool ApplyVolumeSettings(PrepareCallState &call, const std::vector<FsToSnapMap> &fileServers) {
    // One object spans all file servers, so a FlexGroup on one and a FlexVol on another are also
    // found to be a mix.
    VolumeSettings settings(call);
    for (const FsToSnapMap &fileServer : fileServers) {
        ManageONTAP *ontap = OpenFileServer(call, fileServer);
        // A file server that cannot be opened is passed over without ending the phase; its volumes
        // get no options, marks or threshold check and do not count towards the mix.
        if (ontap && !settings.Apply(*ontap, fileServer))
            return false;
    }
    return true;
}

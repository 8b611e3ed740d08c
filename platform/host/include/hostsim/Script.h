// Scripted answers and call counts of the host objects.
//
// Every operation of the host objects counts its calls. A test can queue answers for the
// next calls of one operation (ScriptBook::Push) and an answer for every call after the
// queue has run out (ScriptBook::Always); a call with no scripted answer behaves as the
// host does. What each answer means:
//   AsHost      the host's own behaviour.
//   TooSmall(n) text getters: "buffer too small, n needed", in the getter's own convention
//               (SnapInfo: 2 with n written to the size; 16/32-bit result getters: 1 with n
//               written to the size; getArrayList and getDeviceList: n returned).
//   Fail(r)     the operation returns r (operations answering a bool return false).
//   Text(s)     text getters answer s instead of the host's own text (sizes as usual).
#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace hostsim {

enum class Op {
    // KDSO::SnapInfo
    GetSnapUUID,
    SetSnapName,
    GetArrayInfo,
    SetArrayName,
    GetHostIdentifier,
    IsOptionSet,
    GetOptions,
    GetStatus,
    SetStatus,
    GetSourceDevice,
    SetSourceDevice,
    GetSnapDevice,
    SetSnapDevice,
    GetSnapMetadata,
    SetSnapMetadata,
    SetErrorCode,
    GetErrorCode,
    ReportMessage,
    LogMessage,
    SetSnapGroupId,
    GetSnapGroupId,
    GetMountHostId,
    GetFilerConfig,
    GetFilerConfigString,
    SetSnapMetadata2,
    GetSnapMetadataEx,
    GetValue,
    GetValueString,
    GetReplicationStatus,
    GetArrayInfoByName,
    IsStateFlagSet,
    SetStateFlags,
    GetStateFlags,
    ClearStateFlags,
    GetSourceDeviceName,
    GetValueJson,
    SetReplicaGroupId,
    SetReplicationStatus,
    GetInquiryData,
    SetFilerName,
    SetLunPath,
    SetVolumeName,
    GetValue64,
    GetNativeOSUtil,
    // KDSO::KDOSUtil
    refreshBus,
    getDeviceList,
    getArrayList,
    detectHBAlist,
    detectESXHBAlist,
    getAdditionalSetting,
    getArrayInfoByName,
    getJobId,
    getArrayInfoByControlHostId,
    getAssociatedArrayInfo,
    getFilerConfig,
    detectAllESXHBAlist,
    getFilerConfigString,
    getDeviceNames,
    setFilerConfig,
    getMountHostList,
    // KDSO::VolSnapArrayInfo
    SetArrayAliases,
    // KDSO::LUNInfo (SetStatus, SetErrorCode and SetLunPath as above)
    GetJobId,
    GetArrayName,
    GetPhysicalFilerName,
    GetVserver,
    GetAlternateCredentialFlag,
    GetUserName,
    GetPassword,
    GetAlternateUserName,
    GetAlternatePassword,
    GetLunName,
    GetVolumeName,
    GetAggregateName,
    GetLunSize,
    GetOSType,
    GetMapInfo,
    SetVolumePath,
    GetVolumeFlags,
    SetVolumeFlags,
    GetLunPathToResolve,
    SetIGroups,
    // KDSO::VolSnapArrayInfo and the reporting records
    GetArrayList,
    GetKnownStoragePoolList,
    GetKnownVolumeList,
    GetKnownLunList,
    GetMagneticMountPathList,
    DeleteArrayList,
    DeleteStoragePoolList,
    DeleteVolumeList,
    DeleteLunList,
    DeleteMagneticMountPathList,
    AddArrayVolumePath,
    AddStoragePool,
    AddVolume,
    GetArrayCredentials,
    AddLun,
    FindVolume,
    FindLun,
    FindStoragePool,
    // its records
    GetArrayNameAndType,
    GetPoolNameAndId,
    GetVolumeDetails,
    GetLunDetails,
    MountPathGetDeviceList,
    // KDSO::DFMDataSetInfo
    GetServerCredentials,
    // the prune requests' text getters
    PruneGetText,
};

struct Answer {
    enum Kind { kAsHost, kTooSmall, kFail, kText };
    Kind kind = kAsHost;
    long size = 0;    // kTooSmall: the size the host says it needs
    int result = -1;  // kFail: what the operation returns
    std::string text; // kText: the text answered

    static Answer AsHost() { return Answer(); }
    static Answer TooSmall(long needed);
    static Answer Fail(int result = -1);
    static Answer Text(std::string text);
};

class ScriptBook {
  public:
    ScriptBook() = default;
    ScriptBook(const ScriptBook &) = delete;
    ScriptBook &operator=(const ScriptBook &) = delete;

    // Queues answer for the next `times` calls of op (after those already queued).
    void Push(Op op, const Answer &answer, int times = 1);
    // Answer for every call of op once its queue is empty.
    void Always(Op op, const Answer &answer);
    // Drops the queue and the standing answer of op.
    void Clear(Op op);
    // Calls of op so far.
    int Calls(Op op) const;
    void ResetCalls();

    // Counts one call of op and returns its answer.
    Answer Next(Op op);

  private:
    mutable std::mutex m_mutex;
    std::map<Op, std::deque<Answer>> m_queued;
    std::map<Op, Answer> m_always;
    std::map<Op, int> m_calls;
};

} // namespace hostsim

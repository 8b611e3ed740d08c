// The host's object for one LUN request of storage provisioning.
//
// A request keeps what the host hands the plug-in (array, credentials, LUN, volume,
// aggregate, size, OS type, map-info document, volume flags, path to resolve) and what the
// plug-in reports back (states, error codes, paths, flags, initiator groups) in a
// LunRequestData. A test fills the data, passes the request to an entry point and reads the
// data back.
//
// Host choices where the interface leaves them open:
//   - Text getters answer like SnapInfo's (0 done, 2 too small with the size needed, 1 no
//     text); every text is present (an empty text is a valid answer). A scripted answer
//     (Script()) replaces the host's own for the scripted calls: Fail(r) returns r,
//     TooSmall(n) answers 2 with n, Text(s) answers s.
//   - GetAlternateCredentialFlag, GetLunSize and GetVolumeFlags write their value and
//     answer 0; Fail(r) answers r and writes nothing.
//   - SetVolumePath answers `volumePathAnswer` (0: taken); SetLunPath, SetVolumeFlags and
//     SetIGroups answer 0 and record what they were given; GetLunPathToResolve answers 0 with
//     `pathToResolve`.
//   - SetIGroups keeps a copy of the groups and the end-point id address it was given.
// Every operation may be called from several threads at once.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"
#include "hostsim/SnapItem.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct LunRequestData {
    // ---- what the host hands the plug-in
    KDUint64 jobId = 0;
    std::string arrayName;
    std::string physicalFilerName;
    std::string vserver;
    std::int16_t alternateCredentialFlag = 0;
    std::string userName;
    std::string password;
    std::string alternateUserName;
    std::string alternatePassword;
    std::string lunName;
    std::string volumeName;
    std::string aggregateName;
    KDUint64 lunSize = 0;
    std::string osType;
    std::string mapInfo;
    KDUint64 volumeFlags = 0;
    std::string pathToResolve;
    int volumePathAnswer = 0;

    // ---- what the plug-in reported
    std::optional<int> status; // none until the plug-in sets one
    std::vector<int> statusHistory;
    std::vector<ErrorSet> errors; // every SetErrorCode, in order
    std::string lunPath;
    std::string volumePath;
    std::vector<KDUint64> volumeFlagsSet;
    std::optional<std::vector<KDSO::IGroupInfo>> igroups;
    const int *endPointId = nullptr;
};

class LunRequest : public KDSO::LUNInfo {
  public:
    explicit LunRequest(LunRequestData data = LunRequestData());
    LunRequest(const LunRequest &) = delete;
    LunRequest &operator=(const LunRequest &) = delete;

    LunRequestData Data() const;
    void Update(const std::function<void(LunRequestData &)> &edit);
    ScriptBook &Script() { return m_script; }

    // Shorthands: the last state set (none when never), the last error code and text.
    std::optional<int> Status() const;
    int ErrorCode() const;
    std::string ErrorText() const;

    // ---- KDSO::LUNInfo
    void SetStatus(int state) override;
    KDUint64 GetJobId() override;
    void SetErrorCode(int code, const char *text) override;
    int GetArrayName(char *buffer, std::int16_t *size) override;
    int GetPhysicalFilerName(char *buffer, std::int16_t *size) override;
    int GetVserver(char *buffer, std::int16_t *size) override;
    int GetAlternateCredentialFlag(std::int16_t *flag) override;
    int GetUserName(char *buffer, std::int16_t *size) override;
    int GetPassword(char *buffer, std::int16_t *size) override;
    int GetAlternateUserName(char *buffer, std::int16_t *size) override;
    int GetAlternatePassword(char *buffer, std::int16_t *size) override;
    int GetLunName(char *buffer, std::int16_t *size) override;
    int GetVolumeName(char *buffer, std::int16_t *size) override;
    int GetAggregateName(char *buffer, std::int16_t *size) override;
    int GetLunSize(KDUint64 *size) override;
    int GetOSType(char *buffer, std::int16_t *size) override;
    int GetMapInfo(char *buffer, std::int16_t *size) override;
    int SetLunPath(const char *path) override;
    int SetVolumePath(const char *path) override;
    int GetVolumeFlags(KDUint64 *flags) override;
    int SetVolumeFlags(KDUint64 flags) override;
    int GetLunPathToResolve(std::string &path) override;
    int SetIGroups(std::vector<KDSO::IGroupInfo> &groups, int *endPointId) override;

  private:
    int AnswerText(Op op, std::string LunRequestData::*field, char *buffer, std::int16_t *size);
    template <typename T> int AnswerValue(Op op, T LunRequestData::*field, T *out);

    mutable std::mutex m_mutex;
    LunRequestData m_data;
    ScriptBook m_script;
};

} // namespace hostsim

// The host's job-wide utility object.
//
// It answers from the world: array-info strings, the array list and the per-array
// configuration from the central server's array management (see ArrayManagement.h), the
// additional settings from the world's table of them. The job id is the object's own.
// getAssociatedArrayInfo answers only the flags 0x10000 (the cluster entry of a vserver);
// any other flags fail. getFilerConfigString refuses (2) a value that does not fit.
//
// The machine's devices and initiators (refreshBus, getDeviceList, detectHBAlist, its ESX
// forms, getDeviceNames, getMountHostList) answer from the world's machine and ESX hosts;
// OSUtilDevices.cpp states how.
//
// Copies handed over by NewSharedHandle (for SnapInfo::GetNativeOSUtil) share the job id,
// scripts and call counts of the original. Every operation may be called from several
// threads at once.
#pragma once
#include "host/KDSOHost.h"
#include "hostsim/Script.h"

#include <memory>

namespace hostsim {

class OSUtil : public KDSO::KDOSUtil {
  public:
    explicit OSUtil(KDUint64 jobId = 0);
    ~OSUtil() override;
    OSUtil(const OSUtil &) = delete;
    OSUtil &operator=(const OSUtil &) = delete;

    void SetJobId(KDUint64 jobId);
    ScriptBook &Script();
    // A new object sharing this one's state; the receiver deletes it.
    OSUtil *NewSharedHandle() const;
    // Objects of this state alive, the original included.
    int LiveHandles() const;

    // ---- KDSO::KDOSUtil
    void refreshBus(const char *hostIdentifier, const char *const *initiators,
                    const char *const *devices) override;
    std::int16_t getDeviceList(const char *hostIdentifier, const char *vendor, char separator,
                               int size, char *buffer) override;
    std::int16_t getArrayList(const char *vendor, char separator, int size, char *buffer) override;
    bool detectHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                       std::int16_t *namesSize, char *flags, std::int16_t *flagsSize,
                       std::int16_t *count) override;
    bool detectESXHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                          std::int16_t *namesSize, bool *isIscsi) override;
    bool getAdditionalSetting(int kind, const char *key, char *buffer, int size) override;
    std::int16_t getArrayInfoByName(const char *name, char *buffer, std::int16_t *size) override;
    KDUint64 getJobId() override;
    std::int16_t getArrayInfoByControlHostId(int controlHostId, char *buffer,
                                             std::int16_t *size) override;
    std::int16_t getAssociatedArrayInfo(int controlHostId, int flags, char *buffer,
                                        std::int16_t *size) override;
    int getFilerConfig(int controlHostId, int reserved, const char *name, int *value) override;
    bool detectAllESXHBAlist(const char *hostIdentifier, const char *arrayName, char *names,
                             std::int16_t *namesSize, char *flags, std::int16_t *flagsSize,
                             std::int16_t *count) override;
    int getFilerConfigString(int controlHostId, int reserved, const char *name, char *buffer,
                             int size) override;
    bool getDeviceNames(const char *hostIdentifier, const char *vendor,
                        std::vector<std::string> &names) override;
    int setFilerConfig(int controlHostId, int reserved, const char *name, int value,
                       int kind) override;
    bool getMountHostList(const char *hostIdentifier, std::vector<std::string> &addresses) override;

  private:
    struct State;
    explicit OSUtil(std::shared_ptr<State> state);
    Answer Next(Op op);

    std::shared_ptr<State> m_state;
};

// The value getAssociatedArrayInfo answers: the cluster entry of a vserver.
constexpr int kAssociatedClusterFlags = 0x10000;

} // namespace hostsim

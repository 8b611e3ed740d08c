// The provisioning phase: a new LUN (with the volume provisioning makes for it) on an array
// the machine is logged in to, mapped to the machine (its device appears after a bus
// refresh), resized, unmapped (the device goes) and deleted with its volume.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "hostsim/LunRequest.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

typedef int (*LunBatchEntryPoint)(KDSO::LUNInfo **, std::int16_t, void *);

const char *const kLunName = "lun_prov";
const char *const kVolumeName = "vol_prov";
// The request's volume flags: the volume is made by provisioning.
constexpr KDUint64 kProvisionedVolume = 32;

// Where the demo provisions: a registered array the machine's iSCSI initiator is logged in
// to, with an aggregate; none when the world has no such array.
std::optional<hostsim::LunRequestData> ProvisioningTarget(unsigned long long jobId) {
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    std::string initiator;
    for (const sim::HostInitiator &each : world.hostDevices.initiators)
        if (each.protocol == sim::InitiatorProtocol::Iscsi && initiator.empty())
            initiator = each.name;
    for (const sim::RegisteredArray &entry : world.product.arrays) {
        sim::Array *array = nullptr;
        sim::Vserver *system = sim::FindSystem(world, entry.name, &array);
        if (!system || (entry.hostFlags & 1) || !system->loggedInInitiators.count(initiator))
            continue;
        const std::string aggregate = !system->aggregates.empty()  ? system->aggregates.front()
                                      : !array->aggregates.empty() ? array->aggregates.front().name
                                                                   : std::string();
        if (aggregate.empty())
            continue;
        hostsim::LunRequestData data;
        data.jobId = jobId;
        data.arrayName = entry.name;
        data.userName = entry.userName;
        data.password = entry.password;
        data.lunName = kLunName;
        data.volumeName = kVolumeName;
        data.aggregateName = aggregate;
        data.lunSize = 10 * sim::kGiB;
        data.osType = "linux";
        data.volumeFlags = kProvisionedVolume;
        data.mapInfo = "{\"hosts\": [{\"hostname\": \"" + world.machine.hostName +
                       "\", \"hostos\": \"Red Hat Enterprise Linux 8\", \"protocol\": \"3\", "
                       "\"endpoints\": [{\"endpoint\": \"" +
                       initiator + "\"}]}]}";
        return data;
    }
    return std::nullopt;
}

// The machine's devices of the LUN after a bus refresh, joined by ", " ("none" when none).
std::string DevicesAfterRefresh(const std::string &system, const std::string &lunPath) {
    sim::Lock lock(sim::WorldMutex());
    sim::RefreshHostDevices(sim::TheWorld());
    std::string devices;
    for (const std::string &device : sim::HostDevicesOfLun(sim::TheWorld(), system, lunPath))
        devices += (devices.empty() ? "" : ", ") + device;
    return devices.empty() ? "none" : devices;
}

std::string GiB(KDUint64 bytes) {
    return std::to_string(bytes / sim::kGiB) + " GiB";
}

// A LUN request's state in words: each operation's state while it runs and once it is done.
const char *LunStateName(int state) {
    switch (state) {
    case 0:
        return "created";
    case 1:
        return "creating";
    case 2:
        return "resized";
    case 3:
        return "resizing";
    case 9:
        return "mapped";
    case 11:
        return "mapping";
    case 14:
        return "unmapped";
    case 15:
        return "unmapping";
    case 20:
        return "deleted";
    case 21:
        return "deleting";
    default:
        return "unknown";
    }
}

// Whether the state is one an operation ends in (created, resized, mapped, unmapped,
// deleted); any other means the request was not done.
bool LunStateDone(int state) {
    return state == 0 || state == 2 || state == 9 || state == 14 || state == 20;
}

// Runs one entry point over the request and adds its line to the result (the error text when
// it failed); the result code.
int Step(const PluginLibrary &plugin, const char *entryPoint, hostsim::LunRequest &request,
         PhaseResult &result) {
    LunBatchEntryPoint run = plugin.Function<LunBatchEntryPoint>(entryPoint);
    KDSO::LUNInfo *objects[] = {&request};
    result.called = true;
    const int code = run(objects, 1, nullptr);
    PhaseItem line;
    line.name = std::string(entryPoint) + " " + kLunName;
    line.state = request.Status().value_or(-1);
    line.stateName = LunStateName(line.state);
    line.undone = !LunStateDone(line.state);
    line.errorCode = request.ErrorCode();
    line.errorText = request.ErrorText();
    result.items.push_back(line);
    return code;
}

int Provision(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::optional<hostsim::LunRequestData> target = ProvisioningTarget(job.JobId());
    if (!target) {
        result.items.push_back(NoteLine("provision", "no array the machine is logged in to", -1));
        return 1;
    }
    const std::string system = target->arrayName;
    const std::string lunPath = std::string("/vol/") + kVolumeName + "/" + kLunName;
    hostsim::LunRequest created(*target);
    int code = Step(plugin, "kdso_createLUNs", created, result);
    if (code == 0)
        result.items.back().detail = "made " + created.Data().lunPath + " (" +
                                     GiB(target->lunSize) + ") in new volume " +
                                     created.Data().volumePath;
    const struct {
        const char *entryPoint;
        KDUint64 size;
    } steps[] = {{"kdso_mapLUNs", 0},
                 {"kdso_resizeLUNs", 20 * sim::kGiB},
                 {"kdso_unmapLUNs", 0},
                 {"kdso_deleteLUNs", 0}};
    for (const auto &step : steps) {
        if (code != 0)
            break;
        hostsim::LunRequestData data = *target;
        if (step.size)
            data.lunSize = step.size;
        hostsim::LunRequest request(data);
        code = Step(plugin, step.entryPoint, request, result);
        if (code != 0)
            break;
        std::string &detail = result.items.back().detail;
        const std::string entryPoint = step.entryPoint;
        if (entryPoint == "kdso_resizeLUNs")
            detail = "now " + GiB(step.size);
        else if (entryPoint == "kdso_deleteLUNs")
            detail = request.Data().volumeFlagsSet.empty() ? "LUN removed, volume kept"
                                                           : "LUN and its volume removed";
        else
            detail =
                "machine's devices after a bus refresh: " + DevicesAfterRefresh(system, lunPath);
    }
    return code;
}

const DemoPhaseRegistrar provision("provision", Provision);

} // namespace

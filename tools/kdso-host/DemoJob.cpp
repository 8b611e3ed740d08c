/*
 * Turns the machine's LUN devices and NAS sources into snapshot items, passes them in batches to
 * the plug-in's entry points and records what each call left on them. CollectSources comes first,
 * since the other methods work on the items it makes. RunBatch calls the plug-in and Report then
 * compares each item with what the phase before left. The item's address is the key for its last
 * state, its last error and whether it was snapped, so items stay allocated one by one for the
 * life of the job.
 */
#include "DemoJob.h"

#include "sim/HostDevices.h"
#include "sim/World.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

typedef int (*BatchEntryPoint)(KDSO::SnapInfo **, std::int16_t, KDSO::KDOSUtil *);

// The host's identifier string of a NAS source (values escaped the way the host writes them:
// '/' and '\\' behind a backslash).
std::string NasIdentifier(const sim::NasSource &source) {
    // Server f and share sh give {lunuuid:\\UNC-NT_f\\sh,type:unc}.
    if (source.kind == sim::NasSource::Kind::Cifs)
        return "{lunuuid:\\\\UNC-NT_" + source.server + "\\\\" + source.path + ",type:unc}";
    // The path /vol/v becomes \/vol\/v.
    std::string escaped;
    for (char c : source.path)
        escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    return "{lunuuid:" + escaped + ",type:nfs,targethostname:" + source.server + "}";
}

// When the inquiry fails, the item still goes into the job with its device name, but without
// inquiry data.
hostsim::ItemData LunDeviceItem(const std::string &device) {
    hostsim::ItemData data;
    data.sourceDevice = device;
    std::vector<std::uint8_t> inquiry;
    std::string error;
    sim::Lock lock(sim::WorldMutex());
    if (sim::StandardInquiry(sim::TheWorld(), device, inquiry, error)) {
        // Pads with zeros, or cuts, to 256 bytes, so the data has one length whatever the device
        // returned.
        inquiry.resize(256, 0);
        data.inquiry[0] = std::vector<unsigned char>(inquiry.begin(), inquiry.end());
    }
    return data;
}

} // namespace

DemoJob::DemoJob(unsigned long long jobId) : m_jobId(jobId), m_util(jobId) {}

// Call it once per job: it appends to the items, and a second call would put LUNs behind NAS
// sources.
void DemoJob::CollectSources() {
    std::vector<std::string> devices;
    std::vector<sim::NasSource> nasSources;
    {
        // The lock ends with this block because LunDeviceItem takes the same mutex below.
        sim::Lock lock(sim::WorldMutex());
        sim::RefreshHostDevices(sim::TheWorld());
        devices = sim::ListHostDevices(sim::TheWorld(), "NetApp");
        nasSources = sim::TheWorld().machine.nasSources;
    }
    for (const std::string &device : devices)
        m_items.push_back(std::make_unique<hostsim::SnapItem>(LunDeviceItem(device)));
    // LUN items come first, so this count is all Items needs to leave out the NAS sources.
    m_lunItems = m_items.size();
    for (const sim::NasSource &source : nasSources) {
        hostsim::ItemData data;
        data.sourceDevice = NasIdentifier(source);
        m_items.push_back(std::make_unique<hostsim::SnapItem>(data));
    }
    // The host's id of each snapshot request.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The first item of job 1001 gets SC_1001_7_1.
        const std::string requestId =
            "SC_" + std::to_string(m_jobId) + "_7_" + std::to_string(i + 1);
        m_items[i]->Update([&](hostsim::ItemData &data) { data.snapUUID = requestId; });
        m_items[i]->AttachOSUtil(&m_util);
    }
}

std::vector<hostsim::SnapItem *> DemoJob::Items(bool lunsOnly) const {
    std::vector<hostsim::SnapItem *> items;
    const std::size_t count = lunsOnly ? m_lunItems : m_items.size();
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(m_items[i].get());
    return items;
}

// Copies the pointers because an array of SnapItem pointers cannot be passed as an array of
// SnapInfo pointers.
std::vector<KDSO::SnapInfo *> DemoJob::HostObjects(const std::vector<hostsim::SnapItem *> &items) {
    return std::vector<KDSO::SnapInfo *>(items.begin(), items.end());
}

// The text "fake|vol|snap|/vol/vol/lun" gives four parts, the third being the snapshot's name.
// Without the metadata the list is empty; a text without a bar gives one part.
std::vector<std::string> DemoJob::Location(const hostsim::SnapItem &item) {
    const std::optional<std::string> where = item.Metadata(kSnapUuidMetadata);
    std::vector<std::string> parts;
    if (!where)
        return parts;
    std::size_t start = 0;
    for (std::size_t bar = where->find('|'); bar != std::string::npos;
         bar = where->find('|', start)) {
        parts.push_back(where->substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(where->substr(start));
    return parts;
}

// The entry point must be exported, and a batch must fit the 16-bit count: at most 32767 items.
int DemoJob::RunBatch(const PluginLibrary &plugin, const char *entryPoint,
                      const std::vector<hostsim::SnapItem *> &items, PhaseResult &result) {
    if (items.empty()) {
        result.items.clear();
        return 0; // the host does not call with an empty batch
    }
    BatchEntryPoint batch = plugin.Function<BatchEntryPoint>(entryPoint);
    std::vector<KDSO::SnapInfo *> objects = HostObjects(items);
    result.called = true;
    const int code = batch(objects.data(), static_cast<std::int16_t>(objects.size()), &m_util);
    Report(items, result);
    return code;
}

// Replaces result.items, so lines from other sources have to be added after it.
void DemoJob::Report(const std::vector<hostsim::SnapItem *> &items, PhaseResult &result) {
    result.items.clear();
    for (const hostsim::SnapItem *item : items) {
        const hostsim::ItemData data = item->Data();
        PhaseItem line;
        line.name = data.sourceDevice;
        line.state = data.status;
        line.errorCode = data.errorCode;
        line.errorText = data.errorText;
        const auto before = m_states.find(item);
        // An item seen for the first time counts as set here; a phase that sets the same state
        // again does not.
        line.stateSetHere = before == m_states.end() || before->second != data.status;
        m_states[item] = data.status;
        // The mark keeps the phase that first left this code and text. If prepare leaves code 7
        // and backup sets none, backup's line says the 7 was left from prepare.
        ErrorMark &mark = m_errors[item];
        if (mark.code == data.errorCode && mark.text == data.errorText)
            line.leftFrom = mark.phase; // not set again by this phase
        else
            mark = ErrorMark{data.errorCode, data.errorText, result.phase};
        result.items.push_back(line);
    }
}

std::vector<hostsim::SnapItem *> DemoJob::Chosen(const std::vector<hostsim::SnapItem *> &items,
                                                 bool snapped) const {
    std::vector<hostsim::SnapItem *> chosen;
    for (hostsim::SnapItem *item : items)
        if ((m_snapped.count(item) != 0) == snapped)
            chosen.push_back(item);
    return chosen;
}

std::vector<hostsim::SnapItem *>
DemoJob::WithSnapshot(const std::vector<hostsim::SnapItem *> &items) const {
    return Chosen(items, true);
}

std::vector<hostsim::SnapItem *>
DemoJob::WithoutSnapshot(const std::vector<hostsim::SnapItem *> &items) const {
    return Chosen(items, false);
}

void DemoJob::ReportUnsnapped(PhaseResult &result) {
    ReportNotAsked(WithoutSnapshot(Items(false)), kNoSnapshot, result);
}

// Appends its lines, so it belongs after RunBatch, which clears the list.
void DemoJob::ReportNotAsked(const std::vector<hostsim::SnapItem *> &items, const std::string &why,
                             PhaseResult &result) {
    // Report clears the list it fills, hence a separate result; it needs the phase for the error
    // marks.
    PhaseResult lines;
    lines.phase = result.phase;
    Report(items, lines);
    for (PhaseItem &line : lines.items) {
        line.detail = "not asked: " + why;
        result.items.push_back(line);
    }
}

// Each name is listed once, in item order, though several items may share a snapshot.
std::vector<std::string> DemoJob::SnapshotNames() const {
    std::vector<std::string> names;
    for (const auto &item : m_items) {
        if (!m_snapped.count(item.get()))
            continue;
        const std::vector<std::string> where = Location(*item);
        // Skips items whose location has no third part or an empty one.
        if (where.size() >= 3 && !where[2].empty() &&
            std::find(names.begin(), names.end(), where[2]) == names.end())
            names.push_back(where[2]);
    }
    return names;
}

/*
 * Builds the simulated arrays and host that the preparation tests run against, and offers helpers
 * to run a job there and read back what it did. BuildPrepareWorld comes first, since it resets the
 * one global world that the other helpers look into. A test then names its devices through
 * DeviceOf or the identifier builders, adds them to a Job and calls Prepare or Unprepare.
 * Afterwards it examines the items' metadata writes, reports and logs, or a volume's options.
 */
#include "prepare_test_world.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "snapshot/backup/PrepareDevices.h"

#include <algorithm>

namespace preparetest {

const char *const kInitiator = "iqn.1994-05.com.redhat:client1";

namespace {

// Acts on the volume the builder added last, so the call must directly follow the chain that ends
// in the intended volume.
void SetOption(sim::Builder &builder, const std::string &option, const std::string &value) {
    sim::Lock lock(sim::WorldMutex());
    builder.CurrentVolume().options[option] = value;
}

} // namespace

void BuildPrepareWorld() {
    sim::ResetWorld();
    sim::Builder builder;
    builder.Cluster("cluster1")
        .Address("10.0.0.1")
        .Login("admin", "Cluster-Pass-1")
        .Version(9, 8)
        .Node("node1")
        .Register(11)
        .Vserver("svm1")
        .Login("vsadmin", "Vserver-Pass-2")
        .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
        .Lif("svm1-cifs", "10.0.1.2", sim::Role::Cifs)
        .Lif("svm1-iscsi", "10.0.1.5", sim::Role::Iscsi)
        .Register(12)
        .Igroup("ig1", "iscsi", "linux", {kInitiator})
        .Volume("volA")
        .Lun("lun1")
        .Map("ig1", 0)
        .Lun("lun3")
        .Map("ig1", 1)
        .Volume("volB")
        .Lun("lun2")
        .Map("ig1", 2)
        .Volume("volN")
        .Junction("/volN")
        .ExportPolicy("pol1", "10.0.0.0/24");
    // Lands on volN, the current volume here; placed after the next statement it would set volC's
    // option instead.
    SetOption(builder, "no_i2p", "on");
    builder.Volume("volC").Junction("/volC").Share("share1", "/volC/dir");
    // Unlike svm1, this vserver gets neither a login nor a registration of its own.
    builder.Vserver("svm2")
        .Lif("svm2-data", "10.0.3.1", sim::Role::Nfs)
        .Igroup("ig2", "iscsi", "linux", {kInitiator})
        .Volume("vol2")
        .Lun("lun5")
        .Map("ig2", 0);
    builder.Filer("filer7")
        .Address("10.0.2.1")
        .Login("root", "Filer-Pass-3")
        .Register(13)
        .Igroup("ig7", "iscsi", "linux", {kInitiator})
        .Volume("vol7")
        .Lun("lun7")
        .Map("ig7", 0)
        .Volume("vol9")
        .Export("/vol/vol9/exp", {"adminhost"})
        .Share("share7", "/vol/vol9/cifs");
    SetOption(builder, "no_i2p", "on");
    sim::World &world = sim::TheWorld();
    sim::AddHostInitiator(world, kInitiator, sim::InitiatorProtocol::Iscsi);
    // Comes last so that the device list is drawn from the finished arrays and mappings and the
    // host's initiator.
    sim::RefreshHostDevices(world);
}

// Gives the first name when the LUN has several devices, and an empty string when the host has
// none for it.
std::string DeviceOf(const std::string &system, const std::string &lunPath) {
    const std::vector<std::string> names = sim::HostDevicesOfLun(sim::TheWorld(), system, lunPath);
    return names.empty() ? std::string() : names.front();
}

// Adds to the world as it stands, without a reset, so BuildPrepareWorld must have run: ig1 is made
// there. LUN number 9 stays clear of 0 to 2, which ig1 already uses.
std::string AddProductCloneVolumeLun() {
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .Volume("data_KDclone1")
        .Lun("lunk")
        .Map("ig1", 9);
    sim::RefreshHostDevices(sim::TheWorld());
    return DeviceOf("svm1", "/vol/data_KDclone1/lunk");
}

// Slashes in the path are escaped, so "/vol/vol9/exp" on filer7 gives
// {lunuuid:\/vol\/vol9\/exp,type:nfs,targethostname:filer7}. Nothing else is escaped: a comma or
// brace in the path would go in as it is.
std::string NfsIdentifier(const std::string &exportPath, const std::string &server) {
    std::string escaped;
    for (char c : exportPath)
        escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    return "{lunuuid:" + escaped + ",type:nfs,targethostname:" + server + "}";
}

// Each pair of backslashes in the source is one in the text, so svm1-cifs and share1 give
// {lunuuid:\\UNC-NT_svm1-cifs\\share1,type:unc}, with two backslashes in both places.
std::string UncIdentifier(const std::string &server, const std::string &share) {
    return "{lunuuid:\\\\UNC-NT_" + server + "\\\\" + share + ",type:unc}";
}

std::string NativeIdentifier(const std::string &filer, const std::string &volume,
                             const std::string &path) {
    return "{type:native_netapp,filer:" + filer + ",volume:" + volume + ",path:" + path + "}";
}

// Returns the item's index in the job. Items are held by pointer, so their addresses stay valid as
// more are added.
std::size_t Job::Add(const std::string &sourceDevice, const std::string &snapUUID,
                     std::uint32_t optionBits) {
    hostsim::ItemData data;
    data.sourceDevice = sourceDevice;
    data.snapUUID = snapUUID;
    data.optionBits = optionBits;
    items_.push_back(std::make_unique<hostsim::SnapItem>(data));
    return items_.size() - 1;
}

// The array belongs to the job and is rebuilt on each call. An array fetched earlier lacks items
// added since, and must not be used after the next call.
KDSO::SnapInfo **Job::Items() {
    pointers_.clear();
    for (const auto &item : items_)
        pointers_.push_back(item.get());
    return pointers_.data();
}

int Job::Prepare() {
    return kdso_prepareDevices(Items(), Count(), &util);
}

int Job::Unprepare() {
    return kdso_unprepareDevices(Items(), Count(), &util);
}

// Keeps the order of the writes and shows a clearing as "<cleared>", so that a test can tell it
// from an empty text being written.
std::vector<std::string> Writes(const hostsim::SnapItem &item, int type) {
    std::vector<std::string> texts;
    for (const hostsim::MetadataWrite &write : item.Data().metadataWrites)
        if (write.type == type)
            texts.push_back(write.cleared ? std::string("<cleared>") : write.text);
    return texts;
}

// An empty result means either no write of this type or a first write of empty text; use Writes to
// tell them apart.
std::string FirstWrite(const hostsim::SnapItem &item, int type) {
    const std::vector<std::string> texts = Writes(item, type);
    return texts.empty() ? std::string() : texts.front();
}

std::vector<std::string> Reports(const hostsim::SnapItem &item) {
    return kdtest::TextsOf(item.Reports());
}

std::vector<std::string> LogTexts(const hostsim::SnapItem &item) {
    return kdtest::TextsOf(item.Logs());
}

// Matches a whole report text, not a part of one.
bool Reported(const hostsim::SnapItem &item, const std::string &text) {
    const std::vector<std::string> texts = Reports(item);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool Logged(const hostsim::SnapItem &item, const std::string &text) {
    const std::vector<std::string> texts = LogTexts(item);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// An unknown system, an unknown volume and an unset option all give an empty string. The lock is
// held to the end because found points into the shared world.
std::string VolumeOption(const std::string &system, const std::string &volume,
                         const std::string &option) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    const sim::Volume *found = unit ? sim::FindVolume(*unit, volume) : nullptr;
    if (!found)
        return std::string();
    const auto it = found->options.find(option);
    return it == found->options.end() ? std::string() : it->second;
}

} // namespace preparetest

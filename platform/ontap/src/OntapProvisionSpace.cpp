// Provisioning helpers: LUNs by path and the space of volumes and aggregates.
#include "OntapProvision.h"

#include "sim/Find.h"

namespace ontap_detail {

// Resolves a LUN path within the call's scope and works out the free space of volumes and
// aggregates. StartOnLun starts the call before searching and fails it when FindLunInScope comes
// back empty, so its callers only test found.lun. Free space is computed from the world's sizes on
// each request.
FoundLun FindLunInScope(const OntapCall &call, const std::string &path) {
    for (sim::Vserver *vserver : call.Scope()) {
        sim::Volume *volume = sim::FindVolume(*vserver, sim::VolumeOfLunPath(path));
        if (!volume)
            continue;
        if (sim::Lun *lun = sim::FindLun(*vserver, path))
            return FoundLun{vserver, volume, lun};
    }
    return FoundLun();
}

FoundLun StartOnLun(OntapCall &call, const std::string &path) {
    if (!call.Start())
        return FoundLun();
    const FoundLun found = FindLunInScope(call, path);
    if (!found.lun)
        call.Fail(MO_ERR_NOT_FOUND, "LUN [" + path + "] does not exist");
    return found;
}

std::uint64_t VolumeFreeBytes(const sim::Volume &volume) {
    std::uint64_t used = 0;
    for (const sim::Lun &lun : volume.luns)
        used += lun.sizeBytes;
    // The comparison comes first because unsigned subtraction would wrap: size 100 with LUNs of
    // 120 gives 0, with LUNs of 70 gives 30.
    return used >= volume.sizeBytes ? 0 : volume.sizeBytes - used;
}

std::uint64_t AggregateFreeBytes(const sim::Array &array, const sim::Aggregate &aggregate) {
    // Volumes count at full size, however little their LUNs take: total 1000, used 100 and volumes
    // of 300 and 200 leave 400.
    std::uint64_t used = aggregate.usedBytes;
    for (const sim::Vserver &vserver : array.vservers)
        for (const sim::Volume &volume : vserver.volumes)
            if (volume.aggregate == aggregate.name)
                used += volume.sizeBytes;
    return used >= aggregate.totalBytes ? 0 : aggregate.totalBytes - used;
}

} // namespace ontap_detail

// Helpers of the provisioning operations: LUNs found by path among the vservers a call sees,
// and the space rules of space-reserved LUNs.
#pragma once
#include "OntapCall.h"

#include <cstdint>
#include <string>

namespace ontap_detail {

struct FoundLun {
    sim::Vserver *vserver = nullptr;
    sim::Volume *volume = nullptr;
    sim::Lun *lun = nullptr;
};

// The LUN at path on the vservers the call sees; every pointer null when there is none.
FoundLun FindLunInScope(const OntapCall &call, const std::string &path);

// Starts the call and finds the LUN; fails the call with 16 when there is no LUN at path.
FoundLun StartOnLun(OntapCall &call, const std::string &path);

// The volume's size less the sizes of its LUNs (0 when they fill it).
std::uint64_t VolumeFreeBytes(const sim::Volume &volume);

// The aggregate's size less its used bytes and the sizes of the volumes on it.
std::uint64_t AggregateFreeBytes(const sim::Array &array, const sim::Aggregate &aggregate);

} // namespace ontap_detail

// The record by which the library lists one volume (VolumeInfo_t): name, aggregate, sizes,
// used percentage, state (1 online, 2 offline, 3 restricted, 7 a data-protection volume that
// is online), UUID, junction path, vserver, snapshot count and snapshot reserve.
#pragma once
#include "host/OntapRecords.h"
#include "sim/World.h"

namespace ontap_detail {

VolumeInfo_t DescribeVolume(const sim::Volume &volume, const sim::Vserver &vserver);

} // namespace ontap_detail

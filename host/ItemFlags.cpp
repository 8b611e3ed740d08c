/*
 * Reads a 64-bit flag value from an item and tests it against a mask.
 */
#include "host/ItemFlags.h"

#include "host/HostVocabulary.h"

namespace {

bool AllBitsSet(KDSO::SnapInfo *item, int valueId, KDUint64 mask) {
    KDUint64 value = 0;
    if (item)
        item->GetValue64(valueId, &value);
    // For mask 6, a value of 7 passes but 4 fails, as 4 & 6 is 4.
    return (value & mask) == mask;
}

} // namespace

bool IsSnapActionFlagSet(KDSO::SnapInfo *item, KDUint64 mask) {
    return AllBitsSet(item, KDSO::GET_SNAP_ACTION_FLAGS, mask);
}

bool IsVolumeFlagSet(KDSO::SnapInfo *item, KDUint64 mask) {
    return AllBitsSet(item, KDSO::GET_VALUE_VOLUME_FLAGS, mask);
}

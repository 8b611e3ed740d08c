// A plug-in that answers the way a faulty one may, for the run command's tests: it exports
// only a few entry points and sets states and codes by a fixed plan, so that what kdso-host
// prints about them can be checked.
//   prepare:   every item prepared, with notice 7 (a code an earlier phase leaves behind);
//   backup:    the first item snapped, every other snap failed with no code of its own;
//   unmount:   exported, never called (nothing is mounted: the mount is not exported);
//   reconcile: code 9 on every item, its state left as it is (the snapshot was not checked);
//   provision: the created LUN left "creating", with no code.
#include "host/HostVocabulary.h"
#include "host/KDSOHost.h"

#include <cstdint>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int kdso_prepareDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *) {
    for (std::int16_t i = 0; i < count; ++i) {
        items[i]->SetStatus(KDSO::SNAP_STATUS_PREPARED);
        items[i]->SetErrorCode(7, "a notice of the preparation");
    }
    return 0;
}

FAKE_EXPORT int kdso_snapDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *) {
    for (std::int16_t i = 0; i < count; ++i) {
        if (i == 0) {
            items[i]->SetSnapMetadata(6, "fake|vol|snap|/vol/vol/lun");
            items[i]->SetStatus(KDSO::SNAP_STATUS_SNAPPED);
        } else {
            items[i]->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
        }
    }
    return count > 1 ? 1 : 0;
}

FAKE_EXPORT int kdso_unmapSnaps(KDSO::SnapInfo **, std::int16_t, KDSO::KDOSUtil *) {
    return 1; // never called: a call would show as a failed phase
}

FAKE_EXPORT int kdso_reconcileSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *) {
    for (std::int16_t i = 0; i < count; ++i)
        items[i]->SetErrorCode(9, "the array did not answer");
    return 1;
}

FAKE_EXPORT int kdso_createLUNs(KDSO::LUNInfo **items, std::int16_t count, void *) {
    for (std::int16_t i = 0; i < count; ++i)
        items[i]->SetStatus(1); // creating
    return 1;
}

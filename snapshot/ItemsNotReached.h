// The items of the host's list a batch call never reached once the failure of one item ended
// its loop: each is told where the call stopped, naming items by their place in the host's own
// list (null entries counted), as the host numbers them.
#pragma once
#include "host/KDSOHost.h"

#include <string>

// "item [n]" for the entry at hostIndex of the host's list, counting from 1.
std::string HostItemNumber(int hostIndex);

// What each item not reached is given: its code and text and, unless status is -1, a state.
// The text goes to the item's log at level 2 under tag, or to the item's report when tag is
// null.
struct NotReachedReason {
    const char *tag;
    int code;
    std::string text;
    int status = -1;
    // An item already at this state (-1: none) is left as it is, reason and all.
    int keep = -1;
};

// Gives every non-null item after stoppedAt (an index of the host's list) the reason.
void ReportItemsNotReached(KDSO::SnapInfo *const *items, int count, int stoppedAt,
                           const NotReachedReason &reason);

/*
 * Passes one failure on to the items a stopped batch left untouched.
 */
#include "snapshot/ItemsNotReached.h"

std::string HostItemNumber(int hostIndex) {
    return "item [" + std::to_string(hostIndex + 1) + "]";
}

void ReportItemsNotReached(KDSO::SnapInfo *const *items, int count, int stoppedAt,
                           const NotReachedReason &reason) {
    // With stoppedAt 1 and count 4, entries 2 and 3 are told; -1 would cover the whole list.
    for (int i = stoppedAt + 1; items && i < count; ++i) {
        KDSO::SnapInfo *item = items[i];
        // The keep test must come before SetStatus overwrites the state.
        if (!item || (reason.keep != -1 && item->GetStatus() == reason.keep))
            continue;
        if (reason.status != -1)
            item->SetStatus(reason.status);
        if (reason.tag)
            item->LogMessage(2, reason.tag, "%s", reason.text.c_str());
        else
            item->ReportMessage(2, reason.text.c_str());
        item->SetErrorCode(reason.code, reason.text.c_str());
    }
}

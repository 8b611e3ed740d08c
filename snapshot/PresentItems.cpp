/*
 * Filters the host's array by copying its non-null pointers; the items themselves are not copied.
 */
#include "snapshot/PresentItems.h"

std::vector<KDSO::SnapInfo *> PresentItems(KDSO::SnapInfo **items, std::int16_t count) {
    std::vector<KDSO::SnapInfo *> present;
    for (std::int16_t i = 0; items && i < count; ++i)
        if (items[i])
            present.push_back(items[i]);
    return present;
}

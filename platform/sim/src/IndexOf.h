// Position of the first item that matches, or -1 (shared by the builder's files).
#pragma once
#include <algorithm>
#include <vector>

namespace sim {

template <typename T, typename Matches> int IndexOf(const std::vector<T> &items, Matches matches) {
    auto it = std::find_if(items.begin(), items.end(), matches);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

} // namespace sim

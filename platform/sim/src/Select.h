// Choosing an item of a list by name, making it when it is missing (the builder's files).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

namespace sim {

// Position of the first item that matches, or -1.
template <typename T, typename Matches> int IndexOf(const std::vector<T> &items, Matches matches) {
    auto it = std::find_if(items.begin(), items.end(), matches);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Position of the first item that matches, after appending make() when none does.
template <typename T, typename Matches, typename Make>
int SelectOrAdd(std::vector<T> &items, Matches matches, Make make) {
    const int index = IndexOf(items, matches);
    if (index >= 0)
        return index;
    items.push_back(make());
    return static_cast<int>(items.size()) - 1;
}

// Matches an item whose name is exactly name.
inline auto Named(const std::string &name) {
    return [&name](const auto &item) { return item.name == name; };
}

} // namespace sim

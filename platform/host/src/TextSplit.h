// Splitting the host's joined name lists.
#pragma once
#include <string>
#include <vector>

namespace hostsim {
namespace detail {

// The pieces of text between separators, in order; empty pieces are skipped.
inline std::vector<std::string> SplitNonEmpty(const std::string &text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace detail
} // namespace hostsim

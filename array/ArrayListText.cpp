/*
 * Cuts a separated list into names, keeping their order.
 */
#include "array/ArrayListText.h"

std::vector<std::string> SplitArrayList(const std::string &list, char separator) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    // For "a||b" begin goes 0, 2, 3, then 5, which ends the loop.
    while (begin <= list.size()) {
        std::size_t end = list.find(separator, begin);
        if (end == std::string::npos)
            end = list.size();
        if (end > begin)
            names.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return names;
}

// Readers of what the plug-in logged, for every test area: the captured kdlog lines, and any
// list of lines with a text (an item's log or report lines).
#pragma once
#include <string>
#include <vector>

namespace kdtest {

// Texts of the lines, in order.
template <typename Lines> std::vector<std::string> TextsOf(const Lines &lines) {
    std::vector<std::string> texts;
    for (const auto &line : lines)
        texts.push_back(line.text);
    return texts;
}

// Lines whose text equals text.
template <typename Lines> int CountEqual(const Lines &lines, const std::string &text) {
    int count = 0;
    for (const auto &line : lines)
        count += line.text == text ? 1 : 0;
    return count;
}

// Lines whose text contains part.
template <typename Lines> int CountContaining(const Lines &lines, const std::string &part) {
    int count = 0;
    for (const auto &line : lines)
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// Texts of the captured log lines (any tag), in order.
std::vector<std::string> LoggedTexts();
// Captured log lines (any tag) whose text equals text.
int CountLogged(const std::string &text);
// Captured log lines (any tag) whose text contains part.
int CountLoggedContaining(const std::string &part);

} // namespace kdtest

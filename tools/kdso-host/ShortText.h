// A short, printable piece of a text that may be long or odd (a world file's names, a file's
// contents): at most `shown` bytes, control characters as '?', "..." after a cut.
#pragma once
#include <string>

std::string ShortText(const std::string &text, std::size_t shown);

// How much of a world file's text a message shows.
constexpr std::size_t kShownInMessage = 24;

// A world file's text as a message quotes it: "[" and its short piece (kShownInMessage) "]".
std::string Quoted(const std::string &text);

// Joining and splitting sets of names (lists of host names, user names and the like).
#pragma once
#include <set>
#include <string>

// The members of the set in the set's order, joined with separator ("" for an empty set).
std::string StringizeSet(const std::set<std::string> &members, char separator = ',');

// Splits text at separator into members (added to what members holds). Empty pieces are
// skipped, so an empty text adds nothing.
void ParseStrings(const std::string &text, std::set<std::string> &members, char separator = ',');

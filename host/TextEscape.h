// The backslash escaping of values embedded in identifier and array-info strings.
//
// formatString writes backspace, tab, line feed, form feed and carriage return as \b \t \n
// \f \r and puts a backslash before '"', '/' and '\'; every other byte is copied.
// deformatString undoes it: \b \f \n \r \t give the control characters, a backslash before
// any other character gives that character, and a backslash at the very end is dropped.
// deformatString(formatString(x)) == x for every byte string x.
#pragma once
#include <string>

std::string formatString(const std::string &text);
std::string deformatString(const std::string &text);

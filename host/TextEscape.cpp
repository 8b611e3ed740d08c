#include "host/TextEscape.h"

namespace {

// The letter that stands for a control character, or 0.
char EscapeLetter(char c) {
    switch (c) {
    case '\b':
        return 'b';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\f':
        return 'f';
    case '\r':
        return 'r';
    default:
        return 0;
    }
}

// The character an escape letter stands for (the letter itself when it is none of them).
char Unescaped(char letter) {
    switch (letter) {
    case 'b':
        return '\b';
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'f':
        return '\f';
    case 'r':
        return '\r';
    default:
        return letter;
    }
}

} // namespace

std::string formatString(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char letter = EscapeLetter(c)) {
            out += '\\';
            out += letter;
        } else {
            if (c == '"' || c == '/' || c == '\\')
                out += '\\';
            out += c;
        }
    }
    return out;
}

std::string deformatString(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            out += Unescaped(text[++i]);
        }
    }
    return out;
}

/*
 * Cuts texts by bytes for messages: bytes from 0x80 up pass unchanged, and a text of exactly the
 * shown length gets no dots.
 */
#include "ShortText.h"

std::string ShortText(const std::string &text, std::size_t shown) {
    std::string piece;
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        piece += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    return text.size() > shown ? piece + "..." : piece;
}

std::string Quoted(const std::string &text) {
    return "[" + ShortText(text, kShownInMessage) + "]";
}

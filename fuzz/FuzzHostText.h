// A fuzz input read as the text the host hands over: the host's texts are NUL-terminated, so
// whatever follows a NUL is not part of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string HostText(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    return bytes.c_str();
}

/*
 * Allocates, clears and reads a zero-filled heap buffer whose size variable the host may change
 * while the capacity keeps the true length.
 */
#include "host/HostBuffer.h"

#include <cstring>
#include <new>

bool HostBuffer::Allocate(std::int16_t size) {
    Reset();
    if (size <= 0)
        return false;
    m_data.reset(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!m_data)
        return false;
    std::memset(m_data.get(), 0, static_cast<std::size_t>(size));
    m_size = size;
    m_capacity = size;
    return true;
}

void HostBuffer::Reset() {
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
}

std::string HostBuffer::Text() const {
    if (!m_data)
        return std::string();
    // Bounded by the capacity, not by m_size, which the host may have overwritten; without a NUL
    // in that range all capacity bytes are the text.
    const std::size_t capacity = static_cast<std::size_t>(m_capacity);
    const void *end = std::memchr(m_data.get(), '\0', capacity);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char *>(end) - m_data.get()) : capacity;
    return std::string(m_data.get(), length);
}

// The buffer that host string getters fill, with the signed 16-bit size variable they are
// handed. It owns its heap memory and frees it when reset, reallocated or destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class HostBuffer {
  public:
    // The size every entry point and reader starts with.
    static constexpr std::int16_t kWorkSize = 4096;

    HostBuffer() = default;
    HostBuffer(const HostBuffer &) = delete;
    HostBuffer &operator=(const HostBuffer &) = delete;

    // Replaces the buffer by a zero-filled one of size bytes. On failure (or a size of 0 or
    // less) the buffer is absent and the size 0.
    bool Allocate(std::int16_t size = kWorkSize);
    void Reset();

    bool Present() const { return m_data != nullptr; }
    char *Data() { return m_data.get(); }
    // The size variable handed to the getters; the host may write it.
    std::int16_t &Size() { return m_size; }
    std::int16_t Size() const { return m_size; }
    // Bytes actually allocated.
    std::int16_t Capacity() const { return m_capacity; }
    // The NUL-terminated text in the buffer (empty when absent), never read past the end.
    std::string Text() const;

  private:
    std::unique_ptr<char[]> m_data;
    std::int16_t m_size = 0;
    std::int16_t m_capacity = 0;
};

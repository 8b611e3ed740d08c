// The maker's small string and buffer holders.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

class CUxString {
  public:
    CUxString() = default;
    CUxString(const char *text) : m_text(text ? text : "") {}
    CUxString(const std::string &text) : m_text(text) {}
    const char *c_str() const { return m_text.empty() ? "" : m_text.c_str(); }
    std::size_t length() const { return m_text.size(); }
    bool operator!=(const char *other) const { return Safe_strcmp(c_str(), other) != 0; }
    bool operator==(const char *other) const { return Safe_strcmp(c_str(), other) == 0; }
    // strcmp that treats a null text as the empty text.
    static int Safe_strcmp(const char *a, const char *b);

  private:
    std::string m_text;
};

// Owns a heap buffer of T; Ptr_const is absent while the size is 0.
template <typename T> class CAutoMemory {
  public:
    CAutoMemory() = default;
    explicit CAutoMemory(std::size_t count) { Allocate(count); }
    bool Allocate(std::size_t count) {
        m_data.reset(count ? new (std::nothrow) T[count]() : nullptr);
        m_size = m_data ? count : 0;
        return m_size != 0 || count == 0;
    }
    void Reset() {
        m_data.reset();
        m_size = 0;
    }
    T *Ptr() { return m_size ? m_data.get() : nullptr; }
    const T *Ptr_const() const { return m_size ? m_data.get() : nullptr; }
    std::size_t Size() const { return m_size; }

  private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_size = 0;
};

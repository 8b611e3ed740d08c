// The one exception of the maker's libraries (thrown by the device tree).
#pragma once
#include <string>

class KdException {
  public:
    explicit KdException(std::string message) : m_message(std::move(message)) {}
    const std::string &getMessage() const { return m_message; }

  private:
    std::string m_message;
};

// The host error value and its code location.
//
// A CUxError is a signed code plus details (text and origin) shared between copies. A new
// value is a success: code 0 and no details. Only negative codes are errors.
#pragma once
#include <boost/shared_ptr.hpp>
#include <string>

struct FXCodeLocation {
    FXCodeLocation(const char *file, const char *function, int line)
        : m_file(file ? file : ""), m_function(function ? function : ""), m_line(line) {}
    std::string m_file;
    std::string m_function;
    int m_line;
};

#define FXCODELOCATION FXCodeLocation(__FILE__, __func__, __LINE__)

class CUxError {
  public:
    CUxError() = default;
    CUxError(int code, const FXCodeLocation &where, const std::string &text);

    static CUxError Success() { return CUxError(); }
    bool IsError() const { return m_code < 0; }
    int Code() const { return m_code; }
    // The details' text; empty for a value without details.
    std::string AsString() const;
    // The origin of the value; null for a value without details.
    const FXCodeLocation *Location() const;

  private:
    struct Details {
        Details(const FXCodeLocation &w, const std::string &t) : where(w), text(t) {}
        FXCodeLocation where;
        std::string text;
    };
    int m_code = 0;
    boost::shared_ptr<Details> m_details;
};

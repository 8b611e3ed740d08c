/*
 * Error values pair a code with an origin and text held in a separate details block; a value
 * without that block reads as empty text and a null location.
 */
#include "kd/CUxError.h"
#include "kd/FXErrorUtil.h"

#include "Format.h"

#include <boost/make_shared.hpp>

CUxError::CUxError(int code, const FXCodeLocation &where, const std::string &text)
    : m_code(code), m_details(boost::make_shared<Details>(where, text)) {}

std::string CUxError::AsString() const {
    return m_details ? m_details->text : std::string();
}

// The pointer must not outlive the details.
const FXCodeLocation *CUxError::Location() const {
    return m_details ? &m_details->where : nullptr;
}

CUxError FXErrorUtil::ErrorKDResult(int code, const FXCodeLocation &where, const char *format,
                                    ...) {
    va_list args;
    va_start(args, format);
    std::string text = kd::VFormat(format, args);
    va_end(args);
    return CUxError(code, where, text);
}

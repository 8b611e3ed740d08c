/*
 * Reads one number from a StreamSource's stream with the standard library's num_get, and hands it
 * to the caller only when the extraction succeeds.
 */
#include <istream>
#include <iterator>
#include <locale>

#include "source.h"

namespace kdjson::detail {

bool StreamSource::extract_number(Number &out) {
    skip_ws();
    std::istream::sentry ok(in_, true);
    if (!ok)
        return false;
    // The classic locale's extraction, whatever the stream's own locale.
    std::ios format(nullptr);
    format.imbue(std::locale::classic());
    std::ios_base::iostate err = std::ios_base::goodbit;
    Number v = 0;
    std::use_facet<std::num_get<char>>(std::locale::classic())
        .get(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>(), format, err, v);
    // A number that runs up to the end of input leaves eofbit set here, yet counts as read.
    in_.setstate(err);
    if (err & std::ios_base::failbit)
        return false;
    out = v;
    return true;
}

} // namespace kdjson::detail

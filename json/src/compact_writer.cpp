// The compact writer: one line on a caller's stream; numbers with the stream's own
// settings, an invalid value as nothing at all.
#include <cstring>
#include <locale>
#include <ostream>

#include "escape.h"
#include "numbers.h"
#include "json/kdjson_writer.h"

namespace kdjson {
namespace {

// Gathers text in one buffer and passes it on in large writes. Nothing flushes on destruction, so
// finish() must follow the last piece. Whatever goes to the stream directly must be preceded by
// flush(), or it would overtake text still buffered.
class CompactWriter {
  public:
    explicit CompactWriter(std::ostream &output) : output_(output) {
        // When the stream writes numbers as printf "%.<precision>Lg" in the C locale
        // would, they are formatted here; otherwise through the stream itself.
        const std::ios_base::fmtflags altering = std::ios_base::floatfield |
                                                 std::ios_base::showpos | std::ios_base::showpoint |
                                                 std::ios_base::uppercase;
        precision_ = static_cast<int>(output.precision());
        // Decided once per writer. With a field width pending, the numbers go through the stream,
        // so that the stream applies the width; they keep doing so even after string() clears it.
        own_numbers_ = output.width() == 0 && (output.flags() & altering) == 0 &&
                       precision_ <= detail::max_fast_precision &&
                       output.getloc() == std::locale::classic();
    }

    // Nested arrays and objects come back here through array() and object(), so recursion is as
    // deep as the document, but all levels share the one buffer.
    void value(const Value &v) {
        if (v.is<Number>())
            number(v.get<Number>());
        else if (v.is<String>())
            string(v.get<String>());
        else if (v.is<Boolean>())
            v.get<Boolean>() ? put("true") : put("false");
        else if (v.is<Null>())
            put("null");
        else if (v.is<Array>())
            array(v.get<Array>());
        else if (v.is<Object>())
            object(v.get<Object>());
        // an invalid or empty value writes nothing
    }

    void array(const Array &a) {
        put('[');
        bool first = true;
        for (const Value &element : a.values()) {
            if (!first)
                put(", ");
            first = false;
            value(element);
        }
        put(']');
    }

    void object(const Object &o) {
        put('{');
        bool first = true;
        for (const auto &member : o.kv_map()) {
            if (!first)
                put(", ");
            first = false;
            string(member.first);
            put(": ");
            value(member.second);
        }
        put('}');
    }

    void string(const String &text) {
        put('"');
        const bool unicode =
            detail::escape_runs(text, detail::next_json_escape, detail::json_escape,
                                [this](const char *run, std::size_t length) { put(run, length); });
        put('"');
        if (unicode) {
            // A \u escape sets the stream back to decimal and to no field width.
            output_.setf(std::ios_base::dec, std::ios_base::basefield);
            // Only numbers written later through the stream can notice this; buffered text goes
            // out through write(), which ignores formatting state.
            output_.width(0);
        }
    }

    void finish() { flush(); }

  private:
    void number(Number x) {
        if (own_numbers_) {
            // format_number writes straight into the buffer and may use up to max_number_length
            // bytes, so that much must be free beforehand.
            if (capacity - used_ < detail::max_number_length)
                flush();
            used_ = static_cast<std::size_t>(detail::format_number(buffer_ + used_, x, precision_) -
                                             buffer_);
        } else {
            flush();
            output_ << x;
        }
    }

    void put(char c) {
        if (used_ == capacity)
            flush();
        buffer_[used_++] = c;
    }

    void put(const char *text, std::size_t length) {
        // With 16000 of the 16384 bytes used, a run of 500 does not fit in the remaining 384: the
        // buffer is flushed and the run starts at its beginning. A run longer than the whole
        // buffer is written directly, after the flush that keeps the order.
        if (length > capacity - used_) {
            flush();
            if (length > capacity) {
                output_.write(text, static_cast<std::streamsize>(length));
                return;
            }
        }
        std::memcpy(buffer_ + used_, text, length);
        used_ += length;
    }

    // N counts the terminating zero, which must not be written: put("null") has N = 5 and sends 4
    // bytes.
    template <std::size_t N> void put(const char (&literal)[N]) { put(literal, N - 1); }

    void flush() {
        if (used_ != 0)
            output_.write(buffer_, static_cast<std::streamsize>(used_));
        used_ = 0;
    }

    static constexpr std::size_t capacity = 16 * 1024;
    std::ostream &output_;
    // Left uninitialised; only the first used_ bytes mean anything. It lies inside the writer, so
    // each local writer takes over 16 KB of stack.
    char buffer_[capacity];
    std::size_t used_ = 0;
    int precision_ = 6;
    bool own_numbers_ = false;
};

} // namespace

std::ostream &operator<<(std::ostream &output, const Value &value) {
    CompactWriter writer(output);
    writer.value(value);
    writer.finish();
    return output;
}

std::ostream &operator<<(std::ostream &output, const Array &array) {
    CompactWriter writer(output);
    writer.array(array);
    writer.finish();
    return output;
}

std::ostream &operator<<(std::ostream &output, const Object &object) {
    CompactWriter writer(output);
    writer.object(object);
    writer.finish();
    return output;
}

void stream_string(std::ostream &output, const String &text) {
    CompactWriter writer(output);
    writer.string(text);
    writer.finish();
}

} // namespace kdjson

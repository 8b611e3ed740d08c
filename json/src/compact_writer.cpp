// The compact writer: one line on a caller's stream; numbers with the stream's own
// settings, an invalid value as nothing at all.
#include <locale>
#include <ostream>

#include "escape.h"
#include "numbers.h"
#include "json/kdjson_writer.h"

namespace kdjson {
namespace {

class CompactWriter {
  public:
    explicit CompactWriter(std::ostream &output) : output_(output) {
        // When the stream writes numbers as printf "%.<precision>Lg" in the C locale
        // would, they are formatted here; otherwise through the stream itself.
        const std::ios_base::fmtflags altering = std::ios_base::floatfield |
                                                 std::ios_base::showpos | std::ios_base::showpoint |
                                                 std::ios_base::uppercase;
        precision_ = static_cast<int>(output.precision());
        own_numbers_ = output.width() == 0 && (output.flags() & altering) == 0 &&
                       precision_ <= detail::max_fast_precision &&
                       output.getloc() == std::locale::classic();
    }

    void value(const Value &v) {
        if (v.is<Number>())
            number(v.get<Number>());
        else if (v.is<String>())
            string(v.get<String>());
        else if (v.is<Boolean>())
            buffer_ += v.get<Boolean>() ? "true" : "false";
        else if (v.is<Null>())
            buffer_ += "null";
        else if (v.is<Array>())
            array(v.get<Array>());
        else if (v.is<Object>())
            object(v.get<Object>());
        // an invalid or empty value writes nothing
    }

    void array(const Array &a) {
        buffer_ += '[';
        bool first = true;
        for (const Value &element : a.values()) {
            if (!first)
                buffer_ += ", ";
            first = false;
            value(element);
        }
        buffer_ += ']';
        spill();
    }

    void object(const Object &o) {
        buffer_ += '{';
        bool first = true;
        for (const auto &member : o.kv_map()) {
            if (!first)
                buffer_ += ", ";
            first = false;
            string(member.first);
            buffer_ += ": ";
            value(member.second);
        }
        buffer_ += '}';
        spill();
    }

    void string(const String &text) {
        buffer_ += '"';
        if (detail::append_json_escaped(buffer_, text)) {
            // A \u escape sets the stream back to decimal and to no field width.
            output_.setf(std::ios_base::dec, std::ios_base::basefield);
            output_.width(0);
        }
        buffer_ += '"';
    }

    void finish() { flush(); }

  private:
    void number(Number x) {
        if (own_numbers_) {
            detail::append_number(buffer_, x, precision_);
        } else {
            flush();
            output_ << x;
        }
    }

    void spill() {
        if (buffer_.size() >= spill_size)
            flush();
    }

    void flush() {
        if (!buffer_.empty())
            output_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    static constexpr std::size_t spill_size = 64 * 1024;
    std::ostream &output_;
    String buffer_;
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

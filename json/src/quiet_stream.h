// Keeps a caller's stream from throwing while the parser reads it.
#pragma once

#include <istream>

namespace kdjson::detail {

// While a caller's stream is read its exception mask is off, so that no failure throws
// out of the parser; the mask is put back afterwards without throwing.
class QuietStream {
  public:
    explicit QuietStream(std::istream &input) : input_(input), mask_(input.exceptions()) {
        if (mask_ != std::ios_base::goodbit)
            input_.exceptions(std::ios_base::goodbit);
    }
    ~QuietStream() {
        if (mask_ == std::ios_base::goodbit)
            return;
        try {
            input_.exceptions(mask_);
        } catch (const std::ios_base::failure &) {
            // The state stays as the parse left it; the parse result tells the outcome.
        }
    }
    QuietStream(const QuietStream &) = delete;
    QuietStream &operator=(const QuietStream &) = delete;

  private:
    std::istream &input_;
    std::ios_base::iostate mask_;
};

} // namespace kdjson::detail

#include "WorldFileSyntax.h"

#include "ShortText.h"

#include "json/kdjson_parser.h"

#include <cctype>
#include <set>
#include <sstream>
#include <vector>

namespace {

class Checker {
  public:
    explicit Checker(const std::string &text) : m_text(text) {}

    bool Check(std::string &error) {
        SkipBlanks();
        if (m_failed.empty() && Peek() != '{')
            Fail("expected the world's opening brace '{'");
        if (m_failed.empty())
            Object(1);
        if (m_failed.empty()) {
            SkipBlanks();
            if (m_failed.empty() && m_at < m_text.size())
                Fail("text after the closing brace of the world");
        }
        error = m_failed;
        return m_failed.empty();
    }

  private:
    int Peek() const {
        return m_at < m_text.size() ? static_cast<unsigned char>(m_text[m_at]) : -1;
    }

    // Fails at the current position; the first failure is the one reported.
    void Fail(const std::string &what) { FailAt(m_at, what); }
    void FailAt(std::size_t at, const std::string &what) {
        if (!m_failed.empty())
            return;
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m_failed =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }

    // Blanks and "//" line comments.
    void SkipBlanks() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            } else if (c == '/') {
                Fail("a comment starts with \"//\"");
                return;
            } else {
                return;
            }
        }
    }

    // The place of the member or element being read, for a key given twice.
    std::string Place() const {
        std::string place;
        for (const std::string &step : m_path)
            place += step[0] == '[' || place.empty() ? step : "." + step;
        return place;
    }

    void Value(unsigned depth) {
        SkipBlanks();
        const int c = Peek();
        if (c == '{')
            Object(depth + 1);
        else if (c == '[')
            List(depth + 1);
        else if (c == '"')
            String(nullptr);
        else if (c == '-' || (c >= '0' && c <= '9'))
            Number();
        else if (c == 't' || c == 'f' || c == 'n')
            Literal();
        else if (c < 0)
            Fail("the document ends where a value should be");
        else
            Fail("expected a value (a string in double quotes, a number, true, false, null, an "
                 "object or a list)");
    }

    bool Deeper(unsigned depth) {
        if (depth <= kdjson::max_depth)
            return true;
        Fail("nested deeper than " + std::to_string(kdjson::max_depth) + " objects and lists");
        return false;
    }

    void Object(unsigned depth) {
        if (!Deeper(depth))
            return;
        ++m_at; // '{'
        std::set<std::string> keys;
        SkipBlanks();
        if (Peek() == '}') {
            ++m_at;
            return;
        }
        while (m_failed.empty()) {
            SkipBlanks();
            if (Peek() != '"') {
                Fail(Peek() < 0 ? "the document ends inside an object"
                                : "expected a key in double quotes");
                return;
            }
            const std::size_t keyAt = m_at;
            std::string key;
            String(&key);
            if (!m_failed.empty())
                return;
            if (!keys.insert(key).second) {
                const std::string place = Place();
                FailAt(keyAt,
                       (place.empty() ? "" : place + ": ") + "key " + Quoted(key) + " given twice");
                return;
            }
            SkipBlanks();
            if (Peek() != ':') {
                // The string is not quoted: in a mistyped document it may be a value, a
                // password among them, that stands where a key should.
                Fail("expected ':' after the key before this place");
                return;
            }
            ++m_at;
            // The key stands in the place of what it holds as a message shows keys: it may
            // be long or odd, and is judged only after this check.
            if (!ValueAt(ShortText(key, kShownInMessage), depth) ||
                !More('}', "the document ends inside an object",
                      "expected ',' or '}' after the value of " + Quoted(key)))
                return;
        }
    }

    void List(unsigned depth) {
        if (!Deeper(depth))
            return;
        ++m_at; // '['
        SkipBlanks();
        if (Peek() == ']') {
            ++m_at;
            return;
        }
        for (std::size_t index = 0;; ++index)
            if (!ValueAt("[" + std::to_string(index) + "]", depth) ||
                !More(']', "the document ends inside a list", "expected ',' or ']' in a list"))
                return;
    }

    // The value of a member or element, with its step of the place; false when it failed.
    bool ValueAt(const std::string &step, unsigned depth) {
        m_path.push_back(step);
        Value(depth);
        m_path.pop_back();
        return m_failed.empty();
    }

    // After a member or element: true when a ',' says another follows; false at the closing
    // bracket (read) or a failure (ended at the end of the text, else expected).
    bool More(char close, const std::string &ended, const std::string &expected) {
        SkipBlanks();
        if (Peek() == ',') {
            ++m_at;
            return true;
        }
        if (Peek() == close)
            ++m_at;
        else
            Fail(Peek() < 0 ? ended : expected);
        return false;
    }

    // A string in double quotes; its text into out when given, read as the JSON library
    // reads it (keys are compared as it will read them, so that two it reads alike are caught).
    void String(std::string *out) {
        const std::size_t start = m_at++;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                if (out)
                    ReadAsTheLibraryDoes(start, *out);
                return;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("a control character inside a string (write it as an escape such as \\n)");
                return;
            }
            if (c != '\\') {
                ++m_at;
                continue;
            }
            if (!Escape())
                return;
        }
        FailAt(start, "the string that starts here is not closed");
    }

    // The string checked here from start up to m_at, as the JSON library reads it.
    void ReadAsTheLibraryDoes(std::size_t start, std::string &out) const {
        std::istringstream token(m_text.substr(start, m_at - start));
        out.clear();
        kdjson::parse_string(token, out);
    }

    bool Escape() {
        const std::size_t at = m_at++;
        const char c = m_at < m_text.size() ? m_text[m_at] : '\0';
        if (c != '\0' && std::string("\"\\/bfnrt").find(c) != std::string::npos) {
            ++m_at;
            return true;
        }
        if (c == 'u') {
            for (std::size_t i = 1; i <= 4; ++i)
                if (m_at + i >= m_text.size() ||
                    !std::isxdigit(static_cast<unsigned char>(m_text[m_at + i]))) {
                    FailAt(at, "\\u must be followed by four hexadecimal digits");
                    return false;
                }
            m_at += 5;
            return true;
        }
        FailAt(at, "unknown escape in a string (use \\\\ for a backslash)");
        return false;
    }

    void Digits() {
        while (Peek() >= '0' && Peek() <= '9')
            ++m_at;
    }

    void Number() {
        const std::size_t start = m_at;
        if (Peek() == '-')
            ++m_at;
        if (Peek() == '0') {
            ++m_at;
        } else if (Peek() >= '1' && Peek() <= '9') {
            Digits();
        } else {
            FailAt(start, "not a number");
            return;
        }
        if (Peek() == '.') {
            ++m_at;
            if (!(Peek() >= '0' && Peek() <= '9')) {
                FailAt(start, "not a number: digits must follow the '.'");
                return;
            }
            Digits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (!(Peek() >= '0' && Peek() <= '9')) {
                FailAt(start, "not a number: digits must follow the exponent");
                return;
            }
            Digits();
        }
        std::istringstream number(m_text.substr(start, m_at - start));
        kdjson::Number value = 0;
        if (!kdjson::parse_number(number, value))
            FailAt(start, "a number outside the range the JSON library reads");
    }

    void Literal() {
        for (const char *word : {"true", "false", "null"}) {
            const std::string literal(word);
            if (m_text.compare(m_at, literal.size(), literal) == 0) {
                const std::size_t end = m_at + literal.size();
                const char next = end < m_text.size() ? m_text[end] : ' ';
                if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_') {
                    m_at = end;
                    return;
                }
            }
        }
        Fail("expected a value (true, false and null are written in lower case; strings in "
             "double quotes)");
    }

    const std::string &m_text;
    std::size_t m_at = 0;
    std::string m_failed;
    std::vector<std::string> m_path; // keys and [indexes] down to the value being read
};

} // namespace

bool CheckWorldSyntax(const std::string &text, std::string &error) {
    return Checker(text).Check(error);
}

/*
 * Parses a small XML text by recursive descent into a tree of XmlElement. A single position moves
 * forward through the text; the methods of Reader consume what they recognise and return false
 * otherwise. A false result travels up through Element to Document, which then returns nothing, so
 * a partly built tree never reaches the caller.
 */
#include "XmlDocument.h"

#include <cstring>

namespace sdksim {

namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Good for one parse, and holds only a reference to the text, which must outlive it.
class Reader {
  public:
    explicit Reader(const std::string &text) : m_text(text) {}

    std::optional<XmlElement> Document() {
        XmlElement root;
        // The root must end exactly where the text ends, so even a trailing newline is refused.
        if (!Element(root, 1) || m_pos != m_text.size())
            return std::nullopt;
        return root;
    }

  private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches no name character, blank or bracket, so the loops that use Peek
    // stop there without a separate test.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    // Moves on only after a full match, so callers can try alternatives one after another. Near
    // the end of the text the shorter remainder simply compares unequal.
    bool Take(const char *literal) {
        const std::size_t n = std::strlen(literal);
        if (m_text.compare(m_pos, n, literal) != 0)
            return false;
        m_pos += n;
        return true;
    }

    bool Name(std::string &name) {
        if (!IsNameStart(Peek()))
            return false;
        const std::size_t start = m_pos;
        while (IsNameChar(Peek()))
            ++m_pos;
        name = m_text.substr(start, m_pos - start);
        return true;
    }

    bool Entity(std::string &value) {
        static const std::pair<const char *, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto &entity : kEntities) {
            if (Take(entity.first)) {
                value += entity.second;
                return true;
            }
        }
        return false;
    }

    bool AttributeValue(std::string &value) {
        if (!Take("=\""))
            return false;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c == '<')
                return false;
            if (c == '&') {
                // Entity has already moved past the reference and added the decoded character:
                // "a&amp;b" becomes "a&b". An '&' that starts none of the five entities refuses
                // the document.
                if (!Entity(value))
                    return false;
                continue;
            }
            value += c;
            ++m_pos;
        }
        // The text ended before the closing quote.
        return false;
    }

    bool Attributes(XmlElement &element) {
        // Takes exactly one blank per attribute; a second blank, or one before "/>", fails in
        // Name.
        while (Peek() == ' ') {
            ++m_pos;
            std::string name, value;
            if (!Name(name) || !AttributeValue(value))
                return false;
            // A repeated attribute name refuses the document.
            for (const auto &existing : element.attributes)
                if (existing.first == name)
                    return false;
            element.attributes.emplace_back(name, value);
        }
        return true;
    }

    bool Element(XmlElement &element, int depth) {
        // The root has depth 1, so level 8 is accepted and level 9 refused. Testing first also
        // bounds the recursion.
        if (depth > kMaxDepth || !Take("<") || !Name(element.name) || !Attributes(element))
            return false;
        if (Take("/>"))
            return true;
        if (!Take(">"))
            return false;
        // The end tag is tried before a child, since both begin with '<'.
        while (!Take("</")) {
            if (Peek() != '<')
                return false; // text, whitespace or the end of the document
            element.children.emplace_back();
            // The child is filled in place; the recursion adds only to the child's own list, so
            // the reference from back() stays valid.
            if (!Element(element.children.back(), depth + 1))
                return false;
        }
        std::string endName;
        return Name(endName) && endName == element.name && Take(">");
    }

    const std::string &m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<XmlElement> ParseXmlDocument(const std::string &text) {
    // Oversized text is turned away before any parsing; exactly kMaxDocumentBytes is still
    // accepted.
    if (text.size() > kMaxDocumentBytes)
        return std::nullopt;
    return Reader(text).Document();
}

} // namespace sdksim

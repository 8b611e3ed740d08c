// A strict reader of the small XML documents the central server accepts.
//
// The grammar is the one the server's clients write: no declaration, no comments, no text
// and no whitespace between or inside tags; an element is '<' name, then attributes each
// written as one blank, name, '=' and a double-quoted value, then "/>" or '>' children and
// the matching end tag. Attribute values may hold the five predefined entities and no '<',
// '&' (other than an entity) or '"'. Anything else, a document over kMaxDocumentBytes or
// nested deeper than kMaxDepth, is refused.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdksim {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order, decoded
    std::vector<XmlElement> children;
};

constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;
constexpr int kMaxDepth = 8;

// The document's root element, or nothing when the text is not a document of this grammar.
std::optional<XmlElement> ParseXmlDocument(const std::string &text);

} // namespace sdksim

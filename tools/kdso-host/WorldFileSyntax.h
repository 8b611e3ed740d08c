// The syntax of a world file, checked before the document is read: one JSON object ("//" line
// comments allowed where blanks are) and nothing after it, no key twice in one object, and
// no deeper nesting than the JSON library reads. Each mistake is named with its line and
// column (both counted from 1, the column in bytes).
#pragma once
#include <string>

// False with error set ("line 3, column 7: ...") when the text is not such a document.
bool CheckWorldSyntax(const std::string &text, std::string &error);

// The XML renderings' parts, appending to one text.
#pragma once

#include "json/kdjson_model.h"

namespace kdjson::detail {

// Ends the process unless `format` is one of the four XML formats.
void check_xml_format(int format);

void append_open_tag(String &out, int format, char type, const String &name, const String &attrib,
                     const String &value);
void append_close_tag(String &out, int format, const String &name);
void append_tag(String &out, int format, int depth, const String &name, const Value &value,
                const String &attrib);
void append_array(String &out, int format, int depth, const String &name, const Array &array);
void append_object(String &out, int format, int depth, const String &name, const Object &object,
                   const String &attrib);

} // namespace kdjson::detail

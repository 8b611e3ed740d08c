// The indented writer's rendering parts, appending to one text.
#pragma once

#include "json/kdjson_model.h"

namespace kdjson::detail {

void pretty_value(String &out, int format, int depth, const String &name, const Value &v);
void pretty_array(String &out, int format, int depth, const String &name, const Array &a);
void pretty_object(String &out, int format, int depth, const String &name, const Object &o);

} // namespace kdjson::detail

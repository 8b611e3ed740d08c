// kdjson: JSON values, parser, writers and XML renderings.
#pragma once

#include "json/kdjson_model.h"
#include "json/kdjson_parser.h"
#include "json/kdjson_writer.h"
#include "json/kdjson_xml.h"

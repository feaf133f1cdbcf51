// The schema of the local tables (schema.sql), compiled into the host library so that
// the host never reads it from the source tree at run time.
#pragma once

#include <string_view>

namespace host {

// Zero-terminated SQL text.
std::string_view HostDatabaseSchema();

} // namespace host

# Turns schema.sql into a generated source of the host library. Included by
# host/CMakeLists.txt; run with -P it writes the source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${SCHEMA_IN}" sql)
  string(FIND "${sql}" ")qor_schema\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "schema.sql must not contain the raw-string delimiter )qor_schema\"")
  endif()
  file(WRITE "${SCHEMA_OUT}"
    "// Generated from host/schema.sql; do not edit.\n"
    "#include \"HostDatabaseSchema.h\"\n\n"
    "namespace host {\n\n"
    "std::string_view HostDatabaseSchema() {\n"
    "    static const char text[] = R\"qor_schema(${sql})qor_schema\";\n"
    "    return {text, sizeof text - 1};\n"
    "}\n\n"
    "} // namespace host\n")
  return()
endif()

set(qor_schema_out ${CMAKE_CURRENT_BINARY_DIR}/HostDatabaseSchema.gen.cpp)
add_custom_command(OUTPUT ${qor_schema_out}
  COMMAND ${CMAKE_COMMAND} -DSCHEMA_IN=${CMAKE_CURRENT_SOURCE_DIR}/schema.sql -DSCHEMA_OUT=${qor_schema_out}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/schema.sql ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the database schema"
  VERBATIM)
target_sources(host PRIVATE ${qor_schema_out})

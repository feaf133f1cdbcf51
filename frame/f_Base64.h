// Base64 of narrow strings (RFC 4648: standard alphabet, "=" padding, no line breaks).
#pragma once

#include <string>
#include <string_view>

void Base64EncodeString(std::string_view s, std::string& encoded);
// A text whose length is 0 or not a multiple of 4, or that is not Base64 (a character outside
// the alphabet, "=" other than at the end), decodes to an empty result.
void Base64DecodeString(std::string_view s, std::string& decoded);

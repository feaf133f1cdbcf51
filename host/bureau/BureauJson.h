// JSON inside the bureau: reading request bodies and ledger files, and the member rules
// of the answers (missing or null reads as empty text or 0).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rtl/Currency.h"

namespace bureau {

using Json = nlohmann::json;

// Parses a JSON text; nullopt when it is not JSON. An integer too long for 64 bits is kept
// as its digits in a string, so a 20-digit declaration number survives.
std::optional<Json> ParseJson(std::string_view text);

// The same, keeping only the members `keep` names: it is given the path of the object ("" for
// the whole text, "/name" for a member, "[]" for an array's element: "/kpSkDTOs[]") and the
// member's name. For a handler that reads a few members of a large body.
using TJsonKeep = bool (*)(std::string_view object, std::string_view member);
std::optional<Json> ParseJsonKeeping(std::string_view text, TJsonKeep keep);

// A member as text: strings as they are, numbers and booleans in their JSON form, missing
// or null as "".
std::string TextOf(const Json& object, const char* key);
std::string AsText(const Json& value);

// An amount from a number or a decimal text; 0 when missing or not a number.
rtl::Currency AmountOf(const Json& object, const char* key);
rtl::Currency AsAmount(const Json& value);

// Compact text; bad UTF-8 in a string is replaced rather than refused.
std::string DumpJson(const Json& value);

// An amount as a JSON number (shortest decimal form).
Json AmountJson(rtl::Currency value);

} // namespace bureau

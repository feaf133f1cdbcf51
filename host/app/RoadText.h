// The texts the console roads print: the plug-ins speak UTF-16 with CR LF line ends, a terminal
// wants UTF-8 and LF alone.
#pragma once

#include <string>

#include "rtl/WideString.h"

namespace qorhost {

inline std::string Text(const WideString& text) {
    return rtl::U8(text);
}

// Without CR and without the line ends at its close.
inline std::string TerminalText(const WideString& text) {
    std::string lines;
    for (char c : Text(text))
        if (c != '\r') lines += c;
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

// The manager's lines end in CR LF (some begin with LF CR): no line ends at either side.
inline std::string Lines(const WideString& text) {
    std::string lines = TerminalText(text);
    while (!lines.empty() && lines.front() == '\n')
        lines.erase(lines.begin());
    return lines;
}

} // namespace qorhost

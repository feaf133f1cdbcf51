// Reading an answer member by member, without a tree of the whole: the caller walks the
// containers it wants and reads or passes over each value. The text is checked as strictly
// as by Parse, the parts passed over too, so a text Parse refuses fails here as well.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/Value.h"

namespace json {

class Cursor {
public:
    explicit Cursor(std::string_view utf8);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The kind of the value at the cursor, read from its first character (Null also at the
    // end of the text or after a failure).
    Value::Kind Peek();
    // Into the object (or array) at the cursor; false, with nothing read, when the value there
    // is of another kind.
    bool EnterObject();
    bool EnterArray();
    // The name of the next member of the object entered last, the cursor then on its value;
    // false at the object's end (the object is left) or on a syntax error.
    bool NextMember(std::string& name);
    // The same for the next element of the array entered last.
    bool NextItem();
    // The value at the cursor, whole, into `out` (emptied first).
    bool Read(Value& out);
    bool Skip();
    // True when only blanks (or a NUL) follow the value read; call once the outer value is done.
    bool Finish();

    bool Failed() const;
    const std::string& Error() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace json

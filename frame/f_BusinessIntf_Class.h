// Class references. A class reference is a pointer to a metaclass: the class name, its
// parent, its property table and the virtual constructor that the host calls.
#pragma once

#include <cstdint>

#include "com/Interface.h"

struct TPropertyTable;

struct TMetaClass {
    const char* ClassName;
    const TMetaClass* Parent;
    const TPropertyTable* Properties;
    // The virtual constructor: a new object of the class with one reference for the caller.
    com::IInterface*(STDCALL* Create)();
};

using TClass = const TMetaClass*;

// A class reference as a pointer-sized integer, the form that crosses the exports.
inline intptr_t ClassToInteger(TClass cls) {
    return reinterpret_cast<intptr_t>(cls);
}
inline TClass IntegerToClass(intptr_t value) {
    return reinterpret_cast<TClass>(value);
}

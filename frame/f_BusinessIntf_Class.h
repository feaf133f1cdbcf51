// Class references. A class reference is a pointer to a metaclass: the class name, its
// parent, its own published properties and the two virtual constructors that the host and
// the managers call.
#pragma once

#include <cstdint>

#include "com/Interface.h"

struct TPropInfo;

// The published properties a class adds to those of its parent.
struct TPropertyTable {
    const TPropInfo* Props;
    int32_t Count;
};

struct TMetaClass {
    const char* ClassName;
    const TMetaClass* Parent;
    const TPropertyTable* Properties;
    // The virtual constructor: a new object of the class with one reference for the caller.
    com::IInterface*(STDCALL* Create)();
    // The same, with a property list that the caller keeps (nil: the object builds its own).
    com::IInterface*(STDCALL* CreateWithPropList)(int32_t count, const TPropInfo* const* propList) = nullptr;
};

using TClass = const TMetaClass*;

// A class reference as a pointer-sized integer, the form that crosses the exports.
inline intptr_t ClassToInteger(TClass cls) {
    return reinterpret_cast<intptr_t>(cls);
}
inline TClass IntegerToClass(intptr_t value) {
    return reinterpret_cast<TClass>(value);
}

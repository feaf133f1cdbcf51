// For tests: the vtable slot of an interface operation. On the Itanium ABI a pointer to
// a virtual member function holds 1 + the slot's byte offset in the vtable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace com {

template <class C, class F> int SlotOf(F C::*member) {
    static_assert(sizeof(member) == 2 * sizeof(ptrdiff_t), "Itanium member pointer expected");
    ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    if ((raw[0] & 1) == 0) return -1; // not virtual
    return static_cast<int>((raw[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

} // namespace com

/*
 * Raises the access violation that a ComPtr dereference of nil ends in.
 */
#include "com/ComPtr.h"

namespace com {

void ThrowNilReference() {
    throw rtl::EAccessViolation("Access violation: nil interface reference");
}

} // namespace com

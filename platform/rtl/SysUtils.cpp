/*
 * Gets an exception's text, through Message for the library's own classes and what() otherwise.
 */
#include "rtl/SysUtils.h"

namespace rtl {

std::string ExceptionMessage(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

} // namespace rtl

// The investor record of the host's assessed-information manager: a business object of
// the host whose name and identity document the payment items show.
#pragma once

#include "f_BusinessIntf_Object.h"
#include "rtl/WideString.h"

using rtl::WideString;

struct IHDXXTZZItem : IBusinessObject {
    QOR_INTERFACE_ID("{4AD8C246-30E9-468E-AB8A-60EAF4B5159D}");
    virtual WideString STDCALL GetXM() = 0;     // 19
    virtual WideString STDCALL GetZJLXDM() = 0; // 20
    virtual WideString STDCALL GetZJHM() = 0;   // 21

protected:
    ~IHDXXTZZItem() = default;
};

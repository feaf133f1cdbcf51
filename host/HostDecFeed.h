// The host's declaration-feedback manager of business income: the names of report and
// declaration types that the views show.
#pragma once

#include "f_QOR_SCJY_DecFeedMgrIntf.h"

namespace host {

class THostSCJYDecFeedManager : public com::Implements<ISCJYDecFeedManager> {
public:
    // An unknown code has an empty name.
    void STDCALL GetBBLBMC(int32_t code, WideString& name) override;
    void STDCALL GetSBLXMC(int32_t code, WideString& name) override;
};

} // namespace host

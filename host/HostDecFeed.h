// The host's declaration-feedback manager of business income: the names of report and
// declaration types.
#pragma once

#include "f_QOR_SCJY_DecFeedMgrIntf.h"

namespace host {

class THostDecFeedManager : public com::Implements<ISCJYDecFeedManager> {
public:
    // 1 预缴纳税申报, 2 年度汇算清缴; empty for any other code.
    void STDCALL GetBBLBMC(int32_t code, WideString& name) override;
    // 1 正常申报, 2 更正申报; empty for any other code.
    void STDCALL GetSBLXMC(int32_t code, WideString& name) override;
};

} // namespace host

// The current withholding agent and the certificate service of the host, as the payment
// services see them.
#pragma once

#include <vector>

#include "HostBooks.h"
#include "HostGlobalAccess.h"

namespace host {

class THostAgentInfo : public THostKjywrInfo {
public:
    explicit THostAgentInfo(TAgentRecord record = {}) { Set(std::move(record)); }

    int32_t STDCALL GetKJYWRID() override { return kjywrid_; }
    WideString STDCALL GetDJXH() override { return DJXH_; }
    WideString STDCALL GetNSRSBH() override { return NSRSBH_; }
    WideString STDCALL GetExtraKey() override { return ExtraKey_; }
    WideString STDCALL GetNSRMC() override { return NSRMC_; }
    WideString STDCALL GetSWJGDM() override { return SWJGDM_; }
    WideString STDCALL GetSWJGMC() override { return SWJGMC_; }

    // Host side: makes another agent the current one.
    void Set(TAgentRecord record);

private:
    int32_t kjywrid_ = 0;
    WideString DJXH_, NSRSBH_, NSRMC_, SWJGDM_, SWJGMC_, ExtraKey_;
};

// Signing itself is not simulated; the states asked for are kept for tests.
class THostCertificates : public THostCAManager {
public:
    int32_t STDCALL SetState(int32_t state) override;

    const std::vector<int32_t>& States() const { return states_; }

private:
    std::vector<int32_t> states_;
};

} // namespace host

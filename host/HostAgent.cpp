#include "HostAgent.h"

namespace host {

void THostAgentInfo::Set(TAgentRecord r) {
    kjywrid_ = r.KJYWRID;
    DJXH_ = rtl::W(r.DJXH);
    NSRSBH_ = rtl::W(r.NSRSBH);
    NSRMC_ = rtl::W(r.NSRMC);
    SWJGDM_ = rtl::W(r.SWJGDM);
    SWJGMC_ = rtl::W(r.SWJGMC);
    ExtraKey_ = rtl::W(r.ExtraKey);
}

int32_t THostCertificates::SetState(int32_t state) {
    try {
        states_.push_back(state);
    } catch (...) {
        // Only the record for tests is lost.
    }
    return 0;
}

} // namespace host

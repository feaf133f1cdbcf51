#include "HostDecFeed.h"

namespace host {

void THostSCJYDecFeedManager::GetBBLBMC(int32_t code, WideString& name) {
    switch (code) {
    case 1:
        name = u"预缴纳税申报";
        break;
    case 2:
        name = u"年度汇算清缴";
        break;
    default:
        name.clear();
    }
}

void THostSCJYDecFeedManager::GetSBLXMC(int32_t code, WideString& name) {
    switch (code) {
    case 1:
        name = u"正常申报";
        break;
    case 2:
        name = u"更正申报";
        break;
    default:
        name.clear();
    }
}

} // namespace host

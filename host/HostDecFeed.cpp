/*
 * Turns a numeric code into a fixed Chinese caption by comparison alone, keeping no state.
 */
#include "HostDecFeed.h"

namespace host {

void THostDecFeedManager::GetBBLBMC(int32_t code, WideString& name) {
    name = code == 1 ? u"预缴纳税申报" : code == 2 ? u"年度汇算清缴" : u"";
}

void THostDecFeedManager::GetSBLXMC(int32_t code, WideString& name) {
    name = code == 1 ? u"正常申报" : code == 2 ? u"更正申报" : u"";
}

} // namespace host

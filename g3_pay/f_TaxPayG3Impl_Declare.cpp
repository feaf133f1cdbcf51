// The bridge to the host's declaration modules: the declarations of the four withholding
// reports in one list, saving through the module of the report type, payment-result refresh,
// and the write-back of each batch's debit result as payment status and message.
#include <unordered_map>

#include "f_BaseFuncsIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_PortalPlatformIntf.h"
#include "f_QOR_DeclareMgrIntf.h"
#include "f_TaxPayG3Impl.h"
#include "rtl/Format.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr const char16_t* kReportTypes[] = {u"SB0701", u"SB0702", u"SB0703", u"SB0636"};

bool IsWithholdingReport(const WideString& bblb) {
    for (const char16_t* code : kReportTypes)
        if (bblb == code) return true;
    return false;
}

// The declaration manager of a report type; nil for any other code. A missing host module
// raises, so that the operation reports it.
com::ComPtr<IQOR_DeclareManager> DeclareManagerOf(const WideString& bblb) {
    com::ComPtr<IQOR_DeclareManager> manager;
    auto missing = [&] { throw rtl::Exception("申报模块[" + U8(bblb) + "]不存在"); };
    if (bblb == u"SB0701") {
        com::ComPtr<IQOR_YKYJ_CategoryManager> category;
        GetYKYJCategoryManager(category);
        if (!category) missing();
        category->GetDeclareManager(&manager);
    } else if (bblb == u"SB0702") {
        com::ComPtr<IQOR_FLSD_CategoryManager> category;
        GetCategoryManager(category);
        if (!category) missing();
        category->GetDeclareManager(&manager);
    } else if (bblb == u"SB0703") {
        com::ComPtr<IQOR_FJM_CategoryManager> category;
        GetFJMCategoryManager(category);
        if (!category) missing();
        category->GetDeclareManager(&manager);
    } else if (bblb == u"SB0636") {
        com::ComPtr<IQOR_XSGZR_DeclareManager> own;
        GetXSGZRDeclareManager(own);
        manager = own.Get();
    } else {
        return manager;
    }
    if (!manager) missing();
    return manager;
}

// The write-back of one debit return code: status and the declaration's message line.
struct TWriteBack {
    bool known = false;
    int32_t jkzt = 0;
    WideString line;
    bool reported = false; // "000", "002" and "001" make a message for the user
};

TWriteBack WriteBackOf(ITaxPayG3PCItem* batch) {
    const WideString code = batch->GetKKFHDM();
    const std::string amount = rtl::FormatMoney(batch->GetSJSE(), 2);
    TWriteBack w;
    w.known = true;
    if (code == g3::kDebited) {
        w = {true, G3JKZT::Paid, W(rtl::Format("缴款成功，扣款金额[%s]！", {amount}) + "\r\n"), true};
    } else if (code == g3::kNotDebited) {
        w = {true, G3JKZT::Failed, W(rtl::Format("缴款失败，失败原因[%s]！", {batch->GetKKFHMC()}) + "\r\n"),
             true};
    } else if (code == g3::kPartlyDebited) {
        w = {
            true, G3JKZT::NotPaid,
            W(rtl::Format("部分扣款成功，已缴金额[%s],若您的银行账户余额不足，请尽快充值后重新缴纳剩余税款。",
                          {amount}) +
              "\r\n"),
            true};
    } else if (code.empty()) {
        w.jkzt = G3JKZT::NotPaid;
    } else if (code == g3::kSentAwaiting) {
        w.jkzt = G3JKZT::AwaitingFeedback;
    } else if (code == g3::kUndetermined) {
        w.jkzt = G3JKZT::Undetermined;
    } else {
        w.known = false;
    }
    return w;
}

} // namespace

int32_t TTaxPayG3Manager::LoadDeclareInfos(ITaxPayG3PCQueryCondition* cond,
                                           com::ComPtr<IQOR_DeclareInfos>& infos) {
    return Guarded("LoadDeclareInfos", [&] {
        if (!infos) infos = new TQOR_DeclareInfos();
        infos->Clear();
        for (const char16_t* code : kReportTypes) {
            com::ComPtr<IQOR_DeclareManager> manager = DeclareManagerOf(code);
            com::ComPtr<IQOR_DeclareInfos> found;
            if (manager->LoadDeclareInfos(WideString(), &found) == -1) {
                com::ComPtr<IErrorInfo> error;
                manager->GetErrorInfo(&error);
                AssignError(error.Get());
                return -1;
            }
            const int32_t count = found ? found->Count() : 0;
            for (int32_t i = 0; i < count; ++i) {
                com::ComPtr<IQOR_DeclareInfo> info;
                found->GetItem(i, &info);
                infos->Add(info.Get());
            }
        }
        return 0;
    });
}

int32_t TTaxPayG3Manager::SaveDeclareInfo(IQOR_DeclareInfo* info) {
    return Guarded("SaveDeclareInfo", [&] {
        com::ComPtr<IQOR_DeclareInfo> declaration(info);
        com::ComPtr<IQOR_DeclareManager> manager = DeclareManagerOf(declaration->GetBBLB());
        if (!manager) return 0;
        if (manager->SaveDeclareInfo(declaration.Get()) == -1) {
            com::ComPtr<IErrorInfo> error;
            manager->GetErrorInfo(&error);
            AssignError(error.Get());
            return -1;
        }
        return 0;
    });
}

int32_t TTaxPayG3Manager::DoFeedBack(IQOR_DeclareInfos* infos) {
    return Guarded("DoFeedBack", [&] {
        const int32_t count = infos ? infos->Count() : 0;
        for (int32_t i = 0; i < count; ++i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            if (!info || !IsWithholdingReport(info->GetBBLB()) || (info->GetFlags() & 2u) == 0) continue;
            com::ComPtr<IQOR_DeclareManager> manager = DeclareManagerOf(info->GetBBLB());
            if (manager->FeedBack(info.Get(), 0) == -1) {
                com::ComPtr<IErrorInfo> error;
                manager->GetErrorInfo(&error);
                AssignError(error.Get());
                return -1;
            }
        }
        return 0;
    });
}

bool STDCALL TTaxPayG3Manager::CanFeedBack() {
    // Only logged: the error information stays as it was.
    return GuardedOperation(OperationName("CanFeedBack"), false, [&] {
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(nullptr, infos) == -1) return false;
        for (int32_t i = 0; i < infos->Count(); ++i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            if (info && info->GetDeclareState() == 3 && info->GetJKZT() == G3JKZT::AwaitingFeedback)
                return true;
        }
        return false;
    });
}

int32_t TTaxPayG3Manager::UpadteJKZT(ITaxPayG3PCItems* items) {
    return Guarded("UpadteJKZT", [&] {
        com::ComPtr<IKjywrInfo> agent;
        GetKjywrInfo(agent);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        com::ComPtr<IPortalPlatform> portal;
        GetPortalPlatform(portal);
        const int32_t count = items ? items->Count() : 0;
        if (count == 0) return 0;

        // The declarations are loaded once for the whole list: the saves below change the
        // same records, and loading them per batch would make a long list quadratic.
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(nullptr, infos) == -1) return -1;
        std::unordered_map<WideString, int32_t> byWysbh;
        for (int32_t i = infos->Count() - 1; i >= 0; --i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            if (info) byWysbh[info->GetWYSBH()] = i;
        }

        WideString message;
        for (int32_t i = 0; i < count; ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            if (!batch) continue;
            const TWriteBack w = WriteBackOf(batch.Get());
            if (w.reported) {
                WideString title;
                GetDeclareTableTitle(batch->GetBBLB(), title);
                message += u"[" + funcs->FormatDateStr(batch->GetSDYF(), u"yyyy年MM月") + u"][" + title +
                           u"]" + w.line;
            }
            // A code outside the table says nothing about the payment: that declaration keeps
            // its status and message rather than taking those of the batch before it.
            if (w.known) {
                auto found = byWysbh.find(batch->GetWYSBH());
                if (found != byWysbh.end()) {
                    com::ComPtr<IQOR_DeclareInfo> info;
                    infos->GetItem(found->second, &info);
                    info->SetJKZT(w.jkzt);
                    info->SetJKXX(w.line);
                    if (SaveDeclareInfo(info.Get()) == -1) return -1;
                }
            }
            portal->UpdateTableField(u"SBZB", agent->GetDJXH(), batch->GetSDYF(), u"SDYF",
                                     agent->GetExtraKey(), agent->GetKJYWRID());
            if (w.known) batch->SetJKZT(w.jkzt);
        }
        // Every batch's message is kept, line by line, not only the last one.
        if (!message.empty()) SetErrorText(message);
        return 0;
    });
}

// Bank-side vouchers: the latest stored voucher of each declaration of the current month that
// is declared and not paid, and the payment state of a cloud declaration asked of the bureau
// (J147) and written back to the declaration.
#include <string>

#include "f_BaseFuncsIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_PeriodInfoIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/StrUtils.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr char kNoStateText[] = "没有返回明细状态。";

int32_t DoGetTaxPaymentResult(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher) {
    return m.Guarded("DoGetTaxPaymentResult", [&] {
        m.ClearError();
        com::ComPtr<IQOR_DeclareInfo> info;
        if (voucher) voucher->GetDeclareInfo(&info);
        if (!info) return -1;
        json::Writer w;
        w.BeginObject()
            .Member("nsrlx", "1")
            .Member("nsrdah", g3::AgentDJXH())
            .Member("sbxh", info->GetSBXH());
        w.EndObject();
        g3::TJsonExchange exchange = g3::SendJson(m, u"J147", w.Text());
        if (exchange.result != 0) {
            LogError("[TTaxPayG3Manager.DoGetTaxPaymentResult]  " + U8(m.ErrorText()));
            return -1;
        }
        const auto answer = json::Parse(exchange.answer);
        const json::Value& data = answer ? (*answer)["data"] : json::Value();
        // Without a readable amount still owed the state is unknown: the declaration stays.
        const std::string owedText = data.IsObject() ? g3::Trimmed(data, "ybtye") : std::string();
        std::optional<rtl::Currency> owed;
        try {
            owed = json::ParseAmount(owedText);
        } catch (...) {
            owed.reset();
        }
        if (!data.IsObject() || !owed) {
            m.SetError(g3::kBusinessCode, kNoStateText);
            LogError("[TTaxPayG3Manager.DoGetTaxPaymentResult]没有返回明细状态。");
            return -1;
        }
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        const double rounded = funcs->RoundTo(owed->ToDouble(), 2);
        int32_t state = G3JKZT::NotPaid;
        if (rounded < 0) {
            state = G3JKZT::NothingToPay;
        } else if (rounded == 0) {
            state = G3JKZT::Paid;
        } else {
            bool toPay = false, other = false;
            for (const json::Value& e : data["spList"].Items()) {
                const std::string code = g3::Trimmed(e, "jsztDm");
                if (code == "A1")
                    toPay = true;
                else if (code != "A2")
                    other = true;
            }
            state = toPay ? G3JKZT::NotPaid : other ? G3JKZT::Undetermined : G3JKZT::NotPaid;
        }
        info->SetJKZT(state);
        info->SetJKXX(WideString());
        return m.SaveDeclareInfo(info.Get()) == -1 ? -1 : 0;
    });
}

} // namespace

int32_t STDCALL TTaxPayG3Manager::LoadTaxPayYHDJKPZObject(ITaxPayG3PCQueryCondition* cond,
                                                          com::ComPtr<ITaxPayYHDJKPZItems>& vouchers,
                                                          IProgressView* view) {
    return Guarded("LoadTaxPayYHDJKPZObject", [&] {
        if (!vouchers) return -1;
        vouchers->Clear();
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(cond, infos) == -1) return -1;
        com::ComPtr<IPeriodInfo> period;
        GetPeriodInfo(period);
        const WideString month = period->GetCurrentSDYF();
        const int32_t agent = AgentId();
        for (int32_t i = 0; i < infos->Count(); ++i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            if (!info || info->GetSDYF() != month || info->GetReportState() != 3) continue;
            if (info->GetJKZT() != G3JKZT::NotPaid && info->GetJKZT() != G3JKZT::Failed) continue;
            std::string sql;
            FormatSQL(
                " select * from YHDJKPZXXB where  DYCS = (select Max(DYCS) from YHDJKPZXXB where WYSBH = %q "
                "and KJYWRID = %d)  and WYSBH = %q and KJYWRID = %d ",
                {info->GetWYSBH(), agent, info->GetWYSBH(), agent}, sql);
            com::ComPtr<IDBQuery> query;
            std::string error;
            if (!OpenQuery(sql, query, error)) {
                SetError(g3::kQueryCode, g3::kQueryFailText);
                return -1;
            }
            com::ComPtr<ITaxPayYHDJKPZItem> voucher;
            vouchers->AddNew(&voucher);
            voucher->SetDeclareInfo(info.Get());
            voucher->SetDYSJ(rtl::MinDateTime);
            query->First();
            if (query->Eof()) continue;
            com::ComPtr<IDBFields> fields;
            query->GetFields(&fields);
            auto text = [&](const char16_t* name) {
                com::ComPtr<IDBField> field;
                WideString value;
                if (fields) fields->FieldByName(name, &field);
                if (field) field->AsString(value);
                return value;
            };
            auto field = [&](const char16_t* name) {
                com::ComPtr<IDBField> f;
                if (fields) fields->FieldByName(name, &f);
                return f;
            };
            voucher->SetWYSBH(text(u"WYSBH"));
            voucher->SetYHDZSPHM(text(u"YHDZSPHM"));
            if (auto f = field(u"DYCS")) voucher->SetDYCS(f->AsInteger());
            voucher->SetDYSJ(StrToDateTimeDefEx(U8(text(u"DYSJ")), rtl::MinDateTime));
            if (auto f = field(u"SJJE")) voucher->SetSJJE(f->AsCurrency());
            com::ComPtr<ITaxPayG3YHXXItem> account(new TTaxPayG3YHXXItem());
            account->SetKHYHMC(text(u"KHYHMC"));
            account->SetFKRZH(text(u"FKRZH"));
            account->SetFKRMC(text(u"FKRMC"));
            voucher->SetYHXX(account.Get());
        }
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* view) {
    return Guarded("GetTaxPaymentResult", [&] {
        ClearError();
        g3::TProgressGuard progress(view, u"正在获取税款明细状态");
        progress.Step(20);
        const int32_t r = DoGetTaxPaymentResult(*this, voucher);
        progress.Step(100);
        return r;
    });
}

// The verdict of debits over the file exchange that wait without a serial number: the run that
// sent them died inside the exchange, or the bureau's feedback could not be read or stored.
// The exchange is synchronous, so the bureau's books are final: the arrears of their
// declarations (6043) tell what it booked. Nothing owed any more: debited. Owed in full: not
// debited, payable again. Anything else, or no usable answer: the batch keeps waiting.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "f_GlobalAccessIntf.h"
#include "f_NetIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "xml/Document.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr int32_t kBadAnswerCode = 2006006;
constexpr char kBadAnswerText[] = "获取扣款反馈文件失败！";
constexpr char kNotDebitedText[] = "税局未收到您的扣款请求，请重新尝试扣款操作。";
constexpr char kStillWaitingText[] = "扣款结果尚未确定，暂不能再次缴款，请稍后点击【扣款反馈】进行获取！\r\n";

using TBatches = std::vector<com::ComPtr<ITaxPayG3PCItem>>;

// What the bureau still holds owed for each asked declaration. `unclear` names the
// declarations whose lines could not be read.
struct TOwed {
    std::map<WideString, rtl::Currency> amount;
    std::map<WideString, bool> unclear;
};

// The arrears file read into owed amounts; false when the file is not an arrears file.
bool ReadOwed(const std::string& file, TOwed& owed) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
    const xml::Document doc = xml::Document::LoadFromFile(file);
    if (!doc.HasRoot()) return false;
    const xml::Node grid = doc.Root().Child("yzxxGrid");
    if (!grid) return false;
    for (const xml::Node& line : grid.Children()) {
        const WideString wysbh = W(rtl::Trim(line.Child("wysbh").Text()));
        if (wysbh.empty()) continue;
        const std::optional<rtl::Currency> amount = g3::PlainAmount(line.Child("ybtse").Text());
        if (!amount) {
            owed.unclear[wysbh] = true;
            continue;
        }
        owed.amount[wysbh] = owed.amount[wysbh] + *amount;
    }
    return true;
}

// The levy voucher numbers a debit feedback file names; none when it is no such file.
std::vector<WideString> NamedVouchers(const std::string& file) {
    std::vector<WideString> named;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return named;
    const xml::Document doc = xml::Document::LoadFromFile(file);
    if (!doc.HasRoot()) return named;
    for (const xml::Node& voucher : doc.Root().Child("yzxxGrid").Children())
        named.push_back(W(voucher.Child("yzpzxh").Text()));
    return named;
}

WideString BatchLine(ITaxPayG3PCItem* batch) {
    return u"[" + g3::MonthText(batch->GetSDYF()) + u"][" + g3::TitleOf(batch->GetBBLB()) + u"]";
}

// Compare and set on the waiting state: exactly this row, still waiting without a serial number.
bool Decide(TTaxPayG3Manager& m, ITaxPayG3PCItem* batch, const WideString& code) {
    std::string sql;
    FormatSQL("UPDATE JKZB SET KKFHDM=%q WHERE KJYWRID=%d AND WYSBH=%q AND KKFHDM=%q AND "
              "IFNULL(YBLSH, '')='' AND IFNULL(SBXH, '')=''",
              {code, m.AgentId(), batch->GetWYSBH(), g3::StoredKKFHDM(batch).value_or(WideString())}, sql);
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    com::ComPtr<IDBCommand> command;
    db->CreateCommand(nullptr, &command);
    if (!command->ExecuteSQL(W(sql))) {
        WideString text;
        command->GetLastError(text);
        LogDetail(sql, U8(text));
        throw rtl::Exception("执行数据库操作失败：" + U8(text));
    }
    return command->RowsAffected() == 1;
}

} // namespace

int32_t TTaxPayG3Manager::FeedBackKKFK(ITaxPayG3PCQueryCondition* cond, WideString& text) {
    text.clear();
    return Guarded("FeedBackKKFK", [&] {
        com::ComPtr<ITaxPayG3PCQueryCondition> query(new TTaxPayG3PCQueryCondition());
        if (cond) {
            query->SetSDYF_Q(cond->GetSDYF_Q());
            query->SetSDYF_Z(cond->GetSDYF_Z());
        }
        query->SetJKZT(-1);
        com::ComPtr<ITaxPayG3PCItems> stored;
        if (LoadObjects(query.Get(), stored, nullptr) != 0) return -1;
        // Waiting (003) or undetermined (004) debits of the file exchange: no serial number,
        // no cloud declaration. A payment by serial number gets its verdict by that number.
        TBatches waiting;
        WideString list;
        for (auto& b : g3::BatchesOf(stored.Get())) {
            const WideString code = b->GetKKFHDM();
            if (code != g3::kSentAwaiting && code != g3::kUndetermined) continue;
            if (!b->GetYBLSH().empty() || !b->GetSBXH().empty()) continue;
            waiting.push_back(b);
            list += (list.empty() ? u"" : u",") + b->GetWYSBH();
        }
        if (waiting.empty()) return 1;

        // A feedback file of this run that was read but not stored is read again first: it holds
        // the receipt numbers. One that names a batch no longer waiting is done with.
        for (auto it = unreadFeedback_.begin(); it != unreadFeedback_.end();) {
            const std::vector<WideString> named = NamedVouchers(*it);
            com::ComPtr<ITaxPayG3PCItems> again(new TTaxPayG3PCItems());
            bool all = !named.empty();
            for (const WideString& yzpzxh : named) {
                auto found = std::find_if(waiting.begin(), waiting.end(),
                                          [&](auto& b) { return b->GetYZPZXH() == yzpzxh; });
                if (found == waiting.end())
                    all = false;
                else if (again->IndexOfWYSBH((*found)->GetWYSBH()) < 0)
                    again->Add(found->Get());
            }
            bool unread = false;
            ClearError();
            if (all) DealKKFK(again.Get(), *it, nullptr, &unread);
            if (unread) {
                ++it;
                continue;
            }
            it = unreadFeedback_.erase(it);
            auto decided = [](auto& b) {
                const WideString code = g3::StoredKKFHDM(b.Get()).value_or(WideString());
                return code != g3::kSentAwaiting && code != g3::kUndetermined;
            };
            if (!all || std::none_of(waiting.begin(), waiting.end(), decided)) continue;
            text += ErrorText(); // the write-back's lines
            std::erase_if(waiting, decided);
        }
        if (waiting.empty()) return 0;
        list.clear();
        for (auto& b : waiting)
            list += (list.empty() ? u"" : u",") + b->GetWYSBH();

        auto stay = [&] {
            for (auto& b : waiting)
                text += BatchLine(b.Get()) + W(kStillWaitingText);
            return -1;
        };
        com::ComPtr<INetRequest> request;
        com::ComPtr<IErrorInfo> error;
        if (g3::IsFileSendFailure(g3::SendArrearsRequest(list, request, error))) {
            AssignError(error.Get());
            return stay();
        }
        const g3::TResponseFiles files = g3::ChooseResponseFiles(request.Get());
        TOwed owed;
        // The head alone: nothing owed on any of them. A data file must be an arrears file.
        const bool headOnly = files.headFound && files.count == 1;
        if (!files.headFound || (!headOnly && !ReadOwed(files.dataFile, owed))) {
            SetError(kBadAnswerCode, kBadAnswerText);
            return stay();
        }

        TBatches decided, open;
        {
            g3::TDbTransaction transaction;
            for (auto& b : waiting) {
                const WideString wysbh = b->GetWYSBH();
                auto found = owed.amount.find(wysbh);
                const rtl::Currency left = found == owed.amount.end() ? rtl::Currency() : found->second;
                WideString code;
                if (owed.unclear.count(wysbh) == 0 && found == owed.amount.end())
                    code = g3::kDebited;
                else if (owed.unclear.count(wysbh) == 0 && b->GetYBTSE() > rtl::Currency() &&
                         left >= b->GetYBTSE())
                    code = g3::kNotDebited;
                if (code.empty() || !Decide(*this, b.Get(), code)) {
                    open.push_back(b);
                    continue;
                }
                b->SetKKFHDM(code);
                b->SetKKFKTBBZ(1);
                if (code == g3::kDebited) {
                    // What was owed is what the bureau booked: nothing is owed any more.
                    b->SetKKFHMC(u"扣款成功");
                    b->SetSJSE(b->GetYBTSE());
                    b->SetJKRQ(rtl::Now());
                    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
                    b->GetZSPMs(&zspms);
                    for (int32_t i = 0; zspms && i < zspms->Count(); ++i) {
                        com::ComPtr<ITaxPayG3ZSPMItem> z;
                        zspms->GetItem(i, &z);
                        if (z) z->SetSJSE(z->GetYBTSE() + z->GetZNJ());
                    }
                } else {
                    b->SetKKFHMC(W(kNotDebitedText));
                    b->SetSJSE(rtl::Currency());
                }
                decided.push_back(b);
            }
            if (!decided.empty()) {
                com::ComPtr<ITaxPayG3PCItems> settled(new TTaxPayG3PCItems());
                for (auto& b : decided)
                    settled->Add(b.Get());
                ClearError();
                int32_t r = UpdateJKZB(settled.Get(), nullptr);
                if (r == 0) r = UpadteJKZT(settled.Get());
                if (r != 0) {
                    // Nothing of the verdict is kept; the error of the store stays.
                    transaction.End(-1);
                    return stay();
                }
                text += ErrorText();
            }
            transaction.End(0);
        }
        for (auto& b : open)
            text += BatchLine(b.Get()) + W(kStillWaitingText);
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"获取扣款反馈成功。");
        return open.empty() ? 0 : 2;
    });
}

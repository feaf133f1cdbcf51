// Feedback: the results of asynchronous payments asked by serial number (J023 for plain
// batches, J145 for cloud ones) and applied to every batch of that request, and the refresh
// of the declarations that wait for feedback (FeedBack, AutoFeedBack).
#include <map>
#include <string>
#include <vector>

#include "f_GlobalAccessIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// These codes and texts repeat those of the file exchange in f_TaxPayG3Impl_Pay.cpp, so the same
// fault reads the same on either road. A change here has to be made there too.
constexpr int32_t kIllegalCode = 2006005;
constexpr char kIllegalText[] = "处理欠税明细信息出错！具体信息：欠税明细文件非法！";
constexpr int32_t kUnknownVoucherCode = 2006012;
constexpr char kUnknownVoucherText[] = "处理扣款反馈信息出错！具体信息：应征凭证序号不存在！";
constexpr char kCloudIllegalText[] = "解析扣款反馈异常，请联系主管税务机关。";
constexpr char kUndeterminedText[] =
    "缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。"
    "若缴款成功，可从申报表报送界面更新缴款结果（建议第二天更新）。若缴款失败，请重新缴款。";

using TBatches = std::vector<com::ComPtr<ITaxPayG3PCItem>>;

// FeedBack_YB reads the verdicts back through its own group after a handler has worked on this
// list, so the list has to hold the same batch objects and not copies of them.
com::ComPtr<ITaxPayG3PCItems> ListOf(const TBatches& batches) {
    com::ComPtr<ITaxPayG3PCItems> list(new TTaxPayG3PCItems());
    for (auto& b : batches)
        list->Add(b.Get());
    return list;
}

// Stores the batches with their write-back in one transaction; a failure leaves the stored
// codes the batches remember as they were.
int32_t StoreFeedback(TTaxPayG3Manager& m, ITaxPayG3PCItems* items) {
    // Taken before the writes: once the transaction is undone, the code a batch remembers as
    // stored must again match its row, and later comparisons with StoredKKFHDM rely on that.
    std::vector<std::optional<WideString>> stored;
    const TBatches batches = g3::BatchesOf(items);
    for (auto& b : batches)
        stored.push_back(g3::StoredKKFHDM(b.Get()));
    g3::TDbTransaction transaction;
    int32_t r = m.UpdateJKZB(items, nullptr);
    if (r == 0) r = m.UpadteJKZT(items);
    // Any nonzero result of the two writes reaches End as -1. The value End returns, not that of
    // the writes, decides whether the remembered codes are put back.
    r = transaction.End(r == 0 ? 0 : -1);
    if (r != 0)
        for (size_t i = 0; i < batches.size(); ++i)
            g3::SetStoredKKFHDM(batches[i].Get(), stored[i]);
    return r;
}

// The flags start empty; a batch the answer does not name keeps waiting for feedback, since
// only the bureau's word on it may make it payable again.
void StartFlags(const TBatches& batches) {
    // KKFHDM serves as a scratch string while an answer is read: the handlers append one character
    // per voucher or entry. Without the reset a waiting batch would start from "003", and its '0'
    // would count as a voucher that was not debited.
    for (auto& b : batches)
        b->SetKKFHDM(WideString());
}

// Refused by the bureau (10043): failed, payable again.
int32_t MarkFailed(TTaxPayG3Manager& m, const TBatches& batches) {
    for (auto& b : batches) {
        b->SetKKFHDM(g3::kNotDebited);
        // Requests passes over batches without a serial number, so clearing it keeps the refused
        // number from being asked again.
        b->SetYBLSH(WideString());
    }
    auto list = ListOf(batches);
    return StoreFeedback(m, list.Get());
}

// DoFeedBack_YB: one exchange for the request of these batches; 0 with the feedback text.
int32_t DoFeedBack_YB(TTaxPayG3Manager& m, const TBatches& group, std::string& response) {
    return m.Guarded("DoFeedBack_YB", [&] {
        response.clear();
        // The group must not be empty. Requests creates a group together with its first batch, so
        // front() exists for the groups FeedBack_YB passes in.
        ITaxPayG3PCItem* first = group.front().Get();
        // The first batch can speak for the whole group because Requests never mixes batches with
        // and without an SBXH.
        const bool cloud = !first->GetSBXH().empty();
        json::Writer w;
        w.BeginObject().Member("yblsh", first->GetYBLSH()).Member("nsrlx", "1");
        w.Member("nsrdah", g3::AgentDJXH()).EndObject();
        g3::TJsonExchange exchange = g3::SendJson(m, cloud ? u"J145" : u"J023", w.Text());
        // Parsed before the send result is looked at, since a failed send may still carry the
        // bureau's refusal code.
        const auto answer = json::Parse(exchange.answer);
        // Both uses of this lambda come after the check that the answer is an object, which the
        // dereference needs. The store inside MarkFailed runs before SetError because its
        // write-back sets an error text of its own; the bureau's message has to be the one that
        // remains.
        auto refusal = [&](bool failed) {
            const std::string message = (*answer)["errorMessage"].AsText();
            if (failed) MarkFailed(m, group);
            m.SetError(g3::kBusinessCode, message);
            LogError("[TTaxPayG3Manager.DoFeedBack_YB]" + message);
            return -1;
        };
        if (exchange.result != 0) {
            // A failed send marks the batches failed only when the bureau refused the number.
            if (answer && answer->IsObject() && (*answer)["errorCode"].AsText() == "10043")
                MarkFailed(m, group);
            LogError("TTaxPayG3Manager.DoFeedBack_YB  " + U8(m.ErrorText()));
            return -1;
        }
        if (!answer || !answer->IsObject()) {
            m.SetError(g3::kBusinessCode, g3::kNoResultText);
            LogError("[TTaxPayG3Manager.DoFeedBack_YB]没有返回缴款结果。（LResponse = nil）");
            return -1;
        }
        const std::string code = (*answer)["errorCode"].AsText();
        // 10042 reports the bureau's message and leaves the batches as they are, so they go on
        // waiting. 10043 also marks them as not debited and drops their serial number.
        if (code == "10042") return refusal(false);
        if (code == "10043") return refusal(true);
        const json::Value& data = (*answer)["data"];
        // The data member may be a string that holds JSON text or a nested JSON value. Both are
        // brought to text here, and FeedBack_YB parses that text again.
        const std::string dataText = data.IsString() ? data.AsText() : data.ToJson();
        // A string with the four letters null is treated like a real JSON null. An answer without
        // errorCode is refused even if it has data.
        if (!answer->Has("errorCode") || data.IsNull() || dataText.empty() || dataText == "null") {
            m.SetError(g3::kBusinessCode, g3::kNoResultText);
            LogError("[TTaxPayG3Manager.DoFeedBack_YB]没有返回缴款结果。（data = '）");
            return -1;
        }
        // The two handlers expect different roots: DealWithKKFK_CLOUD looks up "data" itself and
        // needs the whole answer, while DealWithKKFK_JSON looks for "kkfkLb" directly and needs
        // the inner text.
        response = cloud ? exchange.answer : dataText;
        return 0;
    });
}

// Works in three passes: the answer is checked, the named vouchers are applied, then the flags of
// each batch become a code and the batches are stored. KKFHDM must be empty on entry, which
// StartFlags provides, because the second pass collects one flag per voucher in it.
int32_t DealWithKKFK_JSON(TTaxPayG3Manager& m, ITaxPayG3PCItems* items, const json::Value& data) {
    return m.Guarded("DealWithKKFK_JSON", [&] {
        const json::Value& vouchers = data["kkfkLb"];
        if (!vouchers.IsArray() || vouchers.Count() == 0) {
            m.SetError(kIllegalCode, kIllegalText);
            return -1;
        }
        const TBatches batches = g3::BatchesOf(items);
        std::map<WideString, ITaxPayG3PCItem*> byYzpzxh; // the first batch of a number counts
        // Walking backwards lets an earlier batch overwrite a later one with the same number. With
        // batches A and B sharing a number, B is entered first and A then replaces it.
        for (auto it = batches.rbegin(); it != batches.rend(); ++it)
            byYzpzxh[(*it)->GetYZPZXH()] = it->Get();
        // The whole answer is checked before any batch changes.
        std::vector<std::pair<const json::Value*, ITaxPayG3PCItem*>> named;
        for (const json::Value& e : vouchers.Items()) {
            const json::Value& details = e["szmxLb"];
            // The voucher number is read from the first detail row, so a voucher without detail
            // rows has no number and makes the whole answer illegal.
            const std::string yzpzxh =
                details.IsArray() && details.Count() > 0 ? g3::Trimmed(details[0], "yzpzxh") : std::string();
            // An amount counts as negative when a plain amount follows the minus sign, as in
            // "-5.00". Text such as "abc" passes this check and is later taken as zero by
            // BureauAmount. One negative detail is enough to refuse the whole answer.
            bool negative = g3::IsNegativeAmount(e["sjse"].AsText());
            for (const json::Value& d : details.Items())
                negative = negative || g3::IsNegativeAmount(d["ybtse"].AsText());
            if (yzpzxh.empty() || negative) {
                m.SetError(kIllegalCode, kIllegalText);
                return -1;
            }
            // A voucher of another batch of the same request that got its verdict earlier is
            // passed over; an answer naming none of these batches is the bureau's fault.
            auto found = byYzpzxh.find(W(yzpzxh));
            // The pairs hold bare pointers into the parsed answer and into the batches. Both stay
            // alive until this call returns, so neither may be rebuilt between the check and the
            // pass that applies the vouchers.
            if (found != byYzpzxh.end()) named.emplace_back(&e, found->second);
        }
        if (named.empty()) {
            m.SetError(kUnknownVoucherCode, kUnknownVoucherText);
            return -1;
        }
        for (const auto& [voucher, found] : named) {
            const json::Value& e = *voucher;
            com::ComPtr<ITaxPayG3PCItem> batch(found);
            // Receipt numbers are added to those the batch already has, so a batch with two
            // vouchers ends up with both, separated by a comma.
            if (e.Has("dzsphm")) g3::AddReceiptNumber(batch.Get(), W(g3::Trimmed(e, "dzsphm")));
            if (e.Has("kkfhmc")) batch->SetKKFHMC(W(g3::Trimmed(e, "kkfhmc")));
            // Codes other than "000" and "002", the empty one included, give '2', so a verdict
            // that cannot be read never counts as a debit.
            const char16_t flag = g3::DebitFlagOf(g3::Trimmed(e, "kkfhdm"));
            // Appended, not assigned: a batch with one debited and one refused voucher collects
            // "10", which DebitOutcomeOf reads as partly debited.
            batch->SetKKFHDM(batch->GetKKFHDM() + flag);
            // Refused and undetermined vouchers add nothing: of 100.00 with flag '1' and 40.00
            // with flag '0', SJSE grows by 100.00.
            if (flag == u'1' && e.Has("sjse"))
                batch->SetSJSE(batch->GetSJSE() + g3::BureauAmount(e["sjse"].AsText()));
            batch->SetKKFKTBBZ(1);
            // The callback hands detail values over by name and returns nullopt for a missing or
            // null member, which keeps it apart from an empty text. ApplyVoucherFeedback feeds the
            // same merge from XML rows.
            for (const json::Value& d : e["szmxLb"].Items())
                g3::MergeLevyDetail(batch.Get(), [&](const char* name) -> std::optional<std::string> {
                    if (!d.Has(name) || d[name].IsNull()) return std::nullopt;
                    return d[name].AsText();
                });
        }
        int32_t result = 0;
        WideString unnamed;
        for (auto& b : batches) {
            const g3::TDebitOutcome outcome = g3::DebitOutcomeOf(b->GetKKFHDM());
            if (outcome.code.empty()) {
                // Not named by the answer: it keeps waiting, and nothing says it was paid.
                b->SetKKFHDM(g3::kSentAwaiting);
                result = -1;
                unnamed += u"[" + g3::MonthText(b->GetSDYF()) + u"][" + g3::TitleOf(b->GetBBLB()) + u"]" +
                           W(g3::kNoResultText);
                continue;
            }
            // The collected flags must be replaced by a real code before StoreFeedback runs, or
            // the scratch string would be written as the state of the batch.
            b->SetKKFHDM(outcome.code);
            if (outcome.code == g3::kDebited || outcome.code == g3::kPartlyDebited) b->SetJKRQ(rtl::Now());
            result = outcome.result;
        }
        // A debit of some batches of the request is no success of the request.
        if (!unnamed.empty() && result == 0) result = 2;
        if (int32_t r = StoreFeedback(m, items); r != 0) return r;
        // The lines for unnamed batches are added after the store because the write-back sets the
        // error text. A line break goes in between unless that text is empty or already ends with
        // one.
        if (!unnamed.empty()) {
            const WideString written = m.ErrorText();
            m.SetError(g3::kBusinessCode,
                       written + (written.empty() || written.ends_with(u"\n") ? u"" : u"\r\n") + unnamed);
        }
        return result;
    });
}

// Here the verdicts go by SBXH: an element of "data" has one code and message for a list of SBXH
// numbers. As on the plain road, KKFHDM must be empty on entry and collects the flags.
int32_t DealWithKKFK_CLOUD(TTaxPayG3Manager& m, ITaxPayG3PCItems* items, const json::Value& answer) {
    return m.Guarded("DealWithKKFK_CLOUD", [&] {
        const json::Value& data = answer["data"];
        if (!data.IsArray()) {
            m.SetError(g3::kBusinessCode, kCloudIllegalText);
            LogError(
                "TTaxPayG3Manager.DealWithKKFK_CLOUD 反馈报文中data不是数组类型：not Assigned(LArray)。");
            return -1;
        }
        const TBatches batches = g3::BatchesOf(items);
        // Ignores letter case and returns null for a number outside this group; the caller skips
        // such an entry.
        auto find = [&](const std::string& sbxh) -> ITaxPayG3PCItem* {
            for (auto& b : batches)
                if (rtl::SameText(U8(b->GetSBXH()), sbxh)) return b.Get();
            return nullptr;
        };
        WideString msg;
        auto add = [&](const WideString& line) { msg += (msg.empty() ? u"" : u"\r\n") + line; };
        for (const json::Value& e : data.Items()) {
            const json::Value& sbxhs = e["sbxhs"];
            if (!sbxhs.IsArray()) continue;
            // The flags mean the reverse of those of DebitFlagOf: here '1' is an error and '0' a
            // success. For that reason the loop below judges them itself, and DebitOutcomeOf must
            // not be used on them.
            const std::string code = rtl::Trim(e["code"].AsText());
            // Paid only on the bureau's success; any code it does not explain is undetermined.
            const char16_t* flag = rtl::SameText(code, "ERROR")     ? u"1"
                                   : rtl::SameText(code, "SUCCESS") ? u"0"
                                                                    : u"2";
            const WideString message = W(rtl::Trim(e["message"].AsText()));
            ITaxPayG3PCItem* last = nullptr;
            for (const json::Value& entry : sbxhs.Items()) {
                last = find(rtl::Trim(entry.AsText()));
                if (!last) continue;
                // A batch may be named by more than one element, so its flags add up. A success
                // followed by an error gives "01".
                last->SetKKFHDM(last->GetKKFHDM() + flag);
                if (flag[0] != u'0' && !message.empty()) add(message);
                last->SetKKFHMC(message);
            }
            if (last) last->SetDZSPHM(W(rtl::Trim(e["dzsphm"].AsText())));
        }
        int32_t result = 0;
        for (auto& b : batches) {
            // The worst flag wins: "01" becomes not debited, "02" undetermined, and a batch counts
            // as debited when it has nothing but '0'. This road has no partly debited state,
            // unlike the plain one.
            const WideString flags = b->GetKKFHDM();
            if (flags.empty()) {
                b->SetKKFHDM(g3::kSentAwaiting);
                result = -1;
                add(u"[" + g3::MonthText(b->GetSDYF()) + u"][" + g3::TitleOf(b->GetBBLB()) + u"]" +
                    W(g3::kNoResultText));
            } else if (flags.find(u'1') != WideString::npos) {
                b->SetKKFHDM(g3::kNotDebited);
                result = -1;
            } else if (flags.find(u'2') != WideString::npos) {
                b->SetKKFHDM(g3::kUndetermined);
                result = 2;
                add(u"【" + g3::MonthText(b->GetSDYF()) + u"】[" + g3::TitleOf(b->GetBBLB()) + u"]，" +
                    W(kUndeterminedText));
            } else {
                b->SetKKFHDM(g3::kDebited);
                result = 0;
                // No amount is read from the cloud answer, so a paid batch whose SJSE is still
                // zero gets the sum of its levy items. Items of 100.00 with 0.50 ZNJ and 20.00
                // with none give 120.50. An amount already present is kept.
                if (b->GetSJSE() == rtl::Currency()) {
                    com::ComPtr<ITaxPayG3ZSPMItems> zspms;
                    b->GetZSPMs(&zspms);
                    rtl::Currency paid;
                    for (int32_t i = 0; i < zspms->Count(); ++i) {
                        com::ComPtr<ITaxPayG3ZSPMItem> z;
                        zspms->GetItem(i, &z);
                        if (z) paid = paid + z->GetYBTSE() + z->GetZNJ();
                    }
                    b->SetSJSE(paid);
                }
            }
        }
        // Set before the store so that the messages stand even if the write-back leaves the text
        // alone. The comparison after the store then keeps them from appearing twice.
        m.SetError(g3::kBusinessCode, msg);
        if (int32_t r = StoreFeedback(m, items); r != 0) return r;
        // The write-back replaced the text with its result line; the bureau's words come first.
        if (!msg.empty() && m.ErrorText() != msg) m.SetErrorText(msg + u"\r\n" + m.ErrorText());
        return result;
    });
}

// The batches grouped by the request they were sent in, in order of first appearance. A batch
// without a serial number was not sent by this road (a debit over the file exchange waits for
// its own feedback): asking for it would have the bureau refuse it and make it payable again.
std::vector<TBatches> Requests(ITaxPayG3PCItems* items) {
    std::vector<TBatches> groups;
    // Maps to a position and not to a pointer, because groups may move its elements when it grows.
    std::map<WideString, size_t> bySerial;
    for (auto& b : g3::BatchesOf(items)) {
        if (b->GetYBLSH().empty()) continue;
        // The prefix keeps the two roads apart: serial 123 gives "P:123" for a plain batch and
        // "C:123" for a cloud one, so they are asked with different business codes.
        const WideString key = (b->GetSBXH().empty() ? u"P:" : u"C:") + b->GetYBLSH();
        auto found = bySerial.find(key);
        if (found == bySerial.end()) {
            bySerial[key] = groups.size();
            groups.push_back({b});
        } else {
            groups[found->second].push_back(b);
        }
    }
    return groups;
}

// Compares text with both ends included, so it follows calendar order as long as the months have
// equal width with the year first, as "202403" between "202401" and "202412". An empty upper end
// lets no month through.
bool InRange(const WideString& month, ITaxPayG3PCQueryCondition* cond) {
    return month >= cond->GetSDYF_Q() && month <= cond->GetSDYF_Z();
}

WideString RangeText(ITaxPayG3PCQueryCondition* cond) {
    if (cond->GetSDYF_Q() == cond->GetSDYF_Z()) return g3::MonthText(cond->GetSDYF_Q());
    return g3::MonthText(cond->GetSDYF_Q()) + u" 至 " + g3::MonthText(cond->GetSDYF_Z());
}

using TInfos = std::vector<com::ComPtr<IQOR_DeclareInfo>>;

// A null list gives an empty vector and null entries are dropped, so callers can use the elements
// without checking them.
TInfos InfosOf(IQOR_DeclareInfos* infos) {
    TInfos out;
    for (int32_t i = 0; infos && i < infos->Count(); ++i) {
        com::ComPtr<IQOR_DeclareInfo> info;
        infos->GetItem(i, &info);
        if (info) out.push_back(info);
    }
    return out;
}

// AutoFeedBack looks at the states of its own pointers after DoFeedBack has worked on this list,
// so the list must refer to the same declarations.
com::ComPtr<IQOR_DeclareInfos> DeclareListOf(const TInfos& infos) {
    com::ComPtr<IQOR_DeclareInfos> list(new TQOR_DeclareInfos());
    for (auto& i : infos)
        list->Add(i.Get());
    return list;
}

} // namespace

// Uses the batches handed in or, without them, loads the waiting ones through the condition. Each
// request is asked and applied on its own. Returns 0 when all requests succeeded, -1 when all
// failed or there was nothing to ask, and 1 for a mix.
int32_t STDCALL TTaxPayG3Manager::FeedBack_YB(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                                              IProgressView* view) {
    return Guarded("FeedBack_YB", [&] {
        ClearError();
        if (!items && !cond) return -1;
        g3::TProgressGuard progress(view, u"正在获取缴款反馈信息");
        progress.Step(20);
        com::ComPtr<ITaxPayG3PCItems> list(items);
        if (!list) {
            // This changes the caller's condition object, which keeps the awaiting filter after
            // the call.
            cond->SetJKZT(G3JKZT::AwaitingFeedback);
            if (LoadObjects(cond, list, progress.View()) == -1) return -1;
        }
        const std::vector<TBatches> requests = Requests(list.Get());
        if (requests.empty()) {
            LogError("[TTaxPayG3Manager.FeedBack_YB] 没有需要获取反馈的数据！");
            SetError(g3::kBusinessCode, "没有需要获取反馈的数据！");
            return -1;
        }
        progress.Caption(u"正在获取缴款反馈");
        progress.Step(50);
        size_t failed = 0, partial = 0;
        WideString text;
        for (const TBatches& group : requests) {
            std::string response;
            if (DoFeedBack_YB(*this, group, response) != 0) {
                ++failed;
                // The text is collected at once, as the next request overwrites the error.
                text += u"\n\r" + ErrorText();
                continue;
            }
            // A handler that returns before storing leaves the batches with empty or half-filled
            // flags. These codes put such a batch back, recognised below by a code that differs
            // from the one remembered as stored.
            std::vector<WideString> before;
            for (auto& b : group)
                before.push_back(b->GetKKFHDM());
            StartFlags(group);
            auto groupList = ListOf(group);
            const auto parsed = json::Parse(response);
            int32_t r = -1;
            if (!parsed) {
                SetError(g3::kBusinessCode, g3::kNoResultText);
                for (auto& b : group)
                    b->SetKKFHDM(g3::kSentAwaiting);
            } else if (group.front()->GetSBXH().empty()) {
                r = DealWithKKFK_JSON(*this, groupList.Get(), *parsed);
            } else {
                r = DealWithKKFK_CLOUD(*this, groupList.Get(), *parsed);
            }
            // A failure before anything was stored leaves the batches waiting as they were.
            for (size_t i = 0; i < group.size(); ++i)
                if (g3::StoredKKFHDM(group[i].Get()) != group[i]->GetKKFHDM()) group[i]->SetKKFHDM(before[i]);
            // With three requests of which one fails and one is partial, the counts are 1 and 1
            // and the method returns 1. If all three are partial, none has failed and the result
            // is 1 as well.
            if (r == -1) ++failed;
            if (r == 2) ++partial;
            if (r != 0) text += u"\n\r" + ErrorText();
        }
        int32_t result = 0;
        if (failed == 0 && partial == 0)
            SetError(g3::kBusinessCode, "缴款成功！");
        else if (failed == requests.size()) {
            SetError(g3::kBusinessCode, u"缴款失败！" + text);
            result = -1;
        } else {
            SetError(g3::kBusinessCode, u"缴款已完成！" + text);
            result = 1;
        }
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"用户进行了异步缴款反馈。");
        progress.Step(100);
        return result;
    });
}

int32_t STDCALL TTaxPayG3Manager::FeedBack(ITaxPayG3PCQueryCondition* cond, IProgressView* view) {
    return Guarded("FeedBack", [&] {
        ClearError();
        g3::TProgressGuard progress(view, u"正在获取缴款反馈信息");
        progress.Step(20);
        // Debits of the file exchange left waiting get their verdict first, so that the
        // declarations read below show it.
        WideString verdictText;
        const int32_t verdict = FeedBackKKFK(cond, verdictText);
        // Code and text are saved here because ClearError and the loading of the declarations
        // would wipe them before they are reported at the end.
        const int32_t askCode = ErrorCode();
        const WideString askText = ErrorText();
        ClearError();
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(nullptr, infos) == -1) return -1;
        TInfos waiting;
        for (auto& info : InfosOf(infos.Get()))
            if (info->GetDeclareState() == 2 && InRange(info->GetSDYF(), cond)) waiting.push_back(info);
        progress.Step(50);
        // A verdict of 1 means the file exchange had nothing to ask. It becomes an error when no
        // declaration waits either.
        if (waiting.empty() && verdict == 1) {
            SetError(g3::kQueryCode, "不存在需要获取反馈的记录！");
            return -1;
        }
        if (!waiting.empty() && DoFeedBack(DeclareListOf(waiting).Get()) != 0) return -1;
        // A failed verdict brings back the saved code and puts its text before the verdict text. A
        // verdict of 1 leaves the error as DoFeedBack set it.
        if (verdict == -1)
            SetError(askCode, askText + (askText.empty() ? u"" : u"\r\n") + verdictText);
        else if (verdict != 1)
            SetError(g3::kBusinessCode, verdictText);
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"用户进行了缴款反馈。");
        progress.Step(100);
        // Verdicts other than -1 return 0 here, so a caller learns the details from the error
        // text.
        return verdict == -1 ? -1 : 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::AutoFeedBack(ITaxPayG3PCQueryCondition* cond, bool& needPay,
                                               IProgressView* view) {
    // True from the start and on every error path; the finish lambda is what sets it to false. A
    // caller has to read it together with the result: 0 and true means there is tax to pay.
    needPay = true;
    return Guarded("AutoFeedBack", [&] {
        ClearError();
        needPay = true;
        g3::TProgressGuard progress(view, u"正在获取缴款反馈信息");
        progress.Step(20);
        // The same road as FeedBack: a debit of the file exchange left waiting gets its verdict
        // before the declarations are sorted; one that still waits counts as sent.
        WideString verdictText;
        FeedBackKKFK(cond, verdictText);
        ClearError();
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(nullptr, infos) == -1) return -1;
        // A declaration enters "all" and at most one other group. One that fits no branch stays in
        // "all" alone, which keeps the size comparisons below from taking the set as complete.
        TInfos all, notDone, waiting, paid, noNeed, sent, undetermined, toPay;
        for (auto& info : InfosOf(infos.Get())) {
            if (!InRange(info->GetSDYF(), cond) || !info->GetActive()) continue;
            all.push_back(info);
            const int32_t jkzt = info->GetJKZT();
            const int32_t state = info->GetDeclareState();
            const bool unpaid = jkzt == G3JKZT::NotPaid || jkzt == G3JKZT::Failed;
            if (unpaid && (state == 0 || state == 1))
                notDone.push_back(info);
            else if (unpaid && state == 2)
                waiting.push_back(info);
            // Declared and not paid: there is tax to pay.
            else if (unpaid && state == 3)
                toPay.push_back(info);
            else if (jkzt == G3JKZT::Paid)
                paid.push_back(info);
            else if (jkzt == G3JKZT::NothingToPay)
                noNeed.push_back(info);
            else if (jkzt == G3JKZT::AwaitingFeedback)
                sent.push_back(info);
            else if (jkzt == G3JKZT::Undetermined)
                undetermined.push_back(info);
        }
        const WideString range = RangeText(cond);
        if (all.empty() || notDone.size() == all.size()) {
            SetError(g3::kQueryCode, range + u"申报未完成，暂无需缴款。");
            return -1;
        }
        auto finish = [&](const WideString& message) {
            SetError(g3::kQueryCode, message);
            needPay = false;
            progress.Step(100);
            return 0;
        };
        // Every declaration is paid, free of payment, sent or undetermined. One sentence speaks
        // for the whole range, and a declaration still waiting for its debit outranks an
        // undetermined one.
        if (paid.size() + noNeed.size() + sent.size() + undetermined.size() == all.size()) {
            WideString text = u"缴款已经完成，暂无需缴款。";
            if (noNeed.size() == all.size())
                text = u"税款不足一元，无需缴款。";
            else if (!sent.empty())
                text = u"缴款未完成，请点击【缴款反馈】按钮查询缴款结果。";
            else if (!undetermined.empty())
                text = W(kUndeterminedText);
            return finish(range + text);
        }
        if (!waiting.empty()) {
            if (DoFeedBack(DeclareListOf(waiting).Get()) == -1) return -1;
            // Runs from the end because erasing an element shifts those behind it. Removing index
            // 1 of three leaves index 0, the next one visited, where it was.
            for (size_t i = waiting.size(); i-- > 0;) {
                auto info = waiting[i];
                const int32_t jkzt = info->GetJKZT();
                // The payment state is asked first, then report state 3 means there is tax to pay.
                // A declaration that matches nothing stays in waiting and is reported as not
                // finished.
                TInfos* target = jkzt == G3JKZT::Paid           ? &paid
                                 : jkzt == G3JKZT::NothingToPay ? &noNeed
                                 : jkzt == G3JKZT::Undetermined ? &undetermined
                                 : info->GetReportState() == 3  ? &toPay
                                                                : nullptr;
                if (!target) continue;
                target->push_back(info);
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (notDone.size() + waiting.size() == all.size()) {
            SetError(g3::kQueryCode, range + u"申报未完成，暂无需缴款。");
            return -1;
        }
        // Leaves with needPay still true: one payable declaration is enough, whatever the others
        // say.
        if (!toPay.empty()) {
            progress.Step(100);
            return 0;
        }
        WideString message;
        auto lines = [&](const TInfos& group, const WideString& text) {
            for (auto& info : group)
                message += u"\n\r" + g3::MonthText(info->GetSDYF()) + g3::TitleOf(info->GetBBLB()) + text;
        };
        lines(paid, u"缴款已经完成，暂无需缴款。");
        lines(noNeed, u"税款不足一元，无需缴款。");
        lines(waiting, u"申报未完成，暂无需缴款。");
        lines(notDone, u"申报未完成，暂无需缴款。");
        lines(undetermined, W(kUndeterminedText));
        return finish(message);
    });
}

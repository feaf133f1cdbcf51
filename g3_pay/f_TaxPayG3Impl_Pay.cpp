// The synchronous debit over the file exchange (business code 6044): the batches are claimed
// and stored, "kkqq.xml" is packed and sent, and the bureau's debit feedback is read into the
// batches and their levy items, stored again and written back to the declarations.
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "f_BaseFuncsIntf.h"
#include "f_BusinessIntf_Text.h"
#include "f_CAManagerIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_SysConfigIntf.h"
#include "f_TaxPayG3Impl.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr int32_t kNoDetailCode = 2006007;
constexpr char kNoDetailText[] = "生成扣款请求文件失败！具体信息：不存在应征明细数据！";
constexpr int32_t kBadFeedbackCode = 2006006;
constexpr char kBadFeedbackText[] = "获取扣款反馈文件失败！";
constexpr int32_t kIllegalFileCode = 2006005;
constexpr char kIllegalFileText[] = "处理欠税明细信息出错！具体信息：欠税明细文件非法！";
constexpr int32_t kUnknownVoucherCode = 2006012;
constexpr char kUnknownVoucherText[] = "处理扣款反馈信息出错！具体信息：应征凭证序号不存在！";
constexpr int32_t kNoBatchCode = 2006009;
constexpr char kNoBatchText[] = "处理扣款反馈信息出错！具体信息：获取缴款明细信息失败！";
constexpr int32_t kNotReceivedCode = 2006016;
constexpr char kNotReceivedText[] = "税局未收到您的扣款请求，请重新尝试扣款操作。";
constexpr char kNoAgreementText[] = "请选择缴款使用的三方协议！";
// A batch whose stored state moved on since it was loaded is not sent again.
constexpr char kLostClaimText[] =
    "该报表税款正在其他地方缴款或已缴款，本次未发送扣款请求，请重新加载后再操作。";

// Goes through the text once, so the "&" of an entity it has just written is not escaped again:
// "a<b&c" gives "a&lt;b&amp;c". Working byte by byte suits UTF-8, where the bytes of multi-byte
// characters never equal these five signs.
std::string EscapeXml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Value(const WideString& text) {
    return EscapeXml(U8(text));
}

// The progress view of the payment, closed on every way out.
class TPayProgress {
public:
    // Without a view from the caller a default one is created, so the rest of the payment can use
    // View() without a null check.
    explicit TPayProgress(IProgressView* view) : view_(view) {
        if (!view_) view_ = new TDefaultProgressView();
        view_->Show(u"正在发送缴款请求", 100, u"进度");
        Step(0);
    }
    ~TPayProgress() { view_->Close(); }
    // A copy would close the shared view a second time from its own destructor, so copying is
    // ruled out.
    TPayProgress(const TPayProgress&) = delete;
    TPayProgress& operator=(const TPayProgress&) = delete;

    void Caption(const WideString& text) { view_->SetCaption(text); }
    // Pending window messages are handled at each step so that the new position shows. Other
    // handlers may therefore run in the middle of a payment.
    void Step(int32_t position) {
        view_->SetPosition(position);
        winapi::ProcessMessages();
    }
    IProgressView* View() const { return view_.Get(); }

private:
    com::ComPtr<IProgressView> view_;
};

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The debit code and status a batch goes back to when its payment is rolled back.
struct TBatchState {
    // Two stored codes are kept apart: "stored" is what the batch remembered before the claim,
    // while "replaced" is what the claim found in the row. RestoreTo uses the first, ReleaseClaims
    // writes back the second.
    WideString kkfhdm;
    int32_t jkzt = 0;
    std::optional<WideString> stored;
    std::optional<WideString> replaced; // the stored code the claim replaced; nullopt: a new row

    // Has to be called before ClaimBatch, which may change the batch. "replaced" starts empty and
    // is filled by the claim.
    static TBatchState Of(ITaxPayG3PCItem* batch) {
        return {batch->GetKKFHDM(), batch->GetJKZT(), g3::StoredKKFHDM(batch), std::nullopt};
    }
    // Puts back the object in memory only. It is enough by itself when the transaction was undone;
    // after a commit the rows need ReleaseClaims.
    void RestoreTo(ITaxPayG3PCItem* batch) const {
        batch->SetKKFHDM(kkfhdm);
        batch->SetJKZT(jkzt);
        g3::SetStoredKKFHDM(batch, stored);
    }
};

// "[SDYF][BBLB]" of a batch.
WideString BatchTag(ITaxPayG3PCItem* batch) {
    return u"[" + batch->GetSDYF() + u"][" + batch->GetBBLB() + u"]";
}

// The batches of a request that never left the host, put back in one commit: a row the claim
// made goes with its levy lines, a claimed row takes its former code again (compare and set on
// "003"), and the declarations follow. The send's error stays the operation's. A write that
// fails raises with the database's reason: the batches then still wait for the bureau.
void ReleaseClaims(TTaxPayG3Manager& m, ITaxPayG3PCItems* claimed, const std::vector<TBatchState>& states) {
    // The writes below set errors of their own, so the error of the send is saved here and set
    // again at the end.
    const int32_t code = m.ErrorCode();
    const WideString text = m.ErrorText();
    const int32_t agent = m.AgentId();
    // Position i of states belongs to position i of claimed. DoPayTaxBracket adds to both in the
    // same step, and this lookup depends on it.
    auto batchAt = [&](size_t i) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        claimed->GetItem(static_cast<int32_t>(i), &batch);
        return batch;
    };
    // Goes over all batches, including those the loop below has already restored in memory, since
    // their rows fall back to waiting together with the others. Leaving by the exception means
    // End(0) is not reached.
    auto fail = [&](const std::string& reason) {
        // The rows still wait for the bureau, and so do the batches.
        for (size_t i = 0; i < states.size(); ++i) {
            auto batch = batchAt(i);
            batch->SetKKFHDM(g3::kSentAwaiting);
            batch->SetJKZT(G3JKZT::AwaitingFeedback);
            g3::SetStoredKKFHDM(batch.Get(), WideString(g3::kSentAwaiting));
        }
        throw rtl::Exception("撤回缴款状态失败，报表仍在等待税局反馈：" + reason);
    };
    g3::TDbTransaction transaction;
    for (size_t i = 0; i < states.size(); ++i) {
        auto batch = batchAt(i);
        const TBatchState& state = states[i];
        // A claimed row needs one statement; a row the claim created needs two, the second for its
        // levy lines.
        std::vector<std::string> statements(1);
        // A row that held "002" before the claim now holds "003" and gets "002" again. The
        // condition on "003" leaves a row alone whose state has moved on since.
        if (state.replaced) {
            FormatSQL("UPDATE JKZB SET KKFHDM=%q WHERE KJYWRID=%d AND WYSBH=%q AND KKFHDM=%q",
                      {*state.replaced, agent, batch->GetWYSBH(), g3::kSentAwaiting}, statements[0]);
        } else {
            FormatSQL("DELETE FROM JKZB WHERE KJYWRID=%d AND WYSBH=%q AND KKFHDM=%q",
                      {agent, batch->GetWYSBH(), g3::kSentAwaiting}, statements[0]);
            statements.emplace_back();
            FormatSQL("DELETE FROM JKMX WHERE KJYWRID=%d AND WYSBH=%q", {agent, batch->GetWYSBH()},
                      statements[1]);
        }
        for (const std::string& sql : statements) {
            std::string error;
            if (!m.ExecuteCommand(sql, error)) {
                LogDetail(sql, "[TTaxPayG3Manager.ReleaseClaims]" + error);
                fail(error);
            }
        }
        // The batch mirrors its row again: a fresh download of a failed row is failed.
        state.RestoreTo(batch.Get());
        if (state.replaced) batch->SetKKFHDM(*state.replaced);
        // After a delete this is nullopt, so the batch again counts as one without a stored row.
        g3::SetStoredKKFHDM(batch.Get(), state.replaced);
    }
    // Runs inside the same transaction and after all rows are back, so the declarations are
    // derived from the restored states and commit together with them.
    if (m.UpadteJKZT(claimed) != 0) fail(U8(m.ErrorText()));
    try {
        // A commit that raises is turned into the same failure as a failed statement, so the
        // batches in memory are set back to waiting as well.
        transaction.End(0);
    } catch (const std::exception& e) {
        fail(e.what());
    }
    m.SetError(code, text);
}

using g3::ClaimBatch;
using g3::EClaim;

} // namespace

// ---- Shared shapes of the file-exchange roads ----

namespace g3 {

// Splits the answer into the header file, which is just noted as found, and the data file, whose
// path is kept. If several other files come, the last one is taken. A missing file list gives a
// count of 0, which DoPayTax treats as no feedback yet.
TResponseFiles ChooseResponseFiles(INetRequest* request) {
    TResponseFiles chosen;
    com::ComPtr<INetFileItems> files;
    request->GetResponseFiles(&files);
    chosen.count = files ? files->Count() : 0;
    for (int32_t i = 0; i < chosen.count; ++i) {
        com::ComPtr<INetFileItem> file;
        files->GetItem(i, &file);
        if (!file) continue;
        WideString path;
        file->GetFileName(path);
        const std::string local = U8(path);
        // Compares the bare name without regard to case, because the path starts with a local
        // directory.
        if (rtl::SameText(BaseName(local), "SB_HEAD.xml"))
            chosen.headFound = true;
        else
            chosen.dataFile = local;
    }
    return chosen;
}

// Reads digits with an optional decimal part and nothing else: "12.5" gives 12.50, while "-5",
// "1,200", "1e3", ".5" and "5." give nullopt. Callers can thus tell an unreadable amount from
// zero.
std::optional<rtl::Currency> PlainAmount(const std::string& text) {
    const std::string t = rtl::Trim(text);
    const size_t point = t.find('.');
    // Without a point, find returns npos and substr takes the whole text. "1.2.3" leaves "2.3" as
    // the decimal part, which the digit check refuses.
    const std::string whole = t.substr(0, point);
    const std::string part = point == std::string::npos ? std::string() : t.substr(point + 1);
    // True for an empty string too, so an empty whole part and a point with nothing behind it are
    // checked separately.
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    // Thirteen whole digits keep every amount exact in a double and inside the currency's range.
    if (whole.empty() || whole.size() > 13 || !digits(whole) || !digits(part)) return std::nullopt;
    if (point != std::string::npos && part.empty()) return std::nullopt;
    double value = 0;
    // Decimals beyond the eighth are cut off before parsing; the result is rounded to two places
    // anyway. from_chars does not depend on the locale, so the point is read as the decimal sign
    // on any system.
    const std::string plain = whole + (part.empty() ? "" : "." + part.substr(0, 8));
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    return rtl::Currency::FromDouble(funcs->RoundTo(value, 2));
}

// Judges by the sign, not by the value, so "-0.00" counts as negative. A lone "-" or "-abc" does
// not, because no plain amount follows.
bool IsNegativeAmount(const std::string& text) {
    const std::string t = rtl::Trim(text);
    return t.size() > 1 && t[0] == '-' && PlainAmount(t.substr(1)).has_value();
}

// An unreadable amount becomes zero, and so does a negative one. The checks with IsNegativeAmount
// therefore have to run before amounts are read through this method.
rtl::Currency BureauAmount(const std::string& text) {
    return PlainAmount(text).value_or(rtl::Currency());
}

// A missing element stays nullopt while an empty one gives an empty text. DealKKFK refuses a
// voucher without a number on that basis, and ApplyVoucherFeedback leaves fields alone that the
// bureau did not send.
TVoucherFeedback TVoucherFeedback::Read(const xml::Node& voucher) {
    auto text = [](const xml::Node& parent, const char* name) -> std::optional<std::string> {
        if (xml::Node n = parent.Child(name)) return n.Text();
        return std::nullopt;
    };
    TVoucherFeedback v;
    v.yzpzxh = text(voucher, "yzpzxh");
    v.dzsphm = text(voucher, "dzsphm");
    v.kkfhmc = text(voucher, "kkfhmc");
    v.kkfhDm = text(voucher, "kkfhDm");
    v.sjse = text(voucher, "sjse");
    const xml::Node grid = voucher.Child("szmxGrid");
    // Asks for a row with this exact name, whereas the loop below reads all children of the grid.
    // A voucher without such a row makes DealKKFK refuse the file.
    v.hasLevyRow = static_cast<bool>(grid.Child("szmxGridlb"));
    for (const xml::Node& detail : grid.Children()) {
        TLevyLine& line = v.levyLines.emplace_back();
        // The values stand in the order of kLevyNames, which LevyText uses to find them again, so
        // both loops have to go by the same array.
        for (size_t i = 0; i < kLevyNames.size(); ++i)
            line[i] = text(detail, kLevyNames[i]);
    }
    return v;
}

std::optional<std::string> TVoucherFeedback::LevyText(const TLevyLine& line, const char* name) {
    for (size_t i = 0; i < kLevyNames.size(); ++i)
        if (std::strcmp(kLevyNames[i], name) == 0) return line[i];
    return std::nullopt;
}

// Called once per voucher and adds to the batch: flags, amounts and receipt numbers build up over
// several vouchers, while KKFHMC keeps the last one sent. KKFHDM must have been emptied before the
// first call.
void ApplyVoucherFeedback(ITaxPayG3PCItem* batch, const TVoucherFeedback& voucher) {
    if (voucher.dzsphm) AddReceiptNumber(batch, W(rtl::Trim(*voucher.dzsphm)));
    if (voucher.kkfhmc) batch->SetKKFHMC(W(*voucher.kkfhmc));
    // A voucher without a debit code is read as an empty code and gets '2', undetermined.
    const char16_t flag = DebitFlagOf(voucher.kkfhDm ? rtl::Trim(*voucher.kkfhDm) : std::string());
    const bool debited = flag == u'1';
    batch->SetKKFHDM(batch->GetKKFHDM() + flag);
    if (voucher.sjse && debited) batch->SetSJSE(batch->GetSJSE() + BureauAmount(*voucher.sjse));
    batch->SetKKFKTBBZ(1);
    for (const TVoucherFeedback::TLevyLine& line : voucher.levyLines)
        MergeLevyDetail(batch, [&](const char* name) { return TVoucherFeedback::LevyText(line, name); });
}

void AddReceiptNumber(ITaxPayG3PCItem* batch, const WideString& number) {
    if (number.empty()) return;
    const WideString numbers = batch->GetDZSPHM();
    // The commas on both sides make whole numbers match: "12" is not found in "123,45", because
    // ",123,45," does not contain ",12,". A number already listed is not added again.
    if ((u"," + numbers + u",").find(u"," + number + u",") != WideString::npos) return;
    batch->SetDZSPHM(numbers.empty() ? number : numbers + u"," + number);
}

// Turns the bureau's code into one character: "000" becomes '1' for debited and "002" becomes '0'
// for not debited. Note that the digits run against the codes.
char16_t DebitFlagOf(const std::string& code) {
    if (code == "000") return u'1';
    if (code == "002") return u'0';
    return u'2';
}

// One '2' decides over everything else. "11" gives kDebited with 0, "10" kPartlyDebited with 2,
// "12" kUndetermined with 2 and "0" kNotDebited with -1. Empty flags give an empty code, by which
// callers recognise a batch the feedback did not name.
TDebitOutcome DebitOutcomeOf(const WideString& flags) {
    if (flags.empty()) return {};
    if (flags.find(u'2') != WideString::npos) return {kUndetermined, 2};
    const bool some = flags.find(u'1') != WideString::npos;
    const bool none = flags.find(u'0') != WideString::npos;
    if (some && !none) return {kDebited, 0};
    if (some) return {kPartlyDebited, 2};
    return {kNotDebited, -1};
}

} // namespace g3

// ---- The bracket ----

int32_t STDCALL TTaxPayG3Manager::PayTax(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                                         IProgressView* view) {
    return Guarded("PayTax", [&] { return DoPayTaxBracket(agreement, items, view); });
}

// Claims and stores the batches in one transaction, sends the request after the commit, then reads
// the feedback. Returns 0 when the feedback brought no failure, 2 for a partly debited or
// undetermined outcome, 1 when the request went out but no usable feedback came, and -1 for a
// failure.
int32_t TTaxPayG3Manager::DoPayTaxBracket(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                                          IProgressView* view) {
    ClearError();
    if (!items) return -1;
    if (!agreement) {
        SetError(g3::kBusinessCode, kNoAgreementText);
        return -1;
    }
    TPayProgress progress(view);
    const int32_t agent = AgentId();
    com::ComPtr<ITaxPayG3PCItems> claimed(new TTaxPayG3PCItems());
    std::vector<TBatchState> states; // parallel to claimed
    auto claimedBatch = [&](size_t i) {
        com::ComPtr<ITaxPayG3PCItem> batch;
        claimed->GetItem(static_cast<int32_t>(i), &batch);
        return batch;
    };
    WideString lostLines;
    std::string feedbackFile;
    int32_t result = -1;
    {
        // The inner block makes sure the transaction object is gone before the exchange starts, so
        // no database transaction stays open while the network is waited for.
        g3::TDbTransaction transaction;
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            if (!batch) continue;
            // Taken before the claim, because a rollback needs the code and status the batch had
            // before it.
            TBatchState state = TBatchState::Of(batch.Get());
            switch (ClaimBatch(agent, batch.Get(), agreement->GetSFXYH(), &state.replaced)) {
            case EClaim::Claimed:
                // A serial number of an earlier asynchronous payment would have its feedback
                // asked by that number and decide this debit.
                batch->SetYBLSH(WideString());
                claimed->Add(batch.Get());
                // Pushed after the claim so that the copy contains the replaced code, and together
                // with the Add above so that both lists keep the same positions.
                states.push_back(state);
                break;
            case EClaim::Lost:
                // A lost or invalid batch does not stop the others. Its line is collected and put
                // in front of the final text, even when the rest is debited.
                lostLines += BatchTag(batch.Get()) + W(kLostClaimText) + u"\r\n";
                break;
            case EClaim::Invalid:
                lostLines += BatchTag(batch.Get()) + W(g3::kInvalidCodeText) + u"\r\n";
                break;
            case EClaim::Failed:
                SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
                // The claims made so far belong to the same transaction, so one database failure
                // gives them all up and nothing is sent.
                return transaction.End(-1);
            }
        }
        // Stops when no batch was won. An empty input list is not caught here, as it leaves no
        // lost lines.
        if (claimed->Count() == 0 && !lostLines.empty()) {
            SetError(g3::kBusinessCode, lostLines);
            return transaction.End(-1);
        }
        result = UpdateJKZB(claimed.Get(), agreement);
        if (result == 0) result = UpadteJKZT(claimed.Get());
        // The claims are committed before the request goes: a run that dies inside the exchange
        // leaves its batches waiting for the bureau, never payable again.
        result = transaction.End(result);
    }
    if (result == -1) {
        // The transaction was undone, so the rows need no change and restoring the objects is
        // enough.
        for (size_t i = 0; i < states.size(); ++i)
            states[i].RestoreTo(claimedBatch(i).Get());
    } else {
        com::ComPtr<ICAManager> ca;
        GetCAManager(ca);
        ca->SetState(1);
        // Starts as false: a failure before the send, such as a request file that cannot be built,
        // counts as never sent and releases the claims.
        bool handedOver = false;
        result = DoPayTax(agreement, claimed.Get(), feedbackFile, progress.View(), &handedOver);
        // The batches sent stay stored, awaiting the bureau's verdict, whatever failed after
        // the request left the host; only a request that never left puts them back.
        if (result == -1 && !handedOver) ReleaseClaims(*this, claimed.Get(), states);
    }
    // A result of 1 skips this block: the request is with the bureau, and the batches stay stored
    // as waiting.
    if (result == 0) {
        progress.Caption(u"正在获取缴款反馈");
        progress.Step(50);
        bool unread = false;
        result = DealKKFK(claimed.Get(), feedbackFile, progress.View(), &unread);
        // The file name is kept when a verdict was read but could not be stored, so that the
        // bureau's answer is not lost with this call.
        if (unread) unreadFeedback_.push_back(feedbackFile);
        if (result == 0) progress.Caption(u"缴款成功！");
    }
    progress.Step(100);
    if (!lostLines.empty()) SetErrorText(lostLines + ErrorText());
    return result;
}

// ---- The exchange ----

int32_t TTaxPayG3Manager::DoPayTax(ITaxPayG3XYItem* agreement, ITaxPayG3PCItems* items,
                                   std::string& feedbackFile, IProgressView* view, bool* handedOver) {
    // Set outside the guarded part, so the caller finds a defined value however the inner part
    // ends.
    if (handedOver) *handedOver = false;
    return Guarded("DoPayTax", [&] {
        feedbackFile.clear();
        std::string requestFile;
        if (BuildKKQQFile(requestFile, agreement, items) != 0) return -1;
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"发起缴款请求。");
        com::ComPtr<INetRequest> request;
        // Starts at -1, so if the send fails before this value is filled, the request counts as
        // never handed over.
        int32_t sent = -1;
        const int32_t r = g3::SendFilePackage(*this, u"6044", requestFile, request, &sent);
        // The host answers -1 only for a request it never handed to the bureau.
        if (handedOver) *handedOver = sent != -1;
        // By now handedOver may be true although the send failed. The bracket then keeps the
        // batches waiting, because the bureau may have debited them.
        if (r == -1) return -1;
        g3::TResponseFiles answer = g3::ChooseResponseFiles(request.Get());
        // An answer without files is no failure: the bureau has the request but no verdict yet.
        // The text names the batches, and 1 keeps them waiting.
        if (answer.count == 0) {
            WideString text;
            for (int32_t i = 0; i < items->Count(); ++i) {
                com::ComPtr<ITaxPayG3PCItem> batch;
                items->GetItem(i, &batch);
                if (batch) text += BatchTag(batch.Get()) + u"\n\r";
            }
            text += u"如上报表由于局端处理繁忙未获取到扣款成功反馈，下次登陆系统将自动获取！稍后您也可点击【"
                    u"扣款反馈】进行获取！";
            SetErrorText(text);
            return 1;
        }
        feedbackFile = answer.dataFile;
        // Unusable files also return 1 and not -1, since the request did go out and must not be
        // treated as released.
        if (answer.Usable()) return 0;
        SetError(kBadFeedbackCode, kBadFeedbackText);
        return 1;
    });
}

int32_t TTaxPayG3Manager::BuildKKQQFile(std::string& fileName, ITaxPayG3XYItem* agreement,
                                        ITaxPayG3PCItems* items) {
    return Guarded("BuildKKQQFile", [&] {
        if (!items || items->Count() == 0) {
            SetError(kNoDetailCode, kNoDetailText);
            return -1;
        }
        std::string rows;
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            // The batch is used without a null check. The list of the bracket meets this, since
            // null entries are skipped before claiming.
            rows += "<yzpzxhGridlb>  <yzpzxh>" + Value(batch->GetYZPZXH()) + "</yzpzxh></yzpzxhGridlb>";
        }
        com::ComPtr<ITaxPayG3XYItem> a(agreement);
        // Every value is escaped: ordinary codes keep their bytes, and a stray "<" or "&" in
        // a stored code cannot break the request.
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kkqq>  <djxh>" +
                                 Value(a->GetDJXH()) + "</djxh>  <yzpzxhGrid>    " + rows +
                                 "  </yzpzxhGrid>  <sfxyh>" + Value(a->GetSFXYH()) + "</sfxyh>  <zgswjgDm>" +
                                 Value(a->GetSKSSSWJGDM()) + "</zgswjgDm>  <lrrDm>99999999999</lrrDm></kkqq>";
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        // No separator is put in between, so the temp directory has to end with one.
        fileName = U8(config->GetTempDir()) + GetKKQQFileName();
        SaveStringToFile(text, fileName);
        return 0;
    });
}

// ---- The feedback ----

int32_t TTaxPayG3Manager::DealKKFK(ITaxPayG3PCItems* items, const std::string& fileName, IProgressView* view,
                                   bool* unread) {
    // Tells the caller whether a verdict was read but not stored. It is false for files refused by
    // the checks and true from just before the store until the commit has gone through.
    if (unread) *unread = false;
    return Guarded("DealKKFK", [&] {
        if (!items) return -1;
        // Without a file the last error of the network manager is reported if it has a text;
        // otherwise the message says that the bureau did not receive the request.
        if (fileName.empty() || !std::filesystem::exists(fileName)) {
            com::ComPtr<INetManager> net;
            GetFileNetManager(net);
            com::ComPtr<IErrorInfo> error;
            net->GetLastError(&error);
            WideString text;
            if (error) error->GetMessage(text);
            if (!text.empty())
                AssignError(error.Get());
            else
                SetError(kNotReceivedCode, kNotReceivedText);
            return -1;
        }
        std::unordered_map<WideString, int32_t> byYzpzxh;
        // Counts down so that, of two batches with the same number, the earlier one stays in the
        // map.
        for (int32_t i = items->Count() - 1; i >= 0; --i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            if (batch) byYzpzxh[batch->GetYZPZXH()] = i;
        }
        // The whole file is checked before any batch changes: a faulty one changes nothing. The
        // first faulty voucher decides, unless the file is no document or names no voucher.
        std::vector<std::pair<g3::TVoucherFeedback, int32_t>> vouchers;
        bool anyVoucher = false;
        int32_t faultCode = 0;
        const char* faultText = nullptr;
        auto read = [&](const xml::Node& row) {
            // Noted before the early return, so a voucher behind a faulty row is still seen. The
            // test for a file without vouchers comes before the first fault and needs the full
            // picture.
            anyVoucher = anyVoucher || row.Name() == "yzxxGridlb";
            if (faultText) return;
            auto fault = [&](int32_t code, const char* text) {
                faultCode = code;
                faultText = text;
            };
            g3::TVoucherFeedback voucher = g3::TVoucherFeedback::Read(row);
            if (!voucher.hasLevyRow || !voucher.yzpzxh) return fault(kIllegalFileCode, kIllegalFileText);
            if (g3::IsNegativeAmount(voucher.sjse.value_or(std::string())))
                return fault(kIllegalFileCode, kIllegalFileText);
            for (const auto& line : voucher.levyLines)
                if (g3::IsNegativeAmount(
                        g3::TVoucherFeedback::LevyText(line, "ybtse").value_or(std::string())))
                    return fault(kIllegalFileCode, kIllegalFileText);
            // A number outside the list refuses the whole file here, unlike in DealWithKKFK_JSON,
            // which passes over vouchers of other batches in the same request.
            auto found = byYzpzxh.find(W(*voucher.yzpzxh));
            if (found == byYzpzxh.end()) return fault(kUnknownVoucherCode, kUnknownVoucherText);
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(found->second, &batch);
            if (!batch) return fault(kNoBatchCode, kNoBatchText);
            vouchers.emplace_back(std::move(voucher), found->second);
        };
        std::string unreadable;
        if (!xml::Document::ReadRows(fileName, "yzxxGrid", read, unreadable)) {
            SetError(kBadFeedbackCode, kBadFeedbackText);
            return -1;
        }
        if (!anyVoucher) {
            SetError(kIllegalFileCode, kIllegalFileText);
            return -1;
        }
        if (faultText) {
            SetError(faultCode, faultText);
            return -1;
        }
        // The flags of a batch start empty: a stored "002" must not make a full debit look
        // partial. Batches the feedback does not name keep their codes.
        std::vector<WideString> before(static_cast<size_t>(items->Count()));
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            if (!batch) continue;
            before[static_cast<size_t>(i)] = batch->GetKKFHDM();
            batch->SetKKFHDM(WideString());
        }
        // Two vouchers may point to the same batch; their flags then build up, and '1' with '0'
        // ends as partly debited.
        for (const auto& [voucher, index] : vouchers) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(index, &batch);
            g3::ApplyVoucherFeedback(batch.Get(), voucher);
        }
        bool anyDebited = false, anyFailed = false, anyNamed = false;
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            if (!batch) continue;
            g3::TDebitOutcome outcome = g3::DebitOutcomeOf(batch->GetKKFHDM());
            // A batch the feedback did not name gets its former code back and has no part in the
            // overall result.
            if (outcome.code.empty()) {
                batch->SetKKFHDM(before[static_cast<size_t>(i)]);
                continue;
            }
            anyNamed = true;
            batch->SetKKFHDM(outcome.code);
            // The date of the debit, which the batch list shows as the payment date.
            if (outcome.code == g3::kDebited || outcome.code == g3::kPartlyDebited)
                batch->SetJKRQ(rtl::Now());
            // A partly debited or undetermined batch has result 2 and sets both marks, so it alone
            // makes the overall result 2. One debited and one refused batch also give 2, and two
            // refused ones give -1.
            if (outcome.result != 0) anyFailed = true;
            if (outcome.result != -1) anyDebited = true;
        }
        // The whole list decides: every batch debited 0, none -1, otherwise partly (2).
        const int32_t result = !anyNamed || !anyFailed ? 0 : (!anyDebited ? -1 : 2);

        std::vector<std::optional<WideString>> rows; // what the stored rows hold until the commit
        for (int32_t i = 0; i < items->Count(); ++i) {
            com::ComPtr<ITaxPayG3PCItem> batch;
            items->GetItem(i, &batch);
            rows.push_back(batch ? g3::StoredKKFHDM(batch.Get()) : std::nullopt);
        }
        // From here the batches carry the verdict in memory while the rows do not. Set before the
        // transaction, so that an exception during the store also reports the file as not yet
        // stored.
        if (unread) *unread = true;
        g3::TDbTransaction transaction;
        // No agreement is passed when feedback is stored; the claim in DoPayTaxBracket passes the
        // one chosen for the payment.
        int32_t stored = UpdateJKZB(items, nullptr);
        if (stored == 0) stored = UpadteJKZT(items);
        if (transaction.End(stored) != 0) {
            for (int32_t i = 0; i < items->Count(); ++i) {
                com::ComPtr<ITaxPayG3PCItem> batch;
                items->GetItem(i, &batch);
                if (batch) g3::SetStoredKKFHDM(batch.Get(), rows[static_cast<size_t>(i)]);
            }
            return stored;
        }

        if (unread) *unread = false;
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"获取扣款反馈成功。");
        return result;
    });
}

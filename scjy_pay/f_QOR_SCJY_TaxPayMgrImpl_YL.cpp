// Card-network payment (J128): the item is recorded locally as paid through the card network
// together with its arrears record, in one transaction, before the bureau opens the order
// whose content the payment page takes. The payment result comes later with the results.
#include <string>

#include "f_CAManagerIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "rtl/Format.h"
#include "winapi/MessagePump.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr char kPayTax_YL[] = "TSCJYTaxPayManager.PayTax_YL";
constexpr char kNoCardAnswer[] = "没有返回银联信息。";

using scjy::LogTag;

// A transaction that rolls back on every way out unless committed.
class TTransaction {
public:
    // open_ keeps the answer of BeginTrans, so a transaction that never began is not rolled back
    // by the destructor.
    explicit TTransaction(IDBMechanism* db) : db_(db), open_(db->BeginTrans()) {}
    // Exceptions from Rollback are swallowed because the destructor may run while another
    // exception unwinds the stack, and a second one leaving it would end the program.
    ~TTransaction() {
        try {
            if (open_) db_->Rollback();
        } catch (...) {
        }
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    bool Open() const { return open_; }
    bool Commit() {
        open_ = false;
        return db_->Commit();
    }

private:
    // Borrowed, not counted: the caller's ComPtr must outlive this object, which PayTax_YL ensures
    // by declaring db before the transaction.
    IDBMechanism* db_;
    bool open_;
};

// Returns string literals, so the pointer stays valid for the caller. An empty or unlisted code
// gets the general text at the end.
const char* RefusalText(const std::string& errorCode) {
    if (errorCode == "LW_WBJR_KP_UNION_PAY_LOCKED")
        return "因您之前在银联缴款界面未成功缴款，造成银联端锁定，需30分钟后才能解锁，请稍候再缴款。";
    if (errorCode == "LW_WBJR_KP_PAYED") return "该笔记录已缴款成功，无需再次缴款。";
    if (errorCode == "LW_WBJR_KP_EXISTS_SP") return "该笔申报记录已打印了银行端缴款凭证，不可使用银联缴款。";
    return "缴款失败，请稍候再缴款。";
}

// Both pointers are used unchecked, so PayTax_YL looks up the investor and returns before this
// call when there is none.
WideString BuildCardOrder(ISCJYTaxPayItem* item, ITaxNsrItem* investor) {
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    com::ComPtr<ISCJYQSXXItem> arrears;
    item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
    json::Writer body;
    body.BeginObject()
        .Member("requestId", funcs->NewID())
        .Member("nsrdah", investor->GetNSRDAH())
        .Member("nsrMc", item->GetXM())
        .Member("jyqdDm", "13")
        .Member("yhhbDm", "")
        .Member("yhyywdDm", "")
        .Member("yhzh", "");
    // The array always holds exactly one entry, since an order covers a single declaration; its
    // amounts come from the item's arrears record.
    body.Key("kpSkDTOs").BeginArray().BeginObject().Member("sbxh", item->GetSBXH());
    body.Member("ybtskxh", arrears->GetYBTSKXH());
    body.Key("sjje").Amount(arrears->GetYBTYE());
    body.Key("znj").Amount(arrears->GetZNJ());
    body.Member("skssswjgDm", arrears->GetSKSSSWJGDM()).Member("version", arrears->GetVERSION());
    body.EndObject().EndArray().EndObject();
    return W(body.Text());
}

// Step 7: the order content from an answer; -1 when the answer holds none.
int32_t TakeContent(TSCJYTaxPayManager& manager, const std::optional<json::Value>& answer,
                    const WideString& text, WideString& content, IProgressView* view) {
    // The empty value lets a missing answer take the same refusal path as an answer without usable
    // data.
    const json::Value none;
    const json::Value& data = answer ? (*answer)["data"] : none;
    if (!scjy::Usable(data)) {
        manager.SetError(scjy::kBusinessCode, kNoCardAnswer);
        // The caller gets the fixed message, while the log keeps the full answer for diagnosis.
        LogError(LogTag(kPayTax_YL) + U8(text));
        return -1;
    }
    content = data.AsWide();
    view->SetPosition(100);
    winapi::ProcessMessages();
    return 0;
}

} // namespace

int32_t STDCALL TSCJYTaxPayManager::PayTax_YL(ISCJYTaxPayItem* item, WideString& content,
                                              IProgressView* view) {
    content.clear();
    return GuardedOperation(
        kPayTax_YL, -1,
        [&] {
            ClearError();
            if (!item) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在发送缴款请求", 100, u"进度");
            scjy::TProgressClose close(progress.Get());
            progress->SetPosition(50);
            winapi::ProcessMessages();

            {
                com::ComPtr<IDBMechanism> db;
                GetDBMechanism(db);
                TTransaction transaction(db.Get());
                if (!transaction.Open()) {
                    SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
                    LogError(LogTag(kPayTax_YL) + "BeginTrans");
                    return -1;
                }
                // The channel is claimed on the stored row, so that two hosts never open card
                // orders for one declaration from rows that disagree.
                const std::optional<scjy::TPayState> from = scjy::StoredPayState(item);
                const scjy::TPayState earlier = scjy::TPayState::Of(item);
                scjy::TPayState to = earlier;
                to.jklx = SCJYJKLX::CardNetwork;
                // A rolled-back claim leaves the row as it was: so does the item.
                auto undo = [&] {
                    earlier.RestoreTo(item);
                    if (from) scjy::RememberStoredPayState(item);
                };
                std::string error;
                const scjy::EClaim claim = ClaimTaxPayItem(item, from, to, error);
                if (claim == scjy::EClaim::Lost) {
                    // Told as the agreement payment tells it: another host is paying the item.
                    SetError(scjy::kBusinessCode,
                             rtl::Format(scjy::kPaidElsewhere, {GetNsrInfoStr(item)}) + scjy::kLineEnd);
                    undo();
                    return -1;
                }
                if (claim == scjy::EClaim::Failed) {
                    SetError(scjy::kBusinessCode,
                             rtl::Format("%s 保存缴款信息失败，失败原因[%s]",
                                         {GetNsrInfoStr(item), std::string(scjy::kDatabaseFailText)}) +
                                 scjy::kLineEnd);
                    undo();
                    return -1;
                }
                if (DoSaveQSXX(item) != 0) {
                    const WideString reason = ErrorText();
                    SetError(scjy::kBusinessCode,
                             rtl::Format("%s 保存欠税信息失败，失败原因[%s]", {GetNsrInfoStr(item), reason}) +
                                 scjy::kLineEnd);
                    undo();
                    return -1;
                }
                if (!transaction.Commit()) {
                    SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
                    LogError(LogTag(kPayTax_YL) + "Commit");
                    undo();
                    return -1;
                }
            }

            com::ComPtr<ICAManager> certificates;
            GetCAManager(certificates);
            certificates->SetState(1);
            com::ComPtr<ITaxNsrItem> investor = FindInvestor(item->GetNSRID());
            if (!investor) {
                const std::string text = "在纳税人信息找不到投资人。";
                SetError(scjy::kBusinessCode, text);
                LogError(LogTag(kPayTax_YL) + text + rtl::Format("NSRID:%s", {item->GetNSRID()}));
                return -1;
            }
            WideString answer;
            if (scjy::SendNow(*this, u"J128", BuildCardOrder(item, investor.Get()), answer,
                              LogTag(kPayTax_YL) + "  ")) {
                return TakeContent(*this, scjy::AnswerObject(answer), answer, content, progress.Get());
            }
            std::optional<json::Value> refusal = scjy::AnswerObject(answer);
            if (!refusal) return 1;
            if ((*refusal)["type"].AsText() == "SUCCESS")
                return TakeContent(*this, refusal, answer, content, progress.Get());
            const char* text = RefusalText((*refusal)["errorCode"].AsText());
            SetError(scjy::kBusinessCode, text);
            LogError(LogTag(kPayTax_YL) + text);
            return 1;
        },
        ErrorSink());
}

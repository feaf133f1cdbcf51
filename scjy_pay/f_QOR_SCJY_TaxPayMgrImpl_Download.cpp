// Arrears (J099) and agreements (J120) from the tax bureau, one request per item, and the two
// local stores that keep them: QOR_SCJY_SFXY (an investor's agreements) and QOR_SCJY_QSXX.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"
#include "f_QOR_SCJY_TaxPayMgrImpl.h"
#include "rtl/Format.h"
#include "winapi/MessagePump.h"
#include "json/Cursor.h"
#include "json/Value.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// Fetches arrears and agreements for payment items and writes them to the local database. The two
// list methods walk the items, call a per-item worker and turn each failure into a line of text;
// one bad item does not stop the rest. A worker finds the investor, builds a JSON body, sends it
// through SendRequest, reads the answer with DataOf and fills the objects hanging on the item.
// Agreements are stored within the download loop, while arrears are stored only when DoSaveQSXX is
// called. Failure reasons travel in the manager's shared error information, so they must be read
// before another call can overwrite them.
constexpr char kDownLoadQSXX[] = "TSCJYTaxPayManager.DownLoadQSXX";
constexpr char kDoDownLoadQSXX[] = "TSCJYTaxPayManager.DoDownLoadQSXX";
constexpr char kDownloadSFXY[] = "TSCJYTaxPayManager.DownloadSFXY";
constexpr char kDoDownLoadSFXY[] = "TSCJYTaxPayManager.DoDownLoadSFXY";
constexpr char kSaveSFXYItems[] = "TSCJYTaxPayManager.SaveSFXYItems";
constexpr char kDoSaveQSXX[] = "TSCJYTaxPayManager.DoSaveQSXX";

std::string LogTag(std::string_view name) {
    return "[" + std::string(name) + "]";
}

// An amount of an answer: missing or null reads as 0; otherwise only a plain decimal number,
// as a JSON number or a text, not below zero. Nothing when it is anything else, so that an
// unreadable amount is never offered for payment as 0.
std::optional<rtl::Currency> PlainAmount(const json::Value& value) {
    // An absent amount counts as zero, so an answer with only ybtye still passes with a znj of 0.
    // A boolean, object or array fails the next test instead.
    if (value.IsNull()) return rtl::Currency();
    if (!value.IsNumber() && !value.IsString()) return std::nullopt;
    std::optional<rtl::Currency> amount;
    try {
        amount = json::ParseAmount(value.AsText());
    } catch (const std::exception&) {
        return std::nullopt; // out of range
    }
    // ParseAmount reports unreadable text by an empty result, hence the test before the
    // dereference. A value such as -0.01 is turned down here, while 0 passes.
    if (!amount || *amount < rtl::Currency()) return std::nullopt;
    return amount;
}

// The "data" array of an answer, or nothing when it counts as absent: an answer that is no
// JSON object, and "data" missing, null, a text ("null", empty) or an empty array.
std::optional<json::Value> DataOf(const WideString& answer) {
    auto parsed = json::Parse(std::u16string_view(answer));
    if (!parsed || !parsed->IsObject()) return std::nullopt;
    // This reference points into the parsed document, which dies with the function; the return
    // hands the caller its own value.
    const json::Value& data = (*parsed)["data"];
    if (!data.IsArray() || data.Count() == 0) return std::nullopt;
    return data;
}

// The members of the first element of a J099 answer's "data" that the arrears record takes.
struct TArrearsAnswer {
    json::Value sbxh, ybtskxh, ybtye, znj, skssswjgDm, version;
};

// A J099 answer read member by member, without a tree of it; the same verdicts as DataOf:
// false when the text is no object or its "data" is no array with an element. Members come in
// any order, a member named twice counts with its last value, and a missing member, null or a
// first element that is no object reads as empty; a text the tree reader refuses counts as absent.
bool ReadArrears(std::string_view text, TArrearsAnswer& out) {
    json::Cursor cursor(text);
    std::string name;
    bool data = false;
    if (!cursor.EnterObject()) return false;
    while (cursor.NextMember(name)) {
        if (name != "data") {
            cursor.Skip();
            continue;
        }
        out = TArrearsAnswer();
        data = false;
        if (!cursor.EnterArray()) {
            cursor.Skip();
            continue;
        }
        while (cursor.NextItem()) {
            if (data || !cursor.EnterObject()) {
                data = true;
                cursor.Skip();
                continue;
            }
            data = true;
            while (cursor.NextMember(name)) {
                json::Value* into = name == "sbxh"         ? &out.sbxh
                                    : name == "ybtskxh"    ? &out.ybtskxh
                                    : name == "ybtye"      ? &out.ybtye
                                    : name == "znj"        ? &out.znj
                                    : name == "skssswjgDm" ? &out.skssswjgDm
                                    : name == "version"    ? &out.version
                                                           : nullptr;
                if (into) {
                    cursor.Read(*into);
                } else {
                    cursor.Skip();
                }
            }
        }
    }
    return cursor.Finish() && data;
}

// The text of an answer's member as the record keeps it (what AsWide gives), into `out`,
// whose room serves the next item: a plain ASCII text is widened where it lies.
void WideInto(const json::Value& value, WideString& out) {
    if (!value.IsString() && !value.IsNumber()) {
        out = value.AsWide();
        return;
    }
    const std::string text = value.AsText();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out = rtl::Utf8ToWide(text);
        return;
    }
    out.assign(text.begin(), text.end());
}

// Buffers of one arrears exchange that the next item's exchange reuses, so that refreshing a
// long list does not allocate them anew for every item.
struct TArrearsBuffers {
    std::string body;
    std::string answer;
    std::array<WideString, TSCJYQSXXItem::TextCount> texts;
};

// The shared buffers, or buffers of its own for an exchange that starts while another one
// holds them (a window message handled during a send, another thread).
class TArrearsBuffersLease {
public:
    TArrearsBuffersLease() {
        static TArrearsBuffers shared;
        static std::atomic<bool> taken{false};
        if (!taken.exchange(true)) {
            taken_ = &taken;
            buffers_ = &shared;
        } else {
            own_ = std::make_unique<TArrearsBuffers>();
            buffers_ = own_.get();
        }
    }
    ~TArrearsBuffersLease() {
        if (taken_) taken_->store(false);
    }
    TArrearsBuffersLease(const TArrearsBuffersLease&) = delete;
    TArrearsBuffersLease& operator=(const TArrearsBuffersLease&) = delete;

    TArrearsBuffers& operator*() const { return *buffers_; }
    TArrearsBuffers* operator->() const { return buffers_; }

private:
    std::atomic<bool>* taken_ = nullptr;
    std::unique_ptr<TArrearsBuffers> own_;
    TArrearsBuffers* buffers_ = nullptr;
};

// The four texts of the arrears record from the answer. A record of ours takes them in one
// block at once instead of one new block per text.
void SetArrearsTexts(ISCJYQSXXItem* arrears, const TArrearsAnswer& first, TArrearsBuffers& buffers) {
    auto& texts = buffers.texts;
    WideInto(first.sbxh, texts[TSCJYQSXXItem::SBXH]);
    WideInto(first.ybtskxh, texts[TSCJYQSXXItem::YBTSKXH]);
    WideInto(first.skssswjgDm, texts[TSCJYQSXXItem::SKSSSWJGDM]);
    WideInto(first.version, texts[TSCJYQSXXItem::VERSION]);
    if (auto* own = dynamic_cast<TSCJYQSXXItem*>(arrears)) {
        std::array<std::u16string_view, TSCJYQSXXItem::TextCount> views;
        for (size_t i = 0; i < views.size(); ++i)
            views[i] = texts[i];
        own->Texts = scjy::TSharedTexts<TSCJYQSXXItem::TextCount>::Of(views);
        return;
    }
    arrears->SetSBXH(texts[TSCJYQSXXItem::SBXH]);
    arrears->SetYBTSKXH(texts[TSCJYQSXXItem::YBTSKXH]);
    arrears->SetSKSSSWJGDM(texts[TSCJYQSXXItem::SKSSSWJGDM]);
    arrears->SetVERSION(texts[TSCJYQSXXItem::VERSION]);
}

// The do-nothing view of a call given none; it keeps no state, so one serves every call (the
// view refreshes its items one call per item).
com::ComPtr<IProgressView> QuietProgressView() {
    static const com::ComPtr<IProgressView> view(new TDefaultProgressView());
    return view;
}

// Sends one JSON request and waits; the request with its answer, or nothing when the send
// failed, leaving the request service's error in the manager's error information and in the log.
com::ComPtr<INetRequest> Exchange(TSCJYTaxPayManager& manager, const char16_t* code, const std::string& body,
                                  std::string_view name) {
    com::ComPtr<INetManager> net;
    GetNetManager(net);
    com::ComPtr<INetRequest> request;
    net->NewRequest(code, request.ClearAndGetAddressOf());
    request->SetRequestUtf8(body);
    if (net->Send(request.Get()) != 0) {
        com::ComPtr<IErrorInfo> error;
        net->GetLastError(error.ClearAndGetAddressOf());
        com::ComPtr<IErrorInfo> own;
        manager.GetErrorInfo(own.ClearAndGetAddressOf());
        if (error) own->Assign(error.Get());
        LogError(LogTag(name) + "  " + U8(manager.ErrorText()));
        return {};
    }
    return request;
}

bool SendRequest(TSCJYTaxPayManager& manager, const char16_t* code, const std::string& body,
                 WideString& answer, std::string_view name) {
    com::ComPtr<INetRequest> request = Exchange(manager, code, body, name);
    if (!request) return false;
    request->GetResponseText(answer);
    return true;
}

com::ComPtr<ISCJYQSXXItem> ArrearsOf(ISCJYTaxPayItem* item) {
    com::ComPtr<ISCJYQSXXItem> arrears;
    item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
    return arrears;
}

com::ComPtr<ISCJYSFXYItems> AgreementsOf(ISCJYTaxPayItem* item) {
    com::ComPtr<ISCJYSFXYItems> agreements;
    item->GetSCJYSFXYItems(agreements.ClearAndGetAddressOf());
    return agreements;
}

// The first of the item's agreements signed with the tax office of its arrears (case
// counts), or empty text.
WideString AgreementOfArrearsOffice(ISCJYTaxPayItem* item) {
    // The office comes from the item's arrears, so those must be filled before this is called.
    // With several agreements for the same office, list order decides; an item without an
    // agreement list gives empty text.
    com::ComPtr<ISCJYSFXYItems> agreements = AgreementsOf(item);
    if (!agreements) return {};
    const WideString office = ArrearsOf(item)->GetSKSSSWJGDM();
    for (int32_t i = 0; i < agreements->Count(); ++i) {
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(i, agreement.ClearAndGetAddressOf());
        if (agreement && agreement->GetSKSSSWJGDM() == office) return agreement->GetSFXYDJUUID();
    }
    return {};
}

// Keeps references to the agreement objects themselves, not copies of their fields, so they
// outlive a Clear of the list. This serves as a backup because DoDownLoadSFXY adds new entries
// rather than rewriting the old ones. A null list gives an empty snapshot.
std::vector<com::ComPtr<ISCJYSFXYItem>> Snapshot(ISCJYSFXYItems* agreements) {
    std::vector<com::ComPtr<ISCJYSFXYItem>> kept;
    for (int32_t i = 0; agreements && i < agreements->Count(); ++i) {
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(i, agreement.ClearAndGetAddressOf());
        kept.push_back(agreement);
    }
    return kept;
}

// Puts the snapshot back in its original order. An empty snapshot therefore leaves the list empty,
// which is right for an item that had no agreements before.
void Restore(ISCJYSFXYItems* agreements, const std::vector<com::ComPtr<ISCJYSFXYItem>>& kept) {
    agreements->Clear();
    for (const auto& agreement : kept)
        agreements->Add(agreement.Get());
}

// A transaction that rolls back on every way out unless it was committed.
class TTransactionGuard {
public:
    // Only the pointer is kept, so the database object must outlive the guard. The caller has to
    // check Begun before running statements: when the transaction did not start, the guard does
    // nothing at the end either.
    explicit TTransactionGuard(IDBMechanism* db) : db_(db), begun_(db->BeginTrans()) {}
    ~TTransactionGuard() {
        if (!begun_ || committed_) return;
        // A rollback may run while another exception is unwinding; letting a second one out of the
        // destructor would end the program.
        try {
            db_->Rollback();
        } catch (...) {
        }
    }
    TTransactionGuard(const TTransactionGuard&) = delete;
    TTransactionGuard& operator=(const TTransactionGuard&) = delete;

    bool Begun() const { return begun_; }
    // The assignment is intended: it records the outcome and returns it. A commit that returns
    // false or throws leaves committed_ false, so the destructor still rolls back.
    bool Commit() { return committed_ = db_->Commit(); }

private:
    IDBMechanism* db_;
    bool begun_;
    bool committed_ = false;
};

// An open sub-range of the progress view, closed on every way out.
class TProgressRange {
public:
    // If BeginRange throws, the object was never built and its destructor does not run, so
    // EndRange is called only for a range that was opened.
    TProgressRange(IProgressView* view, int32_t from, int32_t to) : view_(view) {
        view_->BeginRange(from, to);
    }
    ~TProgressRange() {
        try {
            view_->EndRange();
        } catch (...) {
        }
    }
    TProgressRange(const TProgressRange&) = delete;
    TProgressRange& operator=(const TProgressRange&) = delete;

private:
    IProgressView* view_;
};

// A text that the body's escaping writes as it is: printable ASCII other than the quote, the
// backslash and the slash.
bool PlainBodyText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u'/';
    });
}

void AppendPlainString(std::string& out, std::u16string_view text) {
    out += '"';
    for (char16_t c : text)
        out += static_cast<char>(c);
    out += '"';
}

// {"nsrdah":..,"sbxhs":[..]} into `body`: put together directly when no text needs escaping,
// otherwise by the writer.
void J099Body(std::u16string_view nsrdah, std::u16string_view sbxh, std::string& body) {
    body.clear();
    if (PlainBodyText(nsrdah) && PlainBodyText(sbxh)) {
        body += R"({"nsrdah":)";
        AppendPlainString(body, nsrdah);
        body += R"(,"sbxhs":[)";
        AppendPlainString(body, sbxh);
        body += "]}";
        return;
    }
    json::Writer writer;
    writer.BeginObject().Member("nsrdah", nsrdah);
    writer.Key("sbxhs").BeginArray().String(sbxh).EndArray();
    body = writer.EndObject().Text();
}

// The name comes from the payment item; the other identifying fields come from the investor's
// record.
std::string J120Body(ITaxNsrItem* investor, ISCJYTaxPayItem* item) {
    json::Writer body;
    body.BeginObject()
        .Member("djxh", investor->GetDJXH())
        .Member("zjlxdm", investor->GetZJLXDM())
        .Member("zjhm", investor->GetZJHM())
        .Member("xm", item->GetXM())
        .Member("gjdqdm", investor->GetGJDQDM());
    return body.EndObject().Text();
}

// NSRID is taken from the investor, not from the answer, because the stored rows are deleted and
// found again by it. The JSON keys are case-sensitive and mix styles, such as skssswjgDm and
// qsyhhh, so they must be kept exactly as spelled.
void FillAgreement(ISCJYSFXYItem* agreement, const json::Value& element, const WideString& nsrid) {
    agreement->SetNSRID(nsrid);
    agreement->SetSFXYDJUUID(element["sfxydjuuid"].AsWide());
    agreement->SetDJXH(element["djxh"].AsWide());
    agreement->SetSKSSSWJGDM(element["skssswjgDm"].AsWide());
    agreement->SetSFXYH(element["sfxyh"].AsWide());
    agreement->SetYHHBDM(element["yhhbDm"].AsWide());
    agreement->SetYHHBMC(element["yhhbMc"].AsWide());
    agreement->SetYHYYWDDM(element["yhyywdDm"].AsWide());
    agreement->SetXZQHSZDM(element["xzqhszDm"].AsWide());
    agreement->SetQSYHHH(element["qsyhhh"].AsWide());
    agreement->SetKHYHHH(element["khyhhh"].AsWide());
    agreement->SetJKZH(element["jkzh"].AsWide());
    agreement->SetJKZHMC(element["jkzhmc"].AsWide());
    agreement->SetSFXYZTDM(element["sfxyztDm"].AsWide());
    agreement->SetSFXYYZXX(element["sfxyyzxx"].AsWide());
    agreement->SetSFXYYZTGRQ(element["sfxyyztgRq"].AsWide());
    agreement->SetPKBZ(element["pkbz"].AsWide());
    agreement->SetSJTBSJ(element["sjtbSj"].AsWide());
}

// Columns, placeholders and arguments are matched by position alone: 19 of each, one %d for the
// agent and 18 %q for texts. A new column has to be added at the same place in all three.
std::string InsertAgreementSQL(int32_t agent, ISCJYSFXYItem* a) {
    std::string sql;
    FormatSQL(
        "insert into QOR_SCJY_SFXY (KJYWRID, NSRID, SFXYDJUUID, DJXH, SKSSSWJGDM, SFXYH, YHHBDM, YHHBMC, "
        "YHYYWDDM, XZQHSZDM, QSYHHH, KHYHHH, JKZH, JKZHMC, SFXYZTDM, SFXYYZXX, SFXYYZTGRQ, PKBZ, SJTBSJ) "
        "values (%d, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q, %q)",
        {agent, a->GetNSRID(), a->GetSFXYDJUUID(), a->GetDJXH(), a->GetSKSSSWJGDM(), a->GetSFXYH(),
         a->GetYHHBDM(), a->GetYHHBMC(), a->GetYHYYWDDM(), a->GetXZQHSZDM(), a->GetQSYHHH(), a->GetKHYHHH(),
         a->GetJKZH(), a->GetJKZHMC(), a->GetSFXYZTDM(), a->GetSFXYYZXX(), a->GetSFXYYZTGRQ(), a->GetPKBZ(),
         a->GetSJTBSJ()},
        sql);
    return sql;
}

} // namespace

int32_t TSCJYTaxPayManager::DownLoadQSXX(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) {
    return GuardedOperation(
        kDownLoadQSXX, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress =
                view ? com::ComPtr<IProgressView>(view) : QuietProgressView();
            progress->Show(u"正在获取欠税信息", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());

            std::string lines;
            for (int32_t i = 0; i < items->Count(); ++i) {
                std::string skipped;
                com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items.Get(), i, skipped);
                progress->SetPosition(20);
                winapi::ProcessMessages();
                ClearError();
                if (!item) {
                    lines += skipped + scjy::kLineEnd;
                    continue;
                }
                if (DoDownLoadQSXX(item.Get()) == 0) continue;
                // The reason first: the description may overwrite the error information.
                const WideString reason = ErrorText();
                lines +=
                    rtl::Format("%s 获取欠税信息失败，失败原因[%s]", {GetNsrInfoStr(item.Get()), reason}) +
                    scjy::kLineEnd;
            }
            if (lines.empty()) return 0;
            SetError(scjy::kBusinessCode, lines);
            return -1;
        },
        ErrorSink());
}

int32_t TSCJYTaxPayManager::DoDownLoadQSXX(ISCJYTaxPayItem* item) {
    if (!item) return -1;
    com::ComPtr<ISCJYQSXXItem> arrears = ArrearsOf(item);
    auto fetch = [&]() -> int32_t {
        // An item of ours is read in place, without copies of its texts.
        auto* own = dynamic_cast<TSCJYTaxPayItem*>(item);
        com::ComPtr<ITaxNsrItem> investor = own ? FindInvestor(own->NSRID) : nullptr;
        if (!investor) investor = FindInvestorOrReport(item, kDoDownLoadQSXX);
        if (!investor) {
            // Amounts of an investor the agent no longer has must not be paid.
            arrears->SetFetchState(-1);
            return -1;
        }
        TArrearsBuffersLease buffers;
        {
            const WideString nsrdah = investor->GetNSRDAH();
            if (own) {
                J099Body(nsrdah, own->SBXH, buffers->body);
            } else {
                J099Body(nsrdah, item->GetSBXH(), buffers->body);
            }
        }
        com::ComPtr<INetRequest> request = Exchange(*this, u"J099", buffers->body, kDoDownLoadQSXX);
        if (!request) {
            arrears->SetFetchState(-1);
            return -1;
        }
        request->GetResponseUtf8(buffers->answer);
        TArrearsAnswer first;
        if (!ReadArrears(buffers->answer, first)) {
            arrears->SetFetchState(6);
            SetError(scjy::kBusinessCode, "没有返回欠税信息。");
            LogError(LogTag(kDoDownLoadQSXX) + "没有返回欠税信息。");
            return -1;
        }
        const std::optional<rtl::Currency> ybtye = PlainAmount(first.ybtye);
        const std::optional<rtl::Currency> znj = PlainAmount(first.znj);
        if (!ybtye || !znj) {
            arrears->SetFetchState(-1);
            const std::string text = rtl::Format("返回的欠税金额无法识别[ybtye:%s, znj:%s]。",
                                                 {first.ybtye.AsText(), first.znj.AsText()});
            SetError(scjy::kBusinessCode, text);
            LogError(LogTag(kDoDownLoadQSXX) + text);
            return -1;
        }
        arrears->SetFetchState(0);
        SetArrearsTexts(arrears.Get(), first, *buffers);
        arrears->SetYBTYE(*ybtye);
        arrears->SetZNJ(*znj);
        if (own ? own->SFXYDJUUID.empty() : item->GetSFXYDJUUID().empty())
            item->SetSFXYDJUUID(AgreementOfArrearsOffice(item));
        return 0;
    };
    bool ended = false; // stays false when an exception ends the exchange
    const int32_t result = GuardedOperation(
        kDoDownLoadQSXX, -1,
        [&] {
            const int32_t r = fetch();
            ended = true;
            return r;
        },
        ErrorSink());
    // Whatever went wrong, amounts that were not read afresh are not offered for payment.
    if (!ended && arrears) arrears->SetFetchState(-1);
    return result;
}

int32_t TSCJYTaxPayManager::DownloadSFXY(com::ComPtr<ISCJYTaxPayItems>& items, IProgressView* view) {
    return GuardedOperation(
        kDownloadSFXY, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在获取三方协议信息", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());

            const int32_t count = items->Count();
            const int32_t step = 100 / count;
            int32_t successes = 0;
            std::string lines;
            auto addFailure = [&](ISCJYTaxPayItem* item) {
                const WideString reason = ErrorText();
                lines += rtl::Format("%s 获取失败，失败原因为[%s]，请稍候通过【更新三方协议】再次进行获取。",
                                     {GetNsrInfoStr(item), reason}) +
                         scjy::kLineEnd;
            };
            for (int32_t i = 0; i < count; ++i) {
                std::string skipped;
                com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items.Get(), i, skipped);
                progress->SetPosition(i * step);
                TProgressRange range(progress.Get(), i * step, (i + 1) * step);
                if (!item) {
                    lines += skipped + scjy::kLineEnd;
                    continue;
                }

                com::ComPtr<ISCJYSFXYItems> agreements = AgreementsOf(item.Get());
                const auto earlier = Snapshot(agreements.Get());
                if (DoDownLoadSFXY(item.Get()) != 0) {
                    addFailure(item.Get());
                    continue;
                }
                agreements = AgreementsOf(item.Get());
                if (SaveSFXYItems(agreements.Get(), item->GetNSRID(), progress.Get()) != 0) {
                    // The table still holds the earlier agreements; so does the item.
                    Restore(agreements.Get(), earlier);
                    addFailure(item.Get());
                    continue;
                }
                ++successes;
                item->SetSFXYDJUUID(AgreementOfArrearsOffice(item.Get()));
            }
            if (successes == count) return 0;
            SetError(scjy::kBusinessCode,
                     rtl::Format("本次共获取%d位投资者三方协议信息，其中成功%d位，失败%d位。失败记录如下：",
                                 {count, successes, count - successes}) +
                         scjy::kLineEnd + lines);
            return -1;
        },
        ErrorSink());
}

int32_t TSCJYTaxPayManager::DoDownLoadSFXY(ISCJYTaxPayItem* item) {
    return GuardedOperation(
        kDoDownLoadSFXY, -1,
        [&] {
            ClearError();
            com::ComPtr<ITaxNsrItem> investor = FindInvestorOrReport(item, kDoDownLoadSFXY);
            if (!investor) return -1;
            WideString answer;
            if (!SendRequest(*this, u"J120", J120Body(investor.Get(), item), answer, kDoDownLoadSFXY))
                return -1;
            std::optional<json::Value> data = DataOf(answer);
            if (!data) {
                SetError(scjy::kBusinessCode, "没有返回三方协议。");
                LogError(LogTag(kDoDownLoadSFXY) + "没有返回三方协议。");
                return -1;
            }
            com::ComPtr<ISCJYSFXYItems> agreements = AgreementsOf(item);
            if (!agreements) {
                agreements = new TSCJYSFXYItems();
                item->SetSCJYSFXYItems(agreements.Get());
            }
            // The list is cleared only after a usable answer has arrived, so a failed request or
            // an empty answer leaves the item's earlier agreements untouched.
            agreements->Clear();
            const WideString nsrid = investor->GetNSRID();
            for (const json::Value& element : data->Items()) {
                com::ComPtr<ISCJYSFXYItem> agreement;
                agreements->AddNew(agreement.ClearAndGetAddressOf());
                FillAgreement(agreement.Get(), element, nsrid);
            }
            return 0;
        },
        ErrorSink());
}

// Replaces the investor's stored agreements with the given list. The delete uses the nsrid
// parameter while each insert uses the agreement's own NSRID, so both must name the same investor
// or old rows would remain beside the new ones.
int32_t TSCJYTaxPayManager::SaveSFXYItems(ISCJYSFXYItems* agreements, const WideString& nsrid,
                                          IProgressView*) {
    OperationTrace trace(kSaveSFXYItems);
    com::ComPtr<IDBMechanism> db;
    GetDBMechanism(db);
    const int32_t agent = AgentId();
    // Sets the same general text for the user at each failure and leaves the statement in the log.
    // It runs while the transaction is still open; the rollback follows when the method returns.
    auto fail = [&](const char* what, const std::string& sql) {
        SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
        LogError(LogTag(kSaveSFXYItems) + what + sql);
        return -1;
    };
    // The delete and the inserts stand or fall together, so a failed store keeps the
    // investor's earlier agreements.
    TTransactionGuard transaction(db.Get());
    if (!transaction.Begun()) return fail("删除三方协议信息失败。", "BEGIN");

    std::string sql, error;
    // The delete comes first so that agreements the bureau no longer returns disappear. A null or
    // empty list therefore leaves the investor without stored agreements.
    FormatSQL("delete from QOR_SCJY_SFXY where KJYWRID = %d and NSRID = %q", {agent, nsrid}, sql);
    if (!ExecuteCommand(sql, error)) return fail("删除三方协议信息失败。", sql);
    for (int32_t i = 0; agreements && i < agreements->Count(); ++i) {
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(i, agreement.ClearAndGetAddressOf());
        sql = InsertAgreementSQL(agent, agreement.Get());
        if (!ExecuteCommand(sql, error)) return fail("保存三方协议信息失败。", sql);
    }
    if (!transaction.Commit()) return fail("保存三方协议信息失败。", "COMMIT");
    return 0;
}

int32_t TSCJYTaxPayManager::DoSaveQSXX(ISCJYTaxPayItem* item) {
    // An exception is only logged here: the error information keeps what the caller had.
    return GuardedOperation(kDoSaveQSXX, -1, [&] {
        // The row gets SBXH from the payment item and its other values from the arrears. Since the
        // statement replaces a conflicting row, saving again overwrites the earlier arrears
        // instead of failing.
        com::ComPtr<ISCJYQSXXItem> arrears = ArrearsOf(item);
        std::string sql, error;
        FormatSQL(
            "insert or replace into QOR_SCJY_QSXX (KJYWRID, SBXH, YBTSKXH, SKSSSWJGDM, VERSION, ZNJ, YBTYE) "
            "values (%d, %q, %q, %q, %q, %s, %s)",
            {AgentId(), item->GetSBXH(), arrears->GetYBTSKXH(), arrears->GetSKSSSWJGDM(),
             arrears->GetVERSION(), rtl::FormatMoney(arrears->GetZNJ(), 2),
             rtl::FormatMoney(arrears->GetYBTYE(), 2)},
            sql);
        if (!ExecuteCommand(sql, error)) {
            SetError(scjy::kBusinessCode, "保存欠税信息失败。");
            LogError(LogTag(kDoSaveQSXX) + sql);
            return -1;
        }
        return 0;
    });
}

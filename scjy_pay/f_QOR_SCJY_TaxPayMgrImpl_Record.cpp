// Payment records and tax-payment certificates: the paid details of the agent's payment
// items (J160, groups of 25 on one batch), certificates taken from QOR_SCJY_WSZMXX or issued
// by the bureau (J148) and stored, and the certificate images written as PNG files.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "f_Base64.h"
#include "f_BusinessIntf_Text.h"
#include "f_CodeDictIntf.h"
#include "f_ExportJobIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_QOR_SCJY_TaxPayItemImpl.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "rtl/Format.h"
#include "winapi/MessagePump.h"
#include "json/Cursor.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// These names go to GuardedOperation and, where an operation logs, to LogTag, so a log line can be
// matched to the step that wrote it.
constexpr char kDownLoadJKJLCXItems[] = "TSCJYTaxPayManager.DownLoadJKJLCXItems";
constexpr char kSendJKJLCXRequest[] = "TSCJYTaxPayManager.SendJKJLCXRequest";
constexpr char kDealWithJKJLCXResponse[] = "TSCJYTaxPayManager.DealWithJKJLCXResponse";
constexpr char kWSZMOpening[] = "TSCJYTaxPayManager.WSZMOpening";
constexpr char kDoDownLoadWSZM[] = "TSCJYTaxPayManager.DoDownLoadWSZM";
constexpr char kDoSaveWSZMXX[] = "TSCJYTaxPayManager.DoSaveWSZMXX";
constexpr char kDoLoadWSZMXX[] = "TSCJYTaxPayManager.DoLoadWSZMXX";
constexpr char kExportWSZM[] = "TSCJYTaxPayManager.ExportWSZM";
// Items per J160 request. With 60 local items DownLoadJKJLCXItems sends three requests, of 25, 25
// and 10.
constexpr int32_t kGroupSize = 25;
// Stands in as the reason when a J148 answer carries no errorMessage of its own, so a failure line
// never has an empty reason.
constexpr char kNoCertificate[] = "没有返回开具完税证明结果。";

using scjy::kLineEnd;
using scjy::LogTag;

// The work runs on the calling thread, so pending window messages are handled here to let the new
// position be drawn. Other message handlers can therefore run inside this call. The view must not
// be null.
void Pump(IProgressView* view, int32_t position) {
    view->SetPosition(position);
    winapi::ProcessMessages();
}

// The result is null both when there is no manager and when the investor is unknown, so callers
// test it before use.
com::ComPtr<ITaxNsrItem> FindNsr(const WideString& nsrid) {
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    com::ComPtr<ITaxNsrItem> investor;
    if (manager) manager->FindNsrItem(nsrid, investor.ClearAndGetAddressOf());
    return investor;
}

// Gives an empty text when the dictionary is not available, so a description is still built, only
// without the type's name.
WideString IdTypeName(const WideString& zjlxdm) {
    com::ComPtr<IZZLXCodeDict> idTypes;
    GetZZLXCodeDict(idTypes);
    return idTypes ? idTypes->GetMCByDM(zjlxdm) : WideString();
}

// GetJKJLCXNsrInfoStr.
WideString RecordDescription(ISCJYJKJLCXItem* record) {
    // Failure and success lines both name a record through this text, as name[document
    // type：number].
    const scjy::TRecordPerson who = scjy::PersonOf(record);
    return rtl::FormatW(u"%s[%s：%s]", {who.xm, IdTypeName(who.zjlxdm), who.zjhm});
}

using TRecordKey = TSCJYTaxPayManager::TRecordKey;

// Local items by declaration number, the first of a number winning as FindBySBXH would. The
// keys are views of the items' own texts, which outlive the index and do not change meanwhile.
// One array, open addressing: no block per item.
class TItemIndex {
public:
    // The size is a power of two, so that a mask can replace the modulo, and at least twice the
    // count, so that a free slot always remains to end a probe. For 60 items it doubles 16, 32,
    // 64, 128 and stops, as 128 is not below 120. Adding more than the announced count would break
    // that guarantee.
    explicit TItemIndex(size_t count) {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        slots_.resize(size);
    }
    void Add(const TRecordKey* item) {
        const std::u16string_view key = item->SBXH;
        const size_t hash = std::hash<std::u16string_view>()(key);
        // Probing starts at the masked hash and steps by one, wrapping at the end: with 16 slots a
        // hash of 35 starts at 35 & 15 = 3, and slot 15 is followed by slot 0.
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (!slots_[i].item) {
                slots_[i] = {hash, item};
                return;
            }
            // A number already present leaves the index as it is, which is what makes the first
            // item win.
            if (slots_[i].hash == hash && slots_[i].item->SBXH == key) return;
        }
    }
    const TRecordKey* Find(std::u16string_view key) const {
        const size_t hash = std::hash<std::u16string_view>()(key);
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const TSlot& slot = slots_[i];
            // Entries are never removed, so a free slot proves that the key was not added further
            // along the chain.
            if (!slot.item) return nullptr;
            if (slot.hash == hash && slot.item->SBXH == key) return slot.item;
        }
    }

private:
    // The full hash is kept beside the item so that a probe compares texts only when the hashes
    // agree. A null item marks a free slot.
    struct TSlot {
        size_t hash = 0;
        const TRecordKey* item = nullptr;
    };
    std::vector<TSlot> slots_;
};

// A text of the answer as UTF-16 in a buffer of the caller's; ASCII, as keys nearly always
// are, without a conversion.
const WideString& Widened(std::string_view utf8, WideString& into) {
    into.clear();
    for (char c : utf8) {
        // The first byte outside ASCII drops what was copied so far and converts the whole text,
        // since a character of several bytes cannot be widened byte by byte.
        if (static_cast<unsigned char>(c) >= 0x80) return into = W(utf8);
        into.push_back(static_cast<char16_t>(c));
    }
    return into;
}

// One J160 request of a group queued; false when refused.
bool SendGroup(TSCJYTaxPayManager& manager, INetManager* net, int32_t batch,
               const std::vector<const TRecordKey*>& group, int32_t& queued) {
    // An item whose investor is not found is left out of the body, and the request goes out with
    // the others. The queued count rises only after Enqueue has accepted the request, because the
    // caller uses it as the number of answers still to come.
    return GuardedOperation(kSendJKJLCXRequest, false, [&] {
        com::ComPtr<ITaxNsrManager> investors;
        GetTaxNsrManager(investors);
        json::Writer body;
        body.BeginArray();
        for (const TRecordKey* item : group) {
            com::ComPtr<ITaxNsrItem> investor;
            if (investors) investors->FindNsrItem(item->NSRID, investor.ClearAndGetAddressOf());
            if (!investor) continue;
            body.BeginObject()
                .Member("nsrdah", investor->GetNSRDAH())
                .Member("sbxh", std::u16string_view(item->SBXH))
                .EndObject();
        }
        body.EndArray();
        com::ComPtr<INetRequest> request;
        net->NewRequest(u"J160", request.ClearAndGetAddressOf());
        // The body as it was built: the service sends UTF-8.
        request->SetRequestUtf8(body.Text());
        if (net->Enqueue(batch, request.Get()) == -1) {
            const std::string text =
                rtl::Format("下载缴款记录失败，失败原因为[%s]。", {scjy::NetErrorText(net)});
            manager.SetError(scjy::kBusinessCode, text);
            LogError(LogTag(kSendJKJLCXRequest) + text);
            return false;
        }
        ++queued;
        return true;
    });
}

// One answer of J160 read member by member, without a tree of it: "data" is an array of
// elements {"sbxh", "mxList"} whose paid details ("zfztDm" "02") become records. Members come
// in any order, a member named twice counts with its last value, and a missing member or null
// reads as empty, as in the tree; a text the tree reader refuses gives no records at all.
class TAnswerReader {
public:
    explicit TAnswerReader(const TItemIndex& local) : local_(local) {}

    // False when the text is no object or its "data" is no array with an element.
    bool Read(std::string_view text, std::vector<com::ComPtr<TSCJYJKJLCXItem>>& records) {
        // Records are gathered while the text is still being read, so on false the list may hold a
        // part of them. The caller must then discard it, as DealWithResponse does.
        records.clear();
        json::Cursor cursor(text);
        bool data = false;
        if (!cursor.EnterObject()) return false;
        while (cursor.NextMember(name_)) {
            if (std::string_view(name_) != "data") {
                cursor.Skip();
                continue;
            }
            // A second "data" replaces the first: both its records and its result are taken anew.
            records.clear();
            data = ReadData(cursor, records);
        }
        // Reading on to the end catches an error behind "data" too. Without this check a text cut
        // off after a complete "data" would count as an answer.
        if (!cursor.Finish()) return false;
        return data;
    }

private:
    // The result tells whether the array had an element at all, not whether a paid detail was
    // found. An answer with only unpaid details is thus a success that adds no record, while an
    // empty array is reported as no records returned.
    bool ReadData(json::Cursor& cursor, std::vector<com::ComPtr<TSCJYJKJLCXItem>>& records) {
        if (!cursor.EnterArray()) {
            cursor.Skip();
            return false;
        }
        bool any = false;
        while (cursor.NextItem()) {
            any = true;
            ReadElement(cursor, records);
        }
        return any;
    }

    void ReadElement(json::Cursor& cursor, std::vector<com::ComPtr<TSCJYJKJLCXItem>>& records) {
        // The buffers are shared by all elements of the answer, so they are emptied first.
        // Otherwise an element without "sbxh" or "mxList" would take over the values of the one
        // before it.
        paid_.clear();
        sbxh_ = json::Value();
        if (!cursor.EnterObject()) {
            cursor.Skip();
            return;
        }
        while (cursor.NextMember(name_)) {
            if (std::string_view(name_) == "sbxh") {
                cursor.Read(sbxh_);
            } else if (std::string_view(name_) == "mxList") {
                // Repeated for each "mxList", so that the last one counts, even when it turns out
                // not to be an array.
                paid_.clear();
                if (!cursor.EnterArray()) {
                    cursor.Skip();
                    continue;
                }
                while (cursor.NextItem())
                    ReadEntry(cursor);
            } else {
                cursor.Skip();
            }
        }
        // Matching waits until the whole element is read, because "sbxh" may come after "mxList".
        // Without a paid detail there is nothing to match, and the lookup is spared.
        if (paid_.empty()) return;
        const TRecordKey* found = local_.Find(Widened(sbxh_.AsText(), key_));
        // Paid details with a declaration number unknown locally are dropped, since the investor,
        // period and report type of a record can only come from the local item.
        if (!found) return;
        for (auto& record : paid_) {
            // These fields are the same for every detail of the element. If one declaration has
            // three paid details, three records result that differ only in what ReadEntry filled
            // in.
            record->NSRID = found->NSRID;
            record->SKSSQQ = found->SKSSQQ;
            record->SKSSQZ = found->SKSSQZ;
            record->BBLB = found->BBLB;
            record->SBXH = found->SBXH;
            record->TZZItem = found->TZZItem;
            records.push_back(std::move(record));
        }
        // The pointers were moved into the list, so only emptied entries are left to remove.
        paid_.clear();
    }

    // One detail; kept when it is paid. Each text is converted once, into the record; the
    // amounts only of a paid one, as an amount out of range fails the answer only there.
    void ReadEntry(json::Cursor& cursor) {
        if (!cursor.EnterObject()) {
            cursor.Skip();
            return;
        }
        com::ComPtr<TSCJYJKJLCXItem> record(new TSCJYJKJLCXItem());
        // The amounts and the state are reset for each detail. If one is missing here, the value
        // of the previous detail must not be used for it.
        zfje_ = zsje_ = znj_ = json::Value();
        zfzt_.clear();
        while (cursor.NextMember(member_)) {
            const TDetailMember which = DetailMember(member_);
            // Amounts go into values of their own and stay unconverted until the state is known,
            // as "zfztDm" may follow them. Everything else, unknown members included, passes
            // through value_.
            json::Value& into = which == TDetailMember::Zfje   ? zfje_
                                : which == TDetailMember::Zsje ? zsje_
                                : which == TDetailMember::Znj  ? znj_
                                                               : value_;
            // For an amount the read itself is all that is needed, so only members held in value_
            // reach the switch. A member that cannot be read leaves the record's field unchanged.
            if (!cursor.Read(into) || &into != &value_) continue;
            switch (which) {
            case TDetailMember::Dzsphm:
                record->DZSPHM = value_.AsWide();
                break;
            case TDetailMember::ZfztDm:
                // The state is kept a second time as UTF-8, so the check after the loop compares
                // it without converting back.
                zfzt_ = value_.AsText();
                record->ZFZTDM = value_.AsWide();
                break;
            case TDetailMember::Zfztmc:
                record->ZFZTMC = value_.AsWide();
                break;
            case TDetailMember::JkfsDm:
                record->JKFSDM = value_.AsWide();
                break;
            case TDetailMember::JkfsMc:
                record->JKFSMC = value_.AsWide();
                break;
            case TDetailMember::PayTime:
                record->PAYTIME = value_.AsWide();
                break;
            case TDetailMember::WszmztDm:
                record->WSZMZTDM = value_.AsWide();
                break;
            default:
                break;
            }
        }
        // The state must be exactly "02"; a detail without one has an empty state and is dropped
        // with its record.
        if (zfzt_ != "02") return;
        record->ZFJE = zfje_.AsCurrency();
        record->ZSJE = zsje_.AsCurrency();
        record->ZNJ = znj_.AsCurrency();
        paid_.push_back(std::move(record));
    }

    // The members of a detail that are read, told apart by length first.
    enum class TDetailMember {
        Other,
        Zfje,
        Zsje,
        Znj,
        Dzsphm,
        ZfztDm,
        Zfztmc,
        JkfsDm,
        JkfsMc,
        PayTime,
        WszmztDm
    };
    // The length picks the few names worth comparing: "payTime" has 7 characters and is compared
    // with one name, "jkfsMc" has 6 and is compared with up to five. Upper and lower case count. A
    // new member needs its enum value, an entry under its length here and a case in ReadEntry.
    static TDetailMember DetailMember(std::string_view name) {
        using M = TDetailMember;
        switch (name.size()) {
        case 3:
            return name == "znj" ? M::Znj : M::Other;
        case 4:
            return name == "zfje" ? M::Zfje : name == "zsje" ? M::Zsje : M::Other;
        case 6:
            return name == "dzsphm"   ? M::Dzsphm
                   : name == "zfztDm" ? M::ZfztDm
                   : name == "zfztmc" ? M::Zfztmc
                   : name == "jkfsDm" ? M::JkfsDm
                   : name == "jkfsMc" ? M::JkfsMc
                                      : M::Other;
        case 7:
            return name == "payTime" ? M::PayTime : M::Other;
        case 8:
            return name == "wszmztDm" ? M::WszmztDm : M::Other;
        default:
            return M::Other;
        }
    }

    // Held by reference, so the index has to outlive the reader.
    const TItemIndex& local_;
    // Buffers kept as members so that their storage can be reused from one detail to the next.
    // Their content is valid only while the current element or detail is read.
    std::string name_, member_, zfzt_;
    json::Value sbxh_;
    json::Value value_, zfje_, zsje_, znj_;
    WideString key_;
    std::vector<com::ComPtr<TSCJYJKJLCXItem>> paid_;
};

// Turns one finished J160 request into records. They are read into a local list first and handed
// over only when the whole text was accepted, so a broken answer adds nothing to the caller's
// list.
bool DealWithResponse(TSCJYTaxPayManager& manager, ISCJYJKJLCXItems* records, INetRequest* request,
                      const TItemIndex& local) {
    return GuardedOperation(kDealWithJKJLCXResponse, false, [&] {
        std::string text;
        request->GetResponseUtf8(text);
        std::vector<com::ComPtr<TSCJYJKJLCXItem>> read;
        if (!TAnswerReader(local).Read(text, read)) {
            manager.SetError(scjy::kBusinessCode, "没有返回缴款记录。");
            LogError(LogTag(kDealWithJKJLCXResponse) + "没有返回缴款记录。");
            return false;
        }
        for (const auto& record : read)
            records->Add(static_cast<ISCJYJKJLCXItem*>(record.Get()));
        return true;
    });
}

// Puts the stored certificate of this agent and DZSPHM into the record. A missing row is no error:
// the result is 0 and the record's text is set to empty, which WSZMOpening takes as the sign to
// ask the bureau. A failed query gives -1.
int32_t LoadCertificate(TSCJYTaxPayManager& manager, ISCJYJKJLCXItem* record) {
    return GuardedOperation(kDoLoadWSZMXX, -1, [&] {
        std::string sql, error;
        FormatSQL(" SELECT * FROM QOR_SCJY_WSZMXX WHERE KJYWRID = %d AND DZSPHM = %q ",
                  {manager.AgentId(), record->GetDZSPHM()}, sql);
        com::ComPtr<IDBQuery> query;
        if (!manager.OpenQuery(sql, query, error)) {
            manager.SetError(scjy::kBusinessCode, "加载完税证明信息失败。");
            LogError(LogTag(kDoLoadWSZMXX) + sql);
            LogDetail(sql, error);
            return -1;
        }
        WideString stored;
        query->First();
        if (!query->Eof()) {
            com::ComPtr<IDBFields> fields;
            query->GetFields(fields.ClearAndGetAddressOf());
            com::ComPtr<IDBField> field;
            fields->FieldByName(u"WSZMXX", field.ClearAndGetAddressOf());
            if (field) stored = W(field->AsUtf8Text());
        }
        // Set even when nothing was found, so that a text the record carried before does not pass
        // for a stored certificate.
        record->SetWSZMXX(stored);
        return 0;
    });
}

// Writes what the record holds, so SetWSZMXX has to come first. The agent and DZSPHM written here
// are the pair LoadCertificate searches by.
int32_t SaveCertificate(TSCJYTaxPayManager& manager, ISCJYJKJLCXItem* record) {
    return GuardedOperation(kDoSaveWSZMXX, -1, [&] {
        std::string sql, error;
        FormatSQL(" REPLACE INTO QOR_SCJY_WSZMXX(KJYWRID, DZSPHM, SBXH, WSZMXX) VALUES(%d, %q, %q, %q) ",
                  {manager.AgentId(), record->GetDZSPHM(), record->GetSBXH(), record->GetWSZMXX()}, sql);
        if (manager.ExecuteCommand(sql, error)) return 0;
        manager.SetError(scjy::kBusinessCode, "保存完税证明信息失败。");
        LogError(LogTag(kDoSaveWSZMXX) + sql);
        LogDetail(sql, error);
        return -1;
    });
}

// A certificate is its pictures: "data" without any is no certificate, and is not stored, so
// that it is asked for again and the export has something to write.
bool HasPicture(const json::Value& data) {
    // One element with a non-empty "imgBase64List" is enough. The path is the one ExportWSZM
    // follows later, so the two must change together.
    for (const json::Value& element : data["mxList"].Items()) {
        const json::Value& images = element["imgBase64List"];
        if (images.IsArray() && images.Count() > 0) return true;
    }
    return false;
}

std::string FailureLine(const WideString& who, const std::string& reason) {
    return rtl::Format("%s 获取完税证明失败，失败原因为[%s]。", {who, reason}) + kLineEnd;
}

// DoDownLoadWSZM.
int32_t IssueCertificates(TSCJYTaxPayManager& manager, ISCJYJKJLCXItems* records, int32_t& issued) {
    // All requests are queued first and the answers collected afterwards. A result of 0 means that
    // the run was completed, not that every certificate was issued: that number is in issued, and
    // the lines for each record are left in the manager's error text for the caller.
    return GuardedOperation(kDoDownLoadWSZM, -1, [&] {
        manager.ClearError();
        issued = 0;
        if (!records || records->Count() == 0) return -1;
        std::string text;
        com::ComPtr<INetManager> net;
        GetNetManager(net);
        com::ComPtr<IKjywrInfo> agent;
        GetKjywrInfo(agent);
        // Requests are queued on this handle and the loop below collects by the same handle.
        TNetBatchGuard batch(net.Get());
        for (int32_t i = 0; i < records->Count(); ++i) {
            com::ComPtr<ISCJYJKJLCXItem> record;
            records->GetItem(i, record.ClearAndGetAddressOf());
            com::ComPtr<ITaxNsrItem> investor = FindNsr(record->GetNSRID());
            // No request is sent for a record whose investor is unknown. It is not added to
            // issued, so WSZMOpening counts it as failed.
            if (!investor) continue;
            json::Writer body;
            body.BeginObject()
                .Member("nsrdah", investor->GetNSRDAH())
                .Member("dzsphm", record->GetDZSPHM())
                .Member("jyqdDm", "13")
                .Member("nsrlx", "0")
                .Member("djxh", agent->GetDJXH())
                .Member("suffix", "png")
                .EndObject();
            com::ComPtr<INetRequest> request;
            net->NewRequest(u"J148", request.ClearAndGetAddressOf());
            // The body is read back through GetRequestText when the answer arrives, so "dzsphm" in
            // it also serves to find the record again.
            request->SetRequestText(W(body.Text()));
            // A refused request ends the run before any answer is collected.
            if (net->Enqueue(batch.Handle(), request.Get()) == -1) {
                text += FailureLine(RecordDescription(record.Get()), U8(scjy::NetErrorText(net.Get())));
                manager.SetError(scjy::kBusinessCode, text);
                return -1;
            }
        }
        for (bool more = true; more;) {
            com::ComPtr<INetRequest> done;
            // A service that fails without saying whether more is pending ends the loop.
            more = false;
            const int32_t verdict = net->GetFinished(batch.Handle(), done.ClearAndGetAddressOf(), more);
            if (!done) continue;
            WideString requestText, answerText;
            done->GetRequestText(requestText);
            done->GetResponseText(answerText);
            std::optional<json::Value> sent = scjy::AnswerObject(requestText);
            if (!sent) continue;
            com::ComPtr<ISCJYJKJLCXItem> record;
            // The answer is tied to its record by the number in the request it belongs to, so the
            // order in which answers finish does not matter.
            records->FindByDZSPHM((*sent)["dzsphm"].AsWide(), record.ClearAndGetAddressOf());
            if (!record) continue;
            const WideString who = RecordDescription(record.Get());
            std::optional<json::Value> answer = scjy::AnswerObject(answerText);
            // Gives data something to refer to when the answer is not an object; the check below
            // then takes the failure path.
            const json::Value none;
            const json::Value& data = answer ? (*answer)["data"] : none;
            // A failure here concerns this record only: its line is added and the remaining
            // answers are still collected.
            if (verdict != 0 || !scjy::Usable(data) || !HasPicture(data)) {
                std::string reason = answer ? (*answer)["errorMessage"].AsText() : std::string();
                if (reason.empty()) reason = kNoCertificate;
                text += FailureLine(who, reason);
                LogError(LogTag(kDoDownLoadWSZM) + " " + U8(scjy::NetErrorText(net.Get())));
                continue;
            }
            // Only the "mxList" array is kept, not the whole "data", so the stored text is itself
            // the array whose elements ExportWSZM walks.
            record->SetWSZMXX(W(data["mxList"].ToJson()));
            // A certificate that cannot be stored ends the run with -1, unlike a refused one, and
            // it is counted only after it has been stored.
            if (SaveCertificate(manager, record.Get()) != 0) return -1;
            ++issued;
            text += kLineEnd + rtl::Format("%s 开具成功。", {who});
        }
        // Set on success as well, because this is how the lines reach WSZMOpening.
        manager.SetError(scjy::kBusinessCode, text);
        return 0;
    });
}

// A file-name component from investor or period data: nothing in it can leave the folder or
// be refused by the file system.
std::string SafeComponent(const WideString& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u'<' || c == u'>' || c == u':' ||
            c == u'"' || c == u'|' || c == u'?' || c == u'*')
            out += '_';
        else
            out += U8(std::u16string_view(&c, 1));
    }
    // Searching from the start after each replacement also catches longer runs: "...." becomes
    // "_.." and then "__". Each pass shortens the text by one, so the loop ends. A single dot
    // stays.
    for (size_t at; (at = out.find("..")) != std::string::npos;)
        out.replace(at, 2, "_");
    return out;
}

// The certificate file base name of a record.
std::string CertificateName(ISCJYJKJLCXItem* record) {
    const scjy::TRecordPerson who = scjy::PersonOf(record);
    return rtl::Format("【%s~%s】_【%s】_【%s】的完税证明",
                       {SafeComponent(record->GetSKSSQQ()), SafeComponent(record->GetSKSSQZ()),
                        SafeComponent(who.xm), SafeComponent(who.zjhm)});
}

// The normal form of a path without a trailing separator: the form of a folder that does not
// exist yet keeps the separator, and would then never equal a file's parent.
std::filesystem::path Normal(const std::filesystem::path& path) {
    std::filesystem::path normal = std::filesystem::weakly_canonical(path);
    // A trailing separator shows as a path without a file name: "a/b/" becomes "a/b". The root is
    // left alone, as its separator is the path itself.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

// True only for a file directly in the folder. One in a subfolder has another parent and is
// refused.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    return Normal(file).parent_path() == Normal(folder);
}

// The export's folder, made when it is missing; false with the reason when it cannot be.
bool MakeFolder(const std::string& folder, std::string& reason) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The result of create_directories is not used, since it is false for a folder that already
    // exists. What counts is whether a folder is there afterwards.
    if (std::filesystem::is_directory(folder, ec)) return true;
    reason = rtl::Format("无法创建文件夹[%s]：%s", {folder, ec ? ec.message() : std::string("不是文件夹")});
    return false;
}

} // namespace

int32_t STDCALL TSCJYTaxPayManager::DownLoadJKJLCXItems(com::ComPtr<ISCJYJKJLCXItems>& records,
                                                        ISCJYTaxPayCondition* condition,
                                                        IProgressView* view) {
    return GuardedOperation(kDownLoadJKJLCXItems, -1, [&] {
        ClearError();
        // A list passed in by the caller is reused; a new one is made only when there is none.
        if (!records) records = new TSCJYJKJLCXItems();
        com::ComPtr<IProgressView> progress = EnsureProgressView(view);
        progress->Show(u"正在下载缴款记录", 100, u"进度");
        scjy::TProgressFinish finish(progress.Get());
        Pump(progress.Get(), 20);
        // Only what a record takes of its local item is read: no attachments, no item objects.
        std::vector<TRecordKey> local;
        if (LoadRecordKeys(condition, local) == -1) return -1;
        if (local.empty()) {
            SetError(scjy::kBusinessCode, "未查询到缴款记录。");
            LogError(LogTag(kDownLoadJKJLCXItems) + "  未查询到缴款记录。LSCJYTaxPayItems.Count = 0");
            return -1;
        }
        Pump(progress.Get(), 40);
        com::ComPtr<INetManager> net;
        GetNetManager(net);
        TNetBatchGuard batch(net.Get());
        int32_t queued = 0;
        // The index and the groups hold pointers into local, so local must not grow or be changed
        // from here until the last answer has been handled.
        TItemIndex index(local.size());
        std::vector<const TRecordKey*> group;
        group.reserve(kGroupSize);
        for (const TRecordKey& item : local) {
            index.Add(&item);
            group.push_back(&item);
            // A full group is sent at once and the vector emptied for the next 25.
            if (group.size() % kGroupSize != 0) continue;
            if (!SendGroup(*this, net.Get(), batch.Handle(), group, queued)) return -1;
            group.clear();
        }
        // Sends the rest that did not fill a group. With exactly 50 items the group is empty here
        // and no third request is made.
        if (!group.empty() && !SendGroup(*this, net.Get(), batch.Handle(), group, queued)) return -1;

        Pump(progress.Get(), 80);
        // Cleared only after every group is queued, so a failure before this point leaves the
        // caller's earlier records in place.
        records->Clear();
        for (bool more = queued > 0; more;) {
            com::ComPtr<INetRequest> done;
            // Reset before each call, so the loop goes on only if GetFinished says that more is
            // pending.
            more = false;
            const int32_t verdict = net->GetFinished(batch.Handle(), done.ClearAndGetAddressOf(), more);
            // Getting no request while answers are still owed counts as a failure too; otherwise
            // the download would end as a success with groups missing.
            if (verdict != 0 || (!done && queued > 0)) {
                const std::string text =
                    rtl::Format("下载缴款记录失败，失败原因为[%s]。", {scjy::NetErrorText(net.Get())});
                SetError(scjy::kBusinessCode, text);
                LogError(LogTag(kDownLoadJKJLCXItems) + text);
                return -1;
            }
            if (!done) continue;
            --queued;
            // One unusable answer fails the whole download, as a partial list could not be told
            // from a complete one by its result.
            if (!DealWithResponse(*this, records.Get(), done.Get(), index)) return -1;
        }
        return 0;
    });
}

// Certificates already stored are loaded first, and only records without one go to the bureau, so
// a repeated run does not ask again for what is there. The result is 0 as soon as one certificate
// is available; the summary is left in the error text in either case.
int32_t STDCALL TSCJYTaxPayManager::WSZMOpening(ISCJYJKJLCXItems* records, IProgressView* view) {
    return GuardedOperation(kWSZMOpening, -1, [&] {
        ClearError();
        if (!records || records->Count() == 0) return -1;
        com::ComPtr<IProgressView> progress = EnsureProgressView(view);
        progress->Show(u"正在开具完税证明", 100, u"进度");
        scjy::TProgressFinish finish(progress.Get());
        const int32_t n = records->Count();
        int32_t stored = 0;
        std::string text;
        com::ComPtr<ISCJYJKJLCXItems> pending(new TSCJYJKJLCXItems());
        for (int32_t i = 0; i < n; ++i) {
            // For three records the positions are 0, 33 and 66.
            Pump(progress.Get(), i * 100 / n);
            std::string skipped;
            com::ComPtr<ISCJYJKJLCXItem> record = scjy::EntryAt<ISCJYJKJLCXItem>(records, i, skipped);
            // An entry that gives no record is listed with its reason and still counts in n, so it
            // appears among the failed ones.
            if (!record) {
                text += kLineEnd + skipped;
                continue;
            }
            if (LoadCertificate(*this, record.Get()) != 0) return -1;
            if (record->GetWSZMXX().empty()) {
                pending->Add(record.Get());
                continue;
            }
            ++stored;
            text += kLineEnd + rtl::Format("%s开具成功。", {RecordDescription(record.Get())});
        }
        int32_t issued = 0;
        if (pending->Count() > 0 && IssueCertificates(*this, pending.Get(), issued) == -1) return -1;
        // The lines of IssueCertificates have to be fetched before SetError below replaces them
        // with the summary.
        text += kLineEnd + (pending->Count() > 0 ? U8(ErrorText()) : std::string());
        // With five records, two of them stored, one unusable entry and one of two requests
        // successful, this gives 3 issued, and the summary reports 5, 3 and 2.
        issued += stored;
        SetError(
            scjy::kBusinessCode,
            rtl::Format("本次共开具%d条申报记录的完税证明，其中开具成功%d条，开具失败%d条。具体记录如下：%s",
                        {n, issued, n - issued, text}));
        return issued > 0 ? 0 : -1;
    });
}

int32_t STDCALL TSCJYTaxPayManager::ExportWSZM(IExportJob* job, IProgressView* view) {
    return GuardedOperation(kExportWSZM, -1, [&] {
        ClearError();
        com::ComPtr<com::IInterface> dataSet;
        if (job) job->GetDataSet(dataSet.ClearAndGetAddressOf());
        com::ComPtr<ISCJYJKJLCXItems> records = dataSet.As<ISCJYJKJLCXItems>();
        if (!records) {
            SetError(scjy::kBusinessCode, "数据集对象不正确。");
            LogError(LogTag(kExportWSZM) + "数据集对象不正确。");
            return -1;
        }
        const int32_t n = records->Count();
        if (n == 0) return -1;
        // The chosen folder: a name is always put inside it.
        std::string folder = U8(job->GetFileName());
        // The separator is needed because folder and file name are simply joined as text further
        // down.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        if (std::string reason; !folder.empty() && !MakeFolder(folder, reason)) {
            SetError(scjy::kBusinessCode, reason);
            LogError(LogTag(kExportWSZM) + reason);
            return -1;
        }
        // Every file not written, and every entry left out, is a line of the failure.
        std::string failures;
        std::unordered_map<std::string, int32_t> used;
        used.reserve(256);
        com::ComPtr<IProgressView> progress = EnsureProgressView(view);
        progress->Show(u"正在导出", n, u"导出进度");
        scjy::TProgressFinish finish(progress.Get());
        for (int32_t i = 0; i < n; ++i) {
            Pump(progress.Get(), i);
            std::string skipped;
            com::ComPtr<ISCJYJKJLCXItem> record = scjy::EntryAt<ISCJYJKJLCXItem>(records.Get(), i, skipped);
            if (!record) {
                failures += skipped + kLineEnd;
                continue;
            }
            const WideString data = record->GetWSZMXX();
            if (data.empty()) continue;
            std::optional<json::Value> parsed = json::Parse(std::u16string_view(data));
            if (!parsed) continue;
            // The text is the "mxList" array that IssueCertificates stored, so its items are the
            // elements holding the pictures.
            for (const json::Value& element : parsed->Items()) {
                for (const json::Value& image : element["imgBase64List"].Items()) {
                    std::string bytes;
                    Base64DecodeString(image.AsText(), bytes);
                    std::string name = CertificateName(record.Get());
                    // The map counts repeats of a base name within this export. The first file
                    // keeps the plain name, the second gets 1 appended and the third 2; without
                    // this, later pictures of a record would overwrite the first.
                    auto [at, added] = used.emplace(name, 0);
                    if (!added) name += std::to_string(++at->second);
                    const std::string file = folder + name + ".png";
                    std::string reason;
                    // Checked on the finished path just before writing, independently of the
                    // replacements made in SafeComponent.
                    if (!Inside(folder.empty() ? "." : folder, file)) {
                        reason = "文件不在所选文件夹内。";
                    } else {
                        // An exception is turned into a reason here, so one file that cannot be
                        // written does not stop the others.
                        try {
                            SaveStringToFile(bytes, file);
                        } catch (const std::exception& e) {
                            reason = rtl::ExceptionMessage(e);
                        }
                    }
                    if (reason.empty()) continue;
                    const std::string line = rtl::Format("文件[%s]写入失败：%s", {file, reason});
                    LogError(LogTag(kExportWSZM) + line);
                    failures += line + kLineEnd;
                }
            }
        }
        // One failure is enough for -1, although the other files have been written and stay in the
        // folder.
        if (failures.empty()) return 0;
        SetError(scjy::kBusinessCode, failures);
        return -1;
    });
}

// Downloads: the arrears of declared, unpaid declarations become batches with levy items (6043
// over the file exchange for plain declarations, J142 for cloud ones), the agent's agreements
// replace the stored ones (J143), and the accounts a payer may pay from (J143 and J173).
#include <charconv>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "f_BaseFuncsIntf.h"
#include "f_BusinessIntf_Text.h"
#include "f_GlobalAccessIntf.h"
#include "f_NetIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "xml/Document.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// Fetches from the bureau what a payer needs before paying: open arrears, agreements and bank
// accounts. For arrears, DownLoadMX runs the two channels of TDownload one after the other, each
// into its own list, and joins the lists at the end. Both channels start from the declarations
// that TakesPart accepts, split them by GetIsCloud, and turn each answer line into a levy item
// under one batch per declaration, with the batch sums kept by AddToSums. DownLoadXY and
// DownLoadYHXX are separate entries that read JSON answers and drop duplicates. The entries clear
// their output list before asking, so a failed exchange does not leave old rows in it.
constexpr int32_t kNoFileCode = 2006004;
constexpr char kNoFileText[] = "获取欠税明细信息失败，未找到欠税明细文件！";
constexpr int32_t kIllegalCode = 2006005;
constexpr char kIllegalText[] = "处理欠税明细信息出错！具体信息：欠税明细文件非法！";

using TInfos = std::vector<com::ComPtr<IQOR_DeclareInfo>>;

// Declared, not paid (or failed) and of the condition's months.
bool TakesPart(IQOR_DeclareInfo* info, ITaxPayG3PCQueryCondition* cond) {
    // Other payment states are left out, among them AwaitingFeedback, so a declaration whose
    // request is still open is not offered for payment again. The months are compared as text with
    // both ends included, which needs the same fixed-width form on both sides.
    const int32_t jkzt = info->GetJKZT();
    const WideString month = info->GetSDYF();
    return info->GetReportState() == 3 && (jkzt == G3JKZT::NotPaid || jkzt == G3JKZT::Failed) &&
           month >= cond->GetSDYF_Q() && month <= cond->GetSDYF_Z();
}

// A null list gives an empty result and null entries are dropped, so callers need no checks. The
// returned pointers hold references, which keeps the declarations alive while the result exists.
TInfos InfosOf(IQOR_DeclareInfos* infos) {
    TInfos out;
    for (int32_t i = 0; infos && i < infos->Count(); ++i) {
        com::ComPtr<IQOR_DeclareInfo> info;
        infos->GetItem(i, &info);
        if (info) out.push_back(info);
    }
    return out;
}

// Equal bounds name a single month; otherwise the text gives the range from the first to the last.
WideString NoArrearsNotice(ITaxPayG3PCQueryCondition* cond) {
    const WideString from = g3::MonthText(cond->GetSDYF_Q());
    if (cond->GetSDYF_Q() == cond->GetSDYF_Z())
        return from + u"未查询到您的欠税信息，请稍后点击【查询】按钮尝试重新获取。";
    return u"【" + from + u"】至【" + g3::MonthText(cond->GetSDYF_Z()) +
           u"】未查询到您的欠税信息，请稍后点击【查询】按钮尝试重新获取。";
}

// A new batch of a declaration, as the arrears make it.
com::ComPtr<ITaxPayG3PCItem> NewBatch(ITaxPayG3PCItems* items, IQOR_DeclareInfo* info) {
    // The batch is not added to items here: both callers first set YZPZXH, which comes from a
    // different source in each channel, and then add it.
    com::ComPtr<ITaxPayG3PCItem> batch;
    items->NewItem(&batch);
    batch->SetWYSBH(info->GetWYSBH());
    batch->SetSDYF(info->GetSDYF());
    batch->SetBBLB(info->GetBBLB());
    batch->SetJKZT(info->GetJKZT());
    batch->SetJKRQ(rtl::Now());
    return batch;
}

// The batch sums after a levy item was appended; lateFee: the JSON channel adds ZNJ.
void AddToSums(ITaxPayG3PCItem* batch, ITaxPayG3ZSPMItem* item, bool lateFee) {
    // Call it once per levy item, after the item is filled, since it reads the item's amounts.
    // With YBTSE 100 and ZNJ 1.50 the two due sums grow by 101.50 when lateFee is set and by 100
    // otherwise. JKQX is overwritten each time, so the batch ends with the date of its last line.
    const rtl::Currency due = item->GetYBTSE() + (lateFee ? item->GetZNJ() : rtl::Currency());
    batch->SetYBTSE(batch->GetYBTSE() + due);
    batch->SetYBTSEHZ(batch->GetYBTSEHZ() + due);
    batch->SetSJSEHZ(batch->GetSJSEHZ() + item->GetSJSE());
    batch->SetJKQX(item->GetJKQX());
    batch->SetKKFKTBBZ(0);
}

rtl::Currency Number(const std::string& text) {
    return g3::BureauAmount(text);
}
// A rate given as a fraction, as a percentage (not rounded); 0 when it is not a plain decimal.
rtl::Currency Percent(const std::string& text) {
    const std::string t = rtl::Trim(text);
    if (!g3::PlainAmount(t)) return {};
    double value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    return rtl::Currency::FromDouble(value * 100);
}
rtl::TDate Day(const std::string& text) {
    return StrToDateTimeDefEx(rtl::Trim(text), rtl::MinDateTime);
}

// The levy line of an arrears file element (yzxxGridlb).
void FillFromFile(ITaxPayG3ZSPMItem* z, const xml::Node& e) {
    auto text = [&](const char* name) { return rtl::Trim(e.Child(name).Text()); };
    z->SetWYSBH(W(text("wysbh")));
    z->SetYZPZXH(W(text("yzpzxh")));
    // An absent element and an unreadable one stay distinct: no yzpzmxxh gives 0, "12" gives 12
    // and "abc" gives -1.
    z->SetYZPZMXXH(e.Child("yzpzmxxh") ? rtl::StrToIntDef(text("yzpzmxxh"), -1) : 0);
    z->SetYBTSE(Number(text("ybtse")));
    z->SetZSSWJGDM(W(text("zsswjgDm")));
    z->SetZSXMDM(W(text("zsxmDm")));
    z->SetZSXMMC(W(text("zsxmMc")));
    z->SetZSPMDM(W(text("zspmDm")));
    z->SetZSPMMC(W(text("zspmMc")));
    z->SetSL(Percent(text("sl1")));
    z->SetSKSSQ_Q(Day(text("skssqq")));
    z->SetSKSSQ_Z(Day(text("skssqz")));
    z->SetJKQX(Day(text("jkqx")));
    z->SetSJSE(Number(text("yjse")));
    z->SetSKSSSWJGDM(W(text("skssswjgDm")));
    z->SetSKSSSWJGMC(W(text("skssswjgMc")));
}

// The levy line of a J142 element.
void FillFromJson(ITaxPayG3ZSPMItem* z, const json::Value& e) {
    // Leaves YZPZXH and WYSBH to JsonChannel, which takes them from the matched declaration.
    // YZPZMXXH and VERSION must be kept as received, because the cloud payment sends them back in
    // J144 with each levy line.
    auto text = [&](const char* name) { return g3::Trimmed(e, name); };
    z->SetYZPZMXXH(rtl::StrToIntDef(text("ybtskxh"), 0));
    z->SetYBTSE(Number(text("ybtye")));
    z->SetZSSWJGDM(W(text("zgswjgDm")));
    z->SetZSXMDM(W(text("zsxmDm")));
    z->SetZSXMMC(W(text("zsxmMc")));
    z->SetZSPMDM(W(text("zspmDm")));
    z->SetZSPMMC(W(text("zspmMc")));
    z->SetSL(Percent(text("sl")));
    z->SetSKSSQ_Q(Day(text("skssqq")));
    z->SetSKSSQ_Z(Day(text("skssqz")));
    z->SetJKQX(Day(text("jkqx")));
    z->SetZNJ(Number(text("znj")));
    z->SetZNTS(Number(text("znts")));
    z->SetSKSSSWJGDM(W(text("skssswjgDm")));
    z->SetSKSSSWJGMC(W(text("skssswjgMc")));
    z->SetVERSION(W(text("version")));
}

// Whether a text read back as a JSON number gives the same text: digits without a leading
// zero that fit the widest integer a reader keeps exactly.
bool RoundTripsAsNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    uint64_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

class TDownload {
public:
    explicit TDownload(TTaxPayG3Manager& m) : m_(m) {}

    // DoDownLoadMX: 0 with the file, 1 nothing to ask, 2 gateway 9999, -1.
    int32_t RequestArrears(ITaxPayG3PCQueryCondition* cond, std::string& file, WideString& list) {
        return m_.Guarded("DoDownLoadMX", [&] {
            file.clear();
            list.clear();
            com::ComPtr<IQOR_DeclareInfos> infos;
            if (m_.LoadDeclareInfos(cond, infos) == -1) return -1;
            for (auto& info : InfosOf(infos.Get()))
                if (TakesPart(info.Get(), cond) && !info->GetIsCloud())
                    list += (list.empty() ? u"" : u",") + info->GetWYSBH();
            if (list.empty()) return 1;
            com::ComPtr<INetRequest> request;
            com::ComPtr<IErrorInfo> error;
            const int32_t sent = g3::SendArrearsRequest(list, request, error);
            if (g3::IsFileSendFailure(sent)) {
                m_.AssignError(error.Get());
                return sent == 9999 ? 2 : -1;
            }
            const g3::TResponseFiles files = g3::ChooseResponseFiles(request.Get());
            file = files.dataFile;
            if (files.Usable()) return 0;
            m_.SetError(g3::kBusinessCode, NoArrearsNotice(cond));
            return -1;
        });
    }

    // DoSaveMX.
    int32_t SaveArrears(ITaxPayG3PCQueryCondition* cond, const std::string& file, ITaxPayG3PCItems* items) {
        return m_.Guarded("DoSaveMX", [&] {
            xml::Document doc;
            if (!file.empty() && std::filesystem::exists(file)) doc = xml::Document::LoadFromFile(file);
            if (!doc.HasRoot()) {
                m_.SetError(kNoFileCode, kNoFileText);
                return -1;
            }
            const xml::Node grid = doc.Root().Child("yzxxGrid");
            if (!grid.Child("yzxxGridlb")) {
                m_.SetError(kIllegalCode, kIllegalText);
                return -1;
            }
            // A negative amount owed or paid makes the file illegal, before anything is read.
            for (const xml::Node& e : grid.Children())
                for (const char* name : {"ybtse", "yjse"})
                    if (g3::IsNegativeAmount(e.Child(name).Text())) {
                        m_.SetError(kIllegalCode, kIllegalText);
                        return -1;
                    }
            items->Clear();
            com::ComPtr<IQOR_DeclareInfos> infos;
            // Declarations are loaded once for the file; a failure is the download's failure.
            if (m_.LoadDeclareInfos(cond, infos) == -1) return -1;
            // Both looked up by number once per line: a file of any size stays linear.
            std::unordered_map<WideString, com::ComPtr<IQOR_DeclareInfo>> declarations;
            for (auto& info : InfosOf(infos.Get()))
                declarations.emplace(info->GetWYSBH(), info);
            std::unordered_map<WideString, com::ComPtr<ITaxPayG3PCItem>> batches;
            for (const xml::Node& e : grid.Children()) {
                if (!e.Child("wysbh")) continue;
                const WideString wysbh = W(rtl::Trim(e.Child("wysbh").Text()));
                com::ComPtr<ITaxPayG3PCItem> batch;
                if (auto known = batches.find(wysbh); known != batches.end()) {
                    batch = known->second;
                } else {
                    auto found = declarations.find(wysbh);
                    com::ComPtr<IQOR_DeclareInfo> info;
                    if (found != declarations.end()) info = found->second;
                    if (!info) {
                        // An arrears line of a declaration this agent does not hold: skipped.
                        LogError("[TTaxPayG3Manager.DoSaveMX]欠税明细的申报表不存在：" + U8(wysbh));
                        continue;
                    }
                    batch = NewBatch(items, info.Get());
                    batch->SetYZPZXH(W(rtl::Trim(e.Child("yzpzxh").Text())));
                    items->Add(batch.Get());
                    batches.emplace(wysbh, batch);
                }
                com::ComPtr<ITaxPayG3ZSPMItems> zspms;
                batch->GetZSPMs(&zspms);
                com::ComPtr<ITaxPayG3ZSPMItem> item;
                zspms->NewItem(&item);
                FillFromFile(item.Get(), e);
                zspms->Add(item.Get());
                AddToSums(batch.Get(), item.Get(), false);
            }
            return 0;
        });
    }

    // DoDownLoadMXXML: -1, 0, 1 nothing to ask, 2 gateway 9999.
    int32_t FileChannel(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items,
                        g3::TProgressGuard& progress) {
        return m_.Guarded("DoDownLoadMXXML", [&] {
            progress.Step(0);
            std::string file;
            WideString list;
            int32_t r = RequestArrears(cond, file, list);
            if (r == -1) return -1;
            // The gateway gave no file, so SaveArrears is skipped and the list goes straight to
            // LoadYHDObjects. DownLoadMX does not treat 2 as a failure and goes on with the cloud
            // channel.
            if (r == 2) {
                m_.LoadYHDObjects(cond, items, list);
                return 2;
            }
            if (r == 0) {
                progress.Caption(u"正在保存欠税明细信息");
                progress.Step(50);
                // Must run before LoadYHDObjects: it clears items and would throw away whatever
                // was put there earlier.
                r = SaveArrears(cond, file, items);
                if (r == 0) m_.LoadYHDObjects(cond, items, list);
            }
            return r;
        });
    }

    // DoDownLoadMXJSon: 0, 1 nothing to ask, -1.
    int32_t JsonChannel(ITaxPayG3PCQueryCondition* cond, ITaxPayG3PCItems* items) {
        return m_.Guarded("DoDownLoadMXJSon", [&] {
            items->Clear();
            com::ComPtr<IQOR_DeclareInfos> infos;
            if (m_.LoadDeclareInfos(cond, infos) == -1) return -1;
            TInfos cloud;
            json::Writer w;
            w.BeginObject().Member("nsrlx", "1").Member("nsrdah", g3::AgentDJXH()).Key("sbxhs").BeginArray();
            const TInfos all = InfosOf(infos.Get());
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                IQOR_DeclareInfo* info = it->Get();
                if (!TakesPart(info, cond) || !info->GetIsCloud() || info->GetSBXH().empty()) continue;
                const std::string sbxh = U8(info->GetSBXH());
                // Digits go as a number, as the bureau expects, when the number reads back as
                // the same text; anything else stays a string.
                if (RoundTripsAsNumber(sbxh))
                    w.Raw(sbxh);
                else
                    w.String(sbxh);
                cloud.push_back(*it);
            }
            w.EndArray().EndObject();
            if (cloud.empty()) return 1;
            g3::TJsonExchange exchange = g3::SendJson(m_, u"J142", w.Text());
            if (exchange.result != 0) return -1;
            const auto answer = json::Parse(exchange.answer);
            if (!answer || !(*answer)["data"].IsArray()) {
                m_.SetError(g3::kBusinessCode, "下载欠税信息非标准格式，请联系主管税务机关。");
                LogError("TTaxPayG3Manager.DoDownLoadMXJSon 报文【" + exchange.answer +
                         "】中data节点非数组格式，提示：" +
                         (answer ? (*answer)["errorMessage"].AsText() : ""));
                return -1;
            }
            // By serial number without regard to case, the first declaration of a number counts.
            std::unordered_map<std::string, IQOR_DeclareInfo*> bySbxh;
            for (auto it = cloud.rbegin(); it != cloud.rend(); ++it) // cloud runs from the last
                bySbxh.emplace(rtl::UpperCase(U8((*it)->GetSBXH())), it->Get());
            std::unordered_map<WideString, com::ComPtr<ITaxPayG3PCItem>> batches;
            for (const json::Value& e : (*answer)["data"].Items()) {
                const std::string sbxh = g3::Trimmed(e, "sbxh");
                if (sbxh.empty()) continue;
                auto named = bySbxh.find(rtl::UpperCase(sbxh));
                if (named == bySbxh.end()) continue;
                IQOR_DeclareInfo* info = named->second;
                com::ComPtr<ITaxPayG3PCItem> batch;
                if (auto known = batches.find(info->GetWYSBH()); known != batches.end()) {
                    batch = known->second;
                } else {
                    batch = NewBatch(items, info);
                    batch->SetYZPZXH(info->GetSBXH());
                    batch->SetSBXH(info->GetSBXH());
                    items->Add(batch.Get());
                    batches.emplace(info->GetWYSBH(), batch);
                }
                com::ComPtr<ITaxPayG3ZSPMItems> zspms;
                batch->GetZSPMs(&zspms);
                com::ComPtr<ITaxPayG3ZSPMItem> item;
                zspms->NewItem(&item);
                FillFromJson(item.Get(), e);
                item->SetYZPZXH(info->GetSBXH());
                item->SetWYSBH(info->GetWYSBH());
                zspms->Add(item.Get());
                AddToSums(batch.Get(), item.Get(), true);
            }
            return 0;
        });
    }

private:
    TTaxPayG3Manager& m_;
};

int32_t RandomBelow(int32_t n) {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(0, n - 1)(random);
}

// The agreements of a J143 answer, duplicates of one number reduced to the latest verified.
void ReadAgreements(const json::Value& data, ITaxPayG3XYItems* items) {
    for (const json::Value& e : data.Items()) {
        com::ComPtr<ITaxPayG3XYItem> a;
        // AddNew also puts the new entry in the list, so no Add follows, and the loop further down
        // finds it there.
        items->AddNew(&a);
        auto text = [&](const char* name) { return W(g3::Trimmed(e, name)); };
        a->SetSFXYDJUUID(text("sfxydjuuid"));
        a->SetDJXH(text("djxh"));
        a->SetSKSSSWJGDM(text("skssswjgDm"));
        a->SetSFXYH(text("sfxyh"));
        a->SetYHHBDM(text("yhhbDm"));
        a->SetYHHBMC(text("yhhbMc"));
        a->SetYHYYWDDM(text("yhyywdDm"));
        a->SetXZQHSZDM(text("xzqhszDm"));
        a->SetQSYHHH(text("qsyhhh"));
        a->SetKHYHHH(text("khyhhh"));
        a->SetJKZH(text("jkzh"));
        a->SetJKZHMC(text("jkzhmc"));
        a->SetSFXYZTDM(text("sfxyztDm"));
        a->SetSFXYYZXX(text("sfxyyzxx"));
        a->SetSFXYYZTGRQ(text("sfxyyztgRq"));
        a->SetPKBZ(text("pkbz"));
        a->SetSJTBSJ(text("sjtbSj"));
        a->SetGXSJ(rtl::Now());
    }
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    auto at = [&](int32_t i) {
        com::ComPtr<ITaxPayG3XYItem> a;
        items->GetItem(i, &a);
        return a;
    };
    // When the outer loop reaches i, the entries behind it already have distinct numbers, so at
    // most one of them can match. Either delete keeps that true, and running j downwards keeps it
    // inside the shortened list. Example: numbers X (2023), Y, X (2024). At i = 0 and j = 2 the
    // later entry is not older, so index 0 goes and Y, X (2024) remain. With equal dates the one
    // further back in the answer stays.
    for (int32_t i = items->Count() - 1; i >= 0; --i)
        for (int32_t j = items->Count() - 1; j > i; --j) {
            auto a = at(i), b = at(j);
            if (!a || !b || a->GetSFXYH() != b->GetSFXYH()) continue;
            if (funcs->StrToDateTime(b->GetSFXYYZTGRQ()) < funcs->StrToDateTime(a->GetSFXYYZTGRQ()))
                items->Delete(j);
            else
                items->Delete(i);
        }
}

} // namespace

int32_t STDCALL TTaxPayG3Manager::DownLoadMX(com::ComPtr<ITaxPayG3PCItems>& items,
                                             ITaxPayG3PCQueryCondition* cond, IProgressView* view) {
    return Guarded("DownLoadMX", [&] {
        ClearError();
        if (!items) items = new TTaxPayG3PCItems();
        items->Clear();
        g3::TProgressGuard progress(view, u"正在获取欠税明细信息");
        progress.Step(0);
        // RandomBelow(10) gives 0 to 9, so split lies between 41 and 50.
        const int32_t split = 50 - RandomBelow(10);
        TDownload download(*this);
        // Separate lists are needed because each channel clears the one it is given; with a shared
        // list the second would wipe the batches of the first.
        com::ComPtr<ITaxPayG3PCItems> fileItems(new TTaxPayG3PCItems()), jsonItems(new TTaxPayG3PCItems());
        progress.View()->BeginRange(0, split);
        const int32_t r1 = download.FileChannel(cond, fileItems.Get(), progress);
        progress.View()->EndRange();
        // A failure here ends the download before the cloud channel is asked, and items stays
        // empty because joining comes last.
        if (r1 == -1) return -1;
        progress.View()->BeginRange(split, 100);
        const int32_t r2 = download.JsonChannel(cond, jsonItems.Get());
        progress.View()->EndRange();
        if (r2 == -1) return -1;
        // Both channels had nothing to ask. If just one answers 1, the batches of the other
        // decide.
        if (r1 == 1 && r2 == 1) {
            SetError(g3::kBusinessCode, "当前无待缴款申报记录。");
            return -1;
        }
        for (auto* list : {fileItems.Get(), jsonItems.Get()})
            for (auto& batch : g3::BatchesOf(list))
                items->Add(batch.Get());
        // At least one channel did ask, but no batch came of it, so the notice names the months
        // instead of saying that no declaration is waiting.
        if (items->Count() == 0) {
            SetError(g3::kBusinessCode, NoArrearsNotice(cond));
            return -1;
        }
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"获取欠税信息成功。");
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::DownLoadXY(com::ComPtr<ITaxPayG3XYItems>& items, IProgressView* view) {
    return Guarded("DownLoadXY", [&] {
        ClearError();
        if (!items) items = new TTaxPayG3XYItems();
        g3::TProgressGuard progress(view, u"正在获取三方协议信息");
        progress.Step(0);
        items->Clear();
        std::string answer;
        // The exchange finishes before the transaction below is opened, so the database is not
        // held while the bureau answers.
        const int32_t sent = Guarded("DoDownLoadXYCloud", [&] {
            json::Writer w;
            w.BeginObject().Member("djxh", g3::AgentDJXH()).EndObject();
            g3::TJsonExchange exchange = g3::SendJson(*this, u"J143", w.Text());
            answer = exchange.answer;
            return exchange.result == 0 ? 0 : -1;
        });
        if (sent != 0) return -1;
        progress.Caption(u"正在保存三方协议信息");
        progress.Step(50);
        g3::TDbTransaction transaction;
        const int32_t saved = Guarded("DoSaveXYCloud", [&] {
            const auto parsed = json::Parse(answer);
            // Without the list nothing is replaced: the stored agreements stay.
            if (!parsed || !(*parsed)["data"].IsArray()) {
                SetError(g3::kBusinessCode, "下载三方协议非标准格式，请联系主管税务机关。");
                return -1;
            }
            // The list is read and reduced to one entry per agreement number before UpdateSFXY
            // gets it, so duplicates do not reach the store.
            ReadAgreements((*parsed)["data"], items.Get());
            return UpdateSFXY(items.Get()) == 0 ? 0 : -1;
        });
        if (transaction.End(saved) != 0) return saved;
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"下载三方协议成功。");
        progress.Caption(u"成功获取三方协议信息");
        progress.Step(100);
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::DownLoadYHXX(com::ComPtr<ITaxPayG3YHXXItems>& accounts,
                                               IProgressView* view) {
    return Guarded("DownLoadYHXX", [&] {
        ClearError();
        if (!accounts) accounts = new TTaxPayG3YHXXItems();
        accounts->Clear();
        g3::TProgressGuard progress(view, u"正在获取缴款银行信息");
        progress.Step(20);
        // The two answers name the account number and the payer differently; the rest of the loop
        // is common to both.
        struct TSource {
            const char16_t* code;
            const char* number;
            const char* payer;
        };
        for (const TSource& source :
             {TSource{u"J143", "jkzh", "jkzhmc"}, TSource{u"J173", "yhzh", "yhzhmc"}}) {
            json::Writer w;
            w.BeginObject().Member("djxh", g3::AgentDJXH());
            // The string_view makes this a comparison of text; two char16_t pointers would be
            // compared by address. Only J173 gets the swjgDm field.
            if (source.code == std::u16string_view(u"J173")) w.Member("swjgDm", g3::AgentSWJGDM());
            w.EndObject();
            g3::TJsonExchange exchange = g3::SendJson(*this, source.code, w.Text());
            // Either source failing fails the whole call. If that is J173, the accounts already
            // read from J143 remain in the list although -1 is returned.
            if (exchange.result != 0) {
                progress.Step(100);
                return -1;
            }
            const auto answer = json::Parse(exchange.answer);
            if (!answer || !(*answer)["data"].IsArray()) {
                LogError("[TTaxPayG3Manager.DownLoadYHXX]" + U8(source.code) + "返回的账户信息不是数组：" +
                         exchange.answer);
                progress.Step(100);
                return -1;
            }
            for (const json::Value& e : (*answer)["data"].Items()) {
                const WideString number = W(g3::Trimmed(e, source.number));
                com::ComPtr<ITaxPayG3YHXXItem> known;
                // An account known from an earlier row is not added again. J143 is read first, so
                // its bank and payer names win over those of J173 for the same number.
                accounts->FindByFKRZH(number, &known);
                if (known) continue;
                com::ComPtr<ITaxPayG3YHXXItem> account(new TTaxPayG3YHXXItem());
                account->SetFKRZH(number);
                account->SetKHYHMC(W(g3::Trimmed(e, "yhyywdMc")));
                account->SetFKRMC(W(g3::Trimmed(e, source.payer)));
                accounts->Add(account.Get());
            }
        }
        progress.Step(100);
        return 0;
    });
}

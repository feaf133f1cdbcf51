// The asynchronous payment: batches are claimed, marked as sent ("003") with the serial number
// of their request and stored; then the plain batches go out in one J026 (or J053 in the
// certificate envelope) and the cloud batches in one J144. Results come from FeedBack_YB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "f_Base64.h"
#include "f_BaseFuncsIntf.h"
#include "f_BusinessIntf_Text.h"
#include "f_CAManagerIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_SysConfigIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// Sends payment requests to the tax bureau without waiting for the debit result. PayTax_YB is the
// entry: TAsyncPay settles in the database which batches this call may pay, then DoPayTaxUnCloud
// and DoPayTaxCloud build their JSON from that claimed list, each picking its share by whether
// SBXH is empty. The claim is closed before a request leaves, because the serial numbers stored
// with it later link an answer to its batches. The batch objects are shared with the caller, so a
// claim that fails also puts their fields back.
constexpr int32_t kNoDetailCode = 2006007;
constexpr char kNoDetailText[] = "生成扣款请求文件失败！具体信息：不存在应征明细数据！";
constexpr char kNoAgreementText[] = "请选择缴款使用的三方协议！";
constexpr char kLostClaimText[] =
    "该报表税款正在其他地方缴款或已缴款，本次未发送扣款请求，请重新加载后再操作。";
// What the certificate service encrypts for the bureau; the same everywhere.
constexpr char kCertificateText[] = "CA";

// n must be at least 1; the result lies in 0 to n - 1. The engine is static, so it is seeded once
// and later calls continue the same sequence.
int32_t RandomBelow(int32_t n) {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(0, n - 1)(random);
}

com::ComPtr<ICAManager> CertificateService() {
    com::ComPtr<ICAManager> ca;
    GetCAManager(ca);
    return ca;
}

// The commas make this a whole-code match, so list must start and end with one: "0019" is searched
// as ",0019," and found in ",0017,0016,0019,0020,", while "001" is not.
bool CertTypeIn(const WideString& type, const char16_t* list) {
    return WideString(list).find(u"," + type + u",") != WideString::npos;
}

// The plain certificate file, readable by its owner only (it is a signing input).
void WriteOwnerOnly(const std::string& path, const std::string& text) {
    // O_EXCL below refuses an existing path, so a leftover of the same name has to go first. A new
    // file also matters for the mode bits, which open applies only at creation.
    std::filesystem::remove(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) throw rtl::Exception("无法创建证书文件：" + path);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) throw rtl::Exception("无法写入证书文件：" + path);
}

class TAsyncPay {
public:
    TAsyncPay(TTaxPayG3Manager& m, ITaxPayG3XYItem* agreement, ITaxPayG3PCItems* items)
        : m_(m), agreement_(agreement), items_(items) {}

    // Step 4 and 5: claim, mark, store, write back; the batches that were sent elsewhere
    // meanwhile stay out. Answers 0 or -1.
    int32_t ClaimAndStore(const WideString& plainSerial, const WideString& cloudSerial) {
        const int32_t agent = m_.AgentId();
        std::vector<TSaved> saved;
        g3::TDbTransaction transaction;
        for (auto& batch : g3::BatchesOf(items_)) {
            TSaved state{batch, batch->GetKKFHDM(), batch->GetYBLSH(), batch->GetJKZT(),
                         g3::StoredKKFHDM(batch.Get())};
            switch (g3::ClaimBatch(agent, batch.Get(), agreement_->GetSFXYH())) {
            case g3::EClaim::Claimed:
                batch->SetYBLSH(batch->GetSBXH().empty() ? plainSerial : cloudSerial);
                claimed_->Add(batch.Get());
                saved.push_back(state);
                break;
            case g3::EClaim::Lost:
                lost_ +=
                    u"[" + batch->GetSDYF() + u"][" + batch->GetBBLB() + u"]" + W(kLostClaimText) + u"\r\n";
                break;
            case g3::EClaim::Invalid:
                lost_ += u"[" + batch->GetSDYF() + u"][" + batch->GetBBLB() + u"]" + W(g3::kInvalidCodeText) +
                         u"\r\n";
                break;
            case g3::EClaim::Failed:
                m_.SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
                Restore(saved);
                return transaction.End(-1);
            }
        }
        int32_t r = claimed_->Count() == 0 ? -1 : m_.UpdateJKZB(claimed_.Get(), agreement_);
        if (claimed_->Count() == 0) m_.SetError(g3::kBusinessCode, lost_);
        if (r == 0) r = m_.UpadteJKZT(claimed_.Get());
        // Nothing is sent unless every claimed batch is stored as sent.
        r = transaction.End(r == 0 ? 0 : -1);
        if (r != 0) Restore(saved);
        return r;
    }

    ITaxPayG3PCItems* Claimed() const { return claimed_.Get(); }
    const WideString& Lost() const { return lost_; }

private:
    // stored is optional so that an absent stored code stays distinct from an empty one when
    // Restore hands it back.
    struct TSaved {
        com::ComPtr<ITaxPayG3PCItem> batch;
        WideString kkfhdm, yblsh;
        int32_t jkzt;
        std::optional<WideString> stored;
    };
    static void Restore(const std::vector<TSaved>& saved) {
        for (const auto& s : saved) {
            s.batch->SetKKFHDM(s.kkfhdm);
            s.batch->SetYBLSH(s.yblsh);
            s.batch->SetJKZT(s.jkzt);
            g3::SetStoredKKFHDM(s.batch.Get(), s.stored);
        }
    }

    TTaxPayG3Manager& m_;
    ITaxPayG3XYItem* agreement_;
    ITaxPayG3PCItems* items_;
    com::ComPtr<ITaxPayG3PCItems> claimed_{new TTaxPayG3PCItems()};
    WideString lost_;
};

// GetCAEncryptFile: the encrypted certificate file, or empty. Both files are the caller's to
// remove (RemoveCertificateFiles).
std::string GetCAEncryptFile(TTaxPayG3Manager& m, std::string& plainFile) {
    std::string result;
    // The result of Guarded is not used: an empty file name is the sign of failure, which is why
    // the lambda answers 0 even when encryption fails.
    m.Guarded("GetCAEncryptFile", [&] {
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        const std::string base = U8(config->GetTempDir()) + g3::SafeFileName(U8(g3::AgentNSRSBH())) + "_" +
                                 g3::SafeFileName(U8(funcs->GetTimeStamp()));
        // Set before the file is written, so that the caller has the path to delete when a later
        // step fails.
        plainFile = base + "_CAJK.xml";
        WriteOwnerOnly(plainFile, kCertificateText);
        com::ComPtr<ICAManager> ca = CertificateService();
        if (TCANotifyEvent before = ca->GetBeforeEvent(); before.Assigned()) before(nullptr);
        WideString errorText;
        const std::string encrypted = base + "_CAJK_Encrpt.dat";
        if (!ca->EncryptFile(W(plainFile), W(encrypted), errorText)) {
            LogError("[TTaxPayG3Manager.GetCAEncryptFile]" + U8(errorText));
            if (!errorText.empty()) m.SetError(g3::kBusinessCode, errorText);
            // The caller gets an empty name on this path and could not delete a partly written
            // output itself.
            std::error_code ec;
            std::filesystem::remove(encrypted, ec);
            return 0;
        }
        if (TCANotifyEvent after = ca->GetAfterEvent(); after.Assigned()) after(nullptr);
        result = encrypted;
        return 0;
    });
    return result;
}

// Empty names are skipped and delete errors dropped, so callers may pass files that were not
// created.
void RemoveFiles(std::initializer_list<std::string> files) {
    for (const auto& f : files) {
        std::error_code ec;
        if (!f.empty()) std::filesystem::remove(f, ec);
    }
}

// The plain J026 body, without yblsh.
void WritePlainBody(json::Writer& w, ITaxPayG3XYItem* a, ITaxPayG3PCItems* items) {
    // Writes into an object the caller has opened and leaves it open, so that the caller can add
    // yblsh or close it. Cloud batches are passed over because the claimed list holds both kinds.
    w.Member("zzdjxh", a->GetDJXH()).Member("nsrsbh", g3::AgentNSRSBH());
    w.Key("yzpzxhGridlb").BeginArray();
    for (auto& batch : g3::BatchesOf(items))
        if (batch->GetSBXH().empty()) w.BeginObject().Member("yzpzxh", batch->GetYZPZXH()).EndObject();
    w.EndArray();
    w.Member("sfxyh", a->GetSFXYH()).Member("zgswjgDm", a->GetSKSSSWJGDM()).Member("lrrDm", "99999999999");
}

// BuildKKQQFile of the JSON form: the J026 body, or the J053 envelope when the certificate asks.
int32_t BuildKKQQBody(TTaxPayG3Manager& m, std::string& body, ITaxPayG3XYItem* a, bool& useCA,
                      ITaxPayG3PCItems* items, const WideString& yblsh) {
    return m.Guarded("BuildKKQQFile", [&] {
        useCA = false;
        if (!items || items->Count() == 0) {
            m.SetError(kNoDetailCode, kNoDetailText);
            return -1;
        }
        json::Writer plain;
        plain.BeginObject();
        WritePlainBody(plain, a, items);
        const WideString type = CertificateService()->GetCertType();
        std::string plainFile, encrypted;
        // All four types must get their certificate file or the request stops here, but only 0019
        // sends it. With type 0016, for example, encryption runs, useCA stays false and the plain
        // body goes out as J026.
        if (!type.empty() && CertTypeIn(type, u",0017,0016,0019,0020,")) {
            encrypted = GetCAEncryptFile(m, plainFile);
            if (encrypted.empty()) {
                RemoveFiles({plainFile});
                return -1;
            }
        }
        json::Writer sent;
        if (!type.empty() && CertTypeIn(type, u",0019,")) {
            useCA = true;
            // The body is closed before its text is taken as data, in CP936 and Base64. The serial
            // number is therefore not inside data; it is added to the outer object below, as in
            // the plain form.
            plain.EndObject();
            std::string data, file, cafile;
            Base64EncodeString(rtl::Utf8ToCp936(plain.Text()), data);
            LoadStringFromFile(encrypted, file);
            Base64EncodeString(file, cafile);
            sent.BeginObject().Member("cajmfs", type).Member("data", data).Member("cafile", cafile);
        } else {
            sent.BeginObject();
            WritePlainBody(sent, a, items);
        }
        // Has to come after the encrypted file was read into cafile.
        RemoveFiles({plainFile, encrypted});
        sent.Member("yblsh", yblsh).EndObject();
        body = sent.Text();
        return 0;
    });
}

int32_t DoPayTaxUnCloud(TTaxPayG3Manager& m, ITaxPayG3XYItem* a, ITaxPayG3PCItems* items,
                        const WideString& yblsh) {
    return m.Guarded("DoPayTaxUnCloud", [&] {
        std::string body;
        bool useCA = false;
        if (int32_t r = BuildKKQQBody(m, body, a, useCA, items, yblsh); r != 0) return r;
        // The code must match the form of the body, so both follow from useCA. The result is
        // passed on unchanged; for a value other than 0 or -1 PayTax_YB answers 1.
        return g3::SendJson(m, useCA ? u"J053" : u"J026", body).result;
    });
}

int32_t DoPayTaxCloud(TTaxPayG3Manager& m, ITaxPayG3XYItem* a, ITaxPayG3PCItems* items,
                      const WideString& yblsh) {
    return m.Guarded("DoPayTaxCloud", [&] {
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        json::Writer w;
        w.BeginObject().Member("nsrlx", "1").Member("nsrdah", g3::AgentDJXH());
        w.Member("requestId", funcs->NewID()).Member("jyqdDm", "13");
        w.Key("sfxyInfoDTO").BeginObject();
        w.Member("djxh", a->GetDJXH())
            .Member("skssswjgdm", a->GetSKSSSWJGDM())
            .Member("sfxyh", a->GetSFXYH());
        w.Member("yhhbdm", a->GetYHHBDM()).Member("yhyywddm", a->GetYHYYWDDM());
        w.Member("xzqhszdm", a->GetXZQHSZDM()).Member("qsyhhh", a->GetQSYHHH());
        w.Member("khyhhh", a->GetKHYHHH()).Member("jkzh", a->GetJKZH()).Member("jkzhmc", a->GetJKZHMC());
        w.Member("sfxyztdm", a->GetSFXYZTDM()).Member("sfxyyzxx", a->GetSFXYYZXX());
        w.Member("sfxyyztgrq", a->GetSFXYYZTGRQ()).Member("pkbz", a->GetPKBZ());
        w.EndObject();
        w.Key("kpSkDTOs").BeginArray();
        for (auto& batch : g3::BatchesOf(items)) {
            if (batch->GetSBXH().empty()) continue;
            com::ComPtr<ITaxPayG3ZSPMItems> zspms;
            batch->GetZSPMs(&zspms);
            for (int32_t i = 0; i < zspms->Count(); ++i) {
                com::ComPtr<ITaxPayG3ZSPMItem> z;
                zspms->GetItem(i, &z);
                if (!z) continue;
                // One entry per levy line, not per batch: a batch with three lines gives three
                // entries with the same sbxh. The late fee goes in its own field and is not added
                // to sjje.
                w.BeginObject().Member("sbxh", batch->GetSBXH());
                w.Member("ybtskxh", std::to_string(z->GetYZPZMXXH()));
                w.Member("sjje", rtl::FormatMoney(z->GetYBTSE(), 2));
                w.Member("znj", rtl::FormatMoney(z->GetZNJ(), 2));
                w.Member("skssswjgDm", z->GetSKSSSWJGDM()).Member("version", z->GetVERSION());
                w.EndObject();
            }
        }
        w.EndArray().Member("yblsh", yblsh).EndObject();
        return g3::SendJson(m, u"J144", w.Text()).result == 0 ? 0 : -1;
    });
}

} // namespace

int32_t STDCALL TTaxPayG3Manager::PayTax_YB(ITaxPayG3XYItem* agreement, com::ComPtr<ITaxPayG3PCItems>& items,
                                            IProgressView* view) {
    return Guarded("PayTax_YB", [&] {
        ClearError();
        if (!items) return -1;
        if (!agreement) {
            SetError(g3::kBusinessCode, kNoAgreementText);
            return -1;
        }
        g3::TProgressGuard progress(view, u"正在发送缴款请求");
        // RandomBelow(10) gives 0 to 9, so start lies between 21 and 30.
        const int32_t start = 30 - RandomBelow(10);
        progress.Step(start);
        com::ComPtr<ICAManager> ca = CertificateService();
        ca->SetState(1);
        ca->SetContext(nullptr);

        // One serial number per request: every batch of a request carries the number sent
        // with it, so that the feedback asked by that number reaches all of them.
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        const WideString plainSerial = funcs->NewID();
        const WideString cloudSerial = funcs->NewID();
        TAsyncPay pay(*this, agreement, items.Get());
        // After this the batches are stored as sent. A request that fails below does not take the
        // claim back in this method.
        if (pay.ClaimAndStore(plainSerial, cloudSerial) != 0) return -1;

        bool anyPlain = false, anyCloud = false;
        for (auto& batch : g3::BatchesOf(pay.Claimed()))
            (batch->GetSBXH().empty() ? anyPlain : anyCloud) = true;
        // Used as an end point, not a length: start 30 gives 35, so the ranges are 30 to 35 and 35
        // to 100; start 21 gives 39.
        const int32_t half = (100 - start) / 2;
        // A request that is not needed keeps its 0 and counts as successful below.
        int32_t plain = 0, cloud = 0;
        progress.View()->BeginRange(start, half);
        if (anyPlain) plain = DoPayTaxUnCloud(*this, agreement, pay.Claimed(), plainSerial);
        progress.View()->EndRange();
        progress.View()->BeginRange(half, 100);
        if (anyCloud) cloud = DoPayTaxCloud(*this, agreement, pay.Claimed(), cloudSerial);
        progress.View()->EndRange();

        // -1 needs both requests at -1; 0 needs both at 0 and no lost batch; every other mix stays
        // 1.
        int32_t result = 1;
        if (plain == -1 && cloud == -1)
            result = -1;
        else if (plain == 0 && cloud == 0)
            result = pay.Lost().empty() ? 0 : 1;
        // The lost lines go in front of the text set so far, so that neither replaces the other.
        if (!pay.Lost().empty()) SetErrorText(pay.Lost() + ErrorText());
        com::ComPtr<IGlobalAccess> access;
        GetGlobalAccess(access);
        access->WriteOperationLog(u"用户进行了异步缴款。");
        return result;
    });
}

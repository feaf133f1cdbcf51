// The current withholding agent and the certificate service of the host, as the payment
// services see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostBooks.h"
#include "HostGlobalAccess.h"
#include "f_UserSettingsIntf.h"

namespace host {

class THostAgentInfo : public THostKjywrInfo {
public:
    explicit THostAgentInfo(TAgentRecord record = {}) { Set(std::move(record)); }

    int32_t STDCALL GetKJYWRID() override { return kjywrid_; }
    WideString STDCALL GetDJXH() override { return DJXH_; }
    WideString STDCALL GetNSRSBH() override { return NSRSBH_; }
    WideString STDCALL GetExtraKey() override { return ExtraKey_; }
    WideString STDCALL GetNSRMC() override { return NSRMC_; }
    WideString STDCALL GetSWJGDM() override { return SWJGDM_; }
    WideString STDCALL GetSWJGMC() override { return SWJGMC_; }

    // Host side: makes another agent the current one.
    void Set(TAgentRecord record);

private:
    int32_t kjywrid_ = 0;
    WideString DJXH_, NSRSBH_, NSRMC_, SWJGDM_, SWJGMC_, ExtraKey_;
};

// The host certificate service. The certificate type and the file key (64 hexadecimal
// digits, AES-256) are host settings (section "CA", keys "CertType" and "FileKey"); a host
// without a key makes one on first use and keeps it there. EncryptFile writes the file as
// AES-256-GCM: the 12-byte nonce, the cipher text, the 16-byte tag, readable by its owner only.
class THostCertificates : public THostCAManager {
public:
    explicit THostCertificates(IUserSettings* settings = nullptr) : settings_(settings) {}

    bool STDCALL EncryptFile(const WideString& plainFile, const WideString& encryptedFile,
                             WideString& errorText) override;
    TCANotifyEvent STDCALL GetAfterEvent() override { return after_; }
    TCANotifyEvent STDCALL GetBeforeEvent() override { return before_; }
    WideString STDCALL GetCertType() override;
    void STDCALL SetContext(void* context) override { contexts_.push_back(context); }
    int32_t STDCALL SetState(int32_t state) override;

    // Host side.
    void SetCertType(const std::string& type);
    void SetHandlers(TCANotifyEvent before, TCANotifyEvent after) {
        before_ = before;
        after_ = after;
    }
    // The file key, made when there is none.
    std::string FileKey();
    // The next EncryptFile fails with this text.
    void FailNextEncryption(const std::string& text) { failure_ = text; }
    // The plain bytes of an encrypted file under `keyHex`; false when it is not one.
    static bool DecryptFile(const std::string& fileName, const std::string& keyHex, std::string& plain);

    const std::vector<int32_t>& States() const { return states_; }
    const std::vector<void*>& Contexts() const { return contexts_; }

private:
    com::ComPtr<IUserSettings> settings_;
    TCANotifyEvent before_, after_;
    std::vector<int32_t> states_;
    std::vector<void*> contexts_;
    std::optional<std::string> failure_;
};

} // namespace host

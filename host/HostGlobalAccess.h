// The host's global-access object and its sub-services. Their own operations come with the
// services that need them; until then each sub-service is present and answers neutrally
// (nothing done, empty text, 0 or False). The database and the request services are made
// elsewhere and set here by whoever builds them.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HostProgressView.h"
#include "f_ExportJobIntf.h"
#include "f_GlobalAccessIntf.h"

namespace host {

// The result-file viewer of a host without windows: it records what it was asked to show,
// with the file's text as it was while shown (the caller deletes the file afterwards).
class THostFileViewer : public com::Implements<IFileViewer> {
public:
    struct TShown {
        std::string FileName;
        std::string ButtonCaption;
        std::string Caption;
        bool Existed = false;
        std::string Text;
    };
    void STDCALL ShowFile(const WideString& fileName, const WideString& buttonCaption,
                          const WideString& caption) override;
    const std::vector<TShown>& Shown() const { return shown_; }

private:
    std::vector<TShown> shown_;
};

// The host UI service as a recording: every box the plug-ins show, word for word, with
// the answers a test scripts (confirmations and folder choices; none scripted: "no").
// The desktop client derives from it and shows the boxes for real.
class THostUIService : public com::Implements<IUIService> {
public:
    THostUIService() : progressView_(new THostProgressView()), recordingViewer_(new THostFileViewer()) {
        fileViewer_ = recordingViewer_.Get();
    }
    void STDCALL ShowMessage(const WideString& text, int32_t flags) override;
    bool STDCALL Confirm(const WideString& text, int32_t flags) override;
    bool STDCALL SelectFolder(WideString& folder, const WideString& caption, int32_t flags) override;
    int32_t STDCALL MessageBoxEx(const char* text, const WideString& buttons,
                                 const WideString& caption) override;
    void STDCALL GetProgressView(IProgressView** view) override { com::SetOut(view, progressView_); }
    void STDCALL GetFileViewer(IFileViewer** viewer) override { com::SetOut(viewer, fileViewer_); }

    // One box: its kind ("ShowMessage", "Confirm", "SelectFolder", "MessageBoxEx"), its text
    // (UTF-8; MessageBoxEx's text converted from code page 936) and caption.
    struct TCall {
        std::string kind, text, caption;
        bool operator==(const TCall&) const = default;
    };
    const std::vector<TCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Called with each box as it is recorded (tests look at the caller's state then).
    std::function<void(const TCall&)> OnCall;
    // The next answers, first in first out.
    void AnswerConfirm(bool yes) { confirms_.push_back(yes); }
    void AnswerFolder(const std::string& folder) { folders_.push_back(folder); }

    // The host's one progress window.
    THostProgressView& ProgressView() { return *progressView_.Get(); }
    // The texts of the message boxes shown, UTF-8.
    const std::vector<std::string>& Messages() const { return messages_; }
    // The viewer that records (the one in use until SetFileViewer puts a window in its place).
    THostFileViewer& RecordingViewer() { return *recordingViewer_.Get(); }
    // nullptr puts the recording viewer back.
    void SetFileViewer(IFileViewer* viewer) {
        fileViewer_ = viewer ? viewer : static_cast<IFileViewer*>(recordingViewer_.Get());
    }

protected:
    // What the user answers; the recording takes the scripted answers.
    virtual bool AskConfirm(const std::string& text);
    virtual bool AskFolder(const std::string& caption, std::string& folder);
    // Shows a message (after it was recorded); nothing here.
    virtual void Tell(const std::string& text, const std::string& caption) {}
    void SetProgressView(THostProgressView* view) { progressView_ = view; }

private:
    void Record(TCall call);

    std::vector<TCall> calls_;
    std::vector<bool> confirms_;
    std::vector<std::string> folders_;
    com::ComPtr<THostProgressView> progressView_;
    com::ComPtr<THostFileViewer> recordingViewer_;
    com::ComPtr<IFileViewer> fileViewer_;
    std::vector<std::string> messages_;
};

class THostBaseFuncs : public com::Implements<IBaseFuncs> {
public:
    rtl::TDate STDCALL StrToDate(const WideString&) override { return 0; }
    WideString STDCALL GetTempFileName(const WideString&) override { return {}; }
    WideString STDCALL FormatDateStr(const WideString&, const WideString&) override { return {}; }
    WideString STDCALL FormatFloatStr(double, int32_t) override { return {}; }
    bool STDCALL IsFileInUse(const char*) override { return false; }
    bool STDCALL CanWriteFile(const WideString&) override { return false; }
    void STDCALL GetShareData(IShareDataInf** shareData) override { com::SetOut(shareData, shareData_); }
    void STDCALL CreateMemDataSet(IMemDataSet** dataSet) override;
    WideString STDCALL GetTimeStamp() override { return {}; }
    WideString STDCALL MoneyToChinese(rtl::Currency) override { return {}; }
    WideString STDCALL NewID() override { return {}; }
    double STDCALL RoundTo(double, int32_t) override { return 0; }
    rtl::TDateTime STDCALL StrToDateTime(const WideString&) override { return 0; }

    // The host's shared-data service, made elsewhere.
    void SetShareData(IShareDataInf* shareData) { shareData_ = shareData; }

private:
    com::ComPtr<IShareDataInf> shareData_;
};

// What one PrintReport was given, kept as a JSON record beside a PDF drawn from it
// (HostReport.cpp). Template files are not read.
struct TPrintRecord {
    std::string json;     // the record's text
    std::string jsonPath; // where it was written
    std::string pdfPath;
    // The parameters as the PDF shows them: label and value.
    std::vector<std::pair<std::string, std::string>> rows;
};

class THostPortalPlatform : public com::Implements<IPortalPlatform> {
public:
    // The simulated bureau's payment address until set; an empty host answers False.
    void SetProxyAddress(const WideString& host, int32_t port) {
        proxyHost_ = host;
        proxyPort_ = port;
    }
    bool STDCALL GetProxyAddress(WideString& host, WideString& second, int32_t& port, int32_t& fourth,
                                 const WideString& key) override;
    void STDCALL UpdateTableField(const WideString&, const WideString&, const WideString&, const WideString&,
                                  const WideString&, int32_t) override {}
    bool STDCALL PrintReport(const WideString& reportFile, const WideString& dataFile,
                             const WideString& printerSettings, int32_t option1, int32_t option2,
                             intptr_t appHandle, IMemDataSet* dataSet, IStringList* params,
                             WideString& errorText, IStringList* pictureParams) override;

    ~THostPortalPlatform() override;
    // The folder of the print records and PDFs, made when missing with mode 0700 (the files
    // 0600): they carry names and ID numbers. Until set, a private folder under the system's
    // temporary folder that goes with this object.
    void SetOutputFolder(const std::string& folder) { outputFolder_ = folder; }
    const std::string& OutputFolder() const;
    const std::vector<TPrintRecord>& Prints() const { return prints_; }
    // Called after each print that was written, so that the host can tell the user where.
    std::function<void(const TPrintRecord&)> OnPrinted;
    // The next print is refused with this text (a printer that is off).
    void RefuseNextPrint(const std::string& text) { refusal_ = text; }

private:
    WideString proxyHost_ = u"https://127.0.0.1";
    int32_t proxyPort_ = 8443;
    mutable std::string outputFolder_, ownFolder_;
    std::vector<TPrintRecord> prints_;
    std::string refusal_;
};

class THostKjywrInfo : public com::Implements<IKjywrInfo> {
public:
    int32_t STDCALL GetKJYWRID() override { return 0; }
    WideString STDCALL GetDJXH() override { return {}; }
    WideString STDCALL GetNSRSBH() override { return {}; }
    WideString STDCALL GetExtraKey() override { return {}; }
    WideString STDCALL GetNSRMC() override { return {}; }
    WideString STDCALL GetSWJGDM() override { return {}; }
    WideString STDCALL GetSWJGMC() override { return {}; }
};

class THostSysConfig : public com::Implements<ISysConfig> {
public:
    ~THostSysConfig() override;
    void STDCALL GetAppKey(WideString& key) override { key.clear(); }
    // The spreadsheet-template folder, with the host's templates written into it where missing.
    WideString STDCALL GetExcelTemplateDir() override;
    WideString STDCALL GetReportDir() override { return reportDir_; }
    // The host's temporary folder, with a trailing "/": unless set, a private folder of this
    // object's own, made on first use under the system's temporary folder and removed with it;
    // empty when it cannot be made.
    WideString STDCALL GetTempDir() override;
    void SetTempDir(const WideString& folder) { tempDir_ = folder; }
    // Each of these folders ends with a path separator (added when missing); empty until set.
    void SetExcelTemplateDir(const std::string& folder) { excelTemplateDir_ = Folder(folder); }
    void SetReportDir(const std::string& folder) { reportDir_ = Folder(folder); }
    // What kept a template from being written the last time the folder was asked for; each new
    // set of problems also goes to the log, if one is given.
    const std::vector<std::string>& ExcelTemplateProblems() const { return templateProblems_; }
    void SetTemplateProblemLog(std::function<void(const std::string&)> log) { problemLog_ = std::move(log); }

private:
    static WideString Folder(const std::string& folder) {
        return rtl::W(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    }
    WideString excelTemplateDir_, reportDir_, tempDir_;
    std::vector<std::string> templateProblems_;
    std::function<void(const std::string&)> problemLog_;
    std::mutex ownLock_;
    std::string own_; // the private folder, once made
};

class THostSysParams : public com::Implements<ISysParams> {
public:
    int32_t STDCALL GetAutoFeedbackTicks() override { return autoFeedbackTicks_; }
    void SetAutoFeedbackTicks(int32_t ticks) { autoFeedbackTicks_ = ticks; }

private:
    int32_t autoFeedbackTicks_ = 0;
};

// Settings kept in memory; THostDbUserSettings keeps them in the host database.
class THostUserSettings : public com::Implements<IUserSettings> {
public:
    void STDCALL ReadString(const WideString& section, const WideString& key, const WideString& defaultValue,
                            WideString& value) override;
    void STDCALL WriteString(const WideString& section, const WideString& key,
                             const WideString& value) override;

private:
    std::map<std::pair<WideString, WideString>, WideString> values_;
};

class THostCAManager : public com::Implements<ICAManager> {
public:
    bool STDCALL EncryptFile(const WideString&, const WideString&, WideString& errorText) override;
    TCANotifyEvent STDCALL GetAfterEvent() override { return {}; }
    TCANotifyEvent STDCALL GetBeforeEvent() override { return {}; }
    WideString STDCALL GetCertType() override { return {}; }
    void STDCALL SetContext(void*) override {}
    int32_t STDCALL SetState(int32_t) override { return 0; }
};

// The current period; its income month is set by the host (empty until then).
class THostPeriodInfo : public com::Implements<IPeriodInfo> {
public:
    WideString STDCALL GetPeriodKey() override { return periodKey_; }
    void SetPeriodKey(const WideString& key) { periodKey_ = key; }
    WideString STDCALL GetCurrentSDYF() override { return sdyf_; }
    void SetCurrentSDYF(const WideString& sdyf) { sdyf_ = sdyf; }

private:
    WideString periodKey_, sdyf_;
};

class THostGlobalAccess : public com::Implements<IGlobalAccess> {
public:
    THostGlobalAccess();

    void STDCALL GetDBMechanism(IDBMechanism** db) override { com::SetOut(db, db_); }
    void STDCALL GetUIService(IUIService** service) override { com::SetOut(service, ui_); }
    void STDCALL GetBaseFuncs(IBaseFuncs** funcs) override { com::SetOut(funcs, baseFuncs_); }
    void STDCALL GetPortalPlatform(IPortalPlatform** platform) override { com::SetOut(platform, portal_); }
    void STDCALL GetKjywrInfo(IKjywrInfo** info) override { com::SetOut(info, kjywr_); }
    void STDCALL GetSysConfig(ISysConfig** config) override { com::SetOut(config, sysConfig_); }
    void STDCALL GetSysParams(ISysParams** params) override { com::SetOut(params, sysParams_); }
    void STDCALL GetUserSettings(IUserSettings** settings) override { com::SetOut(settings, userSettings_); }
    void STDCALL GetFileNetManager(INetManager** manager) override { com::SetOut(manager, fileNet_); }
    void STDCALL GetCAManager(ICAManager** manager) override { com::SetOut(manager, ca_); }
    void STDCALL GetPeriodInfo(IPeriodInfo** info) override { com::SetOut(info, period_); }
    void STDCALL WriteOperationLog(const WideString& text) override;
    void STDCALL GetNetManager(INetManager** manager) override { com::SetOut(manager, net_); }

    // Set by whoever builds these services; nil until then.
    void SetDBMechanism(IDBMechanism* db) { db_ = db; }
    void SetNetManager(INetManager* manager) { net_ = manager; }
    void SetFileNetManager(INetManager* manager) { fileNet_ = manager; }
    // Replace the neutral sub-services by working ones.
    void SetBaseFuncs(THostBaseFuncs* funcs) { baseFuncs_ = funcs; }
    void SetKjywrInfo(THostKjywrInfo* info) { kjywr_ = info; }
    void SetCAManager(THostCAManager* manager) { ca_ = manager; }
    void SetUIService(THostUIService* service) { ui_ = service; }
    void SetUserSettings(IUserSettings* settings) { userSettings_ = settings; }
    void SetPortalPlatform(THostPortalPlatform* portal) { portal_ = portal; }
    void SetSysConfig(THostSysConfig* config) { sysConfig_ = config; }

    THostUIService& UIService() { return *ui_.Get(); }
    THostBaseFuncs& BaseFuncs() { return *baseFuncs_.Get(); }
    THostPortalPlatform& PortalPlatform() { return *portal_.Get(); }
    THostSysParams& SysParams() { return *sysParams_.Get(); }
    THostPeriodInfo& PeriodInfo() { return *period_.Get(); }
    THostSysConfig& SysConfig() { return *sysConfig_.Get(); }
    // The lines of the user-operation log, UTF-8.
    const std::vector<std::string>& OperationLog() const { return operationLog_; }

private:
    com::ComPtr<IDBMechanism> db_;
    com::ComPtr<INetManager> net_;
    com::ComPtr<INetManager> fileNet_;
    com::ComPtr<THostUIService> ui_;
    com::ComPtr<THostBaseFuncs> baseFuncs_;
    com::ComPtr<THostPortalPlatform> portal_;
    com::ComPtr<THostKjywrInfo> kjywr_;
    com::ComPtr<THostSysConfig> sysConfig_;
    com::ComPtr<THostSysParams> sysParams_;
    com::ComPtr<IUserSettings> userSettings_;
    com::ComPtr<THostCAManager> ca_;
    com::ComPtr<THostPeriodInfo> period_;
    std::vector<std::string> operationLog_;
};

} // namespace host

namespace host {

// The parameters of one record export; a new one for every CreateExportJob.
class THostExportJob : public com::Implements<IExportJob> {
public:
    void STDCALL SetFileName(const WideString& fileName) override { fileName_ = fileName; }
    void STDCALL SetMode(int32_t mode) override { mode_ = mode; }
    void STDCALL SetDataSet(com::IInterface* dataSet) override { dataSet_ = dataSet; }
    void STDCALL GetDataSet(com::IInterface** dataSet) override { com::SetOut(dataSet, dataSet_); }
    WideString STDCALL GetFileName() override { return fileName_; }

    int32_t Mode() const { return mode_; }

private:
    WideString fileName_;
    int32_t mode_ = 0;
    com::ComPtr<com::IInterface> dataSet_;
};

} // namespace host

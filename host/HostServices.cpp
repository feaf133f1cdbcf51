#include "HostServices.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "HostSettings.h"
#include "rtl/SysUtils.h"

namespace host {
namespace {

// A creator's result: the shared object with one reference for the caller.
template <class I, class T> TServiceFactory::Creator SingletonOf(const com::ComPtr<T>& object) {
    // The creator captures the ComPtr by value and so keeps the object alive while it is
    // registered. It makes nothing new: each call hands out the same object with one more
    // reference.
    return [object] {
        I* i = object.Get();
        i->_AddRef();
        return static_cast<com::IInterface*>(i);
    };
}

// Beside a database file, where a person finds and may edit them; a database in memory keeps
// them in the host's private temporary folder, which goes with the host.
std::string ExcelTemplateFolder(const std::string& databasePath, const std::string& tempDir) {
    if (databasePath.empty() || databasePath == ":memory:") return tempDir + "templates/";
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(databasePath, ec);
    return ((ec ? std::filesystem::path(databasePath) : file).parent_path() / "templates").string() + "/";
}

} // namespace

THostServices THostServices::Install(THost& host, THostServiceOptions options) {
    THostServices s;
    s.db_ = THostDatabase::Open(options.databasePath);
    bureau::TLedger ledger = options.ledger ? std::move(*options.ledger) : bureau::TLedger::Seed();
    if (!options.ledgerPath.empty()) {
        try {
            ledger = bureau::TLedger::Open(options.ledgerPath, std::move(ledger));
        } catch (const std::runtime_error& e) {
            throw rtl::Exception(e.what());
        }
    }
    s.bureau_ = std::make_shared<bureau::TBureau>(std::move(ledger));
    s.net_ = NewNetManager(s.bureau_);
    s.fileNet_ = NewFileNetManager(s.bureau_);
    s.agent_ = new THostAgentInfo();
    s.taxNsr_ = new THostTaxNsrManager();
    s.hdxx_ = new THostHDXXManager();
    s.codeDict_ = new THostCodeDictManager();
    s.funcs_ = new THostFuncs();
    s.funcs_->SetIdSeed(options.idSeed);
    s.declarations_ = std::make_shared<THostDeclarations>(s.db_.Get(), s.agent_.Get());
    s.portal_ = new THostPortal(s.db_.Get());
    s.settings_ = new THostDbUserSettings(s.db_.Get());
    s.certificates_ = new THostCertificates(s.settings_.Get());
    // The bureau knows the payer's certificate: the host's file key opens the files it sends.
    s.bureau_->Ledger().certificateKey = [certificates = s.certificates_] { return certificates->FileKey(); };
    s.folders_ = new THostFolders();
    s.funcs_->SetTempFolder(rtl::U8(s.folders_->GetTempDir()));
    s.net_->SetTempBase(rtl::U8(s.folders_->GetTempDir()));
    s.fileNet_->SetTempBase(rtl::U8(s.folders_->GetTempDir()));
    // Prints stay with the host's other temporary files until the program names a folder to keep.
    s.portal_->SetOutputFolder(rtl::U8(s.folders_->GetTempDir()) + "reports");
    s.folders_->SetExcelTemplateDir(
        ExcelTemplateFolder(options.databasePath, rtl::U8(s.folders_->GetTempDir())));
    // Into the host's record, which the host program also writes to its log file.
    com::ComPtr<TRecordingDebugger> debugger(&host.Debugger());
    s.folders_->SetTemplateProblemLog(
        [debugger](const std::string& line) { debugger->RecordHostStep(line); });
    s.excel_ = new THostExcelService();
    s.decFeed_ = new THostDecFeedManager();
    s.LoadBooks(options.books ? *options.books : THostBooks::FromLedger(s.bureau_->Ledger()));

    THostGlobalAccess& access = host.GlobalAccess();
    com::ComPtr<IShareDataInf> shareData;
    access.BaseFuncs().GetShareData(shareData.ClearAndGetAddressOf());
    s.funcs_->SetShareData(shareData.Get());
    access.SetBaseFuncs(s.funcs_.Get());
    access.SetKjywrInfo(s.agent_.Get());
    access.SetCAManager(s.certificates_.Get());
    access.SetDBMechanism(s.db_.Get());
    access.SetNetManager(s.net_.Get());
    access.SetFileNetManager(s.fileNet_.Get());
    access.SetPortalPlatform(s.portal_.Get());
    access.SetSysConfig(s.folders_.Get());
    access.SetUserSettings(s.settings_.Get());

    TServiceFactory& factory = host.Factory();
    factory.RegisterCreator(ITaxNsrManager::IID, SingletonOf<ITaxNsrManager>(s.taxNsr_));
    factory.RegisterCreator(ISCJYHDXXManager::IID, SingletonOf<ISCJYHDXXManager>(s.hdxx_));
    factory.RegisterCreator(ICodeDictManager::IID, SingletonOf<ICodeDictManager>(s.codeDict_));
    factory.RegisterCreator(IPortalPlatform::IID, SingletonOf<IPortalPlatform>(s.portal_));
    factory.RegisterCreator(IQOR_YKYJ_CategoryManager::IID,
                            SingletonOf<IQOR_YKYJ_CategoryManager>(s.declarations_->YKYJ));
    factory.RegisterCreator(IQOR_FLSD_CategoryManager::IID,
                            SingletonOf<IQOR_FLSD_CategoryManager>(s.declarations_->FLSD));
    factory.RegisterCreator(IQOR_FJM_CategoryManager::IID,
                            SingletonOf<IQOR_FJM_CategoryManager>(s.declarations_->FJM));
    factory.RegisterCreator(IQOR_XSGZR_DeclareManager::IID,
                            SingletonOf<IQOR_XSGZR_DeclareManager>(s.declarations_->XSGZR));
    factory.RegisterCreator(IExcelService::IID, SingletonOf<IExcelService>(s.excel_));
    factory.RegisterCreator(ISCJYDecFeedManager::IID, SingletonOf<ISCJYDecFeedManager>(s.decFeed_));
    return s;
}

void THostServices::LoadBooks(const THostBooks& books) {
    agent_->Set(books.agent);
    taxNsr_->Clear();
    for (const auto& t : books.taxpayers)
        taxNsr_->Add(t);
    hdxx_->Clear();
    for (const auto& a : books.assessed)
        hdxx_->Add(a);
    // Not cleared first, unlike the lists above: a reload only adds to the declarations.
    for (const auto& d : books.declarations)
        declarations_->Add(d);
}

} // namespace host

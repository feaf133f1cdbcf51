// The business-income road of the host program: the payment table (the start-up put in the
// demo's declarations) printed before and after, and the steps of the tripartite-agreement view
// one after the other through Brisco's payment manager, every message the manager leaves printed.
#include "ScjyRoad.h"

#include "RoadText.h"
#include "ScjyRoadRest.h"

#include <cstdio>
#include <string>

#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "rtl/SysUtils.h"

namespace qorhost {
namespace {

using com::ComPtr;

// The result of a step and what the manager's error information holds after it.
void PrintMessage(ISCJYTaxPayManager& manager, const char* step, int32_t result) {
    std::printf("\n%s: result %d", step, result);
    ComPtr<IErrorInfo> info;
    manager.GetErrorInfo(info.ClearAndGetAddressOf());
    if (!info || info->GetCode() == 0) {
        std::printf("\n");
        return;
    }
    WideString text;
    info->GetMessage(text);
    std::printf(", code %d\n%s\n", info->GetCode(), Lines(text).c_str());
}

void PrintPaymentTable(host::THostDatabase& db, int32_t agent, const char* title) {
    std::printf("\n%s (QOR_SCJY_JKZB):\n", title);
    ComPtr<IDBQuery> query;
    db.CreateQuery(0, query.ClearAndGetAddressOf());
    std::string sql = "select NSRID, SKSSQQ, SKSSQZ, SBXH, JKLX, JKZT, JKSJ, YBLSH, SFXYDJUUID, JKFKXX "
                      "from QOR_SCJY_JKZB where KJYWRID = " +
                      std::to_string(agent) + " order by rowid";
    if (!query->OpenSQL(rtl::W(sql))) {
        WideString error;
        query->GetLastError(error);
        std::printf("  (cannot read: %s)\n", Text(error).c_str());
        return;
    }
    if (query->RecordCount() == 0) {
        std::printf("  (no rows)\n");
        return;
    }
    std::printf("  NSRID SKSSQQ SKSSQZ SBXH JKLX JKZT JKSJ YBLSH SFXYDJUUID JKFKXX\n");
    ComPtr<IDBFields> fields;
    query->GetFields(fields.ClearAndGetAddressOf());
    for (query->First(); !query->Eof(); query->Next()) {
        std::string line = " ";
        for (int32_t i = 0; i < 10; ++i) {
            ComPtr<IDBField> field;
            fields->GetField(i, field.ClearAndGetAddressOf());
            WideString value;
            field->AsString(value);
            line += " " + (value.empty() ? std::string("-") : Text(value));
        }
        std::printf("%s\n", line.c_str());
    }
}

ComPtr<ISCJYTaxPayManager> PaymentManager(host::TServiceFactory& factory) {
    const com::TGUID& iid = ISCJYTaxPayManager::IID;
    ComPtr<com::IInterface> object;
    factory.FindSingleton(iid, object.ClearAndGetAddressOf());
    if (!object) {
        if (!factory.CreateSingleton(rtl::W(com::GUIDToString(iid)), iid, object.ClearAndGetAddressOf()))
            throw rtl::Exception("创建生产经营网上缴款接口失败！");
        factory.RegisterSingleton(iid, object.Get());
    }
    ComPtr<ISCJYTaxPayManager> manager = object.As<ISCJYTaxPayManager>();
    if (!manager) throw rtl::Exception("创建生产经营网上缴款接口失败！");
    return manager;
}

void PrintItems(ISCJYTaxPayManager& manager, ISCJYTaxPayItems& items) {
    for (int32_t i = 0; i < items.Count(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        items.GetItem(i, item.ClearAndGetAddressOf());
        ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
        // Nothing is known of the arrears before the bureau has been asked.
        bool known = arrears && !arrears->GetSBXH().empty();
        std::string owed = known ? rtl::FormatMoney(arrears->GetYBTYE() + arrears->GetZNJ()) : "-";
        std::printf("  %s %s %s..%s %s, owed %s, agreement %s\n", Text(item->GetXM()).c_str(),
                    Text(item->GetSBXH()).c_str(), Text(item->GetSKSSQQ()).c_str(),
                    Text(item->GetSKSSQZ()).c_str(), Text(manager.GetJKZTMC(item->GetJKZT())).c_str(),
                    owed.c_str(), item->GetSFXYDJUUID().empty() ? "-" : Text(item->GetSFXYDJUUID()).c_str());
    }
}

// The items for which `keep` holds, in a new list.
template <class Keep>
ComPtr<ISCJYTaxPayItems> Select(ISCJYTaxPayManager& manager, ISCJYTaxPayItems& items, Keep keep) {
    ComPtr<ISCJYTaxPayItems> chosen;
    manager.CreateTaxPayItems(chosen.ClearAndGetAddressOf());
    for (int32_t i = 0; i < items.Count(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        items.GetItem(i, item.ClearAndGetAddressOf());
        if (keep(*item)) chosen->Add(item.Get());
    }
    return chosen;
}

// A database that failed under a step ends the run with SQLite's own reason: what the
// manager reports as a short message must not pass for an outcome.
void StopOnDatabaseFailure(host::THostDatabase& db) {
    if (!db.FatalError().empty())
        throw rtl::Exception("the database \"" + db.Path() + "\" failed: " + db.FatalError());
}

ComPtr<ISCJYTaxPayItems> LoadAgreementItems(ISCJYTaxPayManager& manager, host::THostDatabase& db) {
    ComPtr<ISCJYTaxPayCondition> condition;
    manager.CreateCondition(condition.ClearAndGetAddressOf());
    condition->SetJKLXList({SCJYJKLX::None, SCJYJKLX::Agreement});
    ComPtr<ISCJYTaxPayItems> items;
    int32_t result = manager.LoadTaxPayItems(items, condition.Get(), nullptr);
    // The load leaves the error information as the step before left it.
    std::printf("\nLoadTaxPayItems: result %d, %d item(s)\n", result, items ? items->Count() : 0);
    StopOnDatabaseFailure(db);
    if (result != 0) {
        ComPtr<IErrorInfo> info;
        manager.GetErrorInfo(info.ClearAndGetAddressOf());
        WideString text;
        if (info) info->GetMessage(text);
        throw rtl::Exception("the payment table cannot be read: " + Text(text));
    }
    if (items) PrintItems(manager, *items);
    return items;
}

// The road of the tripartite-agreement view, one step after the other. What an earlier run
// left waiting got its verdict in the start-up; only that makes an item payable again.
void PayByAgreement(ISCJYTaxPayManager& manager, host::THostDatabase& db) {
    ComPtr<ISCJYTaxPayItems> items = LoadAgreementItems(manager, db);
    if (!items || items->Count() == 0) {
        std::printf("\nNothing to pay. Start with --reset to put the declarations in again.\n");
        return;
    }

    ComPtr<ISCJYTaxPayItems> unpaid = Select(manager, *items, [](ISCJYTaxPayItem& item) {
        return item.GetJKZT() == SCJYJKZT::NotPaid || item.GetJKZT() == SCJYJKZT::Failed;
    });
    PrintMessage(manager, "DownLoadQSXX", manager.DownLoadQSXX(unpaid, nullptr));
    PrintMessage(manager, "DownloadSFXY", manager.DownloadSFXY(unpaid, nullptr));
    StopOnDatabaseFailure(db);

    // What the bureau no longer asks for, or could not say, is not offered for payment.
    ComPtr<ISCJYTaxPayItems> payable = Select(manager, *unpaid, [](ISCJYTaxPayItem& item) {
        ComPtr<ISCJYQSXXItem> arrears;
        item.GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
        return arrears && arrears->GetFetchState() == 0;
    });
    std::printf("\nto pay:\n");
    PrintItems(manager, *payable);

    ComPtr<ISCJYTaxPayItems> checked = Select(manager, *payable, [&manager](ISCJYTaxPayItem& item) {
        item.SetJKLX(SCJYJKLX::Agreement);
        int32_t result = manager.CheckCanPayTax(&item);
        if (result != 0) PrintMessage(manager, "CheckCanPayTax", result);
        return result == 0;
    });
    if (checked->Count() == 0) {
        std::printf("\nNothing may be paid now. Start with --reset to put the declarations in again.\n");
        return;
    }
    PrintMessage(manager, "PayTax_SFXY", manager.PayTax_SFXY(checked.Get(), nullptr));
    StopOnDatabaseFailure(db);
    PrintMessage(manager, "FeedBack_SFXY", manager.FeedBack_SFXY(checked.Get(), nullptr));
    StopOnDatabaseFailure(db);

    LoadAgreementItems(manager, db);
}

} // namespace

void RunScjyRoad(TRoadContext& context) {
    host::THostServices& services = context.services;
    const int32_t agent = services.Agent().GetKJYWRID();
    ComPtr<ISCJYTaxPayManager> manager = PaymentManager(context.host.Factory());
    PrintPaymentTable(services.Database(), agent, "payment table before");
    PayByAgreement(*manager, services.Database());
    RunScjyRoadRest(context);
    PrintPaymentTable(services.Database(), agent, "payment table after");
}

} // namespace qorhost

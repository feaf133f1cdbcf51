// A request service over a simulated bureau whose ledger the test makes.
#pragma once

#include <memory>
#include <string>

#include "Bureau.h"
#include "HostErrorInfo.h"
#include "HostNetManager.h"
#include "com/ComPtr.h"
#include "rtl/WideString.h"

namespace nettest {

// One investor owes on five declarations, S1 to S5, with a single line each. The amount grows by
// 100 per declaration, so the ybtye in an answer shows which one was looked up: S2 gives 200, S5
// gives 500.
inline bureau::TLedger FiveDeclarations() {
    bureau::TLedger ledger;
    ledger.investors.push_back({"NSRDAH1", "DJXH1", "201", "370102198001011234", "张三", "156"});
    for (int i = 1; i <= 5; ++i) {
        bureau::TDeclaration d;
        d.owner = "NSRDAH1";
        d.sbxh = "S" + std::to_string(i);
        bureau::TLevyLine line;
        line.ybtskxh = "Y" + std::to_string(i);
        line.ybtye = rtl::Currency::FromInt(100 * i);
        line.skssswjgDm = "13701020000";
        line.version = "1";
        d.lines.push_back(line);
        ledger.declarations.push_back(d);
    }
    return ledger;
}

// The second raw literal supplies the quote that closes the sbxh, so i = 2 ends up as
// "sbxhs":["S2"]. An i outside 1 to 5 names a declaration the ledger above does not hold.
inline std::string ArrearsBody(int i) {
    return R"({"nsrdah":"NSRDAH1","sbxhs":["S)" + std::to_string(i) + R"("]})";
}

struct NetFixture {
    // Must stay above the two managers: members are initialised in declaration order and both are
    // built from this pointer. Sharing one bureau lets a test script an answer here and send
    // through either channel.
    std::shared_ptr<bureau::TBureau> bureau = std::make_shared<bureau::TBureau>(FiveDeclarations());
    com::ComPtr<host::THostNetManager> json = host::NewNetManager(bureau);
    com::ComPtr<host::THostNetManager> file = host::NewFileNetManager(bureau);

    // Static and given the manager, so the same helper serves the JSON and the file side. The id
    // may be left out when a test does not need to tell requests apart.
    static com::ComPtr<INetRequest> Request(INetManager* manager, const std::string& code,
                                            const std::string& body, const std::string& id = "") {
        com::ComPtr<INetRequest> request;
        manager->NewRequest(rtl::W(code), &request);
        request->SetRequestText(rtl::W(body));
        request->SetRequestId(rtl::W(id));
        return request;
    }
    static std::string Response(INetRequest* request) {
        rtl::WideString text;
        request->GetResponseText(text);
        return rtl::U8(text);
    }
    // The last error as a caller sees it: through GetLastError, copied with Assign.
    static bureau::TError LastError(INetManager* manager) {
        com::ComPtr<IErrorInfo> error;
        manager->GetLastError(&error);
        com::ComPtr<IErrorInfo> mine(new host::TErrorInfo());
        mine->Assign(error.Get());
        rtl::WideString text;
        mine->GetMessage(text);
        return {mine->GetCode(), rtl::U8(text)};
    }
    static std::string Id(INetRequest* request) {
        rtl::WideString id;
        request->GetRequestId(id);
        return rtl::U8(id);
    }
};

} // namespace nettest

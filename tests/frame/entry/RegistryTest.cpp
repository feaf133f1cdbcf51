#include "FrameFixture.h"
#include "rtl/Application.h"

namespace {

// Lookups are compared by address, so two distinct objects are enough and their contents do not
// matter.
const TMetaClass kFirst{"TFirst", nullptr, nullptr, nullptr};
const TMetaClass kSecond{"TSecond", nullptr, nullptr, nullptr};
constexpr com::TGUID kIID = com::MakeGuid("{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");

intptr_t Lookup(const WideString& name, WideString& msg) {
    return GetServiceClass_50F165E61988(name, msg);
}

} // namespace

TEST(GetParamValue, Table) {
    struct Case {
        const char* params;
        const char* key;
        const char* want;
    } cases[] = {
        {"A=1;SERVICEDLL=C:\\x\\p.dll;B=2", "SERVICEDLL", "C:\\x\\p.dll"},
        {"A=1;SERVICEDLL=/opt/p.so", "SERVICEDLL", "/opt/p.so"},
        {"A=1;B=2", "SERVICEDLL", ""},
        {"A=1;servicedll=x;B=2", "SERVICEDLL", ""},
        {"XSERVICEDLL=y;SERVICEDLL=z", "SERVICEDLL", "y"}, // no regard to word boundaries
        {"A=1", "", ""},
        {"A=;B=2", "A", ""},
    };
    for (auto& c : cases) {
        // The old value proves that a missing key clears the output instead of leaving it
        // untouched. A missing key and an empty value therefore look the same to the caller.
        std::string value = "stale";
        GetParamValue(c.params, c.key, value);
        EXPECT_EQ(value, c.want) << c.params;
    }
}

TEST_F(FrameTest, StartTextGivesPathAndFolder) {
    struct Case {
        const char16_t* params;
        const char* path;
        const char* folder;
    } cases[] = {
        {u"A=1;SERVICEDLL=C:\\x\\p.dll;B=2", "C:\\x\\p.dll", "C:\\x\\"},
        {u"SERVICEDLL=/opt/qor/libbrisco.so", "/opt/qor/libbrisco.so", "/opt/qor/"},
        {u"A=1;B=2", "", ""},
    };
    // The frame is not reset between the cases, so the last one also shows that a start text
    // without SERVICEDLL clears the path of the one before. The folder keeps its final separator,
    // of either kind.
    for (auto& c : cases) {
        ServicesInit_50F165E61988(c.params);
        EXPECT_EQ(PluginPath(), c.path);
        EXPECT_EQ(PluginFolder(), c.folder);
    }
}

TEST_F(FrameTest, RegistrationReplacesAndUnregisters) {
    auto& host = StartHost();
    const WideString name = com::GUIDToWideString(kIID);
    WideString msg;

    // The GUID and its text form address the same entry: it is registered by GUID, replaced by
    // name and removed by GUID again.
    RegisterServiceClass(kIID, &kFirst);
    EXPECT_EQ(IntegerToClass(Lookup(name, msg)), &kFirst);
    EXPECT_EQ(msg, u"");

    RegisterServiceClassName(name, &kSecond);
    EXPECT_EQ(IntegerToClass(Lookup(name, msg)), &kSecond) << "a second registration replaces the first";
    EXPECT_EQ(host.Factory().Lists().CreatedLists().size(), 1u) << "the registry is made once";
    EXPECT_EQ(host.Factory().Lists().CreatedLists()[0]->Kind(), 389);
    EXPECT_EQ(host.Factory().Lists().CreatedLists()[0]->GetCount(), 1);

    RegisterServiceClassName(u"", &kFirst);
    EXPECT_EQ(host.Factory().Lists().CreatedLists()[0]->GetCount(), 1) << "an empty name is ignored";

    UnregisterServiceClassName(u"{00000000-0000-0000-0000-000000000000}");
    UnregisterServiceClass(kIID);
    EXPECT_EQ(Lookup(name, msg), 0);
    EXPECT_EQ(msg, name + u"服务不存在或尚未注册！");
}

TEST_F(FrameTest, ANilClassIsNotRegistered) {
    auto& host = StartHost();
    const WideString name = com::GUIDToWideString(kIID);
    WideString msg;
    RegisterServiceClassName(name, nullptr);
    EXPECT_EQ(Lookup(name, msg), 0);
    EXPECT_EQ(msg, name + u"服务不存在或尚未注册！") << "answered as never registered";
    EXPECT_EQ(host.Factory().Lists().CreatedLists()[0]->GetCount(), 0);

    RegisterServiceClass(kIID, &kFirst);
    RegisterServiceClass(kIID, nullptr);
    EXPECT_EQ(IntegerToClass(Lookup(name, msg)), &kFirst) << "the class registered before stays";
    EXPECT_EQ(msg, u"");
}

TEST_F(FrameTest, LookupComparesNamesExactly) {
    StartHost();
    RegisterServiceClassName(u"{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}", &kFirst);
    WideString msg;
    // Only the letter case differs from the registered name, and that is enough to miss it. The
    // message repeats the name as it was asked for.
    EXPECT_EQ(Lookup(u"{cbeed2b9-b0fb-4c57-9b38-74db4493e08e}", msg), 0);
    EXPECT_EQ(msg, u"{cbeed2b9-b0fb-4c57-9b38-74db4493e08e}服务不存在或尚未注册！");
}

TEST_F(FrameTest, WithoutAFactoryClassNothingIsRegisteredOrLogged) {
    auto& host = StartHost(false);
    EXPECT_FALSE(ServiceFactoryAssigned());
    RegisterServiceClass(kIID, &kFirst);
    EXPECT_TRUE(host.Factory().Lists().CreatedLists().empty());
    com::ComPtr<INamedClassList> list;
    GetServiceClassList(list);
    EXPECT_FALSE(list);

    WideString msg;
    EXPECT_EQ(Lookup(com::GUIDToWideString(kIID), msg), 0);
    EXPECT_FALSE(msg.empty()) << "the message of the failure";

    // The debugger is reached through the factory as well, so without one these calls must quietly
    // do nothing.
    TraceEnter("X.Y");
    LogError("[X.Y]boom");
    LogDetail("select 1", "bad");
    DebugFmt("%d", {1});
    EXPECT_TRUE(Debugger().Entries().empty());
}

TEST_F(FrameTest, FactoryIsFoundOnceTheClassExists) {
    ResetServiceFactoryLookup();
    EXPECT_FALSE(ServiceFactoryAssigned()) << "no host yet: the lookup is repeated on the next call";
    StartHost();
    EXPECT_TRUE(ServiceFactoryAssigned());
}

namespace {
// Global because the procedures are plain functions without a context to record into; the test
// clears it before each run.
std::vector<std::string> g_calls;
void ProcA() {
    g_calls.push_back("A");
}
void ProcB() {
    g_calls.push_back("B");
}
void ProcRaises() {
    g_calls.push_back("raise");
    throw rtl::Exception("start failed");
}
void ProcRaisesForeign() {
    g_calls.push_back("foreign");
    // Not an rtl exception, so a handler for that type alone would let it through.
    throw 42;
}
} // namespace

// Start procedures run in the order they were added, stop procedures in reverse: A, foreign, B
// were added and B, foreign, A run. A duplicate or null is dropped, and one that throws does not
// keep the rest from running.
TEST_F(FrameTest, StartAndStopProcedureOrder) {
    g_calls.clear();
    AddServiceInitProc(ProcA);
    AddServiceInitProc(ProcRaises);
    AddServiceInitProc(ProcA); // already there
    AddServiceInitProc(nullptr);
    AddServiceInitProc(ProcB);
    AddServiceFinalProc(ProcA);
    AddServiceFinalProc(ProcRaisesForeign);
    AddServiceFinalProc(ProcB);

    ServicesInit_50F165E61988(u"");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "raise", "B"}));
    g_calls.clear();
    ServicesFinal_50F165E61988();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B", "foreign", "A"}));
}

TEST_F(FrameTest, SetAppHandleTwiceRestoresTheWindowBeforeTheSecondCall) {
    rtl::SetModuleApplicationHandle(0x100);
    SetAppHandle_50F165E61988(0x200);
    EXPECT_EQ(rtl::ModuleApplicationHandle(), 0x200);
    SetAppHandle_50F165E61988(0x300);
    EXPECT_EQ(rtl::ModuleApplicationHandle(), 0x300);
    // Each call saves the handle it replaces, and only the latest is kept: 0x100 is overwritten by
    // 0x200, which is what finalizing puts back.
    FrameFinalize();
    EXPECT_EQ(rtl::ModuleApplicationHandle(), 0x200);
    SetServiceFactory_50F165E61988(12345); // accepted and ignored
}

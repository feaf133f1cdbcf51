// The getter patterns against the host factory: what a first call asks, that a second asks
// nothing, that a cleared cache is fetched anew, and every getter's failure text and tag.
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "GetterFixture.h"
#include "HostDatabase.h"
#include "f_CodeDictIntf.h"
#include "f_ExcelIntf.h"
#include "f_ExportJobIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_DeclareMgrIntf.h"
#include "f_QOR_SCJY_DecFeedMgrIntf.h"
#include "f_QOR_SCJY_HDXXMgrIntf.h"
#include "f_TaxNsrIntf.h"

namespace {

// These eight names are the counters read by the "asks nothing" loops below, so an operation left
// out of the list could be called there without any test noticing.
const char* const kFactoryOperations[] = {"FindSingleton",    "FindInstance",    "RegisterSingleton",
                                          "RegisterInstance", "AddInterfaceRef", "HasInterfaceRef",
                                          "CreateSingleton",  "CreateInstance"};

// Counts its own destruction, so a test sees whether anyone still holds a count.
template <class I> class TFake : public com::Implements<I> {
public:
    // The counter belongs to the test and must outlive the fake. The fixture's counters do:
    // TearDown resets the host, and with it the services it owns, before the members themselves
    // go.
    explicit TFake(int* destroyed) : destroyed_(destroyed) {}
    ~TFake() override {
        // A null counter is accepted and means that nobody counts this object's end.
        if (destroyed_) ++*destroyed_;
    }

private:
    int* destroyed_;
};

// The tests use this fake for its identity, its reference count and its destruction. Its two
// operations just write nil to their out parameter, so a caller would not read an unset pointer.
class TFakeTaxNsrManager : public TFake<ITaxNsrManager> {
public:
    using TFake::TFake;
    void STDCALL GetNsrItems(ITaxNsrItems** items) override { *items = nullptr; }
    void STDCALL FindNsrItem(const WideString&, ITaxNsrItem** item) override { *item = nullptr; }
};

// Stands in for the service fetched as a named instance. Its answers are empty on purpose, as the
// test compares object addresses and factory counts and calls none of these operations.
class TFakeExcelService : public TFake<IExcelService> {
public:
    using TFake::TFake;
    void STDCALL GetActiveSheet(IExcelSheet** sheet) override { *sheet = nullptr; }
    void STDCALL NewWorkbook() override {}
    void STDCALL OpenWorkbook(const WideString&) override {}
    bool STDCALL SaveAs(const WideString&) override { return false; }
    void STDCALL DeleteSheet(int32_t) override {}
    void STDCALL GetSheet(int32_t, IExcelSheet** sheet) override { *sheet = nullptr; }
};

// The answer is built from the argument, so "201" must come back as "name of 201". That proves the
// call went through the returned pointer and reached this object with its text intact.
class TFakeZZLXCodeDict : public com::Implements<IZZLXCodeDict> {
public:
    WideString STDCALL GetMCByDM(const WideString& code) override { return u"name of " + code; }
    WideString STDCALL LookupDM(const WideString& value) override { return value; }
};

class TFakeCodeDictManager : public TFake<ICodeDictManager> {
public:
    using TFake::TFake;
    void STDCALL GetZZLXCodeDict(IZZLXCodeDict** dict) override {
        // The factory's counters cannot see this call, because it goes to the manager directly.
        // Hence the fake keeps its own count.
        ++asked;
        com::SetOut(dict, dict_);
    }
    int asked = 0;

private:
    // Made with the manager and held by it, so each request hands out the same dictionary while
    // the manager lives.
    com::ComPtr<TFakeZZLXCodeDict> dict_{new TFakeZZLXCodeDict()};
};

// A bare object to be set on the host and recognised again by its address. The test that uses it
// does not call its operations.
class TFakeShareData : public com::Implements<IShareDataInf> {
public:
    bool STDCALL ExitModule(IModuleInfo*) override { return true; }
    void STDCALL GetCurrentModule(IModuleInfo** module) override { *module = nullptr; }
    void STDCALL GetCurrentDialog(IModuleInfo** dialog) override { *dialog = nullptr; }
    bool STDCALL IsClosing() override { return false; }
    void STDCALL WriteLog(const char*) override {}
    void STDCALL NotifyModalChange() override {}
};

// A creator that makes a new Fake each time and counts how often it was asked.
template <class Fake> host::TServiceFactory::Creator MakeEach(int* made, int* destroyed) {
    // The counters are captured as pointers, not as values, so the increments land in the test's
    // own fields however the factory stores the creator.
    return [made, destroyed]() -> com::IInterface* {
        ++*made;
        auto* fake = new Fake(destroyed);
        // The raw pointer leaves with one count that the receiver takes over. Without this call
        // nothing would own the object on its way through the factory, and the later count of 3
        // would not add up.
        fake->_AddRef();
        return fake;
    };
}

// The getter is a template argument, not a parameter, so each instantiation is a plain function of
// type bool(*)(). That lets one table hold getters of different interfaces in its fetch column.
template <class I, void (*Getter)(com::ComPtr<I>&)> bool Fetch() {
    com::ComPtr<I> service;
    Getter(service);
    return service != nullptr;
}

// A getter gives what its slot gives when asked directly, and not nil.
template <class I, class Slot>
void ExpectAccess(const char* name, void (*getter)(com::ComPtr<I>&), IGlobalAccess& access, Slot slot,
                  const void* expected = nullptr) {
    // Both pointers are filled independently, one by the free getter and one by the slot called
    // through its member pointer, and then compared by address. A getter wired to the wrong slot
    // shows up as two different objects.
    com::ComPtr<I> viaGetter, direct;
    getter(viaGetter);
    (access.*slot)(&direct);
    EXPECT_NE(viaGetter.Get(), nullptr) << name;
    EXPECT_EQ(viaGetter.Get(), direct.Get()) << name;
    // Where the test knows the object behind a slot it passes the address. That pointer must
    // already be cast to the interface, because an object with several bases can have a different
    // address for each, and the comparison here is on untyped pointers.
    if (expected) {
        EXPECT_EQ(static_cast<const void*>(viaGetter.Get()), expected) << name;
    }
}

} // namespace

// Each row runs one getter against a factory that refuses. The tag column picks the expected
// route, logged with a nil result or raised to the caller, and the counters then show which pair
// of factory operations was used and that a failure leaves nothing registered.
TEST_F(GetterTest, EveryRefusedGetterFailsWithItsOwnTextAndTag) {
    struct Case {
        const char* getter;
        // The identifier the factory is asked for, which need not be that of the interface
        // returned: the GetZZLXCodeDict row refuses ICodeDictManager, since that getter first
        // needs the manager and fails with the manager's text.
        com::TGUID iid;
        bool namedInstance;
        const char* failure;
        const char* tag; // nullptr: the failure reaches the caller
        bool (*fetch)();
    } cases[] = {
        {"GetGlobalAccess", IGlobalAccess::IID, false, "创建全局访问接口失败！", nullptr,
         Fetch<IGlobalAccess, GetGlobalAccess>},
        {"GetExcelService", IExcelService::IID, true, "创建Excel管理组件接口失败！", nullptr,
         Fetch<IExcelService, GetExcelService>},
        {"GetPortalPlatform", IPortalPlatform::IID, true, "创建门户代理平台组件接口失败！", nullptr,
         Fetch<IPortalPlatform, GetPortalPlatform>},
        {"GetDefaultUIService", IUIService::IID, true, "创建通用界面管理接口失败！", nullptr,
         Fetch<IUIService, GetDefaultUIService>},
        {"GetYKYJCategoryManager", IQOR_YKYJ_CategoryManager::IID, false, "创建所得项目管理接口失败！",
         "[QOR_YKYJ_CategoryManager]", Fetch<IQOR_YKYJ_CategoryManager, GetYKYJCategoryManager>},
        {"GetCategoryManager", IQOR_FLSD_CategoryManager::IID, false, "创建填写报表模式管理接口失败！",
         "[CategoryManager]", Fetch<IQOR_FLSD_CategoryManager, GetCategoryManager>},
        {"GetFJMCategoryManager", IQOR_FJM_CategoryManager::IID, false, "创建填写报表模式管理接口失败！",
         "[QOR_FJM_CategoryManager]", Fetch<IQOR_FJM_CategoryManager, GetFJMCategoryManager>},
        {"GetXSGZRDeclareManager", IQOR_XSGZR_DeclareManager::IID, false,
         "创建限售股转让所得扣缴管理接口失败！", nullptr,
         Fetch<IQOR_XSGZR_DeclareManager, GetXSGZRDeclareManager>},
        {"GetTaxNsrManager", ITaxNsrManager::IID, false, "创建纳税人管理接口失败！", "[TaxNsrManager]",
         Fetch<ITaxNsrManager, GetTaxNsrManager>},
        {"GetCodeDictManager", ICodeDictManager::IID, false, "创建编码字典访问接口失败！", nullptr,
         Fetch<ICodeDictManager, GetCodeDictManager>},
        {"GetZZLXCodeDict", ICodeDictManager::IID, false, "创建编码字典访问接口失败！", nullptr,
         Fetch<IZZLXCodeDict, GetZZLXCodeDict>},
        {"GetHDXXManager", ISCJYHDXXManager::IID, false, "创建核定信息系统管理接口失败！", "[HDXXManager]",
         Fetch<ISCJYHDXXManager, GetHDXXManager>},
        {"GetSCJYDecFeedManager", ISCJYDecFeedManager::IID, false, "创建生产经营申报反馈接口失败！",
         "[SCJYDecFeedManager]", Fetch<ISCJYDecFeedManager, GetSCJYDecFeedManager>},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.getter);
        // Every row starts with a new host and emptied caches. Otherwise the counts and logged
        // messages of earlier rows would be added to this one, and the exact comparisons below
        // would fail.
        host_.reset();
        FrameFinalize();
        StartHost();
        // The factory is asked for a class under the identifier's text form, and refuses.
        int asked = 0;
        // One registration serves both routes, since the named-instance rows and the singleton
        // rows are refused by the same kind of creator. The local counter shows that the request
        // arrived under this row's identifier.
        Factory().RegisterCreator(c.iid, [&asked]() -> com::IInterface* {
            ++asked;
            return nullptr;
        });
        // A tagged getter swallows the failure: it leaves the pointer nil and logs one message,
        // the tag directly followed by the text, as in "[TaxNsrManager]创建纳税人管理接口失败！".
        if (c.tag) {
            EXPECT_FALSE(c.fetch());
            EXPECT_EQ(host_->Debugger().Messages("ErrorW"),
                      std::vector<std::string>{std::string(c.tag) + c.failure});
        } else {
            // An untagged getter must raise instead. The text arrives without a prefix, and the
            // log has to stay empty, so a failure is reported by one route and not by both.
            try {
                c.fetch();
                ADD_FAILURE() << "no failure raised";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), c.failure);
            }
            EXPECT_TRUE(host_->Debugger().Messages("ErrorW").empty());
        }
        // Exactly one request: a refused creation is not tried again within the same call.
        EXPECT_EQ(asked, 1);
        // The flag swaps the two expectations. A named row needs one CreateInstance and no
        // CreateSingleton, and the other rows need the reverse.
        EXPECT_EQ(Calls(c.namedInstance ? "CreateInstance" : "CreateSingleton"), 1);
        EXPECT_EQ(Calls(c.namedInstance ? "CreateSingleton" : "CreateInstance"), 0);
        // A nil answer must not be registered, or a later lookup would find an entry with no
        // service behind it.
        EXPECT_EQ(Calls("RegisterSingleton") + Calls("RegisterInstance"), 0);
        EXPECT_EQ(Calls("AddInterfaceRef"), 0) << "nothing cached, nothing announced";
    }
}

// Follows one service through its whole life: made on the first call, served from the cache on the
// second, destroyed when the factory lets go, and made again afterwards.
TEST_F(GetterTest, SingletonIsCreatedRegisteredAnnouncedThenServedFromTheCache) {
    StartHost();
    Factory().RegisterCreator(ITaxNsrManager::IID, MakeEach<TFakeTaxNsrManager>(&made, &destroyed));

    com::ComPtr<ITaxNsrManager> first;
    GetTaxNsrManager(first);
    ASSERT_TRUE(first);
    EXPECT_EQ(made, 1);
    // One call each for lookup, creation, registration, the check for an earlier announcement, and
    // the announcement. The counters tell how often each ran, not in which order.
    for (const char* op :
         {"FindSingleton", "CreateSingleton", "RegisterSingleton", "HasInterfaceRef", "AddInterfaceRef"})
        EXPECT_EQ(Calls(op), 1) << op;
    com::ComPtr<com::IInterface> registered;
    // The test's own lookup raises the FindSingleton counter as well, so it comes after the counts
    // are checked and before they are reset.
    Factory().FindSingleton(ITaxNsrManager::IID, &registered);
    // Both sides are compared as the base interface, the type in which the factory hands the
    // object back.
    EXPECT_EQ(registered.Get(), static_cast<com::IInterface*>(first.Get()));
    // Gives back the count this lookup took, which would otherwise turn the expected 3 below into
    // 4.
    registered = nullptr;

    Factory().ResetCallCounts();
    com::ComPtr<ITaxNsrManager> second;
    GetTaxNsrManager(second);
    EXPECT_EQ(second.Get(), first.Get());
    for (const char* op : kFactoryOperations)
        EXPECT_EQ(Calls(op), 0) << "the second call asks nothing: " << op;
    // The factory's count and the two callers'; the cache holds none.
    EXPECT_EQ(static_cast<TFakeTaxNsrManager*>(first.Get())->RefCount(), 3);

    // Dropping both callers takes the count from 3 to 1 and leaves the factory as the last owner.
    // Its release must then destroy the object at once, which could not happen if the cache held a
    // count.
    first = second = nullptr;
    // As the cache owns nothing, it has to be emptied when the factory drops the service. If it
    // kept the old address, the next call would hand out a destroyed object instead of making the
    // second one.
    Factory().ReleaseServices();
    EXPECT_EQ(destroyed, 1) << "dropped by the factory, the cache keeps nothing alive";

    Factory().ResetCallCounts();
    com::ComPtr<ITaxNsrManager> again;
    GetTaxNsrManager(again);
    ASSERT_TRUE(again);
    EXPECT_EQ(made, 2) << "a cleared cache is fetched anew";
    EXPECT_EQ(Calls("AddInterfaceRef"), 1) << "and announced again, the factory having forgotten it";
}

TEST_F(GetterTest, ClearedCacheThatTheFactoryStillKnowsIsNotAnnouncedAgain) {
    StartHost();
    Factory().RegisterCreator(ITaxNsrManager::IID, MakeEach<TFakeTaxNsrManager>(&made, &destroyed));
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);

    // Empties the getter's cache but leaves the registration in place. The next call therefore has
    // to look the service up again, finds the same object, and creates nothing.
    Factory().ClearInterfaceRefs();
    Factory().ResetCallCounts();
    com::ComPtr<ITaxNsrManager> again;
    GetTaxNsrManager(again);
    EXPECT_EQ(again.Get(), manager.Get()) << "found as the registered singleton";
    EXPECT_EQ(Calls("FindSingleton"), 1);
    EXPECT_EQ(Calls("CreateSingleton"), 0);
    // The getter asks whether its cache is already known before announcing it. Here the answer is
    // yes, so the check runs once and the announcement is skipped.
    EXPECT_EQ(Calls("HasInterfaceRef"), 1);
    EXPECT_EQ(Calls("AddInterfaceRef"), 0);
}

TEST_F(GetterTest, RegisteredSingletonIsTakenWithoutCreating) {
    StartHost();
    // This pointer keeps its own count, so the fake can still be compared after the factory and
    // the getter have handled it.
    com::ComPtr<TFakeTaxNsrManager> existing(new TFakeTaxNsrManager(&destroyed));
    Factory().RegisterSingleton(ITaxNsrManager::IID, static_cast<ITaxNsrManager*>(existing.Get()));
    // The registration just above was made by the test. Resetting the counters makes the zero
    // expected for RegisterSingleton speak for the getter alone.
    Factory().ResetCallCounts();

    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    EXPECT_EQ(manager.Get(), existing.Get());
    EXPECT_EQ(Calls("CreateSingleton"), 0);
    EXPECT_EQ(Calls("RegisterSingleton"), 0);
    // A service found ready-made is cached and announced just like one the getter created.
    EXPECT_EQ(Calls("AddInterfaceRef"), 1);
}

TEST_F(GetterTest, FoundObjectWithoutTheInterfaceIsAFailure) {
    StartHost();
    // A progress view offers neither of the two interfaces asked for. The lookup therefore
    // succeeds and the failure comes from the later conversion, which must end in the same text as
    // a refused creation.
    com::ComPtr<IProgressView> stranger(new TDefaultProgressView());
    Factory().RegisterSingleton(ITaxNsrManager::IID, stranger.Get());
    Factory().RegisterSingleton(ICodeDictManager::IID, stranger.Get());

    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    EXPECT_FALSE(manager);
    EXPECT_EQ(host_->Debugger().Messages("ErrorW"),
              std::vector<std::string>{"[TaxNsrManager]创建纳税人管理接口失败！"});
    com::ComPtr<ICodeDictManager> dict;
    // The same wrong object leads to the other route here, because this getter has no tag and lets
    // the failure out.
    EXPECT_THROW(GetCodeDictManager(dict), rtl::Exception);
    // A pointer that could not be converted must not be cached, so there is no cache to announce
    // either.
    EXPECT_EQ(Calls("AddInterfaceRef"), 0);
}

TEST_F(GetterTest, NamedInstanceIsDefaultAndNotAnnounced) {
    StartHost();
    Factory().RegisterCreator(IExcelService::IID, MakeEach<TFakeExcelService>(&made, &destroyed));

    com::ComPtr<IExcelService> excel;
    GetExcelService(excel);
    ASSERT_TRUE(excel);
    // The named route has its own three operations, and each runs once on the first call.
    for (const char* op : {"FindInstance", "CreateInstance", "RegisterInstance"})
        EXPECT_EQ(Calls(op), 1) << op;
    EXPECT_EQ(Calls("HasInterfaceRef") + Calls("AddInterfaceRef"), 0);
    com::ComPtr<com::IInterface> registered;
    // Looking the object up under "Default" proves the name the getter registered it with. The
    // call is counted too, hence the reset before the second fetch.
    Factory().FindInstance(IExcelService::IID, u"Default", &registered);
    EXPECT_EQ(registered.Get(), static_cast<com::IInterface*>(excel.Get()));
    registered = nullptr;

    Factory().ResetCallCounts();
    com::ComPtr<IExcelService> second;
    GetExcelService(second);
    EXPECT_EQ(second.Get(), excel.Get());
    // The second call is answered from the cache, although that cache was not announced to the
    // factory.
    for (const char* op : kFactoryOperations)
        EXPECT_EQ(Calls(op), 0) << op;
    EXPECT_EQ(made, 1);
}

TEST_F(GetterTest, UnitShutDownEmptiesEveryCacheWithoutARelease) {
    StartHost();
    Factory().RegisterCreator(ITaxNsrManager::IID, MakeEach<TFakeTaxNsrManager>(&made, &destroyed));
    Factory().RegisterCreator(IExcelService::IID, MakeEach<TFakeExcelService>(&made, &destroyed));
    {
        // The inner block ends both callers' references before the shutdown, so the factory's
        // counts are the last ones left. A release made by mistake during the shutdown would then
        // destroy a service and show in the counter.
        com::ComPtr<ITaxNsrManager> manager;
        GetTaxNsrManager(manager);
        com::ComPtr<IExcelService> excel;
        GetExcelService(excel);
    }
    FrameFinalize();
    EXPECT_EQ(destroyed, 0) << "the factory still owns both";

    Factory().ResetCallCounts();
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    com::ComPtr<IExcelService> excel;
    GetExcelService(excel);
    // One fresh lookup on each route shows that the shutdown emptied both kinds of cache. With a
    // cache still filled, these counts would be 0.
    EXPECT_EQ(Calls("FindSingleton"), 1);
    EXPECT_EQ(Calls("FindInstance"), 1);
    EXPECT_EQ(made, 2) << "found registered, not made again";
}

TEST_F(GetterTest, IdentityTypesComeThroughTheCachedCodeDictionary) {
    StartHost();
    Factory().RegisterCreator(ICodeDictManager::IID, MakeEach<TFakeCodeDictManager>(&made, &destroyed));
    // Two rounds separate the two steps of this getter: the manager is cached after the first,
    // while the dictionary is requested from it each time.
    for (int i = 0; i < 2; ++i) {
        com::ComPtr<IZZLXCodeDict> dict;
        GetZZLXCodeDict(dict);
        ASSERT_TRUE(dict);
        EXPECT_EQ(dict->GetMCByDM(u"201"), u"name of 201");
    }
    EXPECT_EQ(made, 1);
    // Both rounds together cost a single lookup, so the second took the manager from the cache.
    EXPECT_EQ(Calls("FindSingleton"), 1);
    com::ComPtr<ICodeDictManager> manager;
    GetCodeDictManager(manager);
    // The cast holds because the creator registered above made exactly this type. Fetching the
    // manager does not raise its counter, so the 2 comes from the two rounds alone.
    EXPECT_EQ(static_cast<TFakeCodeDictManager*>(manager.Get())->asked, 2) << "slot 20 on every call";
}

TEST_F(GetterTest, AccessSlotsHandOutTheSubServicesOfTheHost) {
    auto& host = StartHost();
    auto& access = host.GlobalAccess();
    auto db = host::THostDatabase::Open(":memory:");
    // The host's database, like its share data, is set from outside and has to be in place before
    // the getters run, since the checks below reject nil.
    access.SetDBMechanism(db.Get());
    com::ComPtr<IShareDataInf> shareData(new TFakeShareData());
    access.BaseFuncs().SetShareData(shareData.Get());

    com::ComPtr<IGlobalAccess> global;
    GetGlobalAccess(global);
    EXPECT_EQ(global.Get(), static_cast<IGlobalAccess*>(&access));

    // The base-class reference makes the calls go through the interface's member pointers, the
    // same operations the getters use, and not through members of the host's own class.
    IGlobalAccess& slots = access;
    ExpectAccess("GetDBMechanism", GetDBMechanism, slots, &IGlobalAccess::GetDBMechanism,
                 static_cast<IDBMechanism*>(db.Get()));
    ExpectAccess("GetUIService", GetUIService, slots, &IGlobalAccess::GetUIService,
                 static_cast<IUIService*>(&access.UIService()));
    ExpectAccess("GetBaseFuncs", GetBaseFuncs, slots, &IGlobalAccess::GetBaseFuncs,
                 static_cast<IBaseFuncs*>(&access.BaseFuncs()));
    ExpectAccess("GetPlatformService", GetPlatformService, slots, &IGlobalAccess::GetPortalPlatform,
                 static_cast<IPortalPlatform*>(&access.PortalPlatform()));
    // From here on no known object is passed, so the check is that getter and slot agree on one
    // address and that it is not nil.
    ExpectAccess("GetKjywrInfo", GetKjywrInfo, slots, &IGlobalAccess::GetKjywrInfo);
    ExpectAccess("GetSysConfig", GetSysConfig, slots, &IGlobalAccess::GetSysConfig);
    ExpectAccess("GetSysParams", GetSysParams, slots, &IGlobalAccess::GetSysParams);
    ExpectAccess("GetUserSettings", GetUserSettings, slots, &IGlobalAccess::GetUserSettings);
    ExpectAccess("GetCAManager", GetCAManager, slots, &IGlobalAccess::GetCAManager);
    ExpectAccess("GetPeriodInfo", GetPeriodInfo, slots, &IGlobalAccess::GetPeriodInfo);

    com::ComPtr<IShareDataInf> share;
    GetShareDataInf(share);
    EXPECT_EQ(share.Get(), shareData.Get());
    // The request services are set by whoever builds them; until then the slots give nil.
    com::ComPtr<INetManager> net, fileNet;
    GetNetManager(net);
    GetFileNetManager(fileNet);
    EXPECT_FALSE(net);
    EXPECT_FALSE(fileNet);

    // The direct slot calls do not touch the factory, and every getter above reuses the cached
    // access object. All of them together therefore leave one lookup and one creation.
    EXPECT_EQ(Calls("CreateSingleton"), 1) << "one global-access object for all of them";
    EXPECT_EQ(Calls("FindSingleton"), 1);
}

TEST_F(GetterTest, NamedInstancesOfTheHostAreItsOwnServices) {
    auto& host = StartHost();
    com::ComPtr<IUIService> ui;
    GetDefaultUIService(ui);
    // No creator is registered in this test, so the named instances come from the host itself and
    // must be the very objects its global access holds, not second copies.
    EXPECT_EQ(ui.Get(), static_cast<IUIService*>(&host.GlobalAccess().UIService()));
    com::ComPtr<IPortalPlatform> portal;
    GetPortalPlatform(portal);
    EXPECT_EQ(portal.Get(), static_cast<IPortalPlatform*>(&host.GlobalAccess().PortalPlatform()));
    com::ComPtr<IProgressView> view;
    // The slot returns the progress view that the host keeps as a member, so changes made through
    // either pointer reach the same object.
    ui->GetProgressView(&view);
    EXPECT_EQ(view.Get(), static_cast<IProgressView*>(&host.GlobalAccess().UIService().ProgressView()));
}

TEST_F(GetterTest, OperationLogIsWrittenThroughGlobalAccess) {
    auto& host = StartHost();
    com::ComPtr<IGlobalAccess> access;
    GetGlobalAccess(access);
    // The text goes in as UTF-16 and is read back as UTF-8, so the comparison covers the
    // conversion as well as the call.
    access->WriteOperationLog(u"发起缴款请求。");
    EXPECT_EQ(host.GlobalAccess().OperationLog(), std::vector<std::string>{"发起缴款请求。"});
}

TEST_F(GetterTest, WithoutGlobalAccessOnlyTheAgentGetterAnswersNil) {
    StartHost();
    // Replaces the access object the host would otherwise supply, so every getter that depends on
    // it meets a refusal at its first step.
    Factory().RegisterCreator(IGlobalAccess::IID, []() -> com::IInterface* { return nullptr; });
    com::ComPtr<IKjywrInfo> agent;
    // This getter turns the missing access object into nil, while the configuration getter below
    // lets the failure through with the text of the global-access getter, not one of its own.
    EXPECT_NO_THROW(GetKjywrInfo(agent));
    EXPECT_FALSE(agent);
    com::ComPtr<ISysConfig> config;
    try {
        GetSysConfig(config);
        ADD_FAILURE() << "no failure raised";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "创建全局访问接口失败！");
    }
    EXPECT_FALSE(config);
}

// A service of a host that raises its own exceptions out of a slot.
class TRaisingService : public com::Implements<com::IInterface> {
public:
    explicit TRaisingService(bool outOfMemory) : outOfMemory_(outOfMemory) {}
    // Raising from the interface query places the failure in the getter's conversion step, after
    // the factory has already found the object.
    com::HRESULT STDCALL QueryInterface(const com::TGUID&, void**) override {
        // Neither std::bad_alloc nor std::runtime_error derives from the other; their common base
        // is std::exception. A handler for just one of them would let the other escape.
        if (outOfMemory_) throw std::bad_alloc();
        throw std::runtime_error("host failure");
    }

private:
    bool outOfMemory_;
};

TEST_F(GetterTest, AnyExceptionOfTheHostIsLoggedByATaggedGetterAndGivesNil) {
    // Each kind of exception gets a new host and emptied caches, as the log is compared as a whole
    // and must hold one message per round.
    for (bool outOfMemory : {false, true}) {
        host_.reset();
        FrameFinalize();
        StartHost();
        com::ComPtr<TRaisingService> raising(new TRaisingService(outOfMemory));
        // Registered as ready-made singletons, the raising objects are found by the lookup, so no
        // creator is involved.
        Factory().RegisterSingleton(ITaxNsrManager::IID, raising.Get());
        Factory().RegisterSingleton(IGlobalAccess::IID, raising.Get());
        com::ComPtr<ITaxNsrManager> manager;
        EXPECT_NO_THROW(GetTaxNsrManager(manager));
        EXPECT_FALSE(manager);
        // What follows the tag is the exception's what() text. "std::bad_alloc" is the wording of
        // libstdc++ and libc++, so a standard library that words it differently would need another
        // expected string.
        EXPECT_EQ(host_->Debugger().Messages("ErrorW"),
                  std::vector<std::string>{outOfMemory ? "[TaxNsrManager]std::bad_alloc"
                                                       : "[TaxNsrManager]host failure"});
        com::ComPtr<IKjywrInfo> agent;
        // This runs after the log comparison, so the test fixes the nil answer and the absence of
        // a raise, not what this getter may log.
        EXPECT_NO_THROW(GetKjywrInfo(agent));
        EXPECT_FALSE(agent);
    }
}

TEST_F(GetterTest, WithoutFactoryGettersFailClearly) {
    // False starts a host without the factory class, so the getters fail one step earlier than
    // with a factory that refuses.
    StartHost(false);
    com::ComPtr<IGlobalAccess> access;
    EXPECT_THROW(GetGlobalAccess(access), rtl::Exception);
    com::ComPtr<IKjywrInfo> agent;
    GetKjywrInfo(agent);
    EXPECT_FALSE(agent);
    com::ComPtr<ITaxNsrManager> manager;
    GetTaxNsrManager(manager);
    EXPECT_FALSE(manager);
    com::ComPtr<IExportJob> job;
    // Creating an export job ends like the tagged getters here: the pointer stays nil and nothing
    // is raised.
    CreateExportJob(job);
    EXPECT_FALSE(job);
}

TEST_F(GetterTest, CreateExportJobMakesANewObjectEveryTime) {
    StartHost();
    com::ComPtr<IExportJob> first, second;
    CreateExportJob(first);
    CreateExportJob(second);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    // The create operation runs once per call. With no lookup before it and no registration after
    // it, the second call cannot be given the first object.
    EXPECT_EQ(Calls("CreateSingleton"), 2);
    EXPECT_EQ(Calls("FindSingleton") + Calls("RegisterSingleton") + Calls("AddInterfaceRef"), 0)
        << "nothing cached or registered";

    // Any counted object will do as the data set, since the job just has to hand the same one
    // back.
    com::ComPtr<IProgressView> records(new TDefaultProgressView());
    first->SetFileName(u"/tmp/导出.xls");
    first->SetDataSet(records.Get());
    com::ComPtr<com::IInterface> dataSet;
    first->GetDataSet(&dataSet);
    EXPECT_EQ(first->GetFileName(), u"/tmp/导出.xls");
    EXPECT_EQ(dataSet.Get(), static_cast<com::IInterface*>(records.Get()));
    // The second job is still empty after the first was filled, so the two share no state.
    EXPECT_EQ(second->GetFileName(), u"");
}

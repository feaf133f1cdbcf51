// The host factory's own rules: registration, announced caches and how it lets go of its
// services.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "HostServiceFactory.h"
#include "f_UIIntf.h"

namespace {

// The tests need these two only to differ from each other and from the interfaces a progress view
// offers: kSecond also serves as an interface that the object lacks.
constexpr com::TGUID kFirst = com::MakeGuid("{0A000000-0000-0000-0000-000000000001}");
constexpr com::TGUID kSecond = com::MakeGuid("{0A000000-0000-0000-0000-000000000002}");

// A service that runs a hook when it goes.
class TProbe : public TDefaultProgressView {
public:
    explicit TProbe(std::function<void()> onDestroy) : onDestroy_(std::move(onDestroy)) {}
    ~TProbe() override {
        // A probe made with nullptr has an empty function, and calling that would throw inside the
        // destructor.
        if (onDestroy_) onDestroy_();
    }

private:
    std::function<void()> onDestroy_;
};

com::ComPtr<host::TServiceFactory> NewFactory() {
    return com::ComPtr<host::TServiceFactory>(new host::TServiceFactory());
}

} // namespace

TEST(ServiceFactory, ReleaseClearsTheCachesBeforeTheServicesGo) {
    auto factory = NewFactory();
    // The made-up addresses are compared but not dereferenced. 0x2 differs both from null and from
    // the cache's 0x1, so the test can tell "the destructor saw null" from "the destructor did not
    // run".
    void* cache = reinterpret_cast<void*>(0x1); // what a getter would have stored
    void* seenByDestructor = reinterpret_cast<void*>(0x2);
    // The hook writes to locals of this test, which end before the factory does, so the probe has
    // to go during ReleaseServices and not with the factory.
    factory->RegisterSingleton(kFirst, new TProbe([&] { seenByDestructor = cache; }));
    // Registered by name, so that the release has to empty the named instances as well as the
    // singletons.
    factory->RegisterInstance(kSecond, u"Default", new TProbe(nullptr));
    factory->AddInterfaceRef(&cache);
    EXPECT_TRUE(factory->HoldsServices());

    // The cache goes from 0x1 to null first, then the probe's destructor copies that null. With
    // the two steps swapped it would copy 0x1.
    factory->ReleaseServices();
    EXPECT_EQ(cache, nullptr);
    EXPECT_EQ(seenByDestructor, nullptr) << "a service going never sees a cache that still points at it";
    EXPECT_FALSE(factory->HoldsServices());
    EXPECT_FALSE(factory->HasInterfaceRef(&cache)) << "the address is forgotten";

    cache = reinterpret_cast<void*>(0x3);
    factory->ReleaseServices();
    EXPECT_EQ(cache, reinterpret_cast<void*>(0x3)) << "a forgotten address is never written again";
}

TEST(ServiceFactory, ServiceRegisteredWhileReleasingIsReleasedToo) {
    auto factory = NewFactory();
    bool secondGone = false;
    host::TServiceFactory* f = factory.Get();
    // The destructor of the first probe registers a second one in the middle of the release. A
    // single pass over what was registered at the start would leave that one behind, so the
    // release has to go on until nothing is held.
    factory->RegisterSingleton(
        kFirst, new TProbe([&] { f->RegisterSingleton(kSecond, new TProbe([&] { secondGone = true; })); }));
    factory->ReleaseServices();
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(factory->HoldsServices());
}

TEST(ServiceFactory, RegistrationAndAnnouncement) {
    auto factory = NewFactory();
    // The test keeps its own reference, so the service outlives its removal as a singleton and can
    // be registered again by name.
    com::ComPtr<IProgressView> service(new TDefaultProgressView());
    factory->RegisterSingleton(kFirst, service.Get());
    com::ComPtr<com::IInterface> found;
    factory->FindSingleton(kFirst, &found);
    EXPECT_EQ(found.Get(), static_cast<com::IInterface*>(service.Get()));
    factory->RegisterSingleton(kFirst, nullptr);
    // found still holds the service of the lookup before, so this also shows that a miss does not
    // leave the old pointer in place.
    factory->FindSingleton(kFirst, &found);
    EXPECT_FALSE(found) << "registering nil removes the singleton";

    factory->RegisterInstance(kFirst, u"Default", service.Get());
    factory->FindInstance(kFirst, u"Other", &found);
    EXPECT_FALSE(found) << "instances are found by name";
    factory->FindInstance(kFirst, u"Default", &found);
    EXPECT_TRUE(found);

    void* cache = nullptr;
    factory->ResetCallCounts();
    // Announcing an address twice, or a null one, must do no harm.
    factory->AddInterfaceRef(&cache);
    factory->AddInterfaceRef(&cache);
    factory->AddInterfaceRef(nullptr);
    EXPECT_TRUE(factory->HasInterfaceRef(&cache));
    EXPECT_EQ(factory->CallCount("HasInterfaceRef"), 1) << "only the caller's own questions are counted";
    // Sets the caches to null but keeps their addresses, whereas ReleaseServices forgets the
    // addresses too.
    factory->ClearInterfaceRefs();
    EXPECT_TRUE(factory->HasInterfaceRef(&cache)) << "cleared, still known";
}

TEST(ServiceFactory, CreationByIdentifierText) {
    auto factory = NewFactory();
    factory->RegisterCreator(kFirst, []() -> com::IInterface* {
        auto* made = new TDefaultProgressView();
        // A creator hands over an object that already carries one reference for whoever receives
        // it.
        made->_AddRef();
        return static_cast<IProgressView*>(made);
    });
    factory->RegisterCreator(kSecond,
                             []() -> com::IInterface* { throw std::runtime_error("constructor fails"); });

    com::ComPtr<com::IInterface> made;
    EXPECT_TRUE(factory->CreateSingleton(com::GUIDToWideString(kFirst), IProgressView::IID, &made));
    EXPECT_TRUE(made);
    // The class exists and its object is made, but it has no interface kSecond. The variable held
    // an object from the call before and must come back empty.
    EXPECT_FALSE(factory->CreateSingleton(com::GUIDToWideString(kFirst), kSecond, &made))
        << "an object without the asked interface is a refusal";
    EXPECT_FALSE(made);
    EXPECT_FALSE(factory->CreateInstance(com::GUIDToWideString(kSecond), kSecond, u"Default", &made))
        << "a failing constructor is a refusal, not an exception";
    EXPECT_FALSE(factory->CreateSingleton(u"{no such class}", kFirst, &made));

    // Only the address is used, to recognise the entry again; nothing calls it.
    int dummy = 0;
    factory->RegisterProcedure("NewSomething", &dummy);
    EXPECT_EQ(factory->GetProcedure(u"NewSomething"), &dummy);
    EXPECT_EQ(factory->GetProcedure(u"Unknown"), nullptr);
}

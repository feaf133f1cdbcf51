/*
 * Checks identifiers, virtual table slots, interface queries and the ownership rules of ComPtr on
 * a small object that implements two interfaces. The object's destructor raises the counter
 * g_destroyed, which the tests share, so a test that counts sets it to zero before creating its
 * object.
 */
#include <gtest/gtest.h>

#include "com/ComPtr.h"
#include "com/SlotOf.h"

namespace {

struct IProbe : com::IInterface {
    QOR_INTERFACE_ID("{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");
    virtual int32_t STDCALL Value() = 0; // 3
    // Takes up a place in the virtual table, so Other lands on slot 5 instead of 4.
    QOR_RESERVED_SLOT(4)
    virtual int32_t STDCALL Other() = 0; // 5
protected:
    // Protected, so that delete through the interface does not compile and lifetime stays with
    // _Release. It is not virtual and takes no slot.
    ~IProbe() = default;
};

struct IOtherProbe : com::IInterface {
    QOR_INTERFACE_ID("{AC8AA490-78C3-457F-AE75-09C647DC0062}");
    virtual int32_t STDCALL Twice() = 0;

protected:
    ~IOtherProbe() = default;
};

// TProbe does not implement this one, so a query for it must come back empty.
struct IUnknownToIt : com::IInterface {
    QOR_INTERFACE_ID("{00000000-0000-0000-0000-000000000001}");

protected:
    ~IUnknownToIt() = default;
};

int g_destroyed = 0;

class TProbe : public com::Implements<IProbe, IOtherProbe> {
public:
    ~TProbe() override { ++g_destroyed; }
    int32_t STDCALL Value() override { return 7; }
    int32_t STDCALL Other() override { return 8; }
    int32_t STDCALL Twice() override { return 14; }
};

} // namespace

TEST(Guid, ParseFormatCompare) {
    // The constexpr makes the text parse at compile time. Lower case is accepted, and formatting
    // gives capitals.
    constexpr com::TGUID g = com::MakeGuid("{cbeed2b9-b0fb-4c57-9b38-74db4493e08e}");
    EXPECT_EQ(com::GUIDToString(g), "{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");
    EXPECT_EQ(com::StringToGUID(u"{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}"), g);
    EXPECT_EQ(g, IProbe::IID);
    EXPECT_FALSE(g == IOtherProbe::IID);
    // In turn: empty, without braces, one digit short, a plus in place of the first dash, and an X
    // that is no hex digit.
    for (const char* bad :
         {"", "CBEED2B9-B0FB-4C57-9B38-74DB4493E08E", "{CBEED2B9-B0FB-4C57-9B38-74DB4493E08}",
          "{CBEED2B9+B0FB-4C57-9B38-74DB4493E08E}", "{XBEED2B9-B0FB-4C57-9B38-74DB4493E08E}"}) {
        EXPECT_THROW(com::StringToGUID(std::string_view(bad)), rtl::EConvertError) << bad;
    }
}

TEST(Interface, SlotsAndQueries) {
    EXPECT_EQ(com::SlotOf(&IProbe::QueryInterface), 0);
    EXPECT_EQ(com::SlotOf(&IProbe::_AddRef), 1);
    EXPECT_EQ(com::SlotOf(&IProbe::_Release), 2);
    EXPECT_EQ(com::SlotOf(&IProbe::Value), 3);
    EXPECT_EQ(com::SlotOf(&IProbe::Other), 5);

    g_destroyed = 0;
    {
        com::ComPtr<IProbe> probe(new TProbe());
        EXPECT_EQ(probe->Value(), 7);
        auto other = probe.As<IOtherProbe>();
        ASSERT_TRUE(other);
        EXPECT_EQ(other->Twice(), 14);
        EXPECT_TRUE(probe.As<com::IInterface>());
        EXPECT_FALSE(probe.As<IUnknownToIt>());
    }
    // Several pointers to the one object were released at the end of the block, and it must be
    // destroyed exactly once.
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComPtr, NilDereferenceRaisesAccessViolation) {
    com::ComPtr<IProbe> nil;
    EXPECT_THROW(nil->Value(), rtl::EAccessViolation);
    try {
        nil->Value();
    } catch (const rtl::Exception& e) { // the guards catch it as one of ours
        SUCCEED();
    }
}

TEST(ComPtr, OutParameterIsClearedFirst) {
    g_destroyed = 0;
    com::ComPtr<IProbe> p(new TProbe());
    // The old object is released before the address is handed out; a callee that simply overwrites
    // the pointer would otherwise leak it.
    IProbe** out = p.ClearAndGetAddressOf();
    EXPECT_EQ(*out, nullptr);
    EXPECT_EQ(g_destroyed, 1);
    // Writes through the address that p gave out, so p now holds the new object.
    com::SetOut(out, new TProbe());
    EXPECT_EQ(p->Value(), 7);
}

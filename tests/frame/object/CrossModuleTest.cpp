// A business object made by one plug-in, read, set and copied from other modules through
// the interface alone, and NewErrorInfo inside a plug-in.
#include <gtest/gtest.h>

#include "Host.h"
#include "HostErrorInfo.h"
#include "ObjectFixture.h"
#include "f_BusinessIntf.h"
#include "rtl/DateUtils.h"
#include "testplugin/TestPluginObject.h"

using namespace fixture;

namespace {

std::string Bin(const char* name) {
    return std::string(QOR_BIN_DIR) + name;
}

// Proc cannot be deduced from the arguments, so the caller names the signature, and the cast takes
// it on trust: it must match what the plug-in really exports. A missing symbol throws here, with
// its name, before a null pointer could be called.
template <class Proc> Proc Export(host::TPluginLibrary& lib, const char* name) {
    auto proc = reinterpret_cast<Proc>(lib.Symbol(name));
    if (!proc) throw rtl::Exception(std::string("missing export ") + name);
    return proc;
}

// Reads through the interface alone, so the same helper serves an object from either plug-in. The
// text comes back through the second argument.
WideString Text(IBusinessObject& object, std::u16string_view path) {
    WideString text;
    object.GetPropertyTextByName(WideString(path), text);
    return text;
}

} // namespace

TEST(CrossModule, APluginsObjectIsReadSetAndCopiedFromOtherModules) {
    FrameFinalize();
    host::THost host;
    auto newA =
        Export<TTestPluginNewObjectProc>(host.Load(Bin("libqortestplugin_a.so")), "TestPlugin_NewObject");
    auto newB =
        Export<TTestPluginNewObjectProc>(host.Load(Bin("libqortestplugin_b.so")), "TestPlugin_NewObject");
    {
        // Attach takes over the reference the plug-in's function returns without adding one, which
        // is why the count below is 1. The enclosing block ends before UnloadAll, so a, b and
        // local are released while the plug-ins' code is still loaded.
        auto a = com::ComPtr<IBusinessObject>::Attach(newA());
        auto b = com::ComPtr<IBusinessObject>::Attach(newB());
        ASSERT_TRUE(a && b);
        WideString tag;
        a->GetTag(tag);
        EXPECT_EQ(tag, u"a");
        EXPECT_EQ(a->GetRefCount(), 1);
        ASSERT_EQ(a->GetPropertyCount(), 7);

        // Each row gives the text assigned and the text expected back, which differ where the
        // property normalises its input: 13.5 is rounded to 14 for Count, and ￥1,234.50 loses its
        // sign and grouping to become 1234.50.
        struct Case {
            const char16_t* path;
            int32_t kind;
            const char16_t* in;
            const char16_t* out;
        } cases[] = {
            {u"Name", 1, u"纳税人", u"纳税人"},
            {u"Count", 0, u"13.5", u"14"},
            {u"Paid", 8, u"true", u"1"},
            {u"Day", 4, u"2024年1月5日", u"2024-01-05"},
            {u"Amount", 3, u"￥1,234.50", u"1234.50"},
            {u"Note", 1, u"备注", u"备注"},
            {u"Sub.Name", 1, u"子项", u"子项"},
        };
        // The rows work on one object and their values stay in it; the copies further down rely on
        // them.
        for (auto& c : cases) {
            EXPECT_EQ(a->GetPropertyKindByName(c.path), c.kind) << rtl::U8(c.path);
            a->SetPropertyTextByName(c.path, c.in);
            EXPECT_EQ(Text(*a, c.path), c.out) << rtl::U8(c.path);
        }
        EXPECT_EQ(a->GetPropertyKindByName(u"Sub"), 10);
        // Names are matched without regard to case, also along a dotted path.
        EXPECT_TRUE(a->HasProperty(u"sub.name"));

        // Drops earlier messages so that the comparison below sees only the one from the refused
        // assignment.
        host.Debugger().Clear();
        // A refused text leaves the old value, 14, in place, is logged once, and is kept as the
        // object's last refusal.
        a->SetPropertyTextByName(u"Count", u"abc");
        EXPECT_EQ(Text(*a, u"Count"), u"14");
        EXPECT_EQ(
            host.Debugger().Messages("ErrorW"),
            std::vector<std::string>{"[TPluginItem.SetPropertyTextByName]给[TPluginItem.Count]属性赋值异常，"
                                     "[abc]不是正确的整型数据格式。"});
        // The caller in this module learns of the refusal from the plug-in's object.
        EXPECT_EQ(rtl::U8(LastRefusalOf(a.Get())),
                  "给[TPluginItem.Count]属性赋值异常，[abc]不是正确的整型数据格式。");
        // An accepted assignment clears the last refusal. Using 14 again keeps Count as the copy
        // below expects it.
        a->SetPropertyTextByName(u"Count", u"14");
        EXPECT_EQ(LastRefusalOf(a.Get()), u"");

        // This program's class copies from the plug-in's object, reading the plug-in's table.
        com::ComPtr<TFixtureItem> local(new TFixtureItem());
        local->AssignFrom(a.Get());
        EXPECT_EQ(local->Name, u"纳税人");
        EXPECT_EQ(local->Count, 14);
        EXPECT_TRUE(local->Paid);
        EXPECT_EQ(local->Day, rtl::EncodeDate(2024, 1, 5));
        // The raw value counts ten-thousandths: 12345000 / 10000 = 1234.50.
        EXPECT_EQ(local->Amount, rtl::Currency::FromRaw(12345000));
        EXPECT_EQ(local->Note, "备注");

        // And the other way, and between the two plug-ins.
        local->Count = 99;
        // Count was 14 in both objects, so 99 can only reach the plug-in's object through this
        // copy.
        a->AssignFrom(local.Get());
        EXPECT_EQ(Text(*a, u"Count"), u"99");
        b->AssignFrom(a.Get());
        for (const char16_t* path : {u"Name", u"Count", u"Paid", u"Day", u"Amount", u"Note"})
            EXPECT_EQ(Text(*b, path), Text(*a, path)) << rtl::U8(path);
        EXPECT_EQ(Text(*b, u"Sub.Name"), u"") << "sub-objects are not copied";
    }
    // Must stay after the block above, since releasing a or b runs code inside the plug-ins.
    host.UnloadAll();
    FrameFinalize();
}

TEST(CrossModule, NewErrorInfoAsksTheFactoryAgainUntilItAnswers) {
    host::THost host;
    // A null registration plays the host that lacks the procedure.
    host.Factory().RegisterProcedure("NewErrorInfo", nullptr);
    auto make = Export<TTestPluginNewErrorInfoProc>(host.Load(Bin("libqortestplugin_b.so")),
                                                    "TestPlugin_NewErrorInfo");
    // Starts from a non-null marker, so the null found afterwards proves that the call wrote to
    // it. The marker is never dereferenced.
    IErrorInfo* made = reinterpret_cast<IErrorInfo*>(1);
    make(&made);
    EXPECT_EQ(made, nullptr) << "the host has no such procedure";

    // The plug-in stays loaded and the same export is called again, so a failed lookup must not be
    // remembered as final.
    host.Factory().RegisterProcedure("NewErrorInfo", reinterpret_cast<void*>(&host::NewErrorInfo));
    make(&made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCode(), 0);
    // The raw pointer owns one reference, given back by hand before the plug-in is unloaded.
    made->_Release();
    host.UnloadAll();
}

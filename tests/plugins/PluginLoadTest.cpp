// The real plug-in files, loaded the way the host loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "Host.h"
#include "testplugin/TestPlugin.h"
#include "winapi/Atom.h"
#include "winapi/Process.h"

namespace {

// The name is glued straight onto QOR_BIN_DIR with nothing in between, so the macro has to end
// with a path separator.
std::string Bin(const char* name) {
    return std::string(QOR_BIN_DIR) + name;
}

// The names of the functions a shared library exports.
std::set<std::string> ExportedFunctions(const std::string& path) {
    // A set drops duplicates and the order in which nm prints, so the result can be compared
    // directly with kEntryPoints. If the pipe can't be opened the set stays empty, and the
    // comparison fails instead of passing by accident.
    std::set<std::string> names;
    std::string command = "nm -D --defined-only " + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        // The widths in the scan format are one less than the buffer sizes, which leaves room for
        // the terminating zero. A line such as "0000000000001139 T ShowOrvane" gives three fields
        // and adds ShowOrvane. The capital letters stand for global symbols: T is code, W is weak,
        // D and B are data. An exported variable therefore counts as an extra name too.
        char address[64], type[8], name[512];
        if (sscanf(line, "%63s %7s %511s", address, type, name) == 3 &&
            (type[0] == 'T' || type[0] == 'W' || type[0] == 'D' || type[0] == 'B'))
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

const std::set<std::string> kEntryPoints = {"GetServiceClass_50F165E61988", "ServicesFinal_50F165E61988",
                                            "ServicesInit_50F165E61988", "SetServiceFactory_50F165E61988",
                                            "SetAppHandle_50F165E61988"};

// Host steps and plug-in debug lines land in one recorder, so their order relative to each other
// can be checked. Entries of other kinds are dropped. The result reads like "Debug a init 1".
std::vector<std::string> Sequence(host::TRecordingDebugger& debugger) {
    std::vector<std::string> out;
    for (auto& e : debugger.Entries())
        if (e.kind == "Host" || e.kind == "Debug") out.push_back(e.kind + " " + e.msg);
    return out;
}

} // namespace

TEST(Plugins, ExportExactlyTheEntryPoints) {
    for (const char* name : {"libbrisco.so", "libtelmar.so"})
        EXPECT_EQ(ExportedFunctions(Bin(name)), kEntryPoints) << name;
    // The shared set is const, so the one plug-in with a further export gets a copy that is
    // extended here.
    auto orvane = kEntryPoints;
    orvane.insert("ShowOrvane");
    EXPECT_EQ(ExportedFunctions(Bin("liborvane.so")), orvane);
}

TEST(Plugins, TheThreeLoadTogetherAndStopCleanly) {
    host::THost host;
    for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"})
        host.Load(Bin(name));
    EXPECT_EQ(host.Plugins().size(), 3u);
    // Symbol gives an untyped address. The cast must repeat the exact signature and calling
    // convention of the exported function, because the compiler can't check either.
    auto show = reinterpret_cast<int32_t(STDCALL*)(int32_t, const char*, int32_t)>(
        host.Plugins()[2]->Symbol("ShowOrvane"));
    // This is an assertion and not an expectation because the next line calls through the pointer.
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show(0, "no such module", 0), -1);
    host.UnloadAll();
    EXPECT_TRUE(host.Plugins().empty());
}

TEST(Plugins, TheUserInterfacePluginHoldsTheClassLibrarysProcessAtomWhileLoaded) {
    char text[32];
    std::snprintf(text, sizeof text, "QorVcl%08X", static_cast<unsigned>(winapi::GetCurrentProcessId()));
    const std::u16string name(text, text + std::char_traits<char>::length(text));
    ASSERT_EQ(winapi::GlobalFindAtomW(name.c_str()), 0);
    host::THost host;
    host.Load(Bin("liborvane.so"));
    EXPECT_NE(winapi::GlobalFindAtomW(name.c_str()), 0) << "made at the unit's start";
    host.UnloadAll();
    EXPECT_EQ(winapi::GlobalFindAtomW(name.c_str()), 0) << "deleted at the unit's end";
}

TEST(Plugins, StartUpAndStopSequence) {
    host::THost host;
    host.Load(Bin("libqortestplugin_a.so"));
    WideString msg;
    // The reference points at a library that the host owns, so it may be used only until
    // UnloadAll.
    auto& plugin = *host.Plugins()[0];
    EXPECT_NE(plugin.GetServiceClass(com::GUIDToWideString(kTestServiceA), msg), 0);

    com::ComPtr<com::IInterface> made;
    // The factory is asked by the text form of the GUID and by the interface id. The static cast
    // below relies on that id being the one of ITestService.
    ASSERT_TRUE(host.Factory().CreateSingleton(com::GUIDToWideString(kTestServiceA), kTestServiceA, &made));
    EXPECT_EQ(static_cast<ITestService*>(made.Get())->Tag(), 'a') << "made through the plug-in's class";
    // The object's code lives in the plug-in. The last reference must go before UnloadAll, or the
    // release at the end of the scope would call into an unloaded library.
    made = nullptr;

    host.UnloadAll();
    // The whole list is compared, so a missing, extra or moved line fails. The class is registered
    // while the library loads, hence before the "Load" line. The start steps run 1, 2, 3 and the
    // stop steps run backwards, 2 then 1.
    EXPECT_EQ(Sequence(host.Debugger()), (std::vector<std::string>{
                                             "Host RegisterClass",
                                             "Host Load libqortestplugin_a.so",
                                             "Host SetAppHandle libqortestplugin_a.so",
                                             "Host ServicesInit libqortestplugin_a.so",
                                             "Debug a init 1",
                                             "Debug a init 2",
                                             "Debug a init 3",
                                             "Host ServicesFinal libqortestplugin_a.so",
                                             "Debug a final 2",
                                             "Debug a final 1",
                                             "Host Unload libqortestplugin_a.so",
                                         }));
}

TEST(Plugins, TwoPluginsKeepSeparateRegistriesAndState) {
    host::THost host;
    auto& a = host.Load(Bin("libqortestplugin_a.so"));
    auto& b = host.Load(Bin("libqortestplugin_b.so"));
    WideString msg;
    const WideString nameA = com::GUIDToWideString(kTestServiceA),
                     nameB = com::GUIDToWideString(kTestServiceB);
    // Both plug-ins are loaded at this point, so a registry shared between them would show up as a
    // hit for the other one's service. A miss returns 0 and fills msg with the requested name
    // followed by the fixed text.
    EXPECT_NE(a.GetServiceClass(nameA, msg), 0);
    EXPECT_EQ(a.GetServiceClass(nameB, msg), 0);
    EXPECT_EQ(msg, nameB + u"服务不存在或尚未注册！");
    EXPECT_NE(b.GetServiceClass(nameB, msg), 0);
    EXPECT_EQ(b.GetServiceClass(nameA, msg), 0);
    EXPECT_EQ(host.Factory().Lists().CreatedLists().size(), 2u);

    // Both libraries export these functions under the same names, so the lookup has to go through
    // the library object passed in. The returned text is copied into a std::string at once.
    auto path = [](host::TPluginLibrary& lib) {
        return std::string(reinterpret_cast<TTestPluginTextProc>(lib.Symbol("TestPlugin_PluginPath"))());
    };
    auto folder = [](host::TPluginLibrary& lib) {
        return std::string(reinterpret_cast<TTestPluginTextProc>(lib.Symbol("TestPlugin_PluginFolder"))());
    };
    EXPECT_EQ(path(a), Bin("libqortestplugin_a.so"));
    EXPECT_EQ(path(b), Bin("libqortestplugin_b.so"));
    EXPECT_EQ(folder(a), QOR_BIN_DIR);

    auto appHandle = [](host::TPluginLibrary& lib) {
        return reinterpret_cast<TTestPluginHandleProc>(lib.Symbol("TestPlugin_ApplicationHandle"))();
    };
    a.SetAppHandle(0x777);
    EXPECT_EQ(appHandle(a), 0x777);
    EXPECT_EQ(appHandle(b), host.ApplicationHandle()) << "each module has its own application window";

    // Both start lists ran once, in their own order; stop runs the last loaded first.
    host.UnloadAll();
    auto seq = Sequence(host.Debugger());
    // The position of a message in the log. One that isn't there yields the size of the list,
    // which lies past every real index.
    auto at = [&](const std::string& s) { return std::find(seq.begin(), seq.end(), s) - seq.begin(); };
    EXPECT_LT(at("Debug b final 1"), at("Debug a final 2"));
    EXPECT_EQ(std::count(seq.begin(), seq.end(), "Debug a init 1"), 1);
}

TEST(Plugins, NoFactoryClassMeansNoRegistration) {
    // With false the host starts without its factory class. The library still loads, but the
    // lookup below returns 0 with a message, and no class list is created.
    host::THost host(false);
    auto& a = host.Load(Bin("libqortestplugin_a.so"));
    WideString msg;
    EXPECT_EQ(a.GetServiceClass(com::GUIDToWideString(kTestServiceA), msg), 0);
    EXPECT_FALSE(msg.empty());
    EXPECT_TRUE(host.Factory().Lists().CreatedLists().empty());
    EXPECT_TRUE(host.Debugger().Messages("Debug").empty()) << "no factory, no log";
}

TEST(Plugins, MissingFileIsAClearError) {
    host::THost host;
    EXPECT_THROW(host.Load(Bin("libnothere.so")), rtl::Exception);
}

TEST(Plugins, EachServicePluginRegistersOnlyItsOwnManager) {
    // The identifiers of the two managers, as the host asks for them.
    const WideString scjy = u"{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}";
    const WideString g3 = u"{AC8AA490-78C3-457F-AE75-09C647DC0062}";
    host::THost host;
    auto& brisco = host.Load(Bin("libbrisco.so"));
    auto& telmar = host.Load(Bin("libtelmar.so"));
    WideString msg;
    // The pairs are asked crosswise while both libraries are loaded: each finds its own manager
    // and answers 0 for the other's.
    EXPECT_NE(telmar.GetServiceClass(g3, msg), 0);
    EXPECT_EQ(telmar.GetServiceClass(scjy, msg), 0);
    EXPECT_EQ(msg, scjy + u"服务不存在或尚未注册！");
    EXPECT_NE(brisco.GetServiceClass(scjy, msg), 0);
    EXPECT_EQ(brisco.GetServiceClass(g3, msg), 0);
    host.UnloadAll();
}

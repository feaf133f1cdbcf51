// Unloading with services that live in the plug-ins: one plug-in caches a service that is an
// object of the other's code. Everything that points into a plug-in must be let go while the
// plug-ins are still loaded, or the factory would write into, and call, unmapped memory.
#include <gtest/gtest.h>

#include <vector>

#include "Host.h"
#include "testplugin/TestPlugin.h"

namespace {

std::string Bin(const char* name) {
    return std::string(QOR_BIN_DIR) + name;
}

} // namespace

TEST(UnloadOrder, PluginsStopThenTheFactoryLetsGoThenTheLibrariesUnload) {
    host::THost host;
    host.Load(Bin("libqortestplugin_a.so"));
    auto& b = host.Load(Bin("libqortestplugin_b.so"));
    auto tagOfOther = reinterpret_cast<TTestPluginTagProc>(b.Symbol("TestPlugin_OtherServiceTag"));
    auto cacheOfOther = reinterpret_cast<TTestPluginCacheProc>(b.Symbol("TestPlugin_OtherServiceCache"));
    ASSERT_NE(tagOfOther, nullptr);

    EXPECT_EQ(tagOfOther(), 'a') << "b reaches a's service through the factory";
    void** cache = cacheOfOther();
    EXPECT_NE(*cache, nullptr);
    EXPECT_TRUE(host.Factory().HasInterfaceRef(cache)) << "b's cache was announced";
    host.Factory().ResetCallCounts();
    EXPECT_EQ(tagOfOther(), 'a');
    EXPECT_EQ(host.Factory().CallCount("FindSingleton"), 0) << "served from b's cache";

    host.Debugger().Clear();
    host.UnloadAll();
    EXPECT_EQ(host.Debugger().Messages("Host"), (std::vector<std::string>{
                                                    "ServicesFinal libqortestplugin_b.so",
                                                    "ServicesFinal libqortestplugin_a.so",
                                                    "ReleaseServices",
                                                    "Unload libqortestplugin_b.so",
                                                    "Unload libqortestplugin_a.so",
                                                }));
    EXPECT_FALSE(host.Factory().HoldsServices()) << "nothing left that points into an unloaded plug-in";
    // b's cache is gone with b: asking again must not write there.
    host.Factory().ReleaseServices();
}

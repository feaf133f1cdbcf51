// qorhost: starts the host, loads the three plug-ins from its own folder, runs their
// start-up, prints what each registered, and stops them.
#include <cstdio>
#include <exception>

#include "Host.h"

namespace {

void PrintRegistrations(host::TListService& lists, size_t from, const std::string& plugin) {
    const auto& created = lists.CreatedLists();
    int count = 0;
    for (size_t i = from; i < created.size(); ++i) {
        for (int32_t k = 0; k < created[i]->GetCount(); ++k) {
            WideString name;
            created[i]->GetName(k, name);
            std::printf("  %s registered %s\n", plugin.c_str(), rtl::U8(name).c_str());
            ++count;
        }
    }
    if (count == 0) std::printf("  %s registered no service class\n", plugin.c_str());
}

} // namespace

int main() {
    try {
        host::THost host;
        std::string folder = host::THost::ExecutableFolder();
        for (const char* name : {"libbrisco.so", "libtelmar.so", "liborvane.so"}) {
            size_t before = host.Factory().Lists().CreatedLists().size();
            auto& plugin = host.Load(folder + name);
            std::printf("loaded %s\n", plugin.Name().c_str());
            PrintRegistrations(host.Factory().Lists(), before, plugin.Name());
        }
        host.UnloadAll();
        std::printf("stopped all plug-ins\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qorhost: %s\n", e.what());
        return 1;
    }
}

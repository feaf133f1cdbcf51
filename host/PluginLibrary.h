// One loaded plug-in: its file, its handle and the entry points the host calls.
#pragma once

#include <memory>
#include <string>

#include "f_BusinessIntf_Exports.h"

namespace host {

class TPluginLibrary {
public:
    // dlopen with RTLD_LOCAL, so each plug-in keeps its own module state. Raises
    // rtl::Exception when the file cannot be loaded or lacks an entry point.
    static std::unique_ptr<TPluginLibrary> Load(const std::string& path);
    ~TPluginLibrary();

    const std::string& Path() const { return path_; }
    std::string Name() const;
    // Any symbol of the plug-in by name (the view export of Orvane), or nullptr.
    void* Symbol(const char* name) const;

    TGetServiceClassProc GetServiceClass = nullptr;
    TServicesFinalProc ServicesFinal = nullptr;
    TServicesInitProc ServicesInit = nullptr;
    TSetServiceFactoryProc SetServiceFactory = nullptr;
    TSetAppHandleProc SetAppHandle = nullptr;

private:
    TPluginLibrary(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

    std::string path_;
    void* handle_;
};

} // namespace host

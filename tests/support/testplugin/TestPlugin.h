// What the test plug-ins register and export, shared with the tests that load them.
#pragma once

#include "com/Interface.h"

struct ITestService : com::IInterface {
    virtual int32_t STDCALL Tag() = 0; // 3: 'a' or 'b'
protected:
    ~ITestService() = default;
};

inline constexpr com::TGUID kTestServiceA = com::MakeGuid("{11111111-2222-3333-4444-555555555555}");
inline constexpr com::TGUID kTestServiceB = com::MakeGuid("{66666666-7777-8888-9999-AAAAAAAAAAAA}");

using TTestPluginHandleProc = intptr_t (*)();
using TTestPluginTextProc = const char* (*)();
using TTestPluginTagProc = int32_t (*)();
using TTestPluginCacheProc = void** (*)();

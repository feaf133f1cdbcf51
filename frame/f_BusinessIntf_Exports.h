// The entry points that the host finds by name in every plug-in, and the frame's own
// unit start-up and shut-down, which each plug-in runs in a fixed order.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

#define QOR_EXPORT extern "C" __attribute__((visibility("default")))

// The class reference registered under Name, or 0 with the reason in Msg. The result is
// pointer-sized: a 32-bit integer would cut a class reference on a 64-bit system.
QOR_EXPORT intptr_t STDCALL GetServiceClass_50F165E61988(const rtl::WideString& name, rtl::WideString& msg);
QOR_EXPORT void STDCALL ServicesFinal_50F165E61988();
QOR_EXPORT void STDCALL ServicesInit_50F165E61988(const rtl::WideString& params);
QOR_EXPORT void STDCALL SetServiceFactory_50F165E61988(intptr_t factory);
QOR_EXPORT void STDCALL SetAppHandle_50F165E61988(intptr_t handle);

// Signatures of the exports, for the host that looks them up.
using TGetServiceClassProc = intptr_t(STDCALL*)(const rtl::WideString&, rtl::WideString&);
using TServicesFinalProc = void(STDCALL*)();
using TServicesInitProc = void(STDCALL*)(const rtl::WideString&);
using TSetServiceFactoryProc = void(STDCALL*)(intptr_t);
using TSetAppHandleProc = void(STDCALL*)(intptr_t);

void FrameInitialize();
void FrameFinalize();

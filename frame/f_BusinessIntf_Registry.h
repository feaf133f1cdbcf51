// The service-class registry and the start and stop procedure lists of this plug-in.
#pragma once

#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Class.h"
#include "f_ListIntf.h"

using TServiceProc = void (*)();

void GetServiceClassList(com::ComPtr<INamedClassList>& list);
void RegisterServiceClassName(const WideString& name, TClass cls);
void RegisterServiceClass(const com::TGUID& iid, TClass cls);
void UnregisterServiceClassName(const WideString& name);
void UnregisterServiceClass(const com::TGUID& iid);

void AddServiceInitProc(TServiceProc proc);
void AddServiceFinalProc(TServiceProc proc);
void RunServiceInitProcs();
void RunServiceFinalProcs();

// The value after the first "Key=" in Params up to the next ";" (case-sensitive).
void GetParamValue(std::string_view params, std::string_view key, std::string& value);

// Set by ServicesInit from the "SERVICEDLL" value; the folder keeps its trailing separator.
const std::string& PluginPath();
const std::string& PluginFolder();
void SetPluginPath(const std::string& path);

// Unit shut-down of the registry state: releases the registry, frees the lists and
// clears the path and folder.
void FinalizeServiceRegistry();

// What the test plug-ins export around business objects, shared with the tests that load them.
#pragma once

#include "f_BusinessIntf_Object.h"
#include "f_CommonIntf.h"

// A new business object of the plug-in's own class, with one reference for the caller. Its
// properties: Name, Count, Paid, Day (TDate), Amount (Currency), Note (narrow string) and
// Sub, an object property holding a business object with a Name. Its tag is the plug-in's.
using TTestPluginNewObjectProc = IBusinessObject* (*)();
// NewErrorInfo run inside the plug-in.
using TTestPluginNewErrorInfoProc = void (*)(IErrorInfo** errorInfo);

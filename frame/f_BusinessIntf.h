// The frame's chief unit: exports, service-class registry, start and stop lists and the
// logging convention.
#pragma once

#include "f_BusinessIntf_Class.h"
#include "f_BusinessIntf_Exports.h"
#include "f_BusinessIntf_Guard.h"
#include "f_BusinessIntf_Log.h"
#include "f_BusinessIntf_Object.h"
#include "f_BusinessIntf_Registry.h"
#include "f_BusinessIntf_Text.h"

// Symbols of the process-wide winapi library are visible to every module.
#pragma once

#define QOR_WINAPI __attribute__((visibility("default")))

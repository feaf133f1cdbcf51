/*
 * Registers a VclEnvironment with GoogleTest during static initialization; GoogleTest then owns
 * it.
 */
#include "VclEnvironment.h"

namespace {
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VclEnvironment);
}

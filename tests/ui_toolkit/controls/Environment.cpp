/*
 * Starts the vcl application before the first test and shuts it down after the last, through a
 * global gtest environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/Forms.h"

namespace {
class VclEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The 0 keeps a platform that is already set. Qt reads the variable when its application
        // object is created, so this has to come before InitializeApplication.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        vcl::InitializeApplication();
    }
    void TearDown() override { vcl::FinalizeApplication(); }
};
// Registration happens while static objects are set up; gtest takes ownership of the environment
// and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VclEnvironment);
} // namespace

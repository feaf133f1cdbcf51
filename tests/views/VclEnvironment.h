// The class library's module set-up around every test of the program (offscreen Qt).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/Forms.h"

class VclEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        vcl::InitializeApplication();
    }
    void TearDown() override { vcl::FinalizeApplication(); }
};

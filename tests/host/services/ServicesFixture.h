// A fresh host with every service installed, and the frame linked into this program put
// back to its unloaded state around each test (its getters cache what they fetched).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "HostServices.h"
#include "f_BusinessIntf.h"

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { FrameFinalize(); }
    void TearDown() override {
        FrameFinalize();
        services_.reset();
        host_.reset();
    }
    host::THostServices& Install(host::THostServiceOptions options = {}) {
        host_ = std::make_unique<host::THost>();
        services_ = std::make_unique<host::THostServices>(host::THostServices::Install(*host_, options));
        return *services_;
    }
    host::THost& Host() { return *host_; }

    std::unique_ptr<host::THost> host_;
    std::unique_ptr<host::THostServices> services_;
};

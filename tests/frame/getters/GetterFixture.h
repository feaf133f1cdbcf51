// A fresh host for each test, and the frame's module state (factory lookup, getter caches)
// put back to its unloaded state around it, since the frame linked into this program keeps
// module-global state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Host.h"
#include "f_BusinessIntf.h"

class GetterTest : public ::testing::Test {
protected:
    void SetUp() override { FrameFinalize(); }
    void TearDown() override {
        FrameFinalize();
        host_.reset();
    }
    host::THost& StartHost(bool withFactoryClass = true) {
        host_ = std::make_unique<host::THost>(withFactoryClass);
        return *host_;
    }
    host::TServiceFactory& Factory() { return host_->Factory(); }
    int Calls(const char* operation) const { return host_->Factory().CallCount(operation); }

    // Counters of fake services, which live as long as the host that owns them.
    int made = 0;
    int destroyed = 0;
    std::unique_ptr<host::THost> host_;
};

// A fresh host for each test and a frame put back to its unloaded state afterwards,
// since the frame linked into this program keeps module-global state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Host.h"
#include "f_BusinessIntf.h"
#include "f_ServiceIntf.h"

class FrameTest : public ::testing::Test {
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
    host::TRecordingDebugger& Debugger() { return host_->Debugger(); }

    std::unique_ptr<host::THost> host_;
};

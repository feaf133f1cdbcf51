// The frame's host fixture with a host window to embed views in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameHostFixture.h"
#include "HostViewWindow.h"
#include "vcl/Forms.h"

class ViewTest : public FrameHostTest {
protected:
    void SetUp() override {
        FrameHostTest::SetUp();
        window_ = vcl::NewForm<host::THostViewWindow>(vcl::Application);
        window_->SetBounds(50, 40, 400, 300);
        window_->Show();
    }
    // The views go before the window they may sit in.
    void TearDown() override {
        vcl::Application->OnException = nullptr;
        FreeForms();
        window_->Free();
        FrameHostTest::TearDown();
    }
    const std::vector<std::string>& Log() { return shareData_->LogLines(); }

    host::THostViewWindow* window_ = nullptr;
};

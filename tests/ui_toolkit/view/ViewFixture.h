// A fresh host with a recording shared-data service for each test, a frame put back to its
// unloaded state around it, and a host window to embed views in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "HostShareData.h"
#include "HostViewWindow.h"
#include "f_BusinessIntf.h"
#include "vcl/Forms.h"

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        shareData_ = new host::THostShareData();
        host_->GlobalAccess().BaseFuncs().SetShareData(shareData_.Get());
        window_ = vcl::NewForm<host::THostViewWindow>(vcl::Application);
        window_->SetBounds(50, 40, 400, 300);
        window_->Show();
    }
    void TearDown() override {
        vcl::Application->OnException = nullptr;
        for (vcl::TObject* f : forms_)
            f->Free();
        window_->Free();
        vcl::Application->ProcessMessages();
        FrameFinalize();
        shareData_ = nullptr;
        host_.reset();
    }
    template <class T> T* MakeView() {
        T* view = vcl::NewForm<T>(vcl::Application);
        forms_.push_back(view);
        return view;
    }
    void Forget(vcl::TObject* form) { std::erase(forms_, form); }
    host::THostShareData& Share() { return *shareData_.Get(); }
    const std::vector<std::string>& Log() { return shareData_->LogLines(); }

    std::unique_ptr<host::THost> host_;
    com::ComPtr<host::THostShareData> shareData_;
    host::THostViewWindow* window_ = nullptr;
    std::vector<vcl::TObject*> forms_;
};

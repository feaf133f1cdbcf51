// A fresh host with a recording shared-data service for each test, the frame put back to
// its unloaded state around it, and the forms a test makes freed after it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Host.h"
#include "HostShareData.h"
#include "f_BusinessIntf.h"
#include "vcl/Forms.h"

class FrameHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        shareData_ = new host::THostShareData();
        host_->GlobalAccess().BaseFuncs().SetShareData(shareData_.Get());
    }
    void TearDown() override {
        vcl::Application->OnException = nullptr;
        FreeForms();
        vcl::Application->ProcessMessages();
        FrameFinalize();
        shareData_ = nullptr;
        host_.reset();
    }
    // Frees what Make made, in the order it was made.
    void FreeForms() {
        for (vcl::TObject* f : forms_)
            f->Free();
        forms_.clear();
    }
    template <class T> T* Make() {
        T* form = vcl::NewForm<T>(vcl::Application);
        forms_.push_back(form);
        return form;
    }
    void Forget(vcl::TObject* form) { std::erase(forms_, form); }
    host::THostShareData& Share() { return *shareData_.Get(); }

    std::unique_ptr<host::THost> host_;
    com::ComPtr<host::THostShareData> shareData_;
    std::vector<vcl::TObject*> forms_;
};

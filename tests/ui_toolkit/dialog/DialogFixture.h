// A fresh host with a recording shared-data service for each test, the frame put back to
// its unloaded state around it, a recorder of the window system, solid test pictures and
// screenshots saved under $QOR_TEST_OUTPUT for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "HostShareData.h"
#include "f_BusinessIntf.h"
#include "vcl/Forms.h"
#include "winapi/WindowSystem.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameFinalize();
        host_ = std::make_unique<host::THost>();
        shareData_ = new host::THostShareData();
        host_->GlobalAccess().BaseFuncs().SetShareData(shareData_.Get());
        winapi::SetWindowSystemRecorder([this](const winapi::WindowSystemEvent& e) { events_.push_back(e); });
    }
    void TearDown() override {
        winapi::SetWindowSystemRecorder(nullptr);
        vcl::Application->OnException = nullptr;
        for (vcl::TObject* f : forms_)
            f->Free();
        vcl::Application->ProcessMessages();
        FrameFinalize();
        shareData_ = nullptr;
        host_.reset();
    }
    template <class T> T* Make() {
        T* form = vcl::NewForm<T>(vcl::Application);
        forms_.push_back(form);
        return form;
    }
    void Forget(vcl::TObject* form) { std::erase(forms_, form); }
    host::THostShareData& Share() { return *shareData_.Get(); }
    std::vector<winapi::WindowSystemEvent> EventsOf(winapi::WindowSystemEvent::Kind kind,
                                                    winapi::HWND hwnd = 0) const {
        std::vector<winapi::WindowSystemEvent> out;
        for (const auto& e : events_)
            if (e.kind == kind && (hwnd == 0 || e.hwnd == hwnd)) out.push_back(e);
        return out;
    }

    std::unique_ptr<host::THost> host_;
    com::ComPtr<host::THostShareData> shareData_;
    std::vector<vcl::TObject*> forms_;
    std::vector<winapi::WindowSystemEvent> events_;
};

// A picture of one colour (alpha in the colour), w x h.
inline void FillPng(vcl::TPNGObject* png, QColor color, int w = 20, int h = 20) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    png->SetImage(image, 6);
}

inline QImage Grab(vcl::TWinControl* control) {
    vcl::Application->ProcessMessages();
    return control->Widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves the picture as <name>.png under $QOR_TEST_OUTPUT (else the build tree's test-output
// folder); a picture meant to be saved that cannot be is a failure.
inline void SaveShot(const QImage& image, const std::string& name) {
    const char* dir = std::getenv("QOR_TEST_OUTPUT");
    if (!dir || !*dir) dir = QOR_DEFAULT_TEST_OUTPUT;
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

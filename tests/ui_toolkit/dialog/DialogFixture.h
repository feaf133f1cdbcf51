// The frame's host fixture with a recorder of the window system, solid test pictures and
// screenshots saved under $QOR_TEST_OUTPUT for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrameHostFixture.h"
#include "vcl/Forms.h"
#include "winapi/WindowSystem.h"

class DialogTest : public FrameHostTest {
protected:
    void SetUp() override {
        FrameHostTest::SetUp();
        winapi::SetWindowSystemRecorder([this](const winapi::WindowSystemEvent& e) { events_.push_back(e); });
    }
    void TearDown() override {
        winapi::SetWindowSystemRecorder(nullptr);
        FrameHostTest::TearDown();
    }
    std::vector<winapi::WindowSystemEvent> EventsOf(winapi::WindowSystemEvent::Kind kind,
                                                    winapi::HWND hwnd = 0) const {
        std::vector<winapi::WindowSystemEvent> out;
        for (const auto& e : events_)
            if (e.kind == kind && (hwnd == 0 || e.hwnd == hwnd)) out.push_back(e);
        return out;
    }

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

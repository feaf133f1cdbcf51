// A shown form to put controls on, with helpers to type, pump and look at pixels, and a
// place for the screenshots a person looks at.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "rtl/WideString.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = vcl::NewForm<vcl::TForm>(vcl::Application);
        form->SetBounds(100, 100, 600, 400);
        form->SetColor(vcl::clWhite);
        form->Show();
        Pump();
    }
    void TearDown() override {
        form->Free();
        vcl::Application->ProcessMessages();
    }
    static void Pump() {
        for (int i = 0; i < 3; ++i)
            vcl::Application->ProcessMessages();
    }
    // Pumps until done() holds or a minute passes (a guard against a hang, not a timing: a
    // loaded machine may take its time).
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            vcl::Application->ProcessMessages();
            if (done()) return true;
            winapi::WaitMessage(5);
        }
        return done();
    }
    static void Type(vcl::TWinControl* c, const std::u16string& text) {
        for (char16_t ch : text)
            winapi::SendMessageW(c->Handle(), winapi::WM_CHAR, ch, 1);
    }
    static vcl::TColor PixelOf(vcl::TWinControl* c, int x, int y) {
        c->PaintNow();
        return vcl::FromQColor(QColor(c->Surface()->pixel(x, y)));
    }
    static winapi::RECT WindowRect(winapi::HWND h) {
        winapi::RECT r;
        winapi::GetWindowRect(h, &r);
        return r;
    }
    static std::filesystem::path OutputFolder() {
        const char* dir = std::getenv("QOR_TEST_OUTPUT");
        std::filesystem::path p = dir ? dir : "test-output";
        std::filesystem::create_directories(p);
        return p;
    }
    static void SaveShot(const QImage& img, const std::string& name) {
        ASSERT_FALSE(img.isNull());
        const auto file = OutputFolder() / (name + ".png");
        ASSERT_TRUE(img.save(QString::fromStdString(file.string()))) << file;
    }
    template <class T> T* Add(int x, int y) {
        T* c = new T(form);
        c->SetParent(form);
        c->SetLeft(x);
        c->SetTop(y);
        return c;
    }
    vcl::TForm* form = nullptr;
};

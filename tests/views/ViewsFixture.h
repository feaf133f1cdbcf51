// A payment view on a fresh host: an in-memory database, the simulated bureau, the real
// Brisco plug-in behind the host factory, the recording UI service, and a host window the
// view is embedded in. The view code is linked in; it reaches Brisco only through the host.
#pragma once

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HostShareData.h"
#include "HostViewWindow.h"
#include "ScjyFixture.h"
#include "f_FrmPayViewBase.h"
#include "f_VstGridView.h"
#include "vcl/Forms.h"
#include "winapi/Window.h"

namespace host {
// Boxes read as text in a failure.
inline void PrintTo(const THostUIService::TCall& call, std::ostream* os) {
    *os << call.kind << "[" << call.caption << "]: " << call.text;
}
} // namespace host

class ViewsTest : public ScjyTest {
protected:
    void SetUp() override {
        host::THostServiceOptions options;
        options.idSeed = 0x51E;
        Start(options);
        Services().Funcs().SetShareData(new host::THostShareData());
        window_ = vcl::NewForm<host::THostViewWindow>(vcl::Application);
        window_->SetBounds(0, 0, 1300, 600);
        window_->Show();
    }
    void TearDown() override {
        if (view_) view_->Free();
        window_->Free();
        vcl::Application->ProcessMessages();
        Stop();
    }

    host::THostUIService& UI() { return Host().GlobalAccess().UIService(); }
    std::vector<host::THostUIService::TCall> Boxes() { return UI().Calls(); }

    // Makes the view, embeds it and waits for its first load to show the rows.
    template <class T> T* Open() {
        T* view = vcl::NewForm<T>(vcl::Application);
        view_ = view;
        window_->Embed(view->Handle());
        WaitForLoad();
        return view;
    }
    // Pumps until the load timer has run (it switches itself off).
    void WaitForLoad() {
        Until([&] { return !view_->tmrLoadData->Enabled(); });
        vcl::Application->ProcessMessages();
    }
    // The bound only guards against a hang: a loaded machine may take its time.
    bool Until(const std::function<bool()>& done, int ms = 60000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            vcl::Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TVirtualStringTree* Tree() { return view_->viewer->vstMain(); }
    uint32_t RowCount() { return Tree()->RootNodeCount(); }
    std::string Cell(uint32_t row, int32_t column) {
        PVirtualNode node = Tree()->GetFirst();
        for (uint32_t i = 0; i < row && node; ++i)
            node = Tree()->GetNext(node);
        return node ? rtl::U8(Tree()->GetText(node, column)) : "<no row>";
    }
    std::vector<std::string> Column(int32_t column) {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < RowCount(); ++i)
            texts.push_back(Cell(i, column));
        return texts;
    }
    // Ticks the rows whose name column (1) reads as given.
    void Tick(const std::vector<std::string>& names) {
        for (PVirtualNode node = Tree()->GetFirst(); node; node = Tree()->GetNext(node))
            for (const auto& name : names)
                if (rtl::U8(Tree()->GetText(node, 1)) == name)
                    Tree()->SetCheckState(node, vtree::csCheckedNormal);
        vcl::Application->ProcessMessages();
    }

    // A seed declaration of the bureau in the payment table.
    void Declaration(const std::string& nsrid, const std::string& sbxh, int jkzt = 0, int jklx = 0,
                     const std::string& skssqq = "2024-01-01", const std::string& skssqz = "2024-12-31") {
        PayRow row;
        row.nsrid = nsrid;
        row.sbxh = sbxh;
        row.jkzt = jkzt;
        row.jklx = jklx;
        row.skssqq = skssqq;
        row.skssqz = skssqz;
        InsertPayRow(row);
    }

    // Once a modal form of class T runs, `answer` gets it (a test's click on the dialog).
    template <class T> void AnswerModal(std::function<void(T*)> answer) {
        auto* timer = new QTimer();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            for (vcl::TCustomForm* form : vcl::Screen->Forms()) {
                auto* dialog = dynamic_cast<T*>(form);
                if (!dialog || !dialog->Modal()) continue;
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
        });
        timer->start();
    }
    // Pictures of the views with data.
    // A picture of the host window with the view, for a person to look at; fails the test
    // when it cannot be written.
    void SavePicture(const std::string& name) { SavePicture(name, window_); }
    void SavePicture(const std::string& name, vcl::TWinControl* control) {
        std::filesystem::path folder = std::filesystem::path(TestOutputFolder()) / "screenshots";
        std::filesystem::create_directories(folder);
        auto* widget = static_cast<QWidget*>(winapi::GetNativeHandle(control->Handle()));
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->grab().toImage().save(QString::fromStdString((folder / (name + ".png")).string()),
                                                  "PNG"));
    }

    host::THostViewWindow* window_ = nullptr;
    TfrmPayViewBase* view_ = nullptr;
};

// The seed's investors as the messages name them.
inline constexpr char kZhang[] = "张三[居民身份证:370102198001011234]";
inline constexpr char kLi[] = "李四[居民身份证:370103198505052345]";

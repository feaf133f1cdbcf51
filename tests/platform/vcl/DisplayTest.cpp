// What the display makes of a window's table entry: the caption as the window's title, the
// owner as its transient parent, a window that lets input through as one Qt sends no
// input to, Qt's Chinese translations, and the file dialogs' Chinese labels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include "vcl/Dialogs.h"
#include "vcl/Display.h"
#include "vcl/Forms.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

QWidget* WidgetOf(TWinControl* control) {
    // The cast is unchecked: it holds only while the native handle behind a control's window is a
    // QWidget.
    return static_cast<QWidget*>(winapi::GetNativeHandle(control->Handle()));
}

// A top-level window that lets the mouse through to the windows below it, as a shadow does.
class TSeeThrough : public TCustomControl {
public:
    explicit TSeeThrough(TComponent* owner) : TCustomControl(owner) {}

protected:
    void CreateParams(TCreateParams& p) override {
        TCustomControl::CreateParams(p);
        // Assigned after the base call and not combined with it, so no style bit or parent chosen
        // by the base class survives. With the parent at 0 the window is a top-level one.
        p.Style = winapi::WS_POPUP;
        p.WndParent = 0;
    }
    void WndProc(TMessage& m) override {
        // The answer is given without asking the base class, which could put another hit code in
        // its place. All other messages take the normal path.
        if (m.Msg == winapi::WM_NCHITTEST) {
            m.Result = winapi::HTTRANSPARENT;
            return;
        }
        TCustomControl::WndProc(m);
    }
};

TEST(DisplayTest, TheCaptionIsTheWindowsTitleBeforeAndAfterTheWindowExists) {
    auto* form = NewForm<TForm>(Application);
    form->SetCaption("提示信息");
    form->HandleNeeded();
    EXPECT_EQ(WidgetOf(form)->windowTitle().toStdString(), "提示信息");
    form->SetCaption("缴款记录导出");
    EXPECT_EQ(WidgetOf(form)->windowTitle().toStdString(), "缴款记录导出");
    form->Free();
}

TEST(DisplayTest, TheOwnerIsTheTransientParentAlsoWhenItComesAfterTheShow) {
    auto* owner = NewForm<TForm>(Application);
    owner->Show();
    auto* before = NewForm<TForm>(Application);
    // The owner is set before the first show, when the widget may not have a QWindow yet, so the
    // link has to be kept until the show makes one. The assertion below guards the calls made
    // through windowHandle().
    winapi::SetWindowLongPtrW(before->Handle(), winapi::GWL_HWNDPARENT, owner->Handle());
    before->Show();
    ASSERT_NE(WidgetOf(before)->windowHandle(), nullptr);
    EXPECT_EQ(WidgetOf(before)->windowHandle()->transientParent(), WidgetOf(owner)->windowHandle());

    auto* after = NewForm<TForm>(Application);
    after->Show();
    // Here the QWindow exists already, so changing the owner has to reach it at once; no later
    // show would carry it over.
    winapi::SetWindowLongPtrW(after->Handle(), winapi::GWL_HWNDPARENT, owner->Handle());
    EXPECT_EQ(WidgetOf(after)->windowHandle()->transientParent(), WidgetOf(owner)->windowHandle());
    // The owner goes last, so neither of the other two forms is left naming a window that is gone.
    for (TForm* f : {after, before, owner})
        f->Free();
}

TEST(DisplayTest, AWindowThatLetsInputThroughTakesNoneFromTheDisplay) {
    // It lives on the stack and has no owner, so the end of the test destroys it and nothing may
    // call Free on it.
    TSeeThrough seeThrough(nullptr);
    seeThrough.SetBounds(10, 10, 50, 50);
    auto* form = NewForm<TForm>(Application);
    // The list type is spelled out because the two pointers have different types and a plain
    // braced list would not deduce one.
    for (TWinControl* c : std::initializer_list<TWinControl*>{&seeThrough, form})
        winapi::ShowWindow(c->Handle(), winapi::SW_SHOWNA);
    EXPECT_TRUE(WidgetOf(&seeThrough)->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The ordinary form is the counter-check: setting the flag on every window would pass the line
    // above and fail here.
    EXPECT_FALSE(WidgetOf(form)->windowFlags().testFlag(Qt::WindowTransparentForInput));
    form->Free();
}

TEST(DisplayTest, QtsOwnDialogsSpeakChinese) {
    // An assertion, because without the translations the checks below would only fail again for
    // the same cause.
    ASSERT_TRUE(detail::InstallChineseTranslations())
        << "qt6-translations-l10n (scripts/setup.sh) is missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Detail View").toStdString(), "详情视图");

    struct Case {
        TFileDialogKind kind;
        const char* accept;
        const char* fileName;
    } cases[] = {
        {TFileDialogKind::Save, "保存", "文件名："},
        {TFileDialogKind::Folder, "选择文件夹", "文件夹："},
    };
    for (const Case& c : cases) {
        QFileDialog dialog(nullptr, QStringLiteral("缴款记录导出"));
        // Must be set before the children are looked up: a native dialog is drawn by the platform
        // and would offer no button box or labels to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        LabelFileDialog(dialog, c.kind);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QStringList buttons;
        // The texts are gathered first so that a failure can print all the buttons and not only
        // the one that was missed.
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.accept))) << buttons.join(",").toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(",").toStdString();
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.fileName))) << labels.join(",").toStdString();
    }
}

} // namespace

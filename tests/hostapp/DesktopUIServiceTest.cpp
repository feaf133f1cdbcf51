// The desktop client's UI service shows real boxes: a confirmation answered by the user's
// button, and a message with the host's save and confirm buttons, recorded as the
// recording service records them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "HostDesktopUIService.h"
#include "rtl/WideString.h"

namespace {

// Presses the button with this text in the box that is open now, once the box runs.
void PressLater(const QString& button, QString* seenText) {
    QTimer::singleShot(50, [button, seenText] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            if (seenText) *seenText = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button || (box->buttonRole(b) == QMessageBox::YesRole && button == "Yes"))
                    b->click();
        }
    });
}

TEST(DesktopUIServiceTest, BoxesAreShownAndTheUsersAnswerCounts) {
    com::ComPtr<host::THostDesktopUIService> ui(new host::THostDesktopUIService());
    QString seen;
    PressLater("Yes", &seen);
    EXPECT_TRUE(ui->Confirm(u"确认需要对选中的记录开具完税证明吗？", 0));
    EXPECT_EQ(seen.toStdString(), "确认需要对选中的记录开具完税证明吗？");

    PressLater("确定", &seen);
    std::string text = rtl::Utf8ToCp936("第一行\r\n\n\r第二行");
    ui->MessageBoxEx(text.c_str(), u"保存;确定", u"提示信息");
    EXPECT_EQ(seen.toStdString(), "第一行\n\n第二行");
    ASSERT_EQ(ui->Calls().size(), 2u);
    EXPECT_EQ(ui->Calls()[1],
              (host::THostUIService::TCall{"MessageBoxEx", "第一行\r\n\n\r第二行", "提示信息"}));

    // The progress window follows the bar the services drive.
    com::ComPtr<IProgressView> pv;
    ui->GetProgressView(&pv);
    pv->Show(u"正在获取欠税信息", 100, u"进度");
    pv->SetPosition(40);
    EXPECT_EQ(pv->GetPosition(), 40);
    pv->Close();
}

} // namespace

// The desktop client's confirmation box speaks Chinese: "是" and "否", with "否" as the
// answer of Return and Escape, as the question is about issuing or exporting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "HostDesktopUIService.h"

namespace {

// Opens the real confirmation box once for each answer and presses the button from a timer, since
// the test itself waits inside Confirm. The timer's function also notes the buttons, the escape
// button and the default button, which are checked after the box has closed.
TEST(DesktopConfirmTest, TheConfirmationAsksYesOrNoInChinese) {
    com::ComPtr<host::THostDesktopUIService> ui(new host::THostDesktopUIService());
    struct Case {
        QString press;
        bool answer;
    } cases[] = {{QStringLiteral("是"), true}, {QStringLiteral("否"), false}};
    for (const Case& c : cases) {
        QStringList buttons;
        QString escape, byDefault;
        // Has to be set before Confirm, whose event loop fires it while the box is open.
        QTimer::singleShot(50, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                if (box->escapeButton()) escape = box->escapeButton()->text();
                if (box->defaultButton()) byDefault = box->defaultButton()->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == c.press) b->click();
            }
        });
        EXPECT_EQ(ui->Confirm(u"是否需要将开具成功的完税证明图片导出到本地?", 0), c.answer)
            << c.press.toStdString();
        // The order of the buttons depends on the platform's style, so they are sorted; by code
        // point "否" comes before "是".
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
        EXPECT_EQ(escape, QStringLiteral("否"));
        EXPECT_EQ(byDefault, QStringLiteral("否"));
    }
}

} // namespace

/*
 * Runs Qt's file dialog for saving, with its filter translated and its captions in Chinese, and
 * writes the chosen path back to FileName. An installed OnExecute replaces all of this, so Qt is
 * then not touched.
 */
#include "vcl/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace vcl {

std::function<bool(TSaveDialog&)> TSaveDialog::OnExecute;

namespace {

// "a|*.xls|b|*.txt" to Qt's "a (*.xls);;b (*.txt)".
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, so a description without a pattern is dropped: "a|*.xls|b" yields
    // only "a (*.xls)". An empty filter splits into one empty part and gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") +
                   QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QStringLiteral(")");
    return out.join(QStringLiteral(";;"));
}

} // namespace

void LabelFileDialog(QFileDialog& dialog, TFileDialogKind kind) {
    const bool save = kind == TFileDialogKind::Save;
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dialog.setLabelText(QFileDialog::FileName,
                        save ? QStringLiteral("文件名：") : QStringLiteral("文件夹："));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("保存类型："));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("选择文件夹"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
}

bool TSaveDialog::Execute() {
    if (OnExecute) return OnExecute(*this);
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Title),
                       QString::fromStdString(FileName), QtFilter(Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    LabelFileDialog(dialog, TFileDialogKind::Save);
    // A cancelled dialog leaves FileName as the proposal it was before.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().constFirst().toStdString();
    return true;
}

} // namespace vcl

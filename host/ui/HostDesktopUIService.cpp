/*
 * Puts the host's questions, notices and progress on screen with Qt dialogs, run on the calling
 * thread until the user answers. Plug-in texts pass through one clean-up step before a message box
 * shows or saves them. The progress window keeps its state in the base view: each call updates
 * that first, then copies caption and position into a dialog that exists only from the first Show
 * on.
 */
#include "HostDesktopUIService.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextStream>

#include "vcl/Dialogs.h"

namespace host {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QString Q(const WideString& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Null when no window of the application is active; a dialog then opens without a parent.
QWidget* ActiveWindow() {
    return QApplication::activeWindow();
}

// The message texts of the plug-ins break lines with CR LF or LF CR; a box wants LF.
QString BoxText(const std::string& text) {
    // "a\r\nb" and "a\n\rb" both become "a\nb"; a CR left alone is dropped without a break, and
    // blank space at both ends goes too.
    QString s = Q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.remove(QLatin1Char('\r'));
    return s.trimmed();
}

// "保存" writes the text to a file the user names.
void SaveText(QWidget* parent, const QString& text) {
    QFileDialog dialog(parent, QStringLiteral("保存"), QStringLiteral("提示信息.txt"),
                       QStringLiteral("文本文件（*.txt）"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    vcl::LabelFileDialog(dialog, vcl::TFileDialogKind::Save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString file = dialog.selectedFiles().constFirst();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::warning(parent, QStringLiteral("提示信息"), QStringLiteral("文件保存失败：") + file);
        return;
    }
    QTextStream(&out) << text;
}

} // namespace

// Defined here, where QProgressDialog is a complete type: the header only declares it, and the
// unique_ptr must be able to delete it.
THostProgressWindow::THostProgressWindow() = default;
THostProgressWindow::~THostProgressWindow() = default;

void THostProgressWindow::Show(const WideString& caption, int32_t max, const WideString& title) {
    THostProgressView::Show(caption, max, title);
    if (!dialog_) {
        // A window of its own: no window of the client may take it along when it goes.
        dialog_ = std::make_unique<QProgressDialog>();
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        // Otherwise reaching the maximum would reset and hide the window before Close is called.
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
    }
    dialog_->setWindowTitle(Q(title));
    // A maximum of 0 or less gives 0 to 100, since Qt shows a range of 0 to 0 as a busy bar
    // without a position.
    dialog_->setRange(0, max > 0 ? max : 100);
    Refresh();
    dialog_->show();
}

void THostProgressWindow::SetPosition(int32_t value) {
    THostProgressView::SetPosition(value);
    Refresh();
}

void THostProgressWindow::SetCaption(const WideString& text) {
    THostProgressView::SetCaption(text);
    Refresh();
}

void THostProgressWindow::EndRange() {
    THostProgressView::EndRange();
    Refresh();
}

void THostProgressWindow::Close() {
    THostProgressView::Close();
    // Hidden, not destroyed: the next Show reuses the dialog with a new title and range.
    if (dialog_) dialog_->hide();
}

void THostProgressWindow::Refresh() {
    if (!dialog_) return;
    dialog_->setLabelText(Q(Caption()));
    dialog_->setValue(BarPosition());
    // Lets the window repaint while the caller is still working, but holds back clicks and keys so
    // that they cannot start something else meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

THostDesktopUIService::THostDesktopUIService() {
    SetProgressView(new THostProgressWindow());
}

bool THostDesktopUIService::AskConfirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), BoxText(text), QMessageBox::NoButton,
                    ActiveWindow());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    // Enter, Escape and closing the box all count as a no; only a click on the other button
    // confirms.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool THostDesktopUIService::AskFolder(const std::string& caption, std::string& folder) {
    QFileDialog dialog(ActiveWindow(), Q(caption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    vcl::LabelFileDialog(dialog, vcl::TFileDialogKind::Folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // The caller's folder is written only after a choice; on cancel it keeps its value.
    folder = dialog.selectedFiles().constFirst().toStdString();
    return true;
}

void THostDesktopUIService::Tell(const std::string& text, const std::string& caption) {
    QString body = BoxText(text);
    QMessageBox box(QMessageBox::Information, caption.empty() ? QStringLiteral("提示信息") : Q(caption), body,
                    QMessageBox::NoButton, ActiveWindow());
    // A box of assembled manager messages has the host's save and confirm buttons.
    QPushButton* save =
        caption.empty() ? nullptr : box.addButton(QStringLiteral("保存"), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    // Either button ends the box, so the file dialog comes after it and saves the cleaned text.
    if (save && box.clickedButton() == save) SaveText(ActiveWindow(), body);
}

} // namespace host

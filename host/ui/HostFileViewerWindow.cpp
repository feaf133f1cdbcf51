/*
 * Shows a text file in a modal, read-only window. ShowFile reads the file through
 * ReadResultFileText, which picks the encoding by testing the bytes with IsUtf8, then builds the
 * dialog and blocks in its event loop until it is closed.
 */
#include "HostFileViewerWindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rtl/WideString.h"

namespace host {

namespace {

// Walks the text one character at a time; n is the number of continuation bytes the lead byte
// announces, and 4 marks a byte that cannot lead. For E4 B8 AD n is 2, both followers have the
// form 10xxxxxx, and i moves on by 3. Empty text counts as UTF-8.
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : 4;
        // For n above 0 this catches a sequence cut off by the end of the text; for plain ASCII
        // the added 1 keeps the last character from being refused.
        if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

} // namespace

std::string ReadResultFileText(const std::string& fileName, bool& found) {
    std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
    // found tells a file that could not be opened from an empty one, as both give empty text.
    found = static_cast<bool>(in);
    if (!found) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes D6 D0 show the choice: D6 announces one follower, D0 is not of the form 10xxxxxx,
    // so the text is converted from code page 936.
    return IsUtf8(bytes) ? bytes : rtl::Cp936ToUtf8(bytes);
}

void THostFileViewerWindow::ShowFile(const WideString& fileName, const WideString& buttonCaption,
                                     const WideString& caption) {
    try {
        bool found = false;
        std::string name = rtl::WideToUtf8(fileName);
        std::string text = ReadResultFileText(name, found);
        // A missing file still opens the window, with this message in place of the text.
        if (!found) text = "文件不存在：" + name;

        // The dialog lives on the stack and owns the widgets and layouts created below, so they go
        // with it on return.
        QDialog window;
        window.setWindowTitle(QString::fromStdU16String(caption));
        window.resize(640, 420);
        auto* view = new QPlainTextEdit(&window);
        view->setObjectName("text");
        view->setReadOnly(true);
        view->setPlainText(QString::fromStdString(text));
        auto* close = new QPushButton(QString::fromStdU16String(buttonCaption), &window);
        close->setObjectName("close");
        QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        buttons->addWidget(close);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addLayout(buttons);
        // The zero timer fires only once exec runs its event loop. With the window as context it
        // cannot fire after the window is gone.
        if (OnShown) QTimer::singleShot(0, &window, [this, &window] { OnShown(&window); });
        window.exec();
    } catch (const std::exception&) {
        // Nothing crosses the interface; the file simply was not shown.
    }
}

} // namespace host

// The operation-result display: a result file shown in the host's viewer with the caller's
// captions and then deleted (only from the host's temporary folder), a message box for any
// other code, nothing for an empty message; and the host program's viewer window.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "DialogFixture.h"
#include "HostErrorInfo.h"
#include "HostFileViewerWindow.h"
#include "TestDir.h"
#include "f_VSTPublic.h"

namespace fs = std::filesystem;

namespace {

// Passes a code and a message through ShowOperationResult, then checks what the host's UI service
// recorded and whether the file is still on disk. With code 2 the message is taken as a file path
// and goes to the viewer; the other codes tried put the message itself in a box. SetUp points the
// host at a temporary folder inside the test's own directory, and deletion is judged against that
// folder. The last test swaps the recording viewer for the real window and takes it out again.
class OperationResultTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        fs::create_directories(temp_);
        host_->GlobalAccess().SysConfig().SetTempDir(rtl::Utf8ToWide(temp_.string()));
    }
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Binary mode keeps the bytes as given. The parent folder has to exist already, because a
    // stream creates none.
    std::string Write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    com::ComPtr<IErrorInfo> Result(int32_t code, const std::string& message) {
        com::ComPtr<IErrorInfo> info(new host::TErrorInfo());
        info->SetError(code, rtl::Utf8ToWide(message));
        return info;
    }
    host::THostUIService& Ui() { return host_->GlobalAccess().UIService(); }

    // The order of these three matters: each initialiser reads the member above it.
    testdir::TestDir dir_;
    const fs::path root_ = dir_.Path();
    const fs::path temp_ = root_ / "temp";
};

TEST_F(OperationResultTest, AResultFileIsShownWithTheCaptionsAndThenDeleted) {
    std::string file = Write(temp_ / "导出结果.txt", "共导出 3 条缴款记录。");
    ShowOperationResult(u"导出结果", Result(2, file).Get(), u"关闭");
    const auto& shown = Ui().RecordingViewer().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].FileName, file);
    EXPECT_EQ(shown[0].ButtonCaption, "关闭");
    EXPECT_EQ(shown[0].Caption, "导出结果");
    // Existed was noted during the display, so together with the check on disk below it proves the
    // order: shown first, deleted after.
    EXPECT_TRUE(shown[0].Existed) << "the file is there while it is shown";
    EXPECT_EQ(shown[0].Text, "共导出 3 条缴款记录。");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(Ui().Messages().empty());
}

TEST_F(OperationResultTest, OnlyAFileInTheHostsTemporaryFolderIsDeleted) {
    fs::create_directories(root_ / "user");
    // The last two cases would fool a plain comparison of path text: temp/../user/r2.txt starts
    // with the temporary folder but resolves to user/r2.txt, and temporary.txt starts with the
    // same letters as temp.
    struct Case {
        const char* what;
        fs::path file;
        bool deleted;
    } cases[] = {
        {"in a sub-folder of the temporary folder", temp_ / "sub" / "r.txt", true},
        {"outside", root_ / "user" / "r.txt", false},
        {"reaching out with ..", temp_ / ".." / "user" / "r2.txt", false},
        {"beside it with a longer name", root_ / "temporary.txt", false},
    };
    fs::create_directories(temp_ / "sub");
    for (const Case& c : cases) {
        std::string file = Write(c.file, "x");
        ShowOperationResult(u"导出结果", Result(2, file).Get(), u"关闭");
        EXPECT_EQ(!fs::exists(file), c.deleted) << c.what;
    }
    EXPECT_EQ(Ui().RecordingViewer().Shown().size(), 4u) << "every file is shown";

    host_->GlobalAccess().SysConfig().SetTempDir(u"");
    std::string file = Write(temp_ / "kept.txt", "x");
    ShowOperationResult(u"导出结果", Result(2, file).Get(), u"关闭");
    EXPECT_TRUE(fs::exists(file)) << "a host without a temporary folder keeps every file";
}

TEST_F(OperationResultTest, OtherCodesShowTheMessageAndEmptyMessagesNothing) {
    struct Case {
        int32_t code;
        const char* message;
        size_t messages, shown;
    } cases[] = {
        {0, "导出完成，共 2 条。", 1, 0},
        {-1, "导出失败：文件被占用。", 1, 0},
        {2, "", 0, 0},
        {0, "", 0, 0},
    };
    for (const Case& c : cases) {
        // The recorder keeps earlier cases' entries, so each case compares the growth of the lists
        // and not their size.
        size_t messages = Ui().Messages().size(), shown = Ui().RecordingViewer().Shown().size();
        ShowOperationResult(u"导出结果", Result(c.code, c.message).Get(), u"关闭");
        EXPECT_EQ(Ui().Messages().size() - messages, c.messages) << c.code << c.message;
        EXPECT_EQ(Ui().RecordingViewer().Shown().size() - shown, c.shown) << c.code << c.message;
        // back() on an empty list is undefined, so the text is read just where a message is
        // expected.
        if (c.messages) {
            EXPECT_EQ(Ui().Messages().back(), c.message);
        }
    }
}

TEST_F(OperationResultTest, TheHostProgramsViewerShowsTheFileUntilItsButtonIsPressed) {
    com::ComPtr<host::THostFileViewerWindow> window(new host::THostFileViewerWindow());
    std::string title, button, text;
    // Runs while the dialog is open. The texts are copied out before the click, because the click
    // closes the dialog and lets ShowOperationResult go on to delete the file.
    window->OnShown = [&](QDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        auto* close = dialog->findChild<QPushButton*>("close");
        text = dialog->findChild<QPlainTextEdit*>("text")->toPlainText().toStdString();
        button = close->text().toStdString();
        close->click();
    };
    // From here the recording viewer gets nothing, hence the check that its list is empty. The
    // viewer is reset at the end, before the local window and the strings its handler captured go
    // away.
    Ui().SetFileViewer(window.Get());
    // A notice written in code page 936 reads right.
    std::string file = Write(temp_ / "notice.txt", rtl::Utf8ToCp936("导出成功：3 条"));
    ShowOperationResult(u"导出结果", Result(2, file).Get(), u"关闭");
    EXPECT_EQ(title, "导出结果");
    EXPECT_EQ(button, "关闭");
    EXPECT_EQ(text, "导出成功：3 条");
    EXPECT_FALSE(fs::exists(file)) << "deleted once the window closed";
    EXPECT_TRUE(Ui().RecordingViewer().Shown().empty());
    Ui().SetFileViewer(nullptr);
}

} // namespace

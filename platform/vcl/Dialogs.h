// The class library's file-save dialog. Offscreen there is no one to answer it, so a
// process (a test) can answer every dialog instead through OnExecute.
#pragma once

#include <functional>
#include <string>

#include "vcl/Classes.h"

class QFileDialog;

namespace vcl {

// Qt's file dialog with the Chinese labels of the system's dialogs, also where Qt's own
// translations are not installed.
enum class TFileDialogKind { Save, Folder };
void LabelFileDialog(QFileDialog& dialog, TFileDialogKind kind);

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner) : TComponent(owner) {}

    // UTF-8 file name: the proposal before Execute, the choice after it.
    std::string FileName;
    // "description|pattern" pairs joined by "|", as "导出EXCEL文件（*.xls）|*.xls".
    std::string Filter;
    std::string Title;

    // True when the user chose a file (FileName holds it).
    bool Execute();

    // Answers instead of the user: gets the dialog, sets FileName and says whether a file
    // was chosen. Empty: the desktop's dialog.
    static std::function<bool(TSaveDialog&)> OnExecute;
};

} // namespace vcl

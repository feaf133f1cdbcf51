// The host program's result-file viewer: a modal window with the file's text, read-only,
// under the caption the caller gives, and one button with the caller's caption that closes
// it. ShowFile returns when the window is closed, so the caller may delete the file then.
#pragma once

#include <functional>

#include "f_UIIntf.h"

class QDialog;

namespace host {

class THostFileViewerWindow : public com::Implements<IFileViewer> {
public:
    void STDCALL ShowFile(const WideString& fileName, const WideString& buttonCaption,
                          const WideString& caption) override;

    // Called with the window once it is shown (tests read it and close it).
    std::function<void(QDialog*)> OnShown;
};

// The file's text: UTF-8 when it is valid UTF-8, else code page 936.
std::string ReadResultFileText(const std::string& fileName, bool& found);

} // namespace host

// What the grid viewer's units share: the frame's own window messages, the house look
// that every view gives its grid (TVstUtils), and the display of an operation's result.
#pragma once

#include <cstdint>

#include "f_CommonIntf.h"

#include "vtree/VirtualStringTree.h"
#include "winapi/Messages.h"

// Posted to the frame's window: edit a cell (WParam the node, LParam the column), and lay
// the frame out again after a resize.
inline constexpr winapi::UINT WM_VST_EDITNODE = winapi::WM_USER + 0x0201;
inline constexpr winapi::UINT WM_VST_RELAYOUT = winapi::WM_USER + 0x0202;

class TVstUtils {
public:
    // Height 0 means header 44 and rows 40.
    static void SetVSTStyle(vtree::TVirtualStringTree* tree, int32_t height);
    static void HeaderDrawQueryElements(vtree::TVTHeader* sender, vtree::THeaderPaintInfo& info,
                                        vtree::THeaderPaintElements& elements);
    static void AdvancedHeaderDraw(vtree::TVTHeader* sender, vtree::THeaderPaintInfo& info,
                                   vtree::THeaderPaintElements elements);
};

// What a long operation left in its error information, shown to the user: code 2 names a
// result file, opened in the host's viewer and then deleted; any other code a message box.
// Host failures pass to the caller.
void ShowOperationResult(const WideString& Caption, IErrorInfo* AResult, const WideString& CloseCaption);

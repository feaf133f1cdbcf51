// The window-system seam: what an offscreen display cannot show (the Z order, placement
// flags, layered-window images, the system's own move loop) is kept here and reported to
// a recorder, so that tests can see it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

struct WindowSystemEvent {
    enum class Kind {
        Placement,     // SetWindowPos: insertAfter, rect = (x, y, x + cx, y + cy), flags
        Show,          // ShowWindow: command in flags
        LayeredUpdate, // UpdateLayeredWindow: rect = position and size, flags = ULW flags
        SystemMove,    // the system move loop was started
        OwnerChanged,  // value = the new owner
        ExStyleChanged // value = the new extended style
    };
    Kind kind = Kind::Placement;
    HWND hwnd = 0;
    HWND insertAfter = 0;
    RECT rect;
    uint32_t flags = 0;
    intptr_t value = 0;
};

using WindowSystemRecorder = std::function<void(const WindowSystemEvent&)>;
// Answers the former recorder; nullptr stops recording.
QOR_WINAPI WindowSystemRecorder SetWindowSystemRecorder(WindowSystemRecorder recorder);

// What the system's move loop does when a window asks for it (WM_SYSCOMMAND SC_MOVE) in
// place of the display's own loop (INativeWindow::NativeSystemMove), which runs when no
// handler is set. Answers the former handler.
using SystemMoveHandler = std::function<void(HWND)>;
QOR_WINAPI SystemMoveHandler SetSystemMoveHandler(SystemMoveHandler handler);

// The image a layered window shows: premultiplied 0xAARRGGBB pixels, row by row.
struct LayeredImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint8_t constantAlpha = 255;
    uint32_t flags = 0;
    uint32_t colorKey = 0;
};

// Needs WS_EX_LAYERED; position and size may be nullptr (unchanged). pixels holds
// size->cx x size->cy pixels from (src.x, src.y) of an image stride pixels wide.
QOR_WINAPI bool UpdateLayeredWindow(HWND hwnd, const POINT* position, const SIZE* size,
                                    const uint32_t* pixels, int32_t stride, POINT src, uint32_t colorKey,
                                    uint8_t constantAlpha, uint32_t flags);
QOR_WINAPI bool GetLayeredWindowImage(HWND hwnd, LayeredImage* image);

} // namespace winapi

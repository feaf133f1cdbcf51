/*
 * Keeps regions as lists of rectangles under integer handles and remembers which region a window
 * has taken over. Everything sits in one process-wide table whose mutex the exported functions
 * take before they look up a handle. SetWindowRgn passes ownership to the window, so the region it
 * replaces is deleted, while GetWindowRgn copies into a region the caller already made.
 */
#include "winapi/Region.h"

#include <map>
#include <mutex>

#include "winapi/Window.h"

namespace winapi {

namespace {

struct Regions {
    std::mutex mutex;
    // Starts well above 0, because SetWindowRgn reads 0 as no region.
    HRGN next = 0x10000;
    std::map<HRGN, std::vector<RECT>> regions;
    std::map<HWND, HRGN> windows;
};

Regions& R() {
    // Never freed, so the table still works for calls made during static destruction.
    static Regions* regions = new Regions();
    return *regions;
}

int32_t KindOf(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The caller must hold the mutex for as long as it uses the pointer.
std::vector<RECT>* FindLocked(HRGN region) {
    auto it = R().regions.find(region);
    return it == R().regions.end() ? nullptr : &it->second;
}

} // namespace

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::lock_guard lock(R().mutex);
    HRGN h = R().next++;
    RECT r{left, top, right, bottom};
    // An empty rectangle is stored as no rectangle at all, which lets KindOf tell NULLREGION by
    // the list being empty.
    R().regions[h] = IsRectEmpty(r) ? std::vector<RECT>{} : std::vector<RECT>{r};
    return h;
}

bool DeleteObject(HRGN region) {
    std::lock_guard lock(R().mutex);
    return R().regions.erase(region) > 0;
}

int32_t CombineRgn(HRGN dest, HRGN a, HRGN b, int32_t mode) {
    std::lock_guard lock(R().mutex);
    std::vector<RECT>* d = FindLocked(dest);
    std::vector<RECT>* ra = FindLocked(a);
    if (!d || !ra) return RGN_ERROR;
    // Built in a copy, so dest may be the same region as a or b.
    std::vector<RECT> result = *ra;
    if (mode == RGN_OR) {
        std::vector<RECT>* rb = FindLocked(b);
        if (!rb) return RGN_ERROR;
        result.insert(result.end(), rb->begin(), rb->end());
    } else if (mode != RGN_COPY) {
        return RGN_ERROR;
    }
    *d = std::move(result);
    return KindOf(*d);
}

int32_t OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
    std::lock_guard lock(R().mutex);
    std::vector<RECT>* rects = FindLocked(region);
    if (!rects) return RGN_ERROR;
    for (RECT& r : *rects)
        OffsetRect(r, dx, dy);
    return KindOf(*rects);
}

bool PtInRegion(HRGN region, int32_t x, int32_t y) {
    std::lock_guard lock(R().mutex);
    std::vector<RECT>* rects = FindLocked(region);
    if (!rects) return false;
    for (const RECT& r : *rects)
        if (PtInRect(r, POINT{x, y})) return true;
    return false;
}

std::vector<RECT> GetRegionRects(HRGN region) {
    std::lock_guard lock(R().mutex);
    std::vector<RECT>* rects = FindLocked(region);
    return rects ? *rects : std::vector<RECT>{};
}

int32_t SetWindowRgn(HWND hwnd, HRGN region, bool redraw) {
    if (!IsWindow(hwnd)) return 0;
    {
        std::lock_guard lock(R().mutex);
        auto it = R().windows.find(hwnd);
        if (it != R().windows.end()) {
            R().regions.erase(it->second);
            R().windows.erase(it);
        }
        if (region != 0 && FindLocked(region)) R().windows[hwnd] = region;
    }
    // Called after the lock is released, since repainting needs nothing from the region table.
    if (redraw) InvalidateRect(hwnd, nullptr, true);
    return 1;
}

int32_t GetWindowRgn(HWND hwnd, HRGN dest) {
    if (!IsWindow(hwnd)) return RGN_ERROR;
    std::lock_guard lock(R().mutex);
    auto it = R().windows.find(hwnd);
    if (it == R().windows.end()) return RGN_ERROR;
    std::vector<RECT>* from = FindLocked(it->second);
    std::vector<RECT>* to = FindLocked(dest);
    if (!from || !to) return RGN_ERROR;
    *to = *from;
    return KindOf(*to);
}

} // namespace winapi

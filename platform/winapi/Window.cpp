/*
 * Keeps the window tree of the process in memory and carries out window calls on it, from creation
 * and placing to focus, painting and destruction. A call looks its record up by handle under the
 * one mutex in State, changes it and copies out what it needs. With the lock released it then
 * tells the native window and the recorder and sends messages through CallProc. Procedures may
 * therefore call back in here, even to destroy the window, so records are looked up again after
 * such a step. DefWindowProcW serves windows without a procedure and derives WM_MOVE, WM_SIZE and
 * focus changes from the broader messages.
 */
#include "winapi/Window.h"

#include <algorithm>

#include "winapi/MessageQueue.h"
#include "winapi/WindowTable.h"

namespace winapi {
namespace detail {

// The state is built on first use and is not deleted, so it stays usable while static objects are
// torn down at exit.
State& S() {
    static State* state = [] {
        auto* s = new State();
        // The new state is passed in because a call to S() from here would re-enter the static's
        // own initialisation.
        EnsureSystemWindows(*s);
        return s;
    }();
    return *state;
}

// The caller holds the mutex. The pointer is good only until the lock is released, since another
// thread or a window procedure may then destroy the window; null means that no such window exists.
WindowRecord* Find(HWND hwnd) {
    auto& windows = S().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// The list runs from front to back, and the caller holds the mutex. Which list is answered depends
// on rec.parent at the time of the call, so a window must leave its old list before its parent is
// changed.
std::vector<HWND>& SiblingsOf(WindowRecord& rec) {
    if (rec.parent != 0)
        if (WindowRecord* p = Find(rec.parent)) return p->children;
    return S().topLevel;
}

// Works on the given state instead of S(), so it can run while the state is still being built. No
// procedure is set, so messages to such a window end in DefWindowProcW, and the window is placed
// behind the top-level windows already there.
HWND NewSystemWindow(State& s, const std::u16string& className, const RECT& bounds) {
    auto rec = std::make_unique<WindowRecord>();
    rec->handle = s.nextHandle;
    s.nextHandle += 2;
    rec->className = className;
    rec->style = WS_POPUP | WS_VISIBLE;
    rec->bounds = bounds;
    HWND h = rec->handle;
    s.windows.emplace(h, std::move(rec));
    s.topLevel.push_back(h);
    return h;
}

// The recorder is copied under the lock and called outside it, so it may query windows or replace
// itself during the call.
void Record(const WindowSystemEvent& event) {
    WindowSystemRecorder recorder;
    {
        std::lock_guard lock(S().mutex);
        recorder = S().recorder;
    }
    if (recorder) recorder(event);
}

// Runs the procedure directly on the calling thread, without a queue. The copy of the function
// keeps it alive when the procedure destroys its window or is replaced by SetWindowProcedure in
// the middle of the call. The caller must not hold the mutex; a window that is gone answers 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowProcedure proc;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return 0;
        proc = rec->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace detail

using namespace detail;

namespace {

// Each thread has its own error code. Most successful calls leave it as it was, so it tells
// something only after a call has failed.
thread_local DWORD t_lastError = 0;

// Folds only a to z, for instance 'a' (97) to 'A' (65); accented and other letters compare
// exactly.
char16_t Fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Compares without regard to ASCII case. The test for b[i] == 0 comes first, so nothing behind the
// end of a shorter b is read. The last line rejects a longer b: "Edit" against "EDITOR" passes
// four characters and then finds 'O' instead of the end.
bool SameText(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || Fold(a[i]) != Fold(b[i])) return false;
    return b[i] == 0;
}

// A child's bounds are relative to its parent, so the offsets are added up to the top-level
// window: a child at (10, 20) in a window at (100, 50) starts at (110, 70). Owners do not shift a
// window.
POINT ScreenOriginLocked(const WindowRecord& rec) {
    POINT p{rec.bounds.left, rec.bounds.top};
    HWND parent = rec.parent;
    while (parent != 0) {
        WindowRecord* pr = Find(parent);
        if (!pr) break;
        p.x += pr->bounds.left;
        p.y += pr->bounds.top;
        parent = pr->parent;
    }
    return p;
}

// A window counts as visible only when it and all its parents have WS_VISIBLE. A null record or a
// parent that cannot be found makes it invisible.
bool VisibleLocked(const WindowRecord* rec) {
    while (rec) {
        if ((rec->style & WS_VISIBLE) == 0) return false;
        if (rec->parent == 0) return true;
        rec = Find(rec->parent);
    }
    return false;
}

// Windows have no frame here: the client area is as large as the window and starts at its corner.
RECT ClientRectLocked(const WindowRecord& rec) {
    return RECT{0, 0, rec.bounds.Width(), rec.bounds.Height()};
}

void RemoveFrom(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Topmost windows stay ahead of the others among the top-level windows.
size_t FirstNonTopmost(const std::vector<HWND>& list) {
    // Gives the index at which an ordinary window may be inserted. It relies on the topmost
    // windows forming one run at the front, and a handle without a record ends that run too.
    size_t i = 0;
    while (i < list.size()) {
        WindowRecord* r = Find(list[i]);
        if (!r || (r->exStyle & WS_EX_TOPMOST) == 0) break;
        ++i;
    }
    return i;
}

// Moves rec in its sibling list; answers whether the order changed.
bool ReorderLocked(WindowRecord& rec, HWND insertAfter) {
    std::vector<HWND>& list = SiblingsOf(rec);
    // The old order is kept so that a move to the same place is reported as no change.
    std::vector<HWND> before = list;
    // The window is taken out before the position is worked out, so the index fits the shortened
    // list. Moving A behind B in [A, B, C] leaves [B, C], finds B at 0, inserts at 1 and gives [B,
    // A, C].
    RemoveFrom(list, rec.handle);
    bool topLevel = rec.parent == 0;
    size_t at = 0;
    if (insertAfter == HWND_TOPMOST) {
        // Only top-level windows take the topmost flag; a child merely goes to the front of its
        // siblings.
        if (topLevel) rec.exStyle |= WS_EX_TOPMOST;
        at = 0;
    } else if (insertAfter == HWND_NOTOPMOST) {
        rec.exStyle &= ~WS_EX_TOPMOST;
        at = topLevel ? FirstNonTopmost(list) : 0;
    } else if (insertAfter == HWND_TOP) {
        // An ordinary top-level window stops behind the topmost ones, while a child or a topmost
        // window goes to the very front.
        at = (topLevel && (rec.exStyle & WS_EX_TOPMOST) == 0) ? FirstNonTopmost(list) : 0;
    } else if (insertAfter == HWND_BOTTOM) {
        at = list.size();
    } else {
        auto it = std::find(list.begin(), list.end(), insertAfter);
        // The window goes directly behind insertAfter, or to the front when that is not one of its
        // siblings.
        at = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
    }
    list.insert(list.begin() + static_cast<ptrdiff_t>(at), rec.handle);
    return list != before;
}

// Follows parents, not owners. The walk ends because SetParent refuses to put a window inside
// itself; h = 0 answers false.
bool IsAncestorOrSelfLocked(HWND ancestor, HWND h) {
    while (h != 0) {
        if (h == ancestor) return true;
        WindowRecord* r = Find(h);
        if (!r) return false;
        h = r->parent;
    }
    return false;
}

// Answers the top-level window above h, which is h itself when it has no parent, or 0 when h is
// unknown.
HWND RootLocked(HWND h) {
    WindowRecord* r = Find(h);
    while (r && r->parent != 0) {
        WindowRecord* p = Find(r->parent);
        if (!p) break;
        r = p;
    }
    return r ? r->handle : 0;
}

} // namespace

// The record is entered and linked completely before WM_CREATE is sent, so the procedure can
// already use the handle. The result of WM_CREATE is not looked at, and the handle is answered
// even when the procedure destroyed the window meanwhile.
HWND CreateWindowExW(const CreateWindowParams& params) {
    HWND h = 0;
    {
        std::lock_guard lock(S().mutex);
        bool child = (params.style & WS_CHILD) != 0;
        // A child needs an existing parent; for other windows an unknown parent is simply ignored
        // further down.
        if (child && !Find(params.parent)) {
            t_lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        auto rec = std::make_unique<WindowRecord>();
        rec->handle = S().nextHandle;
        S().nextHandle += 2;
        rec->className = params.className;
        rec->caption = params.caption;
        rec->style = params.style;
        rec->exStyle = params.exStyle;
        rec->classStyle = params.classStyle;
        // A negative width or height counts as 0, so right and bottom do not fall before left and
        // top.
        rec->bounds = RECT{params.x, params.y, params.x + std::max(0, params.width),
                           params.y + std::max(0, params.height)};
        rec->normalBounds = rec->bounds;
        rec->proc = params.proc;
        rec->native = params.native;
        // The creating thread owns the window; InvalidateRect wakes this thread.
        rec->thread = std::this_thread::get_id();
        if (child) {
            rec->parent = params.parent;
        } else if (Find(params.parent)) {
            // Without WS_CHILD the parent given becomes the owner: the window stays top-level and
            // keeps screen coordinates, but is destroyed along with its owner.
            rec->owner = params.parent;
        }
        h = rec->handle;
        // The reference stays valid after the move below, because moving the unique_ptr does not
        // move the record itself.
        WindowRecord& r = *rec;
        S().windows.emplace(h, std::move(rec));
        std::vector<HWND>& siblings = SiblingsOf(r);
        // A new child starts in front of its siblings, and a new ordinary top-level window right
        // behind the topmost ones.
        size_t at = (!child && (r.exStyle & WS_EX_TOPMOST) == 0) ? FirstNonTopmost(siblings) : 0;
        siblings.insert(siblings.begin() + static_cast<ptrdiff_t>(at), h);
        // The whole window starts out invalid, so it is painted once it is visible.
        r.update = ClientRectLocked(r);
    }
    CallProc(h, WM_CREATE, 0, params.param);
    // As the system does after creation: the window learns its size and place.
    if (IsWindow(h)) {
        int32_t w = std::max(0, params.width), ht = std::max(0, params.height);
        CallProc(h, WM_SIZE, SIZE_RESTORED, MakeLParam(w, ht));
        CallProc(h, WM_MOVE, 0, MakeLParam(params.x, params.y));
    }
    return h;
}

// The order is owned windows, WM_DESTROY, children, WM_NCDESTROY, removal of the record and
// finally the native window. The procedure can thus still reach its children in WM_DESTROY and its
// own record in WM_NCDESTROY.
bool DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        // The destroying flag makes a second call fail, for instance one made from the WM_DESTROY
        // handler, instead of running the sequence twice.
        if (!rec || rec->destroying) {
            t_lastError = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
        rec->destroying = true;
        // The handles are collected first, since each nested call takes the lock and erases
        // entries from this very map.
        for (auto& [h, r] : S().windows)
            if (r->owner == hwnd && !r->destroying) owned.push_back(h);
    }
    for (HWND h : owned)
        DestroyWindow(h);
    CallProc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(S().mutex);
        // A copy is needed because each destroyed child removes itself from the parent's list.
        if (WindowRecord* rec = Find(hwnd)) children = rec->children;
    }
    for (HWND child : children)
        DestroyWindow(child);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    INativeWindow* native = nullptr;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        // The handlers ran without the lock, so the record may be gone already; that still counts
        // as success.
        if (!rec) return true;
        native = rec->native;
        // This must come before the record is erased, because the sibling list is found through
        // the record.
        RemoveFrom(SiblingsOf(*rec), hwnd);
        auto& timers = S().timers;
        // The window's timers go with it, so none comes due for a dead handle; timerCount is
        // brought back in step with the list.
        timers.erase(
            std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
            timers.end());
        S().timerCount = static_cast<uint32_t>(timers.size());
        // Focus, activation and capture are dropped silently: no window gets a message about it
        // and no other window takes over.
        if (S().focus == hwnd) S().focus = 0;
        if (S().active == hwnd) S().active = 0;
        if (S().capture == hwnd) S().capture = 0;
        S().windows.erase(hwnd);
    }
    // The native side is told last, when IsWindow already answers false and the lock is free.
    if (native) native->NativeDestroyed();
    return true;
}

// Still true during destruction, up to the point where DestroyWindow erases the record after
// WM_NCDESTROY.
bool IsWindow(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    return Find(hwnd) != nullptr;
}

bool IsWindowOfThisThread(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec && rec->thread == std::this_thread::get_id();
}

// The search starts at the parent of hwnd, so a window is not its own child. Descendants at any
// depth count, owned windows do not.
bool IsChild(HWND parent, HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec && rec->parent != 0 && IsAncestorOrSelfLocked(parent, rec->parent);
}

// A top-level window answers its owner here, so a result other than 0 does not prove that hwnd is
// a child.
HWND GetParent(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return 0;
    return rec->parent != 0 ? rec->parent : rec->owner;
}

// Answers the former parent. 0 stands for a failure as well as for a window that was top-level
// before. The bounds keep their numbers, which from now on are relative to the new parent.
HWND SetParent(HWND hwnd, HWND parent) {
    HWND former = 0;
    INativeWindow* native = nullptr;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        // A parent that is the window itself or lies inside it is refused; it would close a loop
        // that the walks up the parents could not leave.
        if (!rec || (parent != 0 && (!Find(parent) || IsAncestorOrSelfLocked(hwnd, parent)))) {
            t_lastError = ERROR_INVALID_PARAMETER;
            return 0;
        }
        former = rec->parent;
        if (former == parent) return former;
        // The window leaves its list while rec->parent still names the old parent, since
        // SiblingsOf goes by that field.
        RemoveFrom(SiblingsOf(*rec), hwnd);
        rec->parent = parent;
        if (parent != 0) {
            // The style follows the new position in the tree, and a child gives up its owner,
            // since it is now bound to a parent.
            rec->style |= WS_CHILD;
            rec->style &= ~WS_POPUP;
            rec->owner = 0;
        } else {
            rec->style &= ~WS_CHILD;
        }
        std::vector<HWND>& siblings = SiblingsOf(*rec);
        siblings.insert(siblings.begin(), hwnd);
        native = rec->native;
    }
    if (native) native->NativeParentChanged(parent);
    return former;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return 0;
    if (relation == GW_OWNER) return rec->owner;
    if (relation == GW_CHILD) return rec->children.empty() ? 0 : rec->children.front();
    // The list runs from front to back: GW_HWNDNEXT is the window just behind, GW_HWNDPREV the one
    // just in front, and 0 marks either end.
    const std::vector<HWND>& list = SiblingsOf(*rec);
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end()) return 0;
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? 0 : *(it - 1);
    default:
        return 0;
    }
}

// Answers a copy from front to back, so the caller may destroy or reorder windows while walking
// it. Parent 0 stands for the top-level windows.
std::vector<HWND> GetChildWindows(HWND parent) {
    std::lock_guard lock(S().mutex);
    if (parent == 0) return S().topLevel;
    WindowRecord* rec = Find(parent);
    return rec ? rec->children : std::vector<HWND>{};
}

// Searches the top-level windows only, from the front, so the frontmost match wins. A null
// argument matches anything, and windows being destroyed are passed over.
HWND FindWindowW(const char16_t* className, const char16_t* caption) {
    std::lock_guard lock(S().mutex);
    for (HWND h : S().topLevel) {
        WindowRecord* rec = Find(h);
        if (!rec || rec->destroying) continue;
        if (className && !SameText(rec->className, className)) continue;
        if (caption && !SameText(rec->caption, caption)) continue;
        return h;
    }
    return 0;
}

std::u16string GetWindowClassName(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->className : std::u16string();
}

// Stores the caption without sending WM_SETTEXT; it is DefWindowProcW that turns WM_SETTEXT into
// this call. Null text counts as empty.
bool SetWindowTextW(HWND hwnd, const char16_t* text) {
    INativeWindow* native = nullptr;
    std::u16string caption = text ? text : u"";
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        // The same text again ends here, so the native window is told of real changes only.
        if (rec->caption == caption) return true;
        rec->caption = caption;
        native = rec->native;
    }
    if (native) native->NativeTextChanged(caption);
    return true;
}

std::u16string GetWindowTextW(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->caption : std::u16string();
}

// Answers screen coordinates, for a child too: size 30 x 40 at the screen origin (110, 70) gives
// {110, 70, 140, 110}.
bool GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) {
        t_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    POINT o = ScreenOriginLocked(*rec);
    *rect = RECT{o.x, o.y, o.x + rec->bounds.Width(), o.y + rec->bounds.Height()};
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    *rect = ClientRectLocked(*rec);
    return true;
}

bool GetWindowInfo(HWND hwnd, WINDOWINFO* info) {
    if (!info) return false;
    RECT r;
    // GetWindowRect takes the lock itself, so it runs before the lock below; the window can vanish
    // in between, hence the second lookup.
    if (!GetWindowRect(hwnd, &r)) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    info->rcWindow = r;
    // The client rectangle equals the window's and is in screen coordinates, unlike the answer of
    // GetClientRect.
    info->rcClient = r;
    info->dwStyle = rec->style;
    info->dwExStyle = rec->exStyle;
    return true;
}

// Answers the bounds as stored: relative to the parent for a child, screen coordinates for a
// top-level window.
bool GetWindowBounds(HWND hwnd, RECT* rect) {
    if (!rect) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    *rect = rec->bounds;
    return true;
}

// The client area starts at the window's corner, so adding the screen origin is the whole
// conversion; ScreenToClient subtracts the same origin.
bool ClientToScreen(HWND hwnd, POINT* point) {
    if (!point) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    POINT o = ScreenOriginLocked(*rec);
    point->x += o.x;
    point->y += o.y;
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
    if (!point) return false;
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    POINT o = ScreenOriginLocked(*rec);
    point->x -= o.x;
    point->y -= o.y;
    return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Placement, order and visibility changes of the other functions come through here too. The
// request is recorded, the procedure may alter it, the record is changed under the lock, and then
// the native window and the procedure learn what really changed.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags) {
    if (!IsWindow(hwnd)) {
        t_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // The event holds the request as the caller made it, before WM_WINDOWPOSCHANGING can alter it.
    Record(WindowSystemEvent{WindowSystemEvent::Kind::Placement, hwnd, insertAfter,
                             RECT{x, y, x + cx, y + cy}, flags, 0});
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // The procedure may write to wp through the pointer, so from here on wp is used and not the
    // arguments.
    if ((flags & SWP_NOSENDCHANGING) == 0)
        CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));

    INativeWindow* native = nullptr;
    bool moved = false, sized = false, reordered = false, visibility = false, visible = false;
    RECT bounds;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        RECT old = rec->bounds;
        if ((wp.flags & SWP_NOMOVE) == 0) {
            // A pure move keeps the size; the size step below then works from the new corner.
            rec->bounds = RECT{wp.x, wp.y, wp.x + old.Width(), wp.y + old.Height()};
        }
        if ((wp.flags & SWP_NOSIZE) == 0) {
            rec->bounds.right = rec->bounds.left + std::max(0, wp.cx);
            rec->bounds.bottom = rec->bounds.top + std::max(0, wp.cy);
        }
        moved = rec->bounds.left != old.left || rec->bounds.top != old.top;
        sized = rec->bounds.Width() != old.Width() || rec->bounds.Height() != old.Height();
        // This step can also change the topmost flag, depending on the value of hwndInsertAfter.
        if ((wp.flags & SWP_NOZORDER) == 0) reordered = ReorderLocked(*rec, wp.hwndInsertAfter);
        bool wasVisible = (rec->style & WS_VISIBLE) != 0;
        if (wp.flags & SWP_SHOWWINDOW) rec->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW) rec->style &= ~WS_VISIBLE;
        visible = (rec->style & WS_VISIBLE) != 0;
        visibility = visible != wasVisible;
        // normalBounds remembers the place to restore to, so it must not follow the bounds of a
        // maximized or minimized window.
        if ((rec->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0 && (moved || sized))
            rec->normalBounds = rec->bounds;
        if (sized) {
            rec->update = ClientRectLocked(*rec);
            rec->erase = true;
        }
        bounds = rec->bounds;
        native = rec->native;
        // The flags now tell what happened instead of what was asked. DefWindowProcW reads them
        // and sends WM_MOVE and WM_SIZE only for real changes: asking for the current position
        // adds SWP_NOMOVE, and no WM_MOVE follows.
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized) wp.flags |= SWP_NOSIZE;
        wp.x = bounds.left;
        wp.y = bounds.top;
        wp.cx = bounds.Width();
        wp.cy = bounds.Height();
    }
    if (native) {
        // The new bounds are already stored, so if the native side reports the same ones back,
        // NotifyNativeBounds finds them equal and stops.
        if (moved || sized) native->NativeBoundsChanged(bounds);
        if (reordered) native->NativeZOrderChanged();
        if (visibility) native->NativeVisibleChanged(visible);
        if (sized) native->NativeInvalidated();
    }
    if (sized || visibility) WakeThread(std::this_thread::get_id());
    // wp is a local variable, so its address holds only during this call and must not be kept by
    // the procedure.
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return true;
}

// Answers whether the window had WS_VISIBLE before, not whether the call worked. The state is read
// once at the start, and the work is done by SetWindowPos without the lock.
bool ShowWindow(HWND hwnd, int32_t command) {
    bool wasVisible = false, maximized = false, minimized = false, topLevel = false, noActivate = false;
    RECT normal, target;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) {
            t_lastError = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
        wasVisible = (rec->style & WS_VISIBLE) != 0;
        maximized = (rec->style & WS_MAXIMIZE) != 0;
        minimized = (rec->style & WS_MINIMIZE) != 0;
        topLevel = rec->parent == 0;
        noActivate = (rec->exStyle & WS_EX_NOACTIVATE) != 0;
        normal = rec->normalBounds;
        if (rec->parent != 0) {
            WindowRecord* p = Find(rec->parent);
            // A maximized child fills its parent's client area; a top-level window gets the work
            // area, asked for below once the lock is free.
            target = p ? ClientRectLocked(*p) : rec->bounds;
        } else {
            target = RECT{};
        }
    }
    if (topLevel && (command == SW_SHOWMAXIMIZED)) target = GetWorkArea();
    Record(
        WindowSystemEvent{WindowSystemEvent::Kind::Show, hwnd, 0, RECT{}, static_cast<uint32_t>(command), 0});

    // The bits must be set before SetWindowPos runs. With WS_MAXIMIZE in place, SetWindowPos
    // leaves normalBounds alone and the default handling sends SIZE_MAXIMIZED. The current bounds
    // are saved only when neither bit is set, so going from minimized to maximized keeps the
    // earlier normal place.
    auto setStyleBits = [&](DWORD set, DWORD clear) {
        std::lock_guard lock(S().mutex);
        if (WindowRecord* rec = Find(hwnd)) {
            if ((rec->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0) rec->normalBounds = rec->bounds;
            rec->style = (rec->style & ~clear) | set;
        }
    };
    const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        // Hiding a hidden window ends here, without any message.
        if (!wasVisible) return false;
        CallProc(hwnd, WM_SHOWWINDOW, 0, 0);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
        return true;
    case SW_SHOWMAXIMIZED:
        if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, 1, 0);
        setStyleBits(WS_MAXIMIZE, WS_MINIMIZE);
        SetWindowPos(hwnd, 0, target.left, target.top, target.Width(), target.Height(),
                     keep | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        activate = true;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        setStyleBits(WS_MINIMIZE, WS_MAXIMIZE);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        // Minimizing leaves the bounds as they are, so SetWindowPos causes no WM_SIZE and it is
        // sent here by hand.
        CallProc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, 1, 0);
        if (maximized || minimized) {
            setStyleBits(0, WS_MAXIMIZE | WS_MINIMIZE);
            // The bounds to go back to were read at the start: a window at {100, 100, 500, 400}
            // that was maximized returns there with its size of 400 x 300.
            SetWindowPos(hwnd, 0, normal.left, normal.top, normal.Width(), normal.Height(),
                         keep | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        } else {
            SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        }
        activate = true;
        break;
    default: // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
        if (!wasVisible) CallProc(hwnd, WM_SHOWWINDOW, 1, 0);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        activate = command == SW_SHOW;
        break;
    }
    // Children and windows with WS_EX_NOACTIVATE are shown without becoming active.
    if (activate && topLevel && !noActivate) SetActiveWindow(hwnd);
    return wasVisible;
}

// The parents count as well: a window with WS_VISIBLE inside a hidden parent answers false.
bool IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    return VisibleLocked(Find(hwnd));
}

bool IsZoomed(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec && (rec->style & WS_MAXIMIZE) != 0;
}

bool IsIconic(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec && (rec->style & WS_MINIMIZE) != 0;
}

// Answers whether the window was disabled before the call; an unknown window answers false as
// well.
bool EnableWindow(HWND hwnd, bool enable) {
    bool wasDisabled = false;
    INativeWindow* native = nullptr;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        wasDisabled = (rec->style & WS_DISABLED) != 0;
        // The two values differ exactly when nothing has to change: wasDisabled = false with
        // enable = true means already enabled, and true with false means already disabled.
        if (wasDisabled != enable) return wasDisabled;
        if (enable)
            rec->style &= ~WS_DISABLED;
        else
            rec->style |= WS_DISABLED;
        native = rec->native;
    }
    // A disabled window must not keep the keyboard, so the focus is cleared when it lies in the
    // window or in one of its descendants.
    if (!enable) {
        HWND focus = GetFocus();
        bool inside;
        {
            std::lock_guard lock(S().mutex);
            inside = IsAncestorOrSelfLocked(hwnd, focus);
        }
        if (inside) SetFocus(0);
    }
    if (native) native->NativeEnabledChanged(enable);
    CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at the window's own flag only; a disabled parent does not count.
bool IsWindowEnabled(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec && (rec->style & WS_DISABLED) == 0;
}

// 0 can be a stored value or a failure. The last error is set on failure but not cleared on
// success, so a caller who needs the difference clears it first.
intptr_t GetWindowLongPtrW(HWND hwnd, int32_t index) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) {
        t_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<intptr_t>(rec->style);
    case GWL_EXSTYLE:
        return static_cast<intptr_t>(rec->exStyle);
    case GWL_HWNDPARENT:
        return rec->parent != 0 ? rec->parent : rec->owner;
    case GWL_USERDATA:
        return rec->userData;
    case GWL_ID:
        return rec->id;
    default:
        t_lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
}

// Stores the value under the lock and notifies afterwards. A style change alters only the bits:
// the window keeps its parent and its place among the siblings, and no message is sent.
intptr_t SetWindowLongPtrW(HWND hwnd, int32_t index, intptr_t value) {
    intptr_t former = 0;
    INativeWindow* native = nullptr;
    bool visibility = false, visible = false;
    WindowSystemEvent event;
    bool record = false, ownerChanged = false;
    {
        std::lock_guard lock(S().mutex);
        // Cleared first, so that a former value of 0 can be told from a failure.
        t_lastError = ERROR_SUCCESS;
        WindowRecord* rec = Find(hwnd);
        if (!rec) {
            t_lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        native = rec->native;
        switch (index) {
        case GWL_STYLE: {
            former = static_cast<intptr_t>(rec->style);
            DWORD next = static_cast<DWORD>(value);
            // The exclusive or leaves the bits that differ, so the native window hears of it only
            // when WS_VISIBLE really flips.
            visibility = ((next ^ rec->style) & WS_VISIBLE) != 0;
            visible = (next & WS_VISIBLE) != 0;
            rec->style = next;
            break;
        }
        case GWL_EXSTYLE:
            former = static_cast<intptr_t>(rec->exStyle);
            rec->exStyle = static_cast<DWORD>(value);
            event = WindowSystemEvent{WindowSystemEvent::Kind::ExStyleChanged, hwnd, 0, RECT{}, 0, value};
            record = true;
            break;
        case GWL_HWNDPARENT:
            // For a child the parent is answered and nothing is changed; moving it to another
            // parent is the job of SetParent.
            if (rec->parent != 0) {
                former = rec->parent;
                break;
            }
            former = rec->owner;
            // A handle that is not a window clears the owner. The event carries the owner actually
            // stored, and the native window is given that same value below.
            rec->owner = Find(value) ? value : 0;
            event = WindowSystemEvent{WindowSystemEvent::Kind::OwnerChanged, hwnd, 0, RECT{}, 0, rec->owner};
            record = true;
            ownerChanged = true;
            break;
        case GWL_USERDATA:
            former = rec->userData;
            rec->userData = value;
            break;
        case GWL_ID:
            former = rec->id;
            rec->id = value;
            break;
        default:
            t_lastError = ERROR_INVALID_PARAMETER;
            return 0;
        }
    }
    if (record) Record(event);
    if (visibility && native) native->NativeVisibleChanged(visible);
    if (ownerChanged && native) native->NativeOwnerChanged(event.value);
    return former;
}

// An existing entry of the same name is overwritten. The values are plain handles: they go with
// the record when the window is destroyed, and nothing is released for them here.
bool SetPropW(HWND hwnd, ATOM name, HANDLE data) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) {
        t_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    if (name == 0) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    rec->properties[name] = data;
    return true;
}

// 0 means no entry, no window or a stored 0.
HANDLE GetPropW(HWND hwnd, ATOM name) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return 0;
    auto it = rec->properties.find(name);
    return it == rec->properties.end() ? 0 : it->second;
}

// Answers the removed value, which is the caller's last chance to release what it stands for.
HANDLE RemovePropW(HWND hwnd, ATOM name) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return 0;
    auto it = rec->properties.find(name);
    if (it == rec->properties.end()) return 0;
    const HANDLE data = it->second;
    rec->properties.erase(it);
    return data;
}

DWORD GetClassStyle(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->classStyle : 0;
}

WindowProcedure GetWindowProcedure(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->proc : WindowProcedure();
}

// Answers the former procedure, so that a new one can keep it and pass on what it does not handle.
// A call already running finishes with the old one, because CallProc works on a copy.
WindowProcedure SetWindowProcedure(HWND hwnd, WindowProcedure proc) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return {};
    std::swap(rec->proc, proc);
    return proc;
}

// Many default actions send further messages through CallProc, so the window's own procedure sees
// those as well.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // WM_MOVE and WM_SIZE come from here after a change of placement; a procedure that handles
    // this message without passing it on does not get them. SetWindowPos has set the flags to what
    // really changed, so a pure move sends WM_MOVE alone.
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp) return 0;
        if ((wp->flags & SWP_NOMOVE) == 0) CallProc(hwnd, WM_MOVE, 0, MakeLParam(wp->x, wp->y));
        if ((wp->flags & SWP_NOSIZE) == 0) {
            WPARAM kind = IsZoomed(hwnd) ? SIZE_MAXIMIZED : IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED;
            CallProc(hwnd, WM_SIZE, kind, MakeLParam(wp->cx, wp->cy));
        }
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before the comparison, so 0xF012 is treated like
        // 0xF010.
        switch (wParam & 0xFFF0) {
        case SC_MOVE: {
            Record(WindowSystemEvent{WindowSystemEvent::Kind::SystemMove, hwnd, 0, RECT{},
                                     static_cast<uint32_t>(wParam), 0});
            SystemMoveHandler handler;
            INativeWindow* native = nullptr;
            {
                std::lock_guard lock(S().mutex);
                handler = S().moveHandler;
                if (WindowRecord* rec = Find(hwnd)) native = rec->native;
            }
            // An installed handler takes the place of the native move; only without one does the
            // native window carry it out.
            if (handler)
                handler(hwnd);
            else if (native)
                native->NativeSystemMove();
            return 0;
        }
        case SC_CLOSE:
            // Goes through WM_CLOSE instead of destroying directly, so the procedure can keep the
            // window open.
            CallProc(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_ACTIVATE:
        // An activated window takes the focus unless it is already on it or on one of its
        // descendants, so a focused child keeps it.
        if (LoWord(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            bool inside;
            {
                std::lock_guard lock(S().mutex);
                inside = IsAncestorOrSelfLocked(hwnd, focus);
            }
            if (!inside) SetFocus(hwnd);
        }
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
    case WM_MOUSEWHEEL: {
        // Both go to the parent first, as the system's default handling does.
        HWND parent;
        {
            std::lock_guard lock(S().mutex);
            WindowRecord* rec = Find(hwnd);
            parent = rec ? rec->parent : 0;
        }
        if (parent != 0) {
            LRESULT r = CallProc(parent, msg, wParam, lParam);
            // Any answer of the parent to the wheel is final, even 0. For WM_MOUSEACTIVATE only an
            // answer other than 0 decides, and otherwise MA_ACTIVATE is used.
            if (r != 0 || msg == WM_MOUSEWHEEL) return r;
        }
        return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // Clears what is still invalid; a window without painting code would otherwise be due for
        // painting again and again.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_SETTEXT:
        SetWindowTextW(hwnd, reinterpret_cast<const char16_t*>(lParam));
        return 1;
    default:
        return 0;
    }
}

// Activates the top-level window above hwnd if needed, then moves the focus and sends WM_KILLFOCUS
// and WM_SETFOCUS. hwnd = 0 takes the focus away without changing the active window. The focus is
// stored before the messages go out, so GetFocus already answers the new window inside them.
HWND SetFocus(HWND hwnd) {
    HWND former = 0;
    INativeWindow* native = nullptr;
    HWND root = 0;
    {
        std::lock_guard lock(S().mutex);
        former = S().focus;
        if (hwnd != 0) {
            WindowRecord* rec = Find(hwnd);
            if (!rec) {
                t_lastError = ERROR_INVALID_WINDOW_HANDLE;
                return 0;
            }
            native = rec->native;
            root = RootLocked(hwnd);
        }
        if (former == hwnd) return former;
    }
    if (root != 0 && GetActiveWindow() != root) {
        // The WM_ACTIVATE this sends may move the focus itself: by default the root takes it
        // through a nested SetFocus. That call does not activate again, since the root is already
        // stored as active.
        SetActiveWindow(root);
        std::lock_guard lock(S().mutex);
        // The activation may have put the focus on hwnd already; its messages are then sent and
        // must not be repeated.
        if (S().focus == hwnd) return former;
    }
    {
        std::lock_guard lock(S().mutex);
        // Read again because activation may have moved the focus. If the root took it on the way
        // to a child, the root is the one that gets WM_KILLFOCUS and is answered.
        former = S().focus;
        S().focus = hwnd;
    }
    if (former != 0) CallProc(former, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
    if (hwnd != 0) {
        if (native) native->NativeFocused();
        CallProc(hwnd, WM_SETFOCUS, static_cast<WPARAM>(former), 0);
    }
    return former;
}

HWND GetFocus() {
    std::lock_guard lock(S().mutex);
    return S().focus;
}

// The active window is stored before either message is sent, so a nested SetFocus sees it. An
// unknown window changes nothing, while 0 only deactivates. Neither the order of the windows nor
// their visibility is touched.
HWND SetActiveWindow(HWND hwnd) {
    HWND former = 0;
    {
        std::lock_guard lock(S().mutex);
        former = S().active;
        if (hwnd != 0 && !Find(hwnd)) return 0;
        if (former == hwnd) return former;
        S().active = hwnd;
    }
    // The window losing activation hears first, and each of the two is given the other's handle in
    // lParam.
    if (former != 0) CallProc(former, WM_ACTIVATE, WA_INACTIVE, hwnd);
    if (hwnd != 0) CallProc(hwnd, WM_ACTIVATE, WA_ACTIVE, former);
    return former;
}

HWND GetActiveWindow() {
    std::lock_guard lock(S().mutex);
    return S().active;
}

HWND SetCapture(HWND hwnd) {
    HWND former;
    {
        std::lock_guard lock(S().mutex);
        former = S().capture;
        // Capturing for a handle that is not a window releases the capture.
        S().capture = Find(hwnd) ? hwnd : 0;
    }
    // Setting the capture again on the same window sends no message.
    if (former != 0 && former != hwnd) CallProc(former, WM_CAPTURECHANGED, 0, hwnd);
    return former;
}

bool ReleaseCapture() {
    HWND former;
    {
        std::lock_guard lock(S().mutex);
        former = S().capture;
        S().capture = 0;
    }
    if (former != 0) CallProc(former, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    std::lock_guard lock(S().mutex);
    return S().capture;
}

// Only marks the area and wakes the window's thread; painting happens later in its dispatch or at
// once through UpdateWindow.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    INativeWindow* native = nullptr;
    std::thread::id thread;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        RECT client = ClientRectLocked(*rec);
        RECT part = client;
        // Null stands for the whole client area. A rectangle entirely outside it leaves nothing to
        // do, which still counts as success.
        if (rect && !IntersectRect(part, *rect, client)) return true;
        // One rectangle around everything invalid is kept: {0, 0, 10, 10} and {90, 90, 100, 100}
        // become {0, 0, 100, 100}.
        rec->update = UnionRect(rec->update, part);
        // A request to erase stays until the area is painted or validated, even when later calls
        // do not ask for it.
        rec->erase = rec->erase || erase;
        native = rec->native;
        thread = rec->thread;
    }
    if (native) native->NativeInvalidated();
    WakeThread(thread);
    return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    // One rectangle cannot hold what is left of a partial validation; it stays whole
    // unless the validated part covers it.
    if (!rect) {
        rec->update = RECT{};
    } else {
        // The union equals *rect exactly when *rect covers the invalid part. With {10, 10, 20, 20}
        // invalid, {0, 0, 50, 50} clears it, while {0, 0, 15, 50} gives the union {0, 0, 20, 50}
        // and leaves it whole.
        RECT u = UnionRect(rec->update, *rect);
        if (u == *rect) rec->update = RECT{};
    }
    if (IsRectEmpty(rec->update)) rec->erase = false;
    return true;
}

// Answers whether anything is invalid; rect may be null when only that matters. The area is not
// validated by asking.
bool GetUpdateRect(HWND hwnd, RECT* rect) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return false;
    if (rect) *rect = rec->update;
    return !IsRectEmpty(rec->update);
}

// Sends WM_PAINT at once instead of leaving it to the dispatch. True means that the window exists,
// not that it was painted.
bool UpdateWindow(HWND hwnd) {
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        // A hidden window keeps its invalid area until it is shown, and a call from inside
        // WM_PAINT does not start a second painting.
        if (IsRectEmpty(rec->update) || rec->painting || !VisibleLocked(rec)) return true;
        // The area moves to paintRect before the message goes out. What the procedure invalidates
        // while painting collects in update and leads to another painting instead of being lost.
        rec->paintRect = rec->update;
        rec->update = RECT{};
        rec->erase = false;
        rec->painting = true;
    }
    CallProc(hwnd, WM_PAINT, 0, 0);
    std::lock_guard lock(S().mutex);
    // The window may have been destroyed while painting, so it is looked up anew.
    if (WindowRecord* rec = Find(hwnd)) rec->painting = false;
    return true;
}

RECT BeginPaint(HWND hwnd) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec) return RECT{};
    // Inside WM_PAINT the area was already taken by UpdateWindow, so repeated calls answer the
    // same rectangle.
    if (rec->painting) return rec->paintRect;
    // Painting outside WM_PAINT: take what is invalid, or the whole window.
    RECT r = IsRectEmpty(rec->update) ? ClientRectLocked(*rec) : rec->update;
    rec->update = RECT{};
    rec->erase = false;
    return r;
}

// Nothing is left to close: the area is validated when painting begins, and UpdateWindow clears
// the painting flag itself.
void EndPaint(HWND) {}

void* GetNativeHandle(HWND hwnd) {
    INativeWindow* native = nullptr;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return nullptr;
        native = rec->native;
    }
    return native ? native->NativeHandle() : nullptr;
}

// The way back from the native window to the record, for bounds changed on that side. It does not
// call the native window, which would send the change round in a circle, and WM_WINDOWPOSCHANGING
// is left out because the move has already happened.
void NotifyNativeBounds(HWND hwnd, const RECT& bounds) {
    WINDOWPOS wp{
        hwnd, 0, bounds.left, bounds.top, bounds.Width(), bounds.Height(), SWP_NOZORDER | SWP_NOACTIVATE};
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        // Bounds already stored cause no message, which also ends the echo of a SetWindowPos.
        if (!rec || rec->bounds == bounds) return;
        RECT old = rec->bounds;
        rec->bounds = bounds;
        if (old.left == bounds.left && old.top == bounds.top) wp.flags |= SWP_NOMOVE;
        if (old.Width() == bounds.Width() && old.Height() == bounds.Height()) {
            wp.flags |= SWP_NOSIZE;
        } else {
            rec->update = ClientRectLocked(*rec);
            rec->erase = true;
        }
        if ((rec->style & (WS_MAXIMIZE | WS_MINIMIZE)) == 0) rec->normalBounds = bounds;
    }
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

// Codes without a case of their own share the text for an unknown error.
std::u16string SysErrorMessage(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        return u"操作成功完成。";
    case ERROR_FILE_NOT_FOUND:
        return u"系统找不到指定的文件。";
    case ERROR_INVALID_HANDLE:
        return u"句柄无效。";
    case ERROR_NOT_ENOUGH_MEMORY:
        return u"存储空间不足，无法处理此命令。";
    case ERROR_INVALID_PARAMETER:
        return u"参数错误。";
    case ERROR_INVALID_WINDOW_HANDLE:
        return u"无效的窗口句柄。";
    default:
        return u"未知错误。";
    }
}

// The former recorder is answered so that it can be put back later; an empty one turns recording
// off.
WindowSystemRecorder SetWindowSystemRecorder(WindowSystemRecorder recorder) {
    std::lock_guard lock(S().mutex);
    std::swap(S().recorder, recorder);
    return recorder;
}

SystemMoveHandler SetSystemMoveHandler(SystemMoveHandler handler) {
    std::lock_guard lock(S().mutex);
    std::swap(S().moveHandler, handler);
    return handler;
}

// Checks the arguments, lets SetWindowPos do the moving and sizing, then stores a copy of the
// image, so the caller may release its pixels afterwards. Without a size the old pixels stay, and
// only alpha, colour key and flags are replaced.
bool UpdateLayeredWindow(HWND hwnd, const POINT* position, const SIZE* size, const uint32_t* pixels,
                         int32_t stride, POINT src, uint32_t colorKey, uint8_t constantAlpha,
                         uint32_t flags) {
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) {
            t_lastError = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
        // stride counts pixels, not bytes, and a row must reach the last column read: src.x = 4
        // with a width of 100 needs a stride of at least 104. An empty size needs no pixels.
        if ((rec->exStyle & WS_EX_LAYERED) == 0 || (size && (size->cx < 0 || size->cy < 0)) ||
            (size && (size->cx > 0 && size->cy > 0) && (!pixels || stride < src.x + size->cx))) {
            t_lastError = ERROR_INVALID_PARAMETER;
            return false;
        }
    }
    if (position || size) {
        UINT f = SWP_NOZORDER | SWP_NOACTIVATE | (position ? 0u : SWP_NOMOVE) | (size ? 0u : SWP_NOSIZE);
        // Called without the lock, as it sends messages; these may destroy the window, hence the
        // second lookup below.
        SetWindowPos(hwnd, 0, position ? position->x : 0, position ? position->y : 0, size ? size->cx : 0,
                     size ? size->cy : 0, f);
    }
    RECT placed;
    INativeWindow* native = nullptr;
    {
        std::lock_guard lock(S().mutex);
        WindowRecord* rec = Find(hwnd);
        if (!rec) return false;
        LayeredImage& img = rec->layered;
        if (size) {
            img.width = size->cx;
            img.height = size->cy;
            img.pixels.assign(static_cast<size_t>(size->cx) * static_cast<size_t>(size->cy), 0);
            // Rows are packed without gaps in the copy. With a width of 3, a stride of 8 and src =
            // (2, 1), pixel (1, 0) is read from 1 * 8 + 3 = 11 and stored at index 1.
            for (int32_t y = 0; y < size->cy && pixels; ++y)
                for (int32_t x = 0; x < size->cx; ++x)
                    img.pixels[static_cast<size_t>(y) * static_cast<size_t>(size->cx) +
                               static_cast<size_t>(x)] =
                        pixels[static_cast<size_t>(src.y + y) * static_cast<size_t>(stride) +
                               static_cast<size_t>(src.x + x)];
        }
        img.constantAlpha = constantAlpha;
        img.flags = flags;
        img.colorKey = colorKey;
        rec->hasLayeredImage = true;
        // The rectangle is taken from the record after the move, so the event shows where the
        // window really ended up.
        POINT o = ScreenOriginLocked(*rec);
        placed = RECT{o.x, o.y, o.x + rec->bounds.Width(), o.y + rec->bounds.Height()};
        native = rec->native;
    }
    Record(WindowSystemEvent{WindowSystemEvent::Kind::LayeredUpdate, hwnd, 0, placed, flags, 0});
    if (native) native->NativeInvalidated();
    return true;
}

// False until UpdateLayeredWindow has succeeded once for the window. image may be null to ask only
// whether there is one; otherwise it receives a full copy.
bool GetLayeredWindowImage(HWND hwnd, LayeredImage* image) {
    std::lock_guard lock(S().mutex);
    WindowRecord* rec = Find(hwnd);
    if (!rec || !rec->hasLayeredImage) return false;
    if (image) *image = rec->layered;
    return true;
}

} // namespace winapi

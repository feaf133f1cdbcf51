// The views and dialogs on a real X server (the program's own Xvfb, no window manager):
// what the server stacks, which window the pointer is over, real clicks and drags sent
// through xdotool, and pictures of what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ViewsFixture.h"
#include "vcl/Controls.h"
#include "winapi/Window.h"

namespace xdisplay {

inline xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// The X window that shows a window of the table (its top-level widget's window).
inline xcb_window_t XWindowOf(winapi::HWND hwnd) {
    auto* w = static_cast<QWidget*>(winapi::GetNativeHandle(hwnd));
    return w ? static_cast<xcb_window_t>(w->window()->winId()) : xcb_window_t{XCB_WINDOW_NONE};
}

// The mapped children of the root, bottom first, as the server stacks them.
inline std::vector<xcb_window_t> MappedStack() {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, Root()), nullptr), &free);
    std::vector<xcb_window_t> mapped;
    if (!tree) return mapped;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &free);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) mapped.push_back(children[i]);
    }
    return mapped;
}

// The top-level window that takes the pointer where it is now (input shapes count).
inline xcb_window_t WindowUnderPointer() {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> p(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, Root()), nullptr), &free);
    return p ? p->child : xcb_window_t{XCB_WINDOW_NONE};
}

// Where the server has the window, in screen coordinates.
inline winapi::RECT XBounds(xcb_window_t w) {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &free);
    if (!g) return {};
    return winapi::RECT{g->x, g->y, g->x + g->width, g->y + g->height};
}

inline xcb_atom_t Atom(const std::string& name) {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> a(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()),
                              nullptr),
        &free);
    return a ? a->atom : xcb_atom_t{XCB_ATOM_NONE};
}

inline std::string TextProperty(xcb_window_t w, const std::string& name, const std::string& type) {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> p(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atom(name), Atom(type), 0, 1024), nullptr),
        &free);
    if (!p) return "";
    return std::string(static_cast<const char*>(xcb_get_property_value(p.get())),
                       static_cast<size_t>(xcb_get_property_value_length(p.get())));
}

inline xcb_window_t TransientFor(xcb_window_t w) {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> p(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &free);
    if (!p || xcb_get_property_value_length(p.get()) < 4) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(p.get()));
}

// Runs xdotool on the program's display; answers whether it succeeded.
inline bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// The centre of a control in screen coordinates.
inline winapi::POINT ScreenCentre(vcl::TControl* control) {
    return control->ClientToScreen(winapi::POINT{control->Width() / 2, control->Height() / 2});
}

// What the screen shows in a rectangle, as a person sees it.
inline QImage ScreenPicture(const winapi::RECT& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.left, r.top, r.Width(), r.Height()).toImage();
}

inline void SaveScreenPicture(const QImage& image, const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(TestOutputFolder()) / "screenshots";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string()), "PNG")) << name;
}

} // namespace xdisplay

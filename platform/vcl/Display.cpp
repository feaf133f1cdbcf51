/*
 * Connects the class library to the real display. Screen geometry flows from Qt into the desktop
 * metrics of winapi, once at the start and again on each change signal. The translucency check and
 * the transient parent use the X connection that Qt already holds, and without one they skip the X
 * requests.
 */
#include "vcl/Display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRect>
#include <QScreen>
#include <QTranslator>
#include <QWindow>

#include <xcb/xcb.h>

#include <string>

#include "winapi/Desktop.h"

namespace vcl::detail {

namespace {

bool Offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

winapi::RECT Rect(const QRect& r) {
    // The right and bottom of a RECT are exclusive, while QRect::right() is x + width - 1, so the
    // size is added: 1920 wide at x = 0 gives right = 1920.
    return winapi::RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The taskbar is what the work area leaves of the screen, along one edge.
void ApplyScreen(const QScreen* screen) {
    if (!screen) return;
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    // Starting from the current metrics keeps the fields that are not set here.
    winapi::DesktopMetrics m = winapi::GetDesktopMetrics();
    m.screenWidth = g.width();
    m.screenHeight = g.height();
    m.bitsPerPixel = screen->depth();
    m.hasTaskbar = a != g && a.isValid();
    if (m.hasTaskbar) {
        // The first edge that differs wins, the bottom before the others. With a 1920x1080 screen
        // and a work area 1040 high from the top, a.bottom() is 1039, so the bar spans y from 1040
        // to 1080.
        QRect t = g;
        if (a.bottom() < g.bottom())
            t.setTop(a.bottom() + 1);
        else if (a.top() > g.top())
            t.setBottom(a.top() - 1);
        else if (a.right() < g.right())
            t.setLeft(a.right() + 1);
        else
            t.setRight(a.left() - 1);
        // Relative to the screen's own corner, since a screen need not start at 0,0 of the virtual
        // desktop.
        m.taskbarRect = Rect(t.translated(-g.topLeft()));
    }
    winapi::SetDesktopMetrics(m);
}

} // namespace

void FollowScreen(QObject* context) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || Offscreen()) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    ApplyScreen(screen);
    if (!screen) return;
    // Both connections end with context or with the screen, so the captured pointer is not used
    // after either is gone.
    QObject::connect(screen, &QScreen::geometryChanged, context, [screen] { ApplyScreen(screen); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, context, [screen] { ApplyScreen(screen); });
}

bool InstallChineseTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    static const char kMark[] = "qorChineseTranslations";
    // The outcome is kept on the application object, a failure too, so a failed load is not tried
    // again.
    QVariant done = app->property(kMark);
    if (done.isValid()) return done.toBool();
    // Parented to the application, so it outlives whichever module loaded it.
    auto* translator = new QTranslator(app);
    bool loaded = translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    app->setProperty(kMark, loaded);
    return loaded;
}

bool TranslucencyBlended() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* c = x11->connection();
    const QScreen* screen = QGuiApplication::primaryScreen();
    int number = screen ? std::max(0, static_cast<int>(QGuiApplication::screens().indexOf(screen))) : 0;
    // A compositing manager owns this selection while it runs.
    const std::string name = "_NET_WM_CM_S" + std::to_string(number);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    if (!atom) return false;
    xcb_atom_t a = atom->atom;
    free(atom);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    bool composited = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return composited;
}

void SetTransientParent(QWindow* window, QWindow* parent) {
    if (!window) return;
    if (window->transientParent() != parent) window->setTransientParent(parent);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Both platform windows must exist already, because winId() would otherwise create them.
    if (!x11 || !x11->connection() || !parent || !window->handle() || !parent->handle()) return;
    // Qt writes the property only when it maps a window of a dialog-like type; a window
    // manager reads it whenever it changes.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto parentId = static_cast<xcb_window_t>(parent->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parentId);
}

} // namespace vcl::detail

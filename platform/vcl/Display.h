// Internal to vcl: what the display gives the class library besides windows: the screen's
// size and work area, Qt's own dialogs in Chinese, and whether translucent windows are
// blended (an X server without a compositor shows their transparent pixels black).
#pragma once

class QObject;
class QWindow;

namespace vcl::detail {

// Sets the desktop metrics of winapi from the primary screen and keeps them in step while
// context lives. Offscreen there is no real desktop: the metrics stay as tests set them.
void FollowScreen(QObject* context);
// Loads Qt's Chinese translations once per process, so its file and message dialogs speak
// Chinese; answers whether they were found.
bool InstallChineseTranslations();
// Translucent windows are blended with what lies below them.
bool TranslucencyBlended();
// Makes parent the transient parent of window, also on a window that is shown already.
void SetTransientParent(QWindow* window, QWindow* parent);

} // namespace vcl::detail

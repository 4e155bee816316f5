#pragma once
// The few X calls of the end-to-end tests, apart from Qt's headers (Xlib's macros clash with them).
#include <QImage>
#include <QString>

namespace XDisplay {

// An open connection to the display (":N"), or null.
void* Open(const QString& display);
void Close(void* connection);
// Asks the window to close as a window manager does (WM_PROTOCOLS / WM_DELETE_WINDOW).
bool RequestClose(void* connection, unsigned long window);
// The whole screen.
QImage Grab(void* connection);

} // namespace XDisplay

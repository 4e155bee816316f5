/*
 * Wraps Xlib behind an opaque pointer: Open yields the connection, the other functions cast it
 * back, and Close ends it. RequestClose and Grab need a connection that is not null.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace XDisplay {

void* Open(const QString& display)
{
    return XOpenDisplay(display.toLatin1().constData());
}

void Close(void* connection)
{
    if (connection)
        XCloseDisplay(static_cast<Display*>(connection));
}

bool RequestClose(void* connection, unsigned long window)
{
    auto* x = static_cast<Display*>(connection);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs: the protocol atom first, then the time.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, window, False, NoEventMask, &e);
    // Xlib buffers requests; unflushed, the message could stay here while the caller waits for the
    // window to close.
    XFlush(x);
    return sent != 0;
}

QImage Grab(void* connection)
{
    auto* x = static_cast<Display*>(connection);
    const ::Window root = DefaultRootWindow(x);
    XWindowAttributes a;
    XGetWindowAttributes(x, root, &a);
    XImage* image = XGetImage(x, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage shot(a.width, a.height, QImage::Format_RGB32);
    for (int row = 0; row < a.height; ++row)
        for (int col = 0; col < a.width; ++col)
            shot.setPixel(col, row, QRgb(XGetPixel(image, col, row)) | 0xff000000u);
    // XGetImage's result belongs to the caller; `shot` holds its own pixels.
    XDestroyImage(image);
    return shot;
}

} // namespace XDisplay

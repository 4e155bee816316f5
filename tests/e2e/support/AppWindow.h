#pragma once
// The real application in a real window for end-to-end tests: an Xvfb display of its own, the
// `velmora` process on it, and the user's hands (xdotool: real pointer and key events). Where to
// click comes from the application itself: its debug-only UI probe lists every visible named
// item with its rectangle and text.
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace E2E {

// One named item of the window as the probe reports it.
struct Item {
    QString name;
    QRectF rect;
    QString text;
    bool enabled = true;
};

class AppWindow {
public:
    AppWindow();
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Starts the display (false with a warning when it does not come up).
    bool StartDisplay(const QString& geometry = QStringLiteral("1024x800x24"));
    QString Display() const { return display_; }

    // Starts the application with the variables given over the process's own; its standard
    // error goes to LogPath(). `program` is the velmora executable.
    bool Start(const QString& program, const QProcessEnvironment& extra);
    // Closes the window as a window manager does; true when the process ended with 0.
    bool Close(int ms = 30000);
    void Kill();
    QString LogPath() const { return tmp_.filePath(QStringLiteral("velmora.log")); }
    QByteArray Log() const;

    QList<Item> Items();
    std::optional<Item> Find(const QString& name, const QString& textPart = {});
    std::optional<Item> WaitFor(const QString& name, const QString& textPart = {}, int ms = 30000);
    // Waits until the item (with that text) is shown and enabled.
    std::optional<Item> WaitEnabled(const QString& name, int ms = 30000);
    bool WaitGone(const QString& name, int ms = 30000);

    // A real click in the middle of the item; false when it does not show.
    bool Click(const QString& name, const QString& textPart = {});
    // Clicks the field, empties it and types the text.
    bool Type(const QString& field, const QString& text);
    bool Key(const QString& keys);
    // The alert with this text in its message, answered with its accept button (`accept`) or its
    // cancel button; true once it has gone.
    bool Answer(const QString& messagePart, bool accept = false, int ms = 60000);
    // The screen as it is now, saved under `folder` as e2e-<prefix>-<n>-<name>.png.
    bool Screenshot(const QString& folder, const QString& prefix, const QString& name);
    QImage Grab();

private:
    bool xdotool(const QStringList& args);
    QString probePath() const { return tmp_.filePath(QStringLiteral("probe")); }

    QTemporaryDir tmp_;
    QProcess xvfb_;
    QProcess app_;
    QString display_;
    void* x_ = nullptr;
    QString windowId_;
    int shots_ = 0;
};

} // namespace E2E

#pragma once
// The real application in a real window for end-to-end tests: an Xvfb display of its own, the
// `velmora` process on it, and the user's hands (xdotool: real pointer and key events). Where to
// click comes from the application itself: its debug-only UI probe lists every visible named
// item with its rectangle and text.
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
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

// The variables of a start against this configuration file (VELMORA_CONFIG) in this locale
// (LANG and LC_ALL); add others before Start.
QProcessEnvironment Configured(const QString& config, const QString& locale = QStringLiteral("C.UTF-8"));

// An English text of the application, as its window shows it (its first line: the layouts draw
// the others below).
QString Text(const char* key);

class AppWindow {
public:
    AppWindow();
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Starts the display (false with a warning when it does not come up).
    bool StartDisplay(const QString& geometry = QStringLiteral("1024x800x24"));
    QString Display() const { return display_; }

    // Starts the application (a new process each time) with the variables given over the
    // process's own; its standard error goes to LogPath(). `program` is the velmora executable.
    bool Start(const QString& program, const QProcessEnvironment& extra);
    // The process ended by itself (not killed) with exit code 0, within `ms` or before.
    bool EndedByItself(int ms = 30000);
    // Closes the window as a window manager does; true when the process ended by itself with 0.
    bool Close(int ms = 30000);
    void Kill();
    qint64 ProcessId() const { return app_.processId(); }
    QString LogPath() const { return tmp_.filePath(QStringLiteral("velmora.log")); }
    QByteArray Log() const;
    // Call from the test's cleanup(): a failed test function shows the application's log.
    void ShowLogIfFailed() const;

    // The visible named items of the application's window; empty while it shows none.
    QList<Item> Items();
    std::optional<Item> Find(const QString& name, const QString& textPart = {});
    // Waits until the window shows the item (its text containing `textPart`).
    std::optional<Item> WaitFor(const QString& name, const QString& textPart = {}, int ms = 30000);
    // Waits until the item is shown and enabled.
    std::optional<Item> WaitEnabled(const QString& name, int ms = 30000);
    // Waits until no such item shows.
    bool WaitGone(const QString& name, int ms = 30000);
    // Waits until no such item with `textPart` in its text shows.
    bool WaitTextGone(const QString& name, const QString& textPart, int ms = 10000);
    // The field of a text input layout shows exactly `text`.
    bool FieldShows(const QString& layout, const QString& text);

    // Gives the window the keyboard focus.
    bool Focus();
    // A real click in the middle of the item; false when it does not show.
    bool Click(const QString& name, const QString& textPart = {});
    // Clicks the field (a text input layout, an entry or a prompt's field), empties it and types.
    bool Type(const QString& field, const QString& text);
    bool Key(const QString& keys);
    // The alert with this text in its message, answered with its accept button (`accept`) or its
    // cancel button; true once it has gone.
    bool Answer(const QString& messagePart, bool accept = false, int ms = 60000);
    // A one-button alert with this text in its message, answered by its button.
    bool Dismiss(const QString& messagePart) { return Answer(messagePart, false); }

    // The screen as it is now, saved under `folder` as e2e-<prefix>-<n>-<name>.png (without a
    // prefix: e2e-<n>-<name>.png); n counts this window's screenshots.
    bool Screenshot(const QString& folder, const QString& prefix, const QString& name);
    // Where Screenshot(name) saves and with which prefix.
    void ScreenshotsTo(const QString& folder, const QString& prefix);
    bool Screenshot(const QString& name) { return Screenshot(shotFolder_, shotPrefix_, name); }
    QImage Grab();

private:
    bool xdotool(const QStringList& args, QByteArray* output = nullptr);
    // The window's place on the screen; empty when it cannot be read.
    QRect WindowRect();
    QString probePath() const { return tmp_.filePath(QStringLiteral("probe")); }

    QTemporaryDir tmp_;
    QProcess xvfb_;
    QProcess app_;
    QString display_;
    void* x_ = nullptr;
    QString windowId_;
    int shots_ = 0;
    QString shotFolder_;
    QString shotPrefix_;
};

} // namespace E2E

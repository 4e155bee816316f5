/*
 * Drives an application from outside on a private X display: xdotool supplies pointer and key
 * input, and a local socket reports which items the window shows. StartDisplay has to succeed
 * before Start, since display_ and x_ come from it. Items() asks the socket and also stores
 * windowId_, which closing, focusing, clicking and measuring the window rely on, so a lookup must
 * have seen the window first. The Find and Wait functions poll Items(), and Click, Type and Answer
 * build on them.
 */
#include "AppWindow.h"
#include "XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtTest>

namespace E2E {

QProcessEnvironment Configured(const QString& config, const QString& locale)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELMORA_CONFIG"), config);
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

QString Text(const char* key)
{
    // Read once, on the first call, and kept for the rest of the test process. Without the file
    // the table stays empty and each lookup gives an empty string.
    static const QJsonObject table = [] {
        QFile file(QStringLiteral(VELMORA_TEXTS_TABLE));
        if (!file.open(QIODevice::ReadOnly))
            qWarning("no table of texts at %s", VELMORA_TEXTS_TABLE);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    // "Sign in\r\nor register" gives "Sign in". A key that is not in the table gives an empty
    // string.
    return table.value(QLatin1String(key)).toString().section(QStringLiteral("\r\n"), 0, 0);
}

AppWindow::AppWindow() = default;

AppWindow::~AppWindow()
{
    // The order matters: the application goes first, then this side's X connection, then the
    // server. Xlib's default handler ends the whole process when it finds its server gone, so the
    // connection must be closed while Xvfb still runs.
    Kill();
    XDisplay::Close(x_);
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000))
            xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
}

bool AppWindow::StartDisplay(const QString& geometry)
{
    // A display of its own: Xvfb picks a free number and tells it on its standard output.
    xvfb_.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), geometry});
    if (!xvfb_.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // Waits in slices of 100 ms until a complete line is there, so a number that has only partly
    // arrived is not taken. The line "99\n" becomes the display ":99".
    while (!xvfb_.canReadLine() && t.elapsed() < 15000)
        xvfb_.waitForReadyRead(100);
    if (!xvfb_.canReadLine()) {
        qWarning("Xvfb did not tell its display");
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine()).trimmed();
    x_ = XDisplay::Open(display_);
    return x_ != nullptr;
}

bool AppWindow::Start(const QString& program, const QProcessEnvironment& extra)
{
    // A killed run can leave its socket file behind, and a new server cannot bind to a path that
    // already exists.
    QFile::remove(probePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Later inserts win: the system's variables, then the caller's, then the fixed ones below. A
    // DISPLAY in `extra` is therefore overridden.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMORA_UI_PROBE"), probePath());
    // The single-instance socket and Qt's own files stay in this test's folder.
    env.insert(QStringLiteral("TMPDIR"), tmp_.path());
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // Keeps the session of the desktop the tests run from out of the application's reach.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // In the sanitizer build the application ends with TLS connections of its network threads
    // still open, whose OpenSSL state (and Mesa's) LeakSanitizer reports at exit (a plain sign-in
    // and close shows it too): memory errors are still caught as it runs, leaks at the end are not.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    app_.setProcessEnvironment(env);
    // Appending keeps the output of earlier starts, so a test that restarts the application has
    // one log of all its runs.
    app_.setStandardErrorFile(LogPath(), QIODevice::Append);
    app_.start(program, {});
    // True means the process runs, not that its window is up; wait for an item before acting on
    // it.
    return app_.waitForStarted(5000);
}

// waitForFinished returns false for a process that is already over, hence the look at the state
// first. After a timeout the application is left running.
bool AppWindow::EndedByItself(int ms)
{
    // It may have ended already, while the test waited for something else.
    if (app_.state() != QProcess::NotRunning && !app_.waitForFinished(ms)) {
        qWarning("the application still runs");
        return false;
    }
    const bool clean = app_.exitStatus() == QProcess::NormalExit && app_.exitCode() == 0;
    if (!clean)
        qWarning("the application ended with status %d, exit code %d", int(app_.exitStatus()),
                 app_.exitCode());
    return clean;
}

// Uses the window id of the last Items() call that saw a window; before such a call this fails at
// once.
bool AppWindow::Close(int ms)
{
    if (windowId_.isEmpty() || !XDisplay::RequestClose(x_, windowId_.toULong())) {
        qWarning("the window could not be asked to close");
        return false;
    }
    return EndedByItself(ms);
}

void AppWindow::Kill()
{
    if (app_.state() != QProcess::NotRunning) {
        app_.kill();
        // kill() only sends the signal. Waiting lets QProcess notice the end, without which a
        // following Start would be refused as already running.
        app_.waitForFinished(5000);
    }
}

QByteArray AppWindow::Log() const
{
    QFile f(LogPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AppWindow::ShowLogIfFailed() const
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << "the application's log:\n" << QString::fromUtf8(Log());
}

// Opens a new connection for each call and blocks without an event loop. A failed connection, a
// cut-off answer and an answer without windows all give an empty list.
QList<Item> AppWindow::Items()
{
    QLocalSocket socket;
    socket.connectToServer(probePath());
    if (!socket.waitForConnected(1000))
        return {};
    socket.write("dump\n");
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    // The answer is one line of JSON that may come in several pieces; its newline marks the end.
    while (!answer.endsWith('\n') && t.elapsed() < 5000)
        if (socket.waitForReadyRead(1000))
            answer += socket.readAll();
    const QJsonArray windows =
        QJsonDocument::fromJson(answer).object().value(QStringLiteral("windows")).toArray();
    QList<Item> list;
    if (windows.isEmpty())
        return list;
    // Only the first window listed counts. With none listed, the function has returned above and
    // windowId_ keeps its former value.
    const QJsonObject window = windows.first().toObject();
    windowId_ = window.value(QStringLiteral("id")).toString();
    for (const QJsonValue& v : window.value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        list.append({o.value(QStringLiteral("name")).toString(),
                     QRectF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble(),
                            o.value(QStringLiteral("width")).toDouble(),
                            o.value(QStringLiteral("height")).toDouble()),
                     o.value(QStringLiteral("text")).toString(),
                     o.value(QStringLiteral("enabled")).toBool()});
    }
    return list;
}

// The first match in the probe's order wins. An item of zero width counts as not shown, and an
// empty `textPart` accepts any text.
std::optional<Item> AppWindow::Find(const QString& name, const QString& textPart)
{
    for (const Item& i : Items())
        if (i.name == name && (textPart.isEmpty() || i.text.contains(textPart)) && i.rect.width() > 0)
            return i;
    return std::nullopt;
}

// The limit is checked between polls, so a slow Items() call can run past `ms`; with `ms` at 0
// there is no lookup at all.
std::optional<Item> AppWindow::WaitFor(const QString& name, const QString& textPart, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (auto found = Find(name, textPart))
            return found;
        QTest::qWait(100);
    }
    return std::nullopt;
}

std::optional<Item> AppWindow::WaitEnabled(const QString& name, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (auto found = Find(name); found && found->enabled)
            return found;
        QTest::qWait(100);
    }
    return std::nullopt;
}

bool AppWindow::WaitGone(const QString& name, int ms)
{
    return WaitTextGone(name, QString(), ms);
}

// An empty answer counts as gone too, so this also returns true when the window has closed or the
// probe does not reply.
bool AppWindow::WaitTextGone(const QString& name, const QString& textPart, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (!Find(name, textPart))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// The items come as a flat list, so the field is matched by place: a layout at (100, 200) sized
// 300x60 owns the input field whose centre is (250, 230). Looks once, without waiting.
bool AppWindow::FieldShows(const QString& layout, const QString& text)
{
    const auto outer = Find(layout);
    if (!outer)
        return false;
    for (const Item& i : Items())
        if (i.name == QLatin1String("textInputField") && outer->rect.contains(i.rect.center()))
            return i.text == text;
    return false;
}

// Runs on the private display, never on the desktop's own. `output` is written only on success.
bool AppWindow::xdotool(const QStringList& args, QByteArray* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("xdotool %s failed", qPrintable(args.join(QLatin1Char(' '))));
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

QRect AppWindow::WindowRect()
{
    QByteArray shell; // X=.., Y=.., WIDTH=.., HEIGHT=.., one per line
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId_}, &shell))
        return {};
    QMap<QByteArray, int> v;
    // "WIDTH=800" splits at index 5 into "WIDTH" and 800. Lines without a name before "=" are
    // skipped, and a missing size reads as 0, which makes the rectangle invalid.
    for (const QByteArray& line : shell.split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1).toInt());
    return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
}

bool AppWindow::Focus()
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId_});
}

bool AppWindow::Click(const QString& name, const QString& textPart)
{
    // The lookup also refreshes windowId_, which the click below needs.
    const auto item = WaitFor(name, textPart);
    if (!item) {
        qWarning("no visible %s", qPrintable(name));
        return false;
    }
    const QPointF c = item->rect.center();
    // Coordinates are relative to the window and cut to whole pixels: x 20 with width 101 has its
    // centre at 70.5 and is clicked at 70.
    const bool done = xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId_,
                               QString::number(int(c.x())), QString::number(int(c.y())),
                               QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(150);
    return done;
}

bool AppWindow::Type(const QString& field, const QString& text)
{
    // Each step runs only if the one before succeeded, so after a failed click no keys go to
    // whatever else has the focus.
    return Click(field) &&
           xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                    QStringLiteral("BackSpace")}) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

bool AppWindow::Key(const QString& keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool AppWindow::Answer(const QString& messagePart, bool accept, int ms)
{
    if (!WaitFor(QStringLiteral("alertMessage"), messagePart, ms)) {
        qWarning("no alert saying \"%s\"", qPrintable(messagePart));
        // Lists the alerts that are showing, to tell a different message from no alert at all.
        for (const Item& i : Items())
            if (i.name == QLatin1String("alertMessage"))
                qWarning("  an alert says \"%s\"", qPrintable(i.text));
        return false;
    }
    // Waiting until the alert has gone keeps the next step from acting on a window it still
    // covers.
    return Click(accept ? QStringLiteral("alertAccept") : QStringLiteral("alertCancel")) &&
           WaitTextGone(QStringLiteral("alertMessage"), messagePart, 10000);
}

QImage AppWindow::Grab()
{
    return XDisplay::Grab(x_);
}

bool AppWindow::Screenshot(const QString& folder, const QString& prefix, const QString& name)
{
    if (folder.isEmpty()) {
        qWarning("no folder for the screenshots");
        return false;
    }
    QTest::qWait(500); // the newest frame on the screen
    // The window alone, not the empty screen around it.
    const QRect window = WindowRect();
    const QImage screen = Grab();
    // Cut to the screen: a window 300 wide at x 900 on a screen of 1024 keeps 124 columns. If its
    // place cannot be read, the whole screen is saved.
    const QImage shot = window.isValid() ? screen.copy(window.intersected(screen.rect())) : screen;
    QDir().mkpath(folder);
    // The third shot, with prefix "login" and name "mail", becomes e2e-login-03-mail.png. The
    // counter advances even when saving fails.
    const QString path = QStringLiteral("%1/e2e-%2%3-%4.png")
                             .arg(folder, prefix.isEmpty() ? QString() : prefix + QLatin1Char('-'))
                             .arg(++shots_, 2, 10, QLatin1Char('0'))
                             .arg(name);
    if (shot.isNull() || !shot.save(path)) {
        qWarning("no screenshot %s", qPrintable(path));
        return false;
    }
    return true;
}

void AppWindow::ScreenshotsTo(const QString& folder, const QString& prefix)
{
    shotFolder_ = folder;
    shotPrefix_ = prefix;
}

} // namespace E2E

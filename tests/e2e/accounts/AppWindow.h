#pragma once
// The real application in a real window for end-to-end tests: an Xvfb display of its own, the
// velmora process started against a given configuration, what its window shows (the debug-only
// UI probe: objectName, rectangle and text of every visible named item), and real X input
// through xdotool. Screenshots of the X screen go to SCREENSHOT_DIR.
#include "../journey/XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace E2E {

struct Item {
    QString name;
    QRectF rect;
    QString text;
    bool enabled = true;
};

class AppWindow {
public:
    ~AppWindow()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        XDisplay::Close(x_);
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished(5000);
        }
    }

    // Xvfb picks a free display and tells its number on its standard output.
    bool StartDisplay()
    {
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x800x24")});
        if (!xvfb_.waitForStarted(5000) || !xvfb_.waitForReadyRead(15000))
            return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine()).trimmed();
        x_ = XDisplay::Open(display_);
        return x_ != nullptr;
    }

    // Starts velmora with the configuration file (a new process each time).
    bool Start(const QString& config)
    {
        config_ = config;
        QFile::remove(probePath());
        app.setProcessEnvironment(Environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELMORA_APP), {});
        return app.waitForStarted(5000);
    }
    // The process ended by itself (not killed), with exit code 0.
    bool EndedByItself(int ms = 30000)
    {
        // It may have ended already, while the test waited for something else.
        if (app.state() != QProcess::NotRunning && !app.waitForFinished(ms)) {
            qWarning("the application still runs");
            return false;
        }
        if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            qWarning("the application ended with status %d, exit code %d", int(app.exitStatus()),
                     app.exitCode());
        return app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
    }
    // Asks the window to close as a window manager does; the process must end by itself.
    bool Close() { return XDisplay::RequestClose(x_, windowId_.toULong()) && EndedByItself(); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VELMORA_CONFIG"), config_);
        env.insert(QStringLiteral("VELMORA_UI_PROBE"), probePath());
        // The single-instance socket and Qt's own files stay in this test's folder.
        env.insert(QStringLiteral("TMPDIR"), tmp_.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // In the sanitizer build the application ends with TLS connections of its network
        // threads still open, whose OpenSSL state LeakSanitizer reports at exit (a plain sign-in
        // and close shows it too): memory errors are still caught, leaks at the end are not.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

    // The visible named items of the application's window; empty while it shows none.
    QList<Item> Items()
    {
        QLocalSocket socket;
        socket.connectToServer(probePath());
        if (!socket.waitForConnected(1000))
            return {};
        socket.write("dump\n");
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        while (!answer.endsWith('\n') && t.elapsed() < 5000)
            if (socket.waitForReadyRead(1000))
                answer += socket.readAll();
        const QJsonArray windows =
            QJsonDocument::fromJson(answer).object().value(QStringLiteral("windows")).toArray();
        QList<Item> list;
        if (windows.isEmpty())
            return list;
        const QJsonObject window = windows.first().toObject();
        windowId_ = window.value(QStringLiteral("id")).toString();
        for (const QJsonValue& v : window.value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = v.toObject();
            list.append(
                {o.value(QStringLiteral("name")).toString(),
                 QRectF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble(),
                        o.value(QStringLiteral("width")).toDouble(),
                        o.value(QStringLiteral("height")).toDouble()),
                 o.value(QStringLiteral("text")).toString(), o.value(QStringLiteral("enabled")).toBool()});
        }
        return list;
    }
    std::optional<Item> Find(const QString& name, const QString& textPart = {})
    {
        for (const Item& i : Items())
            if (i.name == name && (textPart.isEmpty() || i.text.contains(textPart)) && i.rect.width() > 0)
                return i;
        return std::nullopt;
    }
    // Waits until the window shows the item (its text containing `textPart`).
    std::optional<Item> WaitFor(const QString& name, const QString& textPart = {}, int ms = 30000)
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
    bool WaitUntilGone(const QString& name, const QString& textPart = {}, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (Find(name, textPart) && t.elapsed() < ms)
            QTest::qWait(100);
        return !Find(name, textPart);
    }

    bool Xdotool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool Focus() { return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId_}); }
    // A real click in the middle of the item.
    bool Click(const QString& name, const QString& textPart = {})
    {
        const auto item = WaitFor(name, textPart);
        if (!item)
            return false;
        const QPointF c = item->rect.center();
        const bool clicked = Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId_,
                                      QString::number(int(c.x())), QString::number(int(c.y())),
                                      QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(150);
        return clicked;
    }
    // Clicks the field (a text input layout or a prompt's field), empties it and types.
    bool TypeInto(const QString& field, const QString& text)
    {
        return Click(field) &&
               Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                        QStringLiteral("BackSpace")}) &&
               Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    }
    // The field of a text input layout shows `text`.
    bool FieldShows(const QString& layout, const QString& text)
    {
        const auto outer = Find(layout);
        if (!outer)
            return false;
        for (const Item& i : Items())
            if (i.name == QLatin1String("textInputField") && outer->rect.contains(i.rect.center()))
                return i.text == text;
        return false;
    }
    // The alert with this message is answered with its accept button (or its only button).
    bool Answer(const QString& messagePart, bool accept)
    {
        if (!WaitFor(QStringLiteral("alertMessage"), messagePart))
            return false;
        return Click(accept ? QStringLiteral("alertAccept") : QStringLiteral("alertCancel")) &&
               WaitUntilGone(QStringLiteral("alertMessage"), messagePart);
    }
    bool Dismiss(const QString& messagePart) { return Answer(messagePart, false); }

    // The X screen as it is now.
    bool Screenshot(const QString& prefix, const QString& name)
    {
        QTest::qWait(500); // the newest frame on the screen
        const QImage shot = XDisplay::Grab(x_);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        return !shot.isNull() && shot.save(QStringLiteral(SCREENSHOT_DIR "/%1-%2-%3.png")
                                               .arg(prefix)
                                               .arg(++shots_, 2, 10, QLatin1Char('0'))
                                               .arg(name));
    }

    QProcess app;

private:
    QString probePath() const { return tmp_.filePath(QStringLiteral("probe")); }

    QTemporaryDir tmp_;
    QProcess xvfb_;
    QString display_;
    QString config_;
    void* x_ = nullptr;
    QString windowId_;
    int shots_ = 0;
};

} // namespace E2E

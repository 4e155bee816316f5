// A newcomer's journey through the real application in a real window: Velmora runs under its own
// Xvfb display against the local cloud, with a private keyring and session bus (the test runs
// inside tests/tools/with-keyring), and is driven only by X input events (xdotool): sign up,
// confirm the address through the link of the mail, sign in, reach the overview (its sensors, a
// refresh tick, the order and size buttons), quit by closing the window, start again and land
// signed in with the order and size chosen. Where to click comes from the application itself
// (its debug-only UI probe: objectName and rectangle of every visible named item). Screenshots
// of the X screen: build/screenshots/e2e-*.png.
#include "Harness.h"
#include "XDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Email = QStringLiteral("newcomer@example.com");
const QString Password = QStringLiteral("Journey2024");

// One named item of the window as the probe reports it.
struct Item {
    QString name;
    QRectF rect;
    QString text;
    bool enabled = true;
};

// Runs a helper program to its end; its standard output.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int* rc = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
    if (rc)
        *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class Journey : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    LocalCloudProcess cloud;
    QProcess xvfb;
    QString display;
    void* x = nullptr;
    QProcess app;
    QString windowId;
    int shots = 0;

    QString probePath() const { return tmp.filePath(QStringLiteral("probe")); }

    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VELMORA_CONFIG"), cloud.address(QStringLiteral("config")));
        env.insert(QStringLiteral("VELMORA_UI_PROBE"), probePath());
        // The single-instance socket and Qt's own files stay in this test's folder.
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        // The overview's minute between refreshes lasts 24 seconds (every wait of the application
        // shrinks alike: the keychain still gets 4 of its 10 seconds).
        env.insert(QStringLiteral("VELMORA_TIME_SCALE"), QStringLiteral("0.4"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Under the sanitizer build the application is checked for memory errors as it runs; its
        // leaks at the very end are not: OpenSSL's and Mesa's state of a whole GUI process that
        // ends without tearing its network clients down.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

    // The visible named items of the application's window; empty while it shows none.
    QList<Item> items()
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
        windowId = window.value(QStringLiteral("id")).toString();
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
    std::optional<Item> find(const QString& name, const QString& textPart = {})
    {
        for (const Item& i : items())
            if (i.name == name && (textPart.isEmpty() || i.text.contains(textPart)) && i.rect.width() > 0)
                return i;
        return std::nullopt;
    }
    // Waits until the window shows the item (its text containing `textPart`).
    std::optional<Item> waitFor(const QString& name, const QString& textPart = {}, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (auto found = find(name, textPart))
                return found;
            QTest::qWait(100);
        }
        return std::nullopt;
    }

    void xdotool(const QStringList& args)
    {
        int rc = 0;
        run(QStringLiteral("xdotool"), args, appEnvironment(), &rc);
        QVERIFY2(rc == 0, qPrintable(QStringLiteral("xdotool ") + args.join(QLatin1Char(' '))));
    }
    // A real click in the middle of the item.
    void click(const QString& name, const QString& textPart = {})
    {
        const auto item = waitFor(name, textPart);
        QVERIFY2(item, qPrintable(QStringLiteral("no visible ") + name));
        const QPointF c = item->rect.center();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId,
                 QString::number(int(c.x())), QString::number(int(c.y())), QStringLiteral("click"),
                 QStringLiteral("1")});
        QTest::qWait(150);
    }
    void typeInto(const QString& field, const QString& text)
    {
        click(field);
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                 QStringLiteral("BackSpace")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    }
    // The field of a text input layout shows `text`.
    bool fieldShows(const QString& layout, const QString& text)
    {
        const auto outer = find(layout);
        if (!outer)
            return false;
        for (const Item& i : items())
            if (i.name == QLatin1String("textInputField") && outer->rect.contains(i.rect.center()))
                return i.text == text;
        return false;
    }

    // The X screen as it is now.
    void screenshot(const QString& name)
    {
        QTest::qWait(500); // the newest frame on the screen
        const QImage shot = XDisplay::Grab(x);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(
            QStringLiteral(SCREENSHOT_DIR "/e2e-%1-%2.png").arg(++shots, 2, 10, QLatin1Char('0')).arg(name)));
    }

    void startApp()
    {
        QFile::remove(probePath());
        app.setProcessEnvironment(appEnvironment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELMORA_APP), {});
        QVERIFY(app.waitForStarted(5000));
    }
    // Closes the window as a window manager does (WM_DELETE_WINDOW); the process must end by itself.
    void closeWindow()
    {
        QVERIFY(XDisplay::RequestClose(x, windowId.toULong()));
        QVERIFY2(app.waitForFinished(30000), "the application ended when its window was closed");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
    // The overview's cells as shown, left to right: each one's sensor name and the text of one of
    // its rows (SensorName, CO2, datetimeStr, ...).
    QList<std::pair<QString, QString>> cells(const QString& row)
    {
        QList<Item> names, values;
        for (const Item& i : items()) {
            if (i.name == QLatin1String("SensorName"))
                names.append(i);
            if (i.name == row)
                values.append(i);
        }
        const auto byX = [](const Item& a, const Item& b) { return a.rect.x() < b.rect.x(); };
        std::sort(names.begin(), names.end(), byX);
        // A value belongs to the cell whose name starts left of it and nearest to it.
        QList<std::pair<QString, QString>> shown;
        for (const Item& name : std::as_const(names))
            shown.append({name.text, QString()});
        for (const Item& value : std::as_const(values)) {
            qsizetype owner = -1;
            for (qsizetype n = 0; n < names.size(); ++n)
                if (names.at(n).rect.left() - 6 <= value.rect.center().x())
                    owner = n;
            if (owner >= 0)
                shown[owner].second = value.text;
        }
        return shown;
    }
    QStringList cellNames()
    {
        QStringList names;
        for (const auto& [name, text] : cells(QStringLiteral("SensorName")))
            names.append(name);
        return names;
    }

    // A one-button alert with this message: answered by its button.
    void dismissAlert(const QString& messagePart)
    {
        QVERIFY2(waitFor(QStringLiteral("alertMessage"), messagePart), qPrintable(messagePart));
        click(QStringLiteral("alertCancel"));
        QElapsedTimer t;
        t.start();
        while (find(QStringLiteral("alertMessage")) && t.elapsed() < 10000)
            QTest::qWait(100);
        QVERIFY(!find(QStringLiteral("alertMessage")));
    }

    // What a sensor's set-up leaves in the cloud: a certificate, then the registration.
    void registerSensor(const QString& idToken, const QString& mac, const QString& name)
    {
        const QJsonObject cert = cloud.api("GET", QStringLiteral("/sensors/cert?mac=") + mac, idToken).json();
        QCOMPARE(cert.value(QStringLiteral("errorCode")).toInt(), 20000);
        const QJsonObject reg{{QStringLiteral("name"), name},
                              {QStringLiteral("sensorId"), cert.value(QStringLiteral("sensorId"))},
                              {QStringLiteral("mac"), mac},
                              {QStringLiteral("snsEndpointArn"), QString("")},
                              {QStringLiteral("certificateId"), cert.value(QStringLiteral("certificateId"))},
                              {QStringLiteral("interval"), 1},
                              {QStringLiteral("times"), 5},
                              {QStringLiteral("state"), 1}};
        const Reply posted = cloud.api("POST", QStringLiteral("/sensors"), idToken,
                                       QJsonDocument(reg).toJson(QJsonDocument::Compact));
        QCOMPARE(posted.json().value(QStringLiteral("errorCode")).toInt(), 20000);
    }

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(cloud.start());
        // A display of its own: Xvfb picks a free number and tells it on its standard output.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x800x24")});
        QVERIFY(xvfb.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine() || xvfb.waitForReadyRead(100), 15000);
        display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed();
        x = XDisplay::Open(display);
        QVERIFY2(x, qPrintable(display));
    }
    void cleanupTestCase()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        XDisplay::Close(x);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
        cloud.stop();
    }

    void signUpConfirmSignInQuitAndComeBack()
    {
        startApp();
        QVERIFY2(waitFor(QStringLiteral("LoginButton")), "the sign-in page shows");
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId});
        screenshot(QStringLiteral("sign-in"));

        // Sign up.
        typeInto(QStringLiteral("InputEmail"), Email);
        typeInto(QStringLiteral("InputPassword"), Password);
        QTRY_VERIFY(fieldShows(QStringLiteral("InputEmail"), Email));
        QTRY_VERIFY(fieldShows(QStringLiteral("InputPassword"), Password));
        click(QStringLiteral("RegisterButton"));
        QVERIFY(waitFor(QStringLiteral("alertMessage"), QStringLiteral("confirmation email")));
        screenshot(QStringLiteral("registered"));
        dismissAlert(QStringLiteral("confirmation email"));

        // Signing in before the address is confirmed sends the mail again.
        click(QStringLiteral("LoginButton"));
        dismissAlert(QStringLiteral("has not been confirmed"));

        // Confirm through the link of the newest mail.
        const QJsonArray mails = cloud
                                     .control("GET", QStringLiteral("/outbox?to=") +
                                                         QString::fromLatin1(QUrl::toPercentEncoding(Email)))
                                     .json()
                                     .value(QStringLiteral("mails"))
                                     .toArray();
        QVERIFY(mails.size() >= 2);
        const QString link = mails.last().toObject().value(QStringLiteral("link")).toString();
        QVERIFY2(link.startsWith(cloud.address(QStringLiteral("web"))), qPrintable(link));
        QCOMPARE(cloud.request("GET", QUrl(link)).status, 200);

        // Two sensors are set up for the account meanwhile.
        const Tokens tokens = cloud.signIn(QStringLiteral("newcomerexample.com"), Password);
        QVERIFY(!tokens.id.isEmpty());
        registerSensor(tokens.id, QStringLiteral("0a1b2c3d4e01"), QStringLiteral("Living room"));
        registerSensor(tokens.id, QStringLiteral("0a1b2c3d4e02"), QStringLiteral("Bedroom"));

        // Sign in with the form as it stayed: the overview of the shell, its two sensors in
        // registration order, not read yet (no minute has passed since they were registered).
        click(QStringLiteral("LoginButton"));
        QVERIFY2(waitFor(QStringLiteral("sortButton"), QStringLiteral("CO₂")), "the overview shows");
        QVERIFY(!find(QStringLiteral("LoginButton")));
        QTRY_COMPARE_WITH_TIMEOUT(cellNames(), (QStringList{"Living room", "Bedroom"}), 30000);
        QVERIFY(find(QStringLiteral("largeList")));
        QCOMPARE(find(QStringLiteral("sizeButton"))->text, QStringLiteral("View smaller"));
        screenshot(QStringLiteral("overview"));

        // Two minutes later in the cloud: a refresh tick (the minute on the time scale) shows the
        // sensors' new readings without anything clicked.
        const QList<std::pair<QString, QString>> timesBefore = cells(QStringLiteral("datetimeStr"));
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), 150}}).status,
            200);
        QTRY_VERIFY_WITH_TIMEOUT(cells(QStringLiteral("datetimeStr")) != timesBefore &&
                                     !cells(QStringLiteral("datetimeStr")).first().second.startsWith("--"),
                                 60000);
        QTRY_VERIFY_WITH_TIMEOUT(cells(QStringLiteral("CO2")).size() == 2 &&
                                     cells(QStringLiteral("CO2")).first().second != QLatin1String("0") &&
                                     cells(QStringLiteral("CO2")).last().second != QLatin1String("0"),
                                 30000);
        screenshot(QStringLiteral("overview-refreshed"));

        // CO2 order by its button (highest first), then the small layout by the other.
        click(QStringLiteral("sortButton"));
        QVERIFY(waitFor(QStringLiteral("sortButton"), QStringLiteral("registration")));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto co2 = cells(QStringLiteral("CO2"));
                return co2.size() == 2 && co2.first().second.toInt() >= co2.last().second.toInt();
            }(),
            10000);
        click(QStringLiteral("sizeButton"));
        QVERIFY(waitFor(QStringLiteral("smallList")));
        QVERIFY(!find(QStringLiteral("largeList")));
        QCOMPARE(find(QStringLiteral("sizeButton"))->text, QStringLiteral("View Larger"));
        QCOMPARE(cellNames().size(), 2);
        screenshot(QStringLiteral("overview-small"));

        // The menu: opened by its button, the sensor row leads to the overview again.
        click(QStringLiteral("menuButton"));
        QVERIFY(waitFor(QStringLiteral("flyoutRowTitle"), QStringLiteral("Add sensor")));
        QVERIFY(find(QStringLiteral("flyoutRowTitle"), QStringLiteral("Settings")));
        screenshot(QStringLiteral("menu"));
        click(QStringLiteral("flyoutRow0"));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("flyoutRowTitle")), 10000);
        QVERIFY(waitFor(QStringLiteral("smallList")));

        // Quit by closing the window; the next start is signed in.
        closeWindow();
        startApp();
        QVERIFY2(waitFor(QStringLiteral("sortButton")), "signed in on the next start");
        QVERIFY(!find(QStringLiteral("LoginButton")));
        // The order and the layout chosen before.
        QVERIFY(waitFor(QStringLiteral("sortButton"), QStringLiteral("registration")));
        QVERIFY(waitFor(QStringLiteral("smallList")));
        QTRY_COMPARE_WITH_TIMEOUT(cellNames().size(), 2, 30000);
        screenshot(QStringLiteral("signed-in-again"));
        closeWindow();
    }
};

QTEST_GUILESS_MAIN(Journey)
#include "tst_journey.moc"

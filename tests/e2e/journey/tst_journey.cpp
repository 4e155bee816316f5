// A newcomer's journey through the real application in a real window: Velmora runs under its own
// Xvfb display against the local cloud, with a private keyring and session bus (the test runs
// inside tests/tools/with-keyring), and is driven only by X input events (xdotool): sign up,
// confirm the address through the link of the mail, sign in, reach the overview (its sensors, a
// refresh tick, the order and size buttons), quit by closing the window, start again and land
// signed in with the order and size chosen. Where to click comes from the application itself
// (its debug-only UI probe: objectName and rectangle of every visible named item). Screenshots
// of the X screen: build/screenshots/e2e-*.png.
#include "AppWindow.h"
#include "Harness.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

const QString Email = QStringLiteral("newcomer@example.com");
const QString Password = QStringLiteral("Journey2024");

} // namespace

class Journey : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    E2E::AppWindow w;

    void startApp()
    {
        QProcessEnvironment env = E2E::Configured(cloud.address(QStringLiteral("config")));
        // The overview's minute between refreshes lasts 24 seconds (every wait of the application
        // shrinks alike: the keychain still gets 4 of its 10 seconds).
        env.insert(QStringLiteral("VELMORA_TIME_SCALE"), QStringLiteral("0.4"));
        QVERIFY(w.Start(QStringLiteral(VELMORA_APP), env));
    }
    // The overview's cells as shown, left to right: each one's sensor name and the text of one of
    // its rows (SensorName, CO2, datetimeStr, ...).
    QList<std::pair<QString, QString>> cells(const QString& row)
    {
        QList<E2E::Item> names, values;
        for (const E2E::Item& i : w.Items()) {
            if (i.name == QLatin1String("SensorName"))
                names.append(i);
            if (i.name == row)
                values.append(i);
        }
        const auto byX = [](const E2E::Item& a, const E2E::Item& b) { return a.rect.x() < b.rect.x(); };
        std::sort(names.begin(), names.end(), byX);
        // A value belongs to the cell whose name starts left of it and nearest to it.
        QList<std::pair<QString, QString>> shown;
        for (const E2E::Item& name : std::as_const(names))
            shown.append({name.text, QString()});
        for (const E2E::Item& value : std::as_const(values)) {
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

    // A one-button alert with this message: answered by its button; no alert stays.
    void dismissAlert(const QString& messagePart)
    {
        QVERIFY2(w.Dismiss(messagePart), qPrintable(messagePart));
        QVERIFY(w.WaitGone(QStringLiteral("alertMessage"), 10000));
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
        QVERIFY(cloud.start());
        QVERIFY(w.StartDisplay());
        w.ScreenshotsTo(QStringLiteral(SCREENSHOT_DIR), QString());
    }
    void cleanup() { w.ShowLogIfFailed(); }
    void cleanupTestCase() { cloud.stop(); }

    void signUpConfirmSignInQuitAndComeBack()
    {
        startApp();
        QVERIFY2(w.WaitFor(QStringLiteral("LoginButton")), "the sign-in page shows");
        QVERIFY(w.Focus());
        QVERIFY(w.Screenshot(QStringLiteral("sign-in")));

        // Sign up.
        QVERIFY(w.Type(QStringLiteral("InputEmail"), Email));
        QVERIFY(w.Type(QStringLiteral("InputPassword"), Password));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputEmail"), Email));
        QTRY_VERIFY(w.FieldShows(QStringLiteral("InputPassword"), Password));
        QVERIFY(w.Click(QStringLiteral("RegisterButton")));
        QVERIFY(w.WaitFor(QStringLiteral("alertMessage"), QStringLiteral("confirmation email")));
        QVERIFY(w.Screenshot(QStringLiteral("registered")));
        dismissAlert(QStringLiteral("confirmation email"));

        // Signing in before the address is confirmed sends the mail again.
        QVERIFY(w.Click(QStringLiteral("LoginButton")));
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
        QVERIFY(w.Click(QStringLiteral("LoginButton")));
        QVERIFY2(w.WaitFor(QStringLiteral("sortButton"), QStringLiteral("CO₂")), "the overview shows");
        QVERIFY(!w.Find(QStringLiteral("LoginButton")));
        QTRY_COMPARE_WITH_TIMEOUT(cellNames(), (QStringList{"Living room", "Bedroom"}), 30000);
        QVERIFY(w.Find(QStringLiteral("largeList")));
        QCOMPARE(w.Find(QStringLiteral("sizeButton"))->text, QStringLiteral("View smaller"));
        QVERIFY(w.Screenshot(QStringLiteral("overview")));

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
        QVERIFY(w.Screenshot(QStringLiteral("overview-refreshed")));

        // CO2 order by its button (highest first), then the small layout by the other.
        QVERIFY(w.Click(QStringLiteral("sortButton")));
        QVERIFY(w.WaitFor(QStringLiteral("sortButton"), QStringLiteral("registration")));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto co2 = cells(QStringLiteral("CO2"));
                return co2.size() == 2 && co2.first().second.toInt() >= co2.last().second.toInt();
            }(),
            10000);
        QVERIFY(w.Click(QStringLiteral("sizeButton")));
        QVERIFY(w.WaitFor(QStringLiteral("smallList")));
        QVERIFY(!w.Find(QStringLiteral("largeList")));
        QCOMPARE(w.Find(QStringLiteral("sizeButton"))->text, QStringLiteral("View Larger"));
        QCOMPARE(cellNames().size(), 2);
        QVERIFY(w.Screenshot(QStringLiteral("overview-small")));

        // The menu: opened by its button, the sensor row leads to the overview again.
        QVERIFY(w.Click(QStringLiteral("menuButton")));
        QVERIFY(w.WaitFor(QStringLiteral("flyoutRowTitle"), QStringLiteral("Add sensor")));
        QVERIFY(w.Find(QStringLiteral("flyoutRowTitle"), QStringLiteral("Settings")));
        QVERIFY(w.Screenshot(QStringLiteral("menu")));
        QVERIFY(w.Click(QStringLiteral("flyoutRow0")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.Find(QStringLiteral("flyoutRowTitle")), 10000);
        QVERIFY(w.WaitFor(QStringLiteral("smallList")));

        // Quit by closing the window; the next start is signed in.
        QVERIFY(w.Close());
        startApp();
        QVERIFY2(w.WaitFor(QStringLiteral("sortButton")), "signed in on the next start");
        QVERIFY(!w.Find(QStringLiteral("LoginButton")));
        // The order and the layout chosen before.
        QVERIFY(w.WaitFor(QStringLiteral("sortButton"), QStringLiteral("registration")));
        QVERIFY(w.WaitFor(QStringLiteral("smallList")));
        QTRY_COMPARE_WITH_TIMEOUT(cellNames().size(), 2, 30000);
        QVERIFY(w.Screenshot(QStringLiteral("signed-in-again")));
        QVERIFY(w.Close());
    }
};

QTEST_GUILESS_MAIN(Journey)
#include "tst_journey.moc"

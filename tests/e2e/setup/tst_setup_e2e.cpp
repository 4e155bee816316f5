// A new sensor set up through the real application in a real window, by real clicks and keys
// (xdotool under Xvfb), against the local cloud, the sensor simulator and a NetworkManager mock,
// inside the networks that tests/e2e/setup/setup-netns makes for the run:
// - the access-point method: the simulator sits at 192.168.10.1 on a link of its own, which the
//   mock brings up when the PC joins the sensor's network and takes down when it returns to the
//   router, so the PC reaches the sensor only while it has joined it (the first try fails to
//   join, as a sensor out of reach does);
// - WPS, in Japanese: the simulator sits on the home network and answers discovery.
// Each ends on the overview with the new sensor selected and registered in the cloud, and the
// simulator's record of frames is checked. The failures (a sensor never found, a frame refused five
// times, no version after 10 waits) run for a user with a sensor, where the shell's root and the
// detail it kept differ. Screenshots: build/screenshots/e2e-setup-*.png.
#include "AppWindow.h"
#include "Harness.h"
#include "NmMock.h"
#include "SensorSide.h"

#include "kit/Config.h"
#include "kit/CultureInfo.h"
#include "services/QUELM.h"
#include "texts/AppResources.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QtTest>

using NmMockTest::Security;
using Velmora::CS::QUELM;
using Velmora::Resources::AppResources;
using Velmora::Testing::SensorSide;

namespace {

const QString Password = QStringLiteral("Setup2024ok");
const QString Passphrase = QStringLiteral("router-Pass.42");
// Waits shortened; not so far that a slow keyring or a loaded machine misses its time limits.
const QString TimeScale = QStringLiteral("0.5");

// The first line of a text of the table (alerts show the lines of their message).
QString firstLine(const QString& text)
{
    return text.section(QStringLiteral("\r\n"), 0, 0).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// How the PC's side reaches an address now (the output of `ip route get`).
QString routeTo(const QString& address)
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), address});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

bool linkUp(const QString& link)
{
    QProcess p;
    p.start(QStringLiteral("ip"),
            {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"), link});
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return out.contains(QStringLiteral("state UP")) || out.contains(QStringLiteral(",UP,")) ||
           out.contains(QStringLiteral("<UP,")) || out.contains(QStringLiteral(",UP>"));
}

} // namespace

class SetupEndToEnd : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud;
    NmMockTest::NmMock nm;
    SensorSide sensor;
    E2E::AppWindow window;
    QString device, homeAp, sensorAp, homeProfile;
    QString username;
    QString prefix;

    QProcessEnvironment appEnvironment(const QString& language)
    {
        QProcessEnvironment env = nm.Environment();
        env.insert(QStringLiteral("VELMORA_CONFIG"), cloud.address(QStringLiteral("config")));
        env.insert(QStringLiteral("VELMORA_TIME_SCALE"), TimeScale);
        env.insert(QStringLiteral("LANG"), language);
        env.insert(QStringLiteral("LC_ALL"), language);
        env.insert(QStringLiteral("LANGUAGE"), language.section(QLatin1Char('.'), 0, 0));
        return env;
    }
    // The application's settings file (QSettings, INI, the user's configuration folder).
    static QString settingsPath()
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Velmora/Velmora.ini"));
    }
    // A confirmed account, without sensors or with one named "Hall", the one the test signs in with.
    void seed(const QString& email, int sensors = 0)
    {
        const QJsonObject account{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), Password},
                                  {QStringLiteral("sensors"), sensors},
                                  {QStringLiteral("days"), 1},
                                  {QStringLiteral("names"), QJsonArray{QStringLiteral("Hall")}}};
        username = cloud.control("POST", QStringLiteral("/seed"), account)
                       .json()
                       .value(QStringLiteral("username"))
                       .toString();
    }
    void shot(const QString& name)
    {
        QVERIFY(window.Screenshot(QStringLiteral(SCREENSHOT_DIR), prefix, name));
    }

    // The home network as NetworkManager holds it, the PC connected; the sensor's network in
    // reach, local only, the links following the connections.
    void networks(const QString& sensorSsid)
    {
        nm.Reset();
        device = nm.AddWiFiDevice(QStringLiteral("wlan0"));
        homeAp = nm.AddAccessPoint(device, QStringLiteral("home"), QStringLiteral("Home"), 2437,
                                   Security::Wpa2Psk);
        sensorAp = nm.AddAccessPoint(device, QStringLiteral("sensor"), sensorSsid, 2412, Security::Open);
        nm.SetReach(sensorAp, 50);
        homeProfile = nm.AddProfile(QStringLiteral("Home"), QStringLiteral("Home"));
        nm.SetConnected(homeProfile, device, homeAp);
        const QString hook = qEnvironmentVariable("VELMORA_WIFI_LINK");
        nm.SetHook(QStringLiteral("activated"), {hook, QStringLiteral("activated")});
        nm.SetHook(QStringLiteral("deactivated"), {hook, QStringLiteral("deactivated")});
    }
    // A signed-in user on the set-up start page, its warning answered.
    void signIn(const QString& email, const QString& language)
    {
        QVERIFY(window.Start(QStringLiteral(VELMORA_APP), appEnvironment(language)));
        QVERIFY2(window.WaitFor(QStringLiteral("LoginButton"), {}, 90000), "the sign-in page shows");
        QVERIFY(window.Type(QStringLiteral("InputEmail"), email));
        QVERIFY(window.Type(QStringLiteral("InputPassword"), Password));
        QVERIFY(window.Click(QStringLiteral("LoginButton")));
        QVERIFY2(window.WaitFor(QStringLiteral("AddSensorMacButton"), {}, 90000),
                 "signed in, on the set-up start page");
        QVERIFY(window.Answer(firstLine(AppResources::STR_WARNING_SENSOR_SETTING())));
    }
    // A signed-in user with a sensor: the overview first, the set-up start page from the menu.
    void signInWithASensor(const QString& email, const QString& language)
    {
        QVERIFY(window.Start(QStringLiteral(VELMORA_APP), appEnvironment(language)));
        QVERIFY2(window.WaitFor(QStringLiteral("LoginButton"), {}, 90000), "the sign-in page shows");
        QVERIFY(window.Type(QStringLiteral("InputEmail"), email));
        QVERIFY(window.Type(QStringLiteral("InputPassword"), Password));
        QVERIFY(window.Click(QStringLiteral("LoginButton")));
        QVERIFY2(window.WaitFor(QStringLiteral("SensorName"), QStringLiteral("Hall"), 90000),
                 "signed in, on the overview");
        QVERIFY(window.Click(QStringLiteral("menuButton")));
        // The menu slides in: its row is clicked once it is in the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                const auto row =
                    window.Find(QStringLiteral("flyoutRowTitle"), AppResources::STR_ADD_SENSOR());
                return row && row->rect.left() >= 0;
            }(),
            10000);
        QVERIFY(window.Click(QStringLiteral("flyoutRowTitle"), AppResources::STR_ADD_SENSOR()));
        QVERIFY2(window.WaitFor(QStringLiteral("AddSensorMacButton")), "on the set-up start page");
        QVERIFY(window.Answer(firstLine(AppResources::STR_WARNING_SENSOR_SETTING())));
    }
    QString storedSetting(const QString& key)
    {
        return QSettings(settingsPath(), QSettings::IniFormat)
            .value(QStringLiteral("Properties/") + key)
            .toString();
    }
    QJsonObject registeredSensors()
    {
        const Tokens tokens = cloud.signIn(username, Password);
        return cloud.api("GET", QStringLiteral("/sensors"), tokens.id)
            .json()
            .value(QStringLiteral("sensors"))
            .toObject();
    }
    QList<int> codes()
    {
        QList<int> list;
        for (const QJsonObject& f : sensor.Sim().Frames())
            list << f.value(QStringLiteral("code")).toInt();
        return list;
    }
    // The set-up's completion answered; then the new sensor on the overview, the current one as
    // the application stored it, and its row in the menu.
    void finishOnTheOverview(const QString& name, const QString& sensorId)
    {
        QVERIFY2(
            window.WaitFor(QStringLiteral("alertMessage"), AppResources::STR_SENSOR_MOVE_TO_TOP(), 120000),
            "the set-up completes");
        shot(QStringLiteral("complete"));
        QVERIFY(window.Answer(AppResources::STR_SENSOR_MOVE_TO_TOP()));
        QVERIFY2(window.WaitFor(QStringLiteral("SensorName"), name, 60000),
                 "the overview shows the new sensor");
        shot(QStringLiteral("overview"));
        QVERIFY(!window.Find(QStringLiteral("AddSensorMacButton")));
        const QString settings = settingsPath();
        QTRY_COMPARE_WITH_TIMEOUT(QSettings(settings, QSettings::IniFormat)
                                      .value(QStringLiteral("Properties/CurrentSensorId"))
                                      .toString(),
                                  sensorId, 10000);
        // The menu has the sensor row now.
        QVERIFY(window.Click(QStringLiteral("menuButton")));
        QVERIFY(window.WaitFor(QStringLiteral("flyoutRowTitle"), AppResources::STR_SENSOR()));
        QVERIFY(window.Find(QStringLiteral("flyoutRowTitle"), AppResources::STR_ADD_SENSOR()));
        shot(QStringLiteral("menu"));
        QVERIFY(window.Key(QStringLiteral("Escape")));
        QVERIFY(window.WaitGone(QStringLiteral("flyoutRowTitle"), 10000));
    }
    // Nothing secret in what the application wrote: its diagnostics and its settings file.
    void verifyNothingSecretWritten()
    {
        QFile settings(settingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray stored = settings.readAll();
        const QByteArray log = window.Log();
        QVERIFY2(log.contains("velmora.debug"), "the diagnostics were written");
        for (const QByteArray& secret : {Passphrase.toUtf8(), Password.toUtf8(), QByteArray("LS0tLS1CRUdJTi"),
                                         QByteArray("BEGIN"), QByteArray("2d2d2d2d2d424547494e")}) {
            QVERIFY2(!stored.contains(secret), secret.constData());
            QVERIFY2(!log.contains(secret), secret.constData());
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("VELMORA_SETUP_NETNS") != QLatin1String("1"))
            QFAIL("run through tests/e2e/setup/setup-netns");
        QVERIFY(cloud.start());
        Velmora::Kit::Config::Override(cloud.appConfig());
        QString why;
        QVERIFY2(nm.Start(&why), qPrintable(why));
        QVERIFY(window.StartDisplay());
    }
    void cleanup()
    {
        // The application's diagnostics beside the screenshots, for a failed run.
        if (QTest::currentTestFailed())
            QFile(window.LogPath()).copy(QStringLiteral(SCREENSHOT_DIR "/e2e-%1.log").arg(prefix));
        window.Kill();
        sensor.Stop();
    }

    void accessPointInEnglish()
    {
        prefix = QStringLiteral("setup-ap");
        Velmora::Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString mac = QStringLiteral("001a2b3c4d5e");
        const QString sensorId = QStringLiteral("zefra-") + mac;
        const QString apName = QStringLiteral("ZEFRA_3c4d5e");
        seed(QStringLiteral("ap@example.com"));
        networks(apName);
        // The sensor's own address, its TCP port only there; the scan it answers with.
        QVERIFY(sensor.Start(cloud, {"--mac", mac, "--listen", "192.168.10.1", "--network", "1,Office,-40",
                                     "--network", "2,Home,-50", "--network", "3," + apName + ",-30"}));
        // Out of reach while the PC is on its home network.
        QVERIFY(!linkUp(QStringLiteral("wlap")));
        QVERIFY(!routeTo(QStringLiteral("192.168.10.1")).contains(QStringLiteral("dev wlap")));

        signIn(QStringLiteral("ap@example.com"), QStringLiteral("en_US.UTF-8"));
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("start"));

        // First try: the sensor's network cannot be joined (twice), the page closes.
        nm.SetActivationOutcome(sensorAp, QStringLiteral("failed"));
        QVERIFY(window.Click(QStringLiteral("AddSensorMacButton")));
        QVERIFY(window.Type(QStringLiteral("EntryMacAddress"), mac.toUpper()));
        QVERIFY(window.WaitFor(QStringLiteral("EntryMacAddress"), mac.toUpper()));
        shot(QStringLiteral("mac-address"));
        QVERIFY(window.Click(QStringLiteral("addButton")));
        QVERIFY(window.Answer(AppResources::STR_CONNECT_SENSOR_MACADDRESS1().trimmed(), true));
        QVERIFY(window.WaitFor(QStringLiteral("alertMessage"),
                               firstLine(AppResources::STR_UNEXPECTED_ERROR()), 60000));
        shot(QStringLiteral("not-joined"));
        QVERIFY(window.Answer(firstLine(AppResources::STR_UNEXPECTED_ERROR())));
        QVERIFY(window.Answer(firstLine(AppResources::STR_WARNING_SENSOR_SETTING())));
        QVERIFY(window.WaitFor(QStringLiteral("AddSensorMacButton")));
        QCOMPARE(nm.MethodCalls(NmMockTest::ManagerPath, QStringLiteral("AddAndActivateConnection")).size(),
                 2);
        QVERIFY(!linkUp(QStringLiteral("wlap")));
        QVERIFY(sensor.Sim().Records().isEmpty());
        // Left without a network, NetworkManager joins the known one again by itself.
        nm.Activate(homeProfile, device, homeAp);
        QTRY_VERIFY(linkUp(QStringLiteral("wlan0")));

        // Second try: joined; the router connection page lists what the sensor sees.
        nm.SetActivationOutcome(sensorAp, QStringLiteral("activated"));
        QVERIFY(window.Click(QStringLiteral("AddSensorMacButton")));
        QVERIFY2(window.WaitFor(QStringLiteral("EntryMacAddress"), mac.toUpper()),
                 "the MAC typed before is offered again");
        QVERIFY(window.Click(QStringLiteral("addButton")));
        QVERIFY(window.Answer(AppResources::STR_CONNECT_SENSOR_MACADDRESS1().trimmed(), true));
        QVERIFY2(window.WaitEnabled(QStringLiteral("ConnectButton"), 60000),
                 "the router connection page is ready");
        QVERIFY(window.Find(QStringLiteral("SsidComboBox")));
        QCOMPARE(window.Find(QStringLiteral("SsidComboBox"))->text,
                 QString()); // a combo box has no text of its own
        QVERIFY(linkUp(QStringLiteral("wlap")));
        QVERIFY(routeTo(QStringLiteral("192.168.10.1")).contains(QStringLiteral("dev wlap")));
        QCOMPARE(codes(), QList<int>{0xC0});
        shot(QStringLiteral("router"));

        QVERIFY(window.Type(QStringLiteral("PasswordLayout"), Passphrase));
        QVERIFY(window.Type(QStringLiteral("EntrySensorName"), QStringLiteral("Study")));
        QVERIFY(window.Click(QStringLiteral("SwitchPasswordStore")));
        QVERIFY(window.WaitFor(QStringLiteral("EntrySensorName"), QStringLiteral("Study")));
        shot(QStringLiteral("router-filled"));
        QVERIFY(window.Click(QStringLiteral("ConnectButton")));
        QVERIFY(window.WaitFor(QStringLiteral("busyStatus")));
        shot(QStringLiteral("connecting"));
        finishOnTheOverview(QStringLiteral("Study"), sensorId);
        if (QTest::currentTestFailed())
            return;

        // The sensor got the scan request, provisioning, then the router with its passphrase.
        QCOMPARE(codes(), (QList<int>{0xC0, 0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46, 0xC1}));
        const QList<QJsonObject> frames = sensor.Sim().Frames();
        QCOMPARE(SensorSide::Data(frames[2]).size(), 837);
        QVERIFY(SensorSide::Data(frames[3]).startsWith("-----BEGIN CERTIFICATE-----"));
        QCOMPARE(SensorSide::Data(frames[5]), sensorId.toLatin1());
        QCOMPARE(SensorSide::Data(frames[7]), (QUELM::IOT_ENDPOINT() + "," + mac).toLatin1());
        QCOMPARE(frames[9].value(QStringLiteral("arg")).toInt(), 1);
        QCOMPARE(SensorSide::Data(frames[9]), ("Home," + Passphrase).toLatin1());
        // Registered by the cloud after the version the sensor reported there.
        const QJsonObject registered = registeredSensors().value(sensorId).toObject();
        QCOMPARE(registered.value(QStringLiteral("name")).toString(), QStringLiteral("Study"));
        QCOMPARE(sensor.CloudReports().first().value(QStringLiteral("status")).toInt(), 200);
        // The PC is back on the router, the sensor's profile forgotten and its link down.
        QVERIFY(!nm.Profiles().join(' ').contains(apName));
        QVERIFY(!linkUp(QStringLiteral("wlap")));
        QVERIFY(linkUp(QStringLiteral("wlan0")));
        QVERIFY(routeTo(QStringLiteral("192.168.10.1")).contains(QStringLiteral("dev wlan0")));
        verifyNothingSecretWritten();
        QVERIFY(window.Close());
    }

    // Where each failure ends, for a user with a sensor: the WPS page returns to the shell's root
    // (the overview), the router connection page to the shell with the set-up start page it had.
    void failures_data()
    {
        QTest::addColumn<bool>("wps");
        QTest::addColumn<QString>("typed");  // the MAC typed
        QTest::addColumn<QString>("simMac"); // the simulator's
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("reports"); // the simulator reports to the cloud
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("registered");
        const QList<int> provisioning{0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46};
        // Another sensor answers the discovery: the one typed is never found.
        QTest::newRow("wps-never-found") << true << "0a1b2c3d4e01"
                                         << "0a1b2c3d4eff" << QStringList{} << true
                                         << AppResources::STR_WPS_ERROR() << QList<int>{} << 0 << false;
        QTest::newRow("wps-refused-five-times")
            << true << "0a1b2c3d4e02"
            << "0a1b2c3d4e02" << QStringList{"--refuse-first", "5"} << true
            << AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET() << QList<int>{} << 5 << false;
        // Registered first, then waited for in vain.
        QTest::newRow("wps-no-version")
            << true << "0a1b2c3d4e03"
            << "0a1b2c3d4e03" << QStringList{} << false
            << AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET() << provisioning << 0 << true;
        // Waited for in vain before any registration.
        QTest::newRow("ap-no-version")
            << false << "001a2b3c4d04"
            << "001a2b3c4d04" << QStringList{} << false
            << AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET()
            << QList<int>{0xC0, 0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46, 0xC1} << 0 << false;
    }
    void failures()
    {
        QFETCH(bool, wps);
        QFETCH(QString, typed);
        QFETCH(QString, simMac);
        QFETCH(QStringList, faults);
        QFETCH(bool, reports);
        QFETCH(QString, message);
        QFETCH(QList<int>, frames);
        QFETCH(int, refused);
        QFETCH(bool, registered);
        prefix = QStringLiteral("setup-failure-") + typed.right(2);
        Velmora::Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString email = QStringLiteral("failure-%1@example.com").arg(typed);
        const QString sensorId = QStringLiteral("zefra-") + typed;
        const QString apName = QStringLiteral("ZEFRA_") + typed.right(6);
        seed(email, 1);
        networks(apName);
        const QStringList where =
            wps ? QStringList{"--listen", "192.168.1.50", "--reply-from", "192.168.1.50", "--router-joined"}
                : QStringList{"--listen",   "192.168.10.1", "--network",
                              "2,Home,-50", "--network",    "3," + apName + ",-30"};
        QVERIFY(sensor.Start(cloud, QStringList{"--mac", simMac} + where + faults, reports));
        signInWithASensor(email, QStringLiteral("en_US.UTF-8"));
        if (QTest::currentTestFailed())
            return;

        QVERIFY(window.Click(wps ? QStringLiteral("WpsButton") : QStringLiteral("AddSensorMacButton")));
        if (wps)
            QVERIFY(window.Click(QStringLiteral("SearchButton")));
        QVERIFY(window.Type(QStringLiteral("EntryMacAddress"), typed.toUpper()));
        if (wps)
            QVERIFY(window.Type(QStringLiteral("EntrySensorName"), QStringLiteral("Porch")));
        QVERIFY(window.WaitFor(QStringLiteral("EntryMacAddress"), typed.toUpper()));
        QVERIFY(window.Click(QStringLiteral("addButton")));
        QVERIFY(window.Answer(AppResources::STR_CONNECT_SENSOR_MACADDRESS1().trimmed(), true));
        if (!wps) {
            QVERIFY2(window.WaitEnabled(QStringLiteral("ConnectButton"), 60000),
                     "the router connection page is ready");
            QVERIFY(window.Type(QStringLiteral("PasswordLayout"), Passphrase));
            QVERIFY(window.Type(QStringLiteral("EntrySensorName"), QStringLiteral("Porch")));
            QVERIFY(window.WaitFor(QStringLiteral("EntrySensorName"), QStringLiteral("Porch")));
            QVERIFY(window.Click(QStringLiteral("ConnectButton")));
        }
        QVERIFY2(window.WaitFor(QStringLiteral("alertMessage"), firstLine(message), 150000),
                 qPrintable(firstLine(message)));
        shot(QStringLiteral("alert"));
        QVERIFY(window.Answer(firstLine(message)));
        if (wps) {
            // The shell at its root: the overview of the sensor the user had.
            QVERIFY2(window.WaitFor(QStringLiteral("SensorName"), QStringLiteral("Hall"), 60000),
                     "back on the overview");
            QVERIFY(!window.Find(QStringLiteral("AddSensorMacButton")));
        } else {
            // The shell with the detail it had: the set-up start page, its warning again.
            QVERIFY(window.Answer(firstLine(AppResources::STR_WARNING_SENSOR_SETTING())));
            QVERIFY2(window.WaitFor(QStringLiteral("AddSensorMacButton")), "back on the set-up start page");
            QVERIFY(!window.Find(QStringLiteral("SensorName")));
            QVERIFY(!nm.Profiles().join(' ').contains(apName));
            QVERIFY(linkUp(QStringLiteral("wlan0")));
        }
        shot(QStringLiteral("after"));
        QCOMPARE(codes(), frames);
        QCOMPARE(sensor.RefusedConnections(), refused);
        const QJsonObject held = registeredSensors();
        QCOMPARE(held.contains(sensorId), registered);
        QCOMPARE(held.size(), registered ? 2 : 1);
        // The entries stay for the next try.
        QCOMPARE(storedSetting(QStringLiteral("LastMac")), typed.toUpper());
        QCOMPARE(storedSetting(QStringLiteral("LastName")), QStringLiteral("Porch"));
        QVERIFY(window.Close());
    }

    void wpsInJapanese()
    {
        prefix = QStringLiteral("setup-wps");
        Velmora::Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::Japanese, QLocale::Japan));
        const QString mac = QStringLiteral("0a1b2c3d4e5f");
        const QString sensorId = QStringLiteral("zefra-") + mac;
        seed(QStringLiteral("wps@example.com"));
        networks(QStringLiteral("ZEFRA_3d4e5f"));
        // On the home network, found by broadcast: it joined the router by WPS before.
        QVERIFY(sensor.Start(cloud, {"--mac", mac, "--listen", "192.168.1.50", "--reply-from", "192.168.1.50",
                                     "--router-joined"}));

        signIn(QStringLiteral("wps@example.com"), QStringLiteral("ja_JP.UTF-8"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(window.Find(QStringLiteral("WpsButton"), AppResources::STR_DETECT_WPS_CONNECTED()));
        shot(QStringLiteral("start"));
        QVERIFY(window.Click(QStringLiteral("WpsButton")));
        QVERIFY(
            window.WaitFor(QStringLiteral("SearchButton"), AppResources::STR_BUTTON_SEARCH_FOR_SENSORS()));
        shot(QStringLiteral("description"));
        QVERIFY(window.Click(QStringLiteral("SearchButton")));
        QVERIFY(window.Type(QStringLiteral("EntryMacAddress"), mac.toUpper()));
        QVERIFY(window.Type(QStringLiteral("EntrySensorName"), QStringLiteral("Kitchen")));
        QVERIFY(window.WaitFor(QStringLiteral("EntrySensorName"), QStringLiteral("Kitchen")));
        shot(QStringLiteral("mac-address"));
        QVERIFY(window.Click(QStringLiteral("addButton")));
        QVERIFY(window.Answer(AppResources::STR_CONNECT_SENSOR_MACADDRESS1().trimmed(), true));
        QVERIFY(window.WaitFor(QStringLiteral("searchingLabel"), AppResources::STR_SEARCHING()));
        shot(QStringLiteral("searching"));
        finishOnTheOverview(QStringLiteral("Kitchen"), sensorId);
        if (QTest::currentTestFailed())
            return;

        // Only provisioning, at the address that answered on the home network.
        QCOMPARE(codes(), (QList<int>{0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46}));
        QCOMPARE(registeredSensors().value(sensorId).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Kitchen"));
        // The PC's Wi-Fi was left alone.
        QVERIFY(nm.MethodCalls(NmMockTest::ManagerPath, QStringLiteral("ActivateConnection")).isEmpty());
        QVERIFY(
            nm.MethodCalls(NmMockTest::ManagerPath, QStringLiteral("AddAndActivateConnection")).isEmpty());
        verifyNothingSecretWritten();
        QVERIFY(window.Close());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetupEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setup_e2e.moc"

// The start of a set-up, headless, against the local cloud and a scripted Wi-Fi service, in a
// network namespace of loopback only (nothing here may reach a sensor): the warning on every
// appearance, the limit of 10 sensors counted in the cloud, the back key, the WPS description,
// and the MAC address page up to the moment the PC would join the sensor.
#include "SetupTest.h"

#include "pages/SensorDataPage.h"
#include "pages/WpsInitializeSensor.h"

#include <QApplication>
#include <QNetworkInterface>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;
using Mode = CS::QUELM::CONNECTION_MODE;

namespace {

const QString NoSensor = QStringLiteral("none@example.com");
const QString Nine = QStringLiteral("nine@example.com");
const QString Ten = QStringLiteral("ten@example.com");

QJsonObject fault(const QString& service, const QString& path, const QString& kind,
                  const QString& method = {})
{
    QJsonObject f{{QStringLiteral("service"), service},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("kind"), kind},
                  {QStringLiteral("errorCode"), 50000}};
    if (!method.isEmpty())
        f.insert(QStringLiteral("method"), method);
    return f;
}

QString base64(const QByteArray& text)
{
    return QString::fromLatin1(text.toBase64());
}

// A certificate reply with every member; tests take members away or spoil them.
QJsonObject certReply()
{
    return {{QStringLiteral("errorCode"), 20000},
            {QStringLiteral("message"), QStringLiteral("")},
            {QStringLiteral("sensorId"), QStringLiteral("zefra-001a2b3c4d5e")},
            {QStringLiteral("certificateId"), QStringLiteral("c0ffee")},
            {QStringLiteral("certificatePem"),
             base64("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n")},
            {QStringLiteral("privateKey"),
             base64("-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n")}};
}

// The certificate requests the cloud has seen since its record was cleared.
int certRequests(AppProcess& p)
{
    int n = 0;
    for (const Recorded& r : p.cloud.Requests())
        n += r.target().contains("/sensors/cert") ? 1 : 0;
    return n;
}

} // namespace

class SetupStart : public QObject {
    Q_OBJECT
    SetupFixture f;
    AppProcess& p = f.p;

    // The MAC address page in access-point mode with this MAC typed, confirmed when asked.
    MacAddressPage* typedMac(const QString& mac)
    {
        MacAddressPage* page = f.OpenMacAddressPage(Mode::CONNECT_BY_AP_MODE);
        if (page)
            page->EntryMacAddress()->SetText(mac);
        return page;
    }
    // The busy layer is down and the page stays (or is gone, when `closed`).
    void verifyIdle(MacAddressPage* page)
    {
        QTRY_VERIFY(!page->busyScreen()->IsVisible());
        QVERIFY(!page->busyIndicator()->IsVisible());
        QCOMPARE(f.TopModal(), page);
    }

private slots:
    void initTestCase()
    {
        // Only loopback: a page that went further than it should could not reach anything.
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (!(i.flags() & QNetworkInterface::IsLoopBack))
                QFAIL(qPrintable("interface " + i.name() + " present: run inside unshare -rn"));
        QVERIFY(f.Start());
        p.cloud.Seed(NoSensor, 0);
        p.cloud.Seed(Nine, 9);
        p.cloud.Seed(Ten, 10);
    }
    void init()
    {
        QVERIFY(f.SignedIn(NoSensor));
        // The warning of the start page's first appearance has been answered.
        QVERIFY(f.WaitAlert(AppResources::STR_WARNING_SENSOR_SETTING()));
        QTest::qWait(20);
        p.alerts.ClearHistory();
        p.cloud.ClearRequests();
    }
    void cleanup()
    {
        p.cloud.ClearFaults();
        p.network->Set(Kit::NetworkAccess::Internet);
        p.EndProcess();
    }

    void theWarningShowsOnEveryAppearance()
    {
        QVERIFY(qobject_cast<AddSensorPage*>(p.DetailRoot()));
        QVERIFY(f.OpenMacAddressPage(Mode::CONNECT_BY_WPS_MODE));
        QCOMPARE(f.AlertCount(AppResources::STR_WARNING_SENSOR_SETTING()), 0);
        // Back from the MAC page to the description, and from there to the start page.
        f.Top<MacAddressPage>()->BackButton()->Click();
        QTRY_VERIFY(f.Top<WpsDescriptionPage>());
        f.Top<WpsDescriptionPage>()->BackButton()->Click();
        QTRY_VERIFY(!f.TopModal());
        QVERIFY(f.WaitAlert(AppResources::STR_WARNING_SENSOR_SETTING()));
        QCOMPARE(p.alerts.History().last().alert.title, AppResources::STR_WARNING_SENSOR_SETTING_TITLE());
        QCOMPARE(p.alerts.History().last().alert.cancel, AppResources::STR_OK());
    }

    void theLimitIsCountedInTheCloud_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("wps");
        QTest::addColumn<bool>("opens");
        QTest::newRow("9 sensors, access point") << Nine << false << true;
        QTest::newRow("9 sensors, WPS") << Nine << true << true;
        QTest::newRow("10 sensors, access point") << Ten << false << false;
        QTest::newRow("10 sensors, WPS") << Ten << true << false;
    }
    void theLimitIsCountedInTheCloud()
    {
        QFETCH(QString, email);
        QFETCH(bool, wps);
        QFETCH(bool, opens);
        QVERIFY(f.SignedIn(email));
        AddSensorPage* start = f.OpenFromMenu();
        QVERIFY(start);
        QVERIFY(f.WaitAlert(AppResources::STR_WARNING_SENSOR_SETTING()));
        p.cloud.ClearRequests();
        (wps ? start->WpsButton() : start->AddSensorMacButton())->Click();
        if (opens) {
            QTRY_VERIFY(wps ? f.Top<WpsDescriptionPage>() != nullptr : f.Top<MacAddressPage>() != nullptr);
            QVERIFY(!p.alerts.Messages().contains(AppResources::STR_TOO_MANY_SENSORS()));
            if (!wps)
                QCOMPARE(f.Top<MacAddressPage>()->Mode(), Mode::CONNECT_BY_AP_MODE);
        } else {
            QVERIFY(f.WaitAlert(AppResources::STR_TOO_MANY_SENSORS()));
            QTest::qWait(50);
            QVERIFY(!f.TopModal());
        }
        // A fresh count at the tap, not the list in memory.
        int counts = 0;
        for (const Recorded& r : p.cloud.Requests())
            counts += r.method() == "GET" && r.target().endsWith("/sensors") ? 1 : 0;
        QCOMPARE(counts, 1);
    }

    void aReplyWithoutSensorsStopsTheTap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("error code only") << "errorCode";
        QTest::newRow("no reply") << "drop";
        QTest::newRow("not JSON") << "malformed";
    }
    void aReplyWithoutSensorsStopsTheTap()
    {
        QFETCH(QString, kind);
        QVERIFY(p.cloud.Fault(fault("api", "/prod/sensors", kind, "GET")));
        auto* start = qobject_cast<AddSensorPage*>(p.DetailRoot());
        start->AddSensorMacButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_UNKNOWN_TRY_AGAIN()));
        QCOMPARE(p.alerts.History().last().alert.title, AppResources::STR_ERR());
        QVERIFY(!f.TopModal());
        // The user may tap again.
        p.cloud.ClearFaults();
        start->WpsButton()->Click();
        QTRY_VERIFY(f.Top<WpsDescriptionPage>());
    }

    void anErrorCodeWithASensorMapIsJudgedByTheMap()
    {
        RecordingNetwork net;
        QJsonObject nine;
        for (int i = 0; i < 9; ++i)
            nine.insert(QStringLiteral("zefra-%1").arg(i), QJsonObject{{QStringLiteral("registered"), i}});
        net.On("GET", "/sensors",
               CannedReply::Json({{QStringLiteral("errorCode"), 50000}, {QStringLiteral("sensors"), nine}}),
               1);
        nine.insert(QStringLiteral("zefra-9"), QJsonObject{{QStringLiteral("registered"), 9}});
        net.On("GET", "/sensors",
               CannedReply::Json({{QStringLiteral("errorCode"), 20000}, {QStringLiteral("sensors"), nine}}),
               1);
        auto* start = qobject_cast<AddSensorPage*>(p.DetailRoot());
        start->WpsButton()->Click();
        QTRY_VERIFY(f.Top<WpsDescriptionPage>());
        f.Top<WpsDescriptionPage>()->BackButton()->Click();
        QTRY_VERIFY(!f.TopModal());
        start->WpsButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_TOO_MANY_SENSORS()));
    }

    void theBackKeyFollowsTheSensorsInMemory()
    {
        // No sensor: the page does nothing of its own.
        auto* start = qobject_cast<AddSensorPage*>(p.DetailRoot());
        QVERIFY(!start->SendBackButtonPressed());
        QCOMPARE(p.DetailRoot(), start);
        // With sensors: back to the shell's root detail, the overview.
        QVERIFY(f.SignedIn(Nine));
        AddSensorPage* fromMenu = f.OpenFromMenu();
        QVERIFY(fromMenu);
        QVERIFY(fromMenu->SendBackButtonPressed());
        QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
    }

    void theWpsModeAsksForTheNameAndHandsOver()
    {
        Kit::Application::Current()->Properties().Set(QStringLiteral("LastMac"),
                                                      QStringLiteral("AABBCCDDEEFF"));
        Kit::Application::Current()->Properties().Set(QStringLiteral("LastName"), QStringLiteral("Kitchen"));
        MacAddressPage* page = f.OpenMacAddressPage(Mode::CONNECT_BY_WPS_MODE);
        QVERIFY(page);
        QCOMPARE(page->Mode(), Mode::CONNECT_BY_WPS_MODE);
        QVERIFY(page->SensorNameLabel()->IsVisible());
        QVERIFY(page->EntrySensorName()->IsVisible());
        QCOMPARE(page->EntryMacAddress()->Text(), QStringLiteral("AABBCCDDEEFF"));
        QCOMPARE(page->EntrySensorName()->Text(), QStringLiteral("Kitchen"));

        page->EntryMacAddress()->SetText(QString::fromLatin1(SetupFixture::Mac));
        page->EntrySensorName()->SetText(QString());
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_NAME_ERR()));
        QCOMPARE(f.TopModal(), page);

        // Declined: nothing is kept.
        page->EntrySensorName()->SetText(QStringLiteral("Office"));
        p.alerts.AnswerNext(false);
        page->addButton()->Click();
        const QString confirm = AppResources::STR_CONNECT_SENSOR_MACADDRESS1() +
                                QString::fromLatin1(SetupFixture::Mac) +
                                AppResources::STR_CONNECT_SENSOR_MACADDRESS2();
        QVERIFY(f.WaitAlert(confirm));
        QTest::qWait(50);
        QCOMPARE(f.TopModal(), page);
        QCOMPARE(f.Setting("LastName"), QStringLiteral("Kitchen"));

        // Confirmed: the entries are kept as typed and the WPS page takes the lower-case MAC.
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QTRY_VERIFY(f.Main<WpsInitializeSensor>());
        QVERIFY(!f.TopModal());
        QCOMPARE(f.Setting("LastMac"), QString::fromLatin1(SetupFixture::Mac));
        QCOMPARE(f.Setting("LastName"), QStringLiteral("Office"));
        QCOMPARE(f.p.app->Properties().Value(QStringLiteral("LastMac")),
                 QString::fromLatin1(SetupFixture::Mac));
        // Nothing of the Wi-Fi is touched in WPS mode.
        QVERIFY(f.wifi.calls.isEmpty());
        // The WPS page runs (and, with no network here, finds nothing).
        QVERIFY(f.WaitAlert(AppResources::STR_WPS_ERROR(), 60000));
        QTRY_VERIFY(p.Shell());
    }

    void onlyTwelveHexDigitsPass_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("11 digits") << "001A2B3C4D5" << false;
        QTest::newRow("with colons") << "00:1a:2b:3c" << false;
        QTest::newRow("not hexadecimal") << "001A2B3C4D5G" << false;
        QTest::newRow("upper case") << "001A2B3C4D5E" << true;
        QTest::newRow("lower case") << "001a2b3c4d5e" << true;
        // The field takes 12 characters at most.
        QTest::newRow("13 digits, cut") << "001A2B3C4D5E7" << true;
    }
    void onlyTwelveHexDigitsPass()
    {
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        MacAddressPage* page = typedMac(typed);
        QVERIFY(page);
        p.alerts.AnswerNext(false); // the confirmation, when it comes
        page->addButton()->Click();
        if (passes) {
            QTRY_VERIFY(f.wifi.calls.contains(QStringLiteral("InitializeWiFi")));
            QTRY_COMPARE(page->LabelMacAddress()->Text(), QStringLiteral("MAC: ") + typed.left(12));
            QVERIFY(!p.alerts.Messages().contains(AppResources::STR_ENTER_MACADDRESS_ALPHABET()));
        } else {
            QVERIFY(f.WaitAlert(AppResources::STR_ENTER_MACADDRESS_ALPHABET()));
            QTest::qWait(50);
            QVERIFY(f.wifi.calls.isEmpty());
            QCOMPARE(page->LabelMacAddress()->Text(), QString());
        }
        // Declined (or refused): no switching, nothing stored, no certificate asked for.
        QVERIFY(f.wifi.Joins().isEmpty());
        QVERIFY(!f.HasSetting("LastMac"));
        QCOMPARE(certRequests(p), 0);
    }

    void withoutUsableWifiNothingIsSwitched()
    {
        f.wifi.access = false;
        MacAddressPage* page = typedMac(QString::fromLatin1(SetupFixture::Mac));
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_LOCATION_PERMISSION()));
        QTest::qWait(100);
        // Once, without the confirmation, and nothing else.
        QCOMPARE(p.alerts.Messages(), QStringList{AppResources::STR_ERR_LOCATION_PERMISSION()});
        QCOMPARE(f.wifi.calls, QStringList{QStringLiteral("InitializeWiFi")});
        verifyIdle(page);
    }

    void withoutInternetNoCertificateIsAskedFor()
    {
        QVERIFY(p.cloud.Fault(fault("web", "/connecttest.txt", "drop")));
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::INVALID_NETWORK_RESTART()));
        verifyIdle(page);
        QCOMPARE(f.Setting("LastMac"), QStringLiteral("001A2B3C4D5E"));
        QCOMPARE(certRequests(p), 0);
        QVERIFY(f.wifi.Joins().isEmpty());
    }

    void anUnusableCertificateStopsBeforeTheSwitch_data()
    {
        QTest::addColumn<QString>("drop");   // member left out
        QTest::addColumn<QString>("member"); // member spoilt
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("noReply");
        QTest::newRow("no reply") << ""
                                  << ""
                                  << "" << true;
        QTest::newRow("refused (no certificate at all)") << "*"
                                                         << ""
                                                         << "" << false;
        QTest::newRow("empty certificateId") << ""
                                             << "certificateId"
                                             << "" << false;
        QTest::newRow("no certificateId") << "certificateId"
                                          << ""
                                          << "" << false;
        QTest::newRow("no certificatePem") << "certificatePem"
                                           << ""
                                           << "" << false;
        QTest::newRow("no privateKey") << "privateKey"
                                       << ""
                                       << "" << false;
        QTest::newRow("no sensorId") << "sensorId"
                                     << ""
                                     << "" << false;
        QTest::newRow("PEM text, not base64")
            << ""
            << "certificatePem"
            << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----" << false;
        QTest::newRow("key not base64") << ""
                                        << "privateKey"
                                        << "not base64!" << false;
    }
    void anUnusableCertificateStopsBeforeTheSwitch()
    {
        QFETCH(QString, drop);
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(bool, noReply);
        MacAddressPage* page = typedMac(QStringLiteral("001a2b3c4d5e"));
        RecordingNetwork net;
        net.On("GET", "/connecttest.txt", CannedReply{200, "ok", "text/plain", false});
        QJsonObject reply = certReply();
        if (drop == "*")
            reply = {{QStringLiteral("errorCode"), 40000},
                     {QStringLiteral("message"), QStringLiteral("refused")}};
        else if (!drop.isEmpty())
            reply.remove(drop);
        if (!member.isEmpty())
            reply.insert(member, value);
        net.On("GET", "/sensors/cert", noReply ? CannedReply::NoReply() : CannedReply::Json(reply));
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::INVALID_NETWORK_RESTART()));
        verifyIdle(page);
        QCOMPARE(net.RequestsTo(QStringLiteral("/sensors/cert")).size(), 1);
        // The PC never left its network.
        QVERIFY(f.wifi.Joins().isEmpty());
    }

    void aSensorNetworkNeverJoinedClosesThePage()
    {
        f.wifi.joins = {false, false};
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        const QPointer<MacAddressPage> watched(page);
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_UNEXPECTED_ERROR()));
        QTRY_VERIFY(!f.TopModal());
        // Two tries, the sensor's own network without a passphrase.
        QCOMPARE(f.wifi.Joins(), (QStringList{"Join:ZEFRA_3c4d5e", "Join:ZEFRA_3c4d5e"}));
        QCOMPARE(f.wifi.passphrases, (QStringList{"", ""}));
        // The certificate was asked for the lower-case MAC, and the typed case was kept.
        const QList<Recorded> certs = p.cloud.Requests();
        QVERIFY(!certs.isEmpty());
        QVERIFY(certs.last().target().endsWith("/sensors/cert?mac=001a2b3c4d5e"));
        QCOMPARE(f.Setting("LastMac"), QStringLiteral("001A2B3C4D5E"));
        QTRY_VERIFY(!watched);
    }

    void theSensorNetworkMustBeReported_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("polls");
        QTest::newRow("no name after 50 polls")
            << "" << AppResources::STR_ERR_GET_SSID() + AppResources::STR_ERR_LOCATION_PERMISSION() << 50;
        QTest::newRow("another network") << "Neighbour" << AppResources::STR_ERR_GET_SSID() << 1;
    }
    void theSensorNetworkMustBeReported()
    {
        QFETCH(QString, reported);
        QFETCH(QString, message);
        QFETCH(int, polls);
        f.wifi.overrideReport = true;
        f.wifi.reportAfterJoin = reported;
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(message));
        verifyIdle(page);
        QCOMPARE(f.wifi.Joins().size(), 1);
        // The network used before, then the polls after the switch; the sensor's profile is forgotten.
        QCOMPARE(f.wifi.Count(QStringLiteral("GetSSID")), 1 + polls);
        QCOMPARE(f.wifi.calls.last(), QStringLiteral("removeNetworkInfo"));
    }

    void aFailureWhileSwitchingForgetsTheSensorNetwork_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<bool>>("joins");
        QTest::newRow("the join fails") << "Join" << 1 << QList<bool>{};
        QTest::newRow("the second join fails") << "Join" << 2 << QList<bool>{false};
        // The first read (the network used before) is forgiven; the poll's is not.
        QTest::newRow("every read of the network fails") << "GetSSID" << 1 << QList<bool>{};
        QTest::newRow("a poll fails") << "GetSSID" << 2 << QList<bool>{};
    }
    void aFailureWhileSwitchingForgetsTheSensorNetwork()
    {
        QFETCH(QString, call);
        QFETCH(int, from);
        QFETCH(QList<bool>, joins);
        f.wifi.failFrom.insert(call, from);
        f.wifi.joins = joins;
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        QVERIFY(page);
        // The sensor's profile is already forgotten when the alert shows.
        std::optional<int> forgottenAtAlert;
        connect(&p.alerts, &Kit::ScriptedAlertPresenter::AlertShown, page, [this, &forgottenAtAlert] {
            if (!forgottenAtAlert && p.alerts.Messages().contains(AppResources::STR_ERR_GET_SSID()))
                forgottenAtAlert = f.wifi.Count(QStringLiteral("removeNetworkInfo"));
        });
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_GET_SSID()));
        QCOMPARE(f.TitleOf(AppResources::STR_ERR_GET_SSID()), AppResources::STR_ERR());
        QCOMPARE(forgottenAtAlert, std::optional<int>(1));
        verifyIdle(page);
        QCOMPARE(f.wifi.Joins().size(), joins.size() + 1);
        QVERIFY(!p.alerts.Messages().contains(AppResources::STR_UNEXPECTED_ERROR()));
        QVERIFY(f.Main<MainPage>());
    }

    void theConnectivitySubscriptionEndsWithThePage()
    {
        f.wifi.overrideReport = true;
        f.wifi.reportAfterJoin = QString(); // stays silent: the page polls
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        QVERIFY(page);
        const QPointer<MacAddressPage> watched(page);
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QTRY_VERIFY(f.wifi.Joins().size() == 1);
        p.network->Set(Kit::NetworkAccess::Local);
        QCOMPARE(page->busyStatusLabel()->Text(), AppResources::STR_SENSOR_CONNECTION_ESTABLISHING());
        p.network->Set(Kit::NetworkAccess::Internet);
        page->busyStatusLabel()->SetText(QStringLiteral("-"));
        // Closed while it polls: its running handler keeps it, but it hears nothing more.
        page->BackButton()->Click();
        QTRY_VERIFY(!f.TopModal());
        QVERIFY(watched);
        p.network->Set(Kit::NetworkAccess::Local);
        QCOMPARE(page->busyStatusLabel()->Text(), QStringLiteral("-"));
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 20000);
    }

    void losingTheInternetShowsTheConnectionBeingEstablished()
    {
        f.wifi.overrideReport = true;
        f.wifi.reportAfterJoin = QString(); // stays silent: the page polls
        MacAddressPage* page = typedMac(QStringLiteral("001A2B3C4D5E"));
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        QTRY_VERIFY(f.wifi.Joins().size() == 1);
        QCOMPARE(page->busyStatusLabel()->Text(), AppResources::STR_CONNECTING());
        p.network->Set(Kit::NetworkAccess::Local);
        QTRY_COMPARE(page->busyStatusLabel()->Text(), AppResources::STR_SENSOR_CONNECTION_ESTABLISHING());
        QVERIFY(page->busyScreen()->IsVisible());
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_GET_SSID() + AppResources::STR_ERR_LOCATION_PERMISSION()));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetupStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setup_start.moc"

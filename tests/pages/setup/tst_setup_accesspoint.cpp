// The access-point set-up, headless: the MAC address page hands over to the router connection
// page, which talks to the sensor simulator at the sensor's own address (192.168.10.1 on the
// sensors' side of tests/tools/in-netns) and registers the sensor with the local cloud once the
// simulator has reported its version there. The PC's Wi-Fi is scripted.
#include "SetupTest.h"

#include "pages/ConnectRouterPage.h"
#include "pages/SensorDataPage.h"
#include "services/QUELM.h"
#include "texts/CompositeFormat.h"

#include <QApplication>
#include <QFile>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::QUELM;
using Resources::AppResources;
using Mode = CS::QUELM::CONNECTION_MODE;

namespace {

const QString Passphrase = QStringLiteral("s3cret-Pass.9");
const QStringList Networks{"--network", "1,Office,-40",       "--network", "2,Home,-50",
                           "--network", "3,ZEFRA_3c4d5e,-30", "--network", "4, ,-70"};
// What must never show up in a diagnostic line, a status text or the settings file: the
// passphrase, a certificate or key (their base64 and their text), a frame as hexadecimal.
const QStringList Secrets{Passphrase, QStringLiteral("LS0tLS1CRUdJTi"), QStringLiteral("BEGIN"),
                          QStringLiteral("2d2d2d2d2d424547494e"), QStringLiteral("aa00")};

QJsonObject fault(const QString& service, const QString& path, const QString& kind,
                  const QString& method = {}, int times = -1)
{
    QJsonObject f{{QStringLiteral("service"), service},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("kind"), kind},
                  {QStringLiteral("errorCode"), 40000}};
    if (!method.isEmpty())
        f.insert(QStringLiteral("method"), method);
    if (times > 0)
        f.insert(QStringLiteral("times"), times);
    return f;
}

QString connecting(const QString& suffix)
{
    return AppResources::STR_CONNECTING_NETWORK() + suffix;
}

} // namespace

class SetupAccessPoint : public QObject {
    Q_OBJECT
    SetupFixture f;
    AppProcess& p = f.p;
    SensorSide sensor;
    QString email;
    QString username;
    int accounts = 0;
    // Each test sets up a sensor of its own: the cloud keeps what a sensor reported.
    QString typedMac; // as printed, upper case
    QString mac;      // lower case
    QString sensorId;
    QString apName;
    QStringList statusTexts;

    // The router connection page after the MAC page's switch, its scan done.
    ConnectRouterPage* reachRouterPage()
    {
        MacAddressPage* macPage = f.OpenMacAddressPage(Mode::CONNECT_BY_AP_MODE);
        if (!macPage)
            return nullptr;
        macPage->EntryMacAddress()->SetText(typedMac);
        p.alerts.AnswerNext(true);
        macPage->addButton()->Click();
        if (!QTest::qWaitFor([this] { return f.Main<ConnectRouterPage>() != nullptr; }, 30000))
            return nullptr;
        ConnectRouterPage* page = f.Main<ConnectRouterPage>();
        connect(page->busyStatusLabel(), &Kit::Label::TextChanged, this,
                [this, page] { statusTexts << page->busyStatusLabel()->Text(); });
        if (!QTest::qWaitFor([page] { return page->reScanButton()->IsEnabled(); }, 30000))
            return nullptr;
        return page;
    }
    QStringList simArgs(const QStringList& more) const { return QStringList{"--mac", mac} + more; }
    QStringList comboItems(ConnectRouterPage* page)
    {
        QStringList out;
        for (const QVariant& v : page->SsidComboBox()->ItemsSource())
            out << v.toString();
        return out;
    }
    QJsonObject registeredSensors()
    {
        const Tokens tokens = p.cloud.cloud.signIn(username, kPassword);
        return p.cloud.cloud.api("GET", "/sensors", tokens.id).json().value("sensors").toObject();
    }
    // This test's user with a sensor, so that the shell's root (the overview) and the detail it
    // keeps (the set-up start page) differ.
    bool withASensor()
    {
        email = QStringLiteral("ap%1-with@example.com").arg(accounts);
        username = p.cloud.Seed(email, 1);
        return f.SignedInWithASensor(email);
    }
    // Back at the shell with the detail page it had (the set-up start page), not at its root.
    void verifyBackAtTheShell()
    {
        QTRY_VERIFY_WITH_TIMEOUT(p.Shell() != nullptr, 30000);
        QVERIFY(qobject_cast<AddSensorPage*>(p.DetailRoot()));
        QVERIFY(!CS::UserDataModel::Instance().Sensors().isEmpty());
    }
    QList<int> setClientArgs()
    {
        QList<int> args;
        for (const QJsonObject& frame : sensor.FramesOf(QUELM::CMD_SET_CLIENT))
            args << frame.value("arg").toInt();
        return args;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!QuelmTest::InTestNamespace(&why))
            QFAIL(qPrintable(why));
        QVERIFY(f.Start());
    }
    void init()
    {
        email = QStringLiteral("ap%1@example.com").arg(++accounts);
        username = p.cloud.Seed(email, 0);
        typedMac = QStringLiteral("001A2B3C4D%1").arg(accounts, 2, 16, QLatin1Char('0')).toUpper();
        mac = typedMac.toLower();
        sensorId = QStringLiteral("zefra-") + mac;
        apName = QStringLiteral("ZEFRA_") + mac.right(6);
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs(Networks)));
        QVERIFY(f.SignedIn(email));
        statusTexts.clear();
    }
    void cleanup()
    {
        p.cloud.ClearFaults();
        p.network->Set(Kit::NetworkAccess::Internet);
        p.EndProcess();
        sensor.Stop();
    }

    void theSensorIsProvisionedHandedOverAndRegistered()
    {
        DiagnosticCapture diagnostics;
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        // The network used before comes first; a sensor's network and the blank name are left out.
        QCOMPARE(comboItems(page), (QStringList{"Home", "Office"}));
        QCOMPARE(page->SsidComboBox()->SelectedIndex(), 0);
        QVERIFY(page->ConnectButton()->IsEnabled());
        QVERIFY(!page->busyScreen()->IsVisible());
        QCOMPARE(page->EntrySensorName()->Text(), QString()); // no LastName yet
        QCOMPARE(f.wifi.Joins(), QStringList{"Join:" + apName});

        page->InputPasswordText()->SetText(Passphrase);
        page->EntrySensorName()->SetText(QStringLiteral("Office 2F"));
        page->SwitchPasswordStore()->SetIsChecked(true);
        page->ConnectButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
        QCOMPARE(f.TitleOf(AppResources::STR_SENSOR_MOVE_TO_TOP()),
                 AppResources::STR_SENSOR_CONNECTION_COMPLETE_TITLE());

        // The shell at its root: the overview of the new sensor, which is the current one and has
        // its menu row.
        QTRY_VERIFY(p.Shell() != nullptr);
        QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
        QCOMPARE(CS::UserDataModel::Instance().CurrentSensorId(), sensorId);
        QTRY_COMPARE(p.Shell()->FlyoutMenu()->FlyoutPageItems().first()->SensorId(), sensorId);

        // The frames: the scan, the eight of provisioning, the router settings.
        QCOMPARE(sensor.Codes(), (QList<int>{0xC0, 0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46, 0xC1}));
        const QList<QJsonObject> frames = sensor.Sim().Frames();
        QCOMPARE(frames[1].value("arg").toInt(), 10);
        QCOMPARE(SensorSide::Data(frames[1]), QUELM::INTERNET_TIME_URL().toLatin1());
        QCOMPARE(frames[2].value("arg").toInt(), 1);
        QCOMPARE(SensorSide::Data(frames[2]).size(), 837);
        QCOMPARE(frames[3].value("arg").toInt(), 2);
        QVERIFY(SensorSide::Data(frames[3]).startsWith("-----BEGIN CERTIFICATE-----"));
        QCOMPARE(frames[4].value("arg").toInt(), 3);
        QVERIFY(SensorSide::Data(frames[4]).contains("PRIVATE KEY"));
        QCOMPARE(SensorSide::Data(frames[5]), sensorId.toLatin1());
        QCOMPARE(SensorSide::Data(frames[6]),
                 ("tovrin2w/" + sensorId + "/%%,{\"ZEFRAID\":\"" + sensorId + "\",\"response\":\"*\"}")
                     .toLatin1());
        QCOMPARE(SensorSide::Data(frames[7]), (QUELM::IOT_ENDPOINT() + "," + mac).toLatin1());
        QCOMPARE(frames[9].value("arg").toInt(), 1);
        QCOMPARE(SensorSide::Data(frames[9]), ("Home," + Passphrase).toLatin1());
        QCOMPARE(sensor.CloudReports().first().value("status").toInt(), 200);

        // The PC went back to the router with its passphrase, after forgetting the sensor's network.
        QCOMPARE(f.wifi.Joins(), (QStringList{"Join:" + apName, "Join:Home"}));
        QCOMPARE(f.wifi.passphrases.last(), Passphrase);
        const int forget = static_cast<int>(f.wifi.calls.indexOf("removeNetworkInfo"));
        QVERIFY(forget >= 0 && forget < f.wifi.calls.indexOf("Join:Home"));

        // The registration the cloud holds, as the request of the page filled it.
        const QJsonObject registered = registeredSensors().value(sensorId).toObject();
        QCOMPARE(registered.value("name").toString(), QStringLiteral("Office 2F"));
        QCOMPARE(registered.value("interval").toInt(), 1);
        QCOMPARE(registered.value("times").toInt(), 5);
        QCOMPARE(registered.value("state").toInt(), 1);
        QVERIFY(!registered.value("certificateId").toString().isEmpty());
        const QList<Recorded> posts = p.cloud.Requests();
        bool posted = false;
        for (const Recorded& r : posts)
            if (r.method() == "POST" && r.target().endsWith("/sensors")) {
                posted = true;
                QVERIFY(r.body().contains("\"mac\":\"" + mac + "\""));
                QVERIFY(r.body().contains("\"snsEndpointArn\":\"\""));
            }
        QVERIFY(posted);

        // The statuses in their order; the version check counts from 1.
        for (const QString& expected :
             {connecting(QString()), connecting("/Home"), connecting("(1/3)"), connecting("(2/3)"),
              connecting("(3/3)"), Resources::Format(AppResources::STR_CONNECTION_CONFIRMATION(), 1)})
            QVERIFY2(statusTexts.contains(expected), qPrintable(expected));
        QVERIFY(statusTexts.indexOf(connecting("(1/3)")) < statusTexts.indexOf(connecting("(3/3)")));

        // Kept: the passphrase in the protected store; forgotten: the entries of this set-up.
        QCOMPARE(p.StoredSecret(QStringLiteral("SSID_Home")), Passphrase);
        QVERIFY(!f.HasSetting("LastMac"));
        QVERIFY(!f.HasSetting("LastName"));
        Kit::Application::Current()->Properties().Save();
        QFile settings(Kit::Application::Current()->Properties().FilePath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QString stored = QString::fromUtf8(settings.readAll());
        for (const QString& secret : Secrets) {
            QVERIFY2(!stored.contains(secret, Qt::CaseInsensitive), qPrintable("settings file: " + secret));
            for (const QString& line : diagnostics.Lines())
                QVERIFY2(!line.contains(secret, Qt::CaseInsensitive), qPrintable(line));
            for (const QString& status : statusTexts)
                QVERIFY2(!status.contains(secret, Qt::CaseInsensitive), qPrintable(status));
        }
    }

    void theNetworkUsedBeforeIsOfferedFirst_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("home") << "Home" << QStringList{"Home", "Office"};
        QTest::newRow("quoted") << "\"Office\"" << QStringList{"Office", "Home"};
        QTest::newRow("a sensor's network") << "ZEFRA_aabbcc" << QStringList{"Office", "Home"};
        QTest::newRow("none") << "" << QStringList{"Office", "Home"};
    }
    void theNetworkUsedBeforeIsOfferedFirst()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, offered);
        f.wifi.network = before;
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        QCOMPARE(comboItems(page), offered);
        QCOMPARE(page->OriginalSsid(), before.startsWith("ZEFRA") ? QString() : QString(before).remove('"'));
    }

    void theEntriesAreCheckedBeforeAnythingIsSent()
    {
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        // Picking a network fills its remembered passphrase, or clears the field.
        CS::Uty::StoreSsidPassword(QStringLiteral("Office"), QStringLiteral("office-pw"));
        page->SsidComboBox()->SelectRow(1);
        QCOMPARE(page->InputPasswordText()->Text(), QStringLiteral("office-pw"));
        QVERIFY(page->SwitchPasswordStore()->IsChecked());
        page->SsidComboBox()->SelectRow(0);
        QCOMPARE(page->InputPasswordText()->Text(), QString());
        QVERIFY(!page->SwitchPasswordStore()->IsChecked());

        struct Case {
            bool stealth;
            QString stealthName;
            QString passphrase;
            QString name;
            QString message;
        };
        const QList<Case> cases{
            {true, "", "pw", "Room", AppResources::STR_ERR_STEALTH_SSID_IS_EMPTY()},
            {false, "", "   ", "Room", AppResources::STR_ERR_PASSWORD_ISEMPTY()},
            {false, "", "pw", "  ", AppResources::STR_SENSOR_NAME_ERR()},
            {true, QStringLiteral("カフェ"), "pw", "Room", AppResources::STR_SSID_ZENKAKU_ERROR()},
            {false, "", QStringLiteral("pässword"), "Room", AppResources::STR_SSID_ZENKAKU_ERROR()},
        };
        for (const Case& c : cases) {
            p.alerts.ClearHistory();
            page->SwitchStealthSsid()->SetIsChecked(c.stealth);
            QCOMPARE(page->StealthSsidLayout()->IsVisible(), c.stealth);
            QCOMPARE(page->SsidComboBox()->IsVisible(), !c.stealth);
            page->StealthSsidText()->SetText(c.stealthName);
            page->InputPasswordText()->SetText(c.passphrase);
            page->EntrySensorName()->SetText(c.name);
            page->ConnectButton()->Click();
            QVERIFY2(f.WaitAlert(c.message), qPrintable(c.message));
            QCOMPARE(p.alerts.History().last().alert.title, AppResources::STR_ERR());
            QVERIFY(!page->busyScreen()->IsVisible());
        }
        // Only the scan reached the sensor, and the PC stayed on the sensor's network.
        QCOMPARE(sensor.Codes(), QList<int>{0xC0});
        QCOMPARE(f.wifi.Joins().size(), 1);
        QCOMPARE(f.Main<ConnectRouterPage>(), page);
    }

    void noNetworkOfferedAndNoStealthName()
    {
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs({})));
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        QVERIFY(comboItems(page).isEmpty());
        QCOMPARE(page->SsidComboBox()->SelectedIndex(), -1);
        page->InputPasswordText()->SetText(QStringLiteral("pw"));
        page->EntrySensorName()->SetText(QStringLiteral("Room"));
        page->ConnectButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_STEALTH_SSID_IS_EMPTY()));
        QCOMPARE(sensor.Codes(), QList<int>{0xC0});
    }

    void aFailedScanStartsOver()
    {
        QVERIFY(withASensor());
        QVERIFY(sensor.Start(p.cloud.cloud,
                             simArgs(Networks + QStringList{"--no-reply", "--fault-code", "0xC0"})));
        MacAddressPage* macPage = f.OpenMacAddressPage(Mode::CONNECT_BY_AP_MODE);
        QVERIFY(macPage);
        macPage->EntryMacAddress()->SetText(typedMac);
        p.alerts.AnswerNext(true);
        macPage->addButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_AND_RETRY(), 60000));
        verifyBackAtTheShell();
        // The router settings were cleared on the sensor, the PC let go of its network.
        QCOMPARE(sensor.Codes(), (QList<int>{0xC0, 0xC1}));
        QCOMPARE(setClientArgs(), QList<int>{2});
        QCOMPARE(SensorSide::Data(sensor.FramesOf(QUELM::CMD_SET_CLIENT).first()), QByteArray(","));
        QVERIFY(f.wifi.calls.contains("DisconnectNetwork"));
        QTRY_COMPARE(f.wifi.calls.last(), QStringLiteral("removeNetworkInfo"));
    }

    void aStealthNameGoesAsTypedAndNoVersionMeansStartOver()
    {
        QVERIFY(withASensor());
        // No report to the cloud: the sensor never tells its version.
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs(Networks), false));
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        page->SwitchStealthSsid()->SetIsChecked(true);
        page->StealthSsidText()->SetText(QStringLiteral(" Hidden Net "));
        page->InputPasswordText()->SetText(Passphrase);
        page->EntrySensorName()->SetText(QStringLiteral("Attic"));
        page->ConnectButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET(), 60000));
        verifyBackAtTheShell();
        QCOMPARE(SensorSide::Data(sensor.FramesOf(QUELM::CMD_SET_CLIENT).first()),
                 (" Hidden Net ," + Passphrase).toLatin1());
        QCOMPARE(f.wifi.Joins().last(), QStringLiteral("Join: Hidden Net "));
        // Ten checks, counted in the status; nothing registered; the entries kept for a new try.
        QVERIFY(statusTexts.contains(Resources::Format(AppResources::STR_CONNECTION_CONFIRMATION(), 10)));
        QVERIFY(!statusTexts.contains(Resources::Format(AppResources::STR_CONNECTION_CONFIRMATION(), 11)));
        QVERIFY(!registeredSensors().contains(sensorId));
        QCOMPARE(f.Setting("LastMac"), typedMac);
        QCOMPARE(f.Setting("LastName"), QStringLiteral("Attic"));
    }

    void noInternetAfterTheHandOverClearsTheRouter()
    {
        QVERIFY(withASensor());
        DiagnosticCapture diagnostics;
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        QVERIFY(p.cloud.Fault(fault("web", "/connecttest.txt", "drop")));
        page->InputPasswordText()->SetText(Passphrase);
        page->EntrySensorName()->SetText(QStringLiteral("Attic"));
        page->ConnectButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_UNEXPECTED_ERROR(), 60000));
        verifyBackAtTheShell();
        // Twenty probes (the cloud may see one more: the network stack sends a request again once
        // when a kept connection is closed under it).
        QCOMPARE(diagnostics.Lines().filter(QStringLiteral("Exception/IsInternetAccess")).size(), 20);
        QCOMPARE(setClientArgs(), (QList<int>{1, 2}));
        QVERIFY(f.wifi.calls.contains("DisconnectNetwork"));
        QVERIFY(!registeredSensors().contains(sensorId));
    }

    void aRefusedRegistration_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        // Not served, no reply: the sensor is not in the account.
        QTest::newRow("no reply, not listed") << "drop" << false;
        // Served, but the reply says otherwise: the account lists the sensor.
        QTest::newRow("refused, listed all the same") << "errorCode" << true;
    }
    void aRefusedRegistration()
    {
        QVERIFY(withASensor());
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        // Every registration (the network stack sends a dropped request once more by itself).
        QVERIFY(p.cloud.Fault(fault("api", "/prod/sensors", kind, "POST")));
        page->InputPasswordText()->SetText(Passphrase);
        page->EntrySensorName()->SetText(QStringLiteral("Attic"));
        page->ConnectButton()->Click();
        if (listed) {
            QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
            QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
            QCOMPARE(CS::UserDataModel::Instance().CurrentSensorId(), sensorId);
            QVERIFY(registeredSensors().contains(sensorId));
        } else {
            QVERIFY(f.WaitAlert(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET(), 60000));
            verifyBackAtTheShell();
            QVERIFY(!registeredSensors().contains(sensorId));
            QVERIFY(!p.alerts.Messages().contains(AppResources::STR_SENSOR_MOVE_TO_TOP()));
        }
    }

    void aFailureInsideTheConnectionStartsOver()
    {
        QVERIFY(withASensor());
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        // The sensor list after the registration cannot be read.
        QVERIFY(p.cloud.Fault(fault("api", "/prod/sensors", "malformed", "GET")));
        page->InputPasswordText()->SetText(Passphrase);
        page->EntrySensorName()->SetText(QStringLiteral("Attic"));
        // The busy layer when the alert comes (the page goes once the shell is back).
        std::optional<bool> busyAtAlert;
        const QPointer<ConnectRouterPage> guard(page);
        connect(&p.alerts, &Kit::ScriptedAlertPresenter::AlertShown, page, [&busyAtAlert, guard] {
            if (!busyAtAlert && guard)
                busyAtAlert = guard->busyScreen()->IsVisible();
        });
        page->ConnectButton()->Click();
        QVERIFY(f.WaitAlert(AppResources::STR_ERR_AND_RETRY(), 60000));
        QCOMPARE(busyAtAlert, std::optional<bool>(false));
        verifyBackAtTheShell();
        // Best effort: the router settings taken back; the sensor's profile forgotten.
        QTRY_COMPARE(setClientArgs(), (QList<int>{1, 2}));
        QCOMPARE(f.wifi.calls.last(), QStringLiteral("removeNetworkInfo"));
    }

    void theRescanAsksTheSensorAgain()
    {
        // Scans answered late, so that the page can be seen while it waits.
        QVERIFY(sensor.Start(p.cloud.cloud,
                             simArgs(Networks + QStringList{"--delay", "300", "--fault-code", "0xC0"})));
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        page->SsidComboBox()->SelectRow(1);
        statusTexts.clear();
        page->reScanButton()->Click();
        // Nothing can be started while the sensor is asked again.
        for (Kit::View* control : std::initializer_list<Kit::View*>{
                 page->reScanButton(), page->SsidComboBox(), page->BackButton(), page->ConnectButton()})
            QVERIFY2(!control->IsEnabled(), qPrintable(control->objectName()));
        QVERIFY(page->busyScreen()->IsVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->reScanButton()->IsEnabled(), 30000);
        QCOMPARE(sensor.Codes(), (QList<int>{0xC0, 0xC0}));
        QVERIFY(statusTexts.contains(AppResources::STR_SENSOR_GETTING_SSID()));
        // The list anew, its first row picked, everything usable again.
        QCOMPARE(comboItems(page), (QStringList{"Home", "Office"}));
        QCOMPARE(page->SsidComboBox()->SelectedIndex(), 0);
        for (Kit::View* control : std::initializer_list<Kit::View*>{
                 page->reScanButton(), page->SsidComboBox(), page->BackButton(), page->ConnectButton()})
            QVERIFY2(control->IsEnabled(), qPrintable(control->objectName()));
        QVERIFY(!page->busyScreen()->IsVisible());
        QCOMPARE(f.wifi.Joins().size(), 1);
        QCOMPARE(f.Main<ConnectRouterPage>(), page);
    }

    void backLeavesAndTheSubscriptionsEndWithThePage()
    {
        QVERIFY(withASensor());
        auto addressSource = std::make_unique<Kit::AddressChangeSource>();
        Kit::AddressChangeSource* addresses = addressSource.get();
        Kit::Connectivity::SetAddressSource(std::move(addressSource));
        DiagnosticCapture diagnostics;
        const QString addressChanged = QStringLiteral("NetworkChange_NetworkAddressChanged");
        ConnectRouterPage* page = reachRouterPage();
        QVERIFY(page);
        // While shown: a changed address is noted.
        emit addresses->Changed();
        QCOMPARE(diagnostics.Lines().filter(addressChanged).size(), 1);
        // While shown: a change of connectivity reads the PC's network; off the sensor's
        // network the platform is told to stop binding to it.
        int reads = f.wifi.Count("GetSSID");
        p.network->Set(Kit::NetworkAccess::Local);
        QTRY_COMPARE(f.wifi.Count("GetSSID"), reads + 1);
        QVERIFY(!f.wifi.calls.contains("unbindNetwork"));
        f.wifi.network = QStringLiteral("Home");
        p.network->Set(Kit::NetworkAccess::Internet);
        QTRY_VERIFY(f.wifi.calls.contains("unbindNetwork"));

        page->BackButton()->Click();
        verifyBackAtTheShell();
        QVERIFY(f.wifi.calls.contains("DisconnectNetwork"));
        QTRY_COMPARE(f.wifi.calls.last(), QStringLiteral("removeNetworkInfo"));
        reads = f.wifi.Count("GetSSID");
        p.network->Set(Kit::NetworkAccess::Local);
        p.network->Set(Kit::NetworkAccess::Internet);
        emit addresses->Changed();
        QTest::qWait(100);
        QCOMPARE(f.wifi.Count("GetSSID"), reads);
        QCOMPARE(diagnostics.Lines().filter(addressChanged).size(), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetupAccessPoint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setup_accesspoint.moc"

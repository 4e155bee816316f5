// The WPS set-up, headless: from the WPS description through the MAC address page to the WPS
// initialisation page, which finds the sensor simulator on the PC's network (the sensors' side
// of tests/tools/in-netns), provisions it, registers it with the local cloud and waits for the
// version the simulator reports there.
#include "SetupTest.h"

#include "pages/SensorDataPage.h"
#include "pages/WpsInitializeSensor.h"
#include "services/QUELM.h"

#include <QApplication>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::QUELM;
using Resources::AppResources;
using Mode = CS::QUELM::CONNECTION_MODE;

namespace {

const QList<int> Provisioning{0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46};

QJsonObject fault(const QString& path, const QString& kind, const QString& method)
{
    return {{QStringLiteral("service"), QStringLiteral("api")},
            {QStringLiteral("path"), path},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("method"), method},
            {QStringLiteral("errorCode"), 40000}};
}

} // namespace

class SetupWps : public QObject {
    Q_OBJECT
    SetupFixture f;
    AppProcess& p = f.p;
    SensorSide sensor;
    QString username;
    int accounts = 0;
    QString typedMac;
    QString mac;
    QString sensorId;
    QStringList messages;

    QStringList simArgs(const QStringList& more = {}) const
    {
        // A sensor on the PC's subnet (not at a sensor's own access point address).
        return QStringList{"--mac", mac, "--router-joined", "--reply-from", "192.168.10.3"} + more;
    }
    // The WPS page, started the way the user starts it.
    WpsInitializeSensor* start(const QString& name = QStringLiteral("Kitchen"))
    {
        MacAddressPage* page = f.OpenMacAddressPage(Mode::CONNECT_BY_WPS_MODE);
        if (!page)
            return nullptr;
        page->EntryMacAddress()->SetText(typedMac);
        page->EntrySensorName()->SetText(name);
        p.alerts.AnswerNext(true);
        page->addButton()->Click();
        if (!QTest::qWaitFor([this] { return f.Main<WpsInitializeSensor>() != nullptr; }, 10000))
            return nullptr;
        WpsInitializeSensor* wps = f.Main<WpsInitializeSensor>();
        messages << wps->message()->Text();
        connect(wps->message(), &Kit::Label::TextChanged, this,
                [this, wps] { messages << wps->message()->Text(); });
        return wps;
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
        const QString email = QStringLiteral("wps%1-with@example.com").arg(accounts);
        username = p.cloud.Seed(email, 1);
        if (!f.SignedInWithASensor(email))
            return false;
        p.cloud.ClearRequests();
        return true;
    }
    enum class Back { Root, KeepDetail };
    // After a failure (of a user with a sensor): the alert, the shell back at its root (the
    // overview) or with its detail kept (the set-up start page), the entries kept for the next try.
    void verifyFailure(const QString& message, Back back = Back::Root)
    {
        QVERIFY(f.WaitAlert(message, 60000));
        QCOMPARE(f.TitleOf(message), AppResources::STR_ERR());
        QTRY_VERIFY(p.Shell() != nullptr);
        if (back == Back::Root)
            QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
        else
            QVERIFY(qobject_cast<AddSensorPage*>(p.DetailRoot()));
        QCOMPARE(f.Setting("LastMac"), typedMac);
        QCOMPARE(f.Setting("LastName"), QStringLiteral("Kitchen"));
        QVERIFY(!p.alerts.Messages().contains(AppResources::STR_SENSOR_MOVE_TO_TOP()));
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
        ++accounts;
        username = p.cloud.Seed(QStringLiteral("wps%1@example.com").arg(accounts), 0);
        typedMac = QStringLiteral("0A1B2C3D4E%1").arg(accounts, 2, 16, QLatin1Char('0')).toUpper();
        mac = typedMac.toLower();
        sensorId = QStringLiteral("zefra-") + mac;
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs()));
        QVERIFY(f.SignedIn(QStringLiteral("wps%1@example.com").arg(accounts)));
        p.cloud.ClearRequests();
        messages.clear();
    }
    void cleanup()
    {
        p.cloud.ClearFaults();
        p.EndProcess();
        sensor.Stop();
    }

    void theSensorIsFoundProvisionedAndRegistered()
    {
        WpsInitializeSensor* page = start();
        QVERIFY(page);
        QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
        QCOMPARE(f.TitleOf(AppResources::STR_SENSOR_MOVE_TO_TOP()),
                 AppResources::STR_SENSOR_CONNECTION_COMPLETE_TITLE());
        QTRY_VERIFY(p.Shell() != nullptr);
        QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
        QCOMPARE(CS::UserDataModel::Instance().CurrentSensorId(), sensorId);
        QTRY_COMPARE(p.Shell()->FlyoutMenu()->FlyoutPageItems().first()->SensorId(), sensorId);

        QCOMPARE(messages,
                 (QStringList{AppResources::STR_WPS_SEARCH_SENSOR(), AppResources::STR_WPS_TRANPORT_SENSOR(),
                              AppResources::STR_WPS_INITIALIZE_SENSOR()}));
        // Only the eight provisioning frames: no scan, no router settings.
        QCOMPARE(sensor.Codes(), Provisioning);
        QCOMPARE(SensorSide::Data(sensor.FramesOf(QUELM::CMD_SET_SUBSCRIBE).first()), sensorId.toLatin1());
        QCOMPARE(SensorSide::Data(sensor.FramesOf(QUELM::CMD_SET_IOT).first()),
                 (QUELM::IOT_ENDPOINT() + "," + mac).toLatin1());
        QCOMPARE(sensor.CloudReports().first().value("status").toInt(), 200);
        // Registered first, under the name typed on the MAC page; then the version was read.
        const QJsonObject registered = registeredSensors().value(sensorId).toObject();
        QCOMPARE(registered.value("name").toString(), QStringLiteral("Kitchen"));
        QCOMPARE(registered.value("times").toInt(), 5);
        int post = -1, version = -1, i = 0;
        for (const Recorded& r : p.cloud.Requests()) {
            if (r.method() == "POST" && r.target().endsWith("/sensors"))
                post = i;
            if (r.target().contains("/version/sensors/" + sensorId) && version < 0)
                version = i;
            ++i;
        }
        QVERIFY(post >= 0 && version > post);
        QVERIFY(!f.HasSetting("LastMac"));
        QVERIFY(!f.HasSetting("LastName"));
        // The PC's Wi-Fi is never touched by this method.
        QVERIFY(f.wifi.calls.isEmpty());
    }

    void aSecondAppearanceStartsNothing()
    {
        WpsInitializeSensor* page = start();
        QVERIFY(page);
        QVERIFY(!page->IsFirstAppearance());
        // Something comes over the page and goes again.
        auto* over = new Kit::ContentPage();
        Await(p.app->PushModalAsync(over));
        Await(p.app->PopModalAsync());
        QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
        int certs = 0;
        for (const Recorded& r : p.cloud.Requests())
            certs += r.target().contains("/sensors/cert") ? 1 : 0;
        QCOMPARE(certs, 1);
        QCOMPARE(sensor.Codes(), Provisioning);
    }

    void aSensorNeverFound()
    {
        // Another sensor answers: its MAC is not the one typed.
        QVERIFY(sensor.Start(p.cloud.cloud, QStringList{"--mac", "0a1b2c3d4eff", "--router-joined"}));
        QVERIFY(withASensor());
        QVERIFY(start());
        verifyFailure(AppResources::STR_WPS_ERROR());
        QVERIFY(sensor.Sim().Records().isEmpty());
        QVERIFY(!registeredSensors().contains(sensorId));
    }

    void aFrameRefusedFiveTimes_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("ends");
        QTest::newRow("four times: the fifth attempt goes through") << 4 << false;
        QTest::newRow("five times: over") << 5 << true;
    }
    void aFrameRefusedFiveTimes()
    {
        QFETCH(int, refused);
        QFETCH(bool, ends);
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs({"--refuse-first", QString::number(refused)})));
        QVERIFY(withASensor());
        QVERIFY(start());
        if (ends) {
            verifyFailure(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET());
            QCOMPARE(sensor.RefusedConnections(), 5);
            QVERIFY(sensor.Codes().isEmpty());
            QVERIFY(!registeredSensors().contains(sensorId));
        } else {
            QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
            QCOMPARE(sensor.RefusedConnections(), 4);
            QCOMPARE(sensor.Codes(), Provisioning);
        }
    }

    void noVersionAfterTenWaits()
    {
        // The sensor never reaches the cloud.
        QVERIFY(sensor.Start(p.cloud.cloud, simArgs(), false));
        QVERIFY(withASensor());
        QVERIFY(start());
        verifyFailure(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET());
        int checks = 0;
        for (const Recorded& r : p.cloud.Requests())
            checks += r.target().contains("/version/sensors/" + sensorId) ? 1 : 0;
        QCOMPARE(checks, 10);
        // The registration made stays in the cloud.
        QVERIFY(registeredSensors().contains(sensorId));
    }

    void aRefusedRegistration_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        QTest::newRow("no reply, not listed") << "drop" << false;
        QTest::newRow("refused, listed all the same") << "errorCode" << true;
    }
    void aRefusedRegistration()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        QVERIFY(withASensor());
        QVERIFY(p.cloud.Fault(fault("/prod/sensors", kind, "POST")));
        QVERIFY(start());
        if (listed) {
            QVERIFY(f.WaitAlert(AppResources::STR_SENSOR_MOVE_TO_TOP(), 60000));
            QTRY_VERIFY(qobject_cast<SensorDataPage*>(p.DetailRoot()));
            QCOMPARE(CS::UserDataModel::Instance().CurrentSensorId(), sensorId);
        } else {
            // Not registered: back to the shell with the start page it had.
            verifyFailure(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET(), Back::KeepDetail);
            QVERIFY(!registeredSensors().contains(sensorId));
            // No version was waited for.
            for (const Recorded& r : p.cloud.Requests())
                QVERIFY(!r.target().contains("/version/sensors/"));
        }
    }

    void anUnusableCertificateSendsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused") << "errorCode";
        QTest::newRow("not JSON") << "malformed";
        QTest::newRow("no reply") << "drop";
    }
    void anUnusableCertificateSendsNothing()
    {
        QFETCH(QString, kind);
        QVERIFY(withASensor());
        QVERIFY(p.cloud.Fault(fault("/prod/sensors/cert", kind, "GET")));
        QVERIFY(start());
        verifyFailure(AppResources::STR_ERR_GETTING_CERTIFICATE());
        // Not even discovery: the sensor was never asked anything.
        QVERIFY(sensor.Sim().Records().isEmpty());
    }

    void aReplyThatCannotBeReadEndsTheSetUp()
    {
        QVERIFY(withASensor());
        QVERIFY(start());
        // The sensor list after the version cannot be read.
        QVERIFY(p.cloud.Fault(fault("/prod/sensors", "malformed", "GET")));
        verifyFailure(AppResources::STR_ERR_CONNECTION_RETRY_AFTER_RESET());
        QCOMPARE(sensor.Codes(), Provisioning);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetupWps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setup_wps.moc"

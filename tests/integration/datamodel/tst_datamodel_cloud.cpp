// The sensor data model against the local cloud over HTTPS: the sensor list in registration
// order, the current-readings walk (one request at a time, offline sensors), the last hour with
// its window text and sampling, firmware states by version time, and failures the cloud injects.
// The cloud's clock is frozen at a whole minute and the application's clock follows it.
#include "integration/cloud/CloudTest.h"

#include "services/UserDataModel.h"
#include "texts/AppResources.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace Velmora;
using namespace Velmora::Testing;
using namespace Velmora::ViewModel::DataClass;
using CS::AWSHelper;
using CS::UserDataModel;
using Resources::AppResources;

namespace {

QStringList Ids(const CS::SensorSettingsList& list)
{
    QStringList ids;
    for (const auto& s : list)
        ids.append(*s->sensorId);
    return ids;
}

} // namespace

class DataModelCloud : public QObject {
    Q_OBJECT
    CloudFixture f;
    UserDataModel& model = UserDataModel::Instance();
    QStringList seeded; // in registration order
    QString idToken;

    QJsonObject Control(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        const Reply r = f.cloud.control(method, path, body);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r.json();
    }
    // Moves both clocks.
    void Advance(int seconds)
    {
        Control("POST", "/clock", {{"advanceSeconds", seconds}});
        Kit::Clock::Advance(std::chrono::seconds(seconds));
    }
    void Online(const QString& sensorId, bool online)
    {
        Control("POST", "/sensors/online", {{"sensorId", sensorId}, {"online", online}});
    }
    // The recorded API requests whose target contains `part`.
    QStringList Targets(const QString& part)
    {
        QStringList out;
        for (const Recorded& r : f.Requests())
            if (r.target().contains(part))
                out.append(r.target());
        return out;
    }
    void Reload()
    {
        model.ResetForTests();
        const auto loaded = Await(model.GetSensors());
        QVERIFY2(!loaded.Failed(), qPrintable(loaded.ErrorText()));
        QCOMPARE(model.SensorList().size(), seeded.size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.Start());
        const QString user = f.Seed(QStringLiteral("model@example.com"), 5, &seeded);
        QCOMPARE(seeded.size(), 5);
        // Both clocks at the same whole minute, the cloud's frozen.
        const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000 * 60000;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(minute, Qt::UTC);
        Control("POST", "/clock", {{"set", at.toString(Qt::ISODate)}, {"freeze", true}});
        Kit::Clock::Set([at] { return at; });
        f.NewProcess();
        const auto signedIn = Await(AWSHelper::SignInUser(user, QString(), kPassword));
        QVERIFY2(!signedIn.Failed(), qPrintable(signedIn.ErrorText()));
        idToken = AWSHelper::Tokens()->id_token();
    }
    void init()
    {
        Reload();
        f.ClearRequests();
    }
    void cleanup() { f.ClearFaults(); }
    void cleanupTestCase() { model.ResetForTests(); }

    void sensorsInRegistrationOrder()
    {
        QCOMPARE(Ids(model.SensorList()), seeded);
        // The cloud writes its object keyed by id; the dictionary keeps that order.
        QStringList sorted = seeded;
        sorted.sort();
        QCOMPARE(model.Sensors().keys(), sorted);
        QCOMPARE(*model.Sensors().value(seeded.first())->name, QStringLiteral("Sensor 1"));
    }

    void sensorListSurvivesFailedRequests_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("dropped") << QJsonObject{{"kind", "drop"}};
        QTest::newRow("403 with only a message") << QJsonObject{{"kind", "message"}, {"status", 403}};
        QTest::newRow("refusal") << QJsonObject{{"kind", "errorCode"}, {"errorCode", 50000}, {"status", 500}};
    }
    void sensorListSurvivesFailedRequests()
    {
        QFETCH(QJsonObject, fault);
        fault.insert("path", "/prod/sensors");
        QVERIFY(f.Fault(fault));
        const auto before = model.SensorList();
        const auto done = Await(model.GetSensors());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(model.SensorList(), before);
        QVERIFY(!Targets("/prod/sensors").isEmpty());
    }

    void walkOneSensorAfterAnother()
    {
        constexpr int delayMs = 250;
        QVERIFY(f.Fault({{"path", "/prod/data/*"}, {"kind", "delay"}, {"delayMs", delayMs}}));
        QElapsedTimer t;
        t.start();
        const auto done = Await(model.GetSelectedSensorDataNowAll());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        // Each request waits for the one before: never less than the delays in a row.
        QVERIFY2(t.elapsed() >= seeded.size() * delayMs, qPrintable(QString::number(t.elapsed())));
        QStringList expected;
        for (const QString& id : seeded)
            expected.append("/prod/data/" + id + "/now?mode=");
        QCOMPARE(Targets("/now"), expected);
        for (const QString& id : seeded) {
            const auto reading = model.GetSelectedSensorDataNow(id);
            QVERIFY(reading && !reading->IsOffline() && reading->CO2() > 0);
            QCOMPARE(reading->Time(), Kit::Clock::Now()); // the reading of this minute
        }
    }

    void offlineSensorKeepsItsLastReading()
    {
        const QString gone = seeded.at(2);
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        const auto last = model.GetSelectedSensorDataNow(gone);
        Online(gone, false);
        Advance(11 * 60); // past the ten minutes in which /now still reports the last reading
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        QCOMPARE(model.GetSelectedSensorDataNow(gone).get(), last.get());
        QVERIFY(last->IsOffline());
        QVERIFY(!model.GetSelectedSensorDataNow(seeded.at(1))->IsOffline());
        QCOMPARE(model.GetSelectedSensorDataNow(seeded.at(1))->Time(), Kit::Clock::Now());

        // Also a request that gets no reply marks the sensor offline.
        QVERIFY(f.Fault({{"path", "/prod/data/" + seeded.at(0) + "/now"}, {"kind", "drop"}}));
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        QVERIFY(model.GetSelectedSensorDataNow(seeded.at(0))->IsOffline());
        f.ClearFaults();

        Online(gone, true);
        Advance(60);
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        const auto back = model.GetSelectedSensorDataNow(gone);
        QVERIFY(back.get() != last.get());
        QVERIFY(!back->IsOffline());
    }

    void lastHour()
    {
        const QString id = seeded.first();
        const auto done = Await(model.GetSensorDataDaysLatest60min());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        // The window text as it went out: seven fractional digits and the local offset.
        const QStringList days = Targets("/day?");
        QCOMPARE(days.size(), seeded.size());
        static const QRegularExpression window(
            R"(^/prod/data/[^/]+/day\?start=\d{4}-\d\d-\d\dT\d\d%3A\d\d%3A\d\d\.\d{7}(%2B|-)\d\d%3A\d\d&end=$)");
        for (const QString& target : days)
            QVERIFY2(window.match(target).hasMatch(), qPrintable(target));

        // One reading a minute from an hour ago up to now: 61, of which every tenth is kept.
        const QString start = UserDataModel::Latest60minStart();
        const Reply raw = f.cloud.api(
            "GET", "/data/" + id + "/day?start=" + QUrl::toPercentEncoding(start) + "&end=", idToken);
        const QJsonArray data = raw.json().value("data").toArray();
        QCOMPARE(data.size(), 61);
        const auto day = model.GetSelectedSensorDataDay(id);
        QCOMPARE(day->Count(), 7);
        int first = 0;
        for (int i = 0; i < day->Count(); ++i) {
            const QJsonObject expected = data.at(10 * i).toObject();
            QCOMPARE(day->at(i)->datetime(), expected.value("datetime").toString());
            QCOMPARE(day->at(i)->CO2(), expected.value("CO2").toInt());
            if (!first)
                first = day->at(i)->CO2();
        }
        QCOMPARE(day->First()->Time(), Kit::Clock::Now().addSecs(-3600));
        const int change = day->Last()->CO2() - first;
        QCOMPARE(model.GetSelectedTrend(id), change < 0    ? AppResources::STR_FALLING()
                                             : change == 0 ? AppResources::STR_STABLE()
                                                           : AppResources::STR_UPWARD());

        // A minute later the previous load still covers the new window: nothing changes.
        const QList<SensorDataPtr> before = day->Items();
        Advance(60);
        QVERIFY(!Await(model.GetSensorDataDaysLatest60min()).Failed());
        QCOMPARE(day->Items(), before);
        // Once the newest kept reading is no later than the window's first, it reloads.
        Advance(60 * 60);
        QVERIFY(!Await(model.GetSensorDataDaysLatest60min()).Failed());
        QCOMPARE(model.GetSelectedSensorDataDay(id).get(), day.get());
        QCOMPARE(day->Count(), 7);
        QCOMPARE(day->First()->Time(), Kit::Clock::Now().addSecs(-3600));
    }

    void lastHourFailures()
    {
        // A reply the pipeline cannot read fails the whole load, after the others have loaded.
        QVERIFY(f.Fault({{"path", "/prod/data/" + seeded.at(1) + "/day"}, {"kind", "html502"}}));
        QVERIFY(f.Fault({{"path", "/prod/data/" + seeded.at(3) + "/day"}, {"kind", "drop"}}));
        const auto done = Await(model.GetSensorDataDaysLatest60min());
        QVERIFY(done.ErrorAs<ViewModel::Json::JsonError>());
        for (int i : {0, 2, 4})
            QCOMPARE(model.GetSelectedSensorDataDay(seeded.at(i))->Count(), 7);
        QVERIFY(model.GetSelectedSensorDataDay(seeded.at(1))->isEmpty());
        QVERIFY(model.GetSelectedSensorDataDay(seeded.at(3))->isEmpty()); // no reply: left as it was
    }

    void firmwareByVersionTime()
    {
        const QString older = seeded.at(0), same = seeded.at(1), offline = seeded.at(2);
        Control("POST", "/firmware/latest",
                {{"version", "2.1.0"}, {"versionTime", 1700000200}, {"updateText", "Faster start."}});
        // The version texts say the opposite of the times: only the times count.
        Control("POST", "/firmware/device",
                {{"sensorId", older}, {"version", "9.9.9"}, {"versionTime", 1700000100}});
        Control("POST", "/firmware/device",
                {{"sensorId", same}, {"version", "1.0.0"}, {"versionTime", 1700000200}});
        Online(offline, false);
        Advance(11 * 60);
        model.SetFwupPage(true);
        const auto done = Await(model.GetFwVersion());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(model.latestFirmwareVersion, QString("2.1.0"));
        QCOMPARE(model.latestFirmwareVersionTime, 1700000200);
        QCOMPARE(model.latestFirmwareUpdateText, QString("Faster start."));
        const auto a = model.Sensors().value(older);
        QVERIFY(a->doesNeedfirmwareUpdate);
        QCOMPARE(*a->firmwareVersion, QString("9.9.9  New firmware is available."));
        QCOMPARE(a->firmwareVersionTime, 1700000100);
        const auto b = model.Sensors().value(same);
        QVERIFY(!b->doesNeedfirmwareUpdate);
        QCOMPARE(*b->firmwareVersion, QString("1.0.0  The firmware is up-to-date."));
        QVERIFY(!model.Sensors().value(offline)->firmwareVersion); // no current reading, no version request
        QVERIFY(Targets("/version/sensors/" + offline).isEmpty());
        // Every sensor that needs the update asks for the notes of the newest version.
        int needing = 0;
        for (const auto& s : model.SensorList())
            needing += s->doesNeedfirmwareUpdate ? 1 : 0;
        QCOMPARE(Targets("/version/sensors/text?ver=2.1.0").size(), needing);
        QVERIFY(a->isFirmUp && b->isFirmUp);

        // A failed newest-version request keeps the one known; the sensors keep their state.
        QVERIFY(f.Fault({{"path", "/prod/version/sensors"}, {"kind", "drop"}}));
        QVERIFY(!Await(model.GetFwVersion()).Failed());
        QCOMPARE(model.latestFirmwareVersion, QString("2.1.0"));
        QVERIFY(model.Sensors().value(older)->doesNeedfirmwareUpdate);
        Online(offline, true);
    }
};

QTEST_GUILESS_MAIN(DataModelCloud)
#include "tst_datamodel_cloud.moc"

// The sensor data model over the recording network: the sensor list and its order, the selected
// sensor, the current-readings walk, the last hour with its sampling and trend, day paging and
// the firmware state. The process runs in America/St_Johns (-03:30, -02:30 in summer).
#include "DataModelTest.h"
#include "ServicesTest.h"

#include "texts/AppResources.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Testing;
using namespace Velmora::ViewModel::DataClass;
using CS::UserDataModel;
using Resources::AppResources;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale japanese(QLocale::Japanese, QLocale::Japan);
const QDateTime kNowUtc = QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC);

// The ids in list order. A record without an id shows up as a null string and is not skipped, so
// the length still matches the list.
QStringList Ids(const CS::SensorSettingsList& list)
{
    QStringList ids;
    for (const auto& s : list)
        ids.append(s->sensorId.value_or(QString()));
    return ids;
}

// Reduces a day collection to its CO2 values in order, so a test can compare the whole content at
// once.
QList<int> Co2s(const SensorDataCollection& day)
{
    QList<int> values;
    for (const SensorDataPtr& r : day)
        values.append(r->CO2());
    return values;
}

// The path of a recorded request after the API base.
QString Api(const CloudKit::HttpRequest& request)
{
    // Takes what follows the first "/prod": "/prod/data/A/now?mode=" becomes "/data/A/now?mode=".
    // The query stays in, because several tests check it.
    return QString::fromLatin1(RecordingNetwork::Target(request)).section(QStringLiteral("/prod"), 1);
}

// The targets stand in the order of sending, so comparing the list checks order and number
// together.
QStringList ApiTargets(const RecordingNetwork& network)
{
    QStringList out;
    for (const auto& r : network.Requests())
        out.append(Api(r));
    return out;
}

} // namespace

// The model is one instance for the whole process, so readings, trends and the selected sensor
// would pass from one test to the next without init(). Tests that talk to the API also build a
// ServicesFixture; those that only touch the model's memory do without.
class TestUserDataModel : public QObject {
    Q_OBJECT
    UserDataModel& model = UserDataModel::Instance();

private slots:
    // Qt runs this before every test and every data row. The default language is part of it
    // because trend and firmware texts are looked up in the language of the moment, and some tests
    // switch to Japanese.
    void init()
    {
        model.ResetForTests();
        QLocale::setDefault(english);
        Kit::Timing::SetScale(1.0);
    }
    void cleanupTestCase() { model.ResetForTests(); }

    // ---- the sensor list ----

    void sensorListByRegistration_data()
    {
        QTest::addColumn<QList<SensorRow>>("reply");
        QTest::addColumn<QStringList>("listed");
        // B and D share the time 200, so they must keep the order of the reply. This row and the
        // next differ only in that order; an unstable sort or one by id would fail one of them.
        QTest::newRow("earlier first, ties in reply order")
            << QList<SensorRow>{{"B", "b", 200}, {"A", "a", 100}, {"D", "d", 200}, {"C", "c", 50}}
            << QStringList{"C", "A", "B", "D"};
        QTest::newRow("the tie the other way round")
            << QList<SensorRow>{{"D", "d", 200}, {"A", "a", 100}, {"B", "b", 200}, {"C", "c", 50}}
            << QStringList{"C", "A", "D", "B"};
        QTest::newRow("no sensor") << QList<SensorRow>{} << QStringList{};
    }
    // The model keeps the sensors twice: a dictionary in the order of the reply and a list sorted
    // by registration time. Both must share the same record objects, or a change made through one
    // would not show in the other.
    void sensorListByRegistration()
    {
        QFETCH(QList<SensorRow>, reply);
        QFETCH(QStringList, listed);
        ServicesFixture f;
        f.network->On("GET", "/sensors", Body(SensorsBody(reply)));
        // One reply must give exactly one signal, also when it brings no sensor; views would
        // otherwise not learn that the list is now empty.
        QSignalSpy changed(&model, &UserDataModel::SensorsChanged);
        const auto done = Await(model.GetSensors());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Ids(model.SensorList()), listed);
        QStringList replyOrder;
        for (const SensorRow& r : reply)
            replyOrder.append(r.id);
        QCOMPARE(model.Sensors().keys(), replyOrder);
        // The list holds the dictionary's own records.
        for (const auto& s : model.SensorList())
            QCOMPARE(model.Sensors().value(*s->sensorId).get(), s.get());
        // With no sensor the walk sends nothing.
        f.network->Clear();
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        // One request to /now for each listed sensor, which for the empty list means none.
        QCOMPARE(f.network->RequestsTo("/now").size(), listed.size());
    }

    void aCopyOfTheListStaysAsItWas()
    {
        SetSensors({{"A", "a", 1}, {"B", "b", 2}});
        // This copies the list but not the records behind it. The shared pointers keep the old
        // records alive after the model has moved on to a new list.
        const CS::SensorSettingsList before = model.SensorList();
        const auto recordA = model.Sensors().value("A");
        SetSensors({{"C", "c", 1}});
        QCOMPARE(Ids(before), QStringList({"A", "B"}));
        QCOMPARE(before.first().get(), recordA.get());
        QCOMPARE(Ids(model.SensorList()), QStringList({"C"}));
    }

    // Only a reply that carries `sensors` replaces the list.
    void sensorListKeptWithoutSensors_data()
    {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<QStringList>("listed");
        // None of the refusals and missing replies here is an error to the caller: GetSensors()
        // completes and the old list stays.
        QTest::newRow("no reply (40800)") << CannedReply::NoReply() << QStringList{"A", "B"};
        QTest::newRow("refusal with only a message")
            << CannedReply::Json({{"message", "Forbidden"}}, 403) << QStringList{"A", "B"};
        QTest::newRow("refusal with a code")
            << CannedReply::Json({{"errorCode", 40102}, {"message", "expired"}}, 401)
            << QStringList{"A", "B"};
        QTest::newRow("the JSON text null") << Body("null") << QStringList{"A", "B"};
        QTest::newRow("sensors null")
            << Body(R"({"errorCode":20000,"sensors":null})") << QStringList{"A", "B"};
        // An empty object is a real answer saying that there are no sensors. It has to be told
        // from null, which says nothing about them.
        QTest::newRow("an empty object empties it")
            << Body(R"({"errorCode":20000,"sensors":{}})") << QStringList{};
    }
    void sensorListKeptWithoutSensors()
    {
        QFETCH(CannedReply, reply);
        QFETCH(QStringList, listed);
        ServicesFixture f;
        // The trailing 1 makes this answer serve a single request, after which the next
        // registration for the path takes over. The first GetSensors() thus fills in A and B and
        // the second gets the reply under test.
        f.network->On("GET", "/sensors", Body(SensorsBody({{"A", "a", 1}, {"B", "b", 2}})), 1);
        f.network->On("GET", "/sensors", reply);
        QVERIFY(!Await(model.GetSensors()).Failed());
        const auto done = Await(model.GetSensors());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(Ids(model.SensorList()), listed);
        // The dictionary must follow the same rule as the list; if only one of them were kept, ids
        // in the list would no longer be found.
        QCOMPARE(model.Sensors().size(), listed.size());
    }

    // A leaves the list here, yet its reading and trend stay under its id. Loading the sensors
    // touches nothing but the sensors.
    void getSensorsLeavesEverythingElse()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        model.SensorDataNow().insert("A", Reading(kNowUtc, 800));
        model.Trends().insert("A", "t");
        model.latestFirmwareVersion = "2.0.0";
        f.network->On("GET", "/sensors", Body(SensorsBody({{"B", "b", 1}})));
        QVERIFY(!Await(model.GetSensors()).Failed());
        QCOMPARE(model.SensorDataNow().value("A")->CO2(), 800);
        QCOMPARE(model.Trends().value("A"), QString("t"));
        QCOMPARE(model.latestFirmwareVersion, QString("2.0.0"));
    }

    // ---- the selected sensor ----

    void currentSensorId()
    {
        // The id is looked up in order: the settings store, the model's own field, then the first
        // listed sensor. The steps below go through these sources.
        ServicesFixture f;
        auto& store = f.app.Properties();
        QVERIFY(model.CurrentSensorId().isNull()); // nothing stored, no sensor
        SetSensors({{"B", "b", 2}, {"A", "a", 1}});
        // A comes first because it registered earlier (1 before 2), although B stood first in the
        // reply. This default is worked out on each read, so it can change with the list until an
        // id is set.
        QCOMPARE(model.CurrentSensorId(), QString("A")); // the first listed sensor, not stored
        QVERIFY(!store.Contains("CurrentSensorId"));

        // An id that is not listed is accepted as it stands, so a selection can be set before its
        // sensor has been loaded.
        model.SetCurrentSensorId("X"); // not tested against the sensors
        QCOMPARE(store.Value("CurrentSensorId"), QString("X"));
        QCOMPARE(model.CurrentSensorId(), QString("X"));
        // Written, not saved: the settings file does not have it yet.
        QVERIFY(!Kit::PropertyStore(store.FilePath()).Contains("CurrentSensorId"));

        // Writes past the model, whose field still holds X. Reading B afterwards shows that the
        // store is asked each time.
        store.Set("CurrentSensorId", "B"); // the store wins over the field
        QCOMPARE(model.CurrentSensorId(), QString("B"));
        QCOMPARE(model.CurrentSensor().get(), model.Sensors().value("B").get());
    }

    // The lookups treat a missing entry in two ways. For an unknown id the current reading is null
    // and no entry is made, while the day collection and the trend are created on first use. A
    // null id is refused by the four lookups tried here.
    void lookupsById()
    {
        QVERIFY(!model.CurrentSensor());
        QVERIFY(!model.CurrentSensorDataNow());
        QVERIFY(!model.GetSelectedSensorDataNow("nobody"));
        QVERIFY(!model.SensorDataNow().contains("nobody"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, model.GetSelectedSensorDataNow(QString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, model.getSelectedSensor(QString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, model.GetSelectedSensorDataDay(QString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, model.GetSelectedTrend(QString()));

        // First use stores an empty collection and an empty trend; later calls give the same.
        const auto day = model.GetSelectedSensorDataDay("A");
        // The same object must come back each time, because a caller may hold on to it and expect
        // later loads to appear in it.
        QVERIFY(day && day->isEmpty());
        QCOMPARE(model.GetSelectedSensorDataDay("A").get(), day.get());
        QCOMPARE(model.GetSelectedTrend("A"), QString(""));
        // Needs a check of its own: QCOMPARE treats a null and an empty QString as equal.
        QVERIFY(!model.GetSelectedTrend("A").isNull());
        QVERIFY(model.Trends().contains("A"));
    }

    // ---- current readings ----

    void walkGoesOneSensorAtATime()
    {
        ServicesFixture f;
        SetSensors({{"C", "c", 1}, {"A", "a", 2}, {"B", "b", 3}});
        // Answers come with a delay, so requests sent side by side would overlap and push
        // maxInFlight above 1.
        PacedNetwork paced([](const QString&) {
            return PacedNetwork::Answer{Body(NowBody(kNowUtc, 700)), 20};
        });
        const auto done = Await(model.GetSelectedSensorDataNowAll());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(paced.maxInFlight, 1);
        // Registration times 1, 2 and 3 put the list in the order C, A, B, and the walk keeps to
        // it.
        QCOMPARE(paced.sent, QStringList({"/prod/data/C/now", "/prod/data/A/now", "/prod/data/B/now"}));
    }

    // Puts four outcomes into one walk: a reading, a reply without one, no reply at all, and the
    // JSON null. The last three mark their sensor offline, and none of them stops the walk.
    void walkMarksOffline()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}, {"B", "b", 2}, {"C", "c", 3}, {"D", "d", 4}});
        // C starts with a ten minute old reading, to show that an offline mark is set on the
        // object already there and keeps its values.
        const SensorDataPtr keptC = Reading(kNowUtc.addSecs(-600), 500);
        model.SensorDataNow().insert("C", keptC);
        f.network->On("GET", "/data/A/now", Body(NowBody(kNowUtc, 800)));
        f.network->On("GET", "/data/B/now", Body(NowWithoutReading()), 1);
        f.network->On("GET", "/data/C/now", CannedReply::NoReply());
        f.network->On("GET", "/data/D/now", Body("null")); // no reply record at all
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        QCOMPARE(ApiTargets(*f.network), QStringList({"/data/A/now?mode=", "/data/B/now?mode=",
                                                      "/data/C/now?mode=", "/data/D/now?mode="}));

        const auto a = model.GetSelectedSensorDataNow("A");
        QCOMPARE(a->CO2(), 800);
        QVERIFY(!a->IsOffline());
        const auto b = model.GetSelectedSensorDataNow("B"); // a new empty reading
        // B had no earlier reading, so there is nothing to mark. It gets a fresh object with CO2 0
        // and no valid time, which callers must not take for a measurement.
        QVERIFY(b && b->IsOffline() && b->CO2() == 0 && !b->Time().isValid());
        QCOMPARE(model.GetSelectedSensorDataNow("C").get(), keptC.get()); // the last values stay
        QVERIFY(keptC->IsOffline());
        QCOMPARE(keptC->CO2(), 500);
        QVERIFY(model.GetSelectedSensorDataNow("D")->IsOffline());

        // A later reading replaces the object and clears the mark.
        f.network->On("GET", "/data/B/now", Body(NowBody(kNowUtc, 650)));
        QVERIFY(!Await(model.GetSelectedSensorDataNowAll()).Failed());
        const auto b2 = model.GetSelectedSensorDataNow("B");
        // The reading is replaced, not updated, so code that kept the old pointer still sees the
        // offline object.
        QVERIFY(b2.get() != b.get());
        QCOMPARE(b2->CO2(), 650);
        QVERIFY(!b2->IsOffline());
    }

    // The walk works on the list as it was at the start. If it read the live list instead, the
    // swap below could make it skip B or ask for Z.
    void walkFinishesOverTheListItStarted()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}, {"B", "b", 2}});
        PacedNetwork paced([](const QString&) {
            return PacedNetwork::Answer{Body(NowBody(kNowUtc, 900)), 5};
        });
        auto walk = model.GetSelectedSensorDataNowAll();
        // Happens after the walk has begun and before it is awaited, so the answers come in with
        // the new list already in place.
        SetSensors({{"Z", "z", 1}}); // a new sensor list arrives during the walk
        const auto done = Await(std::move(walk));
        QVERIFY(!done.Failed());
        QCOMPARE(paced.sent, QStringList({"/prod/data/A/now", "/prod/data/B/now"}));
        // Readings of sensors that left the list stay and are still found by id.
        QCOMPARE(model.GetSelectedSensorDataNow("B")->CO2(), 900);
    }

    // A body that is not JSON ends the walk with an error, whereas a missing reply merely marks
    // the sensor offline. A was stored before the failure and keeps its reading; C after it is
    // never asked.
    void walkEndsWithAnEndpointError()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}, {"B", "b", 2}, {"C", "c", 3}});
        f.network->On("GET", "/data/A/now", Body(NowBody(kNowUtc, 800)));
        f.network->On("GET", "/data/B/now", Body("<html>bad gateway</html>", 502));
        f.network->On("GET", "/data/C/now", Body(NowBody(kNowUtc, 800)));
        const auto done = Await(model.GetSelectedSensorDataNowAll());
        QVERIFY(done.ErrorAs<ViewModel::Json::JsonError>());
        QVERIFY(model.GetSelectedSensorDataNow("A"));
        QVERIFY(!model.GetSelectedSensorDataNow("C")); // never reached
        QCOMPARE(f.network->RequestsTo("/data/C/now").size(), 0);
    }

    // Asking for a single sensor is more cautious than the walk: a reply without a reading changes
    // nothing, while the walk would have marked the sensor offline.
    void singleReadingOperations()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        // The last argument makes the reading start as offline, so it would be noticed if the
        // empty reply cleared the mark.
        const SensorDataPtr kept = Reading(kNowUtc, 500, 25, 50, true);
        model.SensorDataNow().insert("A", kept);
        f.network->On("GET", "/data/A/now", Body(NowWithoutReading()), 1);
        f.network->On("GET", "/data/A/now", Body(NowBody(kNowUtc, 640)));
        // Without a reading nothing changes, not even the mark.
        QVERIFY(!Await(model.GetSelectedSensorDataNowApi("A")).Failed());
        QCOMPARE(model.GetSelectedSensorDataNow("A").get(), kept.get());
        QVERIFY(kept->IsOffline());
        // Fails although A is listed: the first listed sensor, which CurrentSensorId() falls back
        // to, does not stand in for a selection here.
        QVERIFY(Await(model.GetSensorDataNow()).ErrorAs<std::invalid_argument>()); // no selected sensor
        model.SetCurrentSensorId("A");
        QVERIFY(!Await(model.GetSensorDataNow()).Failed());
        QCOMPARE(model.CurrentSensorDataNow()->CO2(), 640);
        QVERIFY(!model.CurrentSensorDataNow()->IsOffline());
    }

    void allSensorsClear()
    {
        SetSensors({{"A", "a", 1}});
        model.SensorDataNow().insert("A", Reading(kNowUtc, 1));
        // This call and the next are made for their side effect. First use creates the entries
        // that AllSensorsClear() then has to remove.
        model.GetSelectedSensorDataDay("A");
        model.GetSelectedTrend("A");
        model.AllSensorsClear();
        QVERIFY(model.Sensors().isEmpty() && model.SensorDataNow().isEmpty() &&
                model.SensorDataDay().isEmpty() && model.Trends().isEmpty());
        // After clearing, the list still names A while the dictionary no longer holds it, so a
        // lookup by a listed id can come back empty until the sensors are loaded again.
        QCOMPARE(Ids(model.SensorList()), QStringList({"A"})); // the list is left as it is
    }

    // ---- the last hour ----

    void windowStart_data()
    {
        QTest::addColumn<QDateTime>("utcNow");
        QTest::addColumn<QString>("start");
        // kNowUtc is midnight UTC on 1 January 2026, which is 20:30 on 31 December at -03:30. One
        // hour less is 19:30, so the date in the text is the local one.
        QTest::newRow("winter, -03:30") << kNowUtc << "2025-12-31T19:30:00.0000000-03:30";
        // The fraction is written with seven digits, so 789 ms becomes .7890000.
        QTest::newRow("milliseconds") << kNowUtc.addMSecs(789) << "2025-12-31T19:30:00.7890000-03:30";
        // 12:00 UTC is 09:30 local in summer, less one hour 08:30. The offset has to be that of
        // the moment itself, not a fixed one.
        QTest::newRow("summer, -02:30")
            << QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC) << "2026-07-01T08:30:00.0000000-02:30";
    }
    void windowStart()
    {
        QFETCH(QDateTime, utcNow);
        QFETCH(QString, start);
        ServicesFixture f;
        // The lambda copies utcNow, so the clock does not depend on this function's variable. The
        // fixed time also makes the direct call and the one inside the request give the same text.
        Kit::Clock::Set([utcNow] { return utcNow; });
        QCOMPARE(UserDataModel::Latest60minStart(), start);
        SetSensors({{"A", "a", 1}});
        f.network->On("GET", "/data/A/day", Body(R"({"errorCode":20000,"data":[]})"));
        QVERIFY(!Await(model.GetSensorDataDaysLatest60min()).Failed());
        // The colons must arrive escaped as %3A. A plus sign would need %2B, since a bare one in a
        // query can be read as a space; the offsets in these rows are negative. The end stays
        // empty.
        QCOMPARE(ApiTargets(*f.network),
                 QStringList({"/data/A/day?start=" + QString(start).replace(":", "%3A").replace("+", "%2B") +
                              "&end="}));
    }

    // Keeps the readings at index 0, 10, 20 and so on. The trend compares the first kept value
    // that is not 0 with the last kept one, and it needs at least two kept readings.
    void sampling_data()
    {
        QTest::addColumn<QList<int>>("co2");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<QString>("trend"); // key, or "" for none
        QList<int> sixty;
        for (int i = 0; i < 60; ++i)
            sixty.append(400 + i);
        QTest::newRow("60 readings keep 1, 11, ... 51")
            << sixty << QList<int>{400, 410, 420, 430, 440, 450} << "STR_UPWARD";
        // Ten readings reach index 9, so only the first is kept and there is nothing to compare it
        // with. The eleventh, at index 10, gives the second point in the next row.
        QTest::newRow("10 readings keep one, no trend") << sixty.mid(0, 10) << QList<int>{400} << "";
        QTest::newRow("11 readings keep two") << sixty.mid(0, 11) << QList<int>{400, 410} << "STR_UPWARD";
        // The 999 filler sits at the indexes that are passed over, so it would show up at once if
        // the step were wrong.
        QList<int> falling(31, 999);
        // Leading zeros are skipped when choosing the start value. Measured from 0 the trend would
        // be upward; measured from 700 to 650 it is falling.
        falling[0] = 0;
        falling[10] = 0;
        falling[20] = 700;
        falling[30] = 650;
        QTest::newRow("0, 0, 700, 650: from 700 to 650")
            << falling << QList<int>{0, 0, 700, 650} << "STR_FALLING";
        QList<int> toZero(11, 5);
        toZero[0] = 800;
        toZero[10] = 0;
        // The zero rule holds for the start value alone. A last value of 0 is compared as it is,
        // so 800 to 0 is falling.
        QTest::newRow("800, 0: the end value may be 0") << toZero << QList<int>{800, 0} << "STR_FALLING";
        // With no value other than 0 to start from, the result is stable and not empty, because
        // there are enough kept readings.
        QTest::newRow("all kept 0") << QList<int>(21, 0) << QList<int>{0, 0, 0} << "STR_STABLE";
        QList<int> same(21, 3);
        same[0] = same[10] = same[20] = 900;
        QTest::newRow("no change, no tolerance band") << same << QList<int>{900, 900, 900} << "STR_STABLE";
        QList<int> oneDown = same;
        oneDown[20] = 899;
        // 899 against 900 already counts as falling: a change of one is enough.
        QTest::newRow("one ppm down") << oneDown << QList<int>{900, 900, 899} << "STR_FALLING";
        QTest::newRow("nothing") << QList<int>{} << QList<int>{} << "";
    }
    void sampling()
    {
        QFETCH(QList<int>, co2);
        QFETCH(QList<int>, kept);
        QFETCH(QString, trend);
        QList<SensorDataPtr> data;
        for (qsizetype i = 0; i < co2.size(); ++i)
            data.append(Reading(kNowUtc.addSecs(60 * i), co2.at(i)));
        SensorDataCollection day;
        // The collection starts with a reading that is not in the data, so the comparison below
        // fails if old content is kept.
        day.Append(Reading(kNowUtc, 1)); // emptied first
        const QString text = UserDataModel::SampleInto(day, data);
        QCOMPARE(Co2s(day), kept);
        // Kept reading i is the reply's reading 10 * i, and it is the same object rather than a
        // copy.
        for (qsizetype i = 0; i < day.Count(); ++i)
            QCOMPARE(day.at(i).get(), data.at(10 * i).get()); // the reply's own objects
        // The expected text is looked up by its key in the current language, which init() has set
        // to English.
        QCOMPARE(text, trend.isEmpty() ? QString("") : AppResources::ResourceManager().GetString(trend));
        // A result without a trend must be an empty text and not a null one; the comparison above
        // cannot tell the two apart.
        QVERIFY(!text.isNull());
    }

    // When a new reply reloads the sensor's chart data and trend.
    void reloadRule_data()
    {
        QTest::addColumn<CannedReply>("second");
        QTest::addColumn<QString>("expect"); // kept, reloaded, cleared
        const QDateTime first = kNowUtc.addSecs(-3600);
        QList<int> rising;
        for (int i = 0; i < 60; ++i)
            rising.append(400 + i);
        // With a first load from 23:00 to 23:59, the kept readings stand at 23:00, 23:10 up to
        // 23:50. A reply that starts at 23:01 begins before 23:50, so the chart and its trend are
        // left alone.
        QTest::newRow("a minute later: the window starts before the newest kept reading")
            << Body(DayBody(first.addSecs(60), rising)) << "kept";
        // This reply starts exactly at 23:50, and equal is enough to reload. Its 20 values of 300
        // are sampled to two, which makes the trend stable.
        QTest::newRow("first reading at the newest kept one: reloads")
            << Body(DayBody(first.addSecs(50 * 60), QList<int>(20, 300))) << "reloaded";
        // A successful reply without data empties the chart, whereas the rows below, which bring
        // no data list, leave it as it was.
        QTest::newRow("an empty reply clears") << Body(R"({"errorCode":20000,"data":[]})") << "cleared";
        QTest::newRow("no reply keeps") << CannedReply::NoReply() << "kept";
        QTest::newRow("a refusal keeps")
            << CannedReply::Json({{"errorCode", 40400}, {"message", "x"}}) << "kept";
        QTest::newRow("no reply record keeps") << Body("null") << "kept";
    }
    void reloadRule()
    {
        QFETCH(CannedReply, second);
        QFETCH(QString, expect);
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        // Taken before the first request, so the checks also show that the loads fill the object a
        // caller already holds.
        const auto day = model.GetSelectedSensorDataDay("A");
        QList<int> first;
        for (int i = 0; i < 60; ++i)
            first.append(400 + i);
        f.network->On("GET", "/data/A/day", Body(DayBody(kNowUtc.addSecs(-3600), first)), 1);
        f.network->On("GET", "/data/A/day", second);
        QVERIFY(!Await(model.GetSensorDataDaysLatest60min()).Failed());
        QCOMPARE(Co2s(*day), QList<int>({400, 410, 420, 430, 440, 450}));
        QCOMPARE(model.GetSelectedTrend("A"), AppResources::STR_UPWARD());
        // Holds the pointers to the kept readings. The comparison in the kept case therefore also
        // fails if equal values were put in as new objects.
        const QList<SensorDataPtr> before = day->Items();

        // Moves the clock on by a minute, so the second call asks for a window that starts a
        // minute later.
        Kit::Clock::Advance(std::chrono::seconds(60));
        const auto done = Await(model.GetSensorDataDaysLatest60min());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QCOMPARE(model.GetSelectedSensorDataDay("A").get(), day.get()); // filled in place
        if (expect == "kept") {
            QCOMPARE(day->Items(), before);
            QCOMPARE(model.GetSelectedTrend("A"), AppResources::STR_UPWARD());
        } else if (expect == "reloaded") {
            QCOMPARE(Co2s(*day), QList<int>({300, 300}));
            QCOMPARE(model.GetSelectedTrend("A"), AppResources::STR_STABLE());
        } else {
            QVERIFY(day->isEmpty());
            QCOMPARE(model.GetSelectedTrend("A"), QString(""));
        }
    }

    // All sensors at once; the error is the first failed sensor's in list order, after all.
    void lastHourOfAllSensorsAtOnce()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}, {"B", "b", 2}, {"C", "c", 3}});
        PacedNetwork paced([](const QString& path) -> PacedNetwork::Answer {
            if (path.endsWith("/A/day"))
                return {Body(R"({"errorCode":"20000"})"), 60}; // a wrong member type, last to arrive
            if (path.endsWith("/B/day"))
                return {Body(DayBody(kNowUtc.addSecs(-3600), QList<int>(11, 500))), 10};
            return {Body("<html></html>", 502), 0};
        });
        const auto done = Await(model.GetSensorDataDaysLatest60min());
        QCOMPARE(paced.maxInFlight, 3);
        QCOMPARE(paced.answered.size(), 3);
        QVERIFY(done.ErrorAs<ViewModel::Json::JsonError>());
        // Tells the two failures apart: the message must name the member with the wrong type,
        // which is in A's reply and not in C's HTML page.
        QVERIFY2(done.ErrorText().contains("errorCode"), qPrintable(done.ErrorText()));
        // A failed neighbour does not hold back B: its eleven readings are sampled to two and its
        // trend is set.
        QCOMPARE(Co2s(*model.GetSelectedSensorDataDay("B")), QList<int>({500, 500}));
        QCOMPARE(model.GetSelectedTrend("B"), AppResources::STR_STABLE());
    }

    void trendTextInTheLanguageOfItsMoment()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        QList<int> rising(11, 0);
        rising[0] = 500;
        rising[10] = 600;
        f.network->On("GET", "/data/A/day", Body(DayBody(kNowUtc.addSecs(-3600), rising)));
        // Japanese is in force only while the reply is processed. The text is stored ready-made,
        // so switching back does not translate it, and a change of language shows with the next
        // load.
        QLocale::setDefault(japanese);
        QVERIFY(!Await(model.GetSensorDataDaysLatest60min()).Failed());
        QLocale::setDefault(english);
        QCOMPARE(model.GetSelectedTrend("A"), QString::fromUtf8("CO₂上昇中"));
    }

    // Builds one day from four replies. The first gives 23:00 to 23:02, the second starts at 23:02
    // and is appended, the third gives 22:57 and 22:58 and goes in front. The fourth runs from
    // 22:57 to 23:00, into what is already held, and is dropped.
    void dayPaging()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        model.SetCurrentSensorId("A");
        const QDateTime t0 = kNowUtc.addSecs(-3600);
        f.network->On("GET", "/data/A/day", Body(DayBody(t0, {1, 2, 3})), 1);            // empty: all of it
        f.network->On("GET", "/data/A/day", Body(DayBody(t0.addSecs(120), {3, 4})), 1);  // from the last one
        f.network->On("GET", "/data/A/day", Body(DayBody(t0.addSecs(-180), {7, 8})), 1); // older
        f.network->On("GET", "/data/A/day", Body(DayBody(t0.addSecs(-180), {9, 9, 9, 9})), 1); // overlaps
        QVERIFY(!Await(model.GetSensorDataDayLatest()).Failed());
        QVERIFY(!Await(model.GetSensorDataDayLatest()).Failed());
        QVERIFY(!Await(model.GetSensorDataDayOlder()).Failed());
        QVERIFY(!Await(model.GetSelectedSensorDataDayOlder("A")).Failed());
        const auto day = model.CurrentSensorDataDay();
        // The newer page starts at the last reading held, so 3 comes back and is appended again.
        // Code that counts or sums readings must expect this repeat.
        QCOMPARE(Co2s(*day), QList<int>({7, 8, 1, 2, 3, 3, 4})); // the repeated border reading is held twice
        const QStringList targets = ApiTargets(*f.network);
        QCOMPARE(targets.size(), 4);
        QCOMPARE(targets[0], QString("/data/A/day?start=&end="));
        // The newer page asks from the time of the last reading, t0 plus 120 seconds. The older
        // page below asks up to the time of the first one. Both times go out in UTC with a Z,
        // unlike the local time of the last-hour window.
        QCOMPARE(targets[1], QString("/data/A/day?start=2025-12-31T23%3A02%3A00Z&end="));
        QCOMPARE(targets[2], QString("/data/A/day?start=&end=2025-12-31T23%3A00%3A00Z"));
        // From the first reading at 22:57 to the last at 23:03.
        QCOMPARE(model.CurrentSensorDataDaySpan(), std::chrono::minutes(6));
        // A sensor without readings has a span of zero, while paging back for C, which is neither
        // listed nor has readings, is an error.
        QCOMPARE(model.GetSelectedSensorDataDaySpan("B"), std::chrono::milliseconds(0));
        QVERIFY(Await(model.GetSelectedSensorDataDayOlder("C")).ErrorAs<std::out_of_range>());
    }

    // ---- firmware ----

    void firmwareState_data()
    {
        QTest::addColumn<QByteArray>("latest");
        QTest::addColumn<bool>("knownBefore"); // 2.0.0 / 20 known from an earlier refresh
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QByteArray>("reported");
        QTest::addColumn<QString>("version"); // expected firmwareVersion; "kept": unchanged
        QTest::addColumn<bool>("needs");
        QTest::addColumn<int>("versionTime");
        // The reply for the newest firmware shared by most rows. Its versionTime of 20 is what a
        // sensor's own time is compared with.
        const QByteArray latest20 = R"({"errorCode":20000,"version":"2.0.0","versionTime":20,"required":0})";
        const QByteArray online = NowBody(kNowUtc, 800);
        const QString newer = "  New firmware is available.";
        const QString current = "  The firmware is up-to-date.";
        QTest::newRow("newest 20, sensor 19")
            << latest20 << false << online
            << QByteArray(R"({"version":"1.9.0","errorCode":20000,"versionTime":19})") << "1.9.0" + newer
            << true << 19;
        QTest::newRow("equal times") << latest20 << false << online
                                     << QByteArray(
                                            R"({"version":"2.0.0","errorCode":20000,"versionTime":20})")
                                     << "2.0.0" + current << false << 20;
        // The version texts take no part in the decision. 1.0.0 with time 21 counts as up to date
        // against 2.0.0 with time 20.
        QTest::newRow("times only: a lower text with a later time")
            << latest20 << false << online
            << QByteArray(R"({"version":"1.0.0","errorCode":20000,"versionTime":21})") << "1.0.0" + current
            << false << 21;
        // The current reading is asked for first. A sensor that is offline then gets no version
        // request, and its state stays as it was.
        QTest::newRow("offline: no version request")
            << latest20 << false << NowWithoutReading()
            << QByteArray(R"({"version":"1.9.0","errorCode":20000,"versionTime":19})") << "kept" << true << 5;
        // The time of 19 must be ignored too. Taking it over without a version would leave the
        // record with a time that does not belong to its text.
        QTest::newRow("no version in the reply, even with a time")
            << latest20 << false << online
            << QByteArray(R"({"version":null,"errorCode":40403,"versionTime":19})") << "kept" << true << 5;
        QTest::newRow("no version reply record")
            << latest20 << false << online << QByteArray("null") << "kept" << true << 5;
        // Without a newest version there is nothing to compare with, so even a good reply from the
        // sensor changes nothing.
        QTest::newRow("newest unknown: every sensor keeps its state")
            << QByteArray(R"({"message":"Forbidden"})") << false << online
            << QByteArray(R"({"version":"2.0.0","errorCode":20000,"versionTime":20})") << "kept" << true << 5;
        // A failed refresh must not wipe the version known from before; the sensor is then judged
        // against that one.
        QTest::newRow("a failed newest request keeps the one known")
            << QByteArray(R"({"errorCode":40800})") << true << online
            << QByteArray(R"({"version":"1.9.0","errorCode":20000,"versionTime":19})") << "1.9.0" + newer
            << true << 19;
        QTest::newRow("no newest reply record keeps the one known")
            << QByteArray("null") << true << online
            << QByteArray(R"({"version":"2.0.0","errorCode":20000,"versionTime":20})") << "2.0.0" + current
            << false << 20;
    }
    void firmwareState()
    {
        QFETCH(QByteArray, latest);
        QFETCH(bool, knownBefore);
        QFETCH(QByteArray, now);
        QFETCH(QByteArray, reported);
        QFETCH(QString, version);
        QFETCH(bool, needs);
        QFETCH(int, versionTime);
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        const auto record = model.Sensors().value("A");
        // These start values differ from what the replies would set, so a row marked "kept" can
        // tell an untouched record from a rewritten one.
        record->firmwareVersion = "old";
        record->firmwareVersionTime = 5;
        record->doesNeedfirmwareUpdate = true;
        if (knownBefore) {
            model.latestFirmwareVersion = "2.0.0";
            model.latestFirmwareVersionTime = 20;
        }
        f.network->On("GET", "/version/sensors/text", Body(R"({"errorCode":20000,"updateText":"fixes"})"));
        f.network->On("GET", "/version/sensors/A", Body(reported));
        f.network->On("GET", "/version/sensors", Body(latest));
        f.network->On("GET", "/data/A/now", Body(now));
        const auto done = Await(model.GetFwVersion());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));

        // The newest version has to be asked for first, since the checks of the sensors compare
        // against it.
        QCOMPARE(Api(f.network->Requests().first()), QString("/version/sensors?model=zefra"));
        QCOMPARE(f.network->RequestsTo("/version/sensors/A").size(), now == NowWithoutReading() ? 0 : 1);
        // The version is known either from before or from a reply that names it; in the remaining
        // row it must stay empty.
        QCOMPARE(model.latestFirmwareVersion,
                 QString(knownBefore || latest.contains("2.0.0") ? "2.0.0" : ""));
        QCOMPARE(record->firmwareVersion.value_or(""), version == "kept" ? QString("old") : version);
        QCOMPARE(record->doesNeedfirmwareUpdate, needs);
        QCOMPARE(record->firmwareVersionTime, versionTime);
        // The update notes are asked for only when an update is needed.
        const bool notes = version.endsWith("available.");
        // The "kept" rows still need an update according to their old state, yet they send no
        // request for the notes. It takes a fresh comparison in this run to do that.
        QCOMPARE(f.network->RequestsTo("/version/sensors/text").size(), notes ? 1 : 0);
        if (notes) {
            // The notes are those of the newest version, not of the one the sensor is running.
            QCOMPARE(Api(f.network->RequestsTo("/version/sensors/text").first()),
                     QString("/version/sensors/text?ver=2.0.0"));
            QCOMPARE(model.latestFirmwareUpdateText, QString("fixes"));
        }
    }

    void firmwareTextInTheLanguageOfTheMoment()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        model.latestFirmwareVersion = "2.0.0";
        model.latestFirmwareVersionTime = 20;
        f.network->On("GET", "/data/A/now", Body(NowBody(kNowUtc, 800)));
        f.network->On("GET", "/version/sensors/text", Body(R"({"errorCode":20000,"updateText":"x"})"));
        f.network->On("GET", "/version/sensors/A", Body(R"({"version":"1.9.0","versionTime":19})"));
        // The firmware text is built from the version, two spaces and a message in the current
        // language, and then stored. It stays Japanese after the switch back.
        QLocale::setDefault(japanese);
        QVERIFY(!Await(model.GetSelectedFwVersion("A")).Failed());
        QLocale::setDefault(english);
        QCOMPARE(model.Sensors().value("A")->firmwareVersion,
                 std::optional(QString::fromUtf8("1.9.0  新しいファームウェアがあります。")));
    }

    // The check must not write to a record that has left the model while its requests were
    // running. It ends without an error, and the old record keeps its initial values.
    void firmwareOfASensorThatLeft()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}});
        // This pointer keeps the record alive after the list is replaced, so that it can still be
        // examined at the end.
        const auto old = model.Sensors().value("A");
        model.latestFirmwareVersion = "2.0.0";
        model.latestFirmwareVersionTime = 20;
        f.network->On("GET", "/data/A/now", Body(NowBody(kNowUtc, 800)));
        f.network->On("GET", "/version/sensors/A", Body(R"({"version":"2.0.0","versionTime":20})"));
        auto check = model.GetSelectedFwVersion("A");
        // Comes between starting the check and awaiting it, so the sensor is gone by the time the
        // replies are handled.
        SetSensors({}); // the list is reloaded while the request runs
        const auto done = Await(std::move(check));
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QVERIFY(!old->firmwareVersion);
        QCOMPARE(old->firmwareVersionTime, 0);
    }

    void firmwareOfSeveralSensors()
    {
        ServicesFixture f;
        SetSensors({{"A", "a", 1}, {"B", "b", 2}, {"C", "c", 3}});
        PacedNetwork paced([](const QString& path) -> PacedNetwork::Answer {
            // The tests go from the special to the general. The reading requests are caught by
            // "/now", so "/A" and "/B" further down can match only the version requests, and what
            // remains is C's.
            if (path.endsWith("/version/sensors"))
                return {Body(R"({"version":"2.0.0","versionTime":20})"), 0};
            if (path.endsWith("/now"))
                return {Body(NowBody(kNowUtc, 800)), 10};
            if (path.endsWith("/A"))
                return {Body("<html></html>", 502), 30};
            if (path.endsWith("/B"))
                return {Body(R"({"version":"2.0.0","versionTime":20})"), 0};
            return {Body("<html>", 502), 0};
        });
        const auto done = Await(model.GetFwVersion());
        // A and C both fail with pages that are not JSON, and the whole call reports such an
        // error. B is still brought up to date, as the check below shows.
        QVERIFY(done.ErrorAs<ViewModel::Json::JsonError>());
        QCOMPARE(paced.sent.first(), QString("/prod/version/sensors"));
        QCOMPARE(paced.maxInFlight, 3); // side by side after the newest version
        // One request for the newest version, then a reading and a version for each of three
        // sensors: 1 + 3 + 3 = 7. All are answered, although C fails well before A. No notes are
        // requested, since B is up to date.
        QCOMPARE(paced.answered.size(), 7);
        QCOMPARE(model.Sensors().value("B")->firmwareVersion,
                 std::optional(QString("2.0.0  The firmware is up-to-date.")));

        // No sensor: the newest version is still asked for.
        SetSensors({});
        // Empties the record of sent paths, so the comparison below covers the second call alone.
        paced.sent.clear();
        QVERIFY(!Await(model.GetFwVersion()).Failed());
        QCOMPARE(paced.sent, QStringList({"/prod/version/sensors"}));
    }

    // The flag is set on every sensor record, not kept once for the page, so both records have to
    // change in both directions.
    void firmwareUpdateMode()
    {
        SetSensors({{"A", "a", 2}, {"B", "b", 1}});
        model.SetFwupPage(true);
        QVERIFY(model.Sensors().value("A")->isFirmUp && model.Sensors().value("B")->isFirmUp);
        model.SetFwupPage(false);
        QVERIFY(!model.Sensors().value("A")->isFirmUp && !model.Sensors().value("B")->isFirmUp);
    }
};

// The tests need no window, so this main sets up a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestUserDataModel)
#include "tst_userdatamodel.moc"

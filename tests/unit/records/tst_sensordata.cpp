// The bindable readings: change notices, the datetime setter, BackColor and the observable list.
#include "records/DataClass.h"

#include "ZoneMain.h"
#include <QCoreApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <thread>

using namespace Velmora::ViewModel;
using namespace Velmora::ViewModel::DataClass;

namespace {

// Takes the first argument of each recorded emission, which for PropertyChanged is the property
// name. Comparing the whole list checks the number and the order of notices at once. The spied
// signal must carry at least one argument, or at(0) is out of range.
QStringList Names(const QSignalSpy& spy)
{
    QStringList names;
    for (const QList<QVariant>& arguments : spy)
        names << arguments.at(0).toString();
    return names;
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds a slot from the one of the
// same name ending in _data. Readings are built afresh inside the tests, but the TZ setting
// belongs to the process and parsed times are kept per thread, so those two outlive a single test.
class SensorDataTest : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void everySetterNotifiesEveryTime_data();
    void everySetterNotifiesEveryTime();
    void dataDNotifies();
    void notifyByName();
    void datetimeSetsTime_data();
    void datetimeSetsTime();
    void datetimeRejects_data();
    void datetimeRejects();
    void dayPastTheMonthIsNotTheNextMonth();
    void datetimeUnderUnknownZoneName();
    void datetimeRepeatedGivesTheSameTime();
    void backColorFollowsIsOffline();
    void collectionIsObservable();
};

void SensorDataTest::defaults()
{
    SensorDataV2 cell;
    QVERIFY(cell.IsOffline());
    QVERIFY(cell.datetime().isNull());
    QVERIFY(!cell.Time().isValid());
    QCOMPARE(cell.CO2(), 0);
    QCOMPARE(cell.Temperature(), 0.0);
    QVERIFY(!cell.DataD());
    QVERIFY(cell.trend().isNull());
    // isNull is stricter than isEmpty: a default of "" would fail here, so a text that was never
    // set stays distinguishable from one set to empty.
    for (const QString& text :
         {cell.SensorId(), cell.datetimeStr(), cell.EnvAdvisorStr(), cell.Co2ImageSource(), cell.SensorName(),
          cell.FirmwareVersion(), cell.WBGT(), cell.WbgtImageSource()})
        QVERIFY(text.isNull());
    // Zero covers the alpha channel too, so the default is fully transparent; opaque black would
    // read 0xff000000 and fail.
    QCOMPARE(cell.Co2TextColor().rgba(), 0u);
    QCOMPARE(cell.FirmwareVersionTime(), 0);
    QVERIFY(!cell.DoesNeedfirmwareUpdate());
    QVERIFY(!cell.IsFirmUp());
}

void SensorDataTest::everySetterNotifiesEveryTime_data()
{
    // The name is looked up in the meta-object, so it must match the declared property exactly,
    // including odd spellings such as DoesNeedfirmwareUpdate.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    // This text must be one the parser accepts, because setDatetime throws std::invalid_argument
    // on others.
    QTest::newRow("datetime") << "datetime" << QVariant(QStringLiteral("2024-05-01T09:30:00"));
    QTest::newRow("Temperature") << "Temperature" << QVariant(21.5);
    QTest::newRow("Humidity") << "Humidity" << QVariant(40.0);
    QTest::newRow("CO2") << "CO2" << QVariant(800);
    // True is already the default, so even the first write changes nothing and must still be
    // announced. The DoesNeedfirmwareUpdate row does the same with false.
    QTest::newRow("IsOffline") << "IsOffline" << QVariant(true);
    QTest::newRow("trend") << "trend" << QVariant(QStringLiteral("up"));
    QTest::newRow("SensorId") << "SensorId" << QVariant(QStringLiteral("zefra-0011223344aa"));
    QTest::newRow("datetimeStr") << "datetimeStr" << QVariant(QStringLiteral("09:30"));
    QTest::newRow("EnvAdvisorStr") << "EnvAdvisorStr" << QVariant(QStringLiteral("ventilate"));
    QTest::newRow("Co2ImageSource") << "Co2ImageSource" << QVariant(QStringLiteral("face_great.png"));
    QTest::newRow("Co2TextColor") << "Co2TextColor" << QVariant(QColor(Qt::red));
    QTest::newRow("SensorName") << "SensorName" << QVariant(QStringLiteral("office"));
    QTest::newRow("FirmwareVersion") << "FirmwareVersion" << QVariant(QStringLiteral("2.0.3"));
    QTest::newRow("FirmwareVersionTime") << "FirmwareVersionTime" << QVariant(1714550400);
    QTest::newRow("DoesNeedfirmwareUpdate") << "DoesNeedfirmwareUpdate" << QVariant(false);
    QTest::newRow("IsFirmUp") << "IsFirmUp" << QVariant(true);
    QTest::newRow("WBGT") << "WBGT" << QVariant(QStringLiteral("caution"));
    QTest::newRow("WbgtImageSource") << "WbgtImageSource" << QVariant(QStringLiteral("wbgt_1.png"));
}

void SensorDataTest::everySetterNotifiesEveryTime()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    SensorDataV2 cell;
    const QMetaObject* meta = cell.metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(qPrintable(property)));
    // An unknown name gives index -1 and an invalid property, which stops the test here, before a
    // spy is built on a signal that does not exist.
    QVERIFY(p.isValid() && p.isWritable() && p.hasNotifySignal());
    QSignalSpy changed(&cell, &SensorData::PropertyChanged);
    // The property's own signal comes from its meta-data, so a new row in the table needs no
    // signal named by hand.
    QSignalSpy own(&cell, p.notifySignal());
    // The same value twice: no comparison with the old value.
    QVERIFY(p.write(&cell, value));
    QVERIFY(p.write(&cell, value));
    // Two writes must give two notices under the same name, for example CO2, CO2 after writing 800
    // twice.
    QCOMPARE(Names(changed), QStringList({property, property}));
    QCOMPARE(own.count(), 2);
    QCOMPARE(p.read(&cell), value);
}

void SensorDataTest::dataDNotifies()
{
    SensorData reading;
    QSignalSpy changed(&reading, &SensorData::PropertyChanged);
    QSignalSpy own(&reading, &SensorData::DataDChanged);
    auto collection = Json::MakeObject<SensorDataCollection>();
    reading.setDataD(collection);
    reading.setDataD(collection);
    QCOMPARE(Names(changed), QStringList({"DataD", "DataD"}));
    QCOMPARE(own.count(), 2);
    // The setter takes the handle made by MakeObject, while the property hands out the raw pointer
    // inside it; both must lead to the same collection.
    QCOMPARE(reading.property("DataD").value<SensorDataCollection*>(), collection.get());
}

void SensorDataTest::notifyByName()
{
    SensorData reading;
    QSignalSpy changed(&reading, &SensorData::PropertyChanged);
    QSignalSpy co2(&reading, &SensorData::CO2Changed);
    // A name that belongs to a property also fires that property's own signal. An unknown name
    // such as Anything still goes out through PropertyChanged, so the names are not filtered.
    reading.NotifyPropertyChanged(QStringLiteral("CO2"));
    reading.NotifyPropertyChanged(QStringLiteral("Anything"));
    QCOMPARE(Names(changed), QStringList({"CO2", "Anything"}));
    QCOMPARE(co2.count(), 1);
}

void SensorDataTest::datetimeSetsTime_data()
{
    // The process runs in Europe/Berlin (see the main at the end): +02:00 in May, +01:00 in January.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("local");
    const auto local = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
    };
    QTest::newRow("UTC") << "2024-05-01T00:30:00Z" << local(2024, 5, 1, 2, 30);
    // The conversion may move the date: 23:30 UTC plus one hour is 00:30 on the 16th.
    QTest::newRow("UTC in winter") << "2024-01-15T23:30:00Z" << local(2024, 1, 16, 0, 30);
    QTest::newRow("offset") << "2024-05-01T09:30:00+09:00" << local(2024, 5, 1, 2, 30);
    // A negative offset is added back to reach UTC: 19:30 plus 5 hours is 00:30 on 1 May, and
    // Berlin's two hours make it 02:30.
    QTest::newRow("negative offset without colon") << "2024-04-30T19:30:00-0500" << local(2024, 5, 1, 2, 30);
    // Digits beyond the milliseconds are dropped from the result: .1234567 gives 123 ms.
    QTest::newRow("seven fraction digits")
        << "2024-05-01T09:30:00.1234567+09:00" << local(2024, 5, 1, 2, 30, 0, 123);
    // The fraction is a decimal part of a second, not a count of milliseconds: .5 is 500 ms, not
    // 5.
    QTest::newRow("short fraction") << "2024-05-01T00:30:00.5Z" << local(2024, 5, 1, 2, 30, 0, 500);
    QTest::newRow("no zone is local") << "2024-05-01T09:30:00" << local(2024, 5, 1, 9, 30);
    QTest::newRow("space and no seconds") << "2024-05-01 09:30" << local(2024, 5, 1, 9, 30);
    QTest::newRow("slashes") << "2024/5/1 9:30:15" << local(2024, 5, 1, 9, 30, 15);
    QTest::newRow("date only") << "2024-05-01" << local(2024, 5, 1, 0, 0);
    QTest::newRow("29 February of a leap year") << "2024-02-29T12:00:00Z" << local(2024, 2, 29, 13, 0);
    // 2000 divides by 400 and so is a leap year; 1900 divides by 100 but not by 400, and its 29
    // February is among the rejected texts.
    QTest::newRow("29 February of a 400th year") << "2000-02-29T12:00:00Z" << local(2000, 2, 29, 13, 0);
    QTest::newRow("31 December") << "2023-12-31T23:30:00Z" << local(2024, 1, 1, 0, 30);
    QTest::newRow("first year") << "0001-01-01T12:00:00" << local(1, 1, 1, 12, 0);
}

void SensorDataTest::datetimeSetsTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, local);
    SensorData reading;
    QSignalSpy changed(&reading, &SensorData::PropertyChanged);
    reading.setDatetime(text);
    QCOMPARE(reading.datetime(), text);
    // QDateTime equality compares instants, so a Time left in UTC would still equal the expected
    // value. The zone, date and clock time are therefore checked separately.
    QCOMPARE(reading.Time().timeZone().id(), QTimeZone::systemTimeZoneId());
    QCOMPARE(reading.Time().date(), local.date());
    QCOMPARE(reading.Time().time(), local.time());
    QCOMPARE(reading.Time(), local);
    // Time has no notice of its own.
    QCOMPARE(Names(changed), QStringList({"datetime"}));
    reading.setTime(QDateTime::currentDateTime());
    QCOMPARE(changed.count(), 1);
}

void SensorDataTest::datetimeRejects_data()
{
    QTest::addColumn<QString>("text");
    // This row is a null string, while the next one becomes an empty string that is not null; the
    // test checks that the setter keeps the difference.
    QTest::newRow("none") << QString();
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("month 13") << "2024-13-01T00:00:00";
    QTest::newRow("30 February") << "2024-02-30";
    QTest::newRow("29 February outside a leap year") << "2023-02-29T00:00:00Z";
    QTest::newRow("29 February of a 100th year") << "1900-02-29";
    QTest::newRow("31 April") << "2024-04-31";
    QTest::newRow("day 0") << "2024-05-00";
    QTest::newRow("month 0") << "2024-00-10";
    QTest::newRow("year 0") << "0000-01-01";
    QTest::newRow("hour 25") << "2024-05-01T25:00";
    QTest::newRow("unknown zone letter") << "2024-05-01T09:30:00Q";
    QTest::newRow("mixed separators") << "2024-05/01";
    QTest::newRow("trailing text") << "2024-05-01T09:30:00Z now";
    QTest::newRow("time without minutes") << "2024-05-01T09";
}

// Times already read are looked up by their instant: a day past the end of a month must not be
// taken for the first of the next one that was read before it.
void SensorDataTest::dayPastTheMonthIsNotTheNextMonth()
{
    // The valid text must be read first, so that its instant is already known when the invalid one
    // arrives. Counting days on from 1 February 2023, the 29th would land on 1 March, the very
    // instant just read. The pairs cover UTC, local time and a bare date.
    for (const auto& [valid, invalid] :
         {std::pair{"2023-03-01T00:00:00Z", "2023-02-29T00:00:00Z"},
          std::pair{"2024-05-01T00:00:00", "2024-04-31T00:00:00"}, std::pair{"2024-03-01", "2024-02-30"}}) {
        SensorData reading;
        reading.setDatetime(QString::fromLatin1(valid));
        const QDateTime before = reading.Time();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reading.setDatetime(QString::fromLatin1(invalid)));
        QCOMPARE(reading.Time(), before);
    }
}

void SensorDataTest::datetimeRejects()
{
    QFETCH(QString, text);
    SensorData reading;
    // A good text first gives Time a known value to keep. The spy is created afterwards, so this
    // notice is not counted.
    reading.setDatetime(QStringLiteral("2024-05-01T09:30:00"));
    const QDateTime before = reading.Time();
    QSignalSpy changed(&reading, &SensorData::PropertyChanged);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reading.setDatetime(text));
    // The text is stored before the parse fails; Time keeps its value and nothing is announced.
    QCOMPARE(reading.datetime(), text);
    // QString compares null and empty as equal, so the line above cannot tell them apart.
    QCOMPARE(reading.datetime().isNull(), text.isNull());
    QCOMPARE(reading.Time(), before);
    QCOMPARE(changed.count(), 0);
}

// A TZ naming no zone file is UTC to the C library; readings parsed then still get a valid Time.
// The zone is looked up once per thread, so the reading is made on a thread of its own.
void SensorDataTest::datetimeUnderUnknownZoneName()
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Nowhere/Nothing");
    // The C library takes up the changed TZ when tzset is called, so this must come before the
    // worker starts.
    tzset();
    QDateTime time;
    std::thread worker([&time] {
        SensorData reading;
        reading.setDatetime(QStringLiteral("2024-05-01T09:30:00+09:00"));
        time = reading.Time();
    });
    worker.join();
    // The old zone is restored before the checks, because a failing QVERIFY returns at once and
    // would leave later tests in the wrong zone.
    qputenv("TZ", zone);
    tzset();
    QVERIFY(time.isValid());
    QCOMPARE(time.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC));
}

// Times read again (each refresh reads the last hour again) come out as they did the first time:
// three days of minutes around the change to summer time, more than the thread keeps at once, in
// UTC, with an offset, and without a zone (the same digits as the UTC text, another instant), in
// two rounds.
void SensorDataTest::datetimeRepeatedGivesTheSameTime()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Berlin changes to summer time on 31 March 2024 at 01:00 UTC, 27 hours after this start, so
    // the range holds many minutes on both sides.
    const QDateTime first(QDate(2024, 3, 29), QTime(22, 0), Qt::UTC);
    for (int round = 0; round < 2; ++round) {
        for (int minute = 0; minute < 3 * 24 * 60; ++minute) {
            const QDateTime utc = first.addSecs(60 * minute);
            const QString digits = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            // The digits move nine hours ahead and the +09:00 takes them back: 22:00Z and
            // 07:00+09:00 on the next day are one instant.
            const QString east = utc.addSecs(9 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            const QDateTime instant = utc.toTimeZone(zone);
            // The UTC digits are read here as Berlin clock time. Those from 02:00 to 02:59 on 31
            // March fall in the skipped hour, where QDateTime's own resolution is the expected
            // result.
            const QDateTime wall(utc.date(), utc.time(), zone);
            const std::pair<QString, QDateTime> cases[] = {
                {digits + QLatin1Char('Z'), instant},
                {east + QStringLiteral("+09:00"), instant},
                {digits, wall},
            };
            for (const auto& [text, expected] : cases) {
                SensorData reading;
                reading.setDatetime(text);
                QCOMPARE(reading.Time(), expected);
                // Equality would pass for the right instant with a stale offset, for example
                // +01:00 kept after the change, so the offset and clock time are compared as well.
                QCOMPARE(reading.Time().offsetFromUtc(), expected.offsetFromUtc());
                QCOMPARE(reading.Time().time(), expected.time());
            }
        }
    }
}

void SensorDataTest::backColorFollowsIsOffline()
{
    SensorDataV2 cell;
    QCOMPARE(cell.BackColor(), QColor(0xD3, 0xD3, 0xD3));
    QCOMPARE(cell.BackColor().alpha(), 255);
    QSignalSpy changed(&cell, &SensorData::PropertyChanged);
    cell.setIsOffline(false);
    QCOMPARE(cell.BackColor(), QColor(Qt::white));
    QCOMPARE(cell.property("BackColor").value<QColor>(), QColor(Qt::white));
    // BackColor changes with the flag but gets no PropertyChanged notice under its own name;
    // IsOffline is the one name announced.
    QCOMPARE(Names(changed), QStringList({"IsOffline"}));
    cell.setIsOffline(true);
    QCOMPARE(cell.BackColor(), QColor(0xD3, 0xD3, 0xD3));
}

void SensorDataTest::collectionIsObservable()
{
    SensorDataCollection collection;
    QSignalSpy inserted(&collection, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&collection, &QAbstractItemModel::modelReset);
    QSignalSpy count(&collection, &SensorDataCollection::CountChanged);
    for (int co2 : {600, 650}) {
        auto reading = Json::MakeObject<SensorData>();
        reading->setDatetime(co2 == 600 ? QStringLiteral("2024-05-01T09:00:00")
                                        : QStringLiteral("2024-05-01T09:01:00"));
        reading->setCO2(co2);
        collection.Append(reading);
    }
    QCOMPARE(inserted.count(), 2);
    // The second argument of rowsInserted is the first new row, so 1 shows that the second reading
    // went in after the first.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(collection.rowCount(), 2);
    QCOMPARE(collection.Last()->CO2(), 650);
    // What a chart's model mapper reads: time and CO2 columns.
    QCOMPARE(collection.data(collection.index(1, SensorDataCollection::CO2Column)).toInt(), 650);
    QCOMPARE(collection.data(collection.index(0, SensorDataCollection::TimeColumn)).toDateTime(),
             QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime));
    QCOMPARE(collection.data(collection.index(0, 0), SensorDataCollection::CO2Role).toInt(), 600);
    QCOMPARE(collection.roleNames().value(SensorDataCollection::TimeRole), QByteArray("Time"));
    collection.RemoveAt(0);
    QCOMPARE(collection.First()->CO2(), 650);
    collection.Clear();
    // Clear announces itself as a model reset. The count of one also shows that appending and
    // removing do not reset the model.
    QCOMPARE(reset.count(), 1);
    QVERIFY(collection.isEmpty());
    // Two appends, one removal and one clear make four count changes.
    QCOMPARE(count.count(), 4);
}

// The expected local times hold only in this zone: 00:30 UTC in May becomes 02:30 because Berlin
// is then at +02:00.
VELMORA_TEST_MAIN_IN_ZONE(SensorDataTest, "Europe/Berlin")

#include "tst_sensordata.moc"

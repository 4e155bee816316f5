// The CSV export against the local cloud: the default and checked dates, the file of two sensors
// with two day files each (names with a comma and a quote, read back by Python's RFC 4180
// reader), a day file with its header only, the file name from the files found, no data, and
// every failure that must write nothing (a failed write of the file too).
// The file goes through the head's save service, with the dialog answered by the test.
#include "pages/PageScene.h"

#include "Velmora.Linux/SaveFileService.h"
#include "cloudkit/S3.h"
#include "kit/DependencyService.h"
#include "pages/SaveCsvPage.h"
#include "texts/AppResources.h"

#include <QProcess>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;

namespace {

// The save dialog: answers with a path in the test's folder (or cancels) and keeps what it was
// asked.
class TestPicker : public Linux::SaveFilePicker {
public:
    std::optional<QString> answer;
    QList<Linux::SaveFileRequest> asked;
    QCoro::Task<std::optional<QString>> PickSaveFile(Linux::SaveFileRequest request) override
    {
        asked.append(request);
        const std::optional<QString> given = answer; // co_return moves from what it is given
        co_return given;
    }
};

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class SaveCsvPageTest : public QObject {
    Q_OBJECT
    PageScene scene;
    TestPicker picker;
    Linux::SaveFileService service{&picker};
    QTemporaryDir out;
    QDate today;

    QString Saved() const { return out.filePath("export.csv"); }
    QPointer<SaveCsvPage> Open()
    {
        QPointer<SaveCsvPage> page = scene.Push(new SaveCsvPage());
        scene.f.ClearRequests();
        picker.asked.clear();
        QFile::remove(Saved());
        return page;
    }
    // Picks the days (relative to today) and exports; waits until the export has ended.
    static bool Export(SaveCsvPage* page, int startDays, int endDays, QDate today)
    {
        page->startDatePicker()->SetDate(today.addDays(startDays));
        page->endDatePicker()->SetDate(today.addDays(endDays));
        page->CsvDaybutton()->Click();
        return QTest::qWaitFor([page] { return !page->IsExporting() && page->RunningHandlers() == 0; },
                               30000);
    }
    // The day-file lists asked for since the page was opened (the overview under it asks for
    // readings of its own).
    int DayFileLists()
    {
        int n = 0;
        for (const Recorded& r : scene.Requests("GET", "/data/"))
            n += r.raw.value("path").toString().endsWith("/day/csv") ? 1 : 0;
        return n;
    }
    // A day file as the storage serves it, fetched with the account's own credentials.
    QByteArray RawDayFile(const QString& sensorId, const QDate& day)
    {
        const Credentials c = scene.f.cloud.credentials(CS::AWSHelper::Tokens()->id_token());
        const QJsonObject config = scene.f.cloud.appConfig();
        const QString key = sensorId + '/' + day.toString(Qt::ISODate) + " day.csv";
        const QUrl url(config.value("STORAGE_ENDPOINT").toString() + '/' +
                       config.value("BUCKET_NAME").toString() + '/' +
                       QString::fromLatin1(QUrl::toPercentEncoding(key, "/")));
        const Reply r = scene.f.cloud.signedRequest("GET", url, "s3", c);
        if (r.status != 200)
            qWarning() << "raw day file" << r.status << r.body.left(200);
        return r.body;
    }

    // The lines an export of these days must write for the model's sensors, from the raw day
    // files: sensors in list order, files in day order, each file's header dropped, each line
    // after its sensor's quoted name. The file `skip` (sensor id, day) is left out.
    QStringList ExpectedLines(const QList<int>& days, const std::pair<QString, int>& skip = {})
    {
        QStringList expected;
        for (const auto& s : CS::UserDataModel::Instance().Sensors().values()) {
            const QString quoted = '"' + QString(*s->name).replace("\"", "\"\"") + "\",";
            for (int d : days) {
                if (*s->sensorId == skip.first && d == skip.second)
                    continue;
                // The cloud ends every line of a day file with CR LF, the last one too.
                QStringList lines =
                    QString::fromUtf8(RawDayFile(*s->sensorId, today.addDays(d))).split("\r\n");
                if (lines.size() <= 3 || !lines.takeLast().isEmpty())
                    qWarning() << "not a day file of readings:" << lines.mid(0, 3);
                lines.removeFirst();
                for (const QString& l : lines)
                    expected << quoted + l;
            }
        }
        return expected;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scene.Start());
        QVERIFY(out.isValid());
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QStringLiteral("en_US")));
        Kit::DependencyService::RegisterInstance<ISaveFileService>(&service);
        // Both clocks at the same moment, the cloud's frozen: the days do not move under a test.
        const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000 * 60000;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(minute, Qt::UTC);
        scene.Control("POST", "/clock", {{"set", at.toString(Qt::ISODate)}, {"freeze", true}});
        Kit::Clock::Set([at] { return at; });
        today = Kit::Clock::Now().date();
    }
    void cleanupTestCase()
    {
        Kit::DependencyService::RegisterInstance<ISaveFileService>(nullptr);
        Kit::Clock::Set(nullptr);
    }
    void init() { picker.answer = Saved(); }
    void cleanup() { scene.ClearFaults(); }

    void defaultDatesAndTheChecks_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("start today") << 0 << -1 << AppResources::STR_START_DATE_FUTURE();
        QTest::newRow("both today") << 0 << 0 << AppResources::STR_START_DATE_FUTURE();
        QTest::newRow("end today") << -1 << 0 << AppResources::STR_END_DATE_FUTURE();
        QTest::newRow("end before start") << -2 << -3 << AppResources::STR_END_AFTER_START();
    }
    void defaultDatesAndTheChecks()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, message);
        if (!scene.app)
            QVERIFY(scene.NewAccount({"Desk"}, 3));
        QPointer<SaveCsvPage> page = Open();
        QCOMPARE(page->startDatePicker()->Date(), today.addDays(-4));
        QCOMPARE(page->endDatePicker()->Date(), today.addDays(-1));
        QCOMPARE(page->startDatePicker()->Format(), QStringLiteral("d"));
        scene.alerts.ClearHistory();
        QVERIFY(Export(page, start, end, today));
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.Messages(), QStringList{message});
        QCOMPARE(DayFileLists(), 0);
        QVERIFY(!page->busyScreen()->IsVisible());
        QVERIFY(Await(scene.Detail()->PopAsync()).value);
    }

    void twoSensorsWithTwoDayFilesEach()
    {
        const QString first = QStringLiteral("居間, east");
        const QString second = QStringLiteral("Say \"hi\"");
        QVERIFY(scene.NewAccount({first, second}, 6));
        QPointer<SaveCsvPage> page = Open();
        QVERIFY(Export(page, -3, -2, today));
        QVERIFY2(scene.alerts.History().isEmpty(), qPrintable(scene.Messages().join('|')));
        QVERIFY(!page->busyScreen()->IsVisible() && !page->busyIndicator()->IsVisible());
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked[0].suggestedName, SaveCsvPage::FileName(today.addDays(-3), today.addDays(-2)));
        QCOMPARE(picker.asked[0].nameFilters, QStringList{"CSV (*.csv *.CSV)"});
        // The bucket is asked about before each of the four downloads (they run side by side).
        QStringList storage;
        for (const Recorded& r : scene.f.Requests("storage"))
            storage << r.method();
        QCOMPARE(storage.count("HEAD"), 4);
        QCOMPARE(storage.count("GET"), 4);
        for (qsizetype i = 0; i < storage.size(); ++i)
            QVERIFY2(storage.mid(0, i + 1).count("HEAD") >= storage.mid(0, i + 1).count("GET"),
                     qPrintable(storage.join(' ')));

        const QList<CS::SensorSettingsPtr> sensors = CS::UserDataModel::Instance().Sensors().values();
        const QStringList lines = ExpectedLines({-3, -2});
        const int dataLines = int(lines.size());
        QVERIFY(dataLines > 4 * 2);
        const QStringList expected = QStringList{QString::fromLatin1(SaveCsvPage::HeaderLine)} + lines;
        const QByteArray written = ReadFile(Saved());
        QCOMPARE(QString::fromUtf8(written), expected.join("\r\n"));
        QVERIFY(!written.endsWith('\n'));
        QCOMPARE(DayFileLists(), 2); // one list per sensor

        // An RFC 4180 reader sees five fields in every row and the names as they are.
        QProcess python;
        python.start("python3", {"-c",
                                 "import csv, json, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                                 "names = []\n"
                                 "[names.append(r[0]) for r in rows[1:] if r[0] not in names]\n"
                                 "print(json.dumps({'header': rows[0], 'rows': len(rows),\n"
                                 "  'widths': sorted(set(len(r) for r in rows)), 'names': names}))\n",
                                 Saved()});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        QCOMPARE(read.value("header").toArray(),
                 (QJsonArray{"sensorName", "datetime", "Temperature", "Humidity", "CO2"}));
        QCOMPARE(read.value("rows").toInt(), 1 + dataLines);
        QCOMPARE(read.value("widths").toArray(), QJsonArray{5});
        QCOMPARE(read.value("names").toArray(), (QJsonArray{*sensors[0]->name, *sensors[1]->name}));
    }

    // More day files than go at once, the first and the fifth slowed so that later ones arrive
    // first: the lines still come in day order. Then one of them fails while others are under
    // way: no file, the overlay gone, and the next export is whole again.
    void manyDayFilesKeepTheirOrder()
    {
        QVERIFY(scene.NewAccount({"Desk"}, 9));
        QPointer<SaveCsvPage> page = Open();
        const QString sensor = CS::UserDataModel::Instance().Sensors().keys().first();
        const QString bucket = scene.f.cloud.appConfig().value("BUCKET_NAME").toString();
        const auto dayPath = [&](int d) {
            return '/' + bucket + '/' + sensor + '/' + today.addDays(d).toString(Qt::ISODate) + " day.csv";
        };
        const QList<int> days{-7, -6, -5, -4, -3, -2, -1};
        QVERIFY(days.size() > SaveCsvPage::DownloadsAtOnce);
        const QStringList expected =
            QStringList{QString::fromLatin1(SaveCsvPage::HeaderLine)} + ExpectedLines(days);
        for (int d : {-7, -3})
            QVERIFY(scene.Fault({{"service", "storage"},
                                 {"method", "GET"},
                                 {"path", dayPath(d)},
                                 {"kind", "delay"},
                                 {"delayMs", 400}}));
        QVERIFY(Export(page, -7, -1, today));
        QVERIFY2(scene.alerts.History().isEmpty(), qPrintable(scene.Messages().join('|')));
        QCOMPARE(QString::fromUtf8(ReadFile(Saved())), expected.join("\r\n"));

        scene.ClearFaults();
        QFile::remove(Saved());
        picker.asked.clear();
        QVERIFY(scene.Fault(
            {{"service", "storage"}, {"method", "GET"}, {"path", dayPath(-5)}, {"kind", "html502"}}));
        QVERIFY(Export(page, -7, -1, today));
        QCOMPARE(scene.Messages(), QStringList{AppResources::INVALID_NETWORK()});
        QVERIFY(picker.asked.isEmpty());
        QVERIFY(!QFile::exists(Saved()));
        QVERIFY(!page->busyScreen()->IsVisible() && !page->busyIndicator()->IsVisible());

        scene.ClearFaults();
        scene.alerts.ClearHistory();
        QVERIFY(Export(page, -7, -1, today));
        QVERIFY2(scene.alerts.History().isEmpty(), qPrintable(scene.Messages().join('|')));
        QCOMPARE(QString::fromUtf8(ReadFile(Saved())), expected.join("\r\n"));
    }

    void dayFileLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("CR LF") << QByteArray("h\r\na\r\nb\r\n") << QByteArray("P,a\r\nP,b");
        QTest::newRow("LF, no final break") << QByteArray("h\na\nb") << QByteArray("P,a\r\nP,b");
        QTest::newRow("CR") << QByteArray("h\ra\r\r\nb") << QByteArray("P,a\r\nP,\r\nP,b");
        QTest::newRow("CR, then LF further on")
            << QByteArray("h\ra\rb\nc\r") << QByteArray("P,a\r\nP,b\r\nP,c");
        QTest::newRow("empty lines kept") << QByteArray("h\n\n\nb\n") << QByteArray("P,\r\nP,\r\nP,b");
        QTest::newRow("header only") << QByteArray("h\r\n") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("UTF-8 kept") << QByteArray("h\n\"寝室\",1") << QByteArray("P,\"寝室\",1");
    }
    void dayFileLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, lines);
        QCOMPARE(SaveCsvPage::PrefixedLines(file, "P,"), lines);
        QCOMPARE(SaveCsvPage::QuotedField(QStringLiteral("Say \"hi\", twice")),
                 QStringLiteral("\"Say \"\"hi\"\", twice\""));
    }

    // Day files go into the export as they are, unless they are not UTF-8: then each broken
    // sequence becomes U+FFFD and the rest stays, so the file written is always UTF-8.
    void dayFileBytesAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("ASCII") << QByteArray("P,a,1\r\nP,b,2") << QByteArray("P,a,1\r\nP,b,2");
        QTest::newRow("Japanese") << QByteArray("P,\"寝室\",1") << QByteArray("P,\"寝室\",1");
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBFP,1") << QByteArray("\xEF\xBB\xBFP,1");
        QTest::newRow("a Latin-1 byte") << QByteArray("P,caf\xE9,1") << QByteArray("P,caf\xEF\xBF\xBD,1");
        // Each byte of a sequence cut off at the end is one U+FFFD.
        QTest::newRow("cut at the end")
            << QByteArray("P,\xE5\xAF") << QByteArray("P,\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("an encoded surrogate") << QByteArray("a\xED\xA0\x80"
                                                            "b")
                                              << QString::fromUtf8("a\xED\xA0\x80"
                                                                   "b")
                                                     .toUtf8();
    }
    void dayFileBytesAsUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const QByteArray result = SaveCsvPage::Utf8Text(bytes);
        QCOMPARE(result, text);
        QVERIFY(QByteArrayView(result).isValidUtf8());
    }

    void fileNameFromTheFilesFound()
    {
        // Readings from the day before yesterday on: a week asked, two days found.
        QVERIFY(scene.NewAccount({"Desk"}, 2));
        QPointer<SaveCsvPage> page = Open();
        QVERIFY(Export(page, -7, -1, today));
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked[0].suggestedName, SaveCsvPage::FileName(today.addDays(-2), today.addDays(-1)));
        QVERIFY(ReadFile(Saved()).startsWith(SaveCsvPage::HeaderLine));
    }

    // One of four day files holds its header alone: it adds no line, the others stay whole, and
    // the name still has the days of all files found.
    void headerOnlyDayFileAddsNothing()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}, 4));
        QPointer<SaveCsvPage> page = Open();
        const QString first = CS::UserDataModel::Instance().Sensors().keys().first();
        const QStringList lines = ExpectedLines({-3, -2}, {first, -3});
        const QString bucket = scene.f.cloud.appConfig().value("BUCKET_NAME").toString();
        QVERIFY(scene.Fault({{"service", "storage"},
                             {"method", "GET"},
                             {"path", '/' + bucket + '/' + first + '/' +
                                          today.addDays(-3).toString(Qt::ISODate) + " day.csv"},
                             {"kind", "firstLine"}}));
        QVERIFY(Export(page, -3, -2, today));
        QVERIFY2(scene.alerts.History().isEmpty(), qPrintable(scene.Messages().join('|')));
        const QStringList expected = QStringList{QString::fromLatin1(SaveCsvPage::HeaderLine)} + lines;
        QCOMPARE(QString::fromUtf8(ReadFile(Saved())), expected.join("\r\n"));
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked[0].suggestedName, SaveCsvPage::FileName(today.addDays(-3), today.addDays(-2)));
    }

    // The save service cannot write where the dialog pointed: an error, no file.
    void failedWriteIsAnError()
    {
        QVERIFY(scene.NewAccount({"Desk"}, 3));
        QPointer<SaveCsvPage> page = Open();
        picker.answer = out.filePath("no such folder/export.csv");
        QVERIFY(Export(page, -2, -1, today));
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.Messages(), QStringList{AppResources::INVALID_NETWORK()});
        QVERIFY(!QFile::exists(*picker.answer));
        QVERIFY(!page->busyScreen()->IsVisible() && !page->busyIndicator()->IsVisible());
        QVERIFY(scene.IsShown(page));
    }

    void daysWithoutData_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("before the sensor") << QJsonObject();
        // Success without a list of files: no files.
        QTest::newRow("success without urlList")
            << QJsonObject{{"path", "/prod/data/*"}, {"kind", "errorCode"}, {"errorCode", 20000}};
    }
    void daysWithoutData()
    {
        QFETCH(QJsonObject, fault);
        QVERIFY(scene.NewAccount({"Desk"}, 2));
        if (!fault.isEmpty())
            QVERIFY(scene.Fault(fault));
        QPointer<SaveCsvPage> page = Open();
        QVERIFY(Export(page, -6, fault.isEmpty() ? -4 : -1, today));
        QCOMPARE(scene.Messages(), QStringList{AppResources::STR_CSV_NODATA()});
        QVERIFY(picker.asked.isEmpty());
        QVERIFY(!page->busyScreen()->IsVisible());
    }

    void failuresWriteNothing_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("list refused") << QJsonObject{
            {"path", "/prod/data/*"}, {"kind", "errorCode"}, {"errorCode", 50000}, {"status", 500}};
        QTest::newRow("list without a reply") << QJsonObject{{"path", "/prod/data/*"}, {"kind", "drop"}};
        QTest::newRow("list as an error page") << QJsonObject{{"path", "/prod/data/*"}, {"kind", "html502"}};
        QTest::newRow("bucket missing") << QJsonObject{
            {"service", "storage"}, {"method", "HEAD"}, {"path", "*"}, {"kind", "status"}, {"status", 404}};
        QTest::newRow("bucket check refused") << QJsonObject{
            {"service", "storage"}, {"method", "HEAD"}, {"path", "*"}, {"kind", "status"}, {"status", 403}};
        // The first sensor's files come; the second's fail.
        QTest::newRow("a later download fails") << QJsonObject{
            {"service", "storage"}, {"method", "GET"}, {"path", "{second}*"}, {"kind", "html502"}};
        QTest::newRow("download without a reply")
            << QJsonObject{{"service", "storage"}, {"method", "GET"}, {"path", "*"}, {"kind", "drop"}};
    }
    void failuresWriteNothing()
    {
        QFETCH(QJsonObject, fault);
        QVERIFY(scene.NewAccount({"Desk", "Hall"}, 4));
        QPointer<SaveCsvPage> page = Open();
        const QString bucket = scene.f.cloud.appConfig().value("BUCKET_NAME").toString();
        const QString second = CS::UserDataModel::Instance().Sensors().keys().at(1);
        fault.insert("path",
                     fault.value("path").toString().replace("{second}", '/' + bucket + '/' + second + '/'));
        QVERIFY(scene.Fault(fault));
        QVERIFY(Export(page, -3, -2, today));
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.Messages(), QStringList{AppResources::INVALID_NETWORK()});
        QVERIFY(picker.asked.isEmpty());
        QVERIFY(!QFile::exists(Saved()));
        QVERIFY(!page->busyScreen()->IsVisible() && !page->busyIndicator()->IsVisible());
    }

    void cancelledSaveIsSilent()
    {
        QVERIFY(scene.NewAccount({"Desk"}, 3));
        QPointer<SaveCsvPage> page = Open();
        picker.answer.reset();
        QVERIFY(Export(page, -1, -1, today)); // the same day for both is accepted
        QCOMPARE(picker.asked.size(), 1);
        QVERIFY(scene.alerts.History().isEmpty());
        QVERIFY(!QFile::exists(Saved()));
        QVERIFY(!page->busyScreen()->IsVisible());
        QVERIFY(scene.IsShown(page));
    }
};

QTEST_MAIN(SaveCsvPageTest)
#include "tst_savecsvpage.moc"

// The overview view model: cells, colours and faces at the threshold edges, unusable threshold
// settings, the two orders, reading time texts in both languages, the summary line, the change
// notices, the lifetime of cells, and the refresh over the recording network. The process runs in
// America/St_Johns (-03:30).
#include "unit/services/DataModelTest.h"
#include "unit/services/ServicesTest.h"

#include "texts/AppResources.h"
#include "viewmodels/SensorDataPageViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Testing;
using namespace Velmora::ViewModel;
using namespace Velmora::ViewModel::DataClass;
using CS::UserDataModel;
using Resources::AppResources;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale japanese(QLocale::Japanese, QLocale::Japan);
// 2026-01-02 11:30 local.
const QDateTime kUtcNow(QDate(2026, 1, 2), QTime(15, 0), Qt::UTC);
constexpr int kNoReading = -999;

QString TextOf(const QString& key)
{
    return AppResources::ResourceManager().GetString(key);
}

QStringList Names(const QList<SensorDataV2*>& cells)
{
    QStringList names;
    for (const auto* c : cells)
        names.append(c->SensorName());
    return names;
}

QStringList Notices(const QSignalSpy& spy)
{
    QStringList names;
    for (const auto& args : spy)
        names.append(args.at(0).toString());
    return names;
}

// Sensors A, B, C ... registered in that order, with these CO2 readings (kNoReading: none).
void Readings(const QList<int>& co2)
{
    QList<SensorRow> rows;
    for (qsizetype i = 0; i < co2.size(); ++i)
        rows.append({QString(QChar(char16_t(u'A' + i))), QString(QChar(char16_t(u'A' + i))), 100 + i});
    SetSensors(rows);
    for (qsizetype i = 0; i < co2.size(); ++i)
        if (co2.at(i) != kNoReading)
            UserDataModel::Instance().SensorDataNow().insert(rows.at(i).id,
                                                             Reading(kUtcNow.addSecs(-60), co2.at(i)));
}

} // namespace

class TestSensorDataPageViewModel : public QObject {
    Q_OBJECT
    UserDataModel& model = UserDataModel::Instance();
    std::unique_ptr<ServicesFixture> f;

    void Thresholds(const QString& low, const QString& high)
    {
        if (!low.isNull())
            f->app.Properties().Set("ThresholdLow", low);
        if (!high.isNull())
            f->app.Properties().Set("ThresholdHigh", high);
    }

private slots:
    void init()
    {
        model.ResetForTests();
        QLocale::setDefault(english);
        f = std::make_unique<ServicesFixture>();
        Kit::Clock::Set([] { return kUtcNow; });
    }
    void cleanup()
    {
        f.reset();
        model.ResetForTests();
    }

    void noSensors()
    {
        SensorDataPageViewModel vm;
        QVERIFY(vm.SensorDataList().isEmpty());
        QVERIFY(vm.EnvAdvisorStrs().isEmpty());
        QCOMPARE(vm.EnvAdvisorStr(), QString(""));
        QVERIFY(!vm.EnvAdvisorStr().isNull());
    }

    void levels_data()
    {
        QTest::addColumn<QString>("low"); // null: not stored
        QTest::addColumn<QString>("high");
        QTest::addColumn<int>("co2");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("advice");
        const QColor black(0, 0, 0), green(0, 0x80, 0), orange(0xFF, 0xA5, 0), red(0xFF, 0, 0);
        const QString none;
        QTest::newRow("1 ppm") << none << none << 1 << green << "great"
                               << "STR_CO2_GREAT";
        QTest::newRow("just below low") << none << none << 999 << green << "great"
                                        << "STR_CO2_GREAT";
        QTest::newRow("at low: caution") << none << none << 1000 << orange << "not_good"
                                         << "STR_CO2_NOT_GOOD";
        QTest::newRow("just below high") << none << none << 1999 << orange << "not_good"
                                         << "STR_CO2_NOT_GOOD";
        QTest::newRow("at high: danger") << none << none << 2000 << red << "bad"
                                         << "STR_CO2_BAD";
        QTest::newRow("online with CO2 0") << none << none << 0 << black << "unknown"
                                           << "STR_UNKNOWN";
        QTest::newRow("negative") << none << none << -5 << black << "unknown"
                                  << "STR_UNKNOWN";
        QTest::newRow("no reading") << none << none << kNoReading << black << "unknown"
                                    << "STR_UNKNOWN";
        QTest::newRow("stored 1200/2500 at low") << "1200"
                                                 << "2500" << 1200 << orange << "not_good"
                                                 << "STR_CO2_NOT_GOOD";
        QTest::newRow("stored 1200/2500 below low") << "1200"
                                                    << "2500" << 1199 << green << "great"
                                                    << "STR_CO2_GREAT";
        QTest::newRow("stored 1200/2500 at high") << "1200"
                                                  << "2500" << 2500 << red << "bad"
                                                  << "STR_CO2_BAD";
        // Unusable texts: colours and faces follow 1000/2000 for both, every advice is unknown.
        QTest::newRow("low not a number") << "abc"
                                          << "2500" << 2000 << red << "bad"
                                          << "STR_UNKNOWN";
        QTest::newRow("high not a number") << "1200"
                                           << "2.5e3" << 1100 << orange << "not_good"
                                           << "STR_UNKNOWN";
        QTest::newRow("low empty") << ""
                                   << "2500" << 999 << green << "great"
                                   << "STR_UNKNOWN";
        QTest::newRow("low beyond 32 bits") << "2147483648"
                                            << "2500" << 1000 << orange << "not_good"
                                            << "STR_UNKNOWN";
    }
    void levels()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(int, co2);
        QFETCH(QColor, color);
        QFETCH(QString, face);
        QFETCH(QString, advice);
        Thresholds(low, high);
        Readings({co2});
        SensorDataPageViewModel vm;
        // Through the binding's way in: nothing may escape from it.
        const QVariantList items = vm.property("SensorDataList").toList();
        QCOMPARE(items.size(), 1);
        const auto* cell = qobject_cast<SensorDataV2*>(items.first().value<QObject*>());
        QVERIFY(cell);
        QCOMPARE(cell->Co2TextColor(), color);
        QCOMPARE(cell->Co2ImageSource(), "Assets/face_" + face + ".png");
        QCOMPARE(cell->EnvAdvisorStr(), TextOf(advice));
        QCOMPARE(vm.UpdateSelectedAdvisor("A"), TextOf(advice));
        QCOMPARE(cell->CO2(), co2 == kNoReading ? 0 : co2);
        if (co2 == kNoReading) {
            QVERIFY(cell->IsOffline());
            QCOMPARE(cell->Temperature(), 0.0);
            QCOMPARE(cell->Humidity(), 0.0);
            QCOMPARE(cell->datetimeStr(), QString("--/-- --:--:--"));
            QCOMPARE(cell->WBGT(), AppResources::STR_WBGT_OUT_OF_RANGE());
            QCOMPARE(cell->WbgtImageSource(), QString(""));
        }
    }

    void summary_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QList<int>>("co2");
        QTest::addColumn<QLocale>("language");
        QTest::addColumn<QString>("summary");
        const QString none;
        const QString en = "There is a measurement point where CO₂ greater than or equal to %1 ppm.";
        QTest::newRow("two cautions and a danger: the high threshold")
            << none << none << QList<int>{1500, 2100, 1000} << english << en.arg(2000);
        QTest::newRow("only cautions: the low threshold")
            << none << none << QList<int>{1500, 500, kNoReading} << english << en.arg(1000);
        QTest::newRow("stored texts are used as they are, danger")
            << "1200"
            << "2500" << QList<int>{2600, 1300} << english << en.arg(2500);
        QTest::newRow("stored texts are used as they are, caution")
            << "1200"
            << "2500" << QList<int>{1300} << english << en.arg(1200);
        QTest::newRow("all comfortable") << none << none << QList<int>{500, 999} << english << "";
        QTest::newRow("unusable threshold: nothing") << "x"
                                                     << "2500" << QList<int>{3000} << english << "";
        QTest::newRow("Japanese danger") << none << none << QList<int>{1500, 2000} << japanese
                                         << QString::fromUtf8("2000ppm以上の計測地点があります。");
        QTest::newRow("Japanese caution") << none << none << QList<int>{1500} << japanese
                                          << QString::fromUtf8("1000ppm以上の計測地点があります。");
    }
    void summary()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QList<int>, co2);
        QFETCH(QLocale, language);
        QFETCH(QString, summary);
        Thresholds(low, high);
        Readings(co2);
        QLocale::setDefault(language);
        SensorDataPageViewModel vm;
        QCOMPARE(vm.EnvAdvisorStr(), summary);
        QCOMPARE(vm.property("EnvAdvisorStr").toString(), summary);
        QCOMPARE(vm.EnvAdvisorStrs().size(), co2.size());
    }

    void order()
    {
        Readings({800, 1500, kNoReading, 1500});
        SensorDataPageViewModel vm;
        const auto byCo2 = vm.SensorDataList();
        QCOMPARE(Names(byCo2), QStringList({"B", "D", "A", "C"}));
        vm.isResidtered = true;
        const auto registered = vm.SensorDataList();
        QCOMPARE(Names(registered), QStringList({"A", "B", "C", "D"}));
        QVERIFY(registered.first() != byCo2.at(2)); // new cells on every read
        // Advice follows the data model's list order whatever the cell order.
        QCOMPARE(vm.EnvAdvisorStrs(), QStringList({TextOf("STR_CO2_GREAT"), TextOf("STR_CO2_NOT_GOOD"),
                                                   TextOf("STR_UNKNOWN"), TextOf("STR_CO2_NOT_GOOD")}));
    }

    void timeTexts_data()
    {
        QTest::addColumn<QString>("datetime"); // as the cloud sends it; null: no reading
        QTest::addColumn<QString>("shown");
        QTest::newRow("today") << "2026-01-02T12:35:03Z"
                               << "09:05:03";
        QTest::newRow("today at midnight") << "2026-01-02T03:30:00Z"
                                           << "00:00:00";
        QTest::newRow("yesterday 23:59:59") << "2026-01-02T03:29:59Z"
                                            << "01/01 23:59:59";
        QTest::newRow("a year ago") << "2025-01-02T12:35:03Z"
                                    << "01/02 09:05:03";
        QTest::newRow("the zero date") << "0001-01-01T00:00:00"
                                       << "--/-- --:--:--";
        QTest::newRow("no reading") << QString() << "--/-- --:--:--";
    }
    void timeTexts()
    {
        QFETCH(QString, datetime);
        QFETCH(QString, shown);
        SetSensors({{"A", "a", 1}});
        if (!datetime.isNull()) {
            auto reading = Reading(kUtcNow, 700);
            reading->setDatetime(datetime);
            model.SensorDataNow().insert("A", reading);
        }
        for (const QLocale& language : {english, japanese}) {
            QLocale::setDefault(language);
            SensorDataPageViewModel vm;
            QCOMPARE(vm.SensorDataList().first()->datetimeStr(), shown);
        }
    }

    // The separators are the locale's; the digits stay ASCII.
    void timeTextsTakeTheLocalesSeparators_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("yesterday");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "09:05:03"
                                << "01.01 23:59:59";
        QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << "09.05.03"
                                 << "01.01 23.59.59";
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << "09:05:03"
                                << "01/01 23:59:59";
    }
    void timeTextsTakeTheLocalesSeparators()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, today);
        QFETCH(QString, yesterday);
        SetSensors({{"A", "a", 1}, {"B", "b", 2}});
        auto now = Reading(kUtcNow, 700);
        now->setDatetime(QStringLiteral("2026-01-02T12:35:03Z"));
        model.SensorDataNow().insert("A", now);
        auto before = Reading(kUtcNow, 600);
        before->setDatetime(QStringLiteral("2026-01-02T03:29:59Z"));
        model.SensorDataNow().insert("B", before);
        QLocale::setDefault(locale);
        SensorDataPageViewModel vm;
        vm.isResidtered = true;
        const auto cells = vm.SensorDataList();
        QCOMPARE(cells.at(0)->datetimeStr(), today);
        QCOMPARE(cells.at(1)->datetimeStr(), yesterday);
    }

    void cellFields()
    {
        SetSensors({{"A", "office", 1}});
        const auto record = model.Sensors().value("A");
        record->firmwareVersion = "1.9.0  New firmware is available.";
        record->firmwareVersionTime = 19;
        record->doesNeedfirmwareUpdate = true;
        record->isFirmUp = true;
        const auto reading = Reading(kUtcNow.addSecs(-60), 1200, 25.4, 50.0, true); // kept, offline
        model.SensorDataNow().insert("A", reading);
        const auto day = model.GetSelectedSensorDataDay("A");
        model.Trends().insert("A", "stored trend");
        QLocale::setDefault(japanese);
        SensorDataPageViewModel vm;
        const SensorDataV2* cell = vm.SensorDataList().first();
        QCOMPARE(cell->SensorId(), QString("A"));
        QCOMPARE(cell->SensorName(), QString("office"));
        QCOMPARE(cell->CO2(), 1200);
        QCOMPARE(cell->Temperature(), 25.4);
        QCOMPARE(cell->Humidity(), 50.0);
        QVERIFY(cell->IsOffline());
        QCOMPARE(cell->BackColor(), QColor(0xD3, 0xD3, 0xD3));
        QCOMPARE(cell->DataD().get(), day.get()); // the model's own collection, the chart's series
        QCOMPARE(cell->trend(), QString("stored trend"));
        QCOMPARE(cell->FirmwareVersion(), QString("1.9.0  New firmware is available."));
        QCOMPARE(cell->FirmwareVersionTime(), 19);
        QVERIFY(cell->DoesNeedfirmwareUpdate());
        QVERIFY(cell->IsFirmUp());
        QCOMPARE(cell->EnvAdvisorStr(), QString::fromUtf8("注意"));
        // 25 °C at 50 %: WBGT 20, the lowest band.
        QCOMPARE(cell->WBGT(), QString::fromUtf8("注意"));
        QCOMPARE(cell->WbgtImageSource(), QString("Assets/wbgt_tyui.png"));
    }

    void notices()
    {
        SensorDataPageViewModel vm;
        QSignalSpy named(&vm, &SensorDataPageViewModel::PropertyChanged);
        QSignalSpy busy(&vm, &SensorDataPageViewModel::IsBusyChanged);
        vm.setIsBusy(true);
        vm.setIsBusy(true); // the same value is announced again
        QVERIFY(vm.IsBusy());
        QCOMPARE(busy.count(), 2);
        vm.setEnvAdvisorStr("ignored");
        QCOMPARE(vm.EnvAdvisorStr(), QString(""));
        named.clear();
        vm.AllReload();
        QCOMPARE(Notices(named), QStringList({"SensorDataList", "EnvAdvisorStr", "EnvAdvisorStrs"}));
    }

    void cellsLiveUntilTheNextReloadHasBeenAnnounced()
    {
        Readings({800, 900});
        auto vm = std::make_unique<SensorDataPageViewModel>();
        QList<QPointer<SensorDataV2>> first;
        for (auto* c : vm->SensorDataList())
            first.append(c);
        QList<QPointer<SensorDataV2>> reread;
        connect(vm.get(), &SensorDataPageViewModel::SensorDataListChanged, this, [&] {
            for (auto* c : vm->SensorDataList())
                reread.append(c);
        });
        vm->AllReload();
        QCOMPARE(reread.size(), 2);
        for (const auto& c : first)
            QVERIFY(c); // still there while views swap their lists
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& c : first)
            QVERIFY(!c);
        for (const auto& c : reread)
            QVERIFY(c); // the list read during the notice stays
        vm.reset();
        for (const auto& c : reread)
            QVERIFY(!c);
    }

    void bindingsNeverThrow()
    {
        QList<SensorRow> rows{{"A", "a", 1}};
        SetSensors(rows);
        model.Sensors().value("A")->sensorId.reset(); // a record the cloud sent without its id
        SensorDataPageViewModel vm;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, vm.SensorDataList());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("SensorDataList"));
        QVERIFY(vm.property("SensorDataList").toList().isEmpty());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("EnvAdvisorStr"));
        QCOMPARE(vm.property("EnvAdvisorStr").toString(), QString(""));
    }

    void refresh()
    {
        SetSensors({{"B", "b", 2}, {"A", "a", 1}});
        f->network->On("GET", "/data/A/now", Body(NowBody(kUtcNow, 2100)), 1);
        f->network->On("GET", "/data/B/now", Body(NowWithoutReading()));
        f->network->On("GET", "/data/A/day", Body(DayBody(kUtcNow.addSecs(-3600), QList<int>(11, 700))));
        f->network->On("GET", "/data/B/day", Body(R"({"errorCode":20000,"data":[]})"));
        SensorDataPageViewModel vm;
        QSignalSpy named(&vm, &SensorDataPageViewModel::PropertyChanged);
        const auto done = Await(vm.GetSensorDataNow());
        QVERIFY2(!done.Failed(), qPrintable(done.ErrorText()));
        QStringList paths;
        for (const auto& r : f->network->Requests())
            paths.append(r.Url.path().section("/prod", 1));
        QCOMPARE(paths, QStringList({"/data/A/now", "/data/B/now", "/data/A/day", "/data/B/day"}));
        QCOMPARE(Notices(named), QStringList({"SensorDataList", "EnvAdvisorStr", "EnvAdvisorStrs"}));
        const auto cells = vm.SensorDataList();
        QCOMPARE(Names(cells), QStringList({"a", "b"}));
        QCOMPARE(cells.first()->Co2TextColor(), QColor(0xFF, 0, 0));
        QCOMPARE(cells.first()->DataD()->Count(), 2);
        QCOMPARE(cells.first()->trend(), AppResources::STR_STABLE());
        QVERIFY(cells.last()->IsOffline());
        QCOMPARE(vm.EnvAdvisorStr(), Resources::Format(AppResources::STR_CO2_BAD_MSG(), {QString("2000")}));

        // A failed step ends the refresh without the notices.
        f->network->On("GET", "/data/A/now", Body("<html></html>", 502));
        named.clear();
        f->network->Clear();
        SetSensors({{"A", "a", 1}});
        QVERIFY(Await(vm.GetSensorDataNow()).ErrorAs<ViewModel::Json::JsonError>());
        QVERIFY(named.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSensorDataPageViewModel)
#include "tst_sensordatapageviewmodel.moc"

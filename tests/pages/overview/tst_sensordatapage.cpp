// The overview page driven headless: the appearing sequence with its stored order and layout, the
// two buttons and what they store, the refresh timer and when it runs, and the failures on the
// way (no network, a refused or failed token renewal, a failed refresh or tick).
#include "OverviewWorld.h"

#include "services/Thresholds.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;
using ViewModel::DataClass::SensorDataV2;

namespace {

// A at 800 ppm (registered first), B at 1500, C offline (no reading).
QList<CloudSensor> ThreeSensors()
{
    CloudSensor a{QStringLiteral("A"), QStringLiteral("Kitchen"), 100, 800};
    a.hour = {600, 610, 620, 630, 640, 650, 660, 670, 680, 690, 700,
              710, 720, 730, 740, 750, 760, 770, 780, 790, 800, 810};
    CloudSensor b{QStringLiteral("B"), QStringLiteral("Office"), 200, 1500};
    b.hour = {1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
    CloudSensor c{QStringLiteral("C"), QStringLiteral("Cellar"), 300, std::nullopt};
    return {a, b, c};
}

QStringList Names(const Kit::ListView& list)
{
    QStringList names;
    for (QObject* row : list.ItemsSource())
        names.append(qobject_cast<SensorDataV2*>(row)->SensorName());
    return names;
}

SensorDataV2* Row(const Kit::ListView& list, const QString& name)
{
    for (QObject* row : list.ItemsSource())
        if (auto* cell = qobject_cast<SensorDataV2*>(row); cell->SensorName() == name)
            return cell;
    return nullptr;
}

// What a new process would read from the settings file.
QString Stored(const QString& settingsPath, const char* key)
{
    return Kit::PropertyStore(settingsPath).Value(QString::fromLatin1(key));
}

QStringList Protected(const Kit::MemoryCredentialStore& secrets)
{
    // What a new process would find: the credential store's own entry, read afresh.
    Kit::ProtectedProperties fresh(const_cast<Kit::MemoryCredentialStore*>(&secrets));
    Await(fresh.Load());
    return fresh.Keys();
}

const QStringList TokenKeys{QString::fromLatin1(CS::SettingsKey::IdToken),
                            QString::fromLatin1(CS::SettingsKey::AccessToken),
                            QString::fromLatin1(CS::SettingsKey::RefreshToken)};

} // namespace

class SensorDataPageTest : public QObject {
    Q_OBJECT
private slots:
    void firstAppearanceShowsTheSensorsAndStartsTheRefresh()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        world.cloud->Clear();

        auto* page = new SensorDataPage();
        QList<bool> busy; // the overlay as the layout would see it, change by change
        connect(page->vm, &ViewModel::SensorDataPageViewModel::IsBusyChanged, page,
                [&busy, page] { busy.append(page->busyScreen.IsVisible()); });
        // What the sequence itself asked for, before any tick.
        QHash<QString, int> asked;
        QElapsedTimer sinceEnd;
        connect(page, &SensorDataPage::AppearingFinished, page, [&] {
            sinceEnd.start();
            for (const QString path :
                 {"/oauth2/token", "/version/sensors", "/version/sensors/A", "/version/sensors/B",
                  "/version/sensors/C", "/data/A/now", "/data/B/now", "/data/C/now", "/data/A/day",
                  "/data/B/day", "/data/C/day"})
                asked.insert(path, world.RequestsTo(path));
        });
        world.Show(page);
        QVERIFY(OverviewWorld::WaitAppeared(page));

        QCOMPARE(busy, (QList<bool>{true, false}));
        QVERIFY(!page->busyIndicator.IsVisible());
        // No settings yet: registration order, the large layout.
        QVERIFY(page->vm->isResidtered);
        QCOMPARE(page->sortButton.Text(), AppResources::STR_SORT_CO2());
        QVERIFY(page->largeGrid.IsVisible());
        QVERIFY(!page->smallGrid.IsVisible());
        QCOMPARE(page->sizeButton.Text(), AppResources::STR_DISPLAY_SMALL());
        QCOMPARE(Names(page->largeList), (QStringList{"Kitchen", "Office", "Cellar"}));
        QCOMPARE(Names(page->smallList), Names(page->largeList));
        QVERIFY(page->largeList.ItemsSource().first() != page->smallList.ItemsSource().first());
        // Office is at caution: the summary names the low threshold.
        QCOMPARE(page->PageTitle.Text(), Resources::Format(AppResources::STR_CO2_BAD_MSG(), {"1000"}));
        QCOMPARE(page->TitleViewElement(), &page->PageTitle);
        QCOMPARE(page->PageTitle.LineBreakMode(), QStringLiteral("MiddleTruncation"));
        QCOMPARE(Row(page->largeList, "Cellar")->IsOffline(), true);
        QCOMPARE(Row(page->largeList, "Kitchen")->trend(), AppResources::STR_UPWARD());

        // The token renewal ran once; the firmware query of the run's first appearance (each
        // sensor's reading, then the version of those online); one latest reading and one last
        // hour per sensor; and the menu was rebuilt.
        QCOMPARE(asked.value("/oauth2/token"), 1);
        QCOMPARE(asked.value("/version/sensors"), 1);
        for (const QString id : {"A", "B", "C"}) {
            QCOMPARE(asked.value("/version/sensors/" + id), id == "C" ? 0 : 1);
            QCOMPARE(asked.value("/data/" + id + "/now"), 2);
            QCOMPARE(asked.value("/data/" + id + "/day"), 1);
        }
        QVERIFY(!SensorDataPage::isShowFirstTime);
        QVERIFY(world.app.FlyoutShell());
        QVERIFY(page->refreshTimer);

        // The lists will take the tick's new cells in place: their views keep the rows they built.
        QSignalSpy resets(page->largeList.Rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(page->largeList.Rows(), &QAbstractItemModel::dataChanged);
        const QList<QObject*> before = page->largeList.ItemsSource();

        // The first tick comes one period after the sequence, without the overlay.
        QTRY_COMPARE_WITH_TIMEOUT(world.RequestsTo("/data/A/now"), 3, 3000);
        QVERIFY2(sinceEnd.elapsed() >= Kit::Timing::Scaled(SensorDataPage::RefreshPeriod).count() * 9 / 10,
                 qPrintable(QString::number(sinceEnd.elapsed())));
        QTRY_COMPARE(busy.size(), 3); // the tick's refresh has ended
        QCOMPARE(busy, (QList<bool>{true, false, false}));
        QCOMPARE(world.RequestsTo("/data/C/now"), 3);
        QCOMPARE(resets.size(), 0);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(page->largeList.ItemsSource().size(), 3);
        QVERIFY(page->largeList.ItemsSource() != before);
    }

    void storedOrderAndLayout_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("large");
        // "-" leaves the key out.
        QTest::newRow("nothing stored") << "-"
                                        << "-" << true << true;
        QTest::newRow("False, False") << "False"
                                      << "False" << false << false;
        QTest::newRow("lower case") << "false"
                                    << "false" << false << false;
        QTest::newRow("blanks and upper case") << " FALSE "
                                               << " TRUE " << false << true;
        QTest::newRow("True") << "True"
                              << "True" << true << true;
        QTest::newRow("not a switch") << "no"
                                      << "0" << true << true;
        QTest::newRow("empty") << ""
                               << "" << true << true;
    }
    void storedOrderAndLayout()
    {
        QFETCH(QString, sort);
        QFETCH(QString, size);
        QFETCH(bool, registered);
        QFETCH(bool, large);
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        if (sort != "-")
            world.app.Properties().Set(QString::fromLatin1(CS::SettingsKey::IsSortByRegistered), sort);
        if (size != "-")
            world.app.Properties().Set(QString::fromLatin1(CS::SettingsKey::IsDisplayedLargeSize), size);
        SensorDataPage::isLargeSize = !large; // every appearance takes the stored layout

        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));

        QCOMPARE(page->vm->isResidtered, registered);
        QCOMPARE(page->sortButton.Text(),
                 registered ? AppResources::STR_SORT_CO2() : AppResources::STR_SORT_RESISTERED());
        const QStringList order = registered ? QStringList{"Kitchen", "Office", "Cellar"}
                                             : QStringList{"Office", "Kitchen", "Cellar"};
        QCOMPARE(Names(page->largeList), order);
        QCOMPARE(SensorDataPage::isLargeSize, large);
        QCOMPARE(page->largeGrid.IsVisible(), large);
        QCOMPARE(page->smallGrid.IsVisible(), !large);
        QCOMPARE(page->sizeButton.Text(),
                 large ? AppResources::STR_DISPLAY_SMALL() : AppResources::STR_DISPLAY_LARGE());
    }

    void buttonsSwitchAndStoreTheirSettings()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));

        // Order: the cells are built again in CO2 order, and the switch is saved.
        page->sortButton.Click();
        QTRY_COMPARE(Names(page->largeList), (QStringList{"Office", "Kitchen", "Cellar"}));
        QCOMPARE(Names(page->smallList), (QStringList{"Office", "Kitchen", "Cellar"}));
        QVERIFY(!page->vm->isResidtered);
        QCOMPARE(page->sortButton.Text(), AppResources::STR_SORT_RESISTERED());
        QTRY_COMPARE(Stored(world.SettingsPath(), CS::SettingsKey::IsSortByRegistered),
                     QStringLiteral("False"));
        page->sortButton.Click();
        QTRY_COMPARE(Stored(world.SettingsPath(), CS::SettingsKey::IsSortByRegistered),
                     QStringLiteral("True"));
        QCOMPARE(Names(page->largeList), (QStringList{"Kitchen", "Office", "Cellar"}));
        QCOMPARE(page->sortButton.Text(), AppResources::STR_SORT_CO2());

        // Layout: the other grid shows with the same cells, and the switch is saved.
        const QList<QObject*> cells = page->largeList.ItemsSource();
        page->sizeButton.Click();
        QVERIFY(!SensorDataPage::isLargeSize);
        QVERIFY(page->smallGrid.IsVisible());
        QVERIFY(!page->largeGrid.IsVisible());
        QCOMPARE(page->sizeButton.Text(), AppResources::STR_DISPLAY_LARGE());
        QTRY_COMPARE(Stored(world.SettingsPath(), CS::SettingsKey::IsDisplayedLargeSize),
                     QStringLiteral("False"));
        QCOMPARE(page->largeList.ItemsSource(), cells);
        page->sizeButton.Click();
        QTRY_COMPARE(Stored(world.SettingsPath(), CS::SettingsKey::IsDisplayedLargeSize),
                     QStringLiteral("True"));
        QVERIFY(page->largeGrid.IsVisible());

        // The next appearance (another page of the run) reads them back.
        page->sortButton.Click();
        page->sizeButton.Click();
        QTRY_COMPARE(Stored(world.SettingsPath(), CS::SettingsKey::IsDisplayedLargeSize),
                     QStringLiteral("False"));
        auto* next = new SensorDataPage();
        QVERIFY(next->vm->isResidtered == false); // CO2 order until it appears
        world.Show(next);
        QVERIFY(OverviewWorld::WaitAppeared(next));
        QVERIFY(!next->vm->isResidtered);
        QVERIFY(next->smallGrid.IsVisible());
    }

    void leavingStopsTheTicksAndComingBackRefreshes()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        auto* page = new SensorDataPage();
        auto* navigation = new Kit::NavigationPage(page);
        world.app.SetMainPage(navigation);
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QTRY_COMPARE_WITH_TIMEOUT(world.RequestsTo("/data/A/now"), 2, 3000); // ticking

        // Another detail page over it: no refresh runs while it is shown.
        Await(navigation->PushAsync(new Kit::ContentPage()));
        QVERIFY(!page->IsAppeared());
        world.cloud->Clear();
        QTest::qWait(int(Kit::Timing::Scaled(std::chrono::minutes(4)).count()));
        QCOMPARE(world.RequestsTo("/data/A/now"), 0);

        // Back again: no firmware query this time, the readings at once, then a new timer.
        Await(navigation->PopAsync());
        QVERIFY(page->IsAppeared());
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QCOMPARE(world.RequestsTo("/version/sensors"), 0);
        QCOMPARE(world.RequestsTo("/data/A/now"), 1);
        QCOMPARE(world.RequestsTo("/oauth2/token"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(world.RequestsTo("/data/A/now"), 2, 3000);
    }

    void aPageGoneBeforeItsTimerGetsNone()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        auto* page = new SensorDataPage();
        auto* navigation = new Kit::NavigationPage(page);
        world.app.SetMainPage(navigation);
        QVERIFY(page->IsAppearingRunning()); // waiting for the cloud

        // Gone while its sequence runs: the sequence ends without a timer.
        Await(navigation->PushAsync(new Kit::ContentPage()));
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QVERIFY(!page->refreshTimer);
        world.cloud->Clear();
        QTest::qWait(int(Kit::Timing::Scaled(std::chrono::minutes(3)).count()));
        QCOMPARE(world.RequestsTo("/data/A/now"), 0);

        // Gone and back while the first sequence still runs: one timer, from the second.
        Await(navigation->PopAsync());
        Await(navigation->PushAsync(new Kit::ContentPage()));
        Await(navigation->PopAsync());
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QVERIFY(page->refreshTimer);
        world.cloud->Clear();
        const auto periods = 10;
        QTest::qWait(int(Kit::Timing::Scaled(std::chrono::minutes(periods)).count()));
        const int ticks = world.RequestsTo("/data/A/now");
        QVERIFY2(ticks >= 1 && ticks <= periods + 1, qPrintable(QString::number(ticks)));
    }

    void noNetworkEndsTheApplicationAfterItsAlert()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        world.network->Set(Kit::NetworkAccess::Local);
        world.cloud->Clear();
        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));

        QCOMPARE(world.alerts.History().size(), 1);
        const Kit::AlertRequest& alert = world.alerts.History().first().alert;
        QCOMPARE(alert.title, AppResources::STR_WARNING());
        QCOMPARE(alert.message, AppResources::STR_INVALID_NETWORK());
        QCOMPARE(alert.cancel, AppResources::STR_OK());
        QCOMPARE(world.quits, QList<int>{0});
        QCOMPARE(world.cloud->Requests().size(), 0);
        QVERIFY(!page->refreshTimer);
        QVERIFY(!page->busyScreen.IsVisible());
        QTest::qWait(int(Kit::Timing::Scaled(std::chrono::minutes(2)).count()));
        QCOMPARE(world.cloud->Requests().size(), 0);
    }

    void aFailedTokenRenewalEndsTheApplication_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply at all
        QTest::addColumn<bool>("tokensKept");
        QTest::newRow("refused: the stored sign-in goes") << 400 << false;
        QTest::newRow("no reply: kept for the next start") << 0 << true;
        QTest::newRow("the endpoint fails: kept") << 500 << true;
    }
    void aFailedTokenRenewalEndsTheApplication()
    {
        QFETCH(int, status);
        QFETCH(bool, tokensKept);
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        const CannedReply answer =
            status == 0 ? CannedReply::NoReply()
            : status == 400
                ? OverviewWorld::Refused()
                : CannedReply::Json({{QStringLiteral("message"), QStringLiteral("down")}}, status);
        world.Play(ThreeSensors(),
                   [&](RecordingNetwork& cloud) { cloud.On("POST", "/oauth2/token", answer); });
        QStringList keysAtAlert;
        connect(&world.alerts, &Kit::ScriptedAlertPresenter::AlertShown, this,
                [&] { keysAtAlert = Protected(world.secrets); });
        world.cloud->Clear();

        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));

        QCOMPARE(world.alerts.History().size(), 1);
        QCOMPARE(world.alerts.History().first().alert.message, AppResources::STR_INVALID_NETWORK());
        QCOMPARE(world.quits, QList<int>{0});
        for (const QString& key : TokenKeys) {
            // Gone before the alert shows, and gone for the next process.
            QCOMPARE(keysAtAlert.contains(key), tokensKept);
            QCOMPARE(Protected(world.secrets).contains(key), tokensKept);
        }
        QCOMPARE(world.RequestsTo("/oauth2/token"), 1);
        QCOMPARE(world.RequestsTo("/data/A/now"), 0);
        QVERIFY(!page->refreshTimer);
        QVERIFY(!page->busyScreen.IsVisible());
    }

    void aFailedRefreshKeepsTheCellsAndTheTimer()
    {
        OverviewWorld world;
        QList<CloudSensor> sensors = ThreeSensors();
        world.Play(sensors);
        world.LoadSensors();
        world.Play(sensors, [](RecordingNetwork& cloud) {
            cloud.On("GET", "/data/A/now", OverviewWorld::Body("{\"errorCode\":"), 1); // cut JSON
        });
        SensorDataPage::isShowFirstTime = false; // the firmware query would read A's reading first
        DiagnosticCapture diagnostics;

        // The appearance's refresh fails: the overlay goes, the timer starts all the same.
        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QVERIFY(!page->busyScreen.IsVisible());
        QVERIFY(page->refreshTimer);
        QCOMPARE(diagnostics.Lines().filter("SensorDataPage/GetDataNow=").size(), 1);
        QCOMPARE(Row(page->largeList, "Kitchen")->CO2(), 0); // nothing was read yet

        // The next tick reads the cloud: the cells show it.
        QTRY_COMPARE_WITH_TIMEOUT(
            Row(page->largeList, "Kitchen") ? Row(page->largeList, "Kitchen")->CO2() : -1, 800, 3000);
        const QList<QObject*> shown = page->largeList.ItemsSource();

        // A tick that fails keeps the cells as they were and the timer running.
        world.Play(sensors, [](RecordingNetwork& cloud) {
            cloud.On("GET", "/data/B/now", OverviewWorld::Body("{"), 1);
        });
        const int failuresBefore = int(diagnostics.Lines().filter("SensorDataPage/GetDataNow=").size());
        QTRY_COMPARE_WITH_TIMEOUT(int(diagnostics.Lines().filter("SensorDataPage/GetDataNow=").size()),
                                  failuresBefore + 1, 3000);
        QCOMPARE(page->largeList.ItemsSource(), shown);
        QCOMPARE(Row(page->largeList, "Office")->CO2(), 1500);

        sensors[1].co2 = 1900;
        world.Play(sensors);
        QTRY_COMPARE_WITH_TIMEOUT(Row(page->largeList, "Office") ? Row(page->largeList, "Office")->CO2() : -1,
                                  1900, 3000);
        QVERIFY(!page->busyScreen.IsVisible());
    }

    void aFailedFirmwareQueryStillRefreshes()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        world.Play(ThreeSensors(), [](RecordingNetwork& cloud) {
            cloud.On("GET", "/version/sensors", OverviewWorld::Body("["), 1);
        });
        DiagnosticCapture diagnostics;
        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));
        QCOMPARE(diagnostics.Lines().filter("SensorDataPage/GetFwVersion=").size(), 1);
        QCOMPARE(Row(page->largeList, "Kitchen")->CO2(), 800);
        QVERIFY(page->refreshTimer);
        QVERIFY(!SensorDataPage::isShowFirstTime); // not asked again in this run
    }

    void chartsFollowTheReadingsOfTheirSensor()
    {
        OverviewWorld world;
        world.Play(ThreeSensors());
        world.LoadSensors();
        SensorDataPage* page = world.Show();
        QVERIFY(OverviewWorld::WaitAppeared(page));

        // Every tenth reading of the hour is kept: 22 readings give 3 points.
        Kit::Chart* chart = page->ChartOf(Row(page->largeList, "Kitchen"));
        QVERIFY(chart);
        QCOMPARE(chart, page->ChartOf(Row(page->smallList, "Kitchen")));
        QCOMPARE(chart->PointCount(), 3);
        QCOMPARE(chart->Points().at(0).y(), 600.0);
        QCOMPARE(chart->Points().at(2).y(), 800.0);
        QCOMPARE(page->ChartOf(Row(page->largeList, "Cellar"))->PointCount(), 0);
        QVERIFY(page->ChartOf(nullptr) == nullptr);

        auto day = CS::UserDataModel::Instance().GetSelectedSensorDataDay(QStringLiteral("A"));
        auto reading = std::make_shared<ViewModel::DataClass::SensorData>();
        reading->setTime(OverviewNow());
        reading->setCO2(950);
        day->Append(reading);
        QTRY_COMPARE(chart->PointCount(), 4);
        QCOMPARE(chart->Points().last().y(), 950.0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SensorDataPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sensordatapage.moc"

// The flyout shell and the application's page operations, headless and without a network: the
// menu rows from the sensor list, the root detail by sensor count, what each row does, and what
// SetMainPage, PopRoot, BackMainPage and ReloadFlyoutPage show.
#include "Await.h"

#include "kit/Alerts.h"
#include "kit/Essentials.h"
#include "kit/MessagingCenter.h"
#include "pages/AddSensorPage.h"
#include "pages/App.h"
#include "pages/MainPage.h"
#include "pages/SensorDataPage.h"
#include "pages/SignUpPage.h"
#include "services/UserDataModel.h"
#include "texts/AppResources.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using namespace Velmora::Testing;
using Resources::AppResources;
using ViewModel::DataClass::SensorSettings;

Q_DECLARE_METATYPE(Velmora::CS::SensorDictionary)

namespace {

// Sensors as the cloud lists them: by id, not in registration order.
CS::SensorDictionary sensors(const QList<std::pair<QString, qint64>>& idAndRegistered)
{
    CS::SensorDictionary dict;
    for (const auto& [id, registered] : idAndRegistered) {
        auto s = std::make_shared<SensorSettings>();
        s->sensorId = id;
        s->name = QStringLiteral("Room ") + id;
        s->registered = registered;
        dict.insert(id, s);
    }
    return dict;
}

const CS::SensorDictionary Three = sensors(
    {{QStringLiteral("zefra-b"), 300}, {QStringLiteral("zefra-a"), 100}, {QStringLiteral("zefra-c"), 200}});

Kit::Page* detailRoot(MainPage* shell)
{
    auto* nav = qobject_cast<Kit::NavigationPage*>(shell->Detail());
    return nav ? nav->RootPage() : nullptr;
}

} // namespace

class Shell : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::ScriptedAlertPresenter alerts;
    std::unique_ptr<App> app;

    CS::UserDataModel& model() { return CS::UserDataModel::Instance(); }
    // The shell as the main page, made as after a sign-in.
    MainPage* signedIn()
    {
        app->SetMainPage();
        return qobject_cast<MainPage*>(app->MainPage());
    }

private slots:
    void initTestCase()
    {
        Kit::Connectivity::SetSource(
            std::make_unique<Kit::ManualConnectivitySource>(Kit::NetworkAccess::None));
        Kit::AlertPresenter::Install(&alerts);
    }
    void init()
    {
        model().ResetForTests();
        app = std::make_unique<App>();
        app->SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("s.conf"))),
                       &secrets);
        Await(app->Load());
        QTRY_VERIFY(app->IsFirstPageShown());
    }
    void cleanup()
    {
        app->SetMainPage(nullptr);
        app.reset();
        QTest::qWait(0);
    }

    void rowsFollowTheSensorList_data()
    {
        QTest::addColumn<CS::SensorDictionary>("list");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("sensorIds");
        const QStringList later{AppResources::STR_ADD_SENSOR(), AppResources::STR_SETTING()};
        const QStringList laterIcons{"Assets/addsensor.png", "Assets/settingsgear.png"};
        const QStringList laterTargets{"AddSensorPage", "AppSettingPage"};
        const QStringList laterIds{"STR_ADD_SENSOR", "STR_SETTING"};
        QTest::newRow("no sensor") << CS::SensorDictionary() << later << laterIcons << laterTargets
                                   << laterIds;
        // The sensor row carries the earliest registered sensor, not the first listed.
        QTest::newRow("three sensors")
            << Three << QStringList{AppResources::STR_SENSOR()} + later
            << QStringList{"Assets/icon_mono.png"} + laterIcons
            << QStringList{"SensorDataPage"} + laterTargets << QStringList{"zefra-a"} + laterIds;
    }
    void rowsFollowTheSensorList()
    {
        QFETCH(CS::SensorDictionary, list);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, icons);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, sensorIds);
        model().SetSensors(list);
        MainPage* shell = signedIn();
        QVERIFY(shell);
        QStringList t, i, g, s;
        for (FlyoutPageItem* row : shell->FlyoutMenu()->FlyoutPageItems()) {
            t << row->Title();
            i << row->IconSource();
            g << row->TargetType().Name;
            s << row->SensorId();
        }
        QCOMPARE(t, titles);
        QCOMPARE(i, icons);
        QCOMPARE(g, targets);
        QCOMPARE(s, sensorIds);
        // The list view shows exactly these rows.
        QCOMPARE(shell->FlyoutMenu()->ListView()->ItemsSource().size(), titles.size());
        QVERIFY(shell->FlyoutMenu()->ListView()->HasItemsSource());
    }

    void theMenuPage()
    {
        MainPage* shell = signedIn();
        FlyoutMenuPage* menu = shell->FlyoutMenu();
        QCOMPARE(shell->Flyout(), menu);
        QCOMPARE(shell->Title(), QString(""));
        QCOMPARE(menu->Title(), QStringLiteral(" "));
        QCOMPARE(menu->Padding(), (QVariantList{0, 40, 0, 0}));
        QCOMPARE(menu->BackgroundColor(), QColor(67, 66, 93));
        QCOMPARE(menu->IconImageSource(), QStringLiteral("Assets/none.png"));
        QVERIFY(!menu->HasNavigationBar());
    }

    void rootDetailByTheSensorCount_data()
    {
        QTest::addColumn<CS::SensorDictionary>("list");
        QTest::addColumn<QString>("type");
        QTest::newRow("no sensor") << CS::SensorDictionary() << "AddSensorPage";
        QTest::newRow("sensors") << Three << "SensorDataPage";
    }
    void rootDetailByTheSensorCount()
    {
        QFETCH(CS::SensorDictionary, list);
        QFETCH(QString, type);
        model().SetSensors(list);
        MainPage* shell = signedIn();
        auto* detail = qobject_cast<Kit::NavigationPage*>(shell->Detail());
        QVERIFY(detail);
        QCOMPARE(detail->Depth(), 1);
        QCOMPARE(PageType::ShortName(detail->RootPage()->metaObject()->className()), type);
        QCOMPARE(detail->BarBackgroundColor(), QColor(21, 19, 60, 255));
        QVERIFY(detail->RootPage()->IsAppeared());
    }

    // The sensor row picks its sensor before the overview is made; the other rows leave it; every
    // selection change closes the flyout, also a cleared one; rows whose pages are not built yet
    // lead nowhere.
    void choosingRows()
    {
        model().SetSensors(Three);
        model().SetCurrentSensorId(QStringLiteral("zefra-c"));
        MainPage* shell = signedIn();
        Kit::ListView* list = shell->FlyoutMenu()->ListView();
        Kit::Page* before = shell->Detail();

        shell->SetIsPresented(true);
        list->Select(1); // add sensor
        QVERIFY(!shell->IsPresented());
        QCOMPARE(shell->PreviousIndex(), 1);
        QVERIFY(shell->Detail() != before);
        QVERIFY(qobject_cast<AddSensorPage*>(detailRoot(shell)));
        QCOMPARE(qobject_cast<Kit::NavigationPage*>(shell->Detail())->BarBackgroundColor(),
                 QColor(21, 19, 60));
        QCOMPARE(model().CurrentSensorId(), QStringLiteral("zefra-c"));
        before = shell->Detail();

        shell->SetIsPresented(true);
        list->Select(2); // settings
        QVERIFY(!shell->IsPresented());
        QCOMPARE(shell->Detail(), before);

        shell->SetIsPresented(true);
        list->Select(0); // sensors
        QVERIFY(!shell->IsPresented());
        QCOMPARE(model().CurrentSensorId(), QStringLiteral("zefra-a"));
        QCOMPARE(app->Properties().Value(QStringLiteral("CurrentSensorId")), QStringLiteral("zefra-a"));
        QVERIFY(shell->Detail() != before);
        QVERIFY(qobject_cast<SensorDataPage*>(detailRoot(shell)));
        QCOMPARE(qobject_cast<Kit::NavigationPage*>(shell->Detail())->BarBackgroundColor(),
                 QColor(21, 19, 60));

        shell->SetIsPresented(true);
        list->Select(-1);
        QVERIFY(!shell->IsPresented());
        QCOMPARE(shell->PreviousIndex(), -1);
    }

    // PopRoot makes a fresh root detail by the sensor count; the rows change only on a reload.
    void popRootKeepsTheRows()
    {
        model().SetSensors(Three);
        MainPage* shell = signedIn();
        shell->FlyoutMenu()->ListView()->Select(0);
        const QList<FlyoutPageItem*> rows = shell->FlyoutMenu()->FlyoutPageItems();
        Kit::Page* detail = shell->Detail();
        shell->FlyoutMenu()->ListView()->Select(1);

        model().SetSensors({});
        app->PopRoot();
        QVERIFY(shell->Detail() != detail);
        QVERIFY(qobject_cast<AddSensorPage*>(detailRoot(shell)));
        QCOMPARE(shell->FlyoutMenu()->ListView()->TabIndex(), 1);
        QCOMPARE(shell->FlyoutMenu()->FlyoutPageItems(), rows);

        app->ReloadFlyoutPage();
        QTRY_COMPARE(shell->FlyoutMenu()->FlyoutPageItems().size(), 2);
    }

    // The first sign-in of a run makes the shell and shows it as it is; later ones only
    // rebuild its detail.
    void setMainPage()
    {
        model().SetSensors(Three);
        QVERIFY(!app->FlyoutShell());
        QSignalSpy mainPageChanged(app.get(), &Kit::Application::MainPageChanged);
        app->SetMainPage();
        MainPage* shell = app->FlyoutShell();
        QVERIFY(shell);
        QCOMPARE(app->MainPage(), shell);
        QCOMPARE(mainPageChanged.count(), 1);
        QCOMPARE(shell->parent(), app.get());

        Kit::Page* detail = shell->Detail();
        app->SetMainPage();
        QCOMPARE(mainPageChanged.count(), 1);
        QCOMPARE(app->MainPage(), shell);
        QVERIFY(shell->Detail() != detail);
        QVERIFY(qobject_cast<SensorDataPage*>(detailRoot(shell)));
    }

    // A set-up page that replaced the shell: BackMainPage brings the shell back as it was,
    // SetMainPage and PopRoot with a new root detail.
    void returningFromAPageThatReplacedTheShell()
    {
        model().SetSensors(Three);
        MainPage* shell = signedIn();
        Kit::Page* detail = shell->Detail();

        app->Kit::Application::SetMainPage(new Kit::ContentPage());
        QVERIFY(!shell->IsAppeared());
        app->BackMainPage();
        QCOMPARE(app->MainPage(), shell);
        QCOMPARE(shell->Detail(), detail);
        QVERIFY(detailRoot(shell)->IsAppeared());

        app->Kit::Application::SetMainPage(new Kit::ContentPage());
        app->PopRoot();
        QCOMPARE(app->MainPage(), shell);
        QVERIFY(shell->Detail() != detail);

        // A page of another type that holds the shell's kind of page still counts as another.
        detail = shell->Detail();
        app->Kit::Application::SetMainPage(new Kit::NavigationPage(new Kit::ContentPage()));
        app->SetMainPage();
        QCOMPARE(app->MainPage(), shell);
        QVERIFY(shell->Detail() != detail);
    }

    // Before the first sign-in: the shell is made in the background, the sign-in page stays,
    // and every call queues one rebuild that runs after the caller has returned.
    void reloadFlyoutPageIsDeferred()
    {
        Kit::Page* signIn = app->MainPage();
        QVERIFY(qobject_cast<Kit::NavigationPage*>(signIn));
        app->ReloadFlyoutPage();
        MainPage* shell = app->FlyoutShell();
        QVERIFY(shell);
        QCOMPARE(app->MainPage(), signIn);
        QVERIFY(!shell->IsAppeared());
        QCOMPARE(shell->FlyoutMenu()->FlyoutPageItems().size(), 2);

        QCoreApplication::processEvents(); // the first call's rebuild
        // A rebuild ends with the new rows in the list view.
        int rebuilt = 0;
        Kit::ListView* list = shell->FlyoutMenu()->ListView();
        connect(list, &Kit::ListView::ItemsSourceChanged, app.get(), [&rebuilt, list] {
            if (!list->ItemsSource().isEmpty())
                ++rebuilt;
        });
        model().SetSensors(Three);
        app->ReloadFlyoutPage();
        app->ReloadFlyoutPage();
        QCOMPARE(rebuilt, 0);
        QCOMPARE(shell->FlyoutMenu()->FlyoutPageItems().size(), 2);
        QTRY_COMPARE(rebuilt, 2);
        QCOMPARE(shell->FlyoutMenu()->FlyoutPageItems().size(), 3);
        QCOMPARE(shell->FlyoutMenu()->FlyoutPageItems().first()->SensorId(), QStringLiteral("zefra-a"));
        QCOMPARE(app->MainPage(), signIn);
        QCOMPARE(app->FlyoutShell(), shell);
    }

    void sleepAndResumeAreAnnounced()
    {
        QObject listener;
        QList<std::pair<QString, QObject*>> heard;
        for (const QString& message : {QStringLiteral("AppOnSleep"), QStringLiteral("AppOnResume")})
            Kit::MessagingCenter::Subscribe(&listener, message, [&heard, message](QObject* sender) {
                heard.append({message, sender});
            });
        app->SendSleep();
        app->SendResume();
        QCOMPARE(heard, (QList<std::pair<QString, QObject*>>{{"AppOnSleep", app.get()},
                                                             {"AppOnResume", app.get()}}));
    }
};

QTEST_MAIN(Shell)
#include "tst_shell.moc"

// The settings menu against the local cloud, opened from the shell's settings row: its eight
// rows in both languages, what each row opens with and without sensors (the firmware row after
// the versions were asked for, also when that fails), the selection cleared after every row so
// that it can be chosen again, and the back key that rebuilds the shell's detail.
#include "AccountTest.h"
#include "PageScene.h"

#include "RecordingNetwork.h"
#include "kit/Config.h"
#include "pages/AccountSettingPage.h"
#include "pages/AddSensorPage.h"
#include "pages/AppSettingPage.h"
#include "pages/ChangeThresholdPage.h"
#include "pages/OpenSourceLicense.h"
#include "pages/SensorDataPage.h"
#include "pages/SensorListPage.h"
#include "pages/WebManualPage.h"
#include "texts/AppResources.h"

#include <QApplication>

using namespace Velmora;
using namespace Velmora::Testing;
using CS::SELECT_ACTION;
using CS::UserDataModel;
using Resources::AppResources;
using Menu = AppSettingPage;

// Tests reach the menu through OpenMenu() and most of its rows through Choose(), which taps a row,
// waits for the page's handlers and returns the page that was pushed, if any. The result is judged
// by the class of that page, the recorded alerts and the list's selection. One scene serves the
// whole file and cleanup() removes only the faults, so an account stays signed in until a test
// makes another. Sensors and their firmware mode are read from the shared UserDataModel instance.
Q_DECLARE_METATYPE(SELECT_ACTION)

class AppSetting : public QObject {
    Q_OBJECT
    PageScene scene;

    // The shell's settings row: the menu is the root of a new detail.
    QPointer<AppSettingPage> OpenMenu()
    {
        // The settings row is the last of the flyout, so its index is taken from the size.
        // Selecting it replaces the detail, which is why scene.Detail() is asked only afterwards;
        // the cast gives null if another page is at its root.
        Kit::ListView* rows = scene.Shell()->FlyoutMenu()->ListView();
        rows->Select(rows->ItemsSource().size() - 1);
        QPointer<AppSettingPage> menu = qobject_cast<AppSettingPage*>(scene.Detail()->RootPage());
        scene.alerts.ClearHistory();
        return menu;
    }
    // Taps the row and waits until its handling has ended; the page it pushed, if any.
    Kit::Page* Choose(AppSettingPage* menu, int row, HandlerRun* run = nullptr)
    {
        // A page counts as opened only if the stack grew, for example from 1 to 2. Without this
        // comparison a row that opens nothing would return the menu itself.
        const int depth = scene.Detail()->Depth();
        // No busy screen is handed over, so this run records alerts and errors but no overlay
        // changes.
        const HandlerRun r =
            RunHandler(scene.alerts, menu, nullptr, [menu, row] { menu->appSettingList()->Tap(row); });
        if (run)
            *run = r;
        return scene.Detail()->Depth() > depth ? scene.Detail()->CurrentPage() : nullptr;
    }
    // Pops until the menu is on top, and does nothing for a row that opened no page. The menu has
    // to be in the current stack, as it is the only end of the loop.
    void BackToMenu(AppSettingPage* menu)
    {
        while (scene.Detail()->CurrentPage() != menu)
            Await(scene.Detail()->PopAsync());
    }
    // No page gives an empty string, which the tables use for a row that opens nothing.
    static QString ClassOf(Kit::Page* page)
    {
        return page ? PageType::ShortName(page->metaObject()->className()) : QString();
    }
    // Also true for an empty sensor list, so it says something only for an account with sensors.
    bool EveryFirmUp(bool value)
    {
        for (const auto& s : UserDataModel::Instance().SensorList())
            if (s->isFirmUp != value)
                return false;
        return true;
    }

private slots:
    void initTestCase() { QVERIFY(scene.Start()); }
    void cleanup() { scene.ClearFaults(); }

    void rows_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::newRow("English") << "en_US";
        QTest::newRow("Japanese") << "ja_JP";
    }
    void rows()
    {
        QFETCH(QString, culture);
        // Has to come before the menu is built, so that the rows take their texts in this
        // language.
        CultureScope language(culture);
        AppSettingPage menu;
        // Title and description key in the order of the rows. The last two have no description
        // key: the version row shows the version itself and the licence row shows no description.
        const char* keys[][2] = {{"STR_SAVE_CSV", "STR_SAVE_CSV_DESCRIPTION"},
                                 {"STR_CHANGE_SENSOR_NAME_TITLE", "STR_CHANGE_SENSOR_NAME"},
                                 {"STR_THRESHOLD_TITLE", "STR_THRESHOLD_DESCRIPTION"},
                                 {"STR_FIRMWARE_UPDATE", "STR_FIRMWARE_UPDATE_DESCRIPTION"},
                                 {"STR_INITIALIZE_SENSOR", "STR_INITIALIZE_SENSOR_DESCRIPTION"},
                                 {"STR_ACCOUNT_SETTINGS", "STR_ACCOUNT_SETTINGS_DESCRIPTION"},
                                 {"STR_APP_VERSION", nullptr},
                                 {"STR_APP_LICENSES", nullptr}};
        // Looks the text up by its key name, apart from the menu, in the culture that the scope
        // has set.
        const auto text = [](const char* key) {
            return AppResources::ResourceManager().GetString(QString::fromLatin1(key), AppResources::Culture);
        };
        QCOMPARE(menu.appSettingList()->ItemsSource().size(), 8);
        QCOMPARE(menu.AppSettingListData().size(), 8);
        for (int i = 0; i < 8; ++i) {
            auto* row = qobject_cast<AppSettingMenuItem*>(menu.appSettingList()->ItemsSource().at(i));
            QVERIFY(row);
            QCOMPARE(row->AreaTitle(), QString());
            QVERIFY(!row->AreaTitleIsVisible());
            QCOMPARE(row->CellTitle(), text(keys[i][0]));
            if (keys[i][1])
                QCOMPARE(row->CellDescription(), text(keys[i][1]));
            QCOMPARE(row->CellDescriptionIsVisible(), i != Menu::APP_MENU_LICENSE);
            QCOMPARE(row->backColor(),
                     i == Menu::APP_MENU_APP_VERSION ? QColor(Qt::white) : QColor(Qt::transparent));
        }
        auto* version = qobject_cast<AppSettingMenuItem*>(menu.appSettingList()->ItemsSource().at(6));
        QCOMPARE(version->CellDescription(), Kit::AppInfo::VersionString());
        // The literal holds the number fixed; the comparison above would also pass if the row and
        // AppInfo were wrong together.
        QCOMPARE(version->CellDescription(), QStringLiteral("1.0.0"));
        QCOMPARE(menu.PageTitle()->Text(), AppResources::STR_SETTING());
        QCOMPARE(menu.TitleViewElement(), menu.PageTitle());
    }

    // With sensors every row opens its page (pushed on the detail stack), twice in a row.
    void rowsWithSensors_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opens");
        // Compared only when a SensorListPage opens, as is firmUp; in the other rows both are mere
        // fillers. QFETCH can read this type because of the metatype declaration at the top.
        QTest::addColumn<SELECT_ACTION>("action");
        QTest::addColumn<bool>("firmUp");
        QTest::newRow("CSV") << 0 << "SaveCsvPage" << SELECT_ACTION::ACTION_UNKNOWN << false;
        QTest::newRow("rename") << 1 << "SensorListPage" << SELECT_ACTION::ACTION_CHANGE_NAME << false;
        QTest::newRow("thresholds") << 2 << "ChangeThresholdPage" << SELECT_ACTION::ACTION_UNKNOWN << false;
        QTest::newRow("firmware") << 3 << "SensorListPage" << SELECT_ACTION::ACTION_FW_UPDATE << true;
        QTest::newRow("delete") << 4 << "SensorListPage" << SELECT_ACTION::ACTION_DELETE_SENSOR << false;
        QTest::newRow("account") << 5 << "AccountSettingPage" << SELECT_ACTION::ACTION_UNKNOWN << false;
        QTest::newRow("version") << 6 << "" << SELECT_ACTION::ACTION_UNKNOWN << false;
        QTest::newRow("licences") << 7 << "OpenSourceLicense" << SELECT_ACTION::ACTION_UNKNOWN << false;
    }
    void rowsWithSensors()
    {
        QFETCH(int, row);
        QFETCH(QString, opens);
        QFETCH(SELECT_ACTION, action);
        QFETCH(bool, firmUp);
        // One account with two sensors serves all rows. The flag is set only after NewAccount
        // succeeded, so a failed attempt is repeated by the next row.
        static bool seeded = false;
        if (!seeded) {
            QVERIFY(scene.NewAccount({QStringLiteral("Office"), QStringLiteral("Lab")}));
            seeded = true;
        }
        QPointer<AppSettingPage> menu = OpenMenu();
        QVERIFY(menu);
        // The opposite mode first: the row sets the one it needs.
        UserDataModel::Instance().SetFwupPage(!firmUp);
        // The second round taps the same row again, which shows that the first left no selection
        // behind that would stop it.
        for (int time = 0; time < 2; ++time) {
            HandlerRun r;
            Kit::Page* page = Choose(menu, row, &r);
            QCOMPARE(r.messages, QStringList{});
            QCOMPARE(ClassOf(page), opens);
            QCOMPARE(menu->appSettingList()->SelectedItemIndex(), -1);
            QVERIFY(!menu->appSettingList()->SelectedItem());
            if (auto* list = qobject_cast<SensorListPage*>(page)) {
                QCOMPARE(list->Action(), action);
                QVERIFY(EveryFirmUp(firmUp));
            }
            BackToMenu(menu);
        }
    }

    // The firmware row shows the list only after the versions were asked for.
    void firmwareRowAsksForVersionsFirst()
    {
        QVERIFY(scene.NewAccount({QStringLiteral("Office")}));
        // The newest version time, 2099010100, is above the 2099010000 given to the device below,
        // so the sensor must be marked as needing an update.
        scene.Control("POST", "/firmware/latest", {{"version", "3.1"}, {"versionTime", 2099010100}});
        scene.Control(
            "POST", "/firmware/device",
            {{"sensorId", scene.sensorIds.first()}, {"version", "3.0"}, {"versionTime", 2099010000}});
        QPointer<AppSettingPage> menu = OpenMenu();
        // A value the cloud does not deliver, so a push that was never noticed cannot pass for one
        // with loaded versions.
        int newestAtPush = -1;
        bool firmUpAtPush = false;
        QObject context;
        // The values are copied at the moment the stack changes. Read after Choose() they would
        // also be right if the versions had arrived later than the page. The connection is made
        // after OpenMenu(), since that puts a new detail in place, and ends with the local context
        // object.
        connect(scene.Detail(), &Kit::NavigationPage::StackChanged, &context, [&] {
            newestAtPush = UserDataModel::Instance().latestFirmwareVersionTime;
            firmUpAtPush = EveryFirmUp(true);
        });
        Kit::Page* page = Choose(menu, Menu::APP_MENU_FW_UPDATE);
        QCOMPARE(ClassOf(page), QStringLiteral("SensorListPage"));
        QCOMPARE(newestAtPush, 2099010100);
        QVERIFY(firmUpAtPush);
        const auto sensor = UserDataModel::Instance().Sensors().value(scene.sensorIds.first());
        QVERIFY(sensor->doesNeedfirmwareUpdate);
        QVERIFY(!scene.Requests("GET", "/version/sensors").isEmpty());
    }

    // A failed version load still opens the list (one diagnostic line) and clears the selection.
    void firmwareRowWhenVersionsFail()
    {
        QVERIFY(scene.NewAccount({QStringLiteral("Office")}));
        QPointer<AppSettingPage> menu = OpenMenu();
        // Set after the menu is open, so that only the row's own version request meets the
        // unreadable answer.
        QVERIFY(scene.Fault({{"path", "/prod/version/sensors"}, {"kind", "malformed"}}));
        DiagnosticCapture lines;
        Kit::Page* page = Choose(menu, Menu::APP_MENU_FW_UPDATE);
        QCOMPARE(ClassOf(page), QStringLiteral("SensorListPage"));
        QCOMPARE(qobject_cast<SensorListPage*>(page)->Action(), SELECT_ACTION::ACTION_FW_UPDATE);
        QVERIFY(EveryFirmUp(true));
        // Exactly one line: the failure is noted once, while the check of the alerts below shows
        // that the user is not told.
        QCOMPARE(lines.Lines().filter(QStringLiteral("AppSettingPage/GetFwVersion=")).size(), 1);
        QCOMPARE(menu->appSettingList()->SelectedItemIndex(), -1);
        QCOMPARE(scene.alerts.Messages(), QStringList{});
    }

    // Without sensors the five sensor rows say so and open nothing; the others work.
    void rowsWithoutSensors()
    {
        QVERIFY(scene.NewAccount({}));
        QPointer<AppSettingPage> menu = OpenMenu();
        QVERIFY(menu);
        for (int row = 0; row < 8; ++row) {
            HandlerRun r;
            Kit::Page* page = Choose(menu, row, &r);
            // The rows that need a sensor come first, from CSV at 0 to delete at 4, so one
            // comparison separates them from the rest.
            const bool needsSensor = row <= Menu::APP_MENU_SENSOR_DELETE;
            QCOMPARE(r.messages, needsSensor ? QStringList{AppResources::STR_NO_SENSOR()} : QStringList{});
            if (needsSensor)
                QCOMPARE(r.titles, QStringList{AppResources::STR_ERR()});
            // The version row falls through to the empty name: it opens nothing, but unlike the
            // sensor rows it raises no alert either.
            const QString expected = row == Menu::APP_MENU_USER_SETTINGS
                                         ? QStringLiteral("AccountSettingPage")
                                     : row == Menu::APP_MENU_LICENSE ? QStringLiteral("OpenSourceLicense")
                                                                     : QString();
            QCOMPARE(ClassOf(page), expected);
            QCOMPARE(menu->appSettingList()->SelectedItemIndex(), -1);
            BackToMenu(menu);
        }
        // The firmware row finds out that there is no sensor before it asks for versions, so no
        // such request was sent.
        QCOMPARE(scene.Requests("GET", "/version").size(), 0);
    }

    // The back key on the menu: the shell (the one the application keeps) shows a fresh root
    // detail, the overview or, without sensors, the set-up start page; the key is consumed.
    void backKeyRebuildsTheShell_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<QString>("root");
        QTest::newRow("sensors") << 1 << "SensorDataPage";
        QTest::newRow("no sensor") << 0 << "AddSensorPage";
    }
    void backKeyRebuildsTheShell()
    {
        QFETCH(int, sensors);
        QFETCH(QString, root);
        QVERIFY(scene.NewAccount(sensors ? QStringList{QStringLiteral("Office")} : QStringList{}));
        MainPage* shell = scene.Shell();
        QPointer<AppSettingPage> menu = OpenMenu();
        // Held as a QPointer because the old detail may be destroyed by the back key. It then
        // turns null, whereas a plain address could be used again by the new detail and make the
        // comparison below fail.
        QPointer<Kit::NavigationPage> detail = scene.Detail();
        QCOMPARE(detail->RootPage(), menu.data());
        QVERIFY(scene.app->SendBackButtonPressed());
        // Same address as before the key: the shell is kept and only its detail is replaced.
        QCOMPARE(scene.app->MainPage(), shell);
        QCOMPARE(scene.app->FlyoutShell(), shell);
        QVERIFY(scene.Detail() != detail.data());
        QCOMPARE(ClassOf(scene.Detail()->RootPage()), root);
        QCOMPARE(scene.Detail()->Depth(), 1);
        // The old menu may be destroyed only when control is back in the event loop, so the check
        // waits for it.
        QTRY_VERIFY(!menu);
    }

    // The manual page's back key brings back the shell the application keeps, at its root
    // detail, from the detail stack or from in place of the shell.
    void manualBackKeyKeepsTheShell_data()
    {
        QTest::addColumn<bool>("asMainPage");
        QTest::newRow("on the detail stack") << false;
        QTest::newRow("in place of the shell") << true;
    }
    void manualBackKeyKeepsTheShell()
    {
        QFETCH(bool, asMainPage);
        QVERIFY(scene.NewAccount({QStringLiteral("Office")}));
        MainPage* shell = scene.Shell();
        QPointer<Kit::NavigationPage> detail = scene.Detail();
        auto* manual = new WebManualPage();
        QCOMPARE(manual->manual()->Source(), QUrl(Kit::Config::Get(QStringLiteral("WEB_MANUAL_URL"))));
        // The comparison above takes both sides from the configuration; the literal path makes
        // sure that the configured address is the expected one.
        QCOMPARE(manual->manual()->Source().path(), QStringLiteral("/zefra/"));
        QCOMPARE(manual->PageTitle()->Text(), AppResources::STR_WEB_MANUAL());
        // The page is destroyed after the back key, so the last check goes through this pointer
        // and not through manual.
        QPointer<WebManualPage> shown(manual);
        // The qualified name calls the base class version directly, without virtual dispatch, so
        // the page takes the shell's place with nothing that a derived application class might
        // add.
        if (asMainPage)
            scene.app->Kit::Application::SetMainPage(manual);
        else
            scene.Push(manual);
        // The page has to have appeared before the key is sent, in either place, so that the key
        // meets a page that is really shown.
        QVERIFY(manual->IsAppeared());
        QVERIFY(scene.app->SendBackButtonPressed());
        QCOMPARE(scene.app->MainPage(), shell);
        QCOMPARE(scene.app->FlyoutShell(), shell);
        QVERIFY(scene.Detail() != detail.data());
        QCOMPARE(ClassOf(scene.Detail()->RootPage()), QStringLiteral("SensorDataPage"));
        QCOMPARE(scene.Detail()->Depth(), 1);
        QTRY_VERIFY(!shown);
    }
};

QTEST_MAIN(AppSetting)
#include "tst_appsetting.moc"

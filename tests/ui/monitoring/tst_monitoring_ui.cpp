// The sensor list, threshold and CSV pages rendered in a window (offscreen) in English and in
// Japanese: their texts show by objectName with real glyphs, the rows the pages build are drawn,
// a click on a list row reaches the page, typing into a threshold entry and pressing a stepper
// keep entry, stepper and view model in step, and the date field's month view picks a day.
// Screenshots: build/screenshots/monitoring-*.png.
#include "kit/Application.h"
#include "kit/CultureInfo.h"
#include "kit/Forms.h"
#include "kit/Theme.h"
#include "pages/ChangeThresholdPage.h"
#include "pages/MainPage.h"
#include "pages/SaveCsvPage.h"
#include "pages/SensorListPage.h"
#include "texts/AppResources.h"
#include "ui/ShellScene.h"
#include "ui/UiTest.h"
#include "unit/services/DataModelTest.h"

#include "VelmoraQmlPlugins.h" // the project's static QML modules

#include <QApplication>
#include <QFontDatabase>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace Velmora;
using Resources::AppResources;
using UiTest::findAllNamed;
using UiTest::findNamed;

using UiTest::missingGlyphs;
using UiTest::textOf;
using UiTest::texts;
namespace {

// A page of a loaded application at the root of a detail-coloured navigation page, in a window.
struct Scene : UiTest::ShellScene {
    QQuickWindow* window = nullptr;
    // Waits until the application has loaded before opening the window, and until the window is
    // exposed before a test clicks or grabs it. The call names ShellScene because Show(Kit::Page*)
    // below hides the base's function of the same name.
    explicit Scene(QSize size = {1100, 800})
    {
        QTRY_VERIFY(loaded);
        window = ShellScene::Show(size.width(), size.height());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // Wraps the page in a navigation page, so the tests can also read its title under
    // "navigationTitle". Call it after the page is built; the elements appear some time later,
    // which is why callers follow it with a QTRY check on a named item.
    void Show(Kit::Page* page)
    {
        auto* nav = new Kit::NavigationPage(page);
        nav->SetBarBackgroundColor(MainPage::DetailBarColor);
        app.SetMainPage(nav);
    }
    // Lookups start at the window's content item, so they cover the title bar and overlays as well
    // as the page. The tests rely on named() giving null while an item is absent, as in the checks
    // that "busyScreen" has gone.
    QQuickItem* root() const { return window->contentItem(); }
    QQuickItem* named(const QString& name) const { return findNamed(root(), name); }
    QImage Shot(const QString& name) const
    {
        QTest::qWait(300); // switches move their handles in an animation
        QImage shot = window->grabWindow();
        shot.save(QStringLiteral(SCREENSHOT_DIR "/monitoring-") + name + QStringLiteral(".png"));
        return shot;
    }
    void Click(QQuickItem* item) const { UiTest::clickItem(window, item); }
};

// Fills the shared UserDataModel with three sensors, two of them with a reading: 1450 and 620. The
// third has none on purpose, so that the list has a row to put last. Call it before the page is
// made and after the culture is set.
void threeSensors(bool firmwareMode)
{
    Testing::SetSensors(
        {{"zefra-a", "Living room", 1}, {"zefra-b", "寝室", 2}, {"zefra-c", "Office, 2F", 3}});
    auto& model = CS::UserDataModel::Instance();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    model.SensorDataNow().insert("zefra-a", Testing::Reading(now, 1450));
    model.SensorDataNow().insert("zefra-b", Testing::Reading(now, 620));
    // The localized part is fetched here and stored with the version, so it stays in the language
    // current at this call. sensorList compares against the same expression, including the two
    // blanks after the number.
    for (const auto& s : model.SensorList())
        s->firmwareVersion = QStringLiteral("1.0.0  ") + AppResources::STR_LATAST_FW();
    // sensorList picks the page's action from the same flag, so the model and the page agree on
    // the mode.
    model.SetFwupPage(firmwareMode);
}

} // namespace

// One object serves the whole run. The data model, the culture and the collected warnings are
// shared by the process, so init and cleanup bring them back to a known state around each data
// row.
class MonitoringUi : public QObject {
    Q_OBJECT
    Kit::ScriptedAlertPresenter alerts;
    // The cloud as the threshold page reads it: nothing leaves the process.
    Testing::RecordingNetwork network;

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        UiTest::Warnings::Install();
        Kit::Forms::Init({}, {Kit::ControlKind::BusyIndicator, Kit::ControlKind::ComboBox,
                              Kit::ControlKind::TextInputLayout, Kit::ControlKind::Chart});
        // Installed by address, so the presenter has to outlive its use; as a member it lasts as
        // long as the test object.
        Kit::AlertPresenter::Install(&alerts);
        // One row of each kind: an administrator, an approved address and a pending one. The
        // counts in the threshold tests depend on this set: three addresses, two delete texts, one
        // approval label, and four rows after one is added. Change the rows and those numbers
        // together.
        const QJsonArray rows{
            QJsonObject{{"mailAddress", "me@example.com"}, {"approval", "未承認"}, {"admin", true}},
            QJsonObject{{"mailAddress", "friend@example.com"}, {"approval", "承認"}, {"admin", false}},
            QJsonObject{{"mailAddress", "later@example.com"}, {"approval", "未承認"}, {"admin", false}}};
        // The reply nests the rows in a single listSensor entry, whose sensorId is JSON null
        // because a default QJsonValue is null.
        network.On("GET", "/user/mailingList",
                   Testing::CannedReply::Json(
                       {{"errorCode", 20000},
                        {"listSensor",
                         QJsonArray{QJsonObject{{"sensorId", QJsonValue()}, {"mailingList", rows}}}}}));
    }
    // Runs before each data row, after initTestCase, so warnings and alerts from the setup or an
    // earlier row are not counted in the next one.
    void init()
    {
        UiTest::Warnings::Clear();
        alerts.ClearHistory();
    }
    // The resets come before the comparison because a failing QCOMPARE returns at once, and the
    // next row would then start with this one's sensors and language. The test's local Scene is
    // already destroyed here, so warnings raised during its teardown count too.
    void cleanup()
    {
        CS::UserDataModel::Instance().ResetForTests();
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(UiTest::Warnings::All(), QStringList{});
    }

    // Shared by the _data slots below. QtTest does not run a slot whose name ends in _data as a
    // test of its own.
    void languages_data()
    {
        QTest::addColumn<QLocale>("culture");
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "en";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "ja";
    }

    void sensorList_data() { languages_data(); }
    void sensorList()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, lang);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        // Both modes run in each language, each with a new Scene and page, so nothing drawn for
        // renaming remains when the firmware list is checked.
        for (bool firmware : {false, true}) {
            threeSensors(firmware);
            Scene s;
            auto* page = new SensorListPage(firmware ? CS::SELECT_ACTION::ACTION_FW_UPDATE
                                                     : CS::SELECT_ACTION::ACTION_CHANGE_NAME);
            s.Show(page);
            // Row names count from zero: sensorRow2 is the third and last row, so the checks below
            // start only when the list is complete.
            QTRY_VERIFY(s.named("sensorRow2"));
            QCOMPARE(textOf(s.named("navigationTitle")), firmware
                                                             ? AppResources::STR_FIRMWARE_UPDATE()
                                                             : AppResources::STR_CHANGE_SENSOR_NAME_TITLE());
            QCOMPARE(textOf(s.named("ExplanationLabel")),
                     firmware ? AppResources::STR_SELECT_FWUP_SENSOR()
                              : AppResources::STR_SELECT_CHANGE_NAME_SENSOR());
            // Highest CO2 first, the sensor without a reading last.
            QStringList names;
            // Collects the names in the order in which the item tree yields them, which the
            // comparison takes as the order of the rows.
            for (QQuickItem* n : findAllNamed(s.root(), "sensorName"))
                names << textOf(n);
            QCOMPARE(names, (QStringList{"Living room", "寝室", "Office, 2F"}));
            // Three sensors give three firmware lines in firmware mode and none when renaming.
            QCOMPARE(findAllNamed(s.root(), "firmwareLine").size(), firmware ? 3 : 0);
            if (firmware)
                QCOMPARE(textOf(s.named("firmwareVersion")),
                         QStringLiteral("1.0.0  ") + AppResources::STR_LATAST_FW());
            // The window is 1100 wide, so the list must keep its own width instead of filling the
            // window.
            QCOMPARE(s.named("sensorList")->width(), 800.0);
            // The name 寝室 is drawn in the English run as well, so both languages need a font with
            // Japanese glyphs.
            for (QQuickItem* t : texts(s.root()))
                QVERIFY2(missingGlyphs(t) == 0, qPrintable(textOf(t)));
            s.Shot(QStringLiteral("sensorlist-%1-%2").arg(firmware ? "firmware" : "rename", lang));

            // A click on a row is the page's tap: the rename prompt for that sensor.
            if (!firmware) {
                // The answer is queued before the click so that it is ready when the prompt opens.
                // An empty optional gives no new name, and the sensor names stay as they are for
                // the firmware pass.
                alerts.AnswerNextPrompt(std::nullopt);
                s.Click(findAllNamed(s.root(), "sensorRow1").first());
                // Exactly one: init cleared the history, and only the rename pass clicks a row.
                QTRY_COMPARE(alerts.History().size(), 1);
                // sensorRow1 is the second row, so the prompt must start with that sensor's
                // present name.
                QCOMPARE(alerts.History().first().prompt.initialValue, QStringLiteral("寝室"));
                // Lets the tap's action finish before the scene goes away at the end of this pass.
                QTRY_VERIFY(!page->IsActionRunning());
            }
            // The busy overlay over the list.
            page->ViewModel()->setIsBusy(true);
            QTRY_VERIFY(s.named("busyScreen"));
            page->ViewModel()->setIsBusy(false);
            QTRY_VERIFY(!s.named("busyScreen"));
        }
    }

    void threshold_data()
    {
        languages_data();
        // Adds a third row to the two shared ones, using the same columns.
        QTest::newRow("Japanese, dark") << QLocale(QLocale::Japanese, QLocale::Japan) << "ja-dark";
    }
    void threshold()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, lang);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        Scene s({1100, 900});
        // The lang text has two uses: it ends the screenshot's name, and its ending selects the
        // theme. "ja-dark" gives dark, while "en" and "ja" give light.
        const bool dark = lang.endsWith("dark");
        s.app.SetUserAppTheme(dark ? Kit::AppTheme::Dark : Kit::AppTheme::Light);
        auto* page = new ChangeThresholdPage();
        s.Show(page);
        // The mail rows come from the canned reply, so the test waits for the page to report that
        // it has loaded before it changes or counts anything.
        QTRY_VERIFY(page->IsLoaded());
        page->tempNotificationValue()->SetText("28");
        page->mailSwitch()->SetIsToggled(true);
        page->co2Switch()->SetIsToggled(true);
        QTRY_VERIFY(s.named("saveButton"));
        QCOMPARE(textOf(s.named("thresholdTitle")), AppResources::STR_THRESHOLD_TITLE());
        for (const QString& level :
             {AppResources::STR_CO2_GREAT(), AppResources::STR_CO2_NOT_GOOD(), AppResources::STR_CO2_BAD()})
            QVERIFY2(UiTest::findShowing(s.root(), level), qPrintable(level));
        QCOMPARE(s.named("barImage")->property("status").toInt(), 1); // Image.Ready
        // 10 and 20 are the low and high values the page starts with. The default button has to
        // bring back the same pair in the next test.
        QCOMPARE(s.named("InputLow")->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(textOf(s.named("co2NotificationValue")), QStringLiteral("20"));
        QCOMPARE(textOf(s.named("saveButton")), AppResources::STR_SAVE());
        QCOMPARE(textOf(s.named("thresholdAttention")), AppResources::STR_THRESHOLD_ATTENTION());
        // The cloud's rows: the administrator's, an approved and a pending address with their buttons.
        QCOMPARE(findAllNamed(s.root(), "element:mailAddress").size(), 3);
        QVERIFY(UiTest::findShowing(s.root(), AppResources::STR_ADMIN()));
        QVERIFY(UiTest::findShowing(s.root(), AppResources::STR_APPROVAL()));
        QVERIFY(UiTest::findShowing(s.root(), AppResources::STR_RESEND()));
        QCOMPARE(findAllNamed(s.root(), "element:approval").size(), 1); // the pending row's is hidden
        // Theme text and theme fields.
        const QColor text = s.named("thresholdTitle")->property("color").value<QColor>();
        QCOMPARE(text, dark ? QColor(Qt::white) : QColor(Qt::black));
        for (const char* entry :
             {"tempNotificationValue", "tempDurationEntry", "co2DurationEntry", "mailAddressEntry"}) {
            QQuickItem* field = s.named(entry);
            QVERIFY2(field, entry);
            // The fill belongs to the field's background item, not to the field, so it is read
            // through that property. Dark mode expects the grey-blue fill, light mode plain white.
            const auto* background = field->property("background").value<QQuickItem*>();
            QCOMPARE(background->property("color").value<QColor>(),
                     dark ? QColor(112, 128, 144) : QColor(Qt::white));
            QCOMPARE(field->property("color").value<QColor>(), text);
        }
        // The address is typed as it is: no dictionary corrects or completes it.
        const auto hints =
            Qt::InputMethodHints(s.named("mailAddressEntry")->property("inputMethodHints").toInt());
        QVERIFY(hints.testFlag(Qt::ImhNoPredictiveText));
        // The bar's grid keeps its third row.
        QCOMPARE(s.named("barGridRow2")->height(), 40.0);
        // Every mail row shows whole: nothing of it under the scroll bar or cut off.
        QQuickItem* rowsArea = s.named("mailAddressScroll");
        QQuickItem* bar = s.named("mailAddressScrollBar");
        QVERIFY(rowsArea && bar);
        // A function and not a stored rectangle, because QTRY_COMPARE evaluates it again on each
        // try while the layout settles. With a root 1100 wide, the centre has to reach 550. Scene
        // coordinates make items with different parents comparable.
        const auto areaRect = [rowsArea] {
            return rowsArea->mapRectToScene(QRectF(0, 0, rowsArea->width(), rowsArea->height()));
        };
        // The area takes its width once the rows are laid out.
        QTRY_COMPARE(areaRect().center().x(), s.root()->width() / 2);
        // The bar has to be visible, or its left edge would be no real limit for the texts checked
        // below.
        QVERIFY(bar->isVisible());
        // Taken only after the wait above, when the area is centred; from here on the fixed
        // rectangle is used.
        const QRectF area = areaRect();
        const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
        QStringList shown;
        for (QQuickItem* t : texts(s.named("mailAddressStack"))) {
            const QRectF r = t->mapRectToScene(QRectF(0, 0, t->width(), t->height()));
            // Only the horizontal extent counts, so a row further down the scrolled list passes as
            // well. Touching the bar is allowed: a text at 300 that is 200 wide fits if the bar
            // starts at 500 or beyond.
            QVERIFY2(r.left() >= area.left() && r.right() <= barLeft,
                     qPrintable(QStringLiteral("%1: %2..%3, bar at %4")
                                    .arg(textOf(t))
                                    .arg(r.left())
                                    .arg(r.right())
                                    .arg(barLeft)));
            shown << textOf(t);
        }
        // Three rows are listed but only two delete texts are expected, so one row goes without.
        QCOMPARE(shown.count(AppResources::STR_DELETE()), 2);
        for (QQuickItem* t : texts(s.root()))
            QVERIFY2(missingGlyphs(t) == 0, qPrintable(textOf(t)));
        s.Shot(QStringLiteral("threshold-") + lang);
        s.app.SetUserAppTheme(Kit::AppTheme::Light);
    }

    // Real keys into the entry and real clicks on the stepper keep the three in step.
    void thresholdEntryStepperAndViewModelInStep()
    {
        Scene s;
        auto* page = new ChangeThresholdPage();
        s.Show(page);
        QTRY_VERIFY(page->IsLoaded());
        page->mailSwitch()->SetIsToggled(true);
        QTRY_VERIFY(s.named("InputLow"));
        QQuickItem* low = s.named("InputLow");
        s.Click(low);
        // Key events go to the window and from there to the focused item, so typing has to wait
        // until the entry has the focus.
        QTRY_VERIFY(low->hasActiveFocus());
        // Selects the old text so that the typed digits replace it. Without this, 15 would be
        // mixed into the 10 already there.
        QTest::keyClick(s.window, Qt::Key_A, Qt::ControlModifier);
        UiTest::typeText(s.window, "15");
        QTRY_COMPARE(page->InputLow()->Text(), QStringLiteral("15"));
        // Only the entry's text is waited for. The view model and the stepper are compared at
        // once, so they must have followed by the time that text has changed.
        QCOMPARE(page->ViewModel()->LowValue(), 15.0);
        QCOMPARE(page->stepperLow()->Value(), 15.0);

        // The button is looked up inside stepperLow, so the click cannot land on the other
        // stepper. This tests the opposite direction: 15 plus one step must reach the entry and
        // the view model as 16.
        s.Click(findNamed(s.named("stepperLow"), "stepUp"));
        QTRY_COMPARE(low->property("text").toString(), QStringLiteral("16"));
        QCOMPARE(page->ViewModel()->LowValue(), 16.0);

        QQuickItem* high = s.named("InputHigh");
        s.Click(high);
        QTRY_VERIFY(high->hasActiveFocus());
        QTest::keyClick(s.window, Qt::Key_A, Qt::ControlModifier);
        UiTest::typeText(s.window, "35");
        // The high value has one more reader, the CO2 notification label, which must follow both
        // the typed 35 and the step down to 34.
        QTRY_COMPARE(textOf(s.named("co2NotificationValue")), QStringLiteral("35"));
        QCOMPARE(page->stepperHigh()->Value(), 35.0);
        s.Click(findNamed(s.named("stepperHigh"), "stepDown"));
        QTRY_COMPARE(high->property("text").toString(), QStringLiteral("34"));
        QTRY_COMPARE(textOf(s.named("co2NotificationValue")), QStringLiteral("34"));

        s.Click(s.named("defaultButton"));
        // The values were 16 and 34 just before, so finding 10 and 20 shows that the button reset
        // both.
        QTRY_COMPARE(low->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(high->property("text").toString(), QStringLiteral("20"));

        // An address typed and added shows as a new row.
        s.Click(s.named("mailAddressEntry"));
        UiTest::typeText(s.window, "new@example.com");
        // Waits until the whole address has reached the page's element, so that the add button is
        // not clicked on a partly typed one.
        QTRY_COMPARE(page->mailAddressEntry()->Text(), QStringLiteral("new@example.com"));
        s.Click(s.named("addMailButton"));
        // The three canned rows plus the new one. The next checks require that adding it raised no
        // alert and left the mail switch on, both in the page's element and in the drawn item.
        QTRY_COMPARE(page->mailAddressStack()->Count(), 4);
        QCOMPARE(alerts.Messages(), QStringList());
        QTRY_VERIFY(UiTest::findShowing(s.named("mailAddressStack"), "new@example.com"));
        QVERIFY(page->mailSwitch()->IsToggled());
        QVERIFY(s.named("mailSwitch")->property("checked").toBool());
        s.Shot("threshold-typed");
    }

    void csv_data() { languages_data(); }
    void csv()
    {
        QFETCH(QLocale, culture);
        QFETCH(QString, lang);
        Kit::CultureInfo::SetCurrentUICulture(culture);
        Scene s({900, 700});
        auto* page = new SaveCsvPage();
        s.Show(page);
        QTRY_VERIFY(s.named("CsvDaybutton"));
        QCOMPARE(textOf(s.named("navigationTitle")), AppResources::STR_SAVE_CSV());
        QCOMPARE(textOf(s.named("SavePeriod")), AppResources::STR_CSV_PERIOD());
        QCOMPARE(textOf(s.named("startDateLabel")), AppResources::STR_CSV_START_DATE());
        QCOMPARE(textOf(s.named("endDateLabel")), AppResources::STR_CSV_END_DATE());
        QCOMPARE(textOf(s.named("csvInfo")), AppResources::STR_CSV_INFO());
        QCOMPARE(textOf(s.named("CsvDaybutton")), AppResources::STR_CSV_BUTTON_DAY());
        const QDate yesterday = QDate::currentDate().addDays(-1);
        const QList<QQuickItem*> dates = findAllNamed(s.root(), "dateText");
        // The start date comes first and the end date second; the indexes below rely on that
        // order. The end date is expected to be yesterday.
        QCOMPARE(dates.size(), 2);
        QCOMPARE(textOf(dates[1]), page->endDatePicker()->DisplayText());
        QVERIFY(textOf(dates[1]).contains(QString::number(yesterday.day())));
        QCOMPARE(dates[0]->property("color").value<QColor>(), QColor(0, 0, 255));
        for (QQuickItem* t : texts(s.root()))
            QVERIFY2(missingGlyphs(t) == 0, qPrintable(textOf(t)));
        s.Shot("csv-" + lang);

        // The month view of the start date: a click on a day picks it.
        s.Click(findAllNamed(s.root(), "dateField").first());
        // One day before the current start date, so the click has to change the value; picking the
        // same day would prove nothing.
        const QDate pick = page->startDatePicker()->Date().addDays(-1);
        // Month and day carry no leading zeros: 1 May 2024 gives "day:2024-5-1".
        const QString dayName =
            QStringLiteral("day:%1-%2-%3").arg(pick.year()).arg(pick.month()).arg(pick.day());
        QQuickItem* day = nullptr;
        // Looks the day up again on each try and keeps the pointer once the month view shows it.
        // The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((day = s.named(dayName)));
        s.Shot("csv-month-" + lang);
        s.Click(day);
        QTRY_COMPARE(page->startDatePicker()->Date(), pick);

        // The indicator is switched directly, so the overlay and its text can be checked without
        // saving a CSV file.
        page->startIndicator();
        QTRY_COMPARE(textOf(s.named("busyStatus")), AppResources::STR_CONNECTING());
        s.Shot("csv-busy-" + lang);
        page->StopIndicator();
        // The overlay has to disappear from the item tree lookup, not just lose its text.
        QTRY_VERIFY(!s.named("busyScreen"));
    }
};

// Runs the slots in the order of their declaration on a single MonitoringUi object.
QTEST_MAIN(MonitoringUi)
#include "tst_monitoring_ui.moc"

// The sensor management list against the local cloud: rename, delete and firmware update of the
// tapped sensor (tied to its row by id), their refusals and failures, the offline and up-to-date
// answers, and taps that come while an action runs, and a failure that no action handles.
#include "pages/PageScene.h"

#include "pages/AddSensorPage.h"
#include "pages/SensorDataPage.h"
#include "pages/SensorListPage.h"
#include "texts/AppResources.h"

using namespace Velmora;
using namespace Velmora::Testing;
using CS::SELECT_ACTION;
using CS::UserDataModel;
using Resources::AppResources;
using ViewModel::DataClass::SensorDataV2;

namespace {

// Reads a sensor's name from the shared model. A sensor without a name gives an empty string and a
// sensor that is not in the model gives "<gone>", so a failed comparison shows which of the two
// happened.
QString NameOf(const QString& sensorId)
{
    const auto s = UserDataModel::Instance().Sensors().value(sensorId);
    return s ? s->name.value_or(QString()) : QStringLiteral("<gone>");
}

} // namespace

// Most tests follow one path: create an account, open the page, queue the dialog answers and any
// faults, tap a row, then look at the dialogs, the recorded requests and the model. Answers must
// be queued before the tap, because TapAndWait returns only when the action has ended. Qt Test
// runs all tests on one object, so the scene, the clocks and release_ carry over from test to
// test.
class SensorListPageTest : public QObject {
    Q_OBJECT
    PageScene scene;

    // The page as the settings menu opens it, over an overview that has read the sensors' readings.
    QPointer<SensorListPage> Open(SELECT_ACTION action)
    {
        // A failed read is logged and does not stop the test here; the warning helps to explain a
        // later check that fails for lack of readings.
        const auto readings = Await(UserDataModel::Instance().GetSelectedSensorDataNowAll());
        if (readings.Failed())
            qWarning() << readings.ErrorText();
        if (action == SELECT_ACTION::ACTION_FW_UPDATE) {
            const auto versions = Await(UserDataModel::Instance().GetFwVersion());
            if (versions.Failed())
                qWarning() << versions.ErrorText();
            // The flag lives in the model singleton and outlasts the page, so both branches set
            // it. Without the false branch, a rename or delete test would inherit true from a
            // firmware test before it.
            UserDataModel::Instance().SetFwupPage(true);
        } else {
            UserDataModel::Instance().SetFwupPage(false);
        }
        // The QPointer turns null when the page is destroyed, which is how the tests see that a
        // page has left.
        QPointer<SensorListPage> page = scene.Push(new SensorListPage(action));
        // Forgets what was sent while the account was made and the page opened. The exact request
        // counts in the tests, such as one GET of the sensors after a rename, rely on starting
        // from zero here.
        scene.f.ClearRequests();
        return page;
    }
    // Finds a row by sensor id, since names may repeat. Gives -1 when no row has the id. The items
    // of the list must all be SensorDataV2 objects, as the cast result is used directly.
    static int RowOf(SensorListPage* page, const QString& sensorId)
    {
        const QList<QObject*> rows = page->sensorList()->ItemsSource();
        for (int i = 0; i < rows.size(); ++i)
            if (qobject_cast<SensorDataV2*>(rows[i])->SensorId() == sensorId)
                return i;
        return -1;
    }
    // Taps the sensor's row and waits until its action has ended (the page may be gone then).
    static bool TapAndWait(QPointer<SensorListPage>& page, const QString& sensorId)
    {
        // The page must still exist on entry. A missing row returns false, so the caller's QVERIFY
        // fails instead of tapping a wrong index.
        const int row = RowOf(page, sensorId);
        if (row < 0)
            return false;
        page->sensorList()->Tap(row);
        // The null test has to come first: a finished action may have destroyed the page, and
        // IsActionRunning must not be called then. The lambda holds the caller's QPointer by
        // reference, so it sees that change. After 20 seconds the wait gives up and returns false.
        // An action that never starts ends the wait at once.
        return QTest::qWaitFor([&page] { return !page || !page->IsActionRunning(); }, 20000);
    }
    // Tells the local cloud which firmware a sensor runs. The tests decide between old and current
    // through versionTime; the version text need not match the release.
    void Firmware(const QString& sensorId, const QString& version, int versionTime)
    {
        scene.Control("POST", "/firmware/device",
                      {{"sensorId", sensorId}, {"version", version}, {"versionTime", versionTime}});
    }
    // A newer release of the sensor model, and a sensor that runs the one before it (or it).
    int Release(const QString& updateText = {})
    {
        // Steps of ten leave room for an older firmware between two releases. The first call gives
        // 30000010, so a sensor at latest - 1 = 30000009 is behind this release and still ahead of
        // the starting value 30000000.
        release_ += 10;
        scene.Control("POST", "/firmware/latest",
                      {{"version", "2." + QString::number(release_)},
                       {"versionTime", release_},
                       {"updateText", updateText}});
        return release_;
    }
    // Kept in the test object and never reset, so a later test's release is newer than those of
    // the tests before it.
    int release_ = 30000000;
    // The first two sensors (namesakes in these tests) as the model enumerates them: a look-up
    // by name finds the earlier one, so the tests tap the later.
    std::pair<QString, QString> Twins() const
    {
        // Needs the account's sensors in the model already. If sensorIds[1] is enumerated before
        // sensorIds[0], inOrder is false and the pair becomes {sensorIds[1], sensorIds[0]}. The
        // result is thus always {earlier, later}, whatever ids the cloud gave out.
        const QStringList order = UserDataModel::Instance().Sensors().keys();
        const bool inOrder = order.indexOf(scene.sensorIds[0]) < order.indexOf(scene.sensorIds[1]);
        return {scene.sensorIds[inOrder ? 0 : 1], scene.sensorIds[inOrder ? 1 : 0]};
    }
    void Advance(int seconds)
    {
        // The cloud's clock and the clock in this process move by the same amount, so both sides
        // still agree on the age of a reading. Nothing moves them back afterwards.
        scene.Control("POST", "/clock", {{"advanceSeconds", seconds}});
        Kit::Clock::Advance(std::chrono::seconds(seconds));
    }

private slots:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test functions, so they need not test
        // for a scene that did not start.
        QVERIFY(scene.Start());
        // Fixes the language before the data functions ask for their expected texts, as Qt Test
        // calls those after initTestCase.
        Kit::CultureInfo::SetCurrentUICulture(QLocale(QStringLiteral("en_US")));
    }
    // Runs after a failed test as well, so a fault left by a check that returned early does not
    // reach the next test. It does not undo settings or clock changes.
    void cleanup() { scene.ClearFaults(); }

    void titleAndExplanationFollowTheAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("delete") << 0 << AppResources::STR_INITIALIZE_SENSOR()
                                << AppResources::STR_SELECT_DELETE_SENSOR();
        QTest::newRow("rename") << 1 << AppResources::STR_CHANGE_SENSOR_NAME_TITLE()
                                << AppResources::STR_SELECT_CHANGE_NAME_SENSOR();
        QTest::newRow("firmware") << 2 << AppResources::STR_FIRMWARE_UPDATE()
                                  << AppResources::STR_SELECT_FWUP_SENSOR();
        // The value 3 is none of the three actions above. The page then falls back to the delete
        // title and leaves the explanation empty.
        QTest::newRow("unknown") << 3 << AppResources::STR_INITIALIZE_SENSOR() << QString();
    }
    void titleAndExplanationFollowTheAction()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(QString, explanation);
        // Constructed directly and never pushed: the title and the explanation must be right from
        // the constructor alone, without an account or a shell.
        SensorListPage page(static_cast<SELECT_ACTION>(action));
        QCOMPARE(page.PageTitle()->Text(), title);
        QCOMPARE(page.ExplanationLabel()->Text(), explanation);
        QCOMPARE(page.TitleView(), page.PageTitle());
    }

    void renameActsOnTheTappedSensorNotOnItsNamesake()
    {
        QVERIFY(scene.NewAccount({"Twin", "Twin", "Hall"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_CHANGE_NAME);
        const auto [earlier, second] = Twins();
        // The rename shows two dialogs. The prompt takes this name, and the completion message
        // that follows takes the false queued after it.
        scene.alerts.AnswerNextPrompt(QStringLiteral("Kitchen"));
        scene.alerts.AnswerNext(false);
        QVERIFY(TapAndWait(page, second));

        const auto& prompt = scene.alerts.History().first();
        QVERIFY(prompt.isPrompt);
        QCOMPARE(prompt.prompt.message, AppResources::STR_INPUT_SENSOR_NAME());
        QCOMPARE(prompt.prompt.initialValue, QStringLiteral("Twin"));
        QCOMPARE(prompt.prompt.placeholder, QStringLiteral("Twin"));
        const QList<Recorded> patches = scene.Requests("PATCH", "/sensors/");
        QCOMPARE(patches.size(), 1);
        // Requests are looked up without the "/prod" prefix, while the raw recorded path includes
        // it. Comparing the whole path proves that the id sent is that of the tapped twin.
        QCOMPARE(patches[0].raw.value("path").toString(), "/prod/sensors/" + second);
        const QJsonObject body = QJsonDocument::fromJson(patches[0].body().toUtf8()).object();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Kitchen"));
        // A key that is absent gives an undefined value, for which isNull is false. So this
        // requires the body to carry certificateId with an explicit JSON null.
        QVERIFY(body.value("certificateId").isNull());
        QCOMPARE(scene.LastTitle(), AppResources::STR_CHANGE_NAME_COMPLETE_TITLE());
        QCOMPARE(scene.LastMessage(), AppResources::STR_CHANGE_NAME_COMPLETE());
        QTRY_VERIFY(page.isNull()); // popped, and gone once its handler ended
        // The model was reloaded from the cloud: only the tapped sensor has the new name.
        QCOMPARE(NameOf(earlier), QStringLiteral("Twin"));
        QCOMPARE(NameOf(second), QStringLiteral("Kitchen"));
        QCOMPARE(scene.Requests("GET", "/sensors").size(), 1);
    }

    // Two sensors of one name: the action and the answer are about the tapped one, whichever of
    // the two comes first in the model.
    void actionsTieTheRowToItsSensorById_data()
    {
        // The answer column picks the scenario as well as the expected text: three rows share the
        // firmware action and differ only in their answer.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("answer");
        QTest::newRow("delete") << int(SELECT_ACTION::ACTION_DELETE_SENSOR)
                                << AppResources::STR_SENSOR_INITIALIZE_COMPLETE();
        QTest::newRow("firmware update")
            << int(SELECT_ACTION::ACTION_FW_UPDATE) << AppResources::STR_COMPLETE_UPDATE_FIRMWARE();
        QTest::newRow("offline") << int(SELECT_ACTION::ACTION_FW_UPDATE)
                                 << AppResources::STR_OFFLINE_WARNING();
        QTest::newRow("up to date") << int(SELECT_ACTION::ACTION_FW_UPDATE) << AppResources::STR_LATAST_FW();
    }
    void actionsTieTheRowToItsSensorById()
    {
        QFETCH(int, action);
        QFETCH(QString, answer);
        QVERIFY(scene.NewAccount({"Twin", "Twin", "Hall"}));
        const auto [earlier, tapped] = Twins();
        if (action == int(SELECT_ACTION::ACTION_FW_UPDATE)) {
            const int latest = Release();
            const bool update = answer == AppResources::STR_COMPLETE_UPDATE_FIRMWARE();
            Firmware(earlier, "2.0.0", latest);
            // For the update row the tapped twin is one step behind and the earlier one is
            // current, so a look-up by name would find nothing to update. In the other two rows
            // both twins are current and only their online state differs.
            Firmware(tapped, update ? "1.9.0" : "2.0.0", update ? latest - 1 : latest);
            // With no delay the cloud can report the new version at the first poll.
            scene.Control("POST", "/settings", {{"updateDelaySeconds", 0}});
            // The one twin offline, the other online: the answer tells which one was asked about.
            if (!update) {
                // Exactly one twin goes offline. If the page asked about the wrong one, the
                // offline row would answer "up to date" and the other row would answer "offline",
                // so either mistake fails the test.
                const QString offline = answer == AppResources::STR_OFFLINE_WARNING() ? tapped : earlier;
                scene.Control("POST", "/sensors/online", {{"sensorId", offline}, {"online", false}});
                // Eleven minutes is past the ten in which a last reading still counts. It must
                // happen before Open, which reads the readings that the page judges by.
                Advance(11 * 60);
            }
        }
        QPointer<SensorListPage> page = Open(static_cast<SELECT_ACTION>(action));
        // Deleting and updating ask for confirmation first. The offline and up-to-date answers
        // come without a question, so no reply is queued for them.
        if (answer != AppResources::STR_OFFLINE_WARNING() && answer != AppResources::STR_LATAST_FW())
            scene.alerts.AnswerNext(true);
        {
            // The scale applies inside this block only; the checks after it run at normal speed
            // again.
            const TimeScale fast(0.02);
            QVERIFY(TapAndWait(page, tapped));
        }
        QCOMPARE(scene.LastMessage(), answer);
        if (action == int(SELECT_ACTION::ACTION_DELETE_SENSOR)) {
            const QList<Recorded> deletes = scene.Requests("DELETE", "/sensors/");
            QCOMPARE(deletes.size(), 1);
            QCOMPARE(deletes[0].raw.value("path").toString(), "/prod/sensors/" + tapped);
            QTRY_VERIFY(page.isNull());
            QVERIFY(UserDataModel::Instance().Sensors().contains(earlier));
            QVERIFY(!UserDataModel::Instance().Sensors().contains(tapped));
        } else if (answer == AppResources::STR_COMPLETE_UPDATE_FIRMWARE()) {
            const QList<Recorded> updates = scene.Requests("POST", "/sensors/");
            QCOMPARE(updates.size(), 1);
            QCOMPARE(updates[0].raw.value("path").toString(), "/prod/sensors/" + tapped + "/update");
            // The polling must also go by id: no version request may name the other twin.
            QVERIFY(scene.Requests("GET", "/version/sensors/" + earlier).isEmpty());
            QTRY_VERIFY(page.isNull());
        } else {
            // Nothing was changed, so no update is sent and the page stays open for another tap.
            QVERIFY(scene.Requests("POST", "/sensors").isEmpty());
            QVERIFY(scene.IsShown(page));
        }
        // The cloud's settings outlive the test and cleanup does not touch them, so the delay of
        // zero is replaced here.
        scene.Control("POST", "/settings", {{"updateDelaySeconds", 20}});
    }

    void renameThatSendsNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("message");
        // A missing value stands for a cancelled prompt and an empty string for a confirmed one
        // without text. An empty message column means that no error dialog is expected.
        QTest::newRow("cancelled") << std::optional<QString>() << QString();
        QTest::newRow("empty") << std::optional<QString>(QString())
                               << AppResources::STR_INPUT_CORRECT_SENSOR_NAME();
    }
    void renameThatSendsNothing()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, message);
        QVERIFY(scene.NewAccount({"Desk"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_CHANGE_NAME);
        scene.alerts.AnswerNextPrompt(answer);
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QVERIFY(scene.IsShown(page));
        QVERIFY(scene.Requests("PATCH", "/sensors").isEmpty());
        // The history counts the prompt itself: one entry after a cancel, two when the error about
        // the empty name follows.
        QCOMPARE(scene.alerts.History().size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
            QCOMPARE(scene.LastMessage(), message);
        }
        QCOMPARE(NameOf(scene.sensorIds[0]), QStringLiteral("Desk"));
        // The page stays open here, so the tapped row must not remain selected.
        QVERIFY(!page->sensorList()->SelectedItem());
    }

    void renameToBlanksIsSent()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_CHANGE_NAME);
        // Only an empty name is refused. Two spaces are neither trimmed nor rejected, and the name
        // comes back from the cloud unchanged.
        scene.alerts.AnswerNextPrompt(QStringLiteral("  "));
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QCOMPARE(scene.Requests("PATCH", "/sensors").size(), 1);
        QCOMPARE(NameOf(scene.sensorIds[0]), QStringLiteral("  "));
    }

    void renameFailureKeepsTheCloudsName_data()
    {
        QTest::addColumn<QJsonArray>("faults");
        // The cloud refuses the rename (and does not do it).
        QTest::newRow("refused") << QJsonArray{QJsonObject{{"path", "/prod/sensors/*"},
                                                           {"method", "PATCH"},
                                                           {"kind", "serviceError"},
                                                           {"errorType", "Refused"},
                                                           {"status", 403}}};
        // No reply, and the reload after it fails too: the model must not keep the new name.
        QTest::newRow("no reply, no reload")
            << QJsonArray{QJsonObject{{"path", "/prod/sensors/*"}, {"method", "PATCH"}, {"kind", "drop"}},
                          QJsonObject{{"path", "/prod/sensors"}, {"method", "GET"}, {"kind", "html502"}}};
    }
    void renameFailureKeepsTheCloudsName()
    {
        QFETCH(QJsonArray, faults);
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_CHANGE_NAME);
        // Faults are set once the page is open, so that they strike the rename and the reload
        // after it, not the requests that set up the test.
        for (const QJsonValue& fault : faults)
            QVERIFY(scene.Fault(fault.toObject()));
        scene.alerts.AnswerNextPrompt(QStringLiteral("Attic"));
        QVERIFY(TapAndWait(page, scene.sensorIds[1]));
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.LastMessage(), AppResources::STR_ERR_FAILED_TO_CHANGE_NAME());
        // Unlike an empty name, a rename that failed at the cloud closes the page after its error
        // message.
        QTRY_VERIFY(page.isNull());
        QCOMPARE(NameOf(scene.sensorIds[1]), QStringLiteral("Hall"));
        // The second data row breaks GET on the sensor list, which is the request made next to see
        // the name the cloud holds, so the faults have to go first.
        scene.ClearFaults();
        const QJsonObject sensors = scene.Api("GET", "/sensors").value("sensors").toObject();
        QCOMPARE(sensors.value(scene.sensorIds[1]).toObject().value("name"), QJsonValue("Hall"));
    }

    void deleteAsksFirstAndLeavesThePage()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        // Writes each menu row as "title>sensor id", so one comparison covers the texts, the
        // targets and the order of the rows.
        const auto menu = [this] {
            QStringList rows;
            for (const auto* item : scene.Shell()->FlyoutMenu()->FlyoutPageItems())
                rows << item->Title() + '>' + item->SensorId();
            return rows;
        };
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_DELETE_SENSOR);
        const QStringList menuBefore = menu();
        QCOMPARE(menuBefore.size(), 3);
        // The menu's sensor row leads to the first sensor, which stays.
        const QString gone = UserDataModel::Instance().SensorList().last()->sensorId.value_or(QString());
        // Keeping the first sensor matters: the menu's sensor row leads to it, so deleting the
        // last one must leave the menu exactly as it was.
        const QString kept = UserDataModel::Instance().SensorList().first()->sensorId.value_or(QString());
        // First round: answering no must send nothing and leave the page open, so the same page
        // can serve the second round.
        scene.alerts.AnswerNext(false);
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QCOMPARE(scene.alerts.History().first().alert.message,
                 AppResources::STR_SENSOR_INITIALIZE_CONFIRMATION());
        QCOMPARE(scene.alerts.History().first().alert.accept, AppResources::STR_YES());
        QVERIFY(scene.Requests("DELETE", "/sensors").isEmpty());
        QVERIFY(scene.IsShown(page));

        scene.alerts.AnswerNext(true);
        QVERIFY(TapAndWait(page, gone));
        QCOMPARE(scene.Requests("DELETE", "/sensors/" + gone).size(), 1);
        QCOMPARE(scene.LastTitle(), AppResources::STR_SENSOR_INITIALIZE_COMPLETE_TITLE());
        QTRY_VERIFY(page.isNull());
        QCOMPARE(UserDataModel::Instance().Sensors().keys(), QStringList{kept});
        QTest::qWait(50); // a rebuild would come on a later turn of the event loop
        QCOMPARE(menu(), menuBefore);
        // One of several: only the list page went; the overview is still the root.
        QVERIFY2(qobject_cast<SensorDataPage*>(scene.Detail()->RootPage()),
                 scene.Detail()->RootPage()->metaObject()->className());
        QCOMPARE(scene.Detail()->Depth(), 1);
    }

    void deletingTheLastSensorResetsTheShell()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        // Counted before the deletion, because the expected size is one less than this.
        const auto rowsBefore = scene.Shell()->FlyoutMenu()->FlyoutPageItems().size();
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_DELETE_SENSOR);
        scene.alerts.AnswerNext(true);
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QTRY_VERIFY(page.isNull());
        QVERIFY(UserDataModel::Instance().Sensors().isEmpty());
        // With no sensor left the root page itself changes to the page for adding one. With others
        // left, the overview stays as root.
        QVERIFY(qobject_cast<AddSensorPage*>(scene.Detail()->RootPage()));
        // The menu is rebuilt later on the UI thread, without the sensor row.
        QTRY_COMPARE(scene.Shell()->FlyoutMenu()->FlyoutPageItems().size(), rowsBefore - 1);
    }

    void deleteRefused()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_DELETE_SENSOR);
        // The cloud answers the DELETE with status 403 and keeps the sensor. The page closes after
        // the error all the same, and the model must still hold both sensors.
        QVERIFY(scene.Fault({{"path", "/prod/sensors/*"},
                             {"method", "DELETE"},
                             {"kind", "serviceError"},
                             {"errorType", "Refused"},
                             {"status", 403}}));
        scene.alerts.AnswerNext(true);
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QCOMPARE(scene.LastMessage(), AppResources::STR_ERR_FAILED_TO_DELETE_SENSOR());
        QTRY_VERIFY(page.isNull());
        QCOMPARE(UserDataModel::Instance().Sensors().size(), 2);
    }

    void firmwareAnswersWithoutAnUpdate()
    {
        QVERIFY(scene.NewAccount({"Online", "Offline"}));
        const int latest = Release();
        Firmware(scene.sensorIds[0], "2.0.0", latest);
        // The offline sensor really has older firmware. Its tap must still be answered with the
        // offline warning and not with an offer to update.
        Firmware(scene.sensorIds[1], "1.0.0", latest - 1);
        scene.Control("POST", "/sensors/online", {{"sensorId", scene.sensorIds[1]}, {"online", false}});
        Advance(11 * 60); // past the ten minutes in which the last reading still counts
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_FW_UPDATE);
        // The offline sensor got no version check: it does not count as needing the update.
        QVERIFY(TapAndWait(page, scene.sensorIds[1]));
        QCOMPARE(scene.LastMessage(), AppResources::STR_OFFLINE_WARNING());
        // The first answer left the page open, so this second tap uses the same page.
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        QCOMPARE(scene.LastMessage(), AppResources::STR_LATAST_FW());
        QVERIFY(scene.Requests("POST", "/sensors").isEmpty());
        QVERIFY(scene.IsShown(page));
        const auto* row = qobject_cast<SensorDataV2*>(
            page->sensorList()->ItemsSource().at(RowOf(page, scene.sensorIds[0])));
        QVERIFY(row->IsFirmUp());
        // The row shows the sensor's own "2.0.0" although the release is named "2." plus its
        // number. It counts as current because its versionTime equals the release's.
        QCOMPARE(row->FirmwareVersion(), QStringLiteral("2.0.0  ") + AppResources::STR_LATAST_FW());
    }

    void firmwareUpdateToTheEnd_data()
    {
        QTest::addColumn<int>("updateDelaySeconds");
        QTest::addColumn<bool>("completes");
        QTest::newRow("reported at the first poll") << 0 << true;
        // An hour is far beyond the wait of 30 polls two seconds apart, which is 60 seconds, so
        // this row runs out of polls.
        QTest::newRow("never reported") << 3600 << false;
    }
    void firmwareUpdateToTheEnd()
    {
        QFETCH(int, updateDelaySeconds);
        QFETCH(bool, completes);
        QVERIFY(scene.NewAccount({"Desk"}));
        const QString id = scene.sensorIds[0];
        const int latest = Release(QStringLiteral("Steadier readings"));
        Firmware(id, "1.9.0", latest - 1);
        scene.Control("POST", "/settings", {{"updateDelaySeconds", updateDelaySeconds}});
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_FW_UPDATE);
        scene.alerts.AnswerNext(true);
        {
            // At full speed the 60 seconds of polling would outlast the 20 seconds TapAndWait
            // allows. Scaled by 0.02 they take about 1.2 seconds.
            const TimeScale fast(0.02); // 30 polls two seconds apart
            QVERIFY(TapAndWait(page, id));
        }

        const auto& question = scene.alerts.History().first().alert;
        QCOMPARE(question.title, AppResources::STR_CONFRIRMATION());
        // The release's update text is appended after the general question, which is why this test
        // passes one to Release.
        QCOMPARE(question.message, AppResources::STR_DO_YOU_UPDATE_FIRMWARE() + "\n\n" +
                                       AppResources::STR_UPDATE_INFO() + "\nSteadier readings");
        const QList<Recorded> updates = scene.Requests("POST", "/sensors/" + id + "/update");
        QCOMPARE(updates.size(), 1);
        // Compared as text, so the order of the keys and the empty fwName count too.
        QCOMPARE(updates[0].body(), QStringLiteral("{\"mode\":\"mcu\",\"fwName\":\"\"}"));
        const int polls = scene.Requests("GET", "/version/sensors/" + id).size();
        QTRY_VERIFY(page.isNull());
        if (completes) {
            QCOMPARE(scene.LastTitle(), AppResources::STR_COMPLETE());
            QCOMPARE(scene.LastMessage(), AppResources::STR_COMPLETE_UPDATE_FIRMWARE());
            QVERIFY(polls >= 2); // the completion poll, then the sensor's own version check
            const auto sensor = UserDataModel::Instance().Sensors().value(id);
            QVERIFY(!sensor->doesNeedfirmwareUpdate);
            // The sensor began at latest - 1. Reaching latest shows that the model took over the
            // version after the update.
            QCOMPARE(sensor->firmwareVersionTime, latest);
        } else {
            QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
            QCOMPARE(scene.LastMessage(), AppResources::STR_FIRMWARE_UPDATE_FAIL());
            // The wait must use up its polls exactly: fewer would mean it gave up early, and more
            // would mean a version request after the failure.
            QCOMPARE(polls, SensorListPage::FirmwarePolls);
        }
        scene.Control("POST", "/settings", {{"updateDelaySeconds", 20}});
    }

    // A poll that fails outright (not a reply without a version) ends the wait at once.
    void firmwarePollThatFailsEndsTheUpdate()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        const QString id = scene.sensorIds[0];
        const int latest = Release();
        Firmware(id, "1.9.0", latest - 1);
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_FW_UPDATE);
        // Set after Open, so the page opens with its version data in place and the fault meets the
        // polling.
        QVERIFY(scene.Fault({{"path", "/prod/version/sensors/*"}, {"method", "GET"}, {"kind", "html502"}}));
        scene.alerts.AnswerNext(true);
        {
            const TimeScale fast(0.02);
            QVERIFY(TapAndWait(page, id));
        }
        QCOMPARE(scene.Requests("POST", "/sensors/" + id + "/update").size(), 1);
        // One request shows that a failing poll is not repeated, whereas a reply that lacks the
        // new version keeps the polling going.
        QCOMPARE(scene.Requests("GET", "/version/sensors/" + id).size(), 1);
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.LastMessage(), AppResources::STR_FIRMWARE_UPDATE_FAIL());
        QTRY_VERIFY(page.isNull());
    }

    // A failure no action handles (here the first question fails: the script answers it as the
    // other kind of dialog) still ends with the action's own failure text and no overlay.
    void unhandledFailureShowsTheActionsFailure_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("delete") << int(SELECT_ACTION::ACTION_DELETE_SENSOR)
                                << AppResources::STR_ERR_FAILED_TO_DELETE_SENSOR();
        QTest::newRow("rename") << int(SELECT_ACTION::ACTION_CHANGE_NAME)
                                << AppResources::STR_ERR_FAILED_TO_CHANGE_NAME();
        QTest::newRow("firmware update")
            << int(SELECT_ACTION::ACTION_FW_UPDATE) << AppResources::STR_FIRMWARE_UPDATE_FAIL();
    }
    void unhandledFailureShowsTheActionsFailure()
    {
        QFETCH(int, action);
        QFETCH(QString, message);
        QVERIFY(scene.NewAccount({"Desk"}));
        const QString id = scene.sensorIds[0];
        // The sensor must be behind the release; otherwise the page would answer "up to date" and
        // never reach the question that is meant to fail.
        if (action == int(SELECT_ACTION::ACTION_FW_UPDATE))
            Firmware(id, "1.9.0", Release() - 1);
        QPointer<SensorListPage> page = Open(static_cast<SELECT_ACTION>(action));
        // Rename opens with a prompt, so it gets a reply meant for an alert. Delete and update
        // open with an alert, so they get one meant for a prompt.
        if (action == int(SELECT_ACTION::ACTION_CHANGE_NAME))
            scene.alerts.AnswerNext(true);
        else
            scene.alerts.AnswerNextPrompt(QStringLiteral("yes"));
        QVERIFY(TapAndWait(page, id));
        // The question that failed and the error message after it.
        QCOMPARE(scene.alerts.History().size(), 2);
        QCOMPARE(scene.LastTitle(), AppResources::STR_ERR());
        QCOMPARE(scene.LastMessage(), message);
        QVERIFY(!page->ViewModel()->IsBusy());
        QVERIFY(!page->busyScreen()->IsVisible());
        // The page stays open here, while failures that the actions handle themselves close it.
        QVERIFY(scene.IsShown(page));
        QVERIFY(scene.Requests("DELETE", "/sensors").isEmpty());
        QVERIFY(scene.Requests("PATCH", "/sensors").isEmpty());
        QVERIFY(scene.Requests("POST", "/sensors").isEmpty());
    }

    void firmwareRequestRefused()
    {
        QVERIFY(scene.NewAccount({"Desk"}));
        const QString id = scene.sensorIds[0];
        const int latest = Release();
        Firmware(id, "1.9.0", latest - 1);
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_FW_UPDATE);
        // The update request gets no reply. The fault names POST, so other requests to the same
        // path are unaffected.
        QVERIFY(scene.Fault({{"path", "/prod/sensors/*"}, {"method", "POST"}, {"kind", "drop"}}));
        scene.alerts.AnswerNext(true);
        QVERIFY(TapAndWait(page, id));
        QCOMPARE(scene.LastMessage(), AppResources::STR_FIRMWARE_UPDATE_FAIL());
        QTRY_VERIFY(page.isNull());
        // Polling starts only after the update request has succeeded, so no version request may
        // follow this failure.
        QVERIFY(scene.Requests("GET", "/version/sensors/" + id).isEmpty());
    }

    void tapsWhileAnActionRunsAreIgnored()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_CHANGE_NAME);
        // The 300 milliseconds keep the rename under way long enough for the last tap to arrive
        // while the page is busy.
        QVERIFY(scene.Fault(
            {{"path", "/prod/sensors/*"}, {"method", "PATCH"}, {"kind", "delay"}, {"delayMs", 300}}));
        scene.alerts.AnswerNextPrompt(QStringLiteral("Attic"));
        // Tapped directly, because TapAndWait would return only after the action and leave no
        // moment to tap in between.
        page->sensorList()->Tap(RowOf(page, scene.sensorIds[0]));
        // While the prompt is open, and while the request is under way.
        page->sensorList()->Tap(RowOf(page, scene.sensorIds[1]));
        // The page becomes busy once the prompt is answered and the request begins, so this wait
        // separates the two phases being tested.
        QTRY_VERIFY(page->ViewModel()->IsBusy());
        QVERIFY(page->busyScreen()->IsVisible());
        page->sensorList()->Tap(RowOf(page, scene.sensorIds[1]));
        QTRY_VERIFY(page.isNull());
        QCOMPARE(scene.alerts.History().size(), 2); // the one prompt and the completion
        QCOMPARE(scene.Requests("PATCH", "/sensors").size(), 1);
        QCOMPARE(NameOf(scene.sensorIds[0]), QStringLiteral("Attic"));
        // The second sensor was tapped twice during the action; its unchanged name shows that
        // those taps were dropped and not queued for later.
        QCOMPARE(NameOf(scene.sensorIds[1]), QStringLiteral("Hall"));
    }

    void rowOfASensorGoneMeanwhile()
    {
        QVERIFY(scene.NewAccount({"Desk", "Hall"}));
        QPointer<SensorListPage> page = Open(SELECT_ACTION::ACTION_DELETE_SENSOR);
        // Deletes the sensor in the cloud without going through the page. The reload then removes
        // it from the model while the open page still lists its row, which TapAndWait needs in
        // order to tap it.
        scene.Api("DELETE", "/sensors/" + scene.sensorIds[0]);
        QVERIFY(!Await(UserDataModel::Instance().GetSensors()).Failed());
        QVERIFY(TapAndWait(page, scene.sensorIds[0]));
        // The tap finds no sensor behind the row, so it ends without asking anything; the page
        // stays open and the row is deselected.
        QVERIFY(scene.alerts.History().isEmpty());
        QVERIFY(!page->sensorList()->SelectedItem());
        QVERIFY(scene.IsShown(page));
    }
};

QTEST_MAIN(SensorListPageTest)
#include "tst_sensorlistpage.moc"
